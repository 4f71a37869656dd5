/*
 * Plots the change between neighbouring table entries as a line climbing from the bottom edge,
 * with zero change on the centre column.
 */
#include <algorithm>

#include "gui/displays/renderers/curve_grid.h"
#include "gui/displays/renderers/curve_renderers.h"

using namespace curve_display;

GUI_PPhaseRotator::GUI_PPhaseRotator(Theme* t, GuiMetrics* m, PPhaseRotator* p)
    : GUI_KZ_AntiAliasedContent<PPhaseRotator>(t, m, p) {}

void GUI_PPhaseRotator::Render() {
    int n = 0;
    const float* v = param->FetchData(n);
    RenderTable(v, v ? n : 0);
}

void GUI_PPhaseRotator::RenderTable(const float* v, int n) {
    if (!pixels || !coverageBuffer) return;
    n = std::clamp(n, 0, PPhaseRotator::kTable);
    const float W = float(size.x), H = float(size.y);
    FillBackground();
    const float cx = 0.5f * W;
    const float rowStep = n > 0 ? H / float(n) : 0.0f;
    BeginTrackedCoverage();
    const float hw = halfLineWidth;
    if (n >= 1) {
        float vp = v[0], xp = cx;
        for (int k = 0; k < n; ++k) {
            // Values wrap with a period of 2, so a step from 0.9 to -0.9 counts as 0.2, not -1.8.
            // The first entry is compared with itself and starts at the centre.
            float d = v[k] - vp;
            vp = v[k];
            if (d > 1.0f) d -= 2.0f;
            else if (d < -1.0f) d += 2.0f;
            // A step of 1/11 already reaches the edge; larger ones are held there.
            const float x = clampf(cx + 11.0f * cx * d, 0.0f, W - 1.0f);
            const float y = clampf(H - float(k) * rowStep, 0.0f, H - 1.0f);
            if (x < xp)
                DrawSegmentByRows(xp, y - hw, x, y + hw);
            else
                DrawSegmentByColumns(xp - hw, y, x + hw, y);
            xp = x;
        }
    }
    DrawCoverage(curve_colour(theme), 1.0f);
}
