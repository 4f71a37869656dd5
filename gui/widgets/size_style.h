#pragma once
// SizeStyle: the spacing a box takes from a shared style (minimum size, padding, border widths,
// an offset pair and an extent whose meaning belongs to the box class, spacing between
// children). Styles belong to the window's metrics, which rewrite them in place; each setter
// compares before it stores and tells the listening boxes only about a real change, so that a
// recomputation that changes nothing relays nothing out.
#include <cstdint>
#include <vector>

class Box;

class SizeStyle {
public:
    SizeStyle() = default;
    SizeStyle(const SizeStyle&) = delete;
    SizeStyle& operator=(const SizeStyle&) = delete;

    // Each setter sets its group's flag (also when nothing changes) and, on a change, stores the
    // values and notifies every listener in joining order.
    void SetMinSize(int64_t width, int64_t height);                          // UpdatePreferredSize
    void SetPadding(int64_t left, int64_t right, int64_t top, int64_t bottom);  // InvalidateLayout (false)
    // InvalidateLayout (true) when the border comes into being or goes away, else (false).
    void SetBorder(int64_t left, int64_t right, int64_t top, int64_t bottom);
    void SetOffsets(int64_t x, int64_t y);  // RequestRelayout
    void SetSpacing(int64_t x, int64_t y);  // OnSpacingChanged
    void SetExtent(int64_t value);          // OnExtentChanged
    // Assigns every group set in other (extent, minimum size, padding, border, offsets, spacing,
    // in that order) as its setter does; returns this style.
    SizeStyle& Apply(const SizeStyle& other);
    // Removes the first occurrence of the box, keeping the order of the others.
    void RemoveListener(Box* box);

    bool HasBorder() const { return borderLeft != 0 || borderRight != 0 || borderTop != 0 || borderBottom != 0; }

    bool minSizeSet = false;
    int64_t minWidth = 0, minHeight = 0;
    bool paddingSet = false;
    int64_t paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    bool borderSet = false;
    int64_t borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
    bool offsetsSet = false;
    int64_t offsetX = -1000, offsetY = -1000;  // -1000: none
    bool spacingSet = false;
    int64_t spacingX = 0, spacingY = 0;
    bool extentSet = false;
    int64_t extent = 0;
    std::vector<Box*> listeners;  // not owned

private:
    template <class F>
    void Notify(F f);
};
