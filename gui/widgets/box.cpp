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
