#pragma once
// ResizableMultiBox: a list of boxes (its parts) wrapped into rows: as many parts go into a row
// as fit into the available length, at most maxPerRow, and the rows stack along the container's
// axis. A new size flows the parts again. The rows are OrderedMultiBoxes on the other axis, one
// per part (rows without a visible part hide themselves); the parts belong to their owner.
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/widgets/containers.h"
#include "gui/widgets/size_style.h"

class ResizableMultiBox : public OrderedMultiBox {
public:
    // With equalRows every row shares its length equally among its parts.
    ResizableMultiBox(uint8_t axis, bool equalRows);
    // Deletes the rows (the parts stay with their owner).
    ~ResizableMultiBox() override;

    // Appends a part (and a row when there are fewer rows than parts) and flows the parts.
    void AddChild(Box* part) override;
    // Takes the part out of the list and out of its row; false when it is not a part.
    bool RemoveChild(Box* part) override;
    void SetMaxPerRow(int32_t n);
    // Sorts the parts (unstably) and flows them in the new order.
    void SortParts(const std::function<bool(Box*, Box*)>& less);

    bool OnSpacingChanged() override;
    void OnExtentChanged() override;
    Point ApplySize(Point proposed, bool relayout) override;
    bool SetStretch(int32_t horizontal, int32_t vertical) override;
    bool CountVisibleChildren() override;
    void MeasureChildren() override;
    void SetAlignment(int32_t mode) override;

    // Puts every part into a row for the available length on the row axis.
    void Flow(int64_t available);

    std::vector<OrderedMultiBox*> rows;  // owned, children of the container in this order
    std::vector<Box*> parts;             // the logical order; not owned
    SizeStyle rowStyle;                  // every row's size style: the container's spacing
    int32_t visiblePartCount = 0;
    int32_t maxPerRow = 0;  // 0: no limit
    int32_t rowStretch[2] = {4, 4};
    int32_t rowDistribution = DISTRIBUTE_FROM_LAST;
    // Set while the container itself moves parts between rows.
    bool flowing = false;

private:
    int RowAxis() const { return axis ^ 1; }
    // The allocated length on the row axis minus the insets on that axis.
    int64_t RowRoom(Point allocated) const;
};
