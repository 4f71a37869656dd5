// The waveform, DC waveform and MPX renderers drawn from real parameters over real engine rings
// into a memory draw buffer: the geometry of the scopes, sparse and dense traces, persistence,
// scrolling, highlighting, the MPX level axis, hit densities and trail, and values no signal
// should carry.
#include "gui/displays/renderers/scope_renderers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "engine/analysis/old_samples.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/scope_tables.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One engine ring at 48 kHz and the window's draw buffer.
struct ScopeRig : ::testing::Test {
    ScopeRig() {
        ring.SetRate(48000.0f);
        theme.backgroundColour = 0x101820;
        theme.Recompute(nullptr);
        window.Resize(Point{1, 1});
    }
    std::unique_ptr<PWave> Wave(float zoom, bool persistence, OldSamples* second = nullptr) {
        return std::make_unique<PWave>(&model, model.GetParSet()->TextPool(), 5000, TYPE_WAVE, &ring, zoom, second,
                                       nullptr, second != nullptr, persistence, false, ParamNames{}, ParamNames{},
                                       ParamLabels{}, ParamKey{});
    }
    // Pushes samples and publishes them to the window's reader slot.
    template <class F>
    void Push(OldSamples& r, int count, F value) {
        for (int i = 0; i < count; ++i) r.Push(value(pushed + i));
        pushed += count;
        r.MarkBlock(0);
        r.Publish(0);
        r.SyncReaders(0);
    }
    template <class F>
    void Push(int count, F value) {
        Push(ring, count, value);
    }
    static void SetWindow(PWave& w, int n, int scroll) {
        w.State(0).windowLength.store(n);
        w.State(0).scrollCount.store(scroll);
    }
    // One refresh and paint of a content.
    template <class R>
    bool Show(R& r) {
        const bool fresh = r.PollData();
        r.Draw(&window, Point{0, 0}, 0);
        return fresh;
    }
    static const uint8_t* ImageA(PWave& w) { return reinterpret_cast<const uint8_t*>(w.GetBufferA(0)); }
    // The rows of column x of an image of width W that hold any intensity.
    static std::set<int> LitRows(const uint8_t* image, int W, int H, int x) {
        std::set<int> rows;
        for (int y = 0; y < H; ++y)
            if (image[y * (W + 5) + x]) rows.insert(y);
        return rows;
    }

    Model model;
    OldSamples ring{nullptr, nullptr};
    Theme theme;
    DrawBufferBase window;
    int pushed = 0;
};

using WaveRenderer = ScopeRig;

TEST_F(WaveRenderer, FullScaleAndZeroRowsAndGridLines) {
    struct Case {
        float value;
        int row;
    };
    for (int n : {400, 4000}) {  // sparse (p = 0.25) and dense (p = 0.025)
        for (const Case c : {Case{32768.0f, 4}, Case{0.0f, 50}, Case{-32768.0f, 96}}) {
            auto wave = Wave(0.2f, false);
            Push(4600, [&](int) { return c.value; });
            SetWindow(*wave, n, -1);
            GUI_PWave r(&theme, wave.get());
            r.SetSize(Point{100, 101});
            ASSERT_TRUE(Show(r));
            for (int x : {0, 37, 99}) EXPECT_EQ(LitRows(ImageA(*wave), 100, 101, x), std::set<int>{c.row}) << n << " " << c.value << " " << x;
        }
    }
    // The grid: rows 4, 95 and 50 raised to 0x55 in columns 0..W-2, the last column left alone.
    auto wave = Wave(0.2f, false);
    Push(4600, [](int) { return 20000.0f; });
    SetWindow(*wave, 400, -1);
    GUI_PWave r(&theme, wave.get());
    r.SetSize(Point{100, 101});
    Show(r);
    for (int y = 0; y < 101; ++y) {
        const uint32_t px = r.GetPixel(10, y);
        const bool grid = y == 4 || y == 95 || y == 50;
        const bool raised = ((px >> 16) & 0xFF) >= 0x55 && ((px >> 8) & 0xFF) >= 0x55 && (px & 0xFF) >= 0x55;
        if (LitRows(ImageA(*wave), 100, 101, 10).count(y)) continue;
        EXPECT_EQ(raised, grid) << y;
        if (grid) {
            EXPECT_EQ(r.GetPixel(99, y), scope_ramp_opaque(&window)[0]) << y;
        }
    }
}

TEST_F(WaveRenderer, SparseDotsAndDenseQuarterColumns) {
    // A steady level between two rows: the sparse trace holds the dot stamps' sub-pixel weights,
    // the dense one only 207 (four quarter columns covering the row).
    const std::set<int> quarters{0, 52, 104, 156, 207};
    for (int n : {400, 4000}) {
        auto wave = Wave(0.2f, false);
        Push(4600, [](int) { return 20000.0f; });  // row 21.92
        SetWindow(*wave, n, -1);
        GUI_PWave r(&theme, wave.get());
        r.SetSize(Point{100, 101});
        Show(r);
        bool onlyQuarters = true;
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 100; ++x) onlyQuarters = onlyQuarters && quarters.count(ImageA(*wave)[y * 105 + x]);
        EXPECT_EQ(onlyQuarters, n == 4000) << n;
        const std::set<int> expected = n == 4000 ? std::set<int>{21} : std::set<int>{21, 22};
        EXPECT_EQ(LitRows(ImageA(*wave), 100, 101, 50), expected);
    }
}

TEST_F(WaveRenderer, PersistenceFadesAVanishedTrace) {
    auto wave = Wave(0.005f, true);  // 240 samples: at most 0.1 s and zoom <= 0.06
    ASSERT_TRUE(wave->IsActive());
    GUI_PWave r(&theme, wave.get());
    r.SetSize(Point{60, 101});
    Push(2000, [](int) { return 32768.0f; });
    SetWindow(*wave, 240, -1);
    Show(r);
    std::vector<int> seen;
    const uint32_t* opaque = scope_ramp_opaque(&window);
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            Push(2000, [](int) { return -32768.0f; });  // the trace moves to the bottom row
            SetWindow(*wave, 240, -1);
            Show(r);
        }
        // Row 4 is a grid row: read the intensity through the ramp in a column the grid skips.
        int found = -1;
        for (int i = 207; i >= 0; --i)
            if (opaque[i] == r.GetPixel(59, 4)) found = i;
        seen.push_back(found);
    }
    EXPECT_EQ(seen, (std::vector<int>{207, 120, 94, 77}));
}

TEST_F(WaveRenderer, ScrollMovesThePictureAndRedrawsOnlyNewAndSeamColumns) {
    const auto sine = [](int i) { return 30000.0f * std::sin(0.0647f * float(i)); };
    auto wave = Wave(0.2f, false);
    GUI_PWave r(&theme, wave.get());
    r.SetSize(Point{100, 101});
    Push(4600, sine);
    SetWindow(*wave, 400, -1);
    Show(r);
    std::vector<uint32_t> before(r.pixels, r.pixels + 100 * 101);
    Push(40, sine);
    SetWindow(*wave, 400, 40);
    Show(r);
    // k = 40 new samples at p = 0.25: the picture moves rnd(40 x 0.25) = 10 columns. The kept part
    // is columns 0 .. 86 (the overlap of 400 - 40 - 12 samples ends at column 87).
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x <= 86; ++x) ASSERT_EQ(r.GetPixel(x, y), before[y * 100 + x + 10]) << x << "," << y;
    // Beyond the three seam columns the picture equals a fresh render of the same window.
    auto fresh = Wave(0.2f, false);
    SetWindow(*fresh, 400, -1);
    GUI_PWave f(&theme, fresh.get());
    f.SetSize(Point{100, 101});
    Show(f);
    for (int y = 0; y < 101; ++y)
        for (int x = 90; x < 100; ++x) ASSERT_EQ(r.GetPixel(x, y), f.GetPixel(x, y)) << x << "," << y;
}

TEST_F(WaveRenderer, HighlightWithoutFlagsEqualsThePlainTrace) {
    OldSamples flags{nullptr, nullptr};
    flags.SetRate(48000.0f);
    const auto sine = [](int i) { return 25000.0f * std::sin(0.031f * float(i)); };
    auto plain = Wave(0.2f, false);
    auto marked = Wave(0.2f, false, &flags);
    Push(4600, sine);
    pushed = 0;
    Push(flags, 4600, [](int) { return 0.0f; });
    SetWindow(*plain, 400, -1);
    SetWindow(*marked, 400, -1);
    marked->State(0).secondRingUsable.store(1);
    GUI_PWave a(&theme, plain.get()), b(&theme, marked.get());
    a.SetSize(Point{100, 101});
    b.SetSize(Point{100, 101});
    Show(a);
    Show(b);
    for (int i = 0; i < 100 * 101; ++i) ASSERT_EQ(a.pixels[i], b.pixels[i]) << i;
    // Flagged samples light the highlight image.
    pushed = 0;
    Push(flags, 4600, [](int) { return 1.0f; });
    SetWindow(*marked, 400, -1);
    Show(b);
    int differ = 0;
    for (int i = 0; i < 100 * 101; ++i) differ += a.pixels[i] != b.pixels[i];
    EXPECT_GT(differ, 100);
}

TEST_F(WaveRenderer, OneSampleIsOneDotAndNoneDrawsNothing) {
    auto wave = Wave(0.2f, false);
    Push(4600, [](int) { return 0.0f; });
    GUI_PWave r(&theme, wave.get());
    r.SetSize(Point{100, 101});
    SetWindow(*wave, 1, -1);
    EXPECT_TRUE(Show(r));
    int lit = 0;
    for (int y = 0; y <= 101; ++y)
        for (int x = 0; x < 105; ++x)
            if (ImageA(*wave)[y * 105 + x]) {
                ++lit;
                EXPECT_LE(x, 1);
            }
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 4);
    GUI_PWave empty(&theme, wave.get());
    empty.SetSize(Point{50, 40});
    SetWindow(*wave, 0, -1);
    EXPECT_FALSE(Show(empty));
    for (int i = 0; i < 50 * 40; ++i) ASSERT_EQ(empty.pixels[i], 0xFF101820u);
}

// Not-a-number, infinite and huge samples, windows longer than the ring or the largest window:
// drawn inside the picture (invalid samples at mid-height), nothing written outside.
TEST_F(WaveRenderer, RunawayValuesAndWindowsStayInside) {
    const float odd[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e38f};
    for (float v : odd) {
        auto wave = Wave(0.2f, false);
        Push(4600, [&](int) { return v; });
        SetWindow(*wave, 400, -1);
        GUI_PWave r(&theme, wave.get());
        r.SetSize(Point{64, 41});
        Show(r);
        const std::set<int> rows = LitRows(ImageA(*wave), 64, 41, 20);
        ASSERT_FALSE(rows.empty());
        if (std::isnan(v) || std::fabs(v) > 1e29f) {
            EXPECT_EQ(rows, std::set<int>{20}) << v;
        }
    }
    for (int n : {6000, kWaveMaxWindow, 0x7FFFFFFF}) {
        auto wave = Wave(10.0f, false);
        SetWindow(*wave, n, 123);
        GUI_PWave r(&theme, wave.get());
        r.SetSize(Point{64, 41});
        Show(r);
        Show(r);
    }
}

using DcWaveRenderer = ScopeRig;

struct Capture {
    std::atomic<uint8_t> flags[31] = {};
    std::atomic<int32_t> length{0};
    std::vector<int32_t> peak, trace1, trace2, marker, fourth;
    explicit Capture(int n) : peak(size_t(n)), trace1(size_t(n)), trace2(size_t(n)), marker(size_t(n)), fourth(size_t(n)) {
        length.store(n);
    }
};

TEST_F(DcWaveRenderer, ExtraTracesInGreenAndGridNeverDark) {
    Capture cap(300);
    for (int i = 0; i < 300; ++i) {
        cap.trace1[size_t(i)] = int32_t(20000.0 * std::sin(0.05 * i));
        cap.marker[size_t(i)] = -16384;  // an extra trace a quarter below the zero line
        cap.fourth[size_t(i)] = 0x7FFFFFFF;  // runaway: at mid-height
    }
    cap.trace2[10] = 1;
    PDcWave wave(&model, model.GetParSet()->TextPool(), 5100, cap.flags, &cap.length, cap.peak.data(),
                 cap.trace1.data(), cap.trace2.data(), cap.marker.data(), cap.fourth.data(), nullptr, true, 0, 1);
    cap.flags[0].store(1);
    wave.RefreshFromEngine(0, 0.0f);
    GUI_PDcWave r(&theme, &wave);
    r.SetSize(Point{150, 101});
    ASSERT_TRUE(Show(r));
    EXPECT_EQ(scope_palette_green(&window)[200] & 0xFFFFFF, 0x008000u);
    // e = 4, U = 92, c = 50: the extra trace at -16384 lies on row 50 + 23 = 73.
    int green = 0;
    for (int x = 0; x < 150; ++x) green += r.GetPixel(x, 73) == 0xFF008000u;
    EXPECT_GT(green, 100);
    for (int x = 0; x < 150; ++x) {
        for (int y : {4, 96, 50}) {
            const uint32_t px = r.GetPixel(x, y);
            const uint32_t floor = y == 50 ? 64 : 32;
            EXPECT_GE((px >> 16) & 0xFF, floor);
            EXPECT_GE((px >> 8) & 0xFF, floor);
            EXPECT_GE(px & 0xFF, floor);
        }
    }
}

TEST_F(DcWaveRenderer, WindowLongerThanFiveHundredTwelveAndOneValue) {
    Capture cap(2000);
    PDcWave wave(&model, model.GetParSet()->TextPool(), 5101, cap.flags, &cap.length, cap.peak.data(),
                 cap.trace1.data(), cap.trace2.data(), cap.marker.data(), cap.fourth.data(), nullptr, true, 0, 1);
    GUI_PDcWave r(&theme, &wave);
    r.SetSize(Point{80, 50});
    for (int n : {2000, 1}) {
        wave.State(0).windowLength.store(n);  // beyond the 512 values the parameter ever asks for
        ASSERT_TRUE(Show(r));
        EXPECT_GE(r.extraTraces[0].size(), size_t(n));
    }
    // One value: one dot at x = 0.
    const auto* a = reinterpret_cast<const uint8_t*>(wave.GetBufferA(0));
    for (int y = 0; y <= 50; ++y)
        for (int x = 2; x < 80; ++x) ASSERT_EQ(a[y * 85 + x], 0) << x << "," << y;
}

struct MpxRig : ScopeRig {
    std::unique_ptr<PMpx> mpx = std::make_unique<PMpx>(&model, model.GetParSet()->TextPool(), 5200, &ring, 62000, true);
    const uint8_t* Trail() { return reinterpret_cast<const uint8_t*>(mpx->GetBufferA(0)); }
    uint8_t* Hits() { return reinterpret_cast<uint8_t*>(mpx->GetBufferB(0)); }
    // The first row of column x whose trail holds anything (H when none).
    int TopOfTrail(int W, int H, int x) {
        for (int y = 0; y < H; ++y)
            if (Trail()[y * (W + 5) + x]) return y;
        return H;
    }
};

TEST_F(MpxRig, LevelAxisTopAndBottomRows) {
    struct Case {
        float v;
        int row;
    };
    for (const Case c : {Case{2.2e8f, 0}, Case{22.0f, 49}, Case{10.0f, 49}, Case{1e10f, 49}, Case{kNaN, 49},
                         Case{kInf, 49}}) {
        mpx = std::make_unique<PMpx>(&model, model.GetParSet()->TextPool(), 5200, &ring, 62000, true);
        GUI_PMpx r(&theme, mpx.get());
        r.SetSize(Point{40, 50});
        r.drawBuffer = &window;
        std::vector<float> a(64, c.v / 3.0f);  // every three-bin sum is v
        r.DrawSpectrum(a.data(), 60, 40);
        EXPECT_EQ(TopOfTrail(40, 50, 20), c.row) << c.v;
    }
}

TEST(MpxHits, FourWindowsGiveTheirCoverCounts) {
    std::vector<uint8_t> column(40 * 7, 0);
    const MinMax windows[4] = {{10.5f, 20.9f}, {12.0f, 20.0f}, {14.2f, 22.0f}, {16.0f, 24.9f}};
    scope_detail::mpx_hit_column(column.data(), 7, windows, 40);
    const int expected[40] = {0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   52,  52,  104, 104,
                              156, 156, 207, 207, 207, 207, 207, 104, 104, 52,  52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int y = 0; y < 40; ++y) EXPECT_EQ(column[size_t(y) * 7], expected[y]) << y;
}

TEST_F(MpxRig, IsolatedHitTrailsAndDecays) {
    GUI_PMpx r(&theme, mpx.get());  // persistence on
    r.SetSize(Point{30, 100});
    r.drawBuffer = &window;
    std::vector<float> silent(64, 0.0f);
    Hits()[5 * 35 + 12] = 207;
    const uint32_t* trail = scope_ramp_alpha(&window);
    std::vector<int> seen;
    for (int frame = 0; frame < 7; ++frame) {
        r.DrawSpectrum(silent.data(), 60, 30);
        // Below the hit the trail alone colours the column (row 5 also adds the hit's colour in
        // the first frame).
        int found = -1;
        for (int i = 0; i < 256; ++i)
            if ((trail[i] | 0xFF000000u) == r.GetPixel(12, 7)) found = i;
        seen.push_back(found);
        EXPECT_EQ(r.GetPixel(12, 9), r.GetPixel(12, 7)) << frame;
        if (frame > 0) {
            EXPECT_EQ(r.GetPixel(12, 5), r.GetPixel(12, 7)) << frame;
        }
        EXPECT_EQ(r.GetPixel(12, 4), trail[0] | 0xFF000000u);
    }
    EXPECT_EQ(seen, (std::vector<int>{207, 120, 94, 77, 66, 59, 53}));
}

TEST_F(MpxRig, LevelLinesOnTenRows) {
    GUI_PMpx r(&theme, mpx.get());
    r.SetSize(Point{30, 10});
    r.drawBuffer = &window;
    std::vector<float> silent(64, 0.0f);
    r.DrawSpectrum(silent.data(), 60, 30);
    for (int y = 0; y < 9; ++y) {
        const uint32_t px = r.GetPixel(3, y);
        const bool raised = ((px >> 16) & 0xFF) >= 64 && ((px >> 8) & 0xFF) >= 64 && (px & 0xFF) >= 64;
        EXPECT_EQ(raised, y >= 1) << y;
    }
}

TEST_F(MpxRig, ToneOfNineteenKilohertzPeaksInItsColumn) {
    ring.SetRate(192000.0f);
    Push(5800, [](int i) { return 20000.0f * float(std::sin(6.283185307179586 * 19000.0 * i / 192000.0)); });
    mpx->State(0).windowLength.store(4096);
    GUI_PMpx r(&theme, mpx.get());
    r.SetSize(Point{200, 120});
    ASSERT_TRUE(Show(r));
    int best = -1, bestTop = 1000;
    for (int x = 0; x < 200; ++x) {
        const int top = TopOfTrail(200, 120, x);
        if (top < bestTop) {
            bestTop = top;
            best = x;
        }
    }
    EXPECT_NEAR(best, std::lround(19000.0 / 62000.0 * 200.0), 1);
    EXPECT_LT(bestTop, 60);
    // Windows longer than the ring or than the largest window draw nothing and touch nothing.
    for (int n : {2000000, kWaveMaxWindow, kWaveMaxWindow + 1, 0x7FFFFFFF}) {
        mpx->State(0).windowLength.store(n);
        r.PollData();
        r.rendered = false;
        r.Draw(&window, Point{0, 0}, 0);
    }
}

}  // namespace
