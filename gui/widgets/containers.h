#pragma once
// The two general containers. OrderedMultiBox lines its visible children up along one axis (a
// row or a column) with the size style's spacing between them and shares its content length
// among them by one of four distribution modes. OverlayBox stacks its children over its whole
// content area; a selected child decides the overlay's size and visibility, and floating
// (clampToParent) children are kept inside it.
#include <cstdint>

#include "gui/widgets/box.h"

// Distribution modes of an OrderedMultiBox.
constexpr int32_t DISTRIBUTE_BY_STRETCH = 0;  // surplus by preferred length, shortfall by give
constexpr int32_t DISTRIBUTE_FROM_FIRST = 1;  // packed from the first child
constexpr int32_t DISTRIBUTE_EQUAL = 2;       // stretching children share equally
constexpr int32_t DISTRIBUTE_FROM_LAST = 3;   // packed from the last child

class OrderedMultiBox : public Box {
public:
    // axis 0: a row, 1: a column. Starts hidden (it has no children yet).
    explicit OrderedMultiBox(uint8_t axis);

    bool OnSpacingChanged() override;
    Point GetSpacingSize() override;
    bool UpdateContentRect(bool tellParent) override;
    // Hidden whenever no visible child is other than a filler, whatever its colours.
    bool ComputeHidden() override;
    void RedrawOverlapping(IDrawBufferBase* buffer, Box* child, const Rect& rect) override;
    void ArrangeChildren(bool relayout) override;
    void PositionChildren() override;
    void MeasureChildren() override;
    Point GetMinContentSize() override;
    Point GetPreferredContentSize() override;
    // The size style's spacing along the axis; 0 without a size style.
    virtual int64_t GetSpacing();
    // Unchanged: nothing. To or from the equal mode (which measures differently) the container
    // relayouts; otherwise the mode takes effect at the next arrangement.
    virtual void SetAlignment(int32_t mode);

    // Across the axis the child takes the content length when it stretches across or is larger
    // there; then the child's ApplySize (size, false).
    void ApplyChildSize(Box* child, Point proposed);

    uint8_t axis;
    Point minContent;
    Point preferredContent;
    int32_t distribution = DISTRIBUTE_FROM_LAST;
    Point childrenMin;
    Point childrenPreferred;
    int32_t stretchCount = 0;  // visible children stretching along the axis
    int64_t fixedLength = 0;   // preferred lengths of the others, summed

private:
    void ArrangeByStretch(int64_t length);
    void ArrangeEqual(int64_t length);
    void ArrangePacked(int64_t length, bool fromLast);
};

class OverlayBox : public Box {
public:
    OverlayBox() = default;

    // AddChild, and with select the child becomes the selected one (unless it already is).
    void AddChildAndSelect(Box* child, bool select);
    // Unchanged: false. Else the child decides the overlay's size and visibility from now on.
    bool Select(Box* child);

    // Hidden when the selected child is hidden.
    bool ComputeHidden() override;
    void ArrangeChildren(bool relayout) override;
    void MeasureChildren() override;
    Point GetMinContentSize() override;
    Point GetPreferredContentSize() override;
    bool RemoveChild(Box* child) override;

    Box* selected = nullptr;  // not owned
    Point minContent;
    Point preferredContent;
};
