/*
 * Lays menus out in one scrollable strip and fits them to the bar's size. AddMenu and AddMeterMenu
 * put a menu on the strip and register its size group with the bar as divider. ApplySize derives
 * the largest unit from the height, and MeasureChildren shares out the width and fixes the strip's
 * height. The collapse value lowers the strip's minimum height, and reaches it through
 * contentStyle.
 */
#include "gui/pages/meter_bar.h"

#include <algorithm>

#include "gui/pages/frame/menu_box.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"

namespace {

VisualSources* sources_of(Page* page) { return page ? page->GetVisualSources() : nullptr; }

// The unit of a meter is at most this fraction of the bar's inner height.
constexpr int64_t kUnitsPerHeight = 7;

}  // namespace

MeterBar::MeterBar(Page* page_, bool)
    : ScrollableBox(sources_of(page_), new OrderedMultiBox(0), 0), MenuHolder(page_),
      strip(static_cast<OrderedMultiBox*>(content)) {
    UpdateHiddenState(false);
    VisualSources* s = sources_of(page);
    if (s && s->metrics) {
        SetSizeStyle(&s->metrics->meterBarScroll);
        ApplyStyle(&s->metrics->scrollArea);
    }
    strip->SetSizeStyle(&contentStyle);
    strip->SetAlignment(DISTRIBUTE_BY_STRETCH);
    strip->SetStretch(3, 4);
    SetStretch(3, 4);
}

MeterBar::~MeterBar() {
    // The menus belong to their makers; the strip lets go of them, leaves the bar and goes.
    while (!strip->children.empty()) strip->RemoveChild(strip->children.back());
    ScrollableBox::RemoveChild(strip);
    delete strip;
    strip = nullptr;
    // The bar's own menus go while the divider they joined is still there.
    DeleteOwnedMenus();
}

// Multiplies before dividing to keep precision: an offsetX of 100 gives 133. Without a style, or
// with a negative offset, the height is 0.
int64_t MeterBar::FullHeight() const {
    if (!sizeStyle || sizeStyle->offsetX < 0) return 0;
    return sizeStyle->offsetX * 4 / 3;
}

bool MeterBar::WantsHidden() { return hiddenByModel || AllPartsHidden(); }

// A changed minimum width asks for a new layout and skips the base class, because ApplySize uses
// the cached value as the lower limit of maxUnit.
bool MeterBar::UpdatePreferredSize() {
    const int64_t minWidth = sizeStyle ? sizeStyle->minWidth : 0;
    if (minWidth != cachedMinWidth) {
        cachedMinWidth = minWidth;
        RequestRelayout();
        return true;
    }
    return ScrollableBox::UpdatePreferredSize();
}

bool MeterBar::OnSpacingChanged() {
    // The strip is styled by contentStyle, not by the bar's own style, so the spacing is copied
    // over before the base class handles the change.
    if (sizeStyle) contentStyle.SetSpacing(sizeStyle->spacingX, sizeStyle->spacingY);
    return ScrollableBox::OnSpacingChanged();
}

Point MeterBar::ApplySize(Point proposed, bool relayout) {
    if (effectivelyHidden) return ScrollableBox::ApplySize(proposed, relayout);
    if (layoutLevel == 2 || !(proposed == size)) {
        const Insets in = GetInsets();
        const int64_t height = std::max(proposed.y, minSize.y);
        // With a height of 160 and insets of 10 above and below, the limit is 140 / 7 = 20, but a
        // cachedMinWidth of 30 would win. Recomputing only when the limit changes avoids needless
        // relayouts.
        const int64_t limit = std::max(cachedMinWidth, (height - in.top - in.bottom) / kUnitsPerHeight);
        if (limit != maxUnit) {
            maxUnit = limit;
            Recompute();
            RequestRelayout();
        }
    }
    const Point result = ScrollableBox::ApplySize(proposed, relayout);
    // Measuring ran before the width was known: share the width now that it is.
    const Insets in = GetInsets();
    if (size.x - in.left - in.right != totalLength && Distribute(size.x - in.left - in.right)) RequestRelayout();
    return result;
}

void MeterBar::MeasureChildren() {
    const Insets in = GetInsets();
    const int64_t inner = size.x - in.left - in.right;
    if (!Distribute(inner)) Recompute();
    const int64_t full = FullHeight();
    // With a full height of 133, a collapse of 33 gives a minimum of 100, and one of 200 is cut to
    // 133 and gives 0. The cut value is stored, so a later, taller bar does not bring the 200
    // back.
    if (collapse >= 0) {
        collapse = std::min(collapse, full);
        contentStyle.SetMinSize(0, full - collapse);
    } else {
        contentStyle.SetMinSize(0, 0);
    }
    strip->SetFixedSize(Point{strip->fixedSize.x, full});
    ScrollableBox::MeasureChildren();
}

// The bar owns the menus made here through AdoptMenu, while AddMeterMenu alone takes no ownership.
// The menu is passed twice, as the box to show and as its own size group. Without visual sources
// the result is null.
MenuBox* MeterBar::AddMenu(Param* param, bool, const std::string& url) {
    VisualSources* s = sources_of(page);
    if (!s) return nullptr;
    auto* menu = new MenuBox(s, page, param, navigation_of(page), url, false, 1, this);
    AdoptMenu(menu);
    AddMeterMenu(menu, menu);
    return menu;
}

Box* MeterBar::AddMeterMenu(Box* menu, SizeGroup* group) {
    group->divider = this;
    groups[group].clear();
    strip->AddChild(menu);
    // The new menu can change whether all parts are hidden, so the bar's own state is worked out
    // again.
    UpdateHiddenState(true);
    return menu;
}

// -1 switches collapsing off. Any lower value only clears the minimum height and keeps the stored
// collapse, which MeasureChildren applies again.
void MeterBar::SetCollapse(int64_t n) {
    const int64_t full = FullHeight();
    if (n == -1) {
        collapse = -1;
        contentStyle.SetMinSize(0, 0);
    } else if (n >= 0) {
        collapse = std::min(n, full);
        contentStyle.SetMinSize(0, full - collapse);
    } else {
        contentStyle.SetMinSize(0, 0);
    }
}

// Reports the collapse in effect, taken from the strip's minimum height rather than from the
// requested value.
int64_t MeterBar::GetCollapse() const { return collapse < 0 ? 0 : FullHeight() - strip->minSize.y; }

// What is left of the strip's minimum height after insets, spacing and content: 100 - 10 - 10 - 50
// leaves 30.
int64_t MeterBar::GetShrinkable() const {
    const Insets in = strip->GetInsets();
    int64_t shrinkable = strip->minSize.y - in.top - in.bottom;
    if (strip->sizeStyle) shrinkable -= strip->GetSpacingSize().y;
    return shrinkable - strip->GetMinContentSize().y;
}
