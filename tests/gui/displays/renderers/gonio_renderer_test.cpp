// The goniometer drawn from a real parameter over two real engine rings into a memory draw
// buffer: where a pair lands, the diagonals of equal and opposite channels, the fade and the
// erase, the grid on dark and light backgrounds and on one-pixel contents, values no signal
// should carry, and a Lissajous figure over three renders against a reference that computes
// every pixel from the display's mappings (written as a PNG).
#include "gui/displays/renderers/gonio_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/analysis/old_samples.h"
#include "gui/displays/renderers/curve_grid.h"
#include "gui/png_golden.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kDark = 0x101820, kLight = 0xF0E8E0;

uint32_t channel(uint32_t p, int sh) { return (p >> sh) & 0xFF; }

struct GonioRig : ::testing::Test {
    GonioRig() {
        for (OldSamples* r : {&ringX, &ringY}) r->SetRate(48000.0f);
        metrics.pixelScale = 1.0f;  // dots of one pixel
        SetBackground(kDark);
        window.Resize(Point{1, 1});
    }
    void SetBackground(uint32_t colour) {
        theme.backgroundColour = colour;
        theme.Recompute(nullptr);
    }
    std::unique_ptr<PGonio> Gonio(bool on) {
        return std::make_unique<PGonio>(&model, model.GetParSet()->TextPool(), 5400, &ringX, &ringY, on);
    }
    // Pushes count pairs (x(i), y(i)) into the two rings and publishes them to the window's reader.
    template <class F>
    void Push(int count, F pair) {
        for (int i = 0; i < count; ++i) {
            const std::pair<float, float> p = pair(pushed + i);
            ringX.Push(p.first);
            ringY.Push(p.second);
        }
        pushed += count;
        for (OldSamples* r : {&ringX, &ringY}) {
            r->MarkBlock(0);
            r->Publish(0);
            r->SyncReaders(0);
        }
    }
    bool Show(GUI_PGonio& r, int n) {
        r.param->State(0).windowLength.store(n);
        r.param->State(0).scrollCount.store(-1);
        const bool fresh = r.PollData();
        r.Draw(&window, Point{0, 0}, 0);
        return fresh;
    }
    // The picture of no points at all: the background and the grid.
    std::vector<uint32_t> GridOnly(Point size) {
        auto g = Gonio(true);
        GUI_PGonio r(&theme, &metrics, g.get());
        r.SetSize(size);
        r.drawBuffer = &window;
        r.DrawPoints(nullptr, nullptr, 0, true);
        return std::vector<uint32_t>(r.pixels, r.pixels + size.x * size.y);
    }
    // Pixels that differ from the grid-only picture.
    std::set<std::pair<int, int>> Lit(GUI_PGonio& r) {
        const Point s = r.GetSize();
        const std::vector<uint32_t> grid = GridOnly(s);
        std::set<std::pair<int, int>> lit;
        for (int y = 0; y < s.y; ++y)
            for (int x = 0; x < s.x; ++x)
                if (r.GetPixel(x, y) != grid[size_t(y * s.x + x)]) lit.insert({x, y});
        return lit;
    }

    Model model;
    OldSamples ringX{nullptr, nullptr}, ringY{nullptr, nullptr};
    Theme theme;
    GuiMetrics metrics{true};
    DrawBufferBase window;
    int pushed = 0;
};

using GonioRenderer = GonioRig;

// A pair held steady lights only the pixels its dot covers, whatever runaway values the rings
// carry (not a number, infinite or beyond 400,000 pixels: at the centre; large but finite: on
// the edge).
TEST_F(GonioRenderer, PairsLandWhereTheMappingPutsThem) {
    struct Case {
        float x, y;
        int left, right, top, bottom;  // the dot's pixels on a 100 x 100 content
    };
    const Case cases[] = {
        {0.0f, 0.0f, 49, 50, 49, 50},                // the centre (50, 50)
        {32768.0f, 32768.0f, 98, 99, 0, 0},          // top right: (W - 1, 0)
        {-32768.0f, -32768.0f, 0, 0, 98, 99},        // bottom left: (0, H - 1)
        {16384.0f, 0.0f, 74, 75, 49, 50},            // a quarter to the right
        {1e6f, -1e6f, 98, 99, 98, 99},               // clamped into the bottom right corner
        {kNaN, 0.0f, 49, 50, 49, 50},                // invalid x: the centre column
        {kInf, -kInf, 49, 50, 49, 50},
        {1e30f, 3e38f, 49, 50, 49, 50},
        {0.0f, kNaN, 49, 50, 49, 50},
    };
    for (const Case& c : cases) {
        auto g = Gonio(true);
        Push(3000, [&](int) { return std::make_pair(c.x, c.y); });
        GUI_PGonio r(&theme, &metrics, g.get());
        r.SetSize(Point{100, 100});
        ASSERT_TRUE(Show(r, 400));
        const auto lit = Lit(r);
        EXPECT_FALSE(lit.empty()) << c.x << "," << c.y;
        for (const auto& [x, y] : lit) {
            EXPECT_TRUE(x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)
                << c.x << "," << c.y << ": " << x << "," << y;
        }
    }
}

// Equal channels draw the diagonal rising to the top right, opposite ones the other diagonal.
TEST_F(GonioRenderer, EqualAndOppositeChannelsDrawTheDiagonals) {
    for (const float sign : {1.0f, -1.0f}) {
        auto g = Gonio(true);
        Push(3000, [&](int i) {
            const float v = 30000.0f * std::sin(0.0131f * float(i));
            return std::make_pair(v, sign * v);
        });
        GUI_PGonio r(&theme, &metrics, g.get());
        r.SetSize(Point{100, 100});
        Show(r, 2000);
        const auto lit = Lit(r);
        std::set<int> columns;
        for (const auto& [x, y] : lit) {
            // Pixel centres against x + y = 100 (rising) or x - y = 0 (falling).
            const double cx = x + 0.5, cy = y + 0.5;
            const double d = sign > 0 ? std::fabs(cx + cy - 100.0) / std::sqrt(2.0) : std::fabs(cx - cy) / std::sqrt(2.0);
            EXPECT_LE(d, 1.5) << sign << ": " << x << "," << y;
            columns.insert(x);
        }
        EXPECT_GT(columns.size(), 80u) << sign;  // +-45.8 pixels around the centre
    }
}

// On: every render blends 0.3 of the background over the picture, after the new dots. Off: the
// picture is erased on every render after the first, and only the grid stays.
TEST_F(GonioRenderer, FadesWhenOnAndErasesWhenOff) {
    const auto at = [](float x, float y) { return [=](int) { return std::make_pair(x, y); }; };
    auto g = Gonio(true);
    GUI_PGonio r(&theme, &metrics, g.get());
    r.SetSize(Point{100, 100});
    Push(3000, at(-16384.0f, 16384.0f));  // the dot at (25, 25): pixels 24, 25
    Show(r, 400);
    const uint32_t before = r.GetPixel(25, 24);
    ASSERT_NE(before, 0xFF000000u | kDark);
    Push(3000, at(16384.0f, -16384.0f));  // the points move to (75, 75)
    Show(r, 400);
    uint32_t expected = 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8)
        expected |= (((channel(kDark, sh) * 77) >> 8) + ((channel(before, sh) * 180) >> 8)) << sh;
    EXPECT_EQ(r.GetPixel(25, 24), expected);
    EXPECT_NE(r.GetPixel(75, 75), 0xFF000000u | kDark);
    // Forty renders later the old dot has faded into the background, within the blend's rounding:
    // each render truncates twice (under one level each) and keeps 180/256 of the error, so the
    // picture settles less than 2 / (1 - 180/256) = 6.7 levels from the background.
    for (int k = 0; k < 40; ++k) Show(r, 400);
    for (int sh = 0; sh <= 16; sh += 8) EXPECT_NEAR(int(channel(r.GetPixel(25, 24), sh)), int(channel(kDark, sh)), 6.7);

    auto off = Gonio(false);
    GUI_PGonio o(&theme, &metrics, off.get());
    o.SetSize(Point{100, 100});
    Push(3000, at(-16384.0f, 16384.0f));
    Show(o, 400);
    EXPECT_FALSE(Lit(o).empty());  // the first render after a resize starts the picture
    Push(3000, at(16384.0f, -16384.0f));
    Show(o, 400);
    EXPECT_TRUE(Lit(o).empty());
}

// The grid over a plain picture, from its rules: the centre lines and the diagonal from the top
// left at 0x55 (raised to) on a dark background and 0xAA (lowered to) on a light one, the other
// diagonal at 0x99 either way; one-pixel contents draw the centre lines in their only column or
// row and no diagonal.
TEST_F(GonioRenderer, GridOnDarkAndLightBackgroundsAndOnePixelContents) {
    struct Case {
        uint32_t background;
        int W, H;
    };
    for (const Case c : {Case{kDark, 100, 100}, Case{kLight, 100, 100}, Case{kDark, 37, 64}, Case{kLight, 64, 37},
                         Case{kDark, 1, 40}, Case{kLight, 40, 1}, Case{kDark, 1, 1}, Case{kDark, 2, 2}}) {
        SetBackground(c.background);
        const bool light = curve_display::light_background(&theme);
        ASSERT_EQ(light, c.background == kLight);
        const std::vector<uint32_t> picture = GridOnly(Point{c.W, c.H});
        std::vector<std::vector<uint32_t>> levels(size_t(c.W * c.H));
        const auto level = [&](int x, int y, uint32_t v) { levels[size_t(y * c.W + x)].push_back(v); };
        const uint32_t v = light ? 0xAA : 0x55;
        for (int i = 0; i < c.W; ++i) {
            level(i, std::min(c.H / 2 + (c.H % 2), c.H - 1), v);
            if (c.W > 1) {
                const int r = int(std::floor(double(i) * (c.H - 1) / (c.W - 1) + 0.5));
                level(i, r, v);
                level(c.W - 1 - i, r, 0x99);
            }
        }
        for (int y = 0; y < c.H; ++y) level(std::min(c.W / 2 + (c.W % 2), c.W - 1), y, v);
        for (int y = 0; y < c.H; ++y) {
            for (int x = 0; x < c.W; ++x) {
                uint32_t want = 0xFF000000u;
                for (int sh = 0; sh <= 16; sh += 8) {
                    uint32_t ch = channel(c.background, sh);
                    for (uint32_t l : levels[size_t(y * c.W + x)]) ch = light ? std::min(ch, l) : std::max(ch, l);
                    want |= ch << sh;
                }
                ASSERT_EQ(picture[size_t(y * c.W + x)], want) << c.W << "x" << c.H << " " << x << "," << y;
            }
        }
    }
}

// Windows longer than the rings or than the largest window, contents of no pixels and every
// runaway value together: nothing drawn outside (the address checks watch), no hang.
TEST_F(GonioRenderer, RunawayWindowsAndEmptyContents) {
    const float odd[] = {kNaN, kInf, -kInf, 1e30f, -3e38f, 5e5f};
    Push(3000, [&](int i) { return std::make_pair(odd[i % 6], odd[(i / 6) % 6]); });
    for (const Point s : {Point{64, 48}, Point{0, 0}, Point{0, 30}, Point{30, 0}, Point{1, 1}}) {
        auto g = Gonio(true);
        GUI_PGonio r(&theme, &metrics, g.get());
        r.SetSize(s);
        for (int n : {2000, 7000, kWaveMaxWindow, 0x7FFFFFFF, 1, 0}) Show(r, n);
    }
    // A window the rings cannot hold draws no points: only the fade and the grid.
    auto g = Gonio(true);
    GUI_PGonio r(&theme, &metrics, g.get());
    r.SetSize(Point{64, 48});
    Show(r, 5000000);
    EXPECT_TRUE(Lit(r).empty());
}

// ---------------------------------------------------------------- the picture

constexpr int kW = 128, kH = 128, kN = 600;

// A Lissajous figure of ratio 3:2 on multiples of 64, so that every dot lies on eighths of a
// pixel and its coverage is exact.
std::pair<float, float> lissajous(int i) {
    const double t = 6.283185307179586 * double(i) / 1200.0;
    return {float(64.0 * std::round(26000.0 * std::sin(3.0 * t) / 64.0)),
            float(64.0 * std::round(22000.0 * std::sin(2.0 * t + 0.5) / 64.0))};
}

// One render of the window of points over the previous picture, from the display's rules: a
// square of side 1 per point (coverage = covered area / half its side), the coverage resolved in
// the curve colour and composited over the picture, the fade (unless the picture was reset) and
// the grid of a dark background.
std::vector<uint32_t> reference_render(std::vector<uint32_t> picture, const std::vector<std::pair<float, float>>& points,
                                       bool reset, uint32_t background, uint32_t curve) {
    const uint32_t bg = 0xFF000000u | background;
    if (reset) std::fill(picture.begin(), picture.end(), bg);
    std::vector<double> coverage(size_t(kW * kH), 0.0);
    const auto overlap = [](double a, double b, int cell) { return std::max(0.0, std::min(b, cell + 1.0) - std::max(a, double(cell))); };
    for (const auto& [px, py] : points) {
        const double x = std::clamp(double(kW) * px / 65536.0 + kW / 2.0, 0.0, kW - 1.0);
        const double y = std::clamp(kH / 2.0 - double(kH) * py / 65536.0, 0.0, kH - 1.0);
        for (int cy = int(std::floor(y - 0.5)); cy <= int(std::floor(y + 0.5)); ++cy)
            for (int cx = int(std::floor(x - 0.5)); cx <= int(std::floor(x + 0.5)); ++cx)
                if (cx >= 0 && cx < kW && cy >= 0 && cy < kH)
                    coverage[size_t(cy * kW + cx)] += overlap(x - 0.5, x + 0.5, cx) * overlap(y - 0.5, y + 0.5, cy) / 0.5;
    }
    for (size_t i = 0; i < picture.size(); ++i) {
        const uint32_t a = uint32_t(std::min(coverage[i], 1.0) * 255.0);
        uint32_t out = 0;
        for (int sh = 0; sh <= 24; sh += 8) {
            const uint32_t c = sh == 24 ? a : (channel(curve, sh) * (a + 1)) >> 8;
            out |= (c + ((channel(picture[i], sh) * (256 - a)) >> 8)) << sh;
        }
        picture[i] = out;
    }
    if (!reset) {
        for (uint32_t& p : picture) {
            uint32_t out = 0;
            for (int sh = 0; sh <= 24; sh += 8) {
                const uint32_t c = sh == 24 ? 76 : (channel(background, sh) * 77) >> 8;
                out |= (c + ((channel(p, sh) * 180) >> 8)) << sh;
            }
            p = out;
        }
    }
    const auto raise = [&](int x, int y, uint32_t level) {
        uint32_t& p = picture[size_t(y * kW + x)];
        uint32_t out = 0xFF000000u;
        for (int sh = 0; sh <= 16; sh += 8) out |= std::max(channel(p, sh), level) << sh;
        p = out;
    };
    for (int i = 0; i < kW; ++i) {
        raise(i, kH / 2, 0x55);
        const int r = int(std::floor(double(i) * (kH - 1) / (kW - 1) + 0.5));
        raise(i, r, 0x55);
        raise(kW - 1 - i, r, 0x99);
    }
    for (int y = 0; y < kH; ++y) raise(kW / 2, y, 0x55);
    return picture;
}

TEST_F(GonioRig, LissajousOverThreeRendersAsTheReferenceHasIt) {
    auto g = Gonio(true);
    GUI_PGonio r(&theme, &metrics, g.get());
    r.SetSize(Point{kW, kH});
    DrawBufferBase pictures;
    pictures.Resize(Point{3 * (kW + 4), kH});
    pictures.Fill(0xFF000000u);
    Push(2000, lissajous);
    std::vector<uint32_t> expected(size_t(kW * kH), 0);
    for (int render = 0; render < 3; ++render) {
        if (render > 0) Push(150, lissajous);
        g->State(0).windowLength.store(kN);
        g->State(0).scrollCount.store(-1);
        ASSERT_TRUE(r.PollData());
        r.Draw(&pictures, Point{render * (kW + 4), 0}, 0);
        // The window: the newest kN pairs but the last 256.
        std::vector<std::pair<float, float>> points;
        for (int i = pushed - 256 - kN; i < pushed - 256; ++i) points.push_back(lissajous(i));
        expected = reference_render(expected, points, render == 0, kDark, curve_display::curve_colour(&theme));
        EXPECT_TRUE(golden::pictures_match("gonio_lissajous_" + std::to_string(render), expected.data(), r.pixels, kW, kH));
    }
    ASSERT_TRUE(golden::write_png("gonio_lissajous.png", pictures.pixels.data(), 3 * (kW + 4), kH));
}

}  // namespace
