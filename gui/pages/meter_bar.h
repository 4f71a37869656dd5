#pragma once
// MeterBar: the bar of meters above a main page's scroll area. This is its least form: a
// column with the menu holder part and the collapse that wheel steps over the page set.
#include <cstdint>

#include "gui/pages/menu_holder.h"
#include "gui/widgets/containers.h"

class Page;

class MeterBar : public OrderedMultiBox, public MenuHolder {
public:
    MeterBar(Page* page, bool flag);

    // Hidden by model, or nothing in the bar can be seen.
    bool WantsHidden() override;
    // -1: none; else clamped to 0 and up.
    void SetCollapse(int64_t pixels);
    int64_t GetCollapse() const { return collapse < 0 ? 0 : collapse; }
    // The height above the minimum height; 0 while hidden.
    int64_t GetSpareHeight() const;

    Page* page;
    int64_t collapse = -1;
};
