/*
 * Draws the response curves of a set of bands over a logarithmic frequency axis and a decibel
 * axis. Render paints background and grid, works out the column of each FFT bin once, then copies
 * each band's curves from the parameter and strokes them. Every band gets its own coverage pass
 * because its colour differs from its neighbours'.
 */
#include <algorithm>
#include <cmath>

#include "gui/displays/renderers/curve_grid.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/widgets/theme.h"

using namespace curve_display;

GUI_PMbBands::GUI_PMbBands(Theme* t, GuiMetrics* m, PMbBands* p) : GUI_KZ_AntiAliasedContent<PMbBands>(t, m, p) {}

uint32_t GUI_PMbBands::BandColour(int band, bool monitored, bool anyMonitored, bool light) {
    static constexpr uint32_t kCycle[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    static constexpr uint32_t kFaded[3] = {0xFF9F9F, 0x9FFF9F, 0x9F9FFF};
    // The second modulo brings negative bands into 0 to 2: -1 stays -1 after the first and becomes
    // 2.
    const int m = ((band % 3) + 3) % 3;
    const uint32_t c = monitored ? 0x000000 : anyMonitored ? kFaded[m] : kCycle[m];
    return light ? c : (~c & 0xFFFFFFu);  // the dark-background colours are the complements
}

void GUI_PMbBands::Render() {
    if (!pixels || !coverageBuffer) return;
    const int64_t w = size.x, h = size.y;
    const float W = float(w), H = float(h);
    const PixelView view{pixels, w, h};
    FillBackground();
    draw_frequency_grid(view, theme);
    for (int m = 1; m <= 47; ++m) {
        // The factor is 1/48 and matches gainToY: the height spans 48 dB, so a row is 1 dB and the
        // strong row lies at -6 dB.
        const int64_t py = static_cast<int64_t>(float(m) * (H * 0.020833334f) + 0.5f);
        if (py <= 1) continue;
        if (py >= h - 1) break;
        blend_row(view, py, m == 6 ? grid_strong(theme) : m % 6 == 0 ? grid_medium(theme) : grid_faint(theme));
    }

    // FFT size, rate and drive as the block publishes them, each bounded before use.
    const int n = std::clamp(param->GetFftSize(), 0, 2 * (PMbBands::kCurveRow - 1));
    const int halfN = n / 2;
    const float rate = param->GetSampleRate();
    const float drive = param->GetFloatSetting();
    const float scale = drive >= 1e-4f ? 1.0f / drive : 10000.0f;  // not a number: 10000 too
    const bool anyMonitored = param->AnyBandMonitored();
    const bool flat = param->IsFlatResponseOn();
    const bool light = light_background(theme);
    const float binWidth = halfN > 0 ? rate * 0.5f / float(halfN) : 0.0f;
    const float xScale = W * kLogAxis;
    const auto gainToY = [&](float g) {
        // Gain 1 lies at the top and gain 0.5 at about 0.125 of the height, close to row 6. The
        // floor of 1e-7 keeps the logarithm finite at 0.
        return clampf(-0.18095602f * H * std::log(g > 1e-7f ? g : 1e-7f), 0.0f, H - 1.0f);
    };
    for (int k = 0; k < halfN; ++k) binX[k] = frequency_x(std::max(10.0f, float(k) * binWidth), W, xScale);
    const int passes = flat ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // With the flat response on, the plain curves come first at 0.4 and the curves multiplied
        // by curveB follow at full strength.
        const float gain = pass == 0 && flat ? 0.4f : 1.0f;
        const bool corrected = pass == 1;
        for (int j = 0; j < param->GetBandCount(); ++j) {
            const uint32_t colour = BandColour(j, param->GetBandFlag(j) != 0, anyMonitored, light);
            if (!param->CopyBandCurves(j, curveA, corrected ? curveB : nullptr, halfN + 1)) continue;
            const auto value = [&](int k) { return scale * (corrected ? curveA[k] * curveB[k] : curveA[k]); };
            BeginTrackedCoverage();
            float px = 0.0f, py = gainToY(value(0));
            for (int k = 0; k < halfN; ++k) {
                const float qx = binX[k];
                const float qy = gainToY(value(k));
                DrawSegment(px, py, qx, qy);
                px = qx;
                py = qy;
            }
            DrawSegment(px, py, clampf(W, 0.0f, W - 1.0f), gainToY(value(halfN)));
            DrawCoverage(colour, gain);
        }
    }
}
