/*
 * Shows warnings in two ways. WarningHost passes its children on to an inner column that it owns
 * and scrolls, so popups join and leave through the host without knowing of the column, and each
 * joining popup sends Escape to the overlay layer. WarningBar keeps one line of text in step with
 * its warning through the controller that its constructor makes. A bar whose parameter has the
 * new-version id also gets a close icon and press handlers.
 */
#include "gui/pages/frame/warning_host.h"

#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/p_bool.h"
#include "params/p_popup.h"
#include "params/param_control.h"
#include "params/param_ids.h"
#include "settings/configuration_actions.h"

// ---- WarningHost ----

WarningHost::WarningHost(VisualSources* s, Box* overlay)
    : ScrollableBox(s, new OrderedMultiBox(1), 0), overlayLayer(overlay) {
    // The column made in the initializer list is reached through the base's child list, so the
    // cast relies on it being the first child.
    column = static_cast<OrderedMultiBox*>(children.front());
    SetSizeStyle(&s->metrics->blockExtent);
    SetColourStyle(&s->theme->warningPanel);
    column->SetSizeStyle(&s->metrics->blockExtent);
    column->SetColourStyle(&s->theme->transparent);
    column->SetAlignment(DISTRIBUTE_BY_STRETCH);
    column->SetStretch(3, 3);
}

WarningHost::~WarningHost() {
    // The popups still listed leave the column before it goes (each is owned elsewhere).
    OrderedMultiBox* c = column;
    // Cleared before the removal, so that AddChild and RemoveChild no longer forward to a column
    // that is about to be deleted.
    column = nullptr;
    if (c) {
        ScrollableBox::RemoveChild(c);
        delete c;
    }
}

void WarningHost::AddChild(Box* child) {
    if (!column || !child) return;
    column->AddChild(child);
    if (overlayLayer) overlayLayer->DispatchMessage(MSG_ESCAPE, nullptr);
}

bool WarningHost::RemoveChild(Box* child) {
    // A popup is looked for in the column; the column itself, or any child once the column is
    // gone, goes to the scrolling base.
    if (column && child != column) return column->RemoveChild(child);
    return ScrollableBox::RemoveChild(child);
}

void WarningHost::RegisterPopup() {
    ++registeredPopups;
    // Capacity follows the count: after the third registration there is room for at least three
    // children, and hiding a popup does not give its room back.
    if (column) column->children.reserve(static_cast<size_t>(registeredPopups));
}

// ---- WarningBar ----

WarningBar::WarningBar(VisualSources* s, PWarning* warning)
    : OrderedMultiBox(0),
      message(s, 3, make_codepoints(warning ? warning->Message().c_str() : ""), TEXT_ELIDE, true, -1,
              warning ? static_cast<int32_t>(warning->MessageCapacity()) : -1),
      barCursorHandler(this, &Box::ApplyCursor),
      closeIcon(s->metrics, make_icon_spec(14, 0xF00D), true),
      iconCursorHandler(&closeIcon, &Box::ApplyCursor) {
    // Made before IsNewVersionBar is asked, because that test reads the parameter through the
    // controller and answers false without one.
    controller = new ParamController<PWarning>(warning, this);
    SetSizeStyle(&s->metrics->blockExtent);
    SetColourStyle(&s->theme->warningBar);
    message.SetColourStyle(&s->theme->warningText);
    SetStretch(3, 0);
    Box::AddChild(&message);
    const bool newVersion = IsNewVersionBar();
    if (newVersion) {
        closeIcon.SetColourStyle(&s->theme->whiteIcon);
        closeIcon.SetStretch(0, 3);
        closeIcon.SetMessageHandler(MSG_LEFT_DOWN, &closeHandler);
        closeIcon.SetMessageHandler(MSG_POINTER_MOVE, &iconCursorHandler);
        closeIcon.SetCursorShape(2);
        Box::AddChild(&closeIcon);
    }
    controller->AttachHelpText(this, s);
    controller->Refresh();
    if (newVersion) {
        SetMessageHandler(MSG_LEFT_DOWN, &clickHandler);
        SetMessageHandler(MSG_POINTER_MOVE, &barCursorHandler);
        SetCursorShape(2);
    }
}

WarningBar::~WarningBar() {
    // The link goes first, so that no refresh reaches the parts being destroyed.
    delete paramControl;
    controller = nullptr;
    RemoveChild(&closeIcon);
    RemoveChild(&message);
}

PWarning* WarningBar::Warning() { return controller ? controller->GetTyped() : nullptr; }

bool WarningBar::IsNewVersionBar() {
    Param* p = controller ? controller->GetParam() : nullptr;
    return p && p->id == ID_WARNMINI_NEWVERSION;
}

void WarningBar::UpdateValue() {
    if (PWarning* w = Warning()) message.SetText(w->Message(), false);
}

void WarningBar::UpdateActiveState() {
    Param* p = controller ? controller->GetParam() : nullptr;
    // A bar without a parameter counts as active; only a parameter that is present and not enabled
    // sets the state.
    SetStateBits(STATE_INACTIVE, p && !p->enabled.load());
}

bool WarningBar::OnClick(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    if (!IsNewVersionBar()) return false;
    gui_open_home_page();
    return true;
}

bool WarningBar::OnCloseClick(WidgetWindow* window) {
    if (!closeIcon.AcquirePointerGrab(window)) return false;
    if (!IsNewVersionBar()) return false;
    PWarning* w = Warning();
    if (auto* model = w ? w->GetModel() : nullptr)
        if (auto* show = dynamic_cast<PBool*>(model->GetParam(PARAM_SHOW_NEWVERSION))) show->SetAndNotify(false);
    // Runs even when the model or its setting was not found, so that the press still hides the
    // warning.
    if (w) w->Show(false);
    return true;
}
