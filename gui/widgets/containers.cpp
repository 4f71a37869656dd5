/*
 * Measures, sizes and places the children of a row or column and of a stack. In OrderedMultiBox,
 * MeasureChildren stores the summed lengths, the stretch count and the fixed length;
 * ArrangeChildren reads these to divide the content length, and PositionChildren then reads the
 * sizes the children ended up with. The three steps therefore depend on that order. OverlayBox
 * measures from its selected child, or from the largest of its children when none is selected, and
 * gives each visible non-floating child the full content area.
 */
#include "gui/widgets/containers.h"

#include <algorithm>
#include <cmath>

#include "gui/widgets/colour_style.h"
#include "gui/widgets/size_style.h"

namespace {

// Returns a reference, so callers can assign one coordinate of a point without branching on the
// axis; axis ^ 1 names the other one.
int64_t& along(Point& p, int axis) { return axis == 0 ? p.x : p.y; }
int64_t along(const Point& p, int axis) { return axis == 0 ? p.x : p.y; }

// Rounded to the nearest integer, halves away from zero, in single precision.
int64_t round_single(float v) { return std::lround(v); }

}  // namespace

// ---- OrderedMultiBox ----

OrderedMultiBox::OrderedMultiBox(uint8_t axis_) : axis(axis_) { hidden = true; }

int64_t OrderedMultiBox::GetSpacing() {
    if (!sizeStyle) return 0;
    return axis == 0 ? sizeStyle->spacingX : sizeStyle->spacingY;
}

Point OrderedMultiBox::GetSpacingSize() {
    Point s{};
    // Three visible children with spacing 4 need 8. The max keeps an empty container at 0 instead
    // of minus one gap.
    along(s, axis) = GetSpacing() * (std::max(visibleChildCount, 1) - 1);
    return s;
}

bool OrderedMultiBox::OnSpacingChanged() {
    // With at most one visible child there is no gap, so the new spacing cannot move anything.
    if (visibleChildCount <= 1) return false;
    RequestRelayout();
    return true;
}

void OrderedMultiBox::SetAlignment(int32_t mode) {
    if (mode == distribution) return;
    const bool remeasure = mode == DISTRIBUTE_EQUAL || distribution == DISTRIBUTE_EQUAL;
    distribution = mode;
    if (remeasure) RequestRelayout();
}

bool OrderedMultiBox::ComputeHidden() {
    // Two counts of 0 are equal as well, so a container without visible children hides.
    if (visibleChildCount == visibleFillerCount) return true;
    return Box::ComputeHidden();
}

Point OrderedMultiBox::GetMinContentSize() { return minContent; }
Point OrderedMultiBox::GetPreferredContentSize() { return preferredContent; }

void OrderedMultiBox::MeasureChildren() {
    Point sumMin{}, sumPref{}, maxMin{}, maxPref{};
    int32_t stretching = 0;
    int64_t fixed = 0;
    for (const Box* c : children) {
        if (c->hidden) continue;
        sumMin += c->minSize;
        sumPref += c->preferredSize;
        maxMin = Point{std::max(maxMin.x, c->minSize.x), std::max(maxMin.y, c->minSize.y)};
        maxPref = Point{std::max(maxPref.x, c->preferredSize.x), std::max(maxPref.y, c->preferredSize.y)};
        // Children that do not stretch count with their preferred length, even towards the minimum
        // of the equal mode below.
        if (c->stretch[axis] != 0) ++stretching;
        else fixed += along(c->preferredSize, axis);
    }
    stretchCount = stretching;
    fixedLength = fixed;
    Point mn = maxMin, pref = maxPref;  // across the axis: the largest
    // Equal shares must fit the largest child, so stretching children preferring 30 and 50 beside
    // a fixed one of 20 give 50 x 2 + 20 = 120, not 100. The largest is taken over all visible
    // children, including those that do not stretch.
    if (distribution == DISTRIBUTE_EQUAL) {
        along(mn, axis) = along(maxMin, axis) * stretching + fixed;
        along(pref, axis) = along(maxPref, axis) * stretching + fixed;
    } else {
        along(mn, axis) = along(sumMin, axis);
        along(pref, axis) = along(sumPref, axis);
    }
    minContent = childrenMin = mn;
    preferredContent = childrenPreferred = pref;
}

void OrderedMultiBox::ApplyChildSize(Box* child, Point proposed) {
    const int across = axis ^ 1;
    const int64_t room = along(contentSize, across);
    if (child->stretch[across] != 0 || along(proposed, across) > room) along(proposed, across) = room;
    child->ApplySize(proposed, false);
}

void OrderedMultiBox::ArrangeChildren(bool) {
    if (hidden || visibleChildCount == 0) return;
    const int64_t length = along(contentSize, axis);
    switch (distribution) {
        case DISTRIBUTE_BY_STRETCH: ArrangeByStretch(length); break;
        case DISTRIBUTE_EQUAL: ArrangeEqual(length); break;
        case DISTRIBUTE_FROM_FIRST: ArrangePacked(length, false); break;
        default: ArrangePacked(length, true); break;
    }
}

// P, M and A are the preferred, minimum and available lengths still to be dealt with; k and S are
// the number and preferred sum of the stretching children left. All are reduced after each share,
// so a rounding error passes to the next child instead of adding up.
void OrderedMultiBox::ArrangeByStretch(int64_t length) {
    int64_t P = along(childrenPreferred, axis);
    int64_t M = along(childrenMin, axis);
    int64_t A = length;
    int64_t k = 0, S = 0;
    for (const Box* c : children) {
        if (c->hidden || c->stretch[axis] == 0) continue;
        ++k;
        S += along(c->preferredSize, axis);
    }
    int64_t deficit = P - A;
    bool growing = deficit < 1;
    int64_t range = P - M;
    // The loop walks a copy, so a change to children while a child is being sized cannot
    // invalidate the iteration.
    const std::vector<Box*> list = children;
    for (Box* c : list) {
        if (c->hidden) continue;
        Point proposed = c->preferredSize;
        const bool stretches = c->stretch[axis] != 0;
        if (!stretches && growing) {
            ApplyChildSize(c, proposed);
            // Skipping the updates leaves the deficit right: this child would take the same p from
            // both P and A.
            continue;
        }
        const int64_t p = along(c->preferredSize, axis);
        const int64_t m = along(c->minSize, axis);
        const int64_t f = -deficit;
        int64_t len;
        if (growing && S > 0) {
            // Surplus goes by preferred length. With length 100 and preferred 20 and 40, the first
            // gets 20 + round(40 x 20 / 60) = 33, and the second takes the 27 left over to reach
            // 67.
            len = p + round_single(static_cast<float>(f) * (static_cast<float>(p) / static_cast<float>(S)));
        } else if (range == 0) {
            // Nobody has any give here, so the difference is split evenly among the stretching
            // children; the branch also keeps a zero range out of the division below.
            len = k > 0 ? p + round_single(static_cast<float>(f) / static_cast<float>(k)) : p;
        } else {
            // A shortfall is shared by give, p - m, and fixed children shrink too. Preferred 60
            // and 40 with minimums 40 and 30 in length 85 lack 15: the first gives up 10 of its 20
            // and ends at 50, the second ends at 35.
            len = p + round_single(static_cast<float>(p - m) / static_cast<float>(range) * static_cast<float>(f));
        }
        along(proposed, axis) = len;
        A -= len;
        P -= p;
        M -= m;
        if (stretches) {
            --k;
            S -= p;
        }
        deficit = P - A;
        range = P - M;
        growing = deficit < 1;
        ApplyChildSize(c, proposed);
    }
}

void OrderedMultiBox::ArrangeEqual(int64_t length) {
    int64_t freeLength = length - fixedLength;
    int64_t F = fixedLength;
    int32_t done = 0;
    Box* last = nullptr;
    for (Box* c : children)
        if (!c->hidden) last = c;
    const std::vector<Box*> list = children;
    for (Box* c : list) {
        if (c->hidden) continue;
        Point proposed = c->size;
        int64_t len;
        if (c->stretch[axis] == 0) {
            len = along(c->preferredSize, axis);
            F -= len;
        } else if (done + 1 == stretchCount) {
            len = freeLength;
            freeLength = 0;
            ++done;
        } else {
            len = round_single(static_cast<float>(freeLength) / static_cast<float>(stretchCount - done));
            freeLength -= len;
            ++done;
        }
        // Both terms are 0 here while the children still match what MeasureChildren stored;
        // otherwise the last visible child absorbs the difference. Without the stretchCount test,
        // a row of fixed children would give all its slack to the last one.
        if (c == last && stretchCount > 0) len += freeLength + F;
        along(proposed, axis) = len;
        ApplyChildSize(c, proposed);
    }
}

// Starts every child from its minimum and hands out extra in walking order, so children met early
// reach their preferred length first. Take a stretching child (minimum 20, preferred 30) followed
// by a fixed one (10, 40) in length 50: from the first they get 30 and 20, from the last 20 and
// 30.
void OrderedMultiBox::ArrangePacked(int64_t length, bool fromLast) {
    int64_t P = along(childrenPreferred, axis);
    int64_t M = along(childrenMin, axis);
    int64_t extra = length - M;
    int64_t range = P - M;
    Box* remembered = nullptr;
    int64_t rememberedLength = 0;
    const std::vector<Box*> list = children;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Box* c = list[fromLast ? n - 1 - i : i];
        if (c->hidden) continue;
        Point proposed = c->minSize;
        const int64_t p = along(c->preferredSize, axis);
        const int64_t m = along(c->minSize, axis);
        const bool stretches = c->stretch[axis] != 0;
        int64_t len = m;
        if (!remembered && stretches) {
            // The first stretching child met may exceed its preferred length by the whole surplus
            // over the preferred sum, but is held to what the minimums leave free.
            len = std::min(m + extra, p + std::max<int64_t>(length - along(childrenPreferred, axis), 0));
            remembered = c;
            rememberedLength = len;
        } else if (range > 0) {
            if (!stretches) len = m + std::min(p - m, extra);
            else len = m + round_single(static_cast<float>(p - m) * static_cast<float>(extra) / static_cast<float>(range));
        }
        extra -= len - m;
        P -= p;
        M -= m;
        range = P - M;
        along(proposed, axis) = len;
        ApplyChildSize(c, proposed);
    }
    if (remembered) {
        Point proposed = remembered->minSize;
        // Whatever the others left over is known only after the loop, so the remembered child is
        // sized a second time to fill the length.
        along(proposed, axis) = rememberedLength + extra;
        ApplyChildSize(remembered, proposed);
    }
}

void OrderedMultiBox::PositionChildren() {
    int32_t running = 0;
    const int64_t spacing = GetSpacing();
    const std::vector<Box*> list = children;
    for (Box* c : list) {
        if (c->hidden) continue;
        Point at{};
        along(at, axis) = running;
        c->SetPosition(at);
        // Uses the size the child really has, not the one proposed. Lengths 20 and 30 with spacing
        // 4 start at 0 and 24.
        running = static_cast<int32_t>(running + spacing + along(c->size, axis));
    }
}

bool OrderedMultiBox::UpdateContentRect(bool tellParent) {
    // No colour style counts as having a background.
    const bool background = !colourStyle || colourStyle->backgroundAlpha > 0;
    if (visibleChildCount <= 1 || !background) return Box::UpdateContentRect(tellParent);
    // The spacing between the children is painted by the container's own background.
    const Rect old = childrenRect;
    childrenRect = clipRect;
    const bool changed = !(childrenRect == old);
    if (tellParent && parent && changed) parent->UpdateContentRect(true);
    return changed;
}

void OrderedMultiBox::RedrawOverlapping(IDrawBufferBase* buffer, Box* child, const Rect& rect) {
    // The children never overlap one another: only what lies above this box needs repair.
    if (RepairOutsideOwnDamage(buffer, child, rect)) return;
    if (parent) parent->RedrawOverlapping(buffer, this, rect);
}

// ---- OverlayBox ----

void OverlayBox::AddChildAndSelect(Box* child, bool select) {
    // The child joins before it is selected, so the visibility update and relayout already find it
    // among the children.
    AddChild(child);
    if (select && child && selected != child) {
        selected = child;
        UpdateVisibility(true);
        RequestRelayout();
    }
}

bool OverlayBox::Select(Box* child) {
    if (child == selected) return false;
    selected = child;
    UpdateVisibility(true);
    RequestRelayout();
    return true;
}

bool OverlayBox::RemoveChild(Box* child) {
    // The selection never outlives the child's membership (the child may be destroyed next).
    if (child && child == selected) {
        // Cleared before the base class removes the child, so that ComputeHidden and
        // MeasureChildren do not read it through selected afterwards. A box that is not among the
        // children leaves the selection as it was.
        auto it = std::find(children.begin(), children.end(), child);
        if (it != children.end()) selected = nullptr;
    }
    return Box::RemoveChild(child);
}

bool OverlayBox::ComputeHidden() {
    if (selected && selected->hidden) return true;
    return Box::ComputeHidden();
}

Point OverlayBox::GetMinContentSize() { return minContent; }
Point OverlayBox::GetPreferredContentSize() { return preferredContent; }

void OverlayBox::MeasureChildren() {
    // The other children have no influence while one is selected.
    if (selected) {
        minContent = selected->minSize;
        preferredContent = selected->preferredSize;
        return;
    }
    Point mn{}, pref{};
    for (const Box* c : children) {
        if (c->hidden || c->clampToParent) continue;  // floating children never enlarge it
        mn = Point{std::max(mn.x, c->minSize.x), std::max(mn.y, c->minSize.y)};
        pref = Point{std::max(pref.x, c->preferredSize.x), std::max(pref.y, c->preferredSize.y)};
    }
    minContent = mn;
    preferredContent = pref;
}

void OverlayBox::ArrangeChildren(bool) {
    const Point c = contentSize;
    const std::vector<Box*> list = children;
    for (Box* child : list) {
        if (child->hidden) continue;
        if (!child->clampToParent) {
            child->ApplySize(c, false);
            continue;
        }
        const Point o = child->offset;
        // The room left from the offset to the far edges: content 200 x 100 with offset (150, -10)
        // leaves 50 x 100. A negative offset does not add room.
        Point s{c.x - std::max<int64_t>(o.x, 0), c.y - std::max<int64_t>(o.y, 0)};
        child->ClampIntoArea(s, child->preferredSize);
        const Point a = child->ApplySize(s, false);
        // Needs the size ApplySize returned and the child's clampCorrection, so the second clamp
        // cannot be merged with the first.
        Point t{std::min(a.x, s.x) - child->clampCorrection.x, std::min(a.y, s.y) - child->clampCorrection.y};
        child->ClampIntoArea(t, s);
    }
}
