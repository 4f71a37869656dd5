#include "dsp/multiband/limiter_passes.h"

#include <algorithm>
#include <cmath>

namespace {

inline float RampAt(const float* ramp, int k, int rampLength) {
    if (rampLength < 1) return 1.0f;
    return ramp[k < rampLength ? k : rampLength - 1];
}

// k never runs past the ramp's end by more than a group, and never overflows.
inline int Advance(int k, int by, int rampLength) {
    const int cap = rampLength > 0 ? rampLength : 0;
    return k >= cap ? cap : k + by;
}

}  // namespace

int window_backward_min(int count, int hold, const float* window, const float* samples, const float* ramp,
                        float* out, float limit, int rampLength) {
    float d = 1.0f;
    int k = std::max(hold, 0);
    for (int i = count - 1; i >= 0; --i) {
        const float f = (1.0f - d) * RampAt(ramp, k, rampLength) + d;
        const float a = std::fabs(samples[i]);
        const float lim = window[i] * limit;
        if (lim < a * f) {
            d = lim / a;
            out[i] = d;
            k = 0;
        } else {
            out[i] = f;
            k = Advance(k, 1, rampLength);
        }
    }
    return k;
}

int window_scan_4(int count, int hold, const float* window, const float* samples, const float* ramp, float* out,
                  float limit, int rampLength) {
    float d = 1.0f;
    int k = std::max(hold, 0);
    for (int end = count; end > 0; end -= 4) {
        const int start = std::max(end - 4, 0);
        const int w = end - start;
        float m = 0.0f;
        for (int i = start; i < end; ++i) m = std::max(m, std::fabs(samples[i] * window[i]));
        // Element end - 1 - j is j elements further from the last hit than element end - 1.
        const float furthest = (1.0f - d) * RampAt(ramp, k + w - 1, rampLength) + d;
        if (furthest * m > limit) {
            d = limit / m;
            for (int i = start; i < end; ++i) out[i] = d;
            k = 0;
        } else {
            for (int j = 0; j < w; ++j) out[end - 1 - j] = (1.0f - d) * RampAt(ramp, k + j, rampLength) + d;
            k = Advance(k, w, rampLength);
        }
    }
    return k;
}

int window_peak_hold(int count, int hold, const float* window, float* gains, const float* samples,
                     const float* ramp, float limit, float* out, int rampLength) {
    float c = 1.0f;
    int k = std::max(hold, 0);
    for (int i = 0; i < count; ++i) {
        const float e = (1.0f - c) * RampAt(ramp, k, rampLength) + c;
        const float a = std::fabs(samples[i]);
        const float lim = window[i] * limit;
        float f;
        if (a * e > lim) {
            c = lim / a;
            k = 0;
            f = std::min(out[i], c);
        } else {
            k = Advance(k, 1, rampLength);
            f = std::min(e, out[i]);
        }
        out[i] = f;
        gains[i] *= f;
    }
    return k;
}

int window_max_pairs(int count, int hold, const float* window, float* gains, const float* samples,
                     const float* ramp, float limit, float* out, int rampLength) {
    float c = 1.0f;
    int k = std::max(hold, 0);
    for (int start = 0; start < count; start += 4) {
        const int end = std::min(start + 4, count);
        const int w = end - start;
        float m = 0.0f;
        for (int i = start; i < end; ++i) m = std::max(m, std::fabs(samples[i] * window[i]));
        const float cOld = c;
        const float last = (1.0f - cOld) * RampAt(ramp, k + w - 1, rampLength) + cOld;
        for (int j = 0; j < w; ++j) {
            const int i = start + j;
            const float e = (1.0f - cOld) * RampAt(ramp, k + j, rampLength) + cOld;
            out[i] = std::min(out[i], e);
            gains[i] *= out[i];
        }
        if (last * m > limit) {
            c = limit / m;
            k = 0;
        } else {
            k = Advance(k, w, rampLength);
        }
    }
    return k;
}
