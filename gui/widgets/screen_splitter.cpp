/*
 * Lays out two parts with a draggable gap between them, and in a second container switches which
 * child is shown. The splitter's layout and its drag meet in splitPosition: CountVisibleChildren
 * picks the sized part, ArrangeChildren takes the clamped split from GetHandlePosition and gives
 * the other part what remains, and OnDrag stores a new split and runs the layout again. The handle
 * rectangle, which the cursor test reads, is recomputed when layout, spacing or extent changes.
 */
#include "gui/widgets/screen_splitter.h"

#include <algorithm>

#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/widget_window.h"

namespace {

int64_t& along(Point& p, int axis) { return axis == 0 ? p.x : p.y; }

}  // namespace

// ---- ScreenSplitter ----

ScreenSplitter::ScreenSplitter(VisualSources* sources, uint8_t axis_)
    : OrderedMultiBox(axis_), SplitController(this, axis_) {
    if (sources && sources->metrics) SetSizeStyle(&sources->metrics->frameSplit);
}

void ScreenSplitter::AddChild(Box* child) {
    if (children.size() >= 2) return;
    OrderedMultiBox::AddChild(child);
}

Box* ScreenSplitter::SizedPart() const {
    if (sizedPart < 0 || static_cast<size_t>(sizedPart) >= children.size()) return nullptr;
    return children[static_cast<size_t>(sizedPart)];
}

Box* ScreenSplitter::OtherPart() const {
    if (sizedPart < 0 || children.size() < 2) return nullptr;
    return children[static_cast<size_t>(1 - sizedPart)];
}

bool ScreenSplitter::CountVisibleChildren() {
    if (!Box::CountVisibleChildren()) return false;
    // The order of the tests counts: with no visible child the list may be empty, and the later
    // tests index it. When both parts are visible the second one is sized, unless the distribution
    // runs from the first.
    if (visibleChildCount == 0) sizedPart = -1;
    else if (children[0]->hidden) sizedPart = 1;
    else if (children.size() == 2 && !children[1]->hidden && distribution != DISTRIBUTE_FROM_FIRST) sizedPart = 1;
    else sizedPart = 0;
    return true;
}

int64_t ScreenSplitter::GetHandleOffset() {
    Box* s = SizedPart();
    return (s && !s->hidden && visibleChildCount > 0) ? along(s->allocatedSize, OrderedMultiBox::axis) : 0;
}

int64_t ScreenSplitter::GetStartInset() {
    Box* s = SizedPart();
    return (s && visibleChildCount > 0) ? along(s->minSize, OrderedMultiBox::axis) : 0;
}

int64_t ScreenSplitter::GetPreferredExtent() {
    Box* s = SizedPart();
    return (s && visibleChildCount > 0) ? along(s->preferredSize, OrderedMultiBox::axis) : 0;
}

int64_t ScreenSplitter::GetEndInset() {
    Box* o = OtherPart();
    return (o && visibleChildCount >= 2) ? along(o->minSize, OrderedMultiBox::axis) : 0;
}

int64_t ScreenSplitter::Maximum() {
    const int64_t room = visibleChildCount > 0 ? GetPreferredExtent() - GetStartInset() : 0;
    // Limited by the free track as well: minimum 100 and preferred 300 leave 200 to give, but a
    // track of 150 allows only 150.
    return std::min(GetTrackLength(), room);
}

int64_t ScreenSplitter::GetHandlePosition() {
    const int64_t maximum = Maximum();
    if (!atMaximum) {
        // Reading the position also settles it: a split of 80 under a maximum of 60 becomes 60 and
        // sets atMaximum, so it follows the maximum when that grows back to 90.
        splitPosition = std::max<int64_t>(0, std::min(splitPosition, maximum));
        atMaximum = splitPosition == maximum;
    } else {
        splitPosition = maximum;
    }
    const int64_t track = GetTrackLength();
    // value is the gap's place from the start of the axis: on a track of 200 a split of 50 gives
    // 0.25 when the first part is sized and 0.75 when the second is.
    const float fraction =
        track < 1 ? 0.0f : static_cast<float>(track - splitPosition) / static_cast<float>(track);
    value = sizedPart == 0 ? 1.0f - fraction : fraction;
    return splitPosition;
}

void ScreenSplitter::ArrangeChildren(bool) {
    if (hidden) return;
    const int a = OrderedMultiBox::axis;
    const int across = a ^ 1;
    Box* s = SizedPart();
    if (visibleChildCount == 0 || !s) {
        handleRect = Rect{};
        return;
    }
    if (visibleChildCount == 1) {
        s->ApplySize(contentSize, false);
    } else {
        Box* o = OtherPart();
        auto give = [&](Box* part, int64_t length) {
            Point proposed = part->allocatedSize;
            along(proposed, a) = length;
            // Across the axis the part keeps its length unless that exceeds the room or its
            // stretch is 4.
            const int64_t room = along(contentSize, across);
            if (room < along(proposed, across) || part->stretch[across] == 4) along(proposed, across) = room;
            part->ApplySize(proposed, false);
        };
        give(s, GetHandlePosition() + GetStartInset());
        // The sized part goes first because its real length may differ from the one proposed: with
        // 500 of content, a gap of 10 and 200 taken, this part gets 290.
        give(o, GetContentLength() - GetSpacing() - along(s->allocatedSize, a));
    }
    UpdateHandleRect();
}

void ScreenSplitter::UpdateHandleRect() {
    if (visibleChildCount < 2 || children.size() < 2) {
        handleRect = Rect{};
        return;
    }
    const int a = OrderedMultiBox::axis;
    const int64_t first = children[0]->hidden ? 0 : along(children[0]->allocatedSize, a);
    const int64_t e = sizeStyle ? sizeStyle->extent : 0;
    const int64_t start = along(contentOrigin, a) + first;
    const int64_t end = start + GetSpacing();
    // The handle reaches e beyond the gap on both sides but stays inside the box: a gap from 100
    // to 104 with e = 3 gives 97 to 107.
    const int64_t lo = std::max(start - e, along(Box::position, a));
    const int64_t hi = std::min(end + e, along(Box::position, a) + along(size, a));
    if (a == 0) handleRect = Rect{lo, hi, contentOrigin.y, contentOrigin.y + contentSize.y};
    else handleRect = Rect{contentOrigin.x, contentOrigin.x + contentSize.x, lo, hi};
}

bool ScreenSplitter::OnDrag() {
    Box* s = SizedPart();
    if (visibleChildCount == 0 || !s) return false;
    const int a = OrderedMultiBox::axis;
    // A drag forward lengthens the first part but shortens the second. With the second sized, a
    // track of 200, value 0.75 and a drag of 20, next is 50 - 20 = 30.
    const int64_t d = 1 - 2 * sizedPart;
    const float f = sizedPart == 0 ? value : 1.0f - value;
    const int64_t maximum = Maximum();
    int64_t next = d * dragOffset + round_half_away(static_cast<double>(GetTrackLength()) * f);
    next = std::max<int64_t>(0, std::min(next, maximum));
    const int64_t oldLength = along(s->allocatedSize, a);
    if (along(s->minSize, a) + next == oldLength) return true;
    splitPosition = next;
    atMaximum = next == maximum;
    layoutLevel = 2;
    ApplySize(allocatedSize, true);
    // Only the distance really covered is used up: if 20 were asked and the part changed by 15, 5
    // stay pending for the next move.
    dragOffset -= (along(s->allocatedSize, a) - oldLength) * d;
    return true;
}

bool ScreenSplitter::OnDragEnd(bool flag) {
    for (Box* c : children) c->SetStateBits(STATE_PRESSED, flag);
    return true;
}

bool ScreenSplitter::IsHandleActive(WidgetWindow* window) {
    if (!window) window = WidgetWindow::Current();
    return AcquirePointerGrab(window) && window->cursorBox == this;
}

bool ScreenSplitter::ApplyHandleCursor(WidgetWindow* window) {
    if (!window) window = WidgetWindow::Current();
    if (!window || !point_in_rect(handleRect, window->pointerPosition)) return false;
    return ApplyCursorShape(window, GetCursorShape());
}

bool ScreenSplitter::UpdateContentRect(bool tellParent) {
    const bool changed = OrderedMultiBox::UpdateContentRect(tellParent);
    UpdateHandleRect();
    return changed;
}

bool ScreenSplitter::OnSpacingChanged() {
    UpdateHandleRect();
    if (hovered && parent) parent->NotifyHitTestChanged();
    return OrderedMultiBox::OnSpacingChanged();
}

void ScreenSplitter::OnExtentChanged() {
    UpdateHandleRect();
    if (hovered && parent) parent->NotifyHitTestChanged();
}

// ---- SelectorBox ----

SelectorBox::SelectorBox(bool mustSelect_) : mustSelect(mustSelect_) {}

void SelectorBox::AddChild(Box* child) {
    if (!child) return;
    Box::AddChild(child);
    if (selected || !mustSelect) {
        child->Hide();
    } else {
        child->Show();
        OverlayBox::Select(child);
    }
}

bool SelectorBox::Select(Box* child) {
    if (child == selected) return false;
    if (!child && mustSelect) return false;
    if (Box* old = selected) {
        // Sent before Hide, so the old child handles the message while it is still shown and
        // selected.
        old->DispatchMessage(MSG_ESCAPE, WidgetWindow::Current());
        old->Hide();
    }
    if (child) child->Show();
    return OverlayBox::Select(child);
}
