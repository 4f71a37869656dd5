#include "gui/widgets/box.h"

#include "params/param_control.h"

Box::~Box() {
    delete controller;
}

void Box::SetEnabled(bool) {}
void Box::UpdateValue() {}
void Box::UpdateContent() {}
void Box::UpdateState() {}

void Box::SetHiddenByModel(bool hidden) {
    hiddenByModel = hidden;
    UpdateEffectivelyHidden();
}

void Box::UpdateEffectivelyHidden() {
    bool hidden = hiddenByModel;
    if (hidden == effectivelyHidden) return;
    effectivelyHidden = hidden;
    if (controller) controller->SetWidgetShown(!hidden);
}

void Box::AddContextAction(WidgetContext* context, int kind, ControlFunctionBase<>* action) {
    if (!action) return;
    contextEntries.push_back({context, kind, action});
}

int Box::ContextActionCount(int kind) const {
    int n = 0;
    for (const ContextEntry& e : contextEntries)
        if (e.kind == kind) ++n;
    return n;
}

bool Box::InvokeContextAction(int kind) {
    for (const ContextEntry& e : contextEntries)
        if (e.kind == kind) return e.action->Invoke();
    return false;
}
