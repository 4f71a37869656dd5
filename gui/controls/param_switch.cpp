/*
 * Ties buttons, two-state switches and status lamps to parameters, each through a ParamController
 * created in the widget's constructor. The constructors build the look first and end with Refresh,
 * since the update methods need the controller and the child boxes in place. A click on a switch
 * passes from Click to the subclass's Flip, which writes the parameter, while UpdateValue asks
 * ShownValue what to draw. ParamStatus only displays its parameter. Throughout, an optional second
 * parameter decides whether the caption looks inactive, independently of the icon.
 */
#include "gui/controls/param_switch.h"

#include <string>

#include "gui/controls/text_box.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_bool.h"
#include "params/p_popup.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_control.h"
#include "params/param_ids.h"

namespace {

// The value of a warning's "Don't warn me again" option.
constexpr int32_t kSilenceValue = 4;

bool title_bar_variant(int16_t v) { return v >= 2 && v <= 4; }

// The look of an inactive parameter button; shared by both button forms.
template <class B>
void update_button_activity(B& b, ParamController<PButton>* controller) {
    Param* p = controller ? controller->GetParam() : nullptr;
    // With no parameter to ask, the button keeps the look it has.
    if (!p) return;
    const bool off = !p->active.load();
    Param* second = controller->watched_param;
    // The caption follows the second parameter when there is one: with the main parameter active
    // and the second inactive, the icon stays normal and only the caption turns inactive.
    const bool captionOff = second ? !second->active.load() : off;
    if (off != b.inactive) {
        b.inactive = off;
        b.SetStateBits(STATE_INACTIVE, off);
        // The enabled value itself does not change; it is applied again now that inactive has its
        // new value. The qualified name runs Button's version and bypasses overrides.
        b.Button::SetEnabled(b.enabled);
    }
    if (b.caption) b.caption->SetStateBits(STATE_INACTIVE, captionOff);
    if (b.icon) b.icon->SetStateBits(STATE_INACTIVE, off);
    // Outside the change test, because enabled can differ while off stays the same, and after
    // SetEnabled, so that this shape is the last one set here.
    b.SetCursorShape(off || !b.enabled ? CURSOR_X : CURSOR_HAND);
}

}  // namespace

// ---- Parameter buttons ----

FlatParamButton::FlatParamButton(VisualSources* s, int64_t iconCode, PButton* button, ControlFunctionBase* cb,
                                 bool withText, int16_t v, Param* second)
    : FlatButton(s, iconCode, button, cb, withText, v) {
    // The controller must be assigned before Refresh, because UpdateActiveState reads it through
    // this member.
    controller = new ParamController<PButton>(button, this, second);
    controller->AttachHelpText(this, s);
    controller->Refresh();
}

FlatParamButton::FlatParamButton(VisualSources* s, PButton* button, ControlFunctionBase* cb, int16_t v, Param* second)
    : FlatButton(s, button, cb, v) {
    controller = new ParamController<PButton>(button, this, second);
    controller->AttachHelpText(this, s);
    controller->Refresh();
}

void FlatParamButton::UpdateActiveState() { update_button_activity(*this, controller); }

ThickParamButton::ThickParamButton(VisualSources* s, int64_t iconCode, PButton* button, ControlFunctionBase* cb,
                                   bool withText, int16_t v, Param* second)
    : ThickButton(s, iconCode, button, cb, withText, v) {
    controller = new ParamController<PButton>(button, this, second);
    controller->AttachHelpText(this, s);
    controller->Refresh();
}

ThickParamButton::ThickParamButton(VisualSources* s, PButton* button, ControlFunctionBase* cb, int16_t v,
                                   Param* second)
    : ThickButton(s, button, cb, v) {
    controller = new ParamController<PButton>(button, this, second);
    controller->AttachHelpText(this, s);
    controller->Refresh();
}

void ThickParamButton::UpdateActiveState() {
    update_button_activity(*this, controller);
    // The face is a box of its own that the shared helper does not know. It copies inactive, so it
    // has to come after the helper has updated that flag.
    if (controller && controller->GetParam()) face.SetStateBits(STATE_INACTIVE, inactive);
}

// ---- ParamSwitchBase ----

ParamSwitchBase::ParamSwitchBase(VisualSources* s, const SwitchIconOptions& icons, bool iconOnly_, bool framed_)
    : ButtonBase(s, 0), framed(framed_), iconOnly(iconOnly_),
      toggle(s, ToggleGlyphs{icons.font, icons.glyphA, icons.glyphB}, iconOnly_) {}

bool ParamSwitchBase::ApplyCursor(WidgetWindow* window) {
    // An icon-only switch claims the cursor just over its toggle; the rest of its box answers
    // false.
    if (iconOnly && !toggle.IsUnderPointer()) return false;
    return Box::ApplyCursor(window);
}

void ParamSwitchBase::SetEnabled(bool e) {
    enabled = e;
    toggle.SetStateBits(STATE_DISABLED, !e);
    if (caption) caption->SetStateBits(STATE_DISABLED, !e);
    SetCursorShape(e ? CURSOR_HAND : CURSOR_POINTER);
}

void ParamSwitchBase::UpdateValue() {
    // Without a parameter ShownValue would report false, so returning here keeps the present look
    // instead of drawing the switch as off.
    if (!BoundParam()) return;
    const bool v = ShownValue();
    toggle.ShowIcon(v ? 1 : 0);
    toggle.SetStateBits(STATE_PRESSED, v);
    if (caption) caption->SetStateBits(STATE_PRESSED, v);
    // The pressed state goes to the toggle, the caption and the box separately, so that each can
    // pick its own colours for it.
    SetStateBits(STATE_PRESSED, v);
}

void ParamSwitchBase::UpdateActiveState() {
    Param* p = BoundParam();
    if (!p) return;
    const bool off = !p->active.load();
    Param* second = SecondParam();
    // With no second parameter the caption simply follows the first.
    SetInactive(off, second ? !second->active.load() : off);
}

void ParamSwitchBase::UpdateHover(WidgetWindow* window) {
    hovered = IsHoveredOrCursorBox(window);
    // hovered records where the pointer is even while the switch is disabled; only the highlight
    // also needs enabled.
    const bool lit = hovered && enabled;
    SetStateBits(STATE_HOVER, lit);
    if (caption) caption->SetStateBits(STATE_HOVER, lit);
    // With a caption, the box and the text carry the highlight; without one, the toggle has to
    // show it.
    if (iconOnly) toggle.SetStateBits(STATE_HOVER, lit);
}

void ParamSwitchBase::SetInactive(bool off, bool captionOff) {
    ButtonBase::SetInactive(off, captionOff);
    toggle.SetStateBits(STATE_INACTIVE, off);
}

bool ParamSwitchBase::Click(WidgetWindow*) {
    // A disabled switch answers true like an enabled one, but leaves the parameter alone.
    if (!enabled) return true;
    if (BoundParam()) Flip();
    return true;
}

// ---- ParamSwitch<PBool> ----

namespace {

bool framed_of(const ParamPlacement& p, const SwitchIconOptions& i) {
    // An icon-style switch is framed only when it has no label and variant 0; any other needs just
    // variant 0. So variant 0 with a label is framed as a toggle but not as an icon.
    return i.renderAsIcon ? (p.noLabel && p.variant == 0) : p.variant == 0;
}

}  // namespace

ParamSwitch<PBool>::ParamSwitch(VisualSources* s, PBool* param, const ParamPlacement& placement,
                                const SwitchIconOptions& icons)
    : ParamSwitchBase(s, icons, icons.renderAsIcon || placement.noLabel, framed_of(placement, icons)) {
    controller = new ParamController<PBool>(param, this, placement.second);
    Theme* t = s->theme;
    GuiMetrics* m = s->metrics;
    if (framed) {
        toggle.SetColourStyle(&t->blockToggle);
        toggle.SetSizeStyle(&m->framedRow);
        toggle.iconA.SetColourStyle(&t->menuItemText);
        toggle.iconB.SetColourStyle(&t->warningSwitchLabel);
    } else {
        toggle.iconA.SetColourStyle(&t->warningSwitchText);
        toggle.iconB.SetColourStyle(&t->titleBarMenuText);
    }
    Box::AddChild(&toggle);
    const int16_t v = placement.variant;
    // An icon alone outside the title bar gets no background style. In the title bar it gets the
    // hover colour, and a switch with a caption also gets text and a row size.
    if (iconOnly && !title_bar_variant(v)) {
        SetStretch(3, 4);
    } else {
        SetColourStyle(framed ? &t->blockHover : &t->titleBarHover);
        if (iconOnly) {
            SetStretch(3, 4);
        } else {
            AddText(param_caption_code_points(param), v, Button::CaptionFont(v));
            // framed implies variant 0, so it never competes with the test for variant 2. Framed
            // switches take switchSpacing, and the remaining variants take itemRow.
            SetSizeStyle(v == 2 ? &m->itemRowInset : framed ? &m->switchSpacing : &m->itemRow);
        }
        // Has to follow the general styling, which it replaces. An icon-only switch can get here
        // too, hence the test for a caption.
        if (param && param->id == PARAM_Bypass && v == 2) {
            // The processing bypass has a look of its own in the title bar.
            SetColourStyle(&t->switchLampRed);
            if (caption) caption->SetColourStyle(&t->switchText);
            toggle.iconA.SetColourStyle(&t->switchMark);
        }
    }
    controller->AttachHelpText(this, s);
    controller->Refresh();
}

bool ParamSwitch<PBool>::ShownValue() {
    PBool* p = controller ? controller->GetTyped() : nullptr;
    // Shown as on when value and inverted differ: true with inverted false is on, true with
    // inverted true is off.
    return p && p->value.load() != p->inverted.load();
}

void ParamSwitch<PBool>::Flip() {
    // Negates the stored value, not the shown one. Inversion applies only to display, so both flip
    // together: value true with inverted true shows off, and storing false shows on.
    if (PBool* p = controller ? controller->GetTyped() : nullptr) p->SetAndNotify(!p->value.load());
}

Param* ParamSwitch<PBool>::BoundParam() { return controller ? controller->GetParam() : nullptr; }
Param* ParamSwitch<PBool>::SecondParam() { return controller ? controller->watched_param : nullptr; }

// ---- ParamSwitch<PWarning> ----

ParamSwitch<PWarning>::ParamSwitch(VisualSources* s, PWarning* warning, const SwitchIconOptions& icons)
    : ParamSwitchBase(s, icons, false, false) {
    controller = new ParamController<PWarning>(warning, this, nullptr);
    Theme* t = s->theme;
    SetSizeStyle(&s->metrics->controlSpacing);
    toggle.iconA.SetColourStyle(&t->warningSwitchText);
    toggle.iconB.SetColourStyle(&t->warningSwitchLabel);
    Box::AddChild(&toggle);
    AddText(make_codepoints("Don't show this warning again"), 0, 1);
    // AddText creates the caption, so its colour can only be set afterwards.
    caption->SetColourStyle(&t->blockText);
    controller->Refresh();
}

// A warning that can be silenced shows its remembered choice ("Don't warn me again" checked);
// any other shows the don't-show-again flag alone.
bool ParamSwitch<PWarning>::ShownValue() {
    PWarning* w = controller ? controller->GetTyped() : nullptr;
    if (!w) return false;
    // Compares addresses, so the box is checked only when the chosen answer is this warning's own
    // closeAnswer object; a null choice shows as clear.
    if (w->hasChoice) return w->chosenAnswer.load() == &w->closeAnswer;
    return w->expanded.load();
}

// Checking chooses "Don't warn me again" (4), clearing "Warn me" (0), as the user's choice, which
// the settings pass then stores in the warning's linked setting; the flag follows.
void ParamSwitch<PWarning>::Flip() {
    PWarning* w = controller ? controller->GetTyped() : nullptr;
    if (!w) return;
    // Must be read before SelectAnswer, which changes what ShownValue returns.
    const bool silence = !ShownValue();
    if (w->hasChoice) w->SelectAnswer(silence ? kSilenceValue : 0, true);
    // The flag can already agree when the choice did not, for example expanded true with another
    // answer chosen. Toggling would then undo it, so the warning is only marked as changed.
    // Without a choice, silence is the opposite of the flag and the toggle normally runs.
    if (w->expanded.load() != silence) w->ToggleExpanded();
    else w->MarkChangedAllScopes();
}

Param* ParamSwitch<PWarning>::BoundParam() { return controller ? controller->GetParam() : nullptr; }
// With no second parameter, the caption turns inactive together with the warning itself.
Param* ParamSwitch<PWarning>::SecondParam() { return nullptr; }

// ---- ParamStatus ----

ParamStatus::ParamStatus(VisualSources* s, PBool* param, const ParamPlacement& placement)
    : ButtonBase(s, 0), noLabel(placement.noLabel) {
    Theme* t = s->theme;
    GuiMetrics* m = s->metrics;
    // The arrays are indexed by value plus twice the active flag: 0 is off and inactive, 1 on and
    // inactive, 2 off and active, 3 on and active. UpdateValue computes the same index, so the
    // order here and there must agree.
    const int32_t glyphs[4] = {0xf057, 0xf058, 0xf057, 0xf058};
    ColourStyle* withCaption[4] = {&t->statusRed, &t->statusGreen, &t->statusText, &t->statusText};
    ColourStyle* alone[4] = {&t->statusFaint, &t->statusFaint, &t->statusRed, &t->statusGreen};
    for (int i = 0; i < 4; ++i) {
        lampIcons[i] = new IconBox(m, make_icon_spec(14, glyphs[i]), true);
        lampIcons[i]->SetColourStyle(noLabel ? alone[i] : withCaption[i]);
        // The order of adding gives each icon its index in the lamp. The status keeps ownership
        // and deletes the icons in its destructor.
        lamp.AddIcon(lampIcons[i]);
    }
    controller = new ParamController<PBool>(param, this, placement.second);
    SetSizeStyle(&m->statusRow);
    lamp.SetSizeStyle(&m->iconButton);
    Box::AddChild(&lamp);
    if (noLabel) {
        SetStretch(3, 4);
    } else {
        SetColourStyle(&t->statusLamp);
        AddText(param_caption_code_points(param), placement.variant, Button::CaptionFont(placement.variant));
        caption->SetColourStyle(&t->statusLampText);
    }
    controller->AttachHelpText(this, s);
    controller->Refresh();
}

ParamStatus::~ParamStatus() {
    for (IconBox*& icon : lampIcons) {
        delete icon;
        icon = nullptr;
    }
}

// A status takes no input, so the flag is stored without touching its look or cursor.
void ParamStatus::SetEnabled(bool e) { enabled = e; }

void ParamStatus::UpdateValue() {
    PBool* p = controller ? controller->GetTyped() : nullptr;
    if (!p) return;
    const bool v = p->value.load() != p->inverted.load();
    const bool on = p->active.load();
    SetStateBits(STATE_PRESSED, v);
    if (caption) {
        caption->SetStateBits(STATE_PRESSED, v);
        // The lamp takes the pressed state only beside a caption; alone, it shows the value
        // through the icon chosen below.
        lamp.SetStateBits(STATE_PRESSED, v);
    }
    // A shown value of true on an active parameter gives 1 + 2 = 3; the same value on an inactive
    // one gives 1.
    lamp.ShowIcon((v ? 1 : 0) + (on ? 2 : 0));
    lamp.SetStateBits(STATE_INACTIVE, !on);
}

void ParamStatus::UpdateActiveState() {
    Param* p = controller ? controller->GetParam() : nullptr;
    if (!p) return;
    const bool off = !p->active.load();
    Param* second = controller->watched_param;
    const bool captionOff = second ? !second->active.load() : off;
    if (off != inactive) {
        inactive = off;
        SetStateBits(STATE_INACTIVE, off);
    }
    // Applied on every call, since the second parameter can change while the first does not.
    if (caption) caption->SetStateBits(STATE_INACTIVE, captionOff);
    // The lamp's icon depends on the active flag as well as the value, so a change of activity has
    // to choose it again.
    UpdateValue();
}
