#pragma once
// The drag-handle machinery of scroll bars, slider bars and screen splitters. SplitController
// turns one axis of a box into a track with a handle: it installs the pointer handlers on the
// box, hit-tests the handle rectangle, anchors a drag at the pointer and accumulates the motion
// in pixels for the derived class to apply. ScrollingSplitController adds a value from 0 to 1
// (where the handle stands on the track), jumps to a pressed place and applies wheel steps,
// taking each wheel axis of the shared scroll gesture only when no other box holds it.
#include <cstdint>

#include "gui/widgets/box.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/geometry.h"

class SplitController {
public:
    // axis 0: horizontal, 1: vertical. Installs the drag, press, release and hover handlers on
    // box and gives it the double-arrow cursor of the axis.
    SplitController(Box* box, uint8_t axis);
    SplitController(const SplitController&) = delete;
    SplitController& operator=(const SplitController&) = delete;
    virtual ~SplitController() = default;

    // The handle is enabled and the box is the window's hovered or cursor box.
    virtual bool IsHandleActive(WidgetWindow* window);
    virtual bool ApplyHandleCursor(WidgetWindow* window) = 0;
    virtual void UpdateHandleRect() = 0;
    virtual int64_t GetHandlePosition() = 0;
    // Applies the accumulated drag; whether the drag message was handled.
    virtual bool OnDrag() = 0;
    virtual bool OnDragEnd(bool flag) = 0;
    // A press in the handle rectangle anchors a drag there.
    virtual bool BeginDrag(WidgetWindow* window);
    // Where the handle starts as laid out.
    virtual int64_t GetHandleOffset() = 0;
    virtual int64_t GetStartInset() { return 0; }
    virtual int64_t GetPreferredExtent() { return 0; }
    virtual int64_t GetEndInset() { return 0; }
    virtual int64_t GetHandleLength() = 0;
    virtual void OnDragMoved() {}

    // The box's allocated length on the axis less its insets there.
    int64_t GetContentLength() const;
    // The content length less the two insets and the handle length.
    int64_t GetTrackLength();
    bool DragInProgress() const { return point_is_set(dragAnchor); }

    // The handlers.
    bool OnPress(WidgetWindow* window);
    bool OnDragMessage(WidgetWindow* window);
    bool OnRelease();
    bool OnHover(WidgetWindow* window) { return ApplyHandleCursor(window); }

    Box* box;
    uint8_t axis;
    ControlFunctionW<SplitController> dragHandler{this, &SplitController::OnDragMessage};
    ControlFunctionW<SplitController> pressHandler{this, &SplitController::OnPress};
    ControlFunction<SplitController> releaseHandler{this, &SplitController::OnRelease};
    ControlFunctionW<SplitController> hoverHandler{this, &SplitController::OnHover};
    bool handleEnabled = true;
    int64_t dragOffset = 0;   // pixels not yet applied
    float accumulator = 0.0f;  // the offset as a fraction, pending wheel steps or a pressed target
    Point dragAnchor = kNoPoint;
    Rect handleRect;
    float value = 0.0f;
};

class ScrollingSplitController : public SplitController {
public:
    // As SplitController, then the wheel handler.
    ScrollingSplitController(Box* box, uint8_t axis);

    // The box's cursor shape over the handle, the hand elsewhere.
    bool ApplyHandleCursor(WidgetWindow* window) override;
    // floor(track length x value).
    int64_t GetHandlePosition() override;
    // On the handle: a drag (then OnHandlePressed); outside the clip rectangle: nothing;
    // elsewhere a jump that centres the handle on the pressed place.
    bool BeginDrag(WidgetWindow* window) override;
    // accumulator := the drag offset as a fraction of the track.
    void OnDragMoved() override;

    virtual void OnHandlePressed() {}
    virtual void ApplyWheelStep() = 0;
    virtual void JumpToPressedPosition() = 0;
    // Unchanged: false. Else stores v limited to 0..1, re-lays the box out and says true.
    virtual bool SetValue(float v);
    virtual float GetPageFraction() = 0;
    virtual float GetStepFraction() = 0;
    virtual bool UsesNormalWheelDirection(int direction) = 0;
    virtual bool IsVertical() = 0;
    // The sign a notch of the wheel axis takes before it is accumulated: 1 (a notch turned down,
    // +1, lowers the value, as a slider steps down); a scroll bar moves the other way on the
    // vertical wheel, so that turning it down scrolls towards the content's end.
    virtual float WheelSign(int) { return 1.0f; }

    // The handle's offset from the start of the content.
    int64_t GetHandleStart();
    // The length left after the handle as laid out.
    int64_t GetLengthAfterHandle();
    // pixels / track length; 1 on an empty track.
    float PixelsToFraction(int64_t pixels);
    // track length x f, rounded halves away from zero.
    int64_t FractionToPixels(float f);
    // Drops the pending motion that pushes against the end the value stands at.
    void ResetDragIfAtEnd();
    // Takes the pending wheel delta of one axis of the scroll gesture; whether it was applied.
    bool Step(int wheelAxis);
    bool OnWheel(WidgetWindow* window);

    ControlFunctionW<ScrollingSplitController> wheelHandler{this, &ScrollingSplitController::OnWheel};
};

// x rounded to the nearest integer, halves away from zero (as pixels from fractions are).
int64_t round_half_away(double x);
