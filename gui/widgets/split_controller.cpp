/*
 * Turns pointer and wheel messages on a box into pending motion along one axis, which the derived
 * class then applies. A press sets dragAnchor, each drag message adds the distance from it to
 * dragOffset and moves the anchor on, and a release clears what is pending. The scrolling variant
 * also fills accumulator. Pending fields are written first and the hook that uses them is called
 * afterwards, an order that overrides rely on.
 */
#include "gui/widgets/split_controller.h"

#include <cmath>

#include "gui/widgets/gui_message.h"
#include "gui/widgets/widget_window.h"

namespace {

int64_t along(const Point& p, int axis) { return axis == 0 ? p.x : p.y; }

WidgetWindow* window_or_current(WidgetWindow* w) { return w ? w : WidgetWindow::Current(); }

Point pointer_of(WidgetWindow* w) {
    w = window_or_current(w);
    return w ? w->pointerPosition : kNoPoint;
}

}  // namespace

int64_t round_half_away(double x) { return static_cast<int64_t>(std::round(x)); }

// ---- SplitController ----

SplitController::SplitController(Box* box_, uint8_t axis_) : box(box_), axis(axis_) {
    box->SetMessageHandler(MSG_LEFT_DRAG, &dragHandler);
    box->SetMessageHandler(MSG_LEFT_DOWN, &pressHandler);
    box->SetMessageHandler(MSG_LEFT_UP, &releaseHandler);
    box->SetMessageHandler(MSG_POINTER_MOVE, &hoverHandler);
    box->SetCursorShape(axis == 1 ? CURSOR_VERTICAL_ARROWS : CURSOR_HORIZONTAL_ARROWS);
}

bool SplitController::IsHandleActive(WidgetWindow* window) {
    return handleEnabled && box->IsHoveredOrCursorBox(window_or_current(window));
}

bool SplitController::BeginDrag(WidgetWindow* window) {
    if (!point_in_rect(handleRect, pointer_of(window))) return false;
    dragOffset = 0;
    accumulator = 0.0f;
    get_pointer_position(dragAnchor);
    return true;
}

int64_t SplitController::GetContentLength() const {
    const Insets in = box->GetInsets();
    return along(box->allocatedSize, axis) - (axis == 0 ? in.left + in.right : in.top + in.bottom);
}

int64_t SplitController::GetTrackLength() {
    // A box of 200 with insets of 2 on both sides and a handle of 40 leaves 156 pixels of travel
    // when the start and end insets are 0.
    return GetContentLength() - GetStartInset() - GetHandleLength() - GetEndInset();
}

bool SplitController::OnPress(WidgetWindow* window) {
    window = window_or_current(window);
    if (!IsHandleActive(window)) return false;
    // An active handle takes the press even where no drag starts; only the cursor change depends
    // on BeginDrag.
    if (BeginDrag(window) && window) window->SetCursor(box->GetCursorShape());
    return true;
}

bool SplitController::OnDragMessage(WidgetWindow* window) {
    if (!DragInProgress() || !IsHandleActive(window)) return false;
    // Only the motion since the last message is added, because the anchor moves on below: 100 to
    // 107 adds 7, then 107 to 110 adds 3.
    dragOffset += along(pointer_of(window), axis) - along(dragAnchor, axis);
    OnDragMoved();
    get_pointer_position(dragAnchor);
    return OnDrag();
}

bool SplitController::OnRelease() {
    if (!DragInProgress()) return false;
    dragOffset = 0;
    accumulator = 0.0f;
    end_hidden_pointer_drag(dragAnchor);
    return OnDragEnd(false);
}

// ---- ScrollingSplitController ----

ScrollingSplitController::ScrollingSplitController(Box* box_, uint8_t axis_) : SplitController(box_, axis_) {
    box->SetMessageHandler(MSG_SCROLL, &wheelHandler);
}

bool ScrollingSplitController::ApplyHandleCursor(WidgetWindow* window) {
    const bool onHandle = point_in_rect(handleRect, pointer_of(window));
    return box->ApplyCursorShape(window_or_current(window), onHandle ? box->GetCursorShape() : CURSOR_HAND);
}

int64_t ScrollingSplitController::GetHandlePosition() {
    return static_cast<int64_t>(std::floor(static_cast<double>(GetTrackLength()) * value));
}

bool ScrollingSplitController::BeginDrag(WidgetWindow* window) {
    const Point p = pointer_of(window);
    if (point_in_rect(handleRect, p)) {
        dragOffset = 0;
        accumulator = 0.0f;
        get_pointer_position(dragAnchor);
        OnHandlePressed();
        return true;
    }
    if (!point_in_rect(box->clipRect, p)) return false;
    const int64_t h = GetHandleLength();
    const int64_t start = axis == 0 ? box->clipRect.left : box->clipRect.top;
    const int64_t end = axis == 0 ? box->clipRect.right : box->clipRect.bottom;
    const int64_t free = end - h - start;
    // Half the handle is taken off so that its middle lands on the pointer: clip 0 to 200, handle
    // 40 and pointer 100 give 80 / 160 = 0.5. Near the edges t leaves 0..1 (pointer 10 gives
    // -0.0625). A handle that exactly fills the rectangle gets 1, which avoids dividing by zero.
    const float t = free == 0 ? 1.0f
                              : static_cast<float>(along(p, axis) - (start + h / 2)) / static_cast<float>(free);
    // Here accumulator is the wanted value itself, while dragOffset is the way there: from 0.25 to
    // 0.5 on a track of 160 is 40 pixels.
    accumulator = t;
    dragOffset = round_half_away(static_cast<double>(t - value) * static_cast<double>(GetTrackLength()));
    get_pointer_position(dragAnchor);
    JumpToPressedPosition();
    return true;
}

void ScrollingSplitController::OnDragMoved() { accumulator = PixelsToFraction(dragOffset); }

bool ScrollingSplitController::SetValue(float v) {
    if (v == value) return false;
    value = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    // The size proposed is the one the box already has, so the layout level is raised first to get
    // the handle placed anew.
    box->layoutLevel = 2;
    box->ApplySize(box->allocatedSize, true);
    return true;
}

int64_t ScrollingSplitController::GetHandleStart() { return GetHandlePosition() + GetStartInset(); }

int64_t ScrollingSplitController::GetLengthAfterHandle() {
    return GetContentLength() - GetHandleLength() - GetHandleOffset();
}

float ScrollingSplitController::PixelsToFraction(int64_t pixels) {
    const int64_t track = GetTrackLength();
    if (track == 0) return 1.0f;
    return static_cast<float>(pixels) / static_cast<float>(track);
}

int64_t ScrollingSplitController::FractionToPixels(float f) {
    return round_half_away(static_cast<double>(GetTrackLength()) * f);
}

void ScrollingSplitController::ResetDragIfAtEnd() {
    if ((accumulator >= 0.0f && value == 1.0f) || (accumulator <= 0.0f && value == 0.0f)) {
        accumulator = 0.0f;
        dragOffset = 0;
    }
}

bool ScrollingSplitController::Step(int a) {
    ScrollGesture& g = scrollGesture;
    const float d = (IsVertical() && axis != a) ? -1.0f : 1.0f;
    const float e = (g.source == 0 || UsesNormalWheelDirection(static_cast<int>(d))) ? -1.0f : 1.0f;
    // A vertical scroll bar with a vertical delta of +1 gets 1 x 1 x -1 x -1 = +1, so its value
    // rises; with the default WheelSign the result is -1.
    const float s = d * g.delta[a] * e * WheelSign(a);
    if (s == 0.0f) return false;
    // An axis held by another box keeps its delta for that box. Otherwise it is claimed here and
    // the delta zeroed, so that the same notch is not applied twice.
    if (g.target[a] && g.target[a] != box) return false;
    g.target[a] = box;
    g.delta[a] = 0.0f;
    accumulator += s;
    // Motion pushing against an end is dropped, or it would pile up and cancel later steps the
    // other way. The wheel still counts as handled.
    if ((accumulator > 0.0f && value == 1.0f) || (accumulator <= 0.0f && value == 0.0f)) {
        accumulator = 0.0f;
        dragOffset = 0;
    }
    ApplyWheelStep();
    box->NotifyHitTestChanged();
    return true;
}

bool ScrollingSplitController::OnWheel(WidgetWindow* window) {
    if (!IsHandleActive(window)) return false;
    // Both axes are stepped before the results are joined; a direct "or" of the calls would skip
    // the second axis whenever the first one moved.
    const bool x = Step(0);
    const bool y = Step(1);
    return x || y;
}
