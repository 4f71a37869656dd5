/*
 * Turns pointer, wheel and key input on a numeric parameter's bar into Step and SetPositionFromWeb
 * calls, and copies the parameter's state back to the screen when it is refreshed. ParamSplitBox
 * keeps the pending motion in accumulator and dragOffset, and its UpdateValue settles both against
 * what the parameter accepted. A Slider is made in stages: the boxes, then the control link, then
 * Build, which assembles the tree and runs the first refresh. GetParam and SliderInterface return
 * null without a linked parameter, so the methods test them first. Sliders share three things:
 * editingSlider, the last-loaded label record and the window class's hidden-pointer flag.
 */
#include "gui/controls/slider.h"

#include <algorithm>
#include <cstring>

#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_float_variants.h"
#include "params/p_int.h"
#include "params/value_param.h"
#include "settings/model.h"

namespace {

constexpr int kButtonIconFont = 13;

// Lets callers without a window pass null; the result can still be null when there is no current
// window, so both modifier tests below check it again.
WidgetWindow* window_or_current(WidgetWindow* w) { return w ? w : WidgetWindow::Current(); }

bool shift_held(WidgetWindow* w) {
    w = window_or_current(w);
    return w && (w->modifierState[2] || w->modifierState[3]);
}

bool control_held(WidgetWindow* w) {
    w = window_or_current(w);
    return w && (w->modifierState[4] || w->modifierState[5]);
}

// Sliders show their minus and plus buttons while the model's control setting is on (an owner
// that is not the settings model has no such setting: they show).
bool control_setting_of(Param* p) {
    auto* m = p ? dynamic_cast<Model*>(p->GetModel()) : nullptr;
    return m ? m->GetControlSetting() : true;
}

}  // namespace

// ---- SliderBar ----

void SliderBar::Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) {
    buffer->FillRect(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y), static_cast<int32_t>(size.x),
                     static_cast<int32_t>(size.y), colour);
}

// ---- ParamSplitBox ----

ParamSplitBox::ParamSplitBox(VisualSources* s, uint8_t axis_, Slider* owner_)
    : ScrollingSplitController(this, axis_), owner(owner_) {
    // The content is a member of this object, which is why the destructor has to take the pointer
    // back.
    content = &bar;
    contentAlpha = 255;
    contentColour = 0;
    if (s && s->theme) SetColourStyle(&s->theme->accentField);
    SetMessageHandler(MSG_KEY_LEFT, &keyLeft);
    SetMessageHandler(MSG_KEY_RIGHT, &keyRight);
    SetMessageHandler(MSG_KEY_DOWN, &keyDown);
    SetMessageHandler(MSG_KEY_UP, &keyUp);
    // A right press, Control going down and a long press share one handler, which acts only while
    // a drag is running.
    SetMessageHandler(MSG_RIGHT_DOWN, &fineModeHandler);
    SetMessageHandler(MSG_CTRL_DOWN, &fineModeHandler);
    SetMessageHandler(MSG_LONG_PRESS, &fineModeHandler);
}

// The body runs before the base destructors, so they already find content null.
ParamSplitBox::~ParamSplitBox() { content = nullptr; }

// pointerHidden belongs to the window class, not to this bar, so the drag test is what limits fine
// mode to the bar being dragged.
bool ParamSplitBox::InFineMode() const { return WidgetWindow::pointerHidden && DragInProgress(); }

// Fine mode is tested first, so Shift has no effect during a fine drag.
int ParamSplitBox::PointerKind() const {
    if (InFineMode()) return SLIDER_STEP_FINE;
    return shift_held(nullptr) ? SLIDER_STEP_LARGE : SLIDER_STEP_NORMAL;
}

// Disabling also drops the hover look at once. Enabling does not restore it: that waits for the
// next UpdateHover.
void ParamSplitBox::SetEnabled(bool enabled) {
    handleEnabled = enabled;
    for (Box* c : children) c->SetStateBits(STATE_DISABLED, !enabled);
    SetStateBits(STATE_DISABLED, !enabled);
    if (!enabled) SetStateBits(STATE_HOVER, false);
}

// Reads the position back from the parameter and settles the drag against it. The parameter may
// take less or more than was asked, so the difference is measured on value after SetValue.
void ParamSplitBox::UpdateValue() {
    ParamSlider* sp = owner->SliderInterface();
    if (!sp) return;
    const float f = sp->GetSliderPos(kValueCurrent);
    const float old = value;
    SetValue(f);
    const float applied = value - old;
    // Outside a drag nothing is pending: the keys, the buttons and the wheel leave no remainder
    // that a later notch would add to.
    if (!DragInProgress()) return;
    // Example: the bar stood at 0.40 and the parameter took 0.50, so applied is 0.10 and, in a
    // normal drag, dragOffset falls by the pixels of 0.10. Motion the parameter did not take stays
    // in dragOffset.
    accumulator = applied;
    if (InFineMode()) {
        // A fine drag starts counting afresh after each accepted change. While nothing was applied
        // dragOffset is kept, so slow motion can add up to a step.
        if (applied != 0.0f) dragOffset = 0;
    } else {
        dragOffset -= FractionToPixels(applied);
    }
}

void ParamSplitBox::UpdateActiveState() {
    Param* p = owner->GetParam();
    if (!p) return;
    const bool inactive = !p->active.load();
    SetStateBits(STATE_INACTIVE, inactive);
    for (Box* c : children) c->SetStateBits(STATE_INACTIVE, inactive);
}

// The handle sits at the end of the fill and moves with the extent, so under a resting pointer the
// hit test result may have changed without any pointer motion.
void ParamSplitBox::OnExtentChanged() {
    UpdateHandleRect();
    if (hovered && parent) parent->NotifyHitTestChanged();
}

// The base call comes first because the handle rectangle is computed from the content origin and
// size that it updates.
bool ParamSplitBox::UpdateContentRect(bool tellParent) {
    const bool changed = ContentBox<SliderBar>::UpdateContentRect(tellParent);
    UpdateHandleRect();
    return changed;
}

// hovered records the pointer even while the bar is disabled; only the visible hover state also
// needs handleEnabled.
void ParamSplitBox::UpdateHover(WidgetWindow* window) {
    const bool h = IsHoveredOrCursorBox(window);
    hovered = h;
    SetStateBits(STATE_HOVER, h && handleEnabled);
    for (Box* c : children) c->SetStateBits(STATE_HOVER, h && handleEnabled);
}

// Sizes the fill to the handle's start along the axis and to the full content across it. The
// handle rectangle comes last, since it reads bar.size.
void ParamSplitBox::ArrangeChildren(bool) {
    const int64_t length = GetHandleStart();
    bar.SetSize(axis == 0 ? Point{length, contentSize.y} : Point{contentSize.x, length});
    InvalidateRect(childrenRect, DAMAGE_FULL);
    UpdateHandleRect();
}

bool ParamSplitBox::ApplyHandleCursor(WidgetWindow* window) {
    const bool h = ScrollingSplitController::ApplyHandleCursor(window);
    owner->OnBarHoverChanged(h);
    return h;
}

// The grab zone reaches the style's extent to both sides of the fill's end, cut off at the box.
// Example: box and content start at x 10, the box is 200 wide, the fill 3 and the extent 5. The
// end is at 13, so the zone runs from 10 (not 8) to 18. Without a size style it has no width.
void ParamSplitBox::UpdateHandleRect() {
    const int64_t e = sizeStyle ? sizeStyle->extent : 0;
    if (axis == 0) {
        const int64_t at = contentOrigin.x + bar.size.x;
        handleRect = Rect{std::max(at - e, position.x), std::min(at + e, position.x + size.x), contentOrigin.y,
                          contentOrigin.y + contentSize.y};
    } else {
        const int64_t at = contentOrigin.y + bar.size.y;
        handleRect = Rect{contentOrigin.x, contentOrigin.x + contentSize.x, std::max(at - e, position.y),
                          std::min(at + e, position.y + size.y)};
    }
}

// Asks for the shown value plus the pending motion, so 0.40 with 0.05 pending requests 0.45. The
// value itself is left alone here; UpdateValue moves it and then corrects the pending amounts.
bool ParamSplitBox::OnDrag() {
    ParamSlider* sp = owner->SliderInterface();
    if (!sp) return false;
    if (InFineMode()) ResetDragIfAtEnd();
    sp->SetPositionFromWeb(PointerKind(), value + accumulator);
    return true;
}

bool ParamSplitBox::OnDragEnd(bool flag) {
    SetStateBits(STATE_PRESSED, flag);
    return true;
}

// With Control already held at the press, the drag is fine from its start, without waiting for one
// of the fine mode messages.
void ParamSplitBox::OnHandlePressed() {
    if (!control_held(nullptr) || !DragInProgress()) return;
    set_pointer_hidden(true);
    SetStateBits(STATE_PRESSED, true);
}

// The accumulator is cleared even when there is no slider interface, so old notches cannot join a
// later step.
void ParamSplitBox::ApplyWheelStep() {
    ParamSlider* sp = owner->SliderInterface();
    if (sp) sp->Step(PointerKind(), accumulator);
    accumulator = 0.0f;
}

void ParamSplitBox::JumpToPressedPosition() {
    ParamSlider* sp = owner->SliderInterface();
    if (!sp) return;
    if (!control_held(nullptr)) {
        // Here the accumulator is passed as the position itself, whereas OnDrag adds it to value.
        sp->SetPositionFromWeb(PointerKind(), accumulator);
    } else if (DragInProgress()) {
        // The value stays: the fine drag counts its motion from the press, not from the jump
        // that did not happen.
        accumulator = 0.0f;
        dragOffset = 0;
        set_pointer_hidden(true);
        SetStateBits(STATE_PRESSED, true);
    }
}

// Hiding the pointer during a drag is all that switches the mode, because InFineMode tests just
// these two conditions. Returns false when no drag is running.
bool ParamSplitBox::EnterFineMode() {
    if (!DragInProgress()) return false;
    set_pointer_hidden(true);
    SetStateBits(STATE_PRESSED, true);
    return true;
}

// Does nothing and returns false unless the handle is active in the window. Otherwise it returns
// true, even if there was no slider interface to step.
bool ParamSplitBox::KeyStep(WidgetWindow* window, int kind, float amount) {
    if (!IsHandleActive(window)) return false;
    accumulator = amount;
    if (ParamSlider* sp = owner->SliderInterface()) sp->Step(kind, amount);
    accumulator = 0.0f;
    return true;
}

// Left and right choose between fine (Control) and normal steps, while up and down take large
// ones. Shift is not consulted for keys, unlike in PointerKind.
bool ParamSplitBox::OnKeyLeft(WidgetWindow* w) {
    return KeyStep(w, control_held(w) ? SLIDER_STEP_FINE : SLIDER_STEP_NORMAL, -1.0f);
}
bool ParamSplitBox::OnKeyRight(WidgetWindow* w) {
    return KeyStep(w, control_held(w) ? SLIDER_STEP_FINE : SLIDER_STEP_NORMAL, 1.0f);
}
bool ParamSplitBox::OnKeyUp(WidgetWindow* w) { return KeyStep(w, SLIDER_STEP_LARGE, 1.0f); }
bool ParamSplitBox::OnKeyDown(WidgetWindow* w) { return KeyStep(w, SLIDER_STEP_LARGE, -1.0f); }

// The buttons step by the fine kind whatever modifier is held, and they leave the accumulator
// untouched.
bool ParamSplitBox::StepMinus() {
    if (!handleEnabled) return false;
    if (ParamSlider* sp = owner->SliderInterface()) sp->Step(SLIDER_STEP_FINE, -1.0f);
    return true;
}

bool ParamSplitBox::StepPlus() {
    if (!handleEnabled) return false;
    if (ParamSlider* sp = owner->SliderInterface()) sp->Step(SLIDER_STEP_FINE, 1.0f);
    return true;
}

// ---- LastLoadedLabel ----

void build_last_loaded_label(LastLoadedLabel& record, VisualSources* s) {
    record.owner = nullptr;
    record.label = std::make_unique<TextBox>(s, 1, make_codepoints("Last loaded value"), TEXT_FIXED, true, -1, -1);
    TextBox* l = record.label.get();
    l->SetSizeStyle(&s->metrics->floaterLabel);
    l->SetColourStyle(&s->theme->lightField);
    l->clampToParent = true;
    l->SetStretch(0, 0);
    l->SetHitChildrenOnly(true);
    l->Hide();
}

// ---- Slider ----

Slider* Slider::editingSlider = nullptr;

// The control link does not exist yet, so GetParam would give null here and the parameter is taken
// from the text field instead. The check and cancel buttons borrow the entry field's handlers, so
// valueEntry must stay declared before them in the class.
Slider::Slider(VisualSources* s, Param*, ParamTextfield* field, ParamSlider* slider)
    : SelectorBox(true),
      textfield(field),
      sliderParam(slider),
      bar(s, 0, this),
      minusButton(s, make_icon_spec(kButtonIconFont, 0xF068), CodePoints{}, &minusAction, 1, false),
      plusButton(s, make_icon_spec(kButtonIconFont, '+'), CodePoints{}, &plusAction, 1, false),
      valueText(s, 2, CodePoints{}, TEXT_FIXED, true, -1, 100),
      valueEntry(s, field, true),
      checkButton(s, make_icon_spec(kButtonIconFont, 0xF00C), CodePoints{}, valueEntry.ReturnHandler(), 1, false),
      cancelButton(s, make_icon_spec(kButtonIconFont, 0xF00D), CodePoints{}, valueEntry.EscapeHandler(), 1, false),
      sources(s) {
    Param* p = field ? field->fieldParam : nullptr;
    lastLoadedEnabled = p && p->IsResettable();
    factoryEnabled = p && p->IsSectionResettable();
}

void Slider::Build(VisualSources* s, bool withCaption) {
    // From here on OnExtentChanged and MeasureChildren may read the rows; the bar's earlier extent
    // reports were ignored.
    membersMade = true;
    SetSizeStyle(&s->metrics->sliderBar);
    bar.SetSizeStyle(&s->metrics->sliderHandle);
    valueEntry.ownerSlider = this;
    barOverlay.AddChildAndSelect(&bar, true);
    if (withCaption) {
        std::u32string text;
        if (Param* p = GetParam()) set_text_to_param_caption(text, p);
        const CodePoints cps(text.begin(), text.end());
        // The minimum passed is the caption's length but at most 5: a caption of 3 code points
        // gives 3, one of 20 gives 5.
        caption = new TextBox(s, 2, cps, TEXT_ELIDE, true, std::min<int32_t>(5, static_cast<int32_t>(cps.size())), -1);
        caption->SetColourStyle(&s->theme->sliderText);
        caption->SetHitChildrenOnly(true);
        caption->SetStretch(4, 3);
        valueRow.AddChild(caption);
    }
    // Runs after the bar was added to barOverlay, so that the marker lands on top of the bar.
    MakeResetStuff(s);
    valueText.SetColourStyle(&s->theme->sliderText);
    valueText.SetHitChildrenOnly(true);
    valueText.SetStretch(2, 3);
    valueRow.SetSizeStyle(&s->metrics->sliderRow);
    valueRow.SetColourStyle(&s->theme->transparent);
    valueRow.SetHitChildrenOnly(true);
    valueRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    valueRow.AddChild(&valueText);
    valueOverlay.AddChild(&barOverlay);
    // The row of texts is laid over the bar. It and its texts are set to hit children only, which
    // leaves the pointer to the bar beneath.
    valueOverlay.AddChildAndSelect(&valueRow, true);
    minusButton.SetSizeStyle(&s->metrics->iconButton);
    plusButton.SetSizeStyle(&s->metrics->iconButton);
    normalRow.AddChild(&valueOverlay);
    normalRow.AddChild(&minusButton);
    normalRow.AddChild(&plusButton);
    normalRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    AddChild(&normalRow);
    checkButton.SetSizeStyle(&s->metrics->iconButton);
    checkButton.SetColourStyle(&s->theme->greenContent);
    cancelButton.SetSizeStyle(&s->metrics->iconButton);
    cancelButton.SetColourStyle(&s->theme->redContent);
    editingRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    editingRow.AddChild(&valueEntry);
    editingRow.AddChild(&checkButton);
    editingRow.AddChild(&cancelButton);
    AddChild(&editingRow);
    valueOverlay.AddContextAction(s, CA_TYPE_VALUE, &startEditingAction, nullptr, nullptr, 0);
    // The same handler the bar registers for itself, so a right press delivered to the slider also
    // turns a running drag into a fine one.
    SetMessageHandler(MSG_RIGHT_DOWN, &bar.fineModeHandler);
    if (paramControl) {
        paramControl->AttachHelpText(&valueOverlay, s);
        // The first refresh comes last, when all the boxes it fills are in the tree.
        paramControl->Refresh();
    }
}

// The menu labels are callbacks, so they show the parameter's reset values as they are when asked
// for, not as they were at build time. labelOfKind must be set before this; the public constructor
// does so ahead of Build.
void Slider::MakeResetStuff(VisualSources* s) {
    lastLoadedLabel = (s && s->interface) ? s->interface->GetLastLoadedLabel() : nullptr;
    const int32_t reserved = textfield ? textfield->GetReservedLen() : 0;
    if (factoryEnabled) {
        factoryLabelText = [this] { return labelOfKind ? labelOfKind(kValueFactoryReset) : std::string(); };
        valueOverlay.AddContextAction(s, CA_RESET_FACTORY, &resetFactoryAction, nullptr, &factoryLabelText, reserved);
    }
    if (lastLoadedEnabled) {
        lastLoadedLabelText = [this] { return labelOfKind ? labelOfKind(kValueReference) : std::string(); };
        valueOverlay.AddContextAction(s, CA_RESET_LAST_LOADED, &resetLastLoadedAction, nullptr, &lastLoadedLabelText,
                                      reserved);
        marker = new IconBox(s->metrics, make_icon_spec(kButtonIconFont, 0xF0D8), false);
        marker->SetColourStyle(&s->theme->lightAccentText);
        // Half opaque is the resting look; RefreshMarkerLook raises it to 255 under the pointer.
        marker->contentAlpha = 127;
        marker->UpdateVisibility(true);
        marker->UpdateContentColour(true);
        marker->SetStretch(0, 0);
        barOverlay.AddChild(marker);
        marker->SetMessageHandler(MSG_LEFT_DOWN, &markerPressHandler);
        marker->SetMessageHandler(MSG_POINTER_MOVE, &markerMoveHandler);
        marker->SetCursorShape(CURSOR_HAND);
    }
    UpdateMarker();
}

Slider::~Slider() {
    // The members go in reverse order, and the bar still tells this slider of its extent when
    // it leaves, after the rows the measuring reads are gone.
    membersMade = false;
    if (editingSlider == this) editingSlider = nullptr;
    // The label is shared, so it is released and hidden only if this slider was the last to claim
    // it.
    if (lastLoadedLabel && lastLoadedLabel->owner == this) {
        lastLoadedLabel->owner = nullptr;
        if (lastLoadedLabel->label) lastLoadedLabel->label->SetVisible(false);
    }
    valueEntry.ownerSlider = nullptr;
    delete paramControl;  // the parameter no longer reaches this slider
    // The caption and marker are heap objects, while the rows holding them are members that die
    // after this body. Each is taken out of its row before it is deleted, so the row keeps no
    // dangling child.
    if (caption) {
        valueRow.RemoveChild(caption);
        delete caption;
        caption = nullptr;
    }
    if (marker) {
        barOverlay.RemoveChild(marker);
        delete marker;
        marker = nullptr;
    }
}

// Example: "Gain|3.5" gives "3.5", and "a|b|c" gives "b|c", since only the first bar splits.
std::string Slider::value_part_of(const char* label) {
    if (!label) return std::string();
    const char* bar = std::strchr(label, '|');
    return bar ? std::string(bar + 1) : std::string();
}

Param* Slider::GetParam() const { return paramControl ? paramControl->GetParam() : nullptr; }

// sliderParam is a plain pointer that is never cleared, so it is handed out only while the control
// link still has the parameter. Use this method rather than the field.
ParamSlider* Slider::SliderInterface() const { return GetParam() ? sliderParam : nullptr; }

// The marker and the reset actions have no state of their own to switch; they read the stored flag
// when they are used.
void Slider::SetEnabled(bool flag) {
    enabled = flag;
    bar.SetEnabled(flag);
    minusButton.SetEnabled(flag);
    plusButton.SetEnabled(flag);
    valueEntry.SetEnabled(flag);
    SetStateBits(STATE_DISABLED, !flag);
}

void Slider::UpdateValue() {
    Param* p = GetParam();
    if (!p) return;
    valueText.SetReservedChars(textfield->GetReservedLen());
    const char* text = p->GetLabelValuePart(0, 0);
    valueText.SetText(text ? text : "", false);
    bar.UpdateValue();
    valueEntry.UpdateValue();
    UpdateMarker();
}

void Slider::UpdateActiveState() {
    Param* p = GetParam();
    if (!p) return;
    const bool inactive = !p->active.load();
    Param* second = paramControl->watched_param;
    // The caption follows the second, watched parameter when there is one, so it can look active
    // while the value beside it looks inactive, or the reverse.
    const bool captionInactive = second ? !second->active.load() : inactive;
    if (caption) caption->SetStateBits(STATE_INACTIVE, captionInactive);
    valueEntry.SetStateBits(STATE_INACTIVE, inactive);
    valueText.SetStateBits(STATE_INACTIVE, inactive);
    SetStateBits(STATE_INACTIVE, inactive);
    bar.UpdateActiveState();
    // The buttons' visibility is set only here, so a change of the control setting shows at the
    // next active-state refresh.
    const bool buttons = control_setting_of(p);
    minusButton.SetVisible(buttons);
    plusButton.SetVisible(buttons);
    UpdateMarker();
}

void Slider::OnExtentChanged() {
    if (!membersMade) return;
    MeasureChildren();
    RequestRelayout();
}

// The marker is placed from the bar's allocated size, which is current only once the base class
// has laid out the children.
void Slider::ArrangeChildren(bool relayout) {
    OverlayBox::ArrangeChildren(relayout);
    UpdateMarker();
}

// Fixes the width of the value overlay before the base measures, because the bar itself asks for
// no space. Example: a row preferring 80 with borders of 4 and 4 needs 88; with an extent of 50
// the minimum is 100, so the width is 100. The height is kept as it was.
void Slider::MeasureChildren() {
    if (!membersMade) return OverlayBox::MeasureChildren();
    int64_t w = valueRow.preferredSize.x + (sizeStyle ? sizeStyle->borderLeft + sizeStyle->borderRight : 0);
    w = std::max<int64_t>(w, 2 * (sizeStyle ? sizeStyle->extent : 0));
    valueOverlay.SetFixedSize(Point{w, valueOverlay.fixedSize.y});
    OverlayBox::MeasureChildren();
}

// The marker shows only for an active, included parameter whose value differs from the last-loaded
// one; at that value it would mark nothing new.
void Slider::UpdateMarker() {
    if (membersMade && lastLoadedEnabled && marker) {
        Param* p = GetParam();
        ParamSlider* sp = SliderInterface();
        if (p && sp && p->active.load() && p->IsIncluded(0) && !sp->EqualsValueOfKind(kValueReference)) {
            const float f = sp->GetSliderPos(kValueReference);
            const Point area = bar.hidden ? Point{} : bar.allocatedSize;
            const Point icon = marker->content->size;
            marker->SetVisible(true);
            // Centres the icon on the reference position and sets it on the bar's bottom edge.
            // Example: position 0.25 on a bar 200 by 24 with an icon 10 by 8 gives x = 50 - 5 = 45
            // and y = 24 - 8 = 16.
            marker->SetPosition(Point{round_half_away(static_cast<double>(f) * static_cast<double>(area.x) -
                                                      0.5 * static_cast<double>(icon.x)),
                                      area.y - icon.y});
        } else {
            marker->SetVisible(false);
            // A hidden marker must lose its hover too, or the refresh below would keep the label
            // up.
            markerHovered = false;
        }
    }
    RefreshMarkerLook();
}

// Sets the marker's opacity and decides about the shared label. A slider claims the label when its
// marker is hovered and hides it only while still its owner, so refreshing one slider cannot
// remove the label another one is showing.
void Slider::RefreshMarkerLook() {
    if (membersMade && lastLoadedEnabled && marker) {
        const uint8_t alpha = markerHovered ? 255 : 127;
        if (marker->contentAlpha != alpha) {
            marker->contentAlpha = alpha;
            marker->UpdateVisibility(true);
            marker->UpdateContentColour(true);
        }
    }
    if (!lastLoadedLabel || !lastLoadedLabel->label) return;
    TextBox* label = lastLoadedLabel->label.get();
    Param* p = GetParam();
    if (!p || !p->active.load()) {
        if (lastLoadedLabel->owner == this) label->SetVisible(false);
        return;
    }
    if (markerHovered && marker) {
        lastLoadedLabel->owner = this;
        label->SetVisible(true);
        const Point pref = label->preferredSize;
        // Centres the label over the icon, directly above it. Example: overlay origin 100, marker
        // offset 45, icon width 10 and label width 60 give 100 + 45 - 25 = 120.
        label->SetPosition(Point{barOverlay.contentOrigin.x + marker->offset.x + (marker->content->size.x - pref.x) / 2,
                                 barOverlay.contentOrigin.y + marker->offset.y - pref.y});
    } else if (lastLoadedLabel->owner == this) {
        label->SetVisible(false);
    }
}

void Slider::OnBarHoverChanged(bool hovered_) {
    if (hovered_ == barHovered) return;
    barHovered = hovered_;
    // The marker lies over the bar and hears the pointer first: the bar losing the pointer to
    // it must not take its hover away. The marker's own handler drops it when the pointer goes.
    if (hovered_) markerHovered = false;
    RefreshMarkerLook();
}

bool Slider::OnMarkerPointerMove(WidgetWindow* window) {
    // While the slider is disabled the cursor is not applied, and the result counts as the pointer
    // having left, which drops an earlier hover.
    const bool h = enabled && marker->ApplyCursor(window);
    if (h != markerHovered) {
        markerHovered = h;
        UpdateMarker();
    }
    return h;
}

// Resets to the last-loaded value, with the same argument as ResetToLoaded, but only if the
// pointer grab succeeded.
bool Slider::OnMarkerPressed(WidgetWindow* window) {
    if (!enabled) return false;
    const bool grabbed = marker->AcquirePointerGrab(window_or_current(window));
    if (grabbed) {
        if (Param* p = GetParam()) p->ResetAndFlagModel(2);
    }
    return grabbed;
}

// Returns true even when disabled or without a parameter, so the result does not tell whether a
// reset took place.
bool Slider::ResetToFactory() {
    if (Param* p = GetParam(); p && enabled) p->ResetAndFlagModel(1);
    return true;
}

bool Slider::ResetToLoaded() {
    if (Param* p = GetParam(); p && enabled) p->ResetAndFlagModel(2);
    return true;
}

// Brings up the editing row, first ending an edit open in another slider, since only one may be
// open. Returns true also when the slider is disabled and nothing happens.
bool Slider::StartEditing(WidgetWindow* window) {
    window = window_or_current(window);
    if (!enabled) return true;
    if (editingSlider && editingSlider != this) {
        Slider* other = editingSlider;
        // The other edit is cancelled, not committed. The two statements after it put that slider
        // back on its normal row whatever the escape handler did.
        other->valueEntry.OnEscape(window);
        editingSlider = nullptr;
        other->Select(&other->normalRow);
    }
    editingSlider = this;
    const bool keypadShown = valueEntry.IsKeypadShown();
    // The check and cancel buttons appear only when no keypad is shown.
    checkButton.SetVisible(!keypadShown);
    cancelButton.SetVisible(!keypadShown);
    Select(&editingRow);
    if (window) {
        // The row is selected before the entry gets the pointer and is activated. Without a window
        // the row shows but the entry is not activated.
        window->GrabPointer(&valueEntry);
        valueEntry.OnActivate(window);
    }
    return true;
}

// A button hidden by StartEditing never counts, whatever lies under the pointer.
bool Slider::EditButtonUnderPointer() {
    return (!checkButton.hidden && checkButton.IsUnderPointer()) ||
           (!cancelButton.hidden && cancelButton.IsUnderPointer());
}

void Slider::EndEditing() {
    // Cleared only if it names this slider, so a late end of one edit leaves another slider's edit
    // registered.
    if (editingSlider == this) editingSlider = nullptr;
    Select(&normalRow);
}

// Each case casts to the concrete class because the Slider constructor converts that pointer to
// the class's text field and slider bases, which a plain Param pointer does not offer.
std::unique_ptr<Slider> build_slider(VisualSources* s, Param* p, bool withCaption, Param* second, Keypad* keypad) {
    std::unique_ptr<Slider> slider;
    switch (param_type_code(p)) {
        case TYPE_FLOAT: slider = std::make_unique<Slider>(s, static_cast<PFloat*>(p), withCaption, second); break;
        case TYPE_FLOATDB: slider = std::make_unique<Slider>(s, static_cast<PFloatDb*>(p), withCaption, second); break;
        case TYPE_FLOATINVDISP:
            slider = std::make_unique<Slider>(s, static_cast<PFloatInvDisp*>(p), withCaption, second);
            break;
        case TYPE_FLOATREV: slider = std::make_unique<Slider>(s, static_cast<PFloatRev*>(p), withCaption, second); break;
        case TYPE_TILT: slider = std::make_unique<Slider>(s, static_cast<PTilt*>(p), withCaption, second); break;
        default:
            // Several type codes are served by PInt, so its controller is asked instead of listing
            // them. A refused parameter leaves the result null, and the keypad is then skipped.
            if (ParamController<PInt>::AcceptsParam(p))
                slider = std::make_unique<Slider>(s, static_cast<PInt*>(p), withCaption, second);
            break;
    }
    if (slider && keypad) slider->valueEntry.SetKeypad(keypad);
    return slider;
}
