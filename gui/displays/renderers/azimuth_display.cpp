/*
 * Draws per-entry measurements as short dashes and a correction curve through the same rows, with
 * values from -1 to 1 spread across the width. Render blends the background and grid first. Two
 * coverage passes follow, one per colour, so the dashes are finished before the curve is drawn
 * over them.
 */
#include <cmath>

#include "gui/displays/renderers/curve_grid.h"
#include "gui/displays/renderers/curve_renderers.h"

using namespace curve_display;

GUI_PAzimuth::GUI_PAzimuth(Theme* t, GuiMetrics* m, PAzimuth* p) : GUI_KZ_AntiAliasedContent<PAzimuth>(t, m, p) {}

void GUI_PAzimuth::Render() {
    if (!pixels || !coverageBuffer) return;
    const int64_t w = size.x, h = size.y;
    const float W = float(w), H = float(h);
    const PixelView view{pixels, w, h};
    FillBackground();
    const int64_t xc = static_cast<int64_t>(0.5f * W);
    blend_column(view, xc, grid_strong(theme));

    // A grid line every 10 micrometres, limit beyond a hundred thousand or not a number bounded.
    const float limit = clampf(param->GetLimit(), 0.0f, 100000.0f);
    const int lines = static_cast<int>(limit);
    if (lines > 10) {
        // k puts the limit at the display's edge: with W 400 and a limit of 50, k is 4 and the
        // lines for 10 stand 40 columns either side of the centre.
        const float k = (0.5f * W) / limit;
        for (int d = 10; d < lines; d += 10) {
            const int64_t o = static_cast<int64_t>(clampf(float(d) * k + 0.5f, 0.0f, W));
            const auto edge = [&](int64_t x) { return x < 0 ? 0 : x > w - 1 ? w - 1 : x; };
            blend_column(view, edge(xc + o), grid_medium(theme));
            blend_column(view, edge(xc - o), grid_medium(theme));
        }
    }

    const float s = H * (1.0f / 512.0f);
    const auto row = [&](int i) { return clampf(float(i) * s, 0.0f, H - 1.0f); };
    BeginTrackedCoverage();
    const float hw = halfLineWidth;
    if (2.0f * hw != 0.0f) {
        for (int i = 0; i < PAzimuth::kEntries; ++i) {
            float m = 0.0f;
            if (!param->GetMeasurement(i, &m)) continue;
            const float x = clampf((m + 1.0f) * 0.5f * W, 0.0f, W - 1.0f);
            DrawSegment(x - hw, row(i), x + hw, row(i));
        }
    }
    DrawCoverage(second_curve_colour(theme), 1.0f);

    BeginTrackedCoverage();
    float px = 0.5f * W, py = 0.0f;
    for (int i = 0; i < PAzimuth::kEntries; ++i) {
        const float y = row(i);
        const float c = param->GetCorrection(i);
        // A correction of -10000 or below, or one that is not a number, keeps the previous column,
        // so the curve runs straight down through the gap.
        const float x = c > -10000.0f ? clampf((c + 1.0f) * 0.5f * W, 0.0f, W - 1.0f) : px;
        if (i > 0) DrawSegment(px, py, x, y);
        px = x;
        py = y;
    }
    DrawCoverage(curve_colour(theme), 1.0f);
}
