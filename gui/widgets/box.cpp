/*
 * Keeps a tree of boxes consistent while boxes are attached, moved, restyled, shown, hidden and
 * destroyed. A change usually ends in up to three follow-ups: a relayout request to the parent,
 * damage for the area that looks different, and a walk down the children that refreshes colours or
 * effective hiding. Visibility has two layers: hidden is the box's own decision, effectivelyHidden
 * adds that of its ancestors. Opacity feeds into both painting and visibility, because an empty
 * box that paints nothing hides itself. Many hooks have empty or forwarding bodies here, so
 * derived widgets override just what they need.
 */
#include "gui/widgets/box.h"

#include <algorithm>

#include "gui/controls/context_menu.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/message_handlers.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/widget_window.h"
#include "params/param_control.h"

Box::Box() = default;

// Detaching comes before the deletes because SetParent still reads the styles, and
// UpdateEffectivelyHidden still calls paramControl. Virtual calls made on this box from here run
// the bodies in Box, since the derived part is already destroyed.
Box::~Box() {
    WidgetWindow::ForgetBox(this);
    if (Box* p = parent) {
        // Through RemoveChild, so that a container drops the box from its own lists too.
        p->RemoveChild(this);
        // A RemoveChild that ran the base body has cleared parent through SetParent. If the link
        // still points at p, the container declined the removal and would be left with a dangling
        // pointer.
        if (parent == p) {
            // A container whose RemoveChild keeps plain children: take it out here.
            auto it = std::find(p->children.begin(), p->children.end(), this);
            if (it != p->children.end()) {
                p->children.erase(it);
                ++p->childrenVersion;
            }
            parent = nullptr;
        }
    }
    // The list is emptied before the children are told, so nothing called from the loop can walk
    // it through this box.
    std::vector<Box*> orphans;
    orphans.swap(children);
    ++childrenVersion;
    for (Box* c : orphans) {
        // A child that has since been given another parent keeps that link.
        if (c->parent != this) continue;
        c->parent = nullptr;
        // With no parent the child computes as effectively hidden, and the change runs down its
        // own subtree.
        c->UpdateEffectivelyHidden();
    }
    if (sizeStyle) sizeStyle->RemoveListener(this);
    if (colourStyle) colourStyle->RemoveListener(this);
    delete handlers;
    if (contextActions && contextActions->menu) contextActions->menu->ForgetBox(this);
    delete contextActions;
    delete paramControl;
}

// ---- Base bodies ----

void Box::NotifyHitTestChanged() {
    if (parent) parent->NotifyHitTestChanged();
}
bool Box::YieldPointerGrab(Box*) { return true; }
void Box::SetEnabled(bool) {}
bool Box::WantsHidden() { return hiddenByModel; }
void Box::UpdateValue() {}
void Box::UpdateOptions() {}
void Box::UpdateActiveState() {}
void Box::OnMoved() {}
void Box::OnContentMoved() {}
// The box passes itself, and the request climbs the parents until an override of
// ScrollChildIntoView handles it or the root is passed.
void Box::ScrollIntoView() { ScrollChildIntoView(this); }
void Box::ReleaseScrollIntoView() { ReleaseChildScroll(this); }
void Box::ScrollChildIntoView(Box* child) {
    if (parent) parent->ScrollChildIntoView(child);
}
void Box::ReleaseChildScroll(Box* child) {
    if (parent) parent->ReleaseChildScroll(child);
}
bool Box::OnSpacingChanged() { return false; }
void Box::OnExtentChanged() {}
void Box::OnTextChanged() {}
Point Box::GetSpacingSize() { return Point{}; }
void Box::ArrangeChildren(bool) {}
void Box::PositionChildren() {}
void Box::MeasureChildren() {}
Point Box::GetMinContentSize() { return Point{}; }
Point Box::GetPreferredContentSize() { return Point{}; }
Point Box::QueryPreferredContentSize(Point) { return GetPreferredContentSize(); }
void Box::UpdateContentColour(bool) {}
// Fillers alone do not count as content: 2 visible children that are both fillers make the box
// empty, and so do 0 and 0.
bool Box::IsEmpty() { return visibleFillerCount == visibleChildCount; }
void Box::DrawContent(IDrawBufferBase*) {}

// ---- Derived predicates ----

bool Box::LacksSurface() const {
    // A box without a colour style counts as painting, in line with UpdateBackgroundColour, which
    // gives it the inherited colour at full alpha.
    if (!colourStyle) return false;
    if (colourStyle->backgroundAlpha > 0) return false;
    return !(colourStyle->borderAlpha > 0 && HasBorder());
}

bool Box::HasSurface() { return !LacksSurface(); }

Rect Box::VisibleRect() const { return LacksSurface() ? childrenRect : outerRect; }

bool Box::HasBorder() const { return sizeStyle && sizeStyle->HasBorder(); }

Insets Box::GetInsets() const {
    if (!sizeStyle) return Insets{};
    const SizeStyle& s = *sizeStyle;
    return Insets{s.paddingLeft + s.borderLeft, s.paddingRight + s.borderRight, s.paddingTop + s.borderTop,
                  s.paddingBottom + s.borderBottom};
}

bool Box::IsOpaque() {
    if (!colourStyle) return true;
    if (colourStyle->backgroundAlpha != 255) return false;
    // A translucent border spoils opacity only if it has width: background 255 with border alpha
    // 128 is opaque without a border and not opaque with one.
    return colourStyle->borderAlpha == 255 || !HasBorder();
}

// ---- Tree ----

void Box::AddChild(Box* child) {
    if (!child) return;
    // The child enters the list before SetParent runs, because SetParent calls back into this box,
    // which must already see it. The child must have left its earlier parent's list by now, as
    // MoveTo ensures; SetParent changes only the link.
    children.push_back(child);
    ++childrenVersion;
    child->SetParent(this);
    UpdateActiveState();
}

bool Box::RemoveChild(Box* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return false;
    children.erase(it);
    ++childrenVersion;
    child->SetParent(nullptr);
    return true;
}

void Box::RemoveAllChildren() {
    while (!children.empty()) {
        const size_t before = children.size();
        RemoveChild(children.back());
        if (children.size() >= before) break;  // a RemoveChild that keeps its boxes
    }
}

void Box::SetParent(Box* newParent) {
    if (newParent == parent) return;
    // These steps climb through the parent pointer, so they must run while it still names the old
    // parent.
    ReleaseScrollIntoView();
    if (IsUnderPointer()) NotifyHitTestChanged();
    // The box's message bits stay in the old ancestors' masks (bits are never removed); a box
    // that was shown makes the old parent relayout.
    if (parent) parent->AttachChildMessages(this);
    // A shown box that leaves: its old parent repaints the area it covered.
    const bool wasShown = !effectivelyHidden;
    if (parent && wasShown) {
        const Rect left = VisibleRect();
        if (!left.IsEmpty()) parent->InvalidateRect(left, DAMAGE_FULL);
    }
    parent = newParent;
    // Styles set before the first attachment are applied in full once, here, after the link is
    // set, because the colours blend with the new parent's background.
    if (!stylesApplied) {
        stylesApplied = true;
        OnStyleReplaced();
    }
    if (newParent) {
        newParent->AttachChildMessages(this);
        newParent->UpdateActiveState();
    }
    UpdateEffectivelyHidden();
    if (!effectivelyHidden) {
        UpdatePosition();
        LayoutChildren();
        // Layout may have changed the visibility, so the flag is read again before any colour
        // work.
        if (!effectivelyHidden) {
            UpdateBackgroundColour(false, false);
            UpdateBorderColour(false, false);
        }
    }
}

void Box::MoveTo(Box* box, Box* newParent, const std::vector<Box*>* order) {
    if (!box || !newParent) return;
    if (box->parent == newParent) {
        // A box that is already last stays put, whatever order says.
        if (!newParent->children.empty() && newParent->children.back() == box) return;
        if (IsOrderConsistent(box, order)) return;
        newParent->RemoveChild(box);
        newParent->AddChild(box);
        return;
    }
    if (box->parent) box->parent->RemoveChild(box);
    newParent->AddChild(box);
}

// Asks whether the siblings after box also come after it in order; a sibling missing from order,
// or a null order, gives false. Calling MoveTo for A, B, C in turn on siblings B, A, C leaves A,
// moves B to give A, C, B, then moves C to give A, B, C.
bool Box::IsOrderConsistent(Box* box, const std::vector<Box*>* order) {
    if (!order) return false;
    if (!box->parent) return true;
    const std::vector<Box*>& siblings = box->parent->children;
    auto self = std::find(siblings.begin(), siblings.end(), box);
    auto inOrder = std::find(order->begin(), order->end(), box);
    if (self == siblings.end()) return true;
    for (auto it = self + 1; it != siblings.end(); ++it) {
        if (inOrder == order->end()) return false;
        if (std::find(inOrder + 1, order->end(), *it) == order->end()) return false;
    }
    return true;
}

// ---- State and colours ----

void Box::SetStateBits(uint64_t mask, bool on) {
    if (((stateBits & mask) == mask) == on) return;
    // For a one-bit mask, passing the early return proves the bit differs from on, so flipping it
    // sets the wanted value.
    stateBits ^= mask;
    UpdateBackgroundColour(true, false);
    UpdateBorderColour(true, false);
    UpdateContentColour(true);
}

void Box::UpdateHover(WidgetWindow* window) {
    // A null window clears the hover state.
    hovered = window && (window->hoveredBox == this || window->cursorBox == this);
    SetStateBits(STATE_HOVER, hovered);
}

namespace {

// The background a box without a colour of its own shows: the nearest ancestor that paints one,
// or the root's.
uint32_t inherited_background(const Box* box) {
    const Box* b = box->parent;
    // The search starts at the parent, unlike GetInheritedBackground, which may stop at the box
    // itself. A detached box has nothing to inherit and gets 0.
    if (!b) return 0;
    while (b->parent && (!b->colourStyle || b->colourStyle->backgroundAlpha == 0)) b = b->parent;
    return b->backgroundColour;
}

}  // namespace

void Box::UpdateBackgroundColour(bool damage, bool recheckVisibility) {
    // This must precede the comparison below: visibility can change with the alpha values even
    // when the computed colour stays the same.
    if (recheckVisibility) RecheckSurface(damage);
    const uint32_t inherited = inherited_background(this);
    uint32_t colour;
    if (!colourStyle) {
        colour = inherited | 0xFF000000u;
    } else {
        colour = blend_over(inherited, resolve_state_colour(colourStyle->background, stateBits));
        // The low 24 bits hold the colour already blended over the inherited one, and the top byte
        // holds the style's own alpha: blended 0x203040 with alpha 128 is stored as 0x80203040.
        colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(colourStyle->backgroundAlpha) << 24);
    }
    // An unchanged colour ends the walk here, so the subtree below is not recoloured.
    if (colour == backgroundColour) return;
    backgroundColour = colour;
    if (damage) {
        const Rect visible = VisibleRect();
        if (!visible.IsEmpty()) InvalidateRect(visible, DAMAGE_FULL);
    }
    // Children are recoloured without damage of their own; when this box is damaged, its redraw
    // also repaints the children that meet the damaged area.
    UpdateChildColours();
}

void Box::UpdateBorderColour(bool damage, bool recheckVisibility) {
    if (recheckVisibility) RecheckSurface(damage);
    uint32_t colour;
    if (!colourStyle) {
        colour = inherited_background(this) | 0xFF000000u;
    } else {
        // Unlike the background, the border colour is stored unblended; a translucent border is
        // blended when its frame is drawn.
        colour = (resolve_state_colour(colourStyle->border, stateBits) & 0x00FFFFFFu) |
                 (static_cast<uint32_t>(colourStyle->borderAlpha) << 24);
    }
    if (colour == borderColour) return;
    borderColour = colour;
    if (damage && HasBorder()) {
        const Rect visible = VisibleRect();
        if (!visible.IsEmpty()) InvalidateRect(visible, DAMAGE_FULL);
    }
}

void Box::RecheckSurface(bool damage) {
    // The surface may come or go: everything the box may have painted is repainted (the
    // visible rectangle already follows the new colours, and would miss the old surface).
    if (damage && !outerRect.IsEmpty()) InvalidateRect(outerRect, DAMAGE_FULL);
    // ComputeHidden depends on LacksSurface, so gaining or losing the surface can show or hide an
    // empty box.
    UpdateVisibility(true);
}

void Box::UpdateChildColours() {
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->UpdateBackgroundColour(false, false);
        children[i]->UpdateBorderColour(false, false);
    }
}

uint32_t Box::GetInheritedBackground() {
    const Box* b = this;
    while (b->parent && !(b->colourStyle && b->colourStyle->backgroundAlpha > 0)) b = b->parent;
    return b->backgroundColour;
}

// ---- Styles ----

void Box::ClearSizeStyle() {
    if (!sizeStyle) return;
    // Read before the style is dropped, since HasBorder is false without one.
    const bool hadBorder = HasBorder();
    sizeStyle->RemoveListener(this);
    sizeStyle = nullptr;
    OnSizeStyleChanged(hadBorder);
}

void Box::SetSizeStyle(SizeStyle* style) {
    ClearSizeStyle();
    if (!style) return;
    sizeStyle = style;
    style->listeners.push_back(this);
    OnExtentChanged();
    // When OnSpacingChanged returns true, the general relayout is skipped and only the geometry is
    // refreshed. The base body returns false and so takes the full path.
    if (!OnSpacingChanged()) {
        RequestRelayout();
        InvalidateLayout(HasBorder());
    } else {
        UpdateGeometry(VisibleRect());
    }
}

void Box::OnSizeStyleChanged(bool recheckVisibility) {
    OnExtentChanged();
    if (!OnSpacingChanged()) {
        RequestRelayout();
        InvalidateLayout(recheckVisibility);
    } else {
        UpdateGeometry(VisibleRect());
    }
}

void Box::Recolour(bool recheck) {
    UpdateBackgroundColour(true, recheck);
    UpdateBorderColour(true, recheck);
    UpdateContentColour(true);
}

void Box::ClearColourStyle() {
    if (!colourStyle) return;
    ColourStyle* old = colourStyle;
    old->RemoveListener(this);
    colourStyle = nullptr;
    // Without a style the box counts as opaque. If either alpha was 0, it may have lacked a
    // surface until now, so its visibility is decided again.
    Recolour(old->backgroundAlpha == 0 || old->borderAlpha == 0);
}

void Box::SetColourStyle(ColourStyle* style) {
    ClearColourStyle();
    if (!style) return;
    colourStyle = style;
    style->listeners.push_back(this);
    Recolour(style->backgroundAlpha == 0 || style->borderAlpha == 0);
}

void Box::OnStyleReplaced() {
    OnExtentChanged();
    if (OnSpacingChanged()) {
        UpdateGeometry(VisibleRect());
    } else {
        RequestRelayout();
        InvalidateLayout(!(GetInsets() == Insets{}));
    }
    Recolour(colourStyle && (colourStyle->backgroundAlpha == 0 || colourStyle->borderAlpha == 0));
}

// ---- Visibility ----

void Box::Show() {
    if (!hiddenByCode) return;
    // This lifts one reason for hiding only; ComputeHidden may still keep the box hidden for
    // another.
    hiddenByCode = false;
    UpdateVisibility(true);
}

void Box::Hide() {
    if (hiddenByCode) return;
    hiddenByCode = true;
    UpdateVisibility(true);
}

bool Box::SetVisible(bool visible) {
    if (visible) {
        if (!hiddenByCode) return false;
        hiddenByCode = false;
    } else {
        if (hiddenByCode) return true;
        hiddenByCode = true;
    }
    return UpdateVisibility(true);
}

void Box::SetHiddenByModel(bool hiddenNow) {
    if (hiddenNow == hiddenByModel) return;
    hiddenByModel = hiddenNow;
    UpdateHiddenState(true);
}

// Returns whether the wish changed, not whether the box appeared or vanished: a box already hidden
// by code can change its wish with no visible effect.
bool Box::UpdateHiddenState(bool relayoutParent) {
    const bool w = WantsHidden();
    if (w == wantsHidden) return false;
    wantsHidden = w;
    // A parent whose own wish depends on this child asks again when this changed nothing.
    if (!UpdateVisibility(relayoutParent) && relayoutParent && parent) parent->UpdateHiddenState(true);
    return true;
}

bool Box::ComputeHidden() { return hiddenByCode || wantsHidden || (LacksSurface() && IsEmpty()); }

bool Box::UpdateVisibility(bool relayoutParent) {
    const bool h = ComputeHidden();
    if (h == hidden) return false;
    // Taken before the flag flips and tested again at the end, so a box that leaves the pointer
    // and one that arrives under it both trigger a new hit test.
    const bool wasUnder = IsUnderPointer();
    hidden = h;
    const bool wasEffectivelyHidden = effectivelyHidden;
    // A hidden box asks for no room, so its sizes are zeroed before the parent is told to measure
    // again.
    if (hidden) minSize = preferredSize = Point{};
    else ComputeSizes();
    if (relayoutParent && parent) parent->RequestRelayout();
    UpdateEffectivelyHidden();
    // Under a hidden ancestor, hidden may flip while effectivelyHidden stays true; placing and
    // laying out the subtree is then skipped.
    if (effectivelyHidden != wasEffectivelyHidden) {
        UpdatePosition();
        LayoutChildren();
        if (!effectivelyHidden) {
            UpdateBackgroundColour(false, false);
            UpdateBorderColour(false, false);
        }
    }
    if (wasUnder || IsUnderPointer()) NotifyHitTestChanged();
    return true;
}

bool Box::ComputeEffectivelyHidden() {
    if (hidden) return true;
    // A box without a parent counts as hidden unless an override decides otherwise.
    return parent ? parent->effectivelyHidden : true;
}

void Box::UpdateEffectivelyHidden() {
    if (effectivelyHidden == ComputeEffectivelyHidden()) return;
    // The flag must change before the loop, because the children read it from their parent. A
    // child whose own result stays the same, such as one hidden by itself, stops the walk at its
    // subtree.
    effectivelyHidden = !effectivelyHidden;
    for (size_t i = 0; i < children.size(); ++i) children[i]->UpdateEffectivelyHidden();
    if (paramControl) paramControl->SetWidgetShown(!effectivelyHidden);
}

void Box::MarkAsFiller() {
    filler = true;
    if (parent) parent->RequestRelayout();
}
