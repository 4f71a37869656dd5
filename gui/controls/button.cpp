/*
 * Turns pointer messages into clicks and keeps the colours, state bits and cursor of clickable
 * boxes in step. A left press reaches Press through the handler set in the base constructor; the
 * base clicks there, while Button records the press and leaves the click to Release. Click then
 * runs the callback and the parameter's action. Hover, pressed, disabled and inactive bits are
 * copied to the caption and icon, since each box carries its own. The flat and thick forms differ
 * in how their constructors assemble these parts, the thick one moving them onto an inner face as
 * its last step.
 */
#include "gui/controls/button.h"

#include "gui/controls/text_box.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/param_button.h"

namespace {

// Variants 2, 3 and 4 take the title bar styles; 0 and 1 do not.
bool title_bar_variant(int16_t v) { return v >= 2 && v <= 4; }

}  // namespace

// ---- ButtonBase ----

ButtonBase::ButtonBase(VisualSources* sources_, uint8_t orientation) : OrderedMultiBox(orientation), sources(sources_) {
    // Press is virtual, so the handler bound here reaches a derived class's override.
    SetMessageHandler(MSG_LEFT_DOWN, &pressHandler);
    SetMessageHandler(MSG_POINTER_MOVE, &moveHandler);
    SetCursorShape(CURSOR_HAND);
}

ButtonBase::~ButtonBase() { delete caption; }

bool ButtonBase::Press(WidgetWindow* window) {
    if (IsUnderPointer() && AcquirePointerGrab(window)) return Click(window);
    return false;
}

void ButtonBase::UpdateHover(WidgetWindow* window) {
    hovered = IsHoveredOrCursorBox(window);
    // hovered keeps the plain pointer state, while the lit look also needs a button that can be
    // pressed.
    const bool lit = CanPress(window) && hovered;
    SetStateBits(STATE_HOVER, lit);
    if (caption) caption->SetStateBits(STATE_HOVER, lit);
}

void ButtonBase::SetInactive(bool inactive_, bool captionInactive) {
    if (inactive_ != inactive) {
        inactive = inactive_;
        SetStateBits(STATE_INACTIVE, inactive);
        // Passes the current flag again so that an override recomputes whatever it derives from
        // CanPress.
        SetEnabled(enabled);
    }
    // Stands outside the change test because captionInactive may differ while the button's own
    // state stays the same.
    if (caption) caption->SetStateBits(STATE_INACTIVE, captionInactive);
}

void ButtonBase::AddText(const CodePoints& text, int16_t variant, int fontVariant) {
    const bool titleBar = title_bar_variant(variant);
    // Variants 1 to 4 get 0 here; variant 0 and values outside that range get 5.
    const int32_t minVisible = (variant >= 1 && variant <= 4) ? 0 : 5;
    caption = new TextBox(sources, fontVariant, text, TEXT_ELIDE, true, minVisible, -1);
    caption->SetColourStyle(titleBar ? &sources->theme->titleBarText : &sources->theme->blockText);
    caption->SetStretch(4, 3);
    if (variant == 0) caption->SetSizeStyle(&sources->metrics->sidePadding);
    Box::AddChild(caption);
}

// ---- Button ----

Button::Button(VisualSources* sources_, ParamButton* action_, ControlFunctionBase* callback_, int16_t variant_,
               bool sized, uint8_t orientation)
    : ButtonBase(sources_, orientation), variant(variant_), callback(callback_), action(action_) {
    // Adds the second half of a click; the press handler is already set by the base.
    SetMessageHandler(MSG_LEFT_UP, &releaseHandler);
    GuiMetrics* m = sources->metrics;
    if (title_bar_variant(variant)) {
        SetColourStyle(&sources->theme->titleBarHover);
        // sized matters in this branch alone: variant 2 takes the inset row, 3 and 4 the plain
        // row, and an unsized title bar button gets no size style here.
        if (sized) SetSizeStyle(variant == 2 ? &m->itemRowInset : &m->itemRow);
    } else if (variant == 0) {
        SetSizeStyle(&m->statusRow);
        SetColourStyle(&sources->theme->fieldFrame);
    } else {
        SetSizeStyle(&m->rowSquare);
    }
}

Button::~Button() { delete icon; }

int Button::CaptionFont(int16_t variant) {
    switch (variant) {
        case 2: return 7;
        case 3: return 4;
        case 4: return 5;
        default: return 2;
    }
}

void Button::SetPressedBits(bool on) {
    SetStateBits(STATE_PRESSED, on);
    if (icon) icon->SetStateBits(STATE_PRESSED, on);
    if (caption) caption->SetStateBits(STATE_PRESSED, on);
}

void Button::ApplyPressCursor() { SetCursorShape(CanPress(WidgetWindow::Current()) ? CURSOR_HAND : CURSOR_X); }

bool Button::Press(WidgetWindow* window) {
    // CanPress is tested first, so a button that cannot be pressed does not take the grab.
    if (!CanPress(window) || !AcquirePointerGrab(window)) return false;
    pressed = true;
    SetPressedBits(true);
    return true;
}

bool Button::Release(WidgetWindow* window) {
    // A release without a press accepted by this button does nothing, for example when the press
    // began elsewhere.
    if (!pressed) return false;
    // The pressed state is cleared before Click, so a callback that calls SetPressedLook(true)
    // keeps that look. Releasing away from the button clears it too, but without a click.
    pressed = false;
    SetPressedBits(false);
    if (IsUnderPointer() && AcquirePointerGrab(window)) return Click(window);
    return false;
}

// The callback runs before the action. With an action the result is true even if the callback
// returned false; with neither it is false.
bool Button::Click(WidgetWindow* window) {
    bool result = false;
    if (callback) result = callback->Invoke(window);
    if (action) {
        action->Press(0);
        result = true;
    }
    return result;
}

void Button::SetEnabled(bool flag) {
    enabled = flag;
    // The look follows CanPress rather than the flag, because an override may refuse a press for
    // other reasons.
    const bool canPress = CanPress(WidgetWindow::Current());
    if (icon) icon->SetStateBits(STATE_DISABLED, !canPress);
    if (caption) caption->SetStateBits(STATE_DISABLED, !canPress);
    SetCursorShape(canPress ? CURSOR_HAND : CURSOR_X);
}

void Button::SetInactive(bool inactive_, bool captionInactive) {
    ButtonBase::SetInactive(inactive_, captionInactive);
    if (icon) icon->SetStateBits(STATE_INACTIVE, inactive);
    // The base calls SetEnabled only when the inactive state changes, so the cursor is refreshed
    // here for the other calls.
    ApplyPressCursor();
}

void Button::SetIcon(int64_t iconCode, bool keepSquare) {
    icon = new IconBox(sources->metrics, iconCode, keepSquare);
    if (variant == 0) icon->SetSizeStyle(&sources->metrics->iconButton);
    icon->SetColourStyle(title_bar_variant(variant) ? &sources->theme->titleBarText : &sources->theme->accentText);
    Box::AddChild(icon);
}

void Button::AddCaption(const CodePoints& text) {
    AddText(text, variant, CaptionFont(variant));
    // Replaces the colour style AddText has just set; title bar captions keep theirs.
    if (!title_bar_variant(variant)) caption->SetColourStyle(&sources->theme->blockItemText);
}

// A null action gives an empty caption.
void Button::AddActionCaption(ParamButton* a) { AddCaption(make_codepoints(a ? a->text : std::string())); }

// Changes the bits but not pressed, so a later release does not count as a click.
void Button::SetPressedLook(bool on) { SetPressedBits(on); }

// ---- FlatButton ----

FlatButton::FlatButton(VisualSources* s, const CodePoints& text, ControlFunctionBase* cb, int16_t v)
    : Button(s, nullptr, cb, v, true, 0) {
    AddCaption(text);
}

FlatButton::FlatButton(VisualSources* s, int64_t iconCode, const CodePoints& text, ControlFunctionBase* cb, int16_t v,
                       bool withText)
    : Button(s, nullptr, cb, v, withText, 0) {
    // The icon is added before the caption, which sets their order in the row.
    SetIcon(iconCode, false);
    if (withText) AddCaption(text);
}

FlatButton::FlatButton(VisualSources* s, int64_t iconCode, ParamButton* a, ControlFunctionBase* cb, bool withText,
                       int16_t v)
    : Button(s, a, cb, v, withText, 0) {
    SetIcon(iconCode, !withText);
    if (withText) AddActionCaption(a);
}

FlatButton::FlatButton(VisualSources* s, ParamButton* a, ControlFunctionBase* cb, int16_t v)
    : Button(s, a, cb, v, true, 0) {
    AddActionCaption(a);
    // Replaces the 4, 3 stretch given by AddText.
    caption->SetStretch(3, 3);
}

// ---- ThickButton ----

ThickButton::ThickButton(VisualSources* s, int64_t iconCode, const CodePoints& text, ControlFunctionBase* cb,
                         bool withText, int16_t v)
    : Button(s, nullptr, cb, v, withText, 0) {
    SetIcon(iconCode, !withText);
    if (withText) AddCaption(text);
    // Comes last because BuildFace moves only the icon and caption that already exist.
    BuildFace();
}

ThickButton::ThickButton(VisualSources* s, int64_t iconCode, ParamButton* a, ControlFunctionBase* cb, bool withText,
                         int16_t v)
    : Button(s, a, cb, v, withText, 0) {
    SetIcon(iconCode, !withText);
    if (withText) AddActionCaption(a);
    BuildFace();
}

ThickButton::ThickButton(VisualSources* s, ParamButton* a, ControlFunctionBase* cb, int16_t v)
    : Button(s, a, cb, v, true, 0) {
    AddActionCaption(a);
    BuildFace();
}

// The outer box takes the sunken style and the face the panel style. Moving the parts changes
// their parent box, not the icon and caption pointers, through which the base destructors still
// delete them.
void ThickButton::BuildFace() {
    GuiMetrics* m = sources->metrics;
    // Replaces the size style chosen by the Button constructor.
    SetSizeStyle(title_bar_variant(variant) ? &m->thickButton : &m->thickButtonRow);
    SetColourStyle(&sources->theme->sunkenToggle);
    face.SetColourStyle(&sources->theme->faintPanel);
    if (icon) {
        Box::MoveTo(icon, &face, nullptr);
        if (variant == 0) icon->SetSizeStyle(&m->thickButtonInner);
    }
    if (caption) Box::MoveTo(caption, &face, nullptr);
    face.SetStretch(3, 3);
    Box::AddChild(&face);
}

void ThickButton::SetInactive(bool inactive_, bool captionInactive) {
    Button::SetInactive(inactive_, captionInactive);
    // Reads inactive after the base call has updated it.
    face.SetStateBits(STATE_INACTIVE, inactive);
}

void ThickButton::UpdateHover(WidgetWindow* window) {
    // Must run first, as it refreshes the hovered value used for the face.
    ButtonBase::UpdateHover(window);
    face.SetStateBits(STATE_HOVER, CanPress(window) && hovered);
}
