// The scroll container: which bars appear and how long they are, the content's shift from the
// bar values (halves away from zero), keeping a child in view across layout passes until the
// user scrolls, the wheel (the vertical wheel drives a lone horizontal bar), presses on the
// track, drags past an end, pan gestures, the fade widths that follow the scroll position, and
// what the container leaves behind when it or a kept child goes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/sized_box.h"

using namespace controltest;

namespace {

constexpr int64_t kBar = 10;  // the container's extent: the bars' thickness

// A column of rows of a fixed size each, the scrolled content.
struct Rows {
    Rows(int count, Point rowSize) {
        for (int i = 0; i < count; ++i) Add(rowSize);
    }
    SizedBox* Add(Point s) {
        rows.push_back(std::make_unique<SizedBox>(s, s));
        column.AddChild(rows.back().get());
        return rows.back().get();
    }
    OrderedMultiBox column{1};
    std::vector<std::unique_ptr<SizedBox>> rows;
};

struct ScrollRig : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        scrollGesture = ScrollGesture{};
        style.SetExtent(kBar);
        style.SetOffsets(0, 0);  // the container may be smaller than its content
        fade.SetSpacing(20, 20);
    }
    void TearDown() override {
        if (scroll) root.RemoveChild(scroll.get());
        scroll.reset();
        scrollGesture = ScrollGesture{};
        ControlRig::TearDown();
    }
    // The container over content, in a window of the viewport's size.
    void Build(Box* content, Point viewport, SizeStyle* fade = nullptr) {
        scroll = std::make_unique<ScrollableBox>(&sources, content, 0);
        scroll->SetSizeStyle(&style);
        if (fade) scroll->ApplyStyle(fade);
        root.AddChild(scroll.get());
        Open(viewport);
        ASSERT_EQ(scroll->contentSize, viewport);
    }
    void PointAt(Point p) {
        window.pointerPosition = p;
        window.DispatchMessage(MSG_POINTER_MOVE);
    }
    int64_t OffsetY() const { return scroll->content->contentOffset.y; }
    const int64_t* Fades() const {
        static int64_t f[4];
        const SizeStyle& s = scroll->fader.ownStyle;
        f[0] = s.borderLeft, f[1] = s.borderRight, f[2] = s.borderTop, f[3] = s.borderBottom;
        return f;
    }

    // The styles outlive the container, as the window's do.
    SizeStyle style;
    SizeStyle fade;
    std::unique_ptr<ScrollableBox> scroll;
};

TEST_F(ScrollRig, ContentThatFitsShowsNoBarsAndNoFade) {
    Rows rows(2, Point{100, 20});
    Build(&rows.column, Point{200, 100}, &fade);
    EXPECT_FALSE(scroll->scrollNeeded[0]);
    EXPECT_FALSE(scroll->scrollNeeded[1]);
    EXPECT_TRUE(scroll->horizontal.hidden);
    EXPECT_TRUE(scroll->vertical.hidden);
    EXPECT_TRUE(scroll->corner.hidden);
    EXPECT_EQ(scroll->scrollOffsets, (Point{0, 0}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Fades()[i], 0) << i;
    // A fader of zero widths is hidden: it neither draws nor holds damage.
    EXPECT_TRUE(scroll->faderShown);
    EXPECT_TRUE(scroll->fader.hidden);
    EXPECT_TRUE(scroll->fader.damageRect.IsEmpty());
}

TEST_F(ScrollRig, AWideContentGetsTheHorizontalBarAloneAndTheVerticalWheelDrivesIt) {
    Rows rows(2, Point{300, 20});
    Build(&rows.column, Point{200, 100});
    ASSERT_TRUE(scroll->scrollNeeded[0]);
    ASSERT_FALSE(scroll->scrollNeeded[1]);
    Scrollbar& bar = scroll->horizontal;
    EXPECT_FALSE(bar.hidden);
    EXPECT_TRUE(scroll->vertical.hidden);
    EXPECT_TRUE(scroll->corner.hidden);
    // The whole viewport's length, along the bottom edge.
    EXPECT_EQ(bar.size, (Point{200, kBar}));
    EXPECT_EQ(bar.offset, (Point{0, 100 - kBar}));
    EXPECT_FLOAT_EQ(bar.pageFraction, 200.0f / 300.0f);
    // One notch of the vertical wheel (turned down) over the content.
    PointAt(Point{50, 10});
    ASSERT_TRUE(window.DispatchScroll(0.0f, 1.0f));
    const float v = 0.2f * bar.pageFraction;
    EXPECT_FLOAT_EQ(bar.value, v);
    EXPECT_EQ(rows.column.contentOffset.x, std::lround(v * -100.0));
    EXPECT_EQ(scroll->scrollOffsets.x, rows.column.contentOffset.x);
    EXPECT_EQ(rows.column.contentOffset.y, 0);
    // Away from the container the wheel is not taken.
    PointAt(Point{250, 50});
    EXPECT_FALSE(window.DispatchScroll(0.0f, 1.0f));
}

TEST_F(ScrollRig, TwoBarsAreShortenedAndTheCornerFillsTheSquareBetweenThem) {
    Rows rows(10, Point{300, 30});
    Build(&rows.column, Point{200, 100});
    ASSERT_TRUE(scroll->scrollNeeded[0] && scroll->scrollNeeded[1]);
    EXPECT_EQ(scroll->horizontal.size, (Point{200 - kBar, kBar}));
    EXPECT_EQ(scroll->horizontal.offset, (Point{0, 100 - kBar}));
    EXPECT_EQ(scroll->vertical.size, (Point{kBar, 100 - kBar}));
    EXPECT_EQ(scroll->vertical.offset, (Point{200 - kBar, 0}));
    EXPECT_FALSE(scroll->corner.hidden);
    EXPECT_EQ(scroll->corner.size, (Point{kBar, kBar}));
    EXPECT_EQ(scroll->corner.offset, (Point{200 - kBar, 100 - kBar}));
    EXPECT_FLOAT_EQ(scroll->vertical.pageFraction, 100.0f / 300.0f);
    // Each thumb is its page fraction of its bar's content length.
    const Insets in = scroll->vertical.GetInsets();
    const int64_t length = 100 - kBar - in.top - in.bottom;
    EXPECT_EQ(scroll->vertical.thumb.size.y, std::lround(length / 3.0));
}

TEST_F(ScrollRig, ValueToOffsetRoundsHalvesAwayFromZero) {
    Rows rows(1, Point{100, 201});  // a range of 101 pixels
    Build(&rows.column, Point{200, 100});
    struct Case {
        float value;
        int64_t offset;
    };
    const Case cases[] = {{0.5f, -51}, {1.0f, -101}, {0.0f, 0}, {1.0f / 101.0f, -1}, {2.0f, -101}};
    for (const Case& c : cases) {
        scroll->SetScrollFractions(0.0f, c.value);
        EXPECT_EQ(OffsetY(), c.offset) << c.value;
        EXPECT_EQ(scroll->scrollOffsets.y, c.offset);
    }
    // The rows move with the shift: the row's top lies above the viewport.
    scroll->SetScrollFractions(0.0f, 0.5f);
    EXPECT_EQ(rows.rows[0]->position.y, scroll->position.y - 51);
}

TEST_F(ScrollRig, ScrollChildIntoViewMovesAsLittleAsNeeded) {
    Rows rows(10, Point{100, 20});  // 200 pixels in a viewport of 100
    SizedBox* tall = rows.Add(Point{100, 150});
    Build(&rows.column, Point{200, 100});
    struct Case {
        const char* what;
        Box* child;
        int64_t before;  // offset before the request
        int64_t after;
    };
    const Case cases[] = {
        {"visible child", rows.rows[2].get(), 0, 0},
        {"visible child, scrolled", rows.rows[4].get(), -30, -30},
        {"below: its bottom meets the viewport's", rows.rows[7].get(), 0, -(160 - 100)},
        {"above: its top meets the viewport's", rows.rows[1].get(), -100, -20},
        {"taller than the viewport: its top", tall, 0, -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->ReleaseChildScroll(scroll->scrollTarget);
        const int64_t range = 350 - 100;
        scroll->SetScrollFractions(0.0f, static_cast<float>(c.before) / static_cast<float>(-range));
        Paint();
        ASSERT_EQ(OffsetY(), c.before);
        c.child->ScrollIntoView();
        EXPECT_EQ(scroll->scrollTarget, c.child);
        Paint();
        EXPECT_EQ(OffsetY(), c.after);
    }
}

TEST_F(ScrollRig, PageTargetsAlignTheirStartAndOtherModesScrollToTheTop) {
    Rows rows(10, Point{100, 20});
    Build(&rows.column, Point{200, 100});
    struct Case {
        int32_t mode;
        int row;
        int64_t before, after;
    };
    const Case cases[] = {{0, 2, 0, -40}, {0, 7, 0, -100}, {0, 1, -60, -20}, {5, 4, -60, 0}, {-1, 9, -30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.row);
        scroll->SetScrollTarget(nullptr, 0);
        scroll->SetScrollFractions(0.0f, static_cast<float>(c.before) / -100.0f);
        Paint();
        ASSERT_EQ(OffsetY(), c.before);
        scroll->SetScrollTarget(rows.rows[static_cast<size_t>(c.row)].get(), c.mode);
        Paint();
        EXPECT_EQ(OffsetY(), c.after);
    }
}

TEST_F(ScrollRig, ATargetStaysInViewAsTheContentGrowsUntilTheUserScrolls) {
    Rows rows(10, Point{100, 20});
    Build(&rows.column, Point{200, 100});
    SizedBox* target = rows.rows[7].get();
    auto bottom_in_view = [&] { return target->position.y + target->size.y - scroll->position.y; };
    target->ScrollIntoView();
    Paint();
    ASSERT_EQ(bottom_in_view(), 100);
    // Rows above it grow twice: each layout pass keeps the target's bottom at the viewport's.
    for (int64_t h : {50, 90}) {
        rows.rows[0]->Resize(Point{100, h}, Point{100, h});
        Paint();
        EXPECT_EQ(bottom_in_view(), 100) << h;
        EXPECT_EQ(scroll->scrollTarget, target);
    }
    // A wheel notch releases the target; later growth keeps the content's pixel position.
    window.pointerPosition = Point{50, 50};
    ASSERT_TRUE(window.DispatchScroll(0.0f, -1.0f));
    EXPECT_EQ(scroll->scrollTarget, nullptr);
    Paint();
    const int64_t offset = OffsetY();
    const int64_t bottom = bottom_in_view();
    EXPECT_LT(bottom, 100 + 1 + 20);  // the notch moved it down, by at most a fifth of the page
    rows.rows[9]->Resize(Point{100, 80}, Point{100, 80});
    Paint();
    EXPECT_EQ(OffsetY(), offset);
    EXPECT_EQ(bottom_in_view(), bottom);
}

TEST_F(ScrollRig, ATrackPressCentresTheThumbOnThePressedPoint) {
    Rows rows(1, Point{100, 400});
    Build(&rows.column, Point{200, 100});
    Scrollbar& bar = scroll->vertical;
    const int64_t h = bar.thumb.size.y;
    ASSERT_GT(h, 0);
    const Rect track = bar.clipRect;
    const int64_t x = (track.left + track.right) / 2;
    struct Case {
        int64_t y;
        int64_t thumbTop;  // where the thumb's top should come
    };
    const Case cases[] = {
        {track.top + 60, track.top + 60 - h / 2},
        {track.top + 40, track.top + 40 - h / 2},
        {track.bottom - 1, track.bottom - h},  // clamped at the end
        {track.top, track.top},                // and at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        PointAt(Point{x, c.y});
        // Off the thumb, inside the track.
        ASSERT_FALSE(point_in_rect(bar.handleRect, window.pointerPosition) && c.y != track.top);
        ASSERT_TRUE(window.DispatchMessage(MSG_LEFT_DOWN));
        window.DispatchMessage(MSG_LEFT_UP);
        Paint();
        // Floor of the handle position: at most one pixel short of the exact centre.
        EXPECT_LE(std::abs(bar.thumb.position.y - c.thumbTop), 1);
        EXPECT_EQ(OffsetY(), std::lround(bar.value * -300.0));
    }
}

TEST_F(ScrollRig, DraggingTheThumbPastTheEndWaitsForThePointerToComeBack) {
    Rows rows(1, Point{100, 300});
    Build(&rows.column, Point{200, 100});
    Scrollbar& bar = scroll->vertical;
    const Rect thumb = bar.thumb.outerRect;
    const Point grab{(thumb.left + thumb.right) / 2, thumb.top + 2};
    PointAt(grab);
    ASSERT_TRUE(window.DispatchMessage(MSG_LEFT_DOWN));
    const int64_t track = bar.GetTrackLength();
    auto drag_to = [&](int64_t y) {
        window.pointerPosition = Point{grab.x, y};
        ASSERT_TRUE(window.DispatchMessage(MSG_LEFT_DRAG));
    };
    drag_to(grab.y + track + 30);  // 30 pixels past the end
    EXPECT_EQ(bar.value, 1.0f);
    EXPECT_EQ(OffsetY(), -200);
    drag_to(grab.y + track + 10);  // coming back, still beyond where the thumb stopped
    EXPECT_EQ(bar.value, 1.0f);
    EXPECT_EQ(OffsetY(), -200);
    drag_to(grab.y + track - 10);  // past the grab point: the thumb follows again
    EXPECT_LT(bar.value, 1.0f);
    EXPECT_NEAR(bar.value, 1.0f - 10.0f / static_cast<float>(track), 1e-5f);
    window.DispatchMessage(MSG_LEFT_UP);
}

TEST_F(ScrollRig, FadeWidthsFollowTheScrollPosition) {
    Rows rows(1, Point{100, 300});  // a range of 200
    Build(&rows.column, Point{200, 100}, &fade);
    ASSERT_FALSE(scroll->fader.hidden);
    EXPECT_EQ(scroll->fader.size, (Point{200, 100}));
    struct Case {
        int64_t scrolled;  // pixels scrolled down
        int64_t top, bottom;
    };
    const Case cases[] = {{0, 0, 20}, {5, 5, 20}, {20, 20, 20}, {50, 20, 20}, {193, 20, 7}, {200, 20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scrolled);
        scroll->SetScrollFractions(0.0f, static_cast<float>(c.scrolled) / 200.0f);
        ASSERT_EQ(OffsetY(), -c.scrolled);
        EXPECT_EQ(Fades()[2], c.top);
        EXPECT_EQ(Fades()[3], c.bottom);
        EXPECT_EQ(Fades()[0], 0);  // nothing hidden to the left or right
        EXPECT_EQ(Fades()[1], 0);
    }
    // A target is kept in view clear of the fades: its bottom stops a fade's length above the edge.
    scroll->SetScrollFractions(0.0f, 0.0f);
    Rows more(10, Point{100, 20});
    scroll.reset();
    Build(&more.column, Point{200, 100}, &fade);
    more.rows[6]->ScrollIntoView();  // 120..140
    Paint();
    EXPECT_EQ(OffsetY(), -(140 + 20 - 100));
}

TEST_F(ScrollRig, PanGesturesMoveTheContentWithThePanPosition) {
    Rows rows(1, Point{100, 300});
    Build(&rows.column, Point{200, 100});
    scroll->SetScrollFractions(0.0f, 0.25f);  // 50 scrolled
    PointAt(Point{50, 50});
    window.panPosition = Point{50, 60};
    // The pan start needs the hovered container: routing makes it hovered on the way.
    ASSERT_TRUE(window.DispatchMessage(MSG_PAN_START));
    window.panPosition = Point{50, 30};  // moved 30 up
    ASSERT_TRUE(window.DispatchMessage(MSG_PAN_MOVE));
    EXPECT_EQ(OffsetY(), -80);
    EXPECT_FALSE(window.DispatchMessage(MSG_PAN_END));
    window.panPosition = Point{50, 0};
    EXPECT_FALSE(window.DispatchMessage(MSG_PAN_MOVE));  // no pan in progress
    EXPECT_EQ(OffsetY(), -80);
}

TEST_F(ScrollRig, TheContentOutlivesItsContainerAndAKeptChildItsBranch) {
    Rows rows(10, Point{100, 20});
    auto inner = std::make_unique<OrderedMultiBox>(1);
    auto leaf = std::make_unique<SizedBox>(Point{100, 20}, Point{100, 20});
    inner->AddChild(leaf.get());
    rows.column.AddChild(inner.get());
    Build(&rows.column, Point{200, 100});
    leaf->ScrollIntoView();
    ASSERT_EQ(scroll->scrollTarget, leaf.get());
    // The branch leaves the content, then the kept child goes: the container forgets it.
    rows.column.RemoveChild(inner.get());
    EXPECT_EQ(scroll->scrollTarget, leaf.get());
    leaf.reset();
    EXPECT_EQ(scroll->scrollTarget, nullptr);
    Paint();
    root.RemoveChild(scroll.get());
    scroll.reset();
    EXPECT_EQ(rows.column.parent, nullptr);
    EXPECT_EQ(rows.column.children.size(), 10u);
}

TEST_F(ScrollRig, AContainerOffThePointerGivesUpItsBarsWheelGestureAndABarLightsItsThumb) {
    Rows rows(1, Point{100, 300});
    Build(&rows.column, Point{200, 100});
    // A gesture that one of its bars took, the pointer now elsewhere: the axis is let go.
    scrollGesture.target[1] = &scroll->vertical;
    scrollGesture.target[0] = &root;
    window.hoveredBox = nullptr;
    window.cursorBox = nullptr;
    EXPECT_FALSE(scroll->OnWheel(&window));
    EXPECT_EQ(scrollGesture.target[1], nullptr);
    EXPECT_EQ(scrollGesture.target[0], &root);  // another box's hold stays
    scrollGesture = ScrollGesture{};
    // Over the vertical bar the thumb shows the hover look; the bar's own wheel takes the notch.
    Scrollbar& bar = scroll->vertical;
    PointAt(Point{(bar.outerRect.left + bar.outerRect.right) / 2, bar.outerRect.bottom - 2});
    EXPECT_TRUE(bar.thumb.stateBits & STATE_HOVER);
    ASSERT_TRUE(window.DispatchScroll(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(bar.value, 0.2f * bar.pageFraction);
    PointAt(Point{20, 20});
    EXPECT_FALSE(bar.thumb.stateBits & STATE_HOVER);
}

TEST(ScrollbarTest, PageAndStepFractions) {
    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources;
    sources.metrics = &metrics;
    sources.theme = &theme;
    Scrollbar bar(&sources, 1, nullptr);
    EXPECT_EQ(bar.GetPageFraction(), 1.0f);
    EXPECT_EQ(bar.GetStepFraction(), 0.2f);
    bar.SetPageFraction(0.25f);
    EXPECT_EQ(bar.GetPageFraction(), 0.25f);
    EXPECT_TRUE(bar.IsVertical());
    EXPECT_EQ(bar.selected, &bar.thumb);
}

}  // namespace
