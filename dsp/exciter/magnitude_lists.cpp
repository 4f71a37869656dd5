#include "dsp/exciter/magnitude_lists.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

inline float magnitude(float re, float im) {
    const float m = std::sqrt(re * re + im * im);
    return std::isnan(m) ? 0.0f : m;
}

// Sorts entries 0 .. n descending, sets the count entry and returns the largest entry.
float finish(float* out, int n, bool sort) {
    float top = 0.0f;
    for (int k = 0; k <= n; ++k) top = std::max(top, out[k]);
    if (sort) std::sort(out, out + n + 1, std::greater<float>());
    out[kMagnitudeCountEntry] = float(n);
    return top;
}

}  // namespace

float complex_magnitude_sum(const float* A, const float* B, float* out, int n, bool sort) {
    if (!A || !B || !out || n < 0) return 0.0f;
    n = std::min(n, kMagnitudeCountEntry - 1);
    for (int k = 0; k <= n; ++k) out[k] = magnitude(A[2 * k] + B[2 * k], A[2 * k + 1] + B[2 * k + 1]);
    return finish(out, n, sort);
}

float sort_magnitudes(const float* X, float* out, int n, bool sort) {
    if (!X || !out || n < 0) return 0.0f;
    if (n <= 512) {
        for (int k = 0; k <= n; ++k) out[k] = magnitude(X[2 * k], X[2 * k + 1]);
        return finish(out, n, sort);
    }
    // Groups of n >> 9 bins; where that would give more groups than the list holds (groups of one
    // bin, m = n, for 512 < n < 1,024) the group size is rounded up instead.
    int g = n >> 9;
    if (n / g > kMagnitudeCountEntry - 1) g = (n + 511) >> 9;
    const int m = n / g;
    for (int i = 0; i < m; ++i) {
        float s = 0.0f;
        for (int k = i * g; k < i * g + g; ++k) s += magnitude(X[2 * k], X[2 * k + 1]);
        out[i] = s;
    }
    out[m] = 0.0f;
    return finish(out, m, sort);
}
