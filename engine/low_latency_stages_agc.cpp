/*
 * Works out band gains, block placements and meter values for the levelling stages, and runs the
 * boost and interleaving passes over the samples. The functions keep no state; the boost's
 * direction byte belongs to the caller and is flipped at each call, so successive calls walk the
 * channels in opposite orders. Channel rows lie 4,224 floats apart, and frame lengths are held to
 * that so that one row does not run into the next. The pair buffer must hold two floats per frame.
 */
#include "engine/low_latency_stages_agc.h"

#include <algorithm>
#include <cmath>

#include "dsp/common/block_helpers.h"

namespace {

constexpr int kStride = 4224;
constexpr int kGains = 9;

}  // namespace

float low_latency_agc_band_gain(const float gains[9], int k, int merge) {
    if (k < 0 || k >= kGains) return 1.0f;
    // Only band 1 with a negative count is merged. A count of -4 gives last = 3, so gains 1, 2 and
    // 2 in bands 1 to 3 return 3; a count of -20 is held to band 8.
    if (k != 1 || merge >= 0) return gains[k];
    // Bands 1 .. -x - 1, within the nine gains.
    const int last = std::min(-merge - 1, kGains - 1);
    if (last < 1) return gains[1];
    float sum = 0.0f;
    for (int j = 1; j <= last; ++j) sum += gains[j] * gains[j];
    return std::sqrt(sum);
}

bool low_latency_agc_extra_band(const float a[9], const float c[9], int n) {
    const int count = std::min(n, kGains);
    for (int k = 0; k < count; ++k)
        if (a[k] > 0.25f || c[k] < 4.0f) return true;
    return false;
}

LowLatencyPlacement low_latency_equalizer_place(int32_t v) {
    switch (v) {
    case 0:
    case 1: return {20, 0, 26};
    case 2: return {23, 1, 40};
    case 3: return {22, 6, 48};
    default: return {};
    }
}

LowLatencyPlacement low_latency_bass_eq_place(int32_t b, int32_t h) {
    LowLatencyPlacement p;
    // Stage and hear position are chosen independently: b = 0 with h = 1 gives stage 20 and
    // position 41.
    p.stage = b == 0 ? 20 : b == 1 ? 23 : 0;
    p.hear = h == 0 ? 28 : h == 1 ? 41 : 27;
    return p;
}

int low_latency_highs_exciter_hear(int L) {
    static constexpr int kHear[] = {36, 45, 53};
    return L >= 0 && L < 3 ? kHear[L] : 0;
}

void low_latency_boost(float* buffers, const float* g1, const float* g2, int channels, int frame, float b,
                       uint8_t& direction) {
    channels = std::clamp(channels, 0, 2);
    frame = std::clamp(frame, 0, kStride);
    const bool backwards = direction != 0;
    direction ^= 1;
    for (int j = 0; j < channels; ++j) {
        const int c = backwards ? channels - 1 - j : j;
        float* x = buffers + size_t(kStride) * size_t(c);
        const float* p = g1 + size_t(kStride) * size_t(c);
        const float* q = g2 + size_t(kStride) * size_t(c);
        // The lower curve decides. With b = 2, curves of 0.75 and 0.9 give a factor of 1.5, while
        // 0.75 and 0.4 give 0.8, which is raised to 1.
        for (int i = 0; i < frame; ++i) x[i] *= std::max(1.0f, b * std::min(p[i], q[i]));
    }
}

void low_latency_boost_meters(const float* g1, const float* g2, int ch, int frame, float b, float meters[2]) {
    // Held inside the row: a frame of 9,000 would read at 4,500 but reads at 4,223.
    const size_t at = size_t(kStride) * size_t(std::clamp(ch, 0, 1)) + size_t(std::clamp(frame / 2, 0, kStride - 1));
    meters[0] = g1[at] * b * 0.0625f;
    meters[1] = std::min(g1[at], g2[at]) * b * 0.0625f;
}

void low_latency_interleave(const float* buffers, int channels, int frame, float* pairs, bool fast) {
    frame = std::clamp(frame, 0, kStride);
    if (channels == 1) {
        for (int i = 0; i < frame; ++i) pairs[2 * i] = pairs[2 * i + 1] = buffers[i];
    } else if (fast) {
        block_vector::interleave2(buffers, buffers + kStride, pairs, frame);
    } else {
        block_scalar::interleave2(buffers, buffers + kStride, pairs, frame);
    }
}

void low_latency_deinterleave(const float* pairs, float* buffers, int channels, int frame, bool fast) {
    frame = std::clamp(frame, 0, kStride);
    if (channels == 1) {
        for (int i = 0; i < frame; ++i) buffers[i] = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f;
    } else if (fast) {
        block_vector::deinterleave2(buffers, buffers + kStride, pairs, frame);
    } else {
        block_scalar::deinterleave2(buffers, buffers + kStride, pairs, frame);
    }
}
