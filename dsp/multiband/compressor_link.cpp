// The wideband compressor's channel link: before the gain step the detector rows are linked
// (normal mode); in the gain-shape mode the gains are held over the lookahead and linked after
// every channel's gain step.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/vecmath.h"

namespace {

// Peak link: both channels rise towards the louder one, never below their own value.
// Four wide, with std::max's choice (the first value unless it is less than the second).
void link_peak(float* x0, float* x1, int n, float sep) {
    const float k = 1.0f - sep;
    const __m128 vk = _mm_set1_ps(k), vsep = _mm_set1_ps(sep);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(x0 + i), b = _mm_loadu_ps(x1 + i);
        const __m128 m = _mm_mul_ps(_mm_max_ps(b, a), vk);
        _mm_storeu_ps(x0 + i, _mm_max_ps(a, _mm_add_ps(_mm_mul_ps(vsep, a), m)));
        _mm_storeu_ps(x1 + i, _mm_max_ps(b, _mm_add_ps(_mm_mul_ps(vsep, b), m)));
    }
    for (; i < n; ++i) {
        const float m = std::max(x0[i], x1[i]) * k;
        x0[i] = std::max(sep * x0[i] + m, x0[i]);
        x1[i] = std::max(sep * x1[i] + m, x1[i]);
    }
}

// RMS link: both channels move towards the RMS of the two. Four wide with the reciprocal square
// root refined once (0 for a zero sum); the tail takes the exact root.
void link_rms(float* x0, float* x1, int n, float sep) {
    const float k = 1.0f - sep;
    const __m128 vk = _mm_set1_ps(k), vsep = _mm_set1_ps(sep), half = _mm_set1_ps(0.5f), three = _mm_set1_ps(3.0f);
    const __m128 zero = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(x0 + i), b = _mm_loadu_ps(x1 + i);
        const __m128 y = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)), half);
        const __m128 r = rsqrt_estimate_ps(y);
        // 0.5 y r (3 - y r^2)
        __m128 root = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, y), r), _mm_sub_ps(three, _mm_mul_ps(y, _mm_mul_ps(r, r))));
        root = _mm_and_ps(root, _mm_cmpgt_ps(y, zero));
        const __m128 m = _mm_mul_ps(root, vk);
        _mm_storeu_ps(x0 + i, _mm_add_ps(_mm_mul_ps(vsep, a), m));
        _mm_storeu_ps(x1 + i, _mm_add_ps(_mm_mul_ps(vsep, b), m));
    }
    for (; i < n; ++i) {
        const float m = std::sqrt((x0[i] * x0[i] + x1[i] * x1[i]) * 0.5f) * k;
        x0[i] = sep * x0[i] + m;
        x1[i] = sep * x1[i] + m;
    }
}

}  // namespace

void Compressor::CombineChannels() {
    if (!settings || !settings->band || !levelRows || !envelopeRows) return;
    const float sep = settings->band->channel_separation;
    if (!(sep < 1.0f) || channelCount < 2) return;
    const int n = std::min(fft_size, 4096);
    float* rows[2] = {levelRows, envelopeRows};
    for (float* row : rows) {
        if (peakDetection)
            link_peak(row, row + kRow, n, sep);
        else
            link_rms(row, row + kRow, n, sep);
    }
}

void Compressor::SmoothGains() {
    if (!settings || !settings->band) return;
    const int n = std::min(fft_size, 4096);
    const int channels = std::clamp(channelCount, 0, 2);
    int a = int(0.001f * sample_rate * settings->lookahead + 0.5f);
    a = (a + 4) & ~7;
    if (a > 0) {
        a = std::min(a, n);
        for (int c = 0; c < channels; ++c) {
            float* g = gainRow[c];
            const float last = g[n - 1];
            for (int j = 0; j < n - a; ++j) g[j] = std::max(g[j], g[j + a]);
            for (int j = n - a; j < n; ++j) g[j] = std::max(g[j], last);
        }
    }
    const float sep = settings->band->channel_separation;
    if (channels == 2 && sep < 1.0f) {
        const float k = 1.0f - sep;
        float* g0 = gainRow[0];
        float* g1 = gainRow[1];
        for (int i = 0; i < n; ++i) {
            const float m = std::min(g0[i], g1[i]) * k;
            g0[i] = sep * g0[i] + m;
            g1[i] = sep * g1[i] + m;
        }
    }
}
