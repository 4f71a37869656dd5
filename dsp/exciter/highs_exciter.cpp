/*
 * Builds an excitation from each channel's fast movement and mixes it into the channel. Process
 * takes one channel at a time through the shared transform_work: spectrum, first high-pass, longer
 * inverse, shaper, second high-pass, and a short inverse into that channel's slot of a claimed
 * scratch buffer. Without swapping, the slot is added to its channel at once; with it, mixing
 * waits until both slots are filled. The toggle sets the channel order and is flipped only once
 * all checks and the claim have passed.
 */
#include "dsp/exciter/highs_exciter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "platform/assert_log.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// The exchange lets a single caller log, even when several threads arrive together. Relaxed order
// is enough, as the flag guards no other data.
void report_once(std::atomic<bool>& flag, const char* text) {
    if (!flag.exchange(true, std::memory_order_relaxed)) assert_log(false, text);
}

// (x + 4) with its three lowest bits cleared.
int multiple_of_8(int x) { return (x + 4) & ~7; }

// Bins 0 .. start - 1 cleared; bin start + j times ((j + 1) / (end - start + 1))^2 below end.
void ramp_highpass(float* bins, int start, int end) {
    if (start > 0) std::memset(bins, 0, sizeof(float) * 2 * size_t(start));
    if (end > start) {
        const float d = float(end - start + 1);
        // For start = 8 and end = 16 bin 8 gets (1/9)^2 = 0.012, bin 15 gets (8/9)^2 = 0.79 and
        // bin 16 stays whole. With end at or below start the edge is hard.
        for (int j = 0; j < end - start; ++j) {
            const float r = float(j + 1) / d;
            bins[2 * (start + j)] *= r * r;
            bins[2 * (start + j) + 1] *= r * r;
        }
    }
}

}  // namespace

HighsExciter::HighsExciter(HighsExciterSettings* s) : settings(s ? s : &own_settings_) {
    Audio::Reset();
    std::memset(transform_work, 0, sizeof transform_work);
    Audio::Reset();
    sample_rate = 0.0f;
    SetFftOrder(12);
}

void HighsExciter::Reset() { Audio::Reset(); }

void HighsExciter::Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                           uint8_t* toggle) {
    static std::atomic<bool> channels_reported{false}, order_reported{false}, plan_reported{false};
    if (!context || !channels || count < 1) return;
    if (count > 2) {
        report_once(channels_reported, "HighsExciter: more than two channels refused");
        return;
    }
    // 1. Framing.
    AttachScratch(scratch);
    sample_rate = context->sampleRate;
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    const int n = fft_order;
    // At order 12 with 4x oversampling a spectrum takes 16,386 floats, which still fits
    // transform_work.
    if (n > kMaxOrder || n < 3) {
        report_once(order_reported, "HighsExciter: frame order outside 3 .. 12 refused");
        return;
    }
    const int N = fft_size;
    const HighsExciterSettings& st = *settings;
    // 2. Oversampling.
    const int s = std::clamp(int(st.oversample), 0, 2);
    const int V = N << s;
    const FftSpec* plan_n = fft_specs[n - 1];
    const FftSpec* plan_v = fft_specs[n + s - 1];
    if (!plan_n || !plan_v) {
        report_once(plan_reported, "HighsExciter: no transform for the frame");
        return;
    }
    // 3. The excitation buffer: slot c at kChannelFloats x c.
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float* excitation = nullptr;
    if (!claim.Take(excitation)) return;
    // 4. Bins.
    const float r = std::max(1.0f, sample_rate);
    // At 48 kHz and N = 4,096 the defaults of 3,500 and 8,000 Hz give S = 299 and E = 683, then
    // 296 and 680 for the second ramp and 152 and 344 for the first. S is capped at E, so swapped
    // frequencies give a hard edge.
    const int E = std::min(N / 2, int(st.end_freq * float(N) / r + 0.5f));
    const int S = std::min(std::min(N / 2, int(float(N) * st.start_freq / r + 0.5f)), E);
    const int S8 = std::min(multiple_of_8(S), N / 2), E8 = std::min(multiple_of_8(E), N / 2);
    const int S2 = multiple_of_8(S / 2), E2 = multiple_of_8(E / 2);
    // 5. Strength.
    float g = st.effect_strength;
    if (st.invert) g = -g;
    if (s == 1) g *= 1.05f;
    if (s == 2) g *= 1.15f;
    // 6. Shaper constants.
    const float w = st.percentage_of_peak;
    const float a = 1.0f - st.percentage_of_adjustment;
    const bool climbing = st.use_climbing_offset != 0;
    const bool swap = st.swap_channels && count == 2;
    // 7. Channels.
    bool descending = toggle && *toggle;
    if (toggle) *toggle = descending ? 0 : 1;
    float* T = transform_work;
    for (int j = 0; j < count; ++j) {
        const int c = descending ? count - 1 - j : j;
        float* x = channels + size_t(c) * kChannelFloats;
        float* e = excitation + size_t(c) * kChannelFloats;
        fft_forward(plan_n, x, T, fft_work);
        ramp_highpass(T, S2, E2);
        // Clears from bin N / 2 up, so the top bin goes even without oversampling and the added
        // bins are the zero padding.
        std::memset(T + N, 0, sizeof(float) * size_t(V - N + 1));
        fft_inverse_inplace(plan_v, T, fft_work);
        float P = 1.0f;
        if (!climbing) {
            // Plain mode shapes the step between samples. With P = 1, a = 0.99 and w = 0.25 the
            // limit is 0.2475, so a step of 0.6 leaves 0.3525 and one of 0.2 leaves 0.
            float p = 0.0f;
            for (int i = 1; i < V; ++i) {
                const float xi = T[i];
                const float d = xi - p;
                P = std::max(P * a, std::fabs(d));
                const float L = w * P;
                T[i] = d - std::min(std::max(d, -L), L);
                p = xi;
            }
        } else {
            // Here q chases the signal by at most L per sample, so a lag lasts: a jump to 0.6 that
            // holds leaves 0.3525, then 0.107, where plain mode would give 0 at once.
            float q = 0.0f;
            for (int i = 1; i < V; ++i) {
                const float xi = T[i];
                const float d = xi - q;
                P = std::max(P * a, std::fabs(d));
                const float L = w * P;
                q += std::min(std::max(d, -L), L);
                T[i] = xi - q;
            }
        }
        fft_forward_inplace(plan_v, T, fft_work);
        ramp_highpass(T, S8, E8);
        // The short inverse takes bins up to N / 2 only, which removes what the shaper made above
        // them.
        fft_inverse(plan_n, T, e, fft_work);
        if (!swap)
            for (int i = 0; i < N; ++i) x[i] += g * e[i];
    }
    // 8. Swap: each channel gets the other's excitation.
    if (swap) {
        descending = toggle && *toggle;
        if (toggle) *toggle = descending ? 0 : 1;
        for (int j = 0; j < 2; ++j) {
            const int c = descending ? 1 - j : j;
            float* x = channels + size_t(c) * kChannelFloats;
            const float* e = excitation + size_t(1 - c) * kChannelFloats;
            for (int i = 0; i < N; ++i) x[i] += g * e[i];
        }
    }
    // 9. The buffer goes back with the claim.
}
