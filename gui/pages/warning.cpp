#include "gui/pages/warning.h"

#include "gui/pages/frame/warning_host.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/p_popup.h"
#include "params/param_control.h"

template <class P>
KZ_Popup<P>::KZ_Popup(VisualSources* s, P* popup, WarningHost* host_)
    : OrderedMultiBox(1),
      host(host_),
      title(s, 4, make_codepoints(popup ? popup->Title().c_str() : ""), TEXT_WRAP, true, -1, -1),
      message(s, 2, make_codepoints(popup ? popup->Message().c_str() : ""), TEXT_WRAP, true, -1, -1) {
    if (host) host->RegisterPopup();
    SetSizeStyle(&s->metrics->popupPanel);
    SetColourStyle(&s->theme->warningPanel);
    title.SetColourStyle(&s->theme->blockText);
    message.SetColourStyle(&s->theme->blockText);
    Box::AddChild(&title);
    Box::AddChild(&message);
    controller = new ParamController<P>(popup, this);
    controller->Refresh();
}

template <class P>
KZ_Popup<P>::~KZ_Popup() {
    delete paramControl;
    controller = nullptr;
    if (parent) parent->RemoveChild(this);
    RemoveChild(&message);
    RemoveChild(&title);
}

template <class P>
P* KZ_Popup<P>::Popup() {
    return controller ? controller->GetTyped() : nullptr;
}

template <class P>
void KZ_Popup<P>::UpdateValue() {
    if (P* p = Popup()) {
        title.SetText(p->Title(), false);
        message.SetText(p->Message(), false);
    }
}

template <class P>
void KZ_Popup<P>::SetHiddenByModel(bool hiddenNow) {
    Box::SetHiddenByModel(hiddenNow);
    if (!host || !host->column) return;
    if (!hiddenNow && !parent) {
        host->column->AddChild(this);
        if (host->overlayLayer) host->overlayLayer->DispatchMessage(MSG_ESCAPE, nullptr);
    } else if (hiddenNow && parent) {
        parent->RemoveChild(this);
    }
}

template class KZ_Popup<PWarning>;
template class KZ_Popup<PQuestion>;

Warning::Warning(VisualSources* s, PWarning* popup, WarningHost* host) : KZ_Popup<PWarning>(s, popup, host) {}

Question::Question(VisualSources* s, PQuestion* popup, WarningHost* host) : KZ_Popup<PQuestion>(s, popup, host) {
    SetColourStyle(&s->theme->questionPanel);
}
