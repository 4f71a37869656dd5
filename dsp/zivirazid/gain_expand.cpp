#include "dsp/zivirazid/gain_expand.h"

#include <algorithm>

void expand_gain_x16(int T, int n, float* g, float first, float last) {
    if (!g || n < 1 || T < 1) return;
    for (int i = n - 2; i >= 0; --i) {
        const float a = g[i], b = g[i + 1];
        for (int k = 15; k >= 0; --k) {
            const float w = static_cast<float>(k) * 0.0625f;
            const int at = 16 * i + 8 + k;
            if (at < T) g[at] = a * (1.0f - w) + b * w;
        }
    }
    for (int i = 0; i < std::min(8, T); ++i) g[i] = first;
    for (int i = std::max(T - 8, 0); i < T; ++i) g[i] = last;
}

void expand_gain_x16_min(int n, float* g, float first) {
    if (!g || n < 1) return;
    for (int j = n - 1; j >= 1; --j) {
        const float lo = std::min(g[j - 1], g[j]), hi = std::min(g[j], g[j + 1]);
        for (int k = 15; k >= 0; --k) {
            const float w = static_cast<float>(k) * 0.0625f;
            g[16 * j + k] = lo * (1.0f - w) + hi * w;
        }
    }
    for (int k = 0; k < 16; ++k) g[k] = first;
}
