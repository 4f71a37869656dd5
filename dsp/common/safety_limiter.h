#pragma once
// A peak limiter that holds a stereo output at or under a ceiling without look-ahead, for an
// output that has neither clippers nor a limiter of its own (the low-latency output): the gain
// falls at once to what keeps the louder channel's sample at the ceiling, then recovers towards
// 1 with a short time constant (5 ms unless given: long enough not to follow the waveform itself,
// short enough that the peaks it catches take little loudness with them). It adds no latency;
// what it does to a signal over the ceiling is plain gain riding, so it is a last safeguard, not
// a processor's clipper.
#include <algorithm>
#include <cmath>

struct SafetyLimiter {
    float gain = 1.0f;  // the gain after the last sample; 1 at rest

    // Limits n frames of the planar channels in place (right may be null for one channel) to
    // |sample| <= ceiling; recoverySeconds is the time constant of the gain's return to 1 at
    // rate frames a second. A NaN or infinite sample is set to 0.
    void Process(float* left, float* right, int n, float ceiling, float rate, float recoverySeconds = 0.005f) {
        if (n <= 0 || !left || !(ceiling > 0.0f)) return;
        const float k = rate > 0.0f && recoverySeconds > 0.0f ? 1.0f - std::exp(-1.0f / (rate * recoverySeconds)) : 1.0f;
        float g = std::isfinite(gain) && gain > 0.0f && gain <= 1.0f ? gain : 1.0f;
        for (int i = 0; i < n; ++i) {
            float& l = left[i];
            if (!std::isfinite(l)) l = 0.0f;
            float peak = std::fabs(l);
            if (right) {
                if (!std::isfinite(right[i])) right[i] = 0.0f;
                peak = std::max(peak, std::fabs(right[i]));
            }
            g += (1.0f - g) * k;
            // ceiling / peak and the two products round by 1.5 ulp (1.8e-7) at most: 5e-7 under
            // it keeps every sample at or below the ceiling.
            if (peak * g > ceiling) g = ceiling / peak * 0.9999995f;
            l *= g;
            if (right) right[i] *= g;
        }
        gain = g;
    }
};
