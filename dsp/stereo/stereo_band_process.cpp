/*
 * Pulls down the spectrum of a processed stereo frame where it rises past the reference's level
 * around the same bin. stereo_band_process transforms each sub-frame of both signals, has
 * spectral_envelope_limit scale the target spectrum when boost is set, and overlap-adds the
 * inverse transforms into scratch. The target is overwritten only at the end, because later
 * sub-frames and the edge blends still read it.
 */
#include "dsp/stereo/stereo_band_process.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/stereo/stereo_boost2.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {
constexpr int kRow = 4224;
constexpr int kMaxFrameOrder = 12;  // channel rows hold 4,224 floats

// |sin(pi i / 2^j)| for window j = 1 .. 11.
void build_sine_windows(StereoBoost2* b) {
    for (int j = 1; j < StereoBoost2::kWindowTables; ++j) {
        const int L = 1 << j;
        for (int i = 0; i < L; ++i) b->windows[j][i] = float(std::fabs(std::sin(M_PI * double(i) / double(L))));
    }
}
}  // namespace

void spectral_envelope_limit(StereoBoost2* b, const float* R, float* T, int peak) {
    const int K = b->fft_size / 2;
    const bool hold = b->mode != 0;
    const float f = hold ? 1.0f : 0.0f, e = hold ? 1.2f : 1.0f, d = hold ? 0.75f : 0.5f;
    float* env = b->bandState;
    const float* R1 = R + kRow;
    float bb = 0.0f, c = 0.0f;
    // This pass spreads each level towards higher bins, the next one towards lower bins. Levels 0,
    // 8, 0, 0 end as 4, 8, 4, 2 without hold; with hold the direct neighbour takes the full level
    // before the decay starts, giving 8, 8, 8, 6.
    for (int i = 0; i < K; ++i) {
        const float p0 = R[2 * i] * R[2 * i] + R[2 * i + 1] * R[2 * i + 1];
        const float p1 = R1[2 * i] * R1[2 * i] + R1[2 * i + 1] * R1[2 * i + 1];
        const float l = std::sqrt(peak ? std::max(p0, p1) : p0 + p1) + 1e-9f;
        bb = std::max({bb * d, l, c});
        env[i] = bb;
        c = f * l;
    }
    for (int i = K - 1; i >= 0; --i) {
        const float g = env[i];
        bb = std::max({bb * d, g, c});
        env[i] = bb;
        c = f * g;
    }
    // Scaled after both passes, so the raised ceilings of the lowest bins do not spread to their
    // neighbours.
    if (K > 0) env[0] *= 100.0f;
    if (K > 1) env[1] *= 8.0f;
    if (K > 2) env[2] *= 2.0f;
    float* T1 = T + kRow;
    for (int i = 0; i < K; ++i) {
        const float p0 = T[2 * i] * T[2 * i] + T[2 * i + 1] * T[2 * i + 1];
        const float p1 = T1[2 * i] * T1[2 * i] + T1[2 * i + 1] * T1[2 * i + 1];
        const float x = std::sqrt(peak ? std::max(p0, p1) : p0 + p1) + 1e-9f;
        // One gain for both channels keeps their balance, and the cap at 1 rules out
        // amplification. With hold, an envelope of 2 and a level of 4 give 2.4 / 4 = 0.6.
        const float h = std::min(e * env[i] / x, 1.0f);
        T[2 * i] *= h;
        T[2 * i + 1] *= h;
        T1[2 * i] *= h;
        T1[2 * i + 1] *= h;
    }
}

void stereo_band_process(StereoBoost2* b, const ScratchRecord* work, float*, ScratchPool* pool, float* target,
                         const float* reference, int order, int fadeIn, int fadeOut, int peak) {
    if (!b || !target || !reference) return;
    b->AttachScratch(work);
    const int w = b->fft_order;
    if (order < w || order > kMaxFrameOrder || w < 1 || w >= StereoBoost2::kWindowTables || !b->fft_work) return;
    const FftSpec* plan = fft_specs[w - 1];
    if (!plan) return;
    ScratchClaim claim(pool);
    float *acc = nullptr, *t = nullptr, *r = nullptr;
    if (!claim.Take(acc, t, r)) return;
    // Comes after the early returns, so a call that gets no scratch leaves the request pending.
    if (b->windowsPending) {
        b->windowsPending = 0;
        build_sine_windows(b);
    }
    const int S = 1 << w, H = S / 2, n = 1 << order;
    const float* win = b->windows[w];
    const int last = n - S;
    for (int p = 0; p <= last; p += H) {
        const bool first = p == 0, final = p == last;
        for (int c = 0; c < 2; ++c) {
            const float* tc = target + size_t(c) * kRow + p;
            const float* rc = reference + size_t(c) * kRow + p;
            float* ts = t + size_t(c) * kRow;
            float* rs = r + size_t(c) * kRow;
            for (int i = 0; i < S; ++i) {
                // The frame's outer halves have no overlapping partner and stay unwindowed here
                // and on output. Elsewhere the window applies twice, and the overlapping weights
                // sum to sin^2 + cos^2 = 1, for example 0.146 + 0.854 at i = 32 of 256.
                const bool plain = (first && i < H) || (final && i >= H);
                const float a = plain ? 1.0f : win[i];
                ts[i] = tc[i] * a;
                rs[i] = rc[i] * a;
            }
            fft_forward_inplace(plan, ts, b->fft_work);
            fft_forward_inplace(plan, rs, b->fft_work);
            ts[S] = ts[S + 1] = 0.0f;
            rs[S] = rs[S + 1] = 0.0f;
        }
        if (b->boost) spectral_envelope_limit(b, r, t, peak);
        for (int c = 0; c < 2; ++c) {
            float* ts = t + size_t(c) * kRow;
            fft_inverse_inplace(plan, ts, b->fft_work);
            float* out = acc + size_t(c) * kRow + p;
            for (int i = 0; i < S; ++i) {
                // acc is not cleared beforehand, so a sub-frame's second half must assign before
                // the next one's first half adds to it.
                const bool copied = (first && i < H) || (final && i >= H);
                if (copied)
                    out[i] = ts[i];
                else if (i < H && !first)
                    out[i] += ts[i] * win[i];
                else
                    out[i] = ts[i] * win[i];  // the second half of a sub-frame starts the sum
            }
        }
    }
    const int L = fadeIn < 10 ? 0 : std::min(fadeIn / 10, 128);
    const int M = fadeOut < 10 ? 0 : std::min(fadeOut / 10, 128);
    for (int c = 0; c < 2; ++c) {
        float* out = acc + size_t(c) * kRow;
        const float* tc = target + size_t(c) * kRow;
        // L = 0 skips the loop and its division. With L = 64, sample 16 is 0.75 target plus 0.25
        // limited signal.
        for (int i = 0; i < std::min(L, n); ++i) {
            const float a = float(i) / float(L);
            out[i] = tc[i] * (1.0f - a) + out[i] * a;
        }
        for (int i = 0; i < std::min(M, n); ++i) {
            const float a = float(i) / float(M);
            out[n - 1 - i] = out[n - 1 - i] * a + tc[n - 1 - i] * (1.0f - a);
        }
    }
    for (int c = 0; c < 2; ++c) std::memcpy(target + size_t(c) * kRow, acc + size_t(c) * kRow, sizeof(float) * size_t(n));
}
