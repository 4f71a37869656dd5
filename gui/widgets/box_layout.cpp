// Sizes, relayout requests, size application and the geometry of boxes. Changes only raise
// layout levels and re-measure bottom-up; the window's paint step applies sizes top-down where
// levels are set, and geometry changes damage the old and the new visible areas.
#include <algorithm>
#include <cmath>

#include "gui/widgets/box.h"
#include "gui/widgets/size_style.h"

namespace {

Point max_point(Point a, Point b) { return Point{std::max(a.x, b.x), std::max(a.y, b.y)}; }

// Something to repaint: the rectangle changed, other than from empty to empty.
bool rect_changed(const Rect& now, const Rect& before) {
    return !(now == before) && !(now.IsEmpty() && before.IsEmpty());
}

}  // namespace

// ---- Sizes ----

bool Box::ComputeSizes() {
    Point extra{};
    if (sizeStyle) {
        const Insets in = GetInsets();
        extra = GetSpacingSize() + Point{in.left + in.right, in.top + in.bottom};
    }
    Point mn = GetMinContentSize() + extra;
    if (sizeStyle) mn = max_point(mn, Point{sizeStyle->minWidth, sizeStyle->minHeight});
    Point pref = QueryPreferredContentSize(extra) + extra;
    if (fixedSize.x != NO_POINT_VALUE) pref.x = fixedSize.x;
    if (fixedSize.y != NO_POINT_VALUE) pref.y = fixedSize.y;
    pref = max_point(pref, mn);
    const bool changed = !(mn == minSize) || !(pref == preferredSize);
    minSize = mn;
    preferredSize = pref;
    return changed;
}

bool Box::UpdatePreferredSize() {
    if (hidden) {
        minSize = preferredSize = Point{};
        return false;
    }
    if (ComputeSizes() && parent) {
        parent->RequestRelayout();
        return true;
    }
    return false;
}

bool Box::SetFixedSize(Point fixed) {
    if (fixed == fixedSize) return false;
    fixedSize = fixed;
    UpdatePreferredSize();
    return true;
}

bool Box::SetStretch(int32_t horizontal, int32_t vertical) {
    if (stretch[0] == horizontal && stretch[1] == vertical) return false;
    const bool bothStretched = stretch[0] != 0 && stretch[1] != 0 && horizontal != 0 && vertical != 0;
    stretch[0] = horizontal;
    stretch[1] = vertical;
    layoutLevel = 2;
    if (bothStretched) {
        if (parent) {
            parent->layoutLevel = std::max(parent->layoutLevel, 2);
            for (Box* b = parent->parent; b; b = b->parent) b->layoutLevel = std::max(b->layoutLevel, 1);
        }
    } else if (parent) {
        parent->RequestRelayout();
    }
    return true;
}

bool Box::CountVisibleChildren() {
    int32_t visible = 0;
    int32_t fillers = 0;
    for (const Box* c : children) {
        if (c->hidden) continue;
        ++visible;
        if (c->filler) ++fillers;
    }
    if (visible == visibleChildCount && fillers == visibleFillerCount) return false;
    visibleChildCount = visible;
    visibleFillerCount = fillers;
    UpdateGeometry(VisibleRect());
    return true;
}

// ---- Relayout requests ----

void Box::RequestRelayout() {
    for (Box* b = this; b; b = b->parent) {
        b->layoutLevel = std::max(b->layoutLevel, 2);
        const bool countsChanged = b->CountVisibleChildren();
        b->MeasureChildren();
        const bool wish = b->WantsHidden();
        if (wish != b->wantsHidden) {
            b->wantsHidden = wish;
            b->UpdateVisibility(false);
            continue;
        }
        if (countsChanged && b->UpdateVisibility(false)) continue;
        if (b->hidden) {
            b->minSize = b->preferredSize = Point{};
            if (b->parent) b->parent->RaiseLayoutLevel(1);
            return;
        }
        if (!b->ComputeSizes()) {
            if (b->parent) b->parent->RaiseLayoutLevel(1);
            return;
        }
    }
}

bool Box::InvalidateLayout(bool recheckVisibility) {
    if (recheckVisibility) UpdateVisibility(true);
    const bool changed = UpdatePreferredSize();
    if (changed) layoutLevel = std::max(layoutLevel, 1);
    else RaiseLayoutLevel(1);
    UpdateGeometry(VisibleRect());
    return changed;
}

void Box::RaiseLayoutLevel(int32_t level) {
    layoutLevel = std::max(layoutLevel, level);
    for (Box* b = parent; b; b = b->parent) b->layoutLevel = std::max(b->layoutLevel, 1);
}

// ---- Size application ----

Point Box::ApplySize(Point proposed, bool relayout) {
    if (hidden) return proposed;
    int64_t w = std::max(proposed.x, minSize.x);
    if (stretch[0] == 0) w = std::min(w, preferredSize.x);
    int64_t h = std::max(proposed.y, minSize.y);
    if (stretch[1] == 0) h = std::min(h, preferredSize.y);
    SetSize(Point{w, h}, relayout);
    if (layoutLevel == 1) {
        layoutLevel = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            Box* c = children[i];
            if (c->layoutLevel != 0) c->ApplySize(c->allocatedSize, true);
        }
    } else if (layoutLevel == 2) {
        layoutLevel = 0;
        ArrangeChildren(true);
    } else {
        return allocatedSize;
    }
    PositionChildren();
    AlignContent();
    return allocatedSize;
}

bool Box::SetSize(Point allocated, bool relayout) {
    const bool same = allocated == allocatedSize;
    allocatedSize = allocated;
    Point available = allocated;
    if (sizeStyle) {
        const Insets in = GetInsets();
        const Point s = GetSpacingSize();
        available.x -= in.left + in.right + s.x;
        available.y -= in.top + in.bottom + s.y;
    }
    const Point pc = GetPreferredContentSize();
    const Point content{(stretch[0] > 3 || available.x < pc.x) ? available.x : pc.x,
                        (stretch[1] > 3 || available.y < pc.y) ? available.y : pc.y};
    const bool contentChanged = !(content == contentSize);
    contentSize = content;
    if (!relayout && !(size == allocatedSize)) ResizeOuter(allocatedSize);
    if (!contentChanged) {
        if (!same) {
            layoutLevel = std::max(layoutLevel, 1);
            return true;
        }
        return false;
    }
    layoutLevel = std::max(layoutLevel, 2);
    UpdateGeometry(VisibleRect());
    return true;
}

void Box::AlignContent() {
    const Insets in = GetInsets();
    const Point s = GetSpacingSize();
    const int64_t freeSpace[2] = {allocatedSize.x - (in.left + in.right) - (s.x + contentSize.x),
                                  allocatedSize.y - (in.top + in.bottom) - (s.y + contentSize.y)};
    int64_t current[2] = {contentOffset.x, contentOffset.y};
    for (int a = 0; a < 2; ++a) {
        if (freeSpace[a] < 0 || current[a] < 0) continue;  // squeezed, or scrolled by a container
        if (stretch[a] == 2) current[a] = freeSpace[a];
        else if (stretch[a] == 3) current[a] = std::lround(static_cast<float>(freeSpace[a]) * 0.5f);
        else current[a] = 0;
    }
    const Point aligned{current[0], current[1]};
    if (aligned == contentOffset) return;
    contentOffset = aligned;
    UpdateGeometry(VisibleRect());
}

void Box::SetContentOffset(int axis, int64_t value) {
    int64_t& v = axis == 0 ? contentOffset.x : contentOffset.y;
    if (v == value) return;
    v = value;
    UpdateGeometry(VisibleRect());
}

void Box::SetOuterSize(Point outer) {
    if (outer == size) return;
    ResizeOuter(outer);
}

void Box::ResizeOuter(Point outer) {
    const Rect before = outerRect;
    const Point at = position;
    size = outer;
    UpdatePosition();
    // The border follows the whole size, also where the parent cuts the box off: a size change
    // that leaves the visible rectangle where it was still moves the border.
    if (HasBorder() && outerRect == before && position == at) {
        const Rect visible = VisibleRect();
        if (!visible.IsEmpty()) InvalidateRect(visible, DAMAGE_FULL);
    }
}

// ---- Positions and geometry ----

namespace {

// How far a box floating in its parent is pulled back on one axis: p the parent's length, o the
// offset, s the box's length.
int64_t clamp_correction(int64_t p, int64_t o, int64_t s) {
    const int64_t room = p - o;
    const int64_t c = std::min(s, std::max<int64_t>(o, 0) + room) - room;
    return std::max(c, std::min<int64_t>(o, 0));
}

}  // namespace

void Box::SetPosition(Point newOffset) {
    if (newOffset == offset) return;
    offset = newOffset;
    if (clampToParent) {
        const Point p = (parent && !parent->hidden) ? parent->size : Point{};
        clampCorrection = Point{clamp_correction(p.x, offset.x, size.x), clamp_correction(p.y, offset.y, size.y)};
    }
    UpdatePosition();
}

bool Box::ClampIntoArea(Point& area, Point limit) {
    const int64_t o[2] = {offset.x, offset.y};
    int64_t* length[2] = {&area.x, &area.y};
    const int64_t lim[2] = {limit.x, limit.y};
    int64_t correction[2] = {};
    for (int a = 0; a < 2; ++a) {
        const int64_t old = *length[a];
        const int64_t next = std::min(old + std::max<int64_t>(o[a], 0), lim[a]);
        correction[a] = std::max(next - old, std::min<int64_t>(o[a], 0));
        *length[a] = next;
    }
    const Point c{correction[0], correction[1]};
    if (c == clampCorrection) return false;
    clampCorrection = c;
    UpdatePosition();
    return true;
}

void Box::UpdatePosition() {
    const Rect oldVisible = VisibleRect();
    const Rect oldOuter = outerRect;
    bool moved = false;
    if (effectivelyHidden) {
        outerRect = Rect{};
        if (oldOuter.IsEmpty()) return;
    } else {
        Point p{};
        if (parent) p = parent->contentOrigin + offset;
        if (clampToParent) p = Point{p.x - clampCorrection.x, p.y - clampCorrection.y};
        moved = !(p == position);
        position = p;
        Rect r{p.x, p.x + size.x, p.y, p.y + size.y};
        if (parent) r.Intersect(parent->clipRect);
        outerRect = r;
        if (!rect_changed(outerRect, oldOuter) && !moved) return;
    }
    const bool changed = UpdateGeometry(oldVisible);
    // A box whose content area stayed while its outer rectangle changed: the parent's children
    // rectangle still follows it (damage is cut to that rectangle).
    if (!changed && parent && !(VisibleRect() == oldVisible)) parent->UpdateContentRect(true);
    if (!changed || !(outerRect == childrenRect)) {
        ClearDamage();
        const Rect visible = VisibleRect();
        if (!visible.IsEmpty()) InvalidateRect(visible, DAMAGE_FULL);
    }
    // What the box left is its parent's to repaint (the damage travels up uncut).
    if (!oldVisible.IsEmpty()) InvalidateRect(oldVisible, DAMAGE_FULL);
    if (moved) OnMoved();
}

bool Box::UpdateGeometry(const Rect& oldVisible) {
    const Rect oldClip = clipRect;
    bool originMoved = false;
    if (effectivelyHidden) {
        clipRect = Rect{};
        if (oldClip.IsEmpty()) return false;
    } else {
        const Insets in = GetInsets();
        const Point origin = position + Point{in.left, in.top} + contentOffset;
        originMoved = !(origin == contentOrigin);
        contentOrigin = origin;
        const Point s = GetSpacingSize();
        Rect c{origin.x, origin.x + contentSize.x + s.x, origin.y, origin.y + contentSize.y + s.y};
        c.Intersect(Rect{position.x + std::max<int64_t>(0, in.left + contentOffset.x),
                         position.x + allocatedSize.x - in.right,
                         position.y + std::max<int64_t>(0, in.top + contentOffset.y),
                         position.y + allocatedSize.y - in.bottom});
        c.Intersect(outerRect);
        clipRect = c;
        if (!rect_changed(clipRect, oldClip) && !originMoved) return false;
    }
    const Rect oldChildren = childrenRect;
    for (size_t i = 0; i < children.size(); ++i) children[i]->UpdatePosition();
    UpdateContentRect(false);
    if ((!(VisibleRect() == oldVisible) || originMoved) && parent) parent->UpdateContentRect(true);
    if (!(childrenRect == oldChildren) && !oldChildren.IsEmpty()) InvalidateRect(oldChildren, DAMAGE_FULL);
    if (originMoved) OnContentMoved();
    if (!childrenRect.IsEmpty()) InvalidateRect(childrenRect, DAMAGE_FULL);
    return true;
}

bool Box::UpdateContentRect(bool tellParent) {
    const Rect old = childrenRect;
    Rect r{};
    if (!effectivelyHidden) {
        for (const Box* c : children) r.Unite(c->VisibleRect());
        r.Intersect(clipRect);
    }
    childrenRect = r;
    const bool changed = !(r == old);
    if (tellParent && parent && changed) parent->UpdateContentRect(true);
    return changed;
}

void Box::LayoutChildren() {
    for (size_t i = 0; i < children.size(); ++i) {
        Box* c = children[i];
        if (c->hidden) continue;
        c->UpdatePosition();
        c->LayoutChildren();
        if (!c->effectivelyHidden) {
            c->UpdateBackgroundColour(false, false);
            c->UpdateBorderColour(false, false);
        }
    }
}

void Box::Relocate() {
    UpdatePosition();
    LayoutChildren();
    if (!effectivelyHidden) {
        UpdateBackgroundColour(false, false);
        UpdateBorderColour(false, false);
    }
}
