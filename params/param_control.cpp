#include "params/param_control.h"

#include "gui/widgets/box.h"
#include "params/param.h"
#include "settings/model.h"

namespace {

// Marks a parameter as having widgets; true the first time.
bool mark_has_controls(Param* p) {
    if (p->hasControls.exchange(true)) return false;
    if (p->GetModel()) p->GetModel()->CountParamWithWidgets();
    return true;
}

}  // namespace

ParamControlBase::ParamControlBase(Param* param_, Box* widget_, Param* watched_param_)
    : widget(widget_), param(param_), watched_param(watched_param_) {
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
    if (widget) widget->controller = this;
}

ParamControlBase::~ParamControlBase() {
    // A widget that goes while shown stops watching its display.
    if (widget_shown && param) param->liveWatchers.fetch_sub(1);
    if (param) param->RemoveLink(this);
    if (watched_param && watched_param != param) watched_param->RemoveLink(this);
    if (widget && widget->controller == this) widget->controller = nullptr;
}

Param* ParamControlBase::GetParam() { return param; }

void ParamControlBase::SetWidgetShown(bool shown) {
    if (shown == widget_shown) return;
    widget_shown = shown;
    if (param) param->liveWatchers.fetch_add(shown ? 1 : -1);
}
