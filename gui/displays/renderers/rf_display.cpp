/*
 * Draws the spectrum in layers, each over the last: mask, grid, held curve, current curve.
 * PollData decides whether a drawing is due, and Render copies both curves into local arrays
 * first, so every column works from one set of values.
 */
#include <algorithm>
#include <cmath>

#include "engine/analysis/rf.h"
#include "gui/displays/renderers/curve_grid.h"
#include "gui/displays/renderers/curve_renderers.h"

using namespace curve_display;

namespace {
constexpr int kFirst = Rf::kFirstPoint;               // bin -122
constexpr int kLast = Rf::kFirstPoint + Rf::kPoints;  // one past bin +122
}  // namespace

GUI_PRf::GUI_PRf(Theme* t, PRf* p) : GUI_KZ_BufferedContent<PRf>(t, p) {}

// Piecewise linear through 0 dB at 74, 15 at 107.5, 30 at 124 and 40 at 152.5, flat beyond.
float GUI_PRf::MaskDepth(float f) {
    if (f <= 74.0f) return 0.0f;
    if (f <= 107.5f) return (f - 74.0f) * 0.44776118f;
    if (f <= 124.0f) return 15.0f + (f - 107.5f) * 0.90909094f;
    return 30.0f + (std::min(f, 152.5f) - 124.0f) * 0.3508772f;
}

bool GUI_PRf::PollData() {
    // One non-zero value is enough to ask for a drawing. With all at zero only a pending resize
    // does, and its flag is cleared here so that it counts once.
    for (int i = kFirst; i < kLast; ++i) {
        if (param->GetCurveA(i) != 0.0f) {
            rendered = false;
            resized = false;
            return true;
        }
    }
    const bool r = resized;
    resized = false;
    rendered = !r;
    return r;
}

void GUI_PRf::Render() {
    if (!pixels) return;
    // The current curve is taken value by value: a peak the analysis raises from here on stays
    // in the engine's curve for the next drawing.
    float current[Rf::kCurve] = {};
    float held[Rf::kCurve] = {};
    for (int i = kFirst; i < kLast; ++i) {
        current[i] = param->TakeCurveA(i);
        held[i] = param->GetCurveB(i);
    }
    const int64_t w = size.x, h = size.y;
    const float W = float(w), H = float(h);
    const PixelView view{pixels, w, h};
    const Rect all{0, w, 0, h};
    FillBackground();
    for (int64_t x = 0; x <= w; ++x) {
        const float f = std::fabs(float(x) * 340.0f / W - 170.0f);
        // The height stands for 50 dB: a depth of 15 dB at H = 100 fills 30 rows from the top.
        const int64_t depth = static_cast<int64_t>(MaskDepth(f) * 0.02f * H + 0.5f);
        fill_rect_clipped(view, all, Rect{x, x + 1, 0, depth}, kMaskColour);
    }
    for (int k = 0; k <= 10; ++k) {
        const int64_t x = static_cast<int64_t>(float(k) * W / 10.0f);
        fill_rect_clipped(view, all, Rect{x, x + 1, 0, h}, kGridColour);
    }
    for (int k = 0; k <= 10; ++k) {
        const int64_t y = static_cast<int64_t>(float(k) * H / 10.0f);
        fill_rect_clipped(view, all, Rect{0, w, y, y + 1}, kGridColour);
    }
    // This is 20 / ln(10) / 50, the same 50 dB scale: at H = 100 a value of 0.1 (-20 dB) lands on
    // row 40. The 1e-4 floor is -80 dB, below the picture.
    const float c = 0.17371778f * H;
    const auto rowOf = [&](float value) {
        const float lv = std::log(value > 1e-4f ? value : 1e-4f);  // not a number: the floor
        return static_cast<int64_t>(clampf(-c * lv, 0.0f, 4.0f * H + 4.0f));
    };
    const auto run = [&](int64_t x, int64_t a, int64_t b, uint32_t colour) {
        const int64_t top = std::min(a, b);
        const int64_t bottom = std::min(std::max(a, b), h - 1);
        if (top > h - 1) return;  // starts below the buffer
        fill_rect_clipped(view, all, Rect{x, x + 1, top, bottom + 1}, colour);
    };
    bool first = true;
    int64_t previousHeld = 0, previousCurrent = 0;
    for (int64_t x = 0; x <= w; ++x) {
        // The width spans 272 bins with bin 0, index 128, in the middle; columns outside -122 to
        // 122 stay without a curve.
        const float hb = (float(x) / W - 0.5f) * 272.0f;
        const float kf = std::floor(hb);
        if (!(kf >= -122.0f && kf <= 122.0f)) continue;
        const int k = static_cast<int>(kf);
        const float g = hb - kf;
        // Bin 122 is the last one copied, so it is interpolated with itself.
        const int next = k == 122 ? 250 : 129 + k;
        const int64_t rowHeld = rowOf((1.0f - g) * held[128 + k] + g * held[next]);
        const int64_t rowCurrent = rowOf((1.0f - g) * current[128 + k] + g * current[next]);
        // Each run starts at the previous column's row to close the line; the first column has
        // none and starts at its own.
        run(x, first ? rowHeld : previousHeld, rowHeld, kHeldColour);
        run(x, first ? rowCurrent : previousCurrent, rowCurrent, kCurrentColour);
        previousHeld = rowHeld;
        previousCurrent = rowCurrent;
        first = false;
    }
}
