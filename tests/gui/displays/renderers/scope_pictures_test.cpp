// A waveform scrolling over three renders and three multiplex spectrum frames with persistence,
// drawn into the window's memory draw buffer and kept as PNGs in the test's folder.
// The waveform's reference computes every pixel of a whole window from the scope's mappings
// alone (dot weights, the theme ramp, grid lines); each scrolled render must equal the previous
// picture moved by its new samples' columns, and the reference from the seam on.
// The spectrum's reference follows the display's own description step by step (level axis,
// four windows of sub-steps a column, hit counts, the trail flowing down and decaying, the two
// colour ramps, eight level lines) over its own trail plane, with its own decay table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/analysis/old_samples.h"
#include "gui/displays/renderers/scope_renderers.h"
#include "gui/png_golden.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/scope_tables.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "params/p_graph.h"
#include "settings/par_set.h"

namespace {

constexpr int W = 120, H = 101, N = 480;  // p = 0.25: the sparse trace
constexpr uint32_t kBackground = 0x101820, kCurve = 0x00D2FF;

float signal(int i) { return 28000.0f * std::sin(0.0413f * float(i)) * std::cos(0.0071f * float(i)); }

// The picture of the whole window of samples v[0 .. N - 1], from the mappings.
std::vector<uint32_t> reference(const std::vector<float>& v) {
    std::vector<int> image(size_t((W + 2) * (H + 2)), 0);
    const int m = int(H / 25.0f + 0.5f), U = (H - 1) - 2 * m, c = U / 2 + m;
    const float k = float(U) / 65536.0f, p = float(W) / float(N);
    const auto dot = [&](float x, float y) {
        const int ix = int(x), iy = int(y);
        const int fx = int((x - float(ix)) * 8.0f), fy = int((y - float(iy)) * 8.0f);
        const double wx[2] = {1.0 - fx / 8.0, fx / 8.0}, wy[2] = {1.0 - fy / 8.0, fy / 8.0};
        const double norm = std::pow(std::max(wx[0], wx[1]) * std::max(wy[0], wy[1]), 0.75);
        for (int j = 0; j < 4; ++j) {
            const int w = std::min(int(wx[j & 1] * wy[j >> 1] * 224.0 / norm), 207);
            int& cell = image[size_t((iy + (j >> 1)) * (W + 2) + ix + (j & 1))];
            cell = std::max(cell, w);
        }
    };
    float px = 0.0f, py = 0.0f;
    for (int i = 0; i < N; ++i) {
        const float x = float(i) * p, y = std::clamp(float(c) - v[size_t(i)] * k, 0.0f, float(H - 1));
        const float L = std::max(std::fabs(y - py), p);
        if (i > 0 && L > 1.0f)
            for (int j = 1; j <= int(L); ++j) dot(px + float(j) * p / L, py + float(j) * (y - py) / L);
        dot(x, y);
        px = x;
        py = y;
    }
    std::vector<uint32_t> out(size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t a = std::min<uint32_t>(255, uint32_t(image[size_t(y * (W + 2) + x)]) * 255 / 207);
            uint32_t px2 = 0xFF000000u;
            for (int sh = 0; sh <= 16; sh += 8)
                px2 |= ((((kCurve >> sh) & 0xFF) * a + ((kBackground >> sh) & 0xFF) * (255 - a)) >> 8) << sh;
            const bool grid = x < W - 1 && (y == int(H / 25.0f + 0.5f) || y == int(H - 2 - H / 25.0f + 0.5f) ||
                                            y == int((H - 2) * 0.5f + 0.5f));
            if (grid)
                for (int sh = 0; sh <= 16; sh += 8)
                    if (((px2 >> sh) & 0xFF) < 0x55) px2 = (px2 & ~(0xFFu << sh)) | (0x55u << sh);
            out[size_t(y * W + x)] = px2;
        }
    return out;
}

TEST(ScopePictures, WaveScrollsOverThreeRendersAsTheReferenceHasIt) {
    Model model;
    OldSamples ring(nullptr, nullptr);
    ring.SetRate(48000.0f);
    PWave wave(&model, model.GetParSet()->TextPool(), 5300, TYPE_WAVE, &ring, 0.2f, nullptr, nullptr, false, false,
               false, ParamNames{}, ParamNames{}, ParamLabels{}, ParamKey{});
    Theme theme;
    theme.backgroundColour = kBackground;
    theme.Recompute(nullptr);
    DrawBufferBase window;
    window.Resize(Point{W, 3 * (H + 4)});
    window.Fill(0xFF000000u);
    GUI_PWave r(&theme, &wave);
    r.SetSize(Point{W, H});
    int pushed = 0;
    const auto push = [&](int count) {
        for (int i = 0; i < count; ++i) ring.Push(signal(pushed + i));
        pushed += count;
        ring.MarkBlock(0);
        ring.Publish(0);
        ring.SyncReaders(0);
    };
    // The window ends 256 samples before the newest.
    const auto windowSamples = [&] {
        std::vector<float> v(N);
        for (int i = 0; i < N; ++i) v[size_t(i)] = signal(pushed - 256 - N + i);
        return v;
    };
    push(2000);
    std::vector<uint32_t> previous;
    for (int render = 0; render < 3; ++render) {
        const int added = render == 0 ? -1 : 40 + 24 * render;
        if (render > 0) push(added);
        wave.State(0).windowLength.store(N);
        wave.State(0).scrollCount.store(added);
        ASSERT_TRUE(r.PollData());
        r.Draw(&window, Point{0, render * (H + 4)}, 0);
        const std::vector<uint32_t> expected = reference(windowSamples());
        std::vector<uint32_t> actual(r.pixels, r.pixels + W * H);
        if (render == 0) {
            EXPECT_TRUE(golden::pictures_match("wave_scroll_first", expected.data(), actual.data(), W, H));
        } else {
            // rnd(added x p) columns of movement; the kept part ends where the overlap ends.
            const int moved = int(added * 0.25f + 0.5f);
            const int overlap = N - added - int(std::lround(N * 3.0 / (W - 1)));
            const int kept = int(overlap * 0.25f + 0.5f);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < kept; ++x)
                    ASSERT_EQ(actual[size_t(y * W + x)], previous[size_t(y * W + x + moved)]) << render << ": " << x << "," << y;
                for (int x = kept + 3; x < W; ++x)
                    ASSERT_EQ(actual[size_t(y * W + x)], expected[size_t(y * W + x)]) << render << ": " << x << "," << y;
            }
        }
        previous = actual;
    }
    ASSERT_TRUE(golden::write_png("wave_scroll.png", window.pixels.data(), W, 3 * (H + 4)));
}

// ---------------------------------------------------------------- multiplex spectrum frames

// The trail one frame later: intensity k becomes D[k].
constexpr uint8_t kTrailDecay[256] = {
    0,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  19,
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  32,  33,  34,  35,  36,  37,  38,  39,  40,
    41,  42,  43,  44,  44,  45,  46,  47,  48,  49,  49,  50,  51,  52,  53,  53,  54,  55,  56,  56,  57,  58,
    59,  59,  60,  61,  62,  62,  63,  64,  65,  65,  66,  66,  67,  68,  68,  69,  70,  70,  71,  71,  72,  72,
    73,  73,  74,  75,  76,  76,  77,  78,  78,  79,  80,  80,  81,  82,  82,  83,  84,  84,  85,  86,  86,  87,
    88,  88,  89,  90,  90,  91,  92,  92,  93,  94,  94,  95,  96,  97,  97,  98,  99,  99,  100, 100, 101, 101,
    102, 103, 103, 104, 105, 105, 106, 106, 107, 107, 107, 108, 108, 109, 109, 109, 110, 110, 110, 111, 111, 111,
    111, 112, 112, 112, 112, 112, 112, 113, 113, 113, 113, 114, 114, 114, 114, 114, 115, 115, 115, 115, 115, 116,
    116, 116, 116, 116, 117, 117, 117, 117, 117, 118, 118, 118, 118, 118, 118, 119, 119, 119, 119, 119, 119, 119,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 0};

// The two colour ramps of a window that has drawn no waveform yet: K = 255 / 207, each channel
// (int)(x K + 0.75) within 0..255 (0 below zero); the trail ramp's alpha is max(j, 1) - 1.
struct Ramps {
    uint32_t trail[256], hit[256];
    Ramps() {
        const auto channel = [](double x) { return x < 0.0 ? 0 : std::min(255, int(x * 1.231884 + 0.75)); };
        for (int j = 0; j < 256; ++j) {
            const int r = channel(std::max(j - 100, 0) * 0.66796875 - std::max(j - 160, 0) * 1.953125);
            const int g = channel(std::max(j - 20, 0) * 0.91015625), b = channel(j);
            trail[j] = (uint32_t(std::max(j, 1) - 1) << 24) | uint32_t(r << 16 | g << 8 | b);
            hit[j] = uint32_t(std::max(b - r, 0) << 16 | (std::max(b - g, 0) / 2) << 8);
        }
    }
};

// The display's picture of one frame of magnitudes (a[j + 1] = bin j) over N bins, keeping its
// own trail plane from frame to frame (persistence on).
struct MpxReference {
    int W, H;
    std::vector<int> trail;
    const float* level;  // the level table, checked against its formula below
    Ramps ramps;
    MpxReference(int w, int h, const float* levelTable) : W(w), H(h), trail(size_t(w * h), 0), level(levelTable) {}

    float RowOf(float v) const {
        int a = 0;
        float f = 0.040477153f;
        if (v >= 22.0f && v <= 8589934592.0f) {
            if (v <= 220000000.0f) {
                const float k = std::sqrt(0.5f * v * 9.090909e-9f) * 128.0f;
                a = int(k);
                f = k - float(a);
            } else {
                a = 128;
                f = 0.0f;
            }
        }
        return -((1.0f - f) * level[a] + f * level[a + 1]) * float(H - 1);
    }

    std::vector<uint32_t> Frame(const std::vector<float>& a, int N) {
        const double t = double(W) / double(N);
        const int C = int(double(N) * t + 0.5);
        // Each sub-step's range of rows (as floats), then each window of four sub-steps ending at k.
        std::vector<float> lo(size_t(4 * C)), hi(size_t(4 * C));
        for (int i = 0; i < 4 * C; ++i) {
            const int first = int(i * (0.25 / t) + 0.5), last = std::max(first, int((i + 1) * (0.25 / t) + 0.5));
            lo[size_t(i)] = 1e7f;
            hi[size_t(i)] = -1e7f;
            for (int j = first; j <= last; ++j) {
                const float y = RowOf(a[size_t(j + 2)] + a[size_t(j + 1)] + a[size_t(j)]);
                lo[size_t(i)] = std::min(lo[size_t(i)], y);
                hi[size_t(i)] = std::max(hi[size_t(i)], y);
            }
        }
        std::vector<int> hits(size_t(W * H), 0);
        const auto row = [&](float y) { return std::clamp(int(y), 0, H - 1); };
        for (int c = 0; c < C; ++c)
            for (int k = 4 * c; k < 4 * c + 4; ++k) {
                float e = 1e7f, g = -1e7f;
                for (int i = std::max(k - 3, 0); i <= k && i < 4 * C; ++i) {
                    e = std::min(e, lo[size_t(i)]);
                    g = std::max(g, hi[size_t(i)]);
                }
                for (int r = row(e); r <= row(g); ++r) hits[size_t(r * W + c)] += 52;
            }
        for (int& h : hits) h = std::min(h, 207);  // four windows: 207, not 208
        std::vector<uint32_t> out(size_t(W * H));
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x) {
                const int u = hits[size_t(r * W + x)], m = std::min(u, 138);
                int v = std::max(m + m / 2, trail[size_t(r * W + x)]);
                if (r > 0) {
                    const int above = trail[size_t((r - 1) * W + x)];
                    trail[size_t((r - 1) * W + x)] = kTrailDecay[above];
                    v = std::max(v, above);
                }
                trail[size_t(r * W + x)] = v;
                out[size_t(r * W + x)] = (ramps.hit[u] + ramps.trail[v]) | 0xFF000000u;
            }
        for (int x = 0; x < W; ++x) trail[size_t((H - 1) * W + x)] = kTrailDecay[trail[size_t((H - 1) * W + x)]];
        for (int j = 1; j <= 8; ++j) {
            const int r = int(std::min(float(j) * 0.11111111f, 1.0f) * float(H - 1) + 0.5f);
            for (int x = 0; x < W; ++x) {
                uint32_t& px = out[size_t(r * W + x)];
                for (int sh = 0; sh <= 16; sh += 8)
                    if (((px >> sh) & 0xFF) < 0x40) px = (px & ~(0xFFu << sh)) | (0x40u << sh);
            }
        }
        return out;
    }
};

TEST(ScopePictures, MpxFramesWithPersistenceAsTheReferenceHasThem) {
    constexpr int MW = 96, MH = 60, bins = 192;  // half a pixel a bin: every sub-step spans bins
    Model model;
    OldSamples ring(nullptr, nullptr);
    PMpx mpx(&model, model.GetParSet()->TextPool(), 5200, &ring, 62000, true);
    Theme theme;
    theme.Recompute(nullptr);
    DrawBufferBase window;
    window.Resize(Point{MW, 3 * (MH + 4)});
    window.Fill(0xFF000000u);
    GUI_PMpx r(&theme, &mpx);
    r.SetSize(Point{MW, MH});
    r.drawBuffer = &window;

    // The tables the window built are the ones the reference derives: the level axis within a
    // float's rounding of 20 log10(k / 128) / 45, both ramps exactly, and the Part-listed entries.
    MpxReference reference(MW, MH, window.GetColourTables().levelTable);
    for (int k = 1; k < 128; ++k)
        ASSERT_NEAR(reference.level[k], 20.0 * std::log10(k / 128.0) / 45.0, 4e-7) << k;  // |T| < 1.8: 2 ulp
    ASSERT_EQ(reference.level[128], 0.0f);
    const uint32_t* trailRamp = scope_ramp_alpha(&window);
    const uint32_t* hitRamp = scope_ramp_whiten(&window);
    for (int j = 0; j < 256; ++j) {
        ASSERT_EQ(trailRamp[j], reference.ramps.trail[j]) << j;
        ASSERT_EQ(hitRamp[j], reference.ramps.hit[j]) << j;
    }
    EXPECT_EQ(reference.ramps.trail[104] & 0xFFFFFFu, 0x045E80u);  // (4, 94, 128)
    EXPECT_EQ(reference.ramps.hit[156], 0x921300u);                // (146, 19, 0)

    // A floor with a pilot-like line and a carrier hump that moves up the band, then a quieter
    // floor in the last frame so the earlier frames' trails show decaying.
    const auto magnitudes = [&](int frame) {
        std::vector<float> a(size_t(bins + 8), 0.0f);
        for (int j = 0; j < bins; ++j) {
            const double hump = std::exp(-0.5 * std::pow((j - 40.0 - 50.0 * frame) / 6.0, 2.0));
            const double floor = (frame == 2 ? 2.0e4 : 3.0e5) * (1.0 + 0.5 * std::sin(0.37 * j));
            a[size_t(j + 1)] = float(floor + 6.0e7 * hump + (j == 59 ? 2.5e7 : 0.0));
        }
        return a;
    };
    int litByTrailAlone = 0;
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<float> a = magnitudes(frame);
        r.DrawSpectrum(a.data(), int(a.size()) - 1, bins);
        const std::vector<uint32_t> expected = reference.Frame(a, bins);
        std::vector<uint32_t> actual(r.pixels, r.pixels + MW * MH);
        EXPECT_TRUE(golden::pictures_match(("mpx_frame_" + std::to_string(frame)).c_str(), expected.data(),
                                           actual.data(), MW, MH));
        for (int y = 0; y < MH; ++y)
            std::copy_n(actual.begin() + y * MW, MW, window.pixels.begin() + (frame * (MH + 4) + y) * MW);
        if (frame == 2)
            for (int y = 0; y < MH; ++y)  // the first frames' humps, still on the trail, not hit now
                litByTrailAlone += reference.trail[size_t(y * MW + 20)] > 0;
    }
    EXPECT_GT(litByTrailAlone, 0);
    ASSERT_TRUE(golden::write_png("mpx_frames.png", window.pixels.data(), MW, 3 * (MH + 4)));
}

}  // namespace
