#pragma once
// The RF analysis of the stereo clipper's full composite transform: the emission mask against
// the distance from the carrier, the Gaussian analysis windows with their per-bin mask weights
// and checked bin ranges, and the FM synthesis of a sixteen-times composite onto a carrier at a
// quarter of that rate.
#include <cstdint>

// Required attenuation e(a) in dB at a distance a (Hz) from the carrier, with the level `far`
// between 152.5 and 170 kHz; -100 means no limit (everything below 15 dB, at or below 74 kHz
// and beyond 170 kHz).
float rf_mask_attenuation(float distanceHz, float far);

// The table step of one FM sample: 1,024 (the carrier at a quarter of the rate) less the
// deviation g, clamped in float before the conversion (a runaway or non-finite g would make the
// conversion undefined) and returned unsigned, so that the phase wraps with & 4095.
inline uint32_t rf_phase_step(float g) {
    float v = 1024.0f - g;
    if (!(v == v)) v = 1024.0f;
    v = v < -1048576.0f ? -1048576.0f : (v > 1048576.0f ? 1048576.0f : v);
    return uint32_t(int32_t(v));
}

// The analysis store (owned by the RF analyser, one per two-channel engine). The tables belong
// to one window length at a time and are rebuilt only when their key changes; the FM buffers,
// analysis frames and FFT work buffers exist once per half (index 0: half 1 and whole frames,
// 1: half 2), so that both halves can analyse at the same time.
struct Clip2ChRfStore {
    static constexpr int kFmFloats = 16 * 4096 + 256;
    static constexpr int kInterpPairs = 245;
    float fm[2][kFmFloats];
    // One 256-point transform per half (258 floats used): the rows are padded so that the two
    // halves, which write them at the same time, never share a cache line.
    alignas(64) float frame[2][288];
    void* fft_work[2] = {nullptr, nullptr};
    const float* sine = nullptr;  // sin(2 pi k / 4096), 4,096 entries
    // Window of `length` points (128 or 256), its sum, the weight per analysis bin (length / 2),
    // the two checked bin ranges [r0, r1) and [r2, r3), and the interpolation tables of the band
    // steps (integer part and fraction per offset step of 1.25 kHz).
    float window[256] = {};
    float window_sum = 0.0f;
    float weights[128] = {};
    int32_t ranges[4] = {0, 0, 0, 0};
    int32_t interp_index[kInterpPairs] = {};
    float interp_fraction[kInterpPairs] = {};
    // Key of the tables: window length, S4 (Hz), the two mask levels.
    int32_t key_length = -1;
    float key_rate = -1.0f, key_level = -1000.0f, key_far = -1000.0f;
    int32_t builds = 0;
};

// Rebuilds the store's tables for windows of `length` points (128 or 256) at the four-times
// rate S4 with the mask levels (reference `level` in dB, lowered by 1 for 128 points, and `far`)
// when the key differs; true when it rebuilt.
bool rf_store_prepare(Clip2ChRfStore& s, int length, float S4, float level, float far);

// FM synthesis of count samples: out[i] = sine[phase], then the phase advances by the step of
// G[i] y[i] 18750 / S4 (G null: 1). The phase carries over between calls.
void rf_fm_synthesize(const float* sine, const float* y, const float* G, int count, float S4, float* out,
                      uint32_t& phase);

// The largest weighted power |X_j|^2 W_j over both checked ranges of one window of the store's
// length starting at fm (the store's analysis frame and FFT work buffer of `half`).
float rf_window_power(Clip2ChRfStore& s, int half, const float* fm);
