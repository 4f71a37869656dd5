#pragma once
// ScrollableBox shows one content box through a viewport of its own size and scrolls it on
// either axis. A scroll bar appears only on an axis where the content is larger than the
// viewport; the wheel and pan gestures move the content; a fader can soften the edges behind
// which more content lies; and a child can ask to be kept in view (Box::ScrollChildIntoView),
// which the container honours at every layout pass until the user scrolls. Scrollbar is the bar
// with its thumb: a ScrollingSplitController whose value 0..1 is the scroll position (0 shows
// the content's start, 1 its end).
//
// Children, in drawing order: the content, the fader, the horizontal bar, the vertical bar and
// the corner square between the two bars. The content box is not owned.
#include <cstdint>

#include "gui/controls/fader_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/split_controller.h"

class ScrollableBox;
struct VisualSources;

class Scrollbar : public OverlayBox, public ScrollingSplitController {
public:
    // axis 0: horizontal, 1: vertical.
    Scrollbar(VisualSources* sources, uint8_t axis, ScrollableBox* owner);

    // Unchanged: nothing; else stored and the thumb re-laid out.
    void SetPageFraction(float f);
    // The controller's SetValue; a change releases the owner's scroll target and scrolls it.
    bool SetValue(float v) override;

    // ---- controller ----
    void UpdateHandleRect() override;
    bool OnDrag() override;
    bool OnDragEnd(bool) override { return true; }
    int64_t GetHandleOffset() override;
    int64_t GetHandleLength() override;
    void ApplyWheelStep() override;
    void JumpToPressedPosition() override;
    float GetPageFraction() override;
    float GetStepFraction() override;
    bool UsesNormalWheelDirection(int) override { return true; }
    // The vertical wheel turned down (+1) scrolls towards the end (the value rises).
    float WheelSign(int wheelAxis) override { return wheelAxis == 1 ? -1.0f : 1.0f; }
    bool IsVertical() override { return SplitController::axis != 0; }

    // ---- Box ----
    void UpdateHover(WidgetWindow* window) override;
    bool UpdateContentRect(bool tellParent) override;
    void ArrangeChildren(bool relayout) override;
    void PositionChildren() override;

    ScrollableBox* owner;
    float pageFraction = 1.0f;  // visible divided by full size
    Box thumb;

private:
    // The base SetValue; on a change the owner's target is released and the owner scrolls.
    bool MoveValue(float v);
};

class ScrollableBox : public Box {
public:
    // flag is kept for the creator; nothing here reads it.
    ScrollableBox(VisualSources* sources, Box* content, uint8_t flag);
    // Destroys the corner, the bars and the fader; the content only leaves.
    ~ScrollableBox() override;

    // The fade lengths come from the style's spacing (x for the left and right edges, y for the
    // top and bottom); the first style shows the fader.
    void ApplyStyle(SizeStyle* fadeStyle);
    // Keeps child in view at every layout pass: mode 0 aligns its start, 1 moves as little as
    // needed, any other scrolls to the start. Pages use mode 0.
    void SetScrollTarget(Box* child, int32_t mode);
    void SetScrollFractions(float x, float y);
    // Moves the content to the bars' values and sets the fade widths.
    void ApplyScroll();
    // The bars' values from the content's pixel position (which then stays where it is).
    void RederiveValues();
    void KeepTargetInView();
    // The size the content took when offered the viewport; zero while it is hidden.
    Point FullSize() const;

    // A box being destroyed stops being any container's scroll target.
    static void ForgetTarget(Box* box);

    // ---- Box ----
    void ScrollChildIntoView(Box* child) override;
    void ReleaseChildScroll(Box* child) override;
    void OnExtentChanged() override;
    // The content leaving (or being destroyed) leaves the container without content.
    bool RemoveChild(Box* child) override;
    bool ComputeHidden() override;
    void MeasureChildren() override;
    void ArrangeChildren(bool keepPixelPosition) override;
    void PositionChildren() override;
    Point GetMinContentSize() override { return minContent; }
    Point GetPreferredContentSize() override { return preferredContent; }

    // ---- handlers ----
    bool OnWheel(WidgetWindow* window);
    bool OnPanStart(WidgetWindow* window);
    bool OnPanEnd();
    bool OnPanMove();

    Box* content;
    uint8_t flag;
    bool faderShown = false;
    int64_t fadeWidths[4] = {};  // left, right, top, bottom: the fade lengths
    FaderBox fader;
    Scrollbar horizontal;
    Scrollbar vertical;
    Scrollbar* bars[2];
    Box corner;
    bool scrollNeeded[2] = {false, false};
    Box* scrollTarget = nullptr;
    int32_t targetMode = 0;
    Point minContent;
    Point preferredContent;
    Point scrollOffsets;  // the content's shift on each axis (0 or negative)
    Point panAnchor = kNoPoint;
    Point panStartDistance;
    ControlFunctionW<ScrollableBox> wheelHandler{this, &ScrollableBox::OnWheel};
    ControlFunctionW<ScrollableBox> panStartHandler{this, &ScrollableBox::OnPanStart};
    ControlFunction<ScrollableBox> panMoveHandler{this, &ScrollableBox::OnPanMove};
    ControlFunction<ScrollableBox> panEndHandler{this, &ScrollableBox::OnPanEnd};

private:
    // Sizes the fader to the viewport while it shows a frame.
    void SizeFader();
};
