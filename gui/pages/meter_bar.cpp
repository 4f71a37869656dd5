#include "gui/pages/meter_bar.h"

#include <algorithm>

MeterBar::MeterBar(Page* page_, bool) : OrderedMultiBox(1), page(page_) { UpdateHiddenState(false); }

void MeterBar::SetCollapse(int64_t pixels) { collapse = pixels < 0 ? -1 : pixels; }

int64_t MeterBar::GetSpareHeight() const { return hidden ? 0 : std::max<int64_t>(0, size.y - minSize.y); }

bool MeterBar::WantsHidden() {
    if (hiddenByModel) return true;
    for (Box* c : children)
        if (!c->wantsHidden && !c->filler) return false;
    return true;
}
