/*
 * Flows a list of parts into rows, starting a new row when the next part no longer fits or a limit
 * per row is reached. The box's own children are the rows; the parts are children of the rows,
 * while the parts list keeps their order across all rows. AddChild supplies rows, and Flow moves
 * every part into its row, on adding, sorting and when ApplySize meets a new size or a full
 * relayout. The flowing flag, shared with the rows, tells the box's own moves from removals by
 * others, which must also update the list.
 */
#include "gui/widgets/resizable_multi_box.h"

#include <algorithm>

namespace {

int64_t along(const Point& p, int axis) { return axis == 0 ? p.x : p.y; }

// A row of the container: a part that leaves it other than by the container's own flowing (its
// owner destroys it, say) leaves the container's list as well, so that no stale part is flowed.
class FlowRow : public OrderedMultiBox {
public:
    FlowRow(uint8_t axis, ResizableMultiBox* owner_, bool* flowing_)
        : OrderedMultiBox(axis), owner(owner_), flowing(flowing_) {}
    bool RemoveChild(Box* child) override {
        if (!OrderedMultiBox::RemoveChild(child)) return false;
        if (!*flowing) {
            auto& parts = owner->parts;
            auto it = std::find(parts.begin(), parts.end(), child);
            if (it != parts.end()) parts.erase(it);
        }
        return true;
    }
    ResizableMultiBox* owner;
    // Points at the box's own flag, so the row sees each change of it at once.
    bool* flowing;
};

}  // namespace

ResizableMultiBox::ResizableMultiBox(uint8_t axis_, bool equalRows) : OrderedMultiBox(axis_) {
    // No row exists yet, so this only stores the mode, which AddChild later gives to each new row.
    if (equalRows) SetAlignment(DISTRIBUTE_EQUAL);
}

ResizableMultiBox::~ResizableMultiBox() {
    flowing = true;  // the parts leave their rows here, not the list
    std::vector<OrderedMultiBox*> owned;
    // The list is emptied before any row is deleted, so a call back into this box during the
    // deletions finds no row that is already gone.
    owned.swap(rows);
    for (OrderedMultiBox* row : owned) delete row;
    parts.clear();
}

int64_t ResizableMultiBox::RowRoom(Point allocated) const {
    const Insets in = GetInsets();
    // Only the insets along the row count: 100 wide with insets of 5 on both sides leaves 90.
    return RowAxis() == 0 ? allocated.x - in.left - in.right : allocated.y - in.top - in.bottom;
}

void ResizableMultiBox::AddChild(Box* part) {
    if (!part) return;
    parts.push_back(part);
    // One row for each part is the most a flow can need. Rows stay when parts are removed, so a
    // later part may find one to spare.
    if (rows.size() < parts.size()) {
        auto* row = new FlowRow(static_cast<uint8_t>(RowAxis()), this, &flowing);
        // All rows point at the one rowStyle member, so a change of spacing there reaches them
        // together; the destructor deletes the rows while it still exists.
        row->SetSizeStyle(&rowStyle);
        row->SetStretch(rowStretch[0], rowStretch[1]);
        row->SetAlignment(rowDistribution);
        rows.push_back(row);
        // The base method is named because this class's own AddChild would take the row for a
        // part.
        Box::AddChild(row);
    }
    // A single row may have to take all the parts, so each gets room for them before the flow
    // moves anything.
    for (OrderedMultiBox* row : rows) row->children.reserve(parts.size());
    Flow(RowRoom(allocatedSize));
}

bool ResizableMultiBox::RemoveChild(Box* part) {
    if (std::find(rows.begin(), rows.end(), part) != rows.end()) return Box::RemoveChild(part);
    auto it = std::find(parts.begin(), parts.end(), part);
    if (it == parts.end()) return false;
    // The list entry goes here, and the flag then keeps the row's RemoveChild from looking for it
    // again. The remaining parts keep their rows until the next flow.
    parts.erase(it);
    const bool was = flowing;
    flowing = true;
    bool removed = false;
    for (OrderedMultiBox* row : rows) {
        if (row->RemoveChild(part)) {
            removed = true;
            break;
        }
    }
    flowing = was;
    return removed;
}

void ResizableMultiBox::SetMaxPerRow(int32_t n) {
    if (n == maxPerRow) return;
    // Zero or less means no limit, both in Flow and in MeasureChildren.
    maxPerRow = n;
    RequestRelayout();
}

void ResizableMultiBox::SortParts(const std::function<bool(Box*, Box*)>& less) {
    // The sort is not stable: parts that compare equal may change places. less must be a strict
    // ordering.
    std::sort(parts.begin(), parts.end(), less);
    Flow(RowRoom(allocatedSize));
}

void ResizableMultiBox::OnExtentChanged() {
    // A style without a set extent leaves the present limit as it is.
    if (!sizeStyle || !sizeStyle->extentSet) return;
    const auto n = static_cast<int32_t>(sizeStyle->extent);
    if (n == maxPerRow) return;
    maxPerRow = n;
    RequestRelayout();
}

bool ResizableMultiBox::OnSpacingChanged() {
    // Without a size style of its own the rows have no spacing.
    const int64_t x = sizeStyle ? sizeStyle->spacingX : 0;
    const int64_t y = sizeStyle ? sizeStyle->spacingY : 0;
    // Flow and MeasureChildren read the spacing from rowStyle as well, so it must be updated
    // before they run.
    rowStyle.SetSpacing(x, y);
    return OrderedMultiBox::OnSpacingChanged();
}

void ResizableMultiBox::SetAlignment(int32_t mode) {
    // The mode goes to the rows only; the box's own alignment is not touched. Flow also depends on
    // it, since equal distribution changes what fits in a row.
    rowDistribution = mode;
    for (OrderedMultiBox* row : rows) row->SetAlignment(mode);
}

bool ResizableMultiBox::SetStretch(int32_t horizontal, int32_t vertical) {
    rowStretch[0] = horizontal;
    rowStretch[1] = vertical;
    // With axis 1, SetStretch(2, 3) gives the rows {2, 4}, while the box itself takes 3 vertically
    // and keeps its horizontal stretch.
    rowStretch[axis] = 4;
    for (OrderedMultiBox* row : rows) row->SetStretch(rowStretch[0], rowStretch[1]);
    int32_t own[2] = {stretch[0], stretch[1]};
    own[axis] = axis == 0 ? horizontal : vertical;
    return Box::SetStretch(own[0], own[1]);
}

bool ResizableMultiBox::CountVisibleChildren() {
    const bool rowsChanged = Box::CountVisibleChildren();
    // The base counts the rows, so the parts are counted separately; MeasureChildren relies on
    // this count.
    int32_t visible = 0;
    for (const Box* p : parts)
        if (!p->hidden) ++visible;
    const bool partsChanged = visible != visiblePartCount;
    visiblePartCount = visible;
    return rowsChanged || partsChanged;
}

void ResizableMultiBox::MeasureChildren() {
    OrderedMultiBox::MeasureChildren();
    const int ra = RowAxis();
    int64_t largestMin = 0, largestPref = 0, sumPref = 0;
    for (const Box* p : parts) {
        if (p->hidden) continue;
        // Each part can stand in a row of its own, so the longest minimum is enough for the box
        // along the row.
        largestMin = std::max(largestMin, along(p->minSize, ra));
        largestPref = std::max(largestPref, along(p->preferredSize, ra));
        sumPref += along(p->preferredSize, ra);
    }
    int64_t pref = sumPref;
    // Equal cells all take the longest preferred length: for 30, 50 and 40 with a limit of 2 and a
    // spacing of 4 this is 50 x 2 + 4 = 104.
    if (rowDistribution == DISTRIBUTE_EQUAL) {
        int64_t n = visiblePartCount;
        if (maxPerRow > 0 && maxPerRow < n) n = maxPerRow;
        const int64_t spacing = ra == 0 ? rowStyle.spacingX : rowStyle.spacingY;
        pref = largestPref * n + std::max<int64_t>(n - 1, 0) * spacing;
    }
    (ra == 0 ? minContent.x : minContent.y) = largestMin;
    (ra == 0 ? preferredContent.x : preferredContent.y) = pref;
}

Point ResizableMultiBox::ApplySize(Point proposed, bool relayout) {
    if (hidden) return proposed;
    // The parts must be in their rows before the base lays the rows out with the new size.
    if (layoutLevel == 2 || !(proposed == allocatedSize)) Flow(RowRoom(proposed));
    return Box::ApplySize(proposed, relayout);
}

void ResizableMultiBox::Flow(int64_t available) {
    if (rows.empty()) return;
    const int ra = RowAxis();
    const int64_t spacing = ra == 0 ? rowStyle.spacingX : rowStyle.spacingY;
    // Visible parts not yet placed, the one being looked at included.
    int32_t remaining = 0;
    for (const Box* p : parts)
        if (!p->hidden) ++remaining;
    size_t row = 0;
    int64_t inRow = 0, rowLength = 0, rowMax = 0;
    const bool was = flowing;
    flowing = true;
    // The loop runs over a copy, because MoveTo is handed the parts list itself.
    const std::vector<Box*> order = parts;
    auto place = [&](Box* part) { Box::MoveTo(part, rows[std::min(row, rows.size() - 1)], &parts); };
    for (Box* part : order) {
        // A hidden part joins the current row without using up length or count.
        if (part->hidden) {
            place(part);
            continue;
        }
        const bool hasNext = row + 1 < rows.size();
        if (part->stretch[ra] == 5) {
            // A part that stands alone in its row.
            if (inRow > 0 && hasNext) ++row;
            place(part);
            // Moves on so that the next part does not join this one; in the last row there is
            // nowhere to go and later parts share it.
            if (row + 1 < rows.size()) ++row;
            inRow = rowLength = rowMax = 0;
            --remaining;
            continue;
        }
        const int64_t p = along(part->preferredSize, ra);
        const int64_t m = std::max(rowMax, p);
        bool newRow = false;
        // The first part of a row is placed even if it is too long, and the last row takes
        // whatever is left.
        if (inRow > 0 && hasNext) {
            // The second condition splits a final group of four into two and two: with a limit of
            // 3, four parts go 2 + 2 instead of 3 + 1.
            const bool limited = maxPerRow > 0 && (inRow >= maxPerRow || (inRow + remaining == 4 && inRow != 1));
            // With 100 available, a spacing of 5 and two parts of 20 in the row, 90 is left for
            // the lengths. A third part of 40 fits by the sum, 80, but not in equal cells, which
            // need 40 x 3 = 120.
            const int64_t need = rowDistribution == DISTRIBUTE_EQUAL ? m * (inRow + 1) : rowLength + p;
            newRow = limited || available - inRow * spacing < need;
        }
        if (newRow) {
            ++row;
            place(part);
            inRow = 1;
            rowLength = p;
            rowMax = p;
        } else {
            place(part);
            ++inRow;
            rowLength += p;
            rowMax = m;
        }
        --remaining;
    }
    flowing = was;
}
