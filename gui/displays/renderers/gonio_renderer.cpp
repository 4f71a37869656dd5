#include "gui/displays/renderers/gonio_renderer.h"

#include <algorithm>
#include <cmath>

#include "gui/displays/renderers/curve_grid.h"
#include "gui/displays/renderers/scope_renderers.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/scope_tables.h"

namespace {

// Every channel of a grid pixel lowered to at most level (light background) or raised to at
// least it (dark background), alpha 255.
inline void grid_pixel(uint32_t* p, uint32_t level, bool light) {
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
        const uint32_t c = (*p >> sh) & 0xFF;
        out |= (light ? std::min(c, level) : std::max(c, level)) << sh;
    }
    *p = out;
}

// A component mapped to pixels: the centre when it is not a number or runs beyond +-400,000,
// else clamped to 0 .. last.
inline float place(float v, float centre, float last) {
    if (!(std::fabs(v) <= 400000.0f)) return centre;
    return v > 0.0f ? (v < last ? v : last) : 0.0f;
}

}  // namespace

GUI_PGonio::GUI_PGonio(Theme* t, GuiMetrics* m, PGonio* gonio)
    : GUI_KZ_AntiAliasedContent<PGonio>(t, m, gonio), displayState(gonio->State(0)) {
    halfLineWidth = 0.5f;
}

void GUI_PGonio::SetSize(Point s) {
    if (s.x < 0 || s.y < 0 || (s.x == size.x && s.y == size.y)) return;
    // The parameter's per-view planes, sized as every scope sizes them (this display draws
    // through its coverage buffer instead).
    param->PrepareBuffers(0, scope_detail::image_floats(s));
    GUI_KZ_AntiAliasedContent<PGonio>::SetSize(s);
}

bool GUI_PGonio::PollData() {
    return scope_detail::poll_wave_view(displayState, size.x, overlap, resized, rendered);
}

void GUI_PGonio::Render() {
    const bool reset = displayState.scrollUnknown.load() != 0;
    if (reset) {
        overlap = 0;
        FillBackground();
    }
    const int32_t n = std::clamp(displayState.windowLength.load(), 0, kWaveMaxWindow);
    if (size.x > 0 && size.y > 0 && pixels && coverageBuffer) {
        if (scope_scratch_acquire(drawBuffer, n, true)) {
            float* xs = scope_scratch_first(drawBuffer);
            float* ys = scope_scratch_second(drawBuffer);
            overlap = std::clamp(overlap, 0, n);
            // Points the rings could not give are not drawn: the scratch holds another display's.
            if (n < 1 || !param->FetchPoints(0, xs, ys, n, overlap + 1)) overlap = n;
            DrawPoints(xs, ys, n, reset);
        }
        scope_scratch_release(drawBuffer);
    }
    displayState.scrollUnknown.store(0);
    overlap = 0;
}

void GUI_PGonio::DrawPoints(const float* xs, const float* ys, int32_t n, bool reset) {
    if (size.x <= 0 || size.y <= 0 || !pixels || !coverageBuffer) return;
    const float W = static_cast<float>(size.x), H = static_cast<float>(size.y);
    const float cx = 0.5f * W, cy = 0.5f * H;
    const float kx = W / 65536.0f, ky = H / 65536.0f;
    const bool on = param->IsActive();

    BeginTrackedCoverage();
    const float h = halfLineWidth;
    for (int32_t i = std::max(overlap, 0); i < n; ++i) {
        const float x = place(kx * xs[i] + cx, cx, W - 1.0f);
        const float y = place(cy - ky * ys[i], cy, H - 1.0f);
        DrawSegment(x - h, y, x + h, y);
    }
    DrawCoverage(curve_display::curve_colour(theme), 1.0f);

    if (!reset) {
        if (on) {
            // The background at alpha 76 blended over every pixel (the blended fill premultiplies
            // it: each channel becomes 77/256 of the background plus 180/256 of the old value).
            const uint32_t fade = (display_detail::display_background(theme) & 0xFFFFFFu) | (76u << 24);
            fill_rect_blended(PixelView{pixels, size.x, size.y}, 0, size.x, 0, size.y, fade);
        } else {
            FillBackground();
        }
    }
    DrawGrid();
}

void GUI_PGonio::DrawGrid() {
    const int64_t w = size.x, hgt = size.y;
    if (w <= 0 || hgt <= 0 || !pixels) return;
    const float W = static_cast<float>(w), H = static_cast<float>(hgt);
    const bool light = curve_display::light_background(theme);
    const uint32_t v = light ? 0xAA : 0x55;
    // The centre lines of a one-pixel content fall on its only column or row.
    const int64_t centreRow = std::min<int64_t>(static_cast<int64_t>(0.5f * H + 0.5f), hgt - 1);
    const int64_t centreColumn = std::min<int64_t>(static_cast<int64_t>(0.5f * W + 0.5f), w - 1);
    for (int64_t i = 0; i < w; ++i) {
        grid_pixel(PixelAddress(int32_t(i), int32_t(centreRow)), v, light);
        if (w > 1) {
            const int64_t r = std::clamp<int64_t>(
                static_cast<int64_t>(static_cast<float>(i) * (H - 1.0f) / (W - 1.0f) + 0.5f), 0, hgt - 1);
            grid_pixel(PixelAddress(int32_t(i), int32_t(r)), v, light);
            grid_pixel(PixelAddress(int32_t(w - 1 - i), int32_t(r)), 0x99, light);
        }
    }
    for (int64_t y = 0; y < hgt; ++y) grid_pixel(PixelAddress(int32_t(centreColumn), int32_t(y)), v, light);
}
