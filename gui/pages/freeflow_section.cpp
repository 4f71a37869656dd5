#include "gui/pages/freeflow_section.h"

FreeflowSection::FreeflowSection(Page* page_, Param* param_, bool) : OrderedMultiBox(1), page(page_), param(param_) {
    AddChild(&row);
    UpdateHiddenState(false);
}

FreeflowSection::~FreeflowSection() { RemoveChild(&row); }

bool FreeflowSection::WantsHidden() {
    if (hiddenByModel) return true;
    for (Box* c : row.children)
        if (!c->wantsHidden && !c->filler) return false;
    return true;
}
