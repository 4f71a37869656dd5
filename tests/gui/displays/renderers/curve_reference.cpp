/*
 * Places frequencies, gains and equaliser values on a picture of a given size. Columns share one
 * logarithmic axis from 10 Hz to 24 kHz, a ratio of 2400. The grid functions round to whole pixels
 * and leave out lines at the outer edges, while the row functions return fractions clamped to the
 * picture. No function calls another or keeps state.
 */
#include "gui/displays/renderers/curve_reference.h"

#include <cmath>

namespace curve_reference {

std::vector<int> frequency_grid_columns(int width) {
    std::vector<int> xs;
    for (int d = 10; d <= 10000; d *= 10) {
        const int top = d * 10 < 20000 ? d * 10 : 20000;
        // Later decades start at 2d because the one before ended on d; width 800 gives 9 + 9 + 9 +
        // 1 = 28 columns.
        for (int f = d == 10 ? 10 : 2 * d; f <= top; f += d) {
            const int px = int(std::log(float(f) / 10.0f) / std::log(2400.0f) * float(width) + 0.5f);
            if (px <= 1) continue;
            if (px >= width - 1) break;
            xs.push_back(px);
        }
    }
    return xs;
}

std::vector<int> level_grid_rows(int height) {
    std::vector<int> ys;
    for (int m = 1; m <= 47; ++m) {
        const int py = int(float(m) * float(height) / 48.0f + 0.5f);
        if (py <= 1) continue;
        if (py >= height - 1) break;
        ys.push_back(py);
    }
    return ys;
}

std::vector<int> value_grid_rows(int height, int range, bool unipolar) {
    std::vector<int> ys;
    for (int k = unipolar ? 1 : 1 - range; k <= range - 1; ++k) {
        const float t = float(k) / float(range);
        const int py = unipolar ? int(float(height - 1) * (1.0f - t) + 0.5f) : int((t + 1.0f) * 0.5f * float(height - 1) + 0.5f);
        if (py <= 1) continue;
        if (py >= height - 1) break;
        ys.push_back(py);
    }
    return ys;
}

// The floor of 1e-7 (-140 dB) keeps the logarithm finite for zero, negative and NaN gains. Gain
// 0.5 at height 300 gives row 37.6.
float gain_row(float g, int height) {
    // 20 log10 g dB at height / 48 pixels per dB below the top.
    const float db = 20.0f * std::log10(g > 1e-7f ? g : 1e-7f);
    const float y = -db * float(height) / 48.0f;
    return y < 0.0f ? 0.0f : y > float(height - 1) ? float(height - 1) : y;
}

float column_frequency(int x, int width) { return 10.0f * std::pow(2400.0f, (float(x) + 0.5f) / float(width)); }

float value_row(float v, int height, int range, bool unipolar) {
    float t = 1.0f - v / float(range);
    // Bipolar values span twice the range: 6 of 12 at height 300 gives 0.5 x 0.5 x 300 = row 75.
    if (!unipolar) t *= 0.5f;
    const float y = float(height) * t;
    return y < 0.0f ? 0.0f : y > float(height - 1) ? float(height - 1) : y;
}

}  // namespace curve_reference
