/*
 * Stores groups of spacing values and tells the listening boxes when a group really changes. A
 * setter raises the group's flag, compares, stores and only then notifies, so a listener that
 * reads the style back finds the new values. Apply runs the same setters for the groups flagged in
 * another style, so the flags decide what is carried over.
 */
#include "gui/widgets/size_style.h"

#include <algorithm>
#include <iterator>

#include "gui/widgets/box.h"

template <class F>
void SizeStyle::Notify(F f) {
    // By index: a listener may leave or join the list while it is told.
    for (size_t i = 0; i < listeners.size(); ++i) f(listeners[i]);
}

void SizeStyle::SetMinSize(int64_t w, int64_t h) {
    // Raised before the comparison: setting 0 by 0 on a fresh style notifies nobody, yet Apply
    // will still carry that zero into another style.
    minSizeSet = true;
    if (minWidth == w && minHeight == h) return;
    minWidth = w;
    minHeight = h;
    Notify([](Box* b) { b->UpdatePreferredSize(); });
}

void SizeStyle::SetPadding(int64_t l, int64_t r, int64_t t, int64_t b) {
    paddingSet = true;
    if (paddingLeft == l && paddingRight == r && paddingTop == t && paddingBottom == b) return;
    paddingLeft = l;
    paddingRight = r;
    paddingTop = t;
    paddingBottom = b;
    Notify([](Box* box) { box->InvalidateLayout(false); });
}

void SizeStyle::SetBorder(int64_t l, int64_t r, int64_t t, int64_t b) {
    borderSet = true;
    if (borderLeft == l && borderRight == r && borderTop == t && borderBottom == b) return;
    // Taken before the store, since HasBorder reads the fields about to be overwritten. Widths
    // going from 0 to 1 give a recheck, from 1 to 2 none.
    const bool had = HasBorder();
    borderLeft = l;
    borderRight = r;
    borderTop = t;
    borderBottom = b;
    const bool recheck = had != HasBorder();
    Notify([recheck](Box* box) { box->InvalidateLayout(recheck); });
}

void SizeStyle::SetOffsets(int64_t x, int64_t y) {
    offsetsSet = true;
    if (offsetX == x && offsetY == y) return;
    offsetX = x;
    offsetY = y;
    Notify([](Box* b) { b->RequestRelayout(); });
}

void SizeStyle::SetSpacing(int64_t x, int64_t y) {
    spacingSet = true;
    if (spacingX == x && spacingY == y) return;
    spacingX = x;
    spacingY = y;
    Notify([](Box* b) { b->OnSpacingChanged(); });
}

void SizeStyle::SetExtent(int64_t value) {
    extentSet = true;
    if (extent == value) return;
    extent = value;
    Notify([](Box* b) { b->OnExtentChanged(); });
}

SizeStyle& SizeStyle::Apply(const SizeStyle& o) {
    if (o.extentSet) SetExtent(o.extent);
    if (o.minSizeSet) SetMinSize(o.minWidth, o.minHeight);
    if (o.paddingSet) SetPadding(o.paddingLeft, o.paddingRight, o.paddingTop, o.paddingBottom);
    if (o.borderSet) SetBorder(o.borderLeft, o.borderRight, o.borderTop, o.borderBottom);
    if (o.offsetsSet) SetOffsets(o.offsetX, o.offsetY);
    if (o.spacingSet) SetSpacing(o.spacingX, o.spacingY);
    return *this;
}

void SizeStyle::RemoveListener(Box* box) {
    // From the end: boxes mostly go in the reverse order of their making.
    auto it = std::find(listeners.rbegin(), listeners.rend(), box);
    // The base of a reverse iterator lies one past its element, so the extra step is needed to
    // erase the box itself. A box that is not listed changes nothing.
    if (it != listeners.rend()) listeners.erase(std::next(it).base());
}
