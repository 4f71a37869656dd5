// The RF analysis of the stereo clipper's full composite transform: mask, windows, FM synthesis.
#include "dsp/clipper/rf_analysis.h"

#include <algorithm>
#include <cmath>

#include "platform/fft.h"
#include "platform/fft_table.h"

// Turns an FM composite into one figure per analysis window: its largest spectral power as a
// multiple of what the emission mask allows. rf_store_prepare converts the attenuation curve into
// bin weights and the ranges worth checking, so it has to run before rf_window_power, which reads
// them from the same store; rf_fm_synthesize supplies the samples. In the curve, distances from 74
// to 107.5 kHz come out below 15 dB and so end as no limit, while 116 kHz gives about 22.7 dB.
float rf_mask_attenuation(float c, float far) {
    const float k = c / 1000.0f;
    float e;
    if (c <= 74000.0f) e = -100.0f;
    else if (c <= 107499.992f) e = (k - 74.0f) * 0.447761178f;
    else if (c <= 123999.992f) e = ((k - 107.5f) * 0.0606060624f + 1.0f) * 15.0f;
    else if (c <= 152500.0f) e = (k - 124.0f) * 0.350877196f + 30.0f;
    else if (c <= 169999.984f) e = far;
    else e = 0.0f;
    return e < 15.0f ? -100.0f : e;
}

bool rf_store_prepare(Clip2ChRfStore& s, int length, float S4, float level, float far) {
    if (length != 128) length = 256;
    // The tables follow from these four values alone, so an exact match keeps them; otherwise they
    // are rewritten in place, and nothing may read the store meanwhile.
    if (s.key_length == length && s.key_rate == S4 && s.key_level == level && s.key_far == far) return false;
    s.key_length = length;
    s.key_rate = S4;
    s.key_level = level;
    s.key_far = far;
    ++s.builds;
    const bool shortWindow = length == 128;
    const float rate = S4 > 1.0f ? S4 : 1.0f;
    // The Gaussian and its sum; half the sum normalises the mask (a full-scale carrier's bin).
    const float centre = shortWindow ? 63.5f : 127.5f;
    // The spread shrinks as the rate rises, so the Gaussian keeps its duration in seconds as S4
    // changes.
    const float spread = shortWindow ? (2.0f / 127.0f) * (492307.7f / rate) : (2.0f / 255.0f) * (883199.94f / rate);
    double sum = 0.0;
    for (int i = 0; i < length; ++i) {
        const float u = (float(i) - centre) * spread;
        s.window[i] = std::exp(-u * u / 2.0f);
        sum += s.window[i];
    }
    for (int i = length; i < 256; ++i) s.window[i] = 0.0f;
    s.window_sum = float(sum);
    const float L3 = shortWindow ? level - 1.0f : level;
    const int bins = length / 2;
    const float binHz = rate / (shortWindow ? 32.0f : 64.0f);
    for (int j = 0; j < bins; ++j) {
        const float e = rf_mask_attenuation(std::fabs(float(j) * binHz - rate), far);
        const float r = std::pow(10.0f, (L3 - e) / 20.0f) * s.window_sum / 2.0f;
        s.weights[j] = 1.0f / (r * r);
    }
    for (int j = bins; j < 128; ++j) s.weights[j] = 0.0f;
    // Scanning upwards: a range starts at the first limited bin (down to a multiple of 8) and
    // ends at the next free one (up to a multiple of 8); twice.
    int state = 0;
    for (int& r : s.ranges) r = 0;
    // At S4 = 768000 with 256 points a bin is 12 kHz wide and the carrier sits in bin 64; with far
    // at 15 dB or more, bins 50 to 55 and 73 to 78 are limited, giving [48, 56) and [72, 80).
    for (int j = 0; j < bins && state < 4; ++j) {
        if ((state & 1) == 0 && s.weights[j] > 1e-7f) s.ranges[state++] = j & ~7;
        else if ((state & 1) == 1 && s.weights[j] < 1e-7f) s.ranges[state++] = std::min((j + 7) & ~7, bins);
    }
    // A range not found or not closed runs to the last bin, so the check costs more but misses
    // nothing.
    if (state < 4) s.ranges[3] = bins;
    if (state < 2) s.ranges[1] = bins;
    // Offsets of 1.25 kHz from -122 to 122 steps as fractional analysis bins.
    const float scale = shortWindow ? 32.0f : 64.0f;
    for (int j = -122; j <= 122; ++j) {
        float pos = (float(j) * 1250.0f / rate + 1.0f) * scale;
        if (pos > 254.999f) pos = 254.999f;
        if (pos < 0.0f) pos = 0.0f;
        const int k = j + 122;
        s.interp_index[k] = int32_t(pos);
        s.interp_fraction[k] = pos - float(s.interp_index[k]);
    }
    return true;
}

void rf_fm_synthesize(const float* sine, const float* y, const float* G, int count, float S4, float* out,
                      uint32_t& phase) {
    // With gain 1, y = 4096 shifts the step by 4096 * 18750 / S4, which is 75 kHz at the synthesis
    // rate of 4 S4.
    const float scale = 18750.0f / (S4 > 1.0f ? S4 : 1.0f);
    uint32_t p = phase;
    for (int i = 0; i < count; ++i) {
        out[i] = sine[p & 4095u];
        const float g = G ? G[i] * y[i] : y[i];
        p = (p + rf_phase_step(g * scale)) & 4095u;
    }
    phase = p;
}

float rf_window_power(Clip2ChRfStore& s, int half, const float* fm) {
    const int length = s.key_length == 128 ? 128 : 256;
    const FftSpec* plan = fft_specs[(length == 128 ? 7 : 8) - 1];
    float* x = s.frame[half & 1];
    for (int i = 0; i < length; ++i) x[i] = fm[i] * s.window[i];
    fft_forward_inplace(plan, x, s.fft_work[half & 1]);
    float P = 0.0f;
    for (int r = 0; r < 4; r += 2)
        for (int j = s.ranges[r]; j < s.ranges[r + 1]; ++j) {
            const float re = x[2 * j], im = x[2 * j + 1];
            P = std::max(P, (re * re + im * im) * s.weights[j]);
        }
    return P;
}
