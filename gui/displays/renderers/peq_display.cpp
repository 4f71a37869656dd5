#include <algorithm>
#include <cmath>

#include "gui/displays/renderers/curve_grid.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/widgets/theme.h"

using namespace curve_display;

GUI_PPeq::GUI_PPeq(Theme* t, GuiMetrics* m, PPeq* p) : GUI_KZ_AntiAliasedContent<PPeq>(t, m, p) {}

float GUI_PPeq::ValueToYOn(float v, int range, bool unipolar, float H) {
    float t = 1.0f - v / float(range);
    if (!unipolar) t *= 0.5f;
    return clampf(H * t, 0.0f, H - 1.0f);
}

float GUI_PPeq::BinFrequency(int k, float half, int count) {
    const float step = (1.0f / float(count - 1)) * half;
    return std::max(10.0f, float(k) * step);
}

float GUI_PPeq::EffectivePointX(int k, int count, float rate, float W) {
    if (k >= count - 1) return W - 1.0f;
    if (k == 0) return 0.0f;
    const float f = BinFrequency(k, rate * 0.5f, count);
    return frequency_x(f, W, W * kLogAxis);
}

void GUI_PPeq::Render() {
    if (!pixels || !coverageBuffer) return;
    const int64_t w = size.x, h = size.y;
    const float W = float(w), H = float(h);
    const PixelView view{pixels, w, h};
    FillBackground();
    draw_frequency_grid(view, theme);

    const int range = param->EditorRange();
    const bool unipolar = param->CurveMode() != 0;
    // A range of 0 or below has no value axis: the frequency grid alone.
    if (range <= 0) return;
    const float inverse = 1.0f / float(range);
    // One grid line per unit; a range whose lines would lie closer than a tenth of a pixel
    // draws none (the walk is one step per unit).
    const bool grid = float(range) <= 10.0f * H + 10.0f;
    for (int k = unipolar ? 1 : 1 - range; grid && k <= range - 1; ++k) {
        const float y = unipolar ? (H - 1.0f) * (1.0f - float(k) * inverse) + 0.5f
                                 : (float(k) * inverse + 1.0f) * (0.5f * (H - 1.0f)) + 0.5f;
        const int64_t py = static_cast<int64_t>(clampf(y, 0.0f, H));
        if (py <= 1) continue;
        if (py >= h - 1) break;
        const bool medium = k != 0 && k % (unipolar ? 5 : 6) == 0;
        blend_row(view, py, k == 0 ? grid_strong(theme) : medium ? grid_medium(theme) : grid_faint(theme));
    }

    // The set curve: its points spread evenly across the width.
    const int n = param->SettingValueCount();
    BeginTrackedCoverage();
    if (n >= 1) {
        const float step = n > 1 ? (1.0f / float(n - 1)) * W : 0.0f;
        const auto point = [&](int i) {
            const float x = i == n - 1 ? W - 1.0f : clampf(float(i) * step, 0.0f, W - 1.0f);
            return std::pair<float, float>{i == 0 ? 0.0f : x, ValueToY(param->GetBandValue(i), range, unipolar)};
        };
        if (n <= 2) {
            DrawSegment(0.0f, point(0).second, W - 1.0f, point(n - 1).second);
        } else {
            auto p = point(0);
            for (int i = 1; i < n; ++i) {
                const auto q = point(i);
                DrawSegment(p.first, p.second, q.first, q.second);
                p = q;
            }
        }
    }
    DrawCoverage(kSetCurveColour, 1.0f);

    // The effective curve: one point per bin on a linear scale up to half the rate.
    BeginTrackedCoverage();
    const float rate = SampleRate();
    param->GetCurve(rate);
    const float* curve = param->CurveCache();
    const int count = PPeq::kCurveFftSize / 2;
    const auto effective = [&](int k) {
        return std::pair<float, float>{EffectivePointX(k, count, rate, W), ValueToY(curve[k], range, unipolar)};
    };
    auto p = effective(0);
    for (int k = 1; k < count; ++k) {
        const auto q = effective(k);
        DrawSegment(p.first, p.second, q.first, q.second);
        p = q;
    }
    DrawCoverage(kEffectiveColour, 1.0f);
}
