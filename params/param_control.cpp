#include "params/param_control.h"

#include <utility>

#include "params/param.h"
#include "params/param_button.h"
#include "params/param_owner.h"

namespace {

// Marks a parameter as having widgets; true the first time.
bool mark_has_controls(Param* p) {
    if (p->hasControls.exchange(true)) return false;
    if (p->GetModel()) p->GetModel()->CountParamWithWidgets();
    return true;
}

}  // namespace

int32_t param_type_code(const Param* param) { return param ? param->typeCode : 0; }

ParamControlBase::ParamControlBase(Param* param_, ParamWidget* widget_, Param* watched_param_)
    : widget(widget_), param(param_), watched_param(watched_param_), help_action(param_, &Param::OnHelpRequested) {
    if (param) {
        param->AddControl(this);
        if (!param->hasControls.load() && param->IsLiveDisplay() && param->GetModel())
            param->GetModel()->AddListenerParam(param);
        param->AddDependent(this);
        mark_has_controls(param);
    }
    if (watched_param) {
        watched_param->AddDependent(this);
        mark_has_controls(watched_param);
    }
    if (widget) widget->paramControl = this;
}

ParamControlBase::~ParamControlBase() {
    // A widget that goes while shown stops watching its display.
    if (widget_shown && param) param->liveWatchers.fetch_sub(1);
    if (param) param->RemoveLink(this);
    if (watched_param && watched_param != param) watched_param->RemoveLink(this);
    if (widget && widget->paramControl == this) widget->paramControl = nullptr;
}

Param* ParamControlBase::GetParam() { return param; }

void ParamControlBase::Refresh() {
    Param* p = GetParam();
    if (!p || !widget) return;
    ParamOwner* model = p->GetModel();
    if (!model || !model->IsUpdating()) {
        // This refresh pushes everything: the pending notifications of the window are spent.
        p->redraw.Take(0);
        p->TakeContentChanged(0);
        p->changed.Take(0);
        p->stateChanged.Take(0);
        p->TakeValueChanged(0);
        if (watched_param) watched_param->stateChanged.Take(0);
    }
    widget->SetHiddenByModel(p->IsHiddenInScope(0));
    widget->UpdateOptions();
    widget->UpdateValue();
    widget->UpdateActiveState();
    widget->SetEnabled(p->IsIncluded(0));
    if (watched_param && watched_param->stateChanged.Take(0)) watched_param->UpdateDependentStates();
    refreshed = true;
}

void ParamControlBase::AttachHelpText(ParamWidget* target, VisualSources* sources) {
    Param* p = GetParam();
    if (!p || !target) return;
    if (p->id < 1 || p->id > kLastParamId) return;
    ParamOwner* owner = p->GetModel();
    if (!owner || owner->HelpText(p->id)[0] == '\0') return;
    target->AddContextAction(sources, CA_WHAT_IS_THIS, &help_action);
    owner->SizeHelpBox(p);
}

void ParamControlBase::SetWidgetShown(bool shown) {
    if (shown == widget_shown) return;
    widget_shown = shown;
    if (param) param->liveWatchers.fetch_add(shown ? 1 : -1);
}

ParamButton::ParamButton(ParamOwner* model_, ModelAction action_, std::string text_)
    : model(model_), action(action_), text(std::move(text_)) {}

void ParamButton::Press(int argument) {
    if (model) model->RunAction(argument, action);
}
