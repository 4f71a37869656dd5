/*
 * Cleans and scales the output samples, chooses the de-emphasis steps and buffer copies of the
 * last stage, and fills in the emphasis parameters. The two sample passes share the caller's
 * direction byte, which sets the channel order and is flipped for the next pass. The routing
 * touches no audio: it returns a list of steps whose order matters, since a copy made before or
 * after a de-emphasis step carries a different signal.
 */
#include "engine/low_latency_stages_output.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr float kUpper = 4e27f;
constexpr float kLower = -4e27f;
constexpr float kFloor = -3.9e27f;

void sanitize_channel(float* x, int n) {
    const __m128 upper = _mm_set1_ps(kUpper);
    const __m128 lower = _mm_set1_ps(kLower);
    const __m128 floor = _mm_set1_ps(kFloor);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(x + i);
        // Ordered compares: a NaN fails both and is masked to 0.
        const __m128 inside = _mm_and_ps(_mm_cmplt_ps(v, upper), _mm_cmpgt_ps(v, lower));
        // The maximum turns a NaN into the floor value, so the mask has to come after it to give
        // 0. A sample of -3.95e27 becomes -3.9e27, while -5e27 lies outside the range and becomes
        // 0.
        _mm_storeu_ps(x + i, _mm_and_ps(inside, _mm_max_ps(v, floor)));
    }
    for (; i < n; ++i) {
        const float v = x[i];
        x[i] = v > kLower && v < kUpper ? std::max(v, kFloor) : 0.0f;
    }
}

}  // namespace

void low_latency_sanitize(float* buffers, int stride, int channels, int frame, uint8_t& direction) {
    if (!buffers || channels <= 0 || frame <= 0) {
        // The byte flips even with nothing to clean, unlike in low_latency_output_gain, where a
        // gain of 1 returns before the flip.
        direction ^= 1;
        return;
    }
    const bool backwards = direction != 0;
    for (int k = 0; k < channels; ++k) {
        const int c = backwards ? channels - 1 - k : k;
        sanitize_channel(buffers + size_t(c) * size_t(stride), frame);
    }
    direction ^= 1;
}

void low_latency_output_gain(float* buffers, int stride, int channels, int frame, float gain, uint8_t& direction) {
    if (gain == 1.0f || std::isnan(gain)) return;
    const bool backwards = direction != 0;
    for (int k = 0; k < channels && buffers; ++k) {
        float* x = buffers + size_t(backwards ? channels - 1 - k : k) * size_t(stride);
        for (int i = 0; i < frame; ++i) x[i] *= gain;
    }
    direction ^= 1;
}

namespace {

struct Router {
    const LowLatencyRouteInputs& in;
    LowLatencyRoute out;
    // The array has four places, and the longest route fills them: mode 4 with mode6Option,
    // modeFlagB and a fixed or alternative set-up gives CopyMToS, T1OnM, T2OnS, T1OnS. A longer
    // route needs a larger array.
    void step(LowLatencyRouteStep s) { out.steps[out.count++] = s; }
    void r4() {
        if (in.alternativeSetup || in.fixedEmphasis) step(LowLatencyRouteStep::T1OnS);
        out.alternateOutput = true;
    }
    void r3() {
        // When S is already the output it holds its own signal, which a copy from M would
        // overwrite.
        if (!out.alternateOutput) step(LowLatencyRouteStep::CopyMToS);
        r4();
    }
    void r2() {
        step(LowLatencyRouteStep::T2OnS);
        if (!in.modeFlagB) return;
        if (!in.deemphasis) return r3();
        if (out.alternateOutput) r4();
    }
    void r1() {
        if (in.mode6Option) return r2();
        if (in.modeFlagB && out.alternateOutput) r4();
    }
};

}  // namespace

LowLatencyRoute low_latency_output_route(const LowLatencyRouteInputs& in) {
    Router r{in, {}};
    r.out.alternateOutput = in.alternateOutput;
    if (in.deemphasis) {
        if (in.modeFlag) {
            r.step(LowLatencyRouteStep::T1OnM);
            if (in.mode6Option) {
                r.out.alternateOutput = true;
                r.r2();
            } else if (in.modeFlagB) {
                r.r4();
            } else {
                r.out.alternateOutput = true;
            }
        } else if (in.mode == 4) {
            r.step(LowLatencyRouteStep::CopyMToS);
            r.step(LowLatencyRouteStep::T1OnM);
            r.out.alternateOutput = true;
            r.r1();
        } else {
            // Clearing this first makes the later tests in r1 and r2 fail, so S is not selected
            // and the only step that can follow T1OnM is T2OnS.
            r.out.alternateOutput = false;
            r.step(LowLatencyRouteStep::T1OnM);
            r.r1();
        }
    } else if (in.mode6Option) {
        r.r2();
    } else if (in.modeFlagB) {
        r.r3();
    }
    return r.out;
}

void low_latency_emphasis_setup(const LowLatencyEmphasisSwitches& s, LowLatencyEmphasisParams (&b)[kEmphasisBlocks],
                                int32_t preFirstWord, int32_t& deFirstWord) {
    if (!s.alternativeSetup && !s.fixed) {
        for (int k : {kP1, kT1, kD1, kD2}) {
            b[k].fixedResponse = 0;
            b[k].custom = s.custom;
            b[k].timeConstant = s.customTimeConstant;
        }
        b[kD3].fixedResponse = 0;
        // The time constant of D3 is left as it was, unlike those of the four blocks above.
        b[kD3].custom = s.custom;
    } else {
        for (int k : {kP1, kP3, kT1, kD1, kD2, kD3}) {
            b[k].custom = 0;
            b[k].fixedResponse = s.fixed;
        }
        deFirstWord = preFirstWord;
        for (int k : {kP2, kT2}) {
            b[k].custom = s.secondCustom;
            b[k].timeConstant = s.customTimeConstant;
        }
    }
    // Written in both set-ups, so leaving the alternative one clears an earlier phase request.
    const uint8_t phase = s.alternativeSetup ? s.phase : 0;
    b[kT1].phaseRequest = phase;
    b[kT2].phaseRequest = phase;
    // The whole record is replaced, so the block's own phaseRequest is passed back in; left out,
    // it would fall to 0.
    b[kD4] = {0, s.d4Custom, s.d4TimeConstant, b[kD4].phaseRequest};
    b[kD5] = {0, s.d5Custom, s.d5TimeConstant, b[kD5].phaseRequest};
}
