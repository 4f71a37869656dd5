// The single-band gain rider.
#include <algorithm>
#include <cmath>

#include "dsp/agc/agc_blocks.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/assert_log.h"

namespace {

struct Follower {
    float T, U, D, Gmin, Gmax, L0;
    // One update of gain G and ramp r with the detected level x.
    void Update(float& G, float& r, float x) const {
        const float v = x + L0;
        const float up = std::min(1.0f, r + 2.0f * U);
        if (v * G <= T) {
            r = up;
        } else {
            G = (T / v) * D + G * (1.0f - D);
            if (G < Gmin) {
                G = Gmin;
                r = up;
            } else {
                r = std::min(1.0f, 2.0f * U);
            }
        }
        const float ru = r * U;
        G = ru * Gmax + (1.0f - ru) * G;
    }
};

}  // namespace

Singleband::Singleband(void* settingsRecord)
    : settings(settingsRecord ? static_cast<SinglebandSettings*>(settingsRecord) : &defaults_) {
    Singleband::Reset();
}

void Singleband::Reset() {
    Audio::Reset();
    for (int s = 0; s < 2; ++s) {
        checkpointGain[s] = 1.0f;
        checkpointRamp[s] = 0.0f;
        ramp[s] = 1.0f;
    }
    for (float& v : spare) v = 1.0f;
    followerCount = 1;
    slotIndex = 1;
}

void Singleband::Process(const ChainContext* context, float* frame, int n) {
    for (int s = 0; s < 2; ++s) {
        gain[s] = checkpointGain[s];
        ramp[s] = checkpointRamp[s];
    }
    if (n < 1 || !frame) return;
    if (n > kTailPairs) {
        // The detection tail holds 4,096 pairs; a longer frame is left as it is.
        if (!oversizeReported) assert_log(false, "Singleband::Process: n <= 4096");
        oversizeReported = 1;
        return;
    }
    const SinglebandSettings& st = *settings;
    // A limiter below -1 has no make-up (its square root would be NaN for every sample).
    const float K = std::isnan(st.limiter) ? 0.0f : std::max(st.limiter, -1.0f);
    const float T = float(st.target);
    const Follower f{T, st.upSpeed, st.downSpeed, st.minGain, st.maxVolume, K * T};
    const float m = std::sqrt(K + 1.0f);

    int h = context ? context->overlap : 0;
    h = std::clamp(h, 0, n - 1);
    overlapLength = h;
    // The half-overlap form reads the tail at n - h + i for i < h, inside the frame only when
    // the overlap is more than half of it.
    const bool half = context && context->halfOverlap && 2 * h > n;
    const ChainWindows* cw = context ? context->chainWindows : nullptr;
    const bool windowed = cw && cw->capacity >= n && cw->cached_n == n && cw->cached_o == h && cw->analysis &&
                          cw->inverse_j && cw->tail_h;
    const float* w1 = windowed ? cw->analysis : nullptr;
    const float* w2 = windowed ? cw->inverse_j : nullptr;
    const float* w3 = windowed ? cw->tail_h : nullptr;
    const int count = followerCount == 2 ? 2 : 1;
    // The next frame starts at sample n - h of this one: the checkpoint is the state before that
    // sample, so that frames in a row run the followers exactly once per sample of the stream.
    const int hop = n - h;
    auto checkpoint = [&] {
        for (int s = 0; s < 2; ++s) {
            checkpointGain[s] = gain[s];
            checkpointRamp[s] = ramp[s];
        }
    };
    const int halfHead = std::max(n - h, h);
    int slot = slotIndex;

    for (int i = 0; i < n; ++i) {
        if (i == hop) checkpoint();
        float* p = frame + 2 * i;
        const float L = p[0], R = p[1];
        float dL = L, dR = R;
        if (windowed) {
            if (!half) {
                if (i < h) {
                    dL = w1[i] * L + tail[n - h + i][0];
                    dR = w1[i] * R + tail[n - h + i][1];
                } else {
                    tail[i][0] = w1[i] * L;
                    tail[i][1] = w1[i] * R;
                    dL = w2[i] * L;
                    dR = w2[i] * R;
                }
            } else if (i < halfHead) {
                const float aL = w1[i] * L + tail[n - h + i][0];
                const float aR = w1[i] * R + tail[n - h + i][1];
                tail[i][0] = aL;
                tail[i][1] = aR;
                dL = w3[i] * aL;
                dR = w3[i] * aR;
            } else {
                tail[i][0] = w1[i] * L;
                tail[i][1] = w1[i] * R;
                dL = w3[i] * tail[i][0];
                dR = w3[i] * tail[i][1];
            }
        }
        slot = (slot + 1) & (count - 1);
        f.Update(gain[slot], ramp[slot], std::fabs(dL));
        p[0] = L * gain[0] * m;
        slot = (slot + 1) & (count - 1);
        f.Update(gain[slot], ramp[slot], std::fabs(dR));
        p[1] = R * gain[(count - 1) & 1] * m;
    }
    if (hop == n) checkpoint();
    slotIndex = slot;
}
