#include "gui/pages/interface_base.h"

void InterfaceBase::NotifyHitTestChanged() {
    hitTestChanged = true;
    if (parent) parent->NotifyHitTestChanged();
}

bool InterfaceBase::TakeHitTestChanged() {
    const bool changed = hitTestChanged;
    hitTestChanged = false;
    return changed;
}
