// Damage of boxes: what each box must redraw, merged per box and carried up to the ancestors
// with the level each needs (an ancestor under an opaque child only walks into its children).
#include <algorithm>

#include "gui/widgets/box.h"

void Box::InvalidateRect(const Rect& rect, int32_t level) {
    if (rect.IsEmpty()) return;
    MergeDamage(rect, level);
    if (parent) PropagateDamage(rect, level);
}

void Box::MergeDamage(Rect rect, int32_t level) {
    const bool heldNone = damageLevel == DAMAGE_NONE;
    damageLevel = std::max(damageLevel, level);
    if (LacksSurface()) damageLevel = std::min(damageLevel, DAMAGE_CONTENT);
    // Pending damage never reaches outside the current visible area.
    Rect clip = VisibleRect();
    if (parent) clip.Intersect(parent->childrenRect);
    damageRect.Intersect(clip);
    rect.Intersect(clip);
    // A request for the descendants only adds nothing of the box's own: were it added to a
    // pending content or full rectangle, the box would repaint there over what its parent, told
    // that only descendants changed, does not repaint below it.
    if (level > DAMAGE_DESCENDANTS) AddDamage(rect);
    if (damageRect.IsEmpty()) {
        // Nothing of its own: a box that held damage keeps walking into its children.
        damageLevel = (level == DAMAGE_DESCENDANTS || !heldNone) ? DAMAGE_DESCENDANTS : DAMAGE_NONE;
    }
}

void Box::AddDamage(const Rect& rect) {
    if (damageLevel > DAMAGE_DESCENDANTS) damageRect.Unite(rect);
}

void Box::PropagateDamage(const Rect& given, int32_t level) {
    if (given.IsEmpty()) return;
    Rect rect = given;
    Box* child = this;
    int32_t childLevel = level;
    for (Box* p = parent; p; child = p, p = p->parent) {
        // A box that does not cover its area with opaque paint repaints all of its pending
        // damage rectangle (the bounding box of every request) over what lies below it: what
        // lies below must be repainted there too, not only under this request.
        if (childLevel >= DAMAGE_CONTENT && child->damageLevel >= DAMAGE_CONTENT && !child->IsOpaque())
            rect.Unite(child->damageRect);
        int32_t parentLevel;
        if (childLevel == DAMAGE_DESCENDANTS) {
            parentLevel = DAMAGE_DESCENDANTS;
        } else if (child->IsOpaque()) {
            parentLevel = child->outerRect.Contains(rect) ? DAMAGE_DESCENDANTS : DAMAGE_FULL;
        } else {
            bool covered = false;
            for (size_t i = 0; i < child->children.size() && !covered; ++i) covered = child->children[i]->CoversRect(rect);
            parentLevel = covered ? DAMAGE_DESCENDANTS : DAMAGE_FULL;
        }
        p->MergeDamage(rect, parentLevel);
        childLevel = parentLevel;
    }
}

bool Box::CoversRect(const Rect& rect) {
    if (IsOpaque()) return outerRect.Contains(rect);
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->CoversRect(rect)) return true;
    return false;
}

void Box::ClearDamage() {
    damageLevel = DAMAGE_NONE;
    damageRect = Rect{};
}
