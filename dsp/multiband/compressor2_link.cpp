// Compressor2 channel linking of the gain rows: the channel separation (a share of the larger
// reduction given to both channels) and "Channel linking" (neither gain more than that many dB
// above the other's), with the optional scaling that keeps the sum of the two gains.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/multiband/compressor2.h"

namespace {

// Scale of a linked pair that keeps the sum of the channels by the share k: E is the ratio of
// the new sum to the old.
float KeepSumFactor(float E, float k) {
    const float d = (1.0f - E) * (1.0f - k) - 1.0f;
    return d != 0.0f ? 2.0f + E / d : 1.0f;
}

// Four lanes of KeepSumFactor, the same operations in the same order.
inline __m128 KeepSumFactor4(__m128 E, __m128 oneMinusK) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 d = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(one, E), oneMinusK), one);
    const __m128 f = _mm_add_ps(_mm_set1_ps(2.0f), _mm_div_ps(E, d));
    const __m128 use = _mm_cmpneq_ps(d, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(use, f), _mm_andnot_ps(use, one));
}

// The pair (a, b), linked from (a0, b0), scaled by KeepSumFactor of their sums.
inline void KeepSum4(__m128& a, __m128& b, __m128 a0, __m128 b0, __m128 oneMinusK) {
    const __m128 F = KeepSumFactor4(_mm_div_ps(_mm_add_ps(a, b), _mm_add_ps(a0, b0)), oneMinusK);
    a = _mm_mul_ps(a, F);
    b = _mm_mul_ps(b, F);
}

// std::max(a, b) and std::min(a, b) lane by lane, NaN and signed zeros included.
inline __m128 Max4(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
inline __m128 Min4(__m128 a, __m128 b) { return _mm_min_ps(b, a); }

// The channel separation of elements [0, n) of both rows: the scalar loop of LevelStep four
// elements at a time; returns the first element not done.
int SeparateChannels4(float* g0, float* g1, int n, float c, float h, float k) {
    const __m128 one = _mm_set1_ps(1.0f), C = _mm_set1_ps(c), Hh = _mm_set1_ps(h), K1 = _mm_set1_ps(1.0f - k);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(g0 + i), b = _mm_loadu_ps(g1 + i);
        const __m128 u = _mm_div_ps(one, a), v = _mm_div_ps(one, b);
        const __m128 H = _mm_mul_ps(Max4(u, v), Hh);
        __m128 na = _mm_div_ps(one, Max4(_mm_add_ps(_mm_mul_ps(C, u), H), u));
        __m128 nb = _mm_div_ps(one, Max4(_mm_add_ps(_mm_mul_ps(C, v), H), v));
        if (k != 0.0f) KeepSum4(na, nb, a, b, K1);
        _mm_storeu_ps(g0 + i, na);
        _mm_storeu_ps(g1 + i, nb);
    }
    return i;
}

// "Channel linking" of elements [0, n) of both rows, four at a time; returns the first element
// not done.
int LinkChannels4(float* g0, float* g1, int n, float J, float k) {
    const __m128 Jv = _mm_set1_ps(J), K1 = _mm_set1_ps(1.0f - k);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 a0 = _mm_loadu_ps(g0 + i), b0 = _mm_loadu_ps(g1 + i);
        __m128 a = Min4(_mm_mul_ps(Jv, b0), a0);
        __m128 b = Min4(_mm_mul_ps(Jv, a0), b0);
        if (k != 0.0f) KeepSum4(a, b, a0, b0, K1);
        _mm_storeu_ps(g0 + i, a);
        _mm_storeu_ps(g1 + i, b);
    }
    return i;
}

}  // namespace

void Compressor2::LevelStep(float* rows, int channelCount, int topBandLink, int fullResolution) {
    LogStep({Step::kLevelStep, -1, channelCount, topBandLink * 2 + fullResolution, rows});
    if (!rows || channelCount < 1) return;
    const Compressor2Settings& cs = settingsCopy;
    const bool t = topBandEnabled && !cs.variant1 && topBandLink;
    int n = fft_size, half = fft_size / 2;
    if (decimated && !fullResolution) {
        n >>= decimationShift;
        half >>= decimationShift;
    }
    n = std::min(n, static_cast<int>(kRow));
    half = std::clamp(half, 0, std::max(n - 1, 0));
    float* g0 = rows;
    float* g1 = rows + kRow;
    midGain[0] = g0[half] / topBandMidRatio[0];
    if (channelCount >= 2) midGain[1] = g1[half] / topBandMidRatio[1];

    const float c = channelSeparation;
    const float k = cs.keep_sum_of_channels_constant;
    if (c < 1.0f && channelCount == 2) {
        const float h = 1.0f - c;
        if (t) {
            const float o0 = 1.0f / midGain[0], o1 = 1.0f / midGain[1];
            const float l = h / std::min(std::min(midGain[0], midGain[1]), 1.0f);
            midGain[0] = 1.0f / std::max(c * o0 + l, o0);
            midGain[1] = 1.0f / std::max(c * o1 + l, o1);
        } else {
            for (int i = SeparateChannels4(g0, g1, n, c, h, k); i < n; ++i) {
                const float a = g0[i], b = g1[i];
                const float u = 1.0f / a, v = 1.0f / b;
                const float H = std::max(u, v) * h;
                float na = 1.0f / std::max(c * u + H, u);
                float nb = 1.0f / std::max(c * v + H, v);
                if (k != 0.0f) {
                    const float F = KeepSumFactor((na + nb) / (a + b), k);
                    na *= F;
                    nb *= F;
                }
                g0[i] = na;
                g1[i] = nb;
            }
        }
    }

    if (!(cs.channel_linking < 32.0f) || channelCount != 2) return;
    const float J = std::exp(cs.channel_linking * 0.05f * 2.3025851f);
    if (t) {
        const float m = std::min(std::min(midGain[0], midGain[1]), 1.0f) * J;
        midGain[0] = std::min(midGain[0], m);
        midGain[1] = std::min(midGain[1], m);
        return;
    }
    for (int i = LinkChannels4(g0, g1, n, J, k); i < n; ++i) {
        const float a0 = g0[i], b0 = g1[i];
        float a = std::min(J * b0, a0);
        float b = std::min(J * a0, b0);
        if (k != 0.0f) {
            const float F = KeepSumFactor((a + b) / (a0 + b0), k);
            a *= F;
            b *= F;
        }
        g0[i] = a;
        g1[i] = b;
    }
}
