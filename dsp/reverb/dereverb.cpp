/*
 * Reduces reverberation in chain blocks by scaling each spectral bin according to how far it rises
 * above a decaying envelope. Process sends framings below order 10 through SpectralStep in place.
 * For orders 10 to 12 it runs SpectralStep on a copy, rebuilds the channel itself from overlapping
 * sub-frames and hands both results to the clipper, if there is one. The two paths keep separate
 * envelopes per channel that carry over between calls until Reset, so blocks have to arrive in
 * stream order.
 */
#include "dsp/reverb/dereverb.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/kernels/hann_window.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

// The gain of one bin against its tail envelope, which it first updates.
inline float TailGain(float m, float& E, float level, float decay) {
    // With level 0.125 and E = 0, a peak of m = 1 sets E to 0.125 and passes at about 0.875. If m
    // then drops to 0.1 with decay 0.5, E is 0.0625 and the gain about 0.375. The 1e-5 terms keep
    // the division finite at m = 0.
    E = std::max(E * decay, m * level);
    return (std::max(m - E, 0.0f) + 1e-5f) / (m + 1e-5f);
}

}  // namespace

DeReverb::DeReverb(DeReverbSettings* s) : settings(s) {
    Reset();
    Audio::SetFftOrder(12);
    sample_rate = 0.0f;
}

void DeReverb::Reset() {
    Audio::Reset();
    std::memset(subState, 0, sizeof(subState));
    std::memset(blockState, 0, sizeof(blockState));
    windowLength = -1;
}

void DeReverb::SpectralStep(int order, int N, float* x, float* envelope, float level, float decay) {
    if (order < 1 || order > kFftMaxOrder) return;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    fft_forward_inplace(plan, x, fft_work);
    // N / 2 + 1 complex bins take N + 2 floats, so x needs room for two floats beyond its N
    // samples: 4,098 of a row's 4,224 at order 12.
    TailBins(x, envelope, N / 2 + 1, level, decay, N >= 6);
    fft_inverse_inplace(plan, x, fft_work);
}

void DeReverb::TailBins(float* x, float* envelope, int count, float level, float decay, bool wide) {
    int k = 0;
    if (wide) {
        const __m128 vDecay = _mm_set1_ps(decay);
        const __m128 vLevel = _mm_set1_ps(level);
        const __m128 eps = _mm_set1_ps(1e-5f);
        const __m128 zero = _mm_setzero_ps();
        for (; k + 4 <= count; k += 4) {
            float* b = x + 2 * k;
            __m128 v0 = _mm_loadu_ps(b);
            __m128 v1 = _mm_loadu_ps(b + 4);
            const __m128 re = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 im = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 p = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
            // 0 x rsqrt(0) is not a number: a silent bin's magnitude is set to 0.
            const __m128 m = _mm_and_ps(_mm_cmpgt_ps(p, zero), _mm_mul_ps(p, rsqrt_newton_ps(p)));
            const __m128 e = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(envelope + k), vDecay), _mm_mul_ps(m, vLevel));
            _mm_storeu_ps(envelope + k, e);
            const __m128 g = _mm_mul_ps(_mm_add_ps(_mm_max_ps(_mm_sub_ps(m, e), zero), eps),
                                        rcp_newton_ps(_mm_add_ps(m, eps)));
            // Each gain is doubled to g0 g0 g1 g1 so that it scales both re and im of its bin and
            // leaves the phase alone.
            v0 = _mm_mul_ps(v0, _mm_unpacklo_ps(g, g));
            v1 = _mm_mul_ps(v1, _mm_unpackhi_ps(g, g));
            _mm_storeu_ps(b, v0);
            _mm_storeu_ps(b + 4, v1);
        }
    }
    for (; k < count; ++k) {
        const float m = std::sqrt(x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
        const float g = TailGain(m, envelope[k], level, decay);
        x[2 * k] *= g;
        x[2 * k + 1] *= g;
    }
}

void DeReverb::Process(void* fftWork, ChainContext* framing, float* bins, float* channels, int channelCount,
                       uint8_t& direction, Clip* clipper) {
    // SpectralStep reads this member, so it has to be set before either path runs.
    fft_work = fftWork;
    subFrames = 0;
    if (!settings || !framing || !channels) return;
    const int order = framing->fftOrder;
    // The block state holds 2,144 bins per channel: framings up to order 12.
    if (order < 1 || order > kMaxOrder) return;
    sample_rate = framing->sampleRate;
    if (order != fft_order) Audio::SetFftOrder(order);
    const int N = fft_size;
    if (windowLength != kSubFrame) {
        make_hann_window(window, kSubFrame, 256, false);
        // The window is applied both before and after the FFT, so its root is stored and the two
        // passes multiply to the Hann shape.
        for (float& w : window) w = std::sqrt(w);
        windowLength = kSubFrame;
    }
    const float level = settings->reverbLevel;
    const float T = settings->fadeMs;
    const int hop = framing->hop > 0 ? framing->hop : framing->frameSize - framing->overlap;
    const float rate = sample_rate;
    // 999.99994 is the float just below 1,000; quotients in float, powers in double.
    constexpr float kMs = 999.99994f;
    // The envelope halves in T ms: at 48,000 Hz, hop 480 and T = 300, that time holds 30 blocks
    // and the factor is 2^(-1/30), about 0.977. cSub is the same per 128-sample sub-hop (0.0078125
    // = 1/128).
    const float cBlock = float(std::pow(2.0, double(-kMs / ((rate / float(hop)) * T))));
    const float cSub = float(std::pow(2.0, double(-kMs / (T * 0.0078125f * rate))));
    const int C = std::clamp(channelCount, 0, 2);
    const bool down = direction != 0;
    direction ^= 1;

    if (order < 10) {
        for (int i = 0; i < C; ++i) {
            const int c = down ? C - 1 - i : i;
            SpectralStep(order, N, channels + size_t(c) * kRow, blockState[c], level, cBlock);
        }
        return;
    }

    const ChainWindows* set = framing->chainWindows;
    if (!set || !set->inverse || !set->soft || set->capacity < N) return;
    const FftSpec* sub = fft_specs[8];  // order 9
    if (!sub) return;
    ScratchClaim claim(static_cast<ScratchPool*>(framing->scratchPool));
    float *acc, *work, *copy;
    if (!claim.Take(acc, work, copy)) return;  // the claim goes back; the block passes unchanged
    float* envelope = work;
    float* x = work + 1024;
    const float* Wi = set->inverse;
    const float* Wt = set->soft;
    const float* w = window;
    for (int i = 0; i < C; ++i) {
        const int c = down ? C - 1 - i : i;
        float* s = channels + size_t(c) * kRow;
        float* chainCopy = copy + size_t(c) * kRow;
        std::memcpy(chainCopy, s, sizeof(float) * size_t(N));
        SpectralStep(order, N, chainCopy, blockState[c], level, cBlock);
        // The sub-frames advance a scratch envelope, because those past the next block's start
        // must not age the state that block continues from.
        std::memcpy(envelope, subState[c], sizeof(float) * kSubState);
        bool saved = false;
        int count = 0;
        for (int o = 0; o < N - (kSubFrame - 1); o += kSubHop, ++count) {
            for (int k = 0; k < kSubFrame; ++k) x[k] = s[o + k] * Wi[o + k] * w[k];
            fft_forward_inplace(sub, x, fft_work);
            for (int k = 0; k <= kSubFrame / 2; ++k) {
                const float m = std::sqrt(x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
                const float g = TailGain(m, envelope[k], level, cSub);
                x[2 * k] *= g;
                x[2 * k + 1] *= g;
            }
            fft_inverse_inplace(sub, x, fft_work);
            for (int k = 0; k < kSubFrame; ++k) x[k] *= w[k] * Wt[o + k];
            if (o == 0) {
                std::memcpy(acc, x, sizeof(float) * kSubFrame);
            } else {
                // Only the first 384 samples overlap earlier sub-frames. The last 128 are new and
                // are copied, since acc was never cleared.
                for (int k = 0; k < kSubFrame - kSubHop; ++k) acc[o + k] += x[k];
                std::memcpy(acc + o + kSubFrame - kSubHop, x + kSubFrame - kSubHop, sizeof(float) * kSubHop);
            }
            // The next chain block starts one hop later: it continues from the envelope there.
            if (!saved && hop <= o + 64) {
                // Saved at the sub-frame start nearest the hop: a hop of 480 saves after o = 512,
                // as 384 + 64 falls short.
                std::memcpy(subState[c], envelope, sizeof(float) * kSubState);
                saved = true;
            }
        }
        if (!saved) std::memcpy(subState[c], envelope, sizeof(float) * kSubState);
        subFrames = count;
        // The block's first and last 384 samples are covered by fewer than four sub-frames.
        for (int j = 0; j < kSubHop; ++j) {
            const float w0 = w[j] * w[j], w1 = w[128 + j] * w[128 + j], w2 = w[256 + j] * w[256 + j];
            // The factors scale partial sums of squared windows to 2, the sum of four overlapping
            // Hann windows. Sample 128 + j lies in sub-frame 0 at 128 + j and in sub-frame 1 at j,
            // hence w1 + w0. With N at least 1,024 the two edges do not meet.
            const float e0 = 2.0f / w0, e1 = 2.0f / (w1 + w0), e2 = 2.0f / (w2 + w1 + w0);
            acc[j] *= e0;
            acc[N - 1 - j] *= e0;
            acc[128 + j] *= e1;
            acc[N - 129 - j] *= e1;
            acc[256 + j] *= e2;
            acc[N - 257 - j] *= e2;
        }
        // Halving brings the window sum of 2 back to unity.
        for (int k = 0; k < N; ++k) s[k] = 0.5f * acc[k];
    }
    // Runs after the channel loop because it takes the finished channels and their block-path
    // copies together.
    if (clipper)
        clipper->ProcessSimple(nullptr, fft_work, nullptr, framing, bins, channels, 1.0f, 1.0f, 1.0f, copy, 0, C,
                               0);
}
