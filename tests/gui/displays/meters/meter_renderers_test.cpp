// The bar-meter renderers painted into a memory draw buffer from real meter parameters: bar
// geometry per orientation and direction, the style colours, ticks, markers, the two-channel
// bands and the resampler's rate and filling meters.
#include "gui/displays/meters/meter_renderers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/analysis_block.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/theme.h"
#include "params/p_status.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// Levels fills the values a case leaves out with this. The level table shows that another negative
// value and NaN draw no bar either. Under style -1, though, a negative secondary value selects a
// state, as the style cases do with -2, -3 and -6.
constexpr float kAbsent = -1.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Where the meters are painted in the window: every coordinate below is relative to it.
constexpr Point kAt{5, 3};

// Cases fill this by position, so the field order matters: Levels{0.3f, 0.6f} sets level and
// secondary and leaves the rest absent.
struct Levels {
    float level = kAbsent, secondary = kAbsent, opposite = kAbsent, indicator = kAbsent, marker = kAbsent;
};

// A test builds a parameter with One or Two, hands it to a renderer, paints that into window and
// reads pixels back with At, Run or BarRun. Parameters and renderers are locals of the tests and
// hold pointers to the theme, the model and the tracks, so these members have to outlive them. The
// fixture is built anew for each test, but the cases within one test share its tracks.
class MeterRenderers : public ::testing::Test {
protected:
    MeterRenderers() {
        theme.backgroundColour = 0x101820;
        theme.Recompute(nullptr);
        for (auto& t : tracks) {
            t = std::make_unique<MeterHistory>();
            t->Clear();
            t->entryInterval.store(-1.0f);  // the meters show the newest entry
        }
    }
    ParamLabels Labels() {
        ParamLabels r;
        make_param_labels_cleared(r, "Level");
        return r;
    }
    // The first four values form one history entry, while the marker travels separately through
    // displayValue. Both must be written for each case, because a marker left over from the case
    // before would otherwise still stand in the shared track.
    static void Feed(MeterHistory& t, const Levels& l) {
        t.Append(l.level, l.secondary, l.opposite, l.indicator, -1.0f);
        t.displayValue.store(l.marker);
    }
    // The order is build, feed, refresh: the refresh is what takes the newest history entry into
    // the parameter, so a renderer painted before it would not see the levels of l. Parameters
    // made here share tracks[0].
    std::unique_ptr<PDisplayOne> One(int32_t scaleType, int32_t range, int32_t start, int32_t label, int32_t tick,
                                     int32_t style, const Levels& l, uint8_t faded = 0) {
        auto p = std::make_unique<PDisplayOne>(&model, model.GetParSet()->TextPool(), 7101, scaleType, range, start,
                                               label, tick, tracks[0].get(), faded, true, style, nullptr, 0, false,
                                               Labels());
        Feed(*tracks[0], l);
        p->RefreshFromEngine(0, 0.0f);
        return p;
    }
    // Channel a goes through tracks[0] and channel b through tracks[1]. The scale is SCALE_NONE
    // with both steps at -1, so the tests see bars without tick lines.
    std::unique_ptr<PDisplayTwo> Two(int32_t range, int32_t style, const Levels& a, const Levels& b) {
        auto p = std::make_unique<PDisplayTwo>(&model, model.GetParSet()->TextPool(), 7102, SCALE_NONE, range, 0, -1,
                                               -1, tracks[0].get(), tracks[1].get(), 0, true, style, "", 4);
        Feed(*tracks[0], a);
        Feed(*tracks[1], b);
        p->RefreshFromEngine(0, 0.0f);
        return p;
    }
    // Paints a renderer of the given content size at kAt into a fresh window.
    template <class R>
    void Paint(R& r, Point s) {
        // The content keeps a border of 5 pixels on the left, 3 above and 4 on the right and
        // below: a content of 100 by 8 gives a window of 109 by 15. Paint that strays over an edge
        // lands in this border, where a test can look for it.
        window.Resize(Point{kAt.x + s.x + 4, kAt.y + s.y + 4});
        // The grey wipes out the previous paint, so a renderer that leaves part of its content
        // untouched shows grey there and not a matching pixel from the case before.
        window.Fill(0xFF777777);
        r.SetSize(s);
        r.Draw(&window, kAt, 0);
    }
    uint32_t At(int64_t x, int64_t y) { return window.Row(kAt.y + y)[kAt.x + x]; }
    // The colour that a fill of c leaves over the meter background (blended fills included).
    uint32_t Over(uint32_t c) {
        // The blend is done by the draw buffer itself on a single pixel, so the expected colour
        // carries the buffer's own rounding and needs no second formula here.
        DrawBufferBase one;
        one.Resize(Point{1, 1});
        one.Fill(meter_detail::background(&theme));
        one.FillRect(0, 0, 1, 1, c);
        return one.Row(0)[0];
    }
    // The along-axis run [first, last] of pixels of one colour on a line; {-1, -1} when none.
    std::pair<int64_t, int64_t> Run(uint32_t colour, int64_t length, bool vertical, int64_t crossAt) {
        // Just the two ends are recorded, so matches at 3 and 9 alone also give {3, 9}. Where the
        // inside of a bar matters, compare pixel by pixel as the level bar test does.
        int64_t first = -1, last = -1;
        for (int64_t a = 0; a < length; ++a)
            if ((vertical ? At(crossAt, a) : At(a, crossAt)) == colour) {
                if (first < 0) first = a;
                last = a;
            }
        return {first, last};
    }
    // The run of a bar on a horizontal line, pixels under a tick or label tick included.
    std::pair<int64_t, int64_t> BarRun(uint32_t bar, int64_t length, int64_t row) {
        // Tick lines are translucent, so a tick over the bar has neither the bar's colour nor the
        // tick's. Both blends are worked out first and accepted as bar. Without them a bar over
        // columns 25 to 49 with a tick at 25 would be reported as starting at 26.
        uint32_t ticked[2];
        const uint32_t marks[2] = {meter_detail::tick(&theme), meter_detail::label_tick(&theme)};
        for (int k = 0; k < 2; ++k) {
            DrawBufferBase one;
            one.Resize(Point{1, 1});
            one.Fill(bar);
            one.FillRect(0, 0, 1, 1, marks[k]);
            ticked[k] = one.Row(0)[0];
        }
        int64_t first = -1, last = -1;
        for (int64_t x = 0; x < length; ++x) {
            const uint32_t v = At(x, row);
            if (v == bar || v == ticked[0] || v == ticked[1]) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return {first, last};
    }
    uint32_t Bg() { return meter_detail::background(&theme); }
    uint32_t Curve() { return meter_detail::curve(&theme); }

    Theme theme;
    Model model;
    std::unique_ptr<MeterHistory> tracks[2];
    DrawBufferBase window;
};

using Span = std::pair<int64_t, int64_t>;
// Equal to what Run and BarRun return when nothing matches, so it serves as the expected value for
// a bar that must not appear.
const Span kNone{-1, -1};

// The level bar of a single meter of length 100 and cross extent 8.
TEST_F(MeterRenderers, LevelBarGeometryByOrientationAndDirection) {
    // A negative range reverses the meter, and the bar then covers what the level leaves. Level
    // 0.25 over 100 pixels is 25 pixels, {0, 24}; reversed, the other 75 pixels are filled, {25,
    // 99}. Vertical positions count from the top, so a bar rising from the bottom ends at 99.
    struct Case {
        const char* what;
        int orientation;
        int32_t range;
        float level;
        Span bar;
    } cases[] = {
        {"level 0 draws no bar", 0, 10, 0.0f, kNone},
        {"beyond the meter: full", 0, 10, 1.2f, {0, 99}},
        {"negative: absent", 0, 10, -0.5f, kNone},
        {"not a number: absent", 0, 10, kNaN, kNone},
        {"horizontal from the left", 0, 10, 0.25f, {0, 24}},
        {"horizontal reversed from the right", 0, -10, 0.25f, {25, 99}},
        {"vertical from the bottom", 1, 10, 0.25f, {75, 99}},
        {"vertical reversed from the top", 1, -10, 0.25f, {0, 74}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With everything but the level absent and no tick steps, the content may hold just two
        // colours, which the pixel loop below relies on.
        auto p = One(SCALE_NONE, c.range, 0, -1, -1, 5, Levels{c.level});
        GUI_PDisplayOne r(&theme, c.orientation, p.get());
        const bool vertical = c.orientation == 1;
        Paint(r, vertical ? Point{8, 100} : Point{100, 8});
        EXPECT_EQ(Run(Curve(), 100, vertical, 4), c.bar);
        // Every pixel of the content is either the bar or the background, across the whole band.
        for (int64_t a = 0; a < 100; ++a)
            for (int64_t x = 0; x < 8; ++x) {
                const uint32_t v = vertical ? At(x, a) : At(a, x);
                ASSERT_TRUE(v == Curve() || v == Bg()) << a << "," << x;
                // ASSERT and not EXPECT, since a wrong bar could fail on hundreds of pixels. The
                // first mismatch ends the whole test, the remaining cases included.
                ASSERT_EQ(v == Curve(), a >= c.bar.first && a <= c.bar.second && c.bar.first >= 0);
            }
        // Nothing outside the content.
        EXPECT_EQ(window.Row(kAt.y - 1)[kAt.x], 0xFF777777u);
        EXPECT_EQ(window.Row(kAt.y)[kAt.x - 1], 0xFF777777u);
    }
}

TEST_F(MeterRenderers, SecondaryOppositeIndicatorAndStyles) {
    const uint32_t second = meter_detail::second_curve(&theme);
    {
        SCOPED_TRACE("secondary beyond the level shows beyond it; at or below the level it does not");
        auto p = One(SCALE_NONE, 10, 0, -1, -1, 5, Levels{0.3f, 0.6f});
        GUI_PDisplayOne r(&theme, 0, p.get());
        Paint(r, Point{100, 8});
        EXPECT_EQ(Run(Curve(), 100, false, 4), (Span{0, 29}));
        EXPECT_EQ(Run(second, 100, false, 4), (Span{30, 59}));
        // Made after the first parameter has been painted, because this adds a newer entry to the
        // same track. Equal values are the boundary case: the level bar covers the secondary one
        // exactly.
        auto q = One(SCALE_NONE, 10, 0, -1, -1, 5, Levels{0.6f, 0.6f});
        GUI_PDisplayOne s(&theme, 0, q.get());
        Paint(s, Point{100, 8});
        EXPECT_EQ(Run(second, 100, false, 4), kNone);
    }
    {
        SCOPED_TRACE("opposite from the far end, indicator in the last tenth at its cross fraction");
        auto p = One(SCALE_NONE, 10, 0, -1, -1, 5, Levels{kAbsent, kAbsent, 0.2f, 0.5f});
        GUI_PDisplayOne r(&theme, 0, p.get());
        Paint(r, Point{100, 10});
        // Row 7 lies below the indicator, which at 0.5 of a height of 10 takes rows 0 to 4, so the
        // opposite bar shows there over plain background: 0.2 of 100 pixels from the far end is
        // {80, 99}.
        const uint32_t contrast = Over(meter_detail::contrast(&theme));
        EXPECT_EQ(Run(contrast, 100, false, 7), (Span{80, 99}));
        // The indicator covers the top five rows of the last ten columns, over the opposite bar.
        const uint32_t over = [&] {
            // Over blends a single colour, so the two layers are stacked here in the order they
            // are painted. Both are translucent, and swapping them would give a different colour.
            DrawBufferBase one;
            one.Resize(Point{1, 1});
            one.Fill(Bg());
            one.FillRect(0, 0, 1, 1, meter_detail::contrast(&theme));
            one.FillRect(0, 0, 1, 1, meter_detail::indicator(&theme));
            return one.Row(0)[0];
        }();
        EXPECT_EQ(Run(over, 100, false, 0), (Span{90, 99}));
        EXPECT_EQ(Run(over, 100, false, 4), (Span{90, 99}));
        EXPECT_EQ(Run(over, 100, false, 5), kNone);
    }
    // Style -1 takes the colour from the state in the secondary value, and state -3 fills the
    // meter even at level 0. Style 34 paints the whole bar in the colour of the zone its level
    // falls in, not in segments: 0.7 gives one middle-zone run from 0 to 69.
    struct StyleCase {
        const char* what;
        int32_t style;
        Levels in;
        uint32_t bar;
        Span span;
    } styles[] = {
        {"state -3: a full bar in red", -1, {0.0f, -3.0f}, 0xFFFF0000u, {0, 99}},
        {"state -2 in green", -1, {0.5f, -2.0f}, 0xFF00FF00u, {0, 49}},
        {"state -6: the bar in the background", -1, {0.5f, -6.0f}, 0, kNone},
        {"zones: low", 34, {0.4f}, 0xFF00D2FFu, {0, 39}},
        {"zones: middle", 34, {0.7f}, 0xFFFF6400u, {0, 69}},
        {"zones: high", 34, {0.9f}, 0xFFFF0000u, {0, 89}},
    };
    for (const StyleCase& c : styles) {
        SCOPED_TRACE(c.what);
        auto p = One(SCALE_NONE, 10, 0, -1, -1, c.style, c.in);
        GUI_PDisplayOne r(&theme, 0, p.get());
        Paint(r, Point{100, 8});
        if (c.span == kNone) {
            // A bar in the background's colour cannot be searched for, so the whole row is
            // compared with the background, and the bar field of that case goes unused.
            for (int64_t x = 0; x < 100; ++x) ASSERT_EQ(At(x, 4), Bg()) << x;
        } else {
            EXPECT_EQ(Run(c.bar, 100, false, 4), c.span);
        }
    }
    {
        SCOPED_TRACE("faded secondary: a strip of a fifth of the height in the faded bar colour");
        auto p = One(SCALE_NONE, 10, 0, -1, -1, 5, Levels{0.5f, 0.8f}, 1);
        GUI_PDisplayOne r(&theme, 0, p.get());
        Paint(r, Point{100, 10});
        // The level bar's colour at alpha 0x99, which is 153 of 255 or 60 %, over the background.
        // The strip has this same colour above the level bar, so it is not blended over the bar. A
        // fifth of the height of 10 makes it rows 0 and 1, and row 2 shows the plain level bar
        // again.
        const uint32_t faded = blend_over(Bg(), (Curve() & 0xFFFFFFu) | 0x99000000u);
        EXPECT_EQ(Run(faded, 100, false, 0), (Span{0, 79}));  // strip, then the secondary bar
        EXPECT_EQ(Run(faded, 100, false, 1), (Span{0, 79}));
        EXPECT_EQ(Run(Curve(), 100, false, 2), (Span{0, 49}));
        EXPECT_EQ(Run(faded, 100, false, 2), (Span{50, 79}));
    }
}

TEST_F(MeterRenderers, TicksFollowTheScaleAndAStepOfZeroMarksNothing) {
    // Lines stand at the inner divisions, not at the ends, so a span of 1 or -1 has none. Span 4
    // over 60 pixels is 15 pixels a unit, giving 15, 30 and 45. On the vertical meter those are
    // the values 3, 2 and 1, so a label step of 2 labels position 30. A value that fits both steps
    // is drawn as a label tick.
    struct Case {
        const char* what;
        int orientation;
        int32_t range, start, label, tick;
        std::vector<int64_t> labels;  // along-axis positions from the left or top
        std::vector<int64_t> ticks;
    } cases[] = {
        {"span 60 from -60: eleven lines, labels at -50 .. -10", 0, 60, -60, 10, 5,
         {10, 20, 30, 40, 50}, {5, 15, 25, 35, 45, 55}},
        {"span 1 draws none", 0, 1, 0, 1, 1, {}, {}},
        {"span -1 draws none", 0, -1, 0, 1, 1, {}, {}},
        {"steps of 0 mark nothing (and never trap)", 0, 60, -60, 0, 0, {}, {}},
        {"a label step of 0 leaves the plain ticks", 0, 4, 0, 0, 1, {}, {15, 30, 45}},
        {"vertical: units fall downwards from the top value", 1, 4, 0, 2, 1, {30}, {15, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No levels at all, so each pixel must be a label tick, a plain tick or background.
        auto p = One(SCALE_PERCENT, c.range, c.start, c.label, c.tick, 5, Levels{});
        GUI_PDisplayOne r(&theme, c.orientation, p.get());
        const bool vertical = c.orientation == 1;
        Paint(r, vertical ? Point{6, 60} : Point{60, 6});
        std::vector<int64_t> labels, ticks;
        const uint32_t labelColour = Over(meter_detail::label_tick(&theme));
        const uint32_t tickColour = Over(meter_detail::tick(&theme));
        for (int64_t a = 0; a < 60; ++a) {
            const uint32_t v = vertical ? At(3, a) : At(a, 3);
            if (v == labelColour) labels.push_back(a);
            else if (v == tickColour) ticks.push_back(a);
            else EXPECT_EQ(v, Bg()) << a;
            // A tick runs across the whole cross extent.
            EXPECT_EQ(vertical ? At(0, a) : At(a, 0), v);
            EXPECT_EQ(vertical ? At(5, a) : At(a, 5), v);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(MeterRenderers, MarkerSitsWithinTheMeter) {
    const uint32_t contrast = Over(meter_detail::contrast(&theme));
    // The marker is twice the half thickness wide, centred on its value and then pushed inside the
    // meter. With half thickness 1, value 0.004 gives 0.4 - 1, raised to 0, so {0, 1}; value 1.0
    // gives 99, lowered to 98, so {98, 99}. The vertical meter mirrors the start: half way it is
    // 49, mirrored to 100 - 49 = 51, and a start of 0 becomes 100, just past the last pixel.
    struct Case {
        const char* what;
        int orientation;
        int32_t range;
        float marker;
        int64_t halfThickness;
        Span span;
    } cases[] = {
        {"0.004 at the left edge", 0, 10, 0.004f, 1, {0, 1}},
        {"1.0 at the right edge", 0, 10, 1.0f, 1, {98, 99}},
        {"exactly 0 is not drawn", 0, 10, 0.0f, 1, kNone},
        {"absent", 0, 10, kAbsent, 1, kNone},
        {"half way, thickness 4", 0, 10, 0.5f, 2, {48, 51}},
        {"reversed: 1 is not drawn", 0, -10, 0.0f, 1, kNone},
        {"vertical half way from the bottom", 1, 10, 0.5f, 1, {51, 52}},
        {"vertical at the bottom end is cut away", 1, 10, 0.004f, 1, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Levels l;
        l.marker = c.marker;
        auto p = One(SCALE_NONE, c.range, 0, -1, -1, 5, l);
        GUI_PDisplayOne r(&theme, c.orientation, p.get());
        r.markerHalfThickness = c.halfThickness;
        const bool vertical = c.orientation == 1;
        Paint(r, vertical ? Point{6, 100} : Point{100, 6});
        EXPECT_EQ(Run(contrast, 100, vertical, 0), c.span);
        EXPECT_EQ(Run(contrast, 100, vertical, 5), c.span);
    }
}

TEST_F(MeterRenderers, TwoChannelsInBandsWithASeparator) {
    auto p = Two(10, 5, Levels{0.5f}, Levels{0.25f});
    GUI_PDisplayTwo r(&theme, 0, p.get(), false);
    // The odd height leaves one row for the separator: 21 / 2 = 10 rows a channel, so the bands
    // are rows 0 to 9 and 11 to 20 with row 10 between them.
    Paint(r, Point{100, 21});
    const uint32_t separator = Over(meter_detail::label_tick(&theme));
    for (int64_t y = 0; y < 21; ++y) {
        SCOPED_TRACE(y);
        if (y < 10) {
            EXPECT_EQ(Run(Curve(), 100, false, y), (Span{0, 49}));
        }
        if (y == 10) {
            EXPECT_EQ(Run(separator, 100, false, y), (Span{0, 99}));
        }
        if (y > 10) {
            EXPECT_EQ(Run(Curve(), 100, false, y), (Span{0, 24}));
        }
    }
    // Mono: one bar of the channels' mean over the whole height.
    GUI_PDisplayTwo m(&theme, 0, p.get(), true);
    Paint(m, Point{100, 21});
    // The mean of 0.5 and 0.25 is 0.375, or 37.5 pixels, which rounds up to 38 and ends at column
    // 37. Row 10 held the separator before, so checking it shows that the mono meter draws none.
    for (int64_t y : {0, 10, 20}) EXPECT_EQ(Run(Curve(), 100, false, y), (Span{0, 37})) << y;
}

TEST_F(MeterRenderers, TwoChannelFlashAndCentreStyles) {
    {
        SCOPED_TRACE("the alert style paints both channels in its colour");
        auto p = Two(10, 5, Levels{0.5f}, Levels{0.5f});
        p->SetRange(1, 16);
        p->SetAlert(true);
        // Style 5 from the constructor stays set; the alert colour replaces it on the bars while
        // the alert is on. Rows 2 and 15 below sample one row in each channel's band.
        p->SetAlertStyle(28);
        GUI_PDisplayTwo r(&theme, 0, p.get(), false);
        Paint(r, Point{100, 21});
        EXPECT_EQ(Run(0xFFFF6060u, 100, false, 2), (Span{0, 49}));  // the alert style on both
        EXPECT_EQ(Run(0xFFFF6060u, 100, false, 15), (Span{0, 49}));
    }
    {
        SCOPED_TRACE("centre style: only the band between the level and the secondary value shows");
        // Unlike the plain styles, these bars do not start at column 0: 0.3 and 0.5 give {30, 49},
        // 0.5 and 0.8 give {50, 79}. The colour tells on which side of the centre the band lies.
        auto p = Two(10, 27, Levels{0.3f, 0.5f}, Levels{0.5f, 0.8f});
        GUI_PDisplayTwo r(&theme, 0, p.get(), false);
        Paint(r, Point{100, 21});
        EXPECT_EQ(Run(Curve(), 100, false, 2), (Span{30, 49}));  // level below the centre
        const uint32_t second = meter_detail::second_curve(&theme);
        EXPECT_EQ(Run(second, 100, false, 15), (Span{50, 79}));  // level at the centre and above
    }
}

// A full level in flash mode 1 starts that channel's timer at 30; each paint counts it down by
// one frame of the window's rate against 60.
TEST_F(MeterRenderers, FlashTimersCountInTheWindowsFrames) {
    EXPECT_FLOAT_EQ(model.GetScaleFactor(), 60.0f);  // no window rate attached
    std::atomic<float> fps{60.0f};
    model.AttachFrameRate(&fps);
    // A paint takes 60 / fps off the timer, but at least one. At 30 frames that is 2, so 30 runs
    // out after 15 paints; at 120 frames the quotient 0.5 would make the flash last 60 paints, yet
    // 30 are expected.
    struct Case {
        float fps;
        bool mono;
        int flashing;
    } cases[] = {{60.0f, false, 30}, {120.0f, false, 30}, {30.0f, false, 15}, {30.0f, true, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        fps.store(c.fps);
        auto p = Two(10, 5, Levels{1.0f}, Levels{0.5f});
        p->SetRange(1, 16);
        // Two refreshed the parameter before SetRange was called, so the full level is read once
        // more with the new settings in force.
        p->RefreshFromEngine(0, 0.0f);
        // Parameter and renderer are both new in each case, so no remaining flash time carries
        // over from the last one.
        GUI_PDisplayTwo r(&theme, 0, p.get(), c.mono);
        int flashing = 0;
        // More paints than the longest flash of 30, so the loop also sees it end.
        for (int i = 0; i < 40; ++i) {
            Paint(r, Point{100, 21});
            // This pixel suits both layouts: row 2 is in the first channel's band, and in mono the
            // mean of 1.0 and 0.5 is a bar of 75 pixels, which covers column 50 too.
            if (At(50, 2) == 0xFFFF0000u) ++flashing;
            // Only the overloaded channel flashes.
            if (!c.mono) {
                ASSERT_EQ(At(10, 15), Curve()) << i;
            }
        }
        EXPECT_EQ(flashing, c.flashing);
    }
}

TEST_F(MeterRenderers, RateAndFillingMeters) {
    PResample* r = new PResample(&model, model.GetParSet()->TextPool(), 8101, nullptr, nullptr);
    // The set takes the parameter over, so the test goes on using r but must not delete it.
    model.GetParSet()->Own(r);
    // Sets up one state of the resampler. The values are handed over first and then applied, and
    // both steps come before the paint that should show them.
    const auto report = [&](float warning, float target, float measured) {
        const float s[5] = {warning, target, measured, 1.0f, 1.0f};
        r->SetStatus(true, s);
        r->ApplyPendingStatus();
    };
    RateMeter rate(&theme, r);
    const uint32_t second = meter_detail::second_curve(&theme);
    // The bar grows from the centre and fills its half at a deviation of 2 %. At 0.99 that is 25 *
    // 100 * 0.01 = 25 pixels, {25, 49}; at 1.03 it would be 75 pixels and is held at 50. The
    // larger deviations also change the colour.
    struct Case {
        const char* what;
        float measured;
        uint32_t colour;
        Span bar;
    } cases[] = {
        {"ratio 1: no bar", 1.0f, 0, kNone},
        {"0.99: a quarter left of the centre", 0.99f, 0xFF00D2FFu, {25, 49}},
        {"1.03: half the meter right of the centre", 1.03f, 0xFFFF6400u, {50, 99}},
        {"0.97: half the meter left of the centre", 0.97f, 0xFFFF6400u, {0, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report(1.0f, 1.0f, c.measured);
        Paint(rate, Point{100, 6});
        if (c.bar == kNone) {
            // At ratio 1 there is no one colour to look for, so both bar colours are ruled out.
            EXPECT_EQ(Run(Curve(), 100, false, 3), kNone);
            EXPECT_EQ(Run(second, 100, false, 3), kNone);
        } else {
            EXPECT_EQ(BarRun(c.colour, 100, 3), c.bar);
        }
    }
    // Ticks at the quarters, all labelled.
    report(1.0f, 1.0f, 1.0f);
    // Ratio 1 leaves the bar away, so the ticks lie on plain background and match the blended
    // label colour exactly.
    Paint(rate, Point{100, 6});
    const uint32_t labelColour = Over(meter_detail::label_tick(&theme));
    std::vector<int64_t> ticks;
    for (int64_t x = 0; x < 100; ++x)
        if (At(x, 3) == labelColour) ticks.push_back(x);
    EXPECT_EQ(ticks, (std::vector<int64_t>{25, 50, 75}));
    // A rate warning fills the meter red.
    report(0.5f, 1.0f, 1.0f);
    Paint(rate, Point{100, 6});
    // The rate itself is nominal here, so the red comes from the warning value alone. Columns 0
    // and 99 carry no tick, which is why the plain Run finds both ends.
    EXPECT_EQ(Run(0xFFFF0000u, 100, false, 3), (Span{0, 99}));

    FillingMeter filling(&theme, r);
    // A target of 1.0 stands for half the meter, so 0.5 gives 25 pixels and 2.0 all 100. The value
    // 1e30 must be limited before it becomes a pixel count, since converting a float that does not
    // fit an integer type is undefined in C++. NaN and negative targets draw nothing.
    struct Fill {
        float target;
        Span bar;
    } fills[] = {{0.5f, {0, 24}}, {1.0f, {0, 49}}, {2.0f, {0, 99}}, {1e30f, {0, 99}}, {kNaN, kNone}, {-1.0f, kNone}};
    for (const Fill& c : fills) {
        SCOPED_TRACE(c.target);
        report(1.0f, c.target, 1.0f);
        Paint(filling, Point{100, 6});
        // A tick just past the bar's end, such as column 50 at target 1.0, lies on the background
        // and blends to another colour than one over the bar, so it does not lengthen the run.
        EXPECT_EQ(BarRun(Curve(), 100, 3), c.bar);
    }
    // Nineteen ticks, three of them labelled.
    report(1.0f, 0.0f, 1.0f);
    // Target 0 draws no bar that could change the tick colours. At one pixel per percent the lines
    // stand at 5, 10 and so on to 95, which makes 19; those at 25, 50 and 75 are labelled and 16
    // stay plain.
    Paint(filling, Point{100, 6});
    int labelled = 0, plain = 0;
    const uint32_t tickColour = Over(meter_detail::tick(&theme));
    for (int64_t x = 0; x < 100; ++x) {
        if (At(x, 3) == labelColour) ++labelled;
        if (At(x, 3) == tickColour) ++plain;
    }
    EXPECT_EQ(labelled, 3);
    EXPECT_EQ(plain, 16);
}

}  // namespace
