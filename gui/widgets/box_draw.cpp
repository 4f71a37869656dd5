// Drawing of boxes: the paint entry that repaints pending damage in tree order, the draw steps of
// one box (background, border, content, children), and the repair of boxes lying above a freshly
// drawn area.
#include <algorithm>

#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/widget_window.h"

namespace {

// The parts of area outside hole, in the order above, left, right, below (the side strips span
// the hole's rows inside area); only the non-empty ones. Returns how many.
int strips_outside(const Rect& area, const Rect& hole, Rect out[4]) {
    int n = 0;
    const int64_t midTop = std::max(area.top, hole.top);
    const int64_t midBottom = std::min(area.bottom, hole.bottom);
    const Rect candidates[4] = {
        Rect{area.left, area.right, area.top, std::min(area.bottom, hole.top)},
        Rect{area.left, std::min(area.right, hole.left), midTop, midBottom},
        Rect{std::max(area.left, hole.right), area.right, midTop, midBottom},
        Rect{area.left, area.right, std::max(area.top, hole.bottom), area.bottom},
    };
    for (const Rect& r : candidates)
        if (!r.IsEmpty()) out[n++] = r;
    return n;
}

Rect cut(Rect r, const Rect& by) {
    r.Intersect(by);
    return r;
}

}  // namespace

void Box::CollectDamage(WidgetWindow* window) {
    if (damageLevel == DAMAGE_NONE) return;
    if (damageLevel >= DAMAGE_CONTENT && !damageRect.IsEmpty() && window) window->InvalidateRect(damageRect);
    for (size_t i = 0; i < children.size(); ++i) children[i]->CollectDamage(window);
}

void Box::DrawDamaged(IDrawBufferBase* buffer) {
    if (damageLevel == DAMAGE_NONE) {
        ClearDamage();
        return;
    }
    if (damageLevel == DAMAGE_DESCENDANTS) {
        if (visibleChildCount >= 1) {
            const Rect old = buffer->IntersectClip(childrenRect);
            if (!buffer->GetClip().IsEmpty()) DrawChildren(buffer, damageRect, DAMAGE_DESCENDANTS, false);
            buffer->SetClip(old);
        }
    } else {
        const Rect old = buffer->IntersectClip(damageRect);
        if (damageLevel == DAMAGE_FULL) {
            FillBackground(buffer);
            DrawBorder(buffer);
        }
        DrawContent(buffer);
        buffer->SetClip(old);
        if (visibleChildCount >= 1) {
            const Rect before = buffer->IntersectClip(childrenRect);
            if (!buffer->GetClip().IsEmpty()) DrawChildren(buffer, damageRect, DAMAGE_CONTENT, false);
            buffer->SetClip(before);
        }
        if (parent) parent->RedrawOverlapping(buffer, this, damageRect);
    }
    ClearDamage();
}

void Box::Draw(IDrawBufferBase* buffer, const Rect& rect, int32_t level, bool full) {
    if (level >= DAMAGE_CONTENT) {
        const Rect old = buffer->IntersectClip(rect);
        if (level == DAMAGE_FULL) {
            FillBackground(buffer);
            DrawBorder(buffer);
            level = DAMAGE_CONTENT;
        }
        DrawContent(buffer);
        buffer->SetClip(old);
    }
    if (visibleChildCount >= 1) {
        const Rect old = buffer->IntersectClip(childrenRect);
        if (!buffer->GetClip().IsEmpty()) DrawChildren(buffer, rect, level, full);
        buffer->SetClip(old);
    }
}

void Box::DrawChildren(IDrawBufferBase* buffer, const Rect& rect, int32_t level, bool full) {
    // A content hook may change the children; the walk stops rather than read a stale list.
    const uint64_t version = childrenVersion;
    for (size_t i = 0; i < children.size() && childrenVersion == version; ++i) {
        Box* child = children[i];
        if (child->hidden) continue;
        if (full) {
            const Rect v = cut(child->VisibleRect(), rect);
            if (!v.IsEmpty()) child->Draw(buffer, v, DAMAGE_FULL, true);
            continue;
        }
        if (level >= DAMAGE_CONTENT && rect.Intersects(child->VisibleRect())) {
            if (DrawBesidePendingDamage(buffer, child, rect)) continue;
            child->MergeDamage(rect, DAMAGE_FULL);
        }
        if (child->damageLevel != DAMAGE_NONE) {
            const Rect damaged = child->damageRect;
            const int32_t childLevel = child->damageLevel;
            child->Draw(buffer, damaged, childLevel, false);
            if (childLevel > DAMAGE_DESCENDANTS) RedrawOverlapping(buffer, child, damaged);
        }
        child->ClearDamage();
    }
}

bool Box::DrawBesidePendingDamage(IDrawBufferBase* buffer, Box* child, const Rect& rect) {
    if (child->damageLevel < DAMAGE_CONTENT || child->damageRect.IsEmpty() || child->IsOpaque()) return false;
    const Rect fresh = cut(cut(rect, child->VisibleRect()), childrenRect);
    Rect united = child->damageRect;
    if (fresh.IsEmpty() || united.TryUnite(fresh)) return false;
    // The bounding box of the two would take in pixels that neither this box repainted nor the
    // child's pending damage accounted for, and a child that does not paint opaquely would
    // blend over them again. So the pending damage is drawn by itself, at full level (this
    // box repainted below it where it meets rect, and below the rest the child's damage
    // reached the ancestors), and the rest of rect beside it.
    const Rect pending = child->damageRect;
    child->Draw(buffer, pending, DAMAGE_FULL, false);
    RedrawOverlapping(buffer, child, pending);
    Rect strips[4];
    const int n = strips_outside(fresh, pending, strips);
    for (int k = 0; k < n; ++k) {
        child->Draw(buffer, strips[k], DAMAGE_FULL, true);
        RedrawOverlapping(buffer, child, strips[k]);
    }
    child->ClearDamage();
    return true;
}

void Box::FillBackground(IDrawBufferBase* buffer) {
    if (!colourStyle || colourStyle->backgroundAlpha == 255) buffer->Fill(backgroundColour);
    else if (colourStyle->backgroundAlpha > 0) buffer->FillBlended(backgroundColour);
}

void Box::DrawBorder(IDrawBufferBase* buffer) {
    if (!sizeStyle) return;
    const Rect frame{position.x, position.x + size.x, position.y, position.y + size.y};
    const Insets widths{sizeStyle->borderLeft, sizeStyle->borderRight, sizeStyle->borderTop, sizeStyle->borderBottom};
    if (!colourStyle || colourStyle->borderAlpha == 255) buffer->DrawFrame(frame, widths, borderColour);
    else if (colourStyle->borderAlpha > 0) buffer->DrawFrameTranslucent(frame, widths, borderColour);
}

bool Box::RepairOutsideOwnDamage(IDrawBufferBase* buffer, Box* child, const Rect& rect) {
    if (damageLevel < DAMAGE_CONTENT) return false;
    if (damageRect.Contains(rect)) return true;  // repainted here anyway
    if (!rect.Intersects(damageRect)) return false;
    // Inside the damage rectangle this box's own draw repaints everything above the child in
    // turn; repairing it now as well would paint translucent boxes twice.
    Rect strips[4];
    const int n = strips_outside(rect, damageRect, strips);
    for (int k = 0; k < n; ++k) RedrawOverlapping(buffer, child, strips[k]);
    return true;
}

void Box::RedrawOverlapping(IDrawBufferBase* buffer, Box* child, const Rect& rect) {
    if (RepairOutsideOwnDamage(buffer, child, rect)) return;
    auto it = std::find(children.begin(), children.end(), child);
    const size_t next = it == children.end() ? children.size() : static_cast<size_t>(it - children.begin()) + 1;
    RepairAbove(buffer, next, rect);
}

void Box::RepairAbove(IDrawBufferBase* buffer, size_t from, const Rect& rect) {
    for (size_t i = from; i < children.size(); ++i) {
        Box* s = children[i];
        if (s->hidden) continue;
        const Rect v = cut(rect, s->VisibleRect());
        if (v.IsEmpty()) continue;
        if (s->damageLevel >= DAMAGE_CONTENT && v.Intersects(s->damageRect)) {
            // Inside its pending damage the sibling repaints itself later, and what lies above it
            // is repaired after that; painting either now would paint translucent boxes twice.
            // Outside it the sibling is drawn now, and the walk goes on there.
            Rect strips[4];
            int n = strips_outside(v, s->damageRect, strips);
            for (int k = 0; k < n; ++k) s->DrawRegion(buffer, strips[k]);
            n = strips_outside(rect, s->damageRect, strips);
            for (int k = 0; k < n; ++k) RepairAbove(buffer, i + 1, strips[k]);
            return;
        }
        if (s->HasSurface()) {
            s->Draw(buffer, v, DAMAGE_FULL, true);
            continue;
        }
        // A box without surface paints only its children: each repairs its own part.
        for (size_t k = 0; k < s->children.size(); ++k) s->children[k]->DrawRegion(buffer, v);
    }
    if (parent) parent->RedrawOverlapping(buffer, this, rect);
}

bool Box::DrawRegion(IDrawBufferBase* buffer, const Rect& rect) {
    if (hidden) return false;
    const Rect local = cut(rect, VisibleRect());
    if (local.IsEmpty()) return false;
    if (damageLevel > DAMAGE_DESCENDANTS) {
        if (damageRect.Contains(local)) return true;
        if (local.Intersects(damageRect)) {
            Rect strips[4];
            const int n = strips_outside(local, damageRect, strips);
            bool all = true;
            for (int k = 0; k < n; ++k) all = DrawRegion(buffer, strips[k]) && all;
            return all;
        }
    }
    if (HasSurface()) {
        Draw(buffer, local, DAMAGE_FULL, true);
        return false;
    }
    for (size_t k = 0; k < children.size(); ++k) children[k]->DrawRegion(buffer, local);
    return false;
}
