// The wheel over a main page with a meter bar: while the interface lets the meter bar scroll, a
// wheel step towards the end first collapses the bar (room for the content) and passes what the
// bar cannot take on to the page's scrolling; towards the start the page scrolls back first and
// the bar expands once the content is at its start. Without the flag the wheel only scrolls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/widgets/sized_box.h"
#include "gui/widgets/widget_window.h"

using namespace pagetest;

namespace {

struct MeterGroup : SizeGroup {
    bool IsGroupActive() override { return true; }
    int64_t GetGroupLength() override { return 0; }
};

struct WheelRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        scrollGesture = ScrollGesture{};
    }
    void TearDown() override {
        scrollGesture = ScrollGesture{};
        for (auto& m : meters) menu.RemoveChild(m.get());
        if (tall && tall->parent) tall->parent->RemoveChild(tall.get());
        PageRig::TearDown();
        tall.reset();
    }
    // A shown page: the meter bar with one meter, then content far taller than the window.
    void Build(bool meterBarScroll) {
        navRoot.meterBarScroll = meterBarScroll;
        page = Page("/wheel", 1601, true);
        bar = page->AddMeterBar();
        bar->AddMeterMenu(&menu, &group);
        meters.push_back(visible_box(&content, Point{1, 20}));
        menu.AddChild(meters.back().get());
        bar->AddMember(&group, meters.back().get(), 0, 1.0f);
        tall = std::make_unique<SizedBox>(Point{200, 3000}, Point{200, 3000});
        page->AddPanel(tall.get());
        navigation->NavigateToUrl("/wheel");
        Open(Point{400, 700});
        ASSERT_EQ(Current(), page);
        ASSERT_GT(bar->FullHeight(), 40);
        ASSERT_GT(page->scrollArea.FullSize().y, page->scrollArea.contentSize.y);
    }
    Scrollbar& Bar() { return page->scrollArea.vertical; }
    // One wheel notch (+1, turned down, towards the end; -1 towards the start) over the scroll area's view or
    // its vertical scrollbar; the window lays out again afterwards.
    bool Wheel(float dy, bool overScrollbar = false) {
        const Rect r = overScrollbar ? Bar().outerRect : page->scrollArea.outerRect;
        window.pointerPosition = Point{overScrollbar ? (r.left + r.right) / 2 : r.left + 20, (r.top + r.bottom) / 2};
        window.DispatchMessage(MSG_POINTER_MOVE);
        const bool handled = window.DispatchScroll(0.0f, dy);
        scrollGesture = ScrollGesture{};  // every notch its own gesture
        Paint();
        return handled;
    }
    // The content's scroll position moved by one wheel step of the page.
    float Step() { return Bar().GetStepFraction() * Bar().GetPageFraction(); }
    // Pixels of meter bar per wheel step.
    int64_t PixelsPerStep() {
        return round_half_away(static_cast<double>(bar->GetCollapse() + bar->GetShrinkable() + Bar().GetTrackLength()) *
                               Bar().GetPageFraction() * Bar().GetStepFraction());
    }
    // As the wheel does it: a forced layout pass, so that the bar's old height is no room to
    // give back.
    void Collapse(int64_t n) {
        bar->SetCollapse(n);
        page->ApplySize(page->allocatedSize, true);
        Paint();
        ASSERT_EQ(bar->GetCollapse(), std::min(n, bar->FullHeight()));
    }
    void ScrollTo(float v) {
        Bar().SetValue(v);
        Paint();
    }

    MainPage* page = nullptr;
    MeterBar* bar = nullptr;
    OrderedMultiBox menu{0};
    MeterGroup group;
    std::vector<std::unique_ptr<Box>> meters;
    std::unique_ptr<SizedBox> tall;  // content far taller than the window
};

enum class Start { Expanded, NearlyCollapsed, Collapsed };
enum class Expect { Collapses, CollapsesAndScrolls, Scrolls, Nothing, Expands, ScrollsBack };

struct WheelCase {
    const char* id;  // the test name
    const char* name;
    bool flag;
    Start start;
    float position;  // the scroll position before the notch
    float dy;
    bool overScrollbar;
    Expect expect;
};

struct MeterWheel : WheelRig, ::testing::WithParamInterface<WheelCase> {};

TEST_P(MeterWheel, NotchIsSharedBetweenTheMeterBarAndTheScrolling) {
    const WheelCase& k = GetParam();
    Build(k.flag);
    const int64_t H = bar->FullHeight();
    if (k.flag) {
        EXPECT_EQ(bar->collapse, 0);  // the flag starts the bar collapsible, at full height
        const int64_t e = PixelsPerStep();
        ASSERT_GT(e, 4);
        ASSERT_LT(e, H);
        if (k.start == Start::NearlyCollapsed) Collapse(H - e / 2);
        if (k.start == Start::Collapsed) Collapse(H);
    } else {
        EXPECT_EQ(bar->collapse, -1);
    }
    ScrollTo(k.position);
    const int64_t c0 = bar->GetCollapse();
    const float p0 = Bar().value;
    const int64_t e = k.flag ? PixelsPerStep() : 0;
    const float step = Step();
    const bool handled = Wheel(k.dy, k.overScrollbar);
    const int64_t c1 = bar->GetCollapse();
    const float p1 = Bar().value;
    const float tolerance = 1e-5f;
    switch (k.expect) {
        case Expect::Collapses:
            EXPECT_TRUE(handled);
            EXPECT_EQ(c1, c0 + e);
            EXPECT_NEAR(p1, p0, tolerance);
            break;
        case Expect::CollapsesAndScrolls:
            EXPECT_TRUE(handled);
            EXPECT_EQ(c1, H);
            // Half the notch was left for the scrolling: more than none, less than a step.
            EXPECT_GT(p1 - p0, 0.2f * step);
            EXPECT_LT(p1 - p0, 0.8f * step);
            break;
        case Expect::Scrolls:
            EXPECT_TRUE(handled);
            EXPECT_EQ(c1, c0);
            EXPECT_NEAR(p1 - p0, step, tolerance);
            break;
        case Expect::Nothing:
            EXPECT_EQ(c1, c0);
            EXPECT_NEAR(p1, p0, tolerance);
            break;
        case Expect::Expands:
            EXPECT_TRUE(handled);
            EXPECT_EQ(c1, std::max<int64_t>(0, c0 - e));
            EXPECT_LT(c1, c0);
            EXPECT_NEAR(p1, 0.0f, tolerance);
            break;
        case Expect::ScrollsBack:
            EXPECT_TRUE(handled);
            EXPECT_EQ(c1, c0);
            EXPECT_NEAR(p0 - p1, step, tolerance);
            break;
    }
    EXPECT_EQ(page->wheelRemainder, 0.0f);
}

const WheelCase kCases[] = {
    {"FlagOff", "flag off: only scrolls", false, Start::Expanded, 0.0f, 1.0f, false, Expect::Scrolls},
    {"Collapsible", "collapsible: the bar takes the whole notch", true, Start::Expanded, 0.0f, 1.0f, false, Expect::Collapses},
    {"CollapsibleOverScrollbar", "collapsible, over the scrollbar", true, Start::Expanded, 0.0f, 1.0f, true, Expect::Collapses},
    {"RemainderScrolls", "nearly collapsed: the rest scrolls", true, Start::NearlyCollapsed, 0.0f, 1.0f, false,
     Expect::CollapsesAndScrolls},
    {"FullyCollapsed", "fully collapsed: scrolls", true, Start::Collapsed, 0.0f, 1.0f, false, Expect::Scrolls},
    {"FullyCollapsedOverScrollbar", "fully collapsed, over the scrollbar: scrolls", true, Start::Collapsed, 0.0f, 1.0f,
     true, Expect::Scrolls},
    {"FullyCollapsedAtEnd", "fully collapsed at the end: nothing", true, Start::Collapsed, 1.0f, 1.0f, false, Expect::Nothing},
    {"FullyExpandedAtStart", "fully expanded at the start: nothing", true, Start::Expanded, 0.0f, -1.0f, false, Expect::Nothing},
    {"Expands", "collapsed at the start: expands", true, Start::Collapsed, 0.0f, -1.0f, false, Expect::Expands},
    {"ExpandsOverScrollbar", "collapsed at the start, over the scrollbar", true, Start::Collapsed, 0.0f, -1.0f, true, Expect::Expands},
    {"ScrollsBackFirst", "collapsed further down: scrolls back first", true, Start::Collapsed, 0.5f, -1.0f, false, Expect::ScrollsBack},
};

INSTANTIATE_TEST_SUITE_P(Cases, MeterWheel, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WheelCase>& i) { return std::string(i.param.id); });

// Another scroller that owns the gesture keeps it: the page neither collapses nor scrolls.
TEST_F(WheelRig, AGestureOwnedElsewhereIsLeftAlone) {
    Build(true);
    Box other;
    const Rect r = page->scrollArea.outerRect;
    window.pointerPosition = Point{r.left + 20, (r.top + r.bottom) / 2};
    window.DispatchMessage(MSG_POINTER_MOVE);
    scrollGesture.target[1] = &other;
    window.DispatchScroll(0.0f, 1.0f);
    EXPECT_EQ(scrollGesture.target[1], &other);
    scrollGesture = ScrollGesture{};
    Paint();
    EXPECT_EQ(bar->GetCollapse(), 0);
    EXPECT_EQ(Bar().value, 0.0f);
}

}  // namespace
