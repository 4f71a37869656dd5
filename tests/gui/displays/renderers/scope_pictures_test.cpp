// A waveform scrolling over three renders, drawn into the window's memory draw buffer and kept
// as a PNG in the test's folder. A reference computes every pixel of a whole window from the
// scope's mappings alone (dot weights, the theme ramp, grid lines); each scrolled render must
// equal the previous picture moved by its new samples' columns, and the reference from the
// seam on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/old_samples.h"
#include "gui/displays/renderers/scope_renderers.h"
#include "gui/png_golden.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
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

}  // namespace
