#pragma once
// MeterBar: a horizontally scrolling strip of meter menus. As a SizeDivider it shares the
// strip's inner width among the meters of all its menus by weight, with a length unit of at
// most a seventh of its inner height (or the style's minimum width when that is larger). The
// main page can collapse part of the meters' full height while the user drags or scrolls.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/pages/menu_holder.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/size_divider.h"
#include "gui/widgets/size_style.h"

class Page;

class MeterBar : public ScrollableBox, public MenuHolder, public SizeDivider {
public:
    explicit MeterBar(Page* page, bool flag = false);
    ~MeterBar() override;

    // ---- Box ----
    // Hidden by model, or none of the menus can be seen.
    bool WantsHidden() override;
    // A change of the style's minimum width relayouts the bar.
    bool UpdatePreferredSize() override;
    bool OnSpacingChanged() override;
    // A new size sets the unit limit from the inner height.
    Point ApplySize(Point proposed, bool relayout) override;
    // Children come only through AddMeterMenu.
    void AddChild(Box*) override {}
    // Shares the inner width among the meters; the content takes the (collapsed) full height.
    void MeasureChildren() override;

    // ---- MenuHolder ----
    using MenuHolder::AddMenu;
    // A meter-bar menu linking to the URL, owned by the bar; its meters join the divider. The
    // advanced flag is not read.
    MenuBox* AddMenu(Param* param, bool advanced, const std::string& url) override;
    const std::vector<Box*>& GetParts() override { return strip->children; }

    // Adds a meter menu to the strip; its meters join the divider under group.
    Box* AddMeterMenu(Box* menu, SizeGroup* group);

    // -1 clears the collapse; n >= 0 collapses by min(n, H); other values only reset the
    // content's minimum size.
    void SetCollapse(int64_t pixels);
    // 0 when not collapsed, else how much of the full height is collapsed.
    int64_t GetCollapse() const;
    // How much further the meter area can shrink.
    int64_t GetShrinkable() const;
    // The full height of the meter content: 4/3 of the style's first offset.
    int64_t FullHeight() const;

    OrderedMultiBox* strip;  // owned: the scroll content, a row of menus
    SizeStyle contentStyle;  // the strip's own style
    int64_t cachedMinWidth = 0;
    int64_t collapse = -1;
};
