// The drag-handle controllers: pixel and fraction conversions, value limits, jumps, the screen
// splitter's gap (its limits, a drag past an end that waits for the pointer, a hidden part, an
// empty track) and the selector box that shows one child at a time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/pages/interface_base.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/screen_splitter.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/sized_box.h"
#include "gui/widgets/split_controller.h"
#include "gui/widgets/widget_window.h"

namespace {

// The least scrolling controller: a horizontal track of the box's width with a handle of a given
// length at the value.
class TestTrack : public Box, public ScrollingSplitController {
public:
    explicit TestTrack(int64_t handle) : ScrollingSplitController(this, 0), handleLength(handle) {}
    void UpdateHandleRect() override {}
    bool OnDrag() override { return true; }
    bool OnDragEnd(bool) override { return true; }
    int64_t GetHandleOffset() override { return GetHandlePosition(); }
    int64_t GetHandleLength() override { return handleLength; }
    void ApplyWheelStep() override {}
    void JumpToPressedPosition() override { ++jumps; }
    float GetPageFraction() override { return 1.0f; }
    float GetStepFraction() override { return 1.0f; }
    bool UsesNormalWheelDirection(int) override { return false; }
    bool IsVertical() override { return false; }
    int64_t handleLength;
    int jumps = 0;
};

TEST(ScrollingSplitControllerTest, PixelsAndFractions) {
    TestTrack t(0);
    t.allocatedSize = Point{5, 10};
    ASSERT_EQ(t.GetTrackLength(), 5);
    struct Case {
        float fraction;
        int64_t pixels;
    };
    const Case cases[] = {{0.5f, 3}, {-0.5f, -3}, {0.1f, 1}, {0.3f, 2}, {1.0f, 5}, {0.0f, 0}};  // halves away from zero
    for (const Case& c : cases) EXPECT_EQ(t.FractionToPixels(c.fraction), c.pixels) << c.fraction;
    EXPECT_FLOAT_EQ(t.PixelsToFraction(2), 0.4f);
    t.allocatedSize = Point{7, 10};
    t.handleLength = 7;  // nothing left to move on
    EXPECT_EQ(t.GetTrackLength(), 0);
    EXPECT_EQ(t.PixelsToFraction(3), 1.0f);
}

TEST(ScrollingSplitControllerTest, SetValueLimitsAndReportsChanges) {
    TestTrack t(0);
    t.allocatedSize = Point{100, 10};
    EXPECT_TRUE(t.SetValue(1.5f));
    EXPECT_EQ(t.value, 1.0f);
    EXPECT_TRUE(t.SetValue(1.5f));  // clamped to what it already was: still true
    t.layoutLevel = 0;
    EXPECT_FALSE(t.SetValue(1.0f));
    EXPECT_EQ(t.layoutLevel, 0);  // no relayout for an unchanged value
    EXPECT_TRUE(t.SetValue(-2.0f));
    EXPECT_EQ(t.value, 0.0f);
    EXPECT_EQ(t.GetHandlePosition(), 0);
    t.SetValue(0.255f);
    EXPECT_EQ(t.GetHandlePosition(), 25);  // rounded down
}

TEST(ScrollingSplitControllerTest, APressJumpsAndAZeroFreeLengthTargetsTheEnd) {
    InterfaceBase root;
    WidgetWindow window;
    window.SetRoot(&root);
    TestTrack t(10);
    root.AddChild(&t);
    t.ApplySize(Point{110, 10}, false);
    t.clipRect = Rect{0, 110, 0, 10};
    t.handleRect = Rect{0, 10, 0, 10};
    window.pointerPosition = Point{80, 5};
    window.hoveredBox = &t;
    // The handle centres on the pressed place: (80 - 5) / (110 - 10).
    EXPECT_TRUE(t.BeginDrag(&window));
    EXPECT_FLOAT_EQ(t.accumulator, 0.75f);
    EXPECT_EQ(t.dragOffset, 75);
    EXPECT_EQ(t.jumps, 1);
    EXPECT_TRUE(t.DragInProgress());
    EXPECT_TRUE(t.OnRelease());
    EXPECT_FALSE(t.OnRelease());  // a release without a press is not handled
    // Outside the clip: nothing.
    window.pointerPosition = Point{200, 5};
    EXPECT_FALSE(t.BeginDrag(&window));
    // A clip no longer than the handle: the target is the end.
    t.clipRect = Rect{0, 10, 0, 10};
    t.handleRect = Rect{};
    window.pointerPosition = Point{3, 5};
    EXPECT_TRUE(t.BeginDrag(&window));
    EXPECT_EQ(t.accumulator, 1.0f);
    window.hoveredBox = nullptr;
    root.RemoveChild(&t);
}

// ---- ScreenSplitter ----

struct SplitRig : ::testing::Test {
    void SetUp() override {
        style.SetSpacing(4, 4);
        style.SetExtent(3);
        splitter = std::make_unique<ScreenSplitter>(nullptr, 0);
        splitter->SetSizeStyle(&style);
        root.AddChild(splitter.get());
        splitter->AddChild(&first);
        splitter->AddChild(&second);
        window.SetRoot(&root);
    }
    void TearDown() override {
        window.hoveredBox = window.cursorBox = window.grabBox = nullptr;
        root.RemoveChild(splitter.get());
    }
    void Layout(int64_t width) {
        root.ApplySize(Point{400, 100}, false);
        splitter->ApplySize(Point{width, 20}, false);
    }
    bool At(int64_t x, int message) {
        window.pointerPosition = Point{x, 10};
        return window.DispatchMessage(message);
    }

    InterfaceBase root;
    WidgetWindow window;
    SizeStyle style;
    std::unique_ptr<ScreenSplitter> splitter;
    SizedBox first{Point{20, 5}, Point{50, 5}};
    SizedBox second{Point{30, 5}, Point{80, 5}};
};

TEST_F(SplitRig, TheSecondPartStartsAtItsPreferredLength) {
    Layout(200);
    EXPECT_EQ(splitter->sizedPart, 1);
    // Free length 200 - 30 - 4 - 20 = 146; the sized part may grow by 80 - 30 = 50 at most.
    EXPECT_EQ(splitter->GetTrackLength(), 146);
    EXPECT_EQ(splitter->Maximum(), 50);
    EXPECT_EQ(second.size.x, 80);
    EXPECT_EQ(first.size.x, 116);
    EXPECT_EQ(splitter->handleRect.left, 113);  // the gap 116..120 and 3 pixels either side
    EXPECT_EQ(splitter->handleRect.right, 123);
    // A narrow window: the maximum is the free length.
    Layout(80);
    EXPECT_EQ(splitter->GetTrackLength(), 26);
    EXPECT_EQ(second.size.x, 56);
    EXPECT_EQ(first.size.x, 20);
}

TEST_F(SplitRig, ADragPastTheEndWaitsForThePointerToComeBack) {
    Layout(200);
    first.SetStateBits(STATE_PRESSED, true);
    second.SetStateBits(STATE_PRESSED, true);
    EXPECT_FALSE(At(118, MSG_LEFT_UP));  // no press yet
    At(118, MSG_POINTER_MOVE);
    ASSERT_EQ(window.cursorBox, splitter.get());
    EXPECT_TRUE(At(118, MSG_LEFT_DOWN));
    ASSERT_TRUE(splitter->DragInProgress());
    At(108, MSG_LEFT_DRAG);  // towards the start: the second part is at its maximum already
    EXPECT_EQ(second.size.x, 80);
    At(148, MSG_LEFT_DRAG);
    EXPECT_EQ(second.size.x, 50);
    EXPECT_FALSE(splitter->atMaximum);
    At(400, MSG_LEFT_DRAG);  // far past the end: the second part stops at its minimum
    EXPECT_EQ(second.size.x, 30);
    EXPECT_EQ(first.size.x, 166);
    At(200, MSG_LEFT_DRAG);  // still beyond where the gap stopped
    EXPECT_EQ(second.size.x, 30);
    // The press was 2 pixels into the gap (116); the gap now starts at 166.
    At(168, MSG_LEFT_DRAG);  // the grab point is back where the gap stopped
    EXPECT_EQ(second.size.x, 30);
    At(158, MSG_LEFT_DRAG);
    EXPECT_EQ(second.size.x, 40);
    EXPECT_TRUE(At(158, MSG_LEFT_UP));
    EXPECT_FALSE(first.stateBits & STATE_PRESSED);
    EXPECT_FALSE(second.stateBits & STATE_PRESSED);
    // The dragged split keeps its pixels when the window grows.
    Layout(300);
    EXPECT_EQ(second.size.x, 40);
}

TEST_F(SplitRig, AThirdChildAHiddenPartAndAnEmptyTrack) {
    SizedBox third{Point{5, 5}, Point{5, 5}};
    splitter->AddChild(&third);
    EXPECT_EQ(splitter->children.size(), 2u);
    EXPECT_EQ(third.parent, nullptr);

    // With the second part hidden the first is sized, takes everything and there is no gap.
    second.Hide();
    Layout(200);
    EXPECT_EQ(splitter->sizedPart, 0);
    EXPECT_EQ(first.size.x, 200);
    EXPECT_TRUE(splitter->handleRect.IsEmpty());
    At(118, MSG_POINTER_MOVE);
    At(118, MSG_LEFT_DOWN);
    EXPECT_FALSE(splitter->DragInProgress());
    At(118, MSG_LEFT_UP);
    second.Show();

    // No free length: the value says which end the gap stands at.
    Layout(54);  // 20 + 4 + 30
    EXPECT_EQ(splitter->GetTrackLength(), 0);
    EXPECT_EQ(splitter->value, 0.0f);
    splitter->SetAlignment(DISTRIBUTE_FROM_FIRST);  // packed from the first: the first part is sized
    second.Hide();  // the part is chosen again when the visible count changes
    second.Show();
    Layout(54);
    EXPECT_EQ(splitter->sizedPart, 0);
    EXPECT_EQ(splitter->value, 1.0f);
}

// ---- SelectorBox ----

// A box whose subtree takes Escape and counts it.
struct EscapeCounter : Box {
    EscapeCounter() {
        inner.SetMessageHandler(MSG_ESCAPE, &onEscape);
        AddChild(&inner);
    }
    ~EscapeCounter() override { RemoveChild(&inner); }
    bool Count() {
        ++escapes;
        return true;
    }
    Box inner;
    ControlFunction<EscapeCounter> onEscape{this, &EscapeCounter::Count};
    int escapes = 0;
};

TEST(SelectorBoxTest, OneChildShownAndTheOldOneEscaped) {
    InterfaceBase root;
    SelectorBox must(true);
    root.AddChild(&must);
    EscapeCounter a, b, c;
    must.AddChild(&a);
    must.AddChild(&b);
    must.AddChild(&c);
    EXPECT_EQ(must.selected, &a);
    EXPECT_FALSE(a.hiddenByCode);
    EXPECT_TRUE(b.hiddenByCode);
    EXPECT_TRUE(c.hiddenByCode);
    EXPECT_FALSE(must.Select(nullptr));
    EXPECT_EQ(must.selected, &a);
    EXPECT_FALSE(must.Select(&a));
    EXPECT_EQ(a.escapes, 0);
    EXPECT_TRUE(must.Select(&b));
    EXPECT_EQ(a.escapes, 1);
    EXPECT_TRUE(a.hiddenByCode);
    EXPECT_FALSE(b.hiddenByCode);
    EXPECT_EQ(b.escapes, 0);
    must.RemoveChild(&a);
    must.RemoveChild(&b);
    must.RemoveChild(&c);

    SelectorBox optional(false);
    root.AddChild(&optional);
    EscapeCounter d;
    optional.AddChild(&d);
    EXPECT_EQ(optional.selected, nullptr);
    EXPECT_TRUE(d.hiddenByCode);
    EXPECT_TRUE(optional.Select(&d));
    EXPECT_FALSE(d.hiddenByCode);
    EXPECT_TRUE(optional.Select(nullptr));
    EXPECT_EQ(d.escapes, 1);
    EXPECT_TRUE(d.hiddenByCode);
    EXPECT_EQ(optional.selected, nullptr);
    optional.RemoveChild(&d);
    root.RemoveChild(&must);
    root.RemoveChild(&optional);
}

}  // namespace
