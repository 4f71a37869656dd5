#pragma once
// Two containers on the ordered and overlay boxes. ScreenSplitter lays two parts out along an
// axis with a draggable gap between them: the sized part (the second by default) gets between
// its minimum and its preferred length, the other the rest; the split keeps its pixel place
// once dragged, or follows its maximum while it stands there. SelectorBox shows exactly one of
// its children at a time.
#include <cstdint>

#include "gui/widgets/containers.h"
#include "gui/widgets/split_controller.h"

struct VisualSources;

class ScreenSplitter : public OrderedMultiBox, public SplitController {
public:
    ScreenSplitter(VisualSources* sources, uint8_t axis);

    // Only the first two children are taken.
    void AddChild(Box* child) override;
    bool CountVisibleChildren() override;
    void ArrangeChildren(bool relayout) override;
    bool UpdateContentRect(bool tellParent) override;
    bool OnSpacingChanged() override;
    void OnExtentChanged() override;

    // The box may take the grab and is the window's cursor box.
    bool IsHandleActive(WidgetWindow* window) override;
    bool ApplyHandleCursor(WidgetWindow* window) override;
    void UpdateHandleRect() override;
    int64_t GetHandlePosition() override;
    bool OnDrag() override;
    bool OnDragEnd(bool flag) override;
    int64_t GetHandleOffset() override;
    int64_t GetStartInset() override;
    int64_t GetPreferredExtent() override;
    int64_t GetEndInset() override;
    int64_t GetHandleLength() override { return GetSpacing(); }

    // min(track length, pref(s) - min(s)).
    int64_t Maximum();
    Box* SizedPart() const;
    Box* OtherPart() const;

    bool atMaximum = true;
    int64_t splitPosition = 0;  // the sized part's length beyond its minimum
    int16_t sizedPart = -1;     // index among the two children; -1 with no part visible
};

class SelectorBox : public OverlayBox {
public:
    explicit SelectorBox(bool mustSelect);

    // Hidden unless it is the first child of a box that must select one.
    void AddChild(Box* child) override;
    // The current child again: false. Another child: the old one gets MSG_ESCAPE and is hidden,
    // the new one shown and selected. None: refused when a child must be selected.
    bool Select(Box* child);

    bool mustSelect;
};
