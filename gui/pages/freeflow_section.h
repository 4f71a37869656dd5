#pragma once
// FreeflowSection: a section of a page: a column whose resizable row flows the section's
// widgets. This is its least form: the row, the menu holder part, and the wish to be hidden
// while nothing in the row can be seen.
#include "gui/pages/menu_holder.h"
#include "gui/widgets/resizable_multi_box.h"

class Page;
class Param;

class FreeflowSection : public OrderedMultiBox, public MenuHolder {
public:
    FreeflowSection(Page* page, Param* param, bool flag);
    ~FreeflowSection() override;

    // Hidden by model, or every part of the row wants to be hidden or is a filler.
    bool WantsHidden() override;

    Page* page;
    Param* param;
    ResizableMultiBox row{0, false};
};
