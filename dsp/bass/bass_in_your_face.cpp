/*
 * Synthesises bass harmonics for two independent bands. For each channel, a stage takes the
 * spectrum once, derives from it the bass around the peak and the content below the voice
 * frequency, and turns their envelopes into a per-sample limit. A distorted copy of the bass is
 * held within that limit, and only its difference from the plain bass is output. Followers and
 * tails carry over between frames, so the frames of a stream must arrive in order; the scratch
 * buffers and the limit array are refilled for each channel. The outer block owns both stages and
 * routes a frame to the one asked for.
 */
#include "dsp/bass/bass_in_your_face.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

float bin_magnitude(const float* X, int k) { return std::sqrt(X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]); }

// The values of one call that follow from the band record and the frame geometry.
struct StagePlan {
    int G = 0;            // first bin of the upper-slope taper
    float H_g = 1.0f, F = 1.0f;
    int J = 0;            // first bin of the look-up taper
    float J_gain = 1.0f, J_factor = 1.0f;
    int z = 0;            // voice bin
    float L = 0.0f;       // envelope release per sample
    float q = 0.0f;       // harmonic power of the allowance
};

StagePlan plan_stage(const BassInYourFaceBandSettings& b, int N, float rate) {
    StagePlan p;
    rate = std::max(rate, 1.0f);
    const int half = N / 2;
    const float w = b.lowpass_freq / rate * float(N);
    // The slope is spread linearly over bins: w bins above the peak, one octave, a pass has lost
    // half of drop_per_oct, and the second pass in Process supplies the other half. The floor of 1
    // keeps a peak below bin 1 from making the slope extreme.
    const float a_u = 0.025f * b.drop_per_oct / std::max(1.0f, w);
    const float wClamped = std::clamp(w, -1.0f, float(half));
    // First whole bin above the peak. With 50 Hz, 48 dB/oct, N = 4096 and 48000 Hz, w is 4.27, so
    // G = 5, a_u = 0.281, H_g = 0.62 and F = 0.52.
    p.G = int(wClamped) + 1;
    p.H_g = std::pow(10.0f, -a_u * (float(p.G) - w));
    p.F = std::pow(10.0f, -a_u);
    // The cap at half - 1 keeps J between 1 and half, which the bin loops of Process rely on. In
    // the example above, 6 x 4.27 = 25.6 gives J = 26.
    const float w2 = std::clamp(std::min(w * b.lpf_pre_filter, float(half - 1)), 0.0f, float(half - 1));
    p.J = int(w2) + 1;
    p.J_gain = std::pow(10.0f, -0.5f * a_u * (float(p.J) - w2));
    p.J_factor = std::pow(10.0f, -0.5f * a_u);
    p.z = int(std::clamp(b.voice_start_freq / rate * float(N), 0.0f, float(half)));
    // Multiplying by this once per sample lets an envelope fall by a factor of e in rate / 22.06
    // samples, about 2176 at 48000 Hz, whatever the frame size.
    p.L = std::exp(-22.056543f / rate);
    p.q = 1.575f * b.drop_steepness;
    return p;
}

// D := D / sqrt(|D| + 1), then D := M + clamp(D - M, -S, S), four samples at a time.
void shape_and_limit(float* D, const float* M, const float* S, int N) {
    int k = 0;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 signMask = _mm_set1_ps(-0.0f);
    for (; k + 4 <= N; k += 4) {
        const __m128 d = _mm_loadu_ps(D + k);
        const __m128 m = _mm_loadu_ps(M + k);
        const __m128 s = _mm_loadu_ps(S + k);
        // For large input the signed square returns close to its original level: 100 squared is
        // 10000, and 10000 / sqrt(10001) is just under 100. The added 1 keeps the root's argument
        // above zero in silence.
        const __m128 shaped = _mm_mul_ps(d, rsqrt_newton_ps(_mm_add_ps(_mm_andnot_ps(signMask, d), one)));
        // S must not be negative, or the lower bound would lie above the upper one. The scalar
        // loop below applies the same formula to the samples left over when N is not a multiple of
        // 4.
        const __m128 r = _mm_min_ps(_mm_max_ps(_mm_sub_ps(shaped, m), _mm_sub_ps(_mm_setzero_ps(), s)), s);
        _mm_storeu_ps(D + k, _mm_add_ps(m, r));
    }
    for (; k < N; ++k) {
        const float shaped = D[k] * rsqrt_newton(std::fabs(D[k]) + 1.0f);
        D[k] = M[k] + std::clamp(shaped - M[k], -S[k], S[k]);
    }
}

}  // namespace

BassInYourFace_Wideband::BassInYourFace_Wideband(BassInYourFaceBandSettings* band)
    : band_settings(band ? band : &own_band_) {
    Audio::Reset();
    BassInYourFace_Wideband::Reset();
    sample_rate = 0.0f;
    SetFftOrder(12);
}

void BassInYourFace_Wideband::Reset() {
    Audio::Reset();
    // The limits array needs no clearing, because Process writes its N entries before reading
    // them.
    std::memset(tail_wide, 0, sizeof tail_wide);
    std::memset(tail_low, 0, sizeof tail_low);
    for (int c = 0; c < 2; ++c) {
        peak_wide[c] = 1.0f;
        peak_low[c] = 1.0f;
        meters_restart[c].store(0, std::memory_order_relaxed);
        level[c].store(0.0f, std::memory_order_relaxed);
    }
    voice_effect = 0.0f;
    speech_level = 0.0f;
}

float BassInYourFace_Wideband::Gain() const {
    const BassInYourFaceBandSettings& b = *band_settings;
    // Full speech with a voice effect of 1 mutes the band; speech at 0.5 with volume 0.5 and quick
    // amount 1 gives 0.25.
    return (1.0f - voice_effect * speech_level) * b.volume * b.quick_amount;
}

void BassInYourFace_Wideband::StoreLevel(int c, float L) {
    if (c < 0 || c > 1) return;
    // Reading and clearing the restart byte in one exchange means that a request arriving just
    // afterwards stays pending for the next frame. With 0.5 kept and a new level of 0.2, the
    // result is 0.5, or 0.2 after a restart.
    const float kept = meters_restart[c].exchange(0, std::memory_order_acq_rel) ? 0.0f
                                                                               : level[c].load(std::memory_order_relaxed);
    level[c].store(std::max(L, kept), std::memory_order_relaxed);
}

void BassInYourFace_Wideband::Process(const ScratchRecord* scratch, const ChainContext* context,
                                      const float* channels, float* output, int count, uint8_t* toggle) {
    if (!context || !channels || !output || count < 1) return;
    count = std::min(count, 2);
    const int F = std::clamp(context->frameSize, 0, kChannelFloats);
    auto clear_output = [&] {
        for (int c = 0; c < count; ++c) std::memset(output + size_t(c) * kChannelFloats, 0, sizeof(float) * size_t(F));
    };
    AttachScratch(scratch);
    sample_rate = context->sampleRate;
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *a = nullptr, *b = nullptr;
    if (!claim.Take(a, b)) {
        clear_output();  // the band adds nothing this frame
        return;
    }
    // The toggle flips only once the buffers are claimed, so a frame that fails the claim leaves
    // the channel order alone, while one rejected by the checks below still flips it.
    const bool descending = toggle && *toggle;
    if (toggle) *toggle = descending ? 0 : 1;

    const int N = context->frameSize;
    const ChainWindows* cw = context->chainWindows;
    const int O = context->overlap, H = N - O;
    const FftSpec* fft = fft_plan_of_order(fft_order);
    // The size must match the plan's order and the window arrays must cover N. The limit of 4096
    // also leaves room in each output channel for the N + 2 floats of a spectrum, and O < N keeps
    // the hop H at 1 or more.
    const bool renderable = fft && N >= 8 && N <= 4096 && N == (1 << fft_order) && cw && cw->capacity >= N &&
                            cw->window && cw->analysis && cw->inverse && cw->tail_t && O >= 0 && O < N;
    if (!renderable) {
        clear_output();
        return;
    }
    const BassInYourFaceBandSettings& s = *band_settings;
    const StagePlan p = plan_stage(s, N, sample_rate);
    const int half = N / 2;
    const float g = Gain();
    const float P = s.lows_vs_voice_multiplier, K = s.prering_clip_level;
    double windowSquares = 0.0;
    for (int k = 0; k < N; ++k) windowSquares += double(cw->window[k]) * cw->window[k];

    // Per channel: X the frame's bins (first half of a), M the bass around the peak (second half
    // of a), Nb everything below the voice frequency (first half of b), D and then the residue E in
    // the output channel itself.
    constexpr int kHalfBuffer = kScratchBufferFloats / 2;
    float* X = a;
    float* M = a + kHalfBuffer;
    float* Nb = b;
    float* S = limits;
    for (int j = 0; j < count; ++j) {
        const int c = descending ? count - 1 - j : j;
        const float* x = channels + size_t(c) * kChannelFloats;
        float* D = output + size_t(c) * kChannelFloats;
        // 1, 2: the two band signals.
        fft_forward(fft, x, X, fft_work);
        // M is a copy because X has to survive: step 6 compares the harmonics with the untouched
        // bins.
        std::memcpy(M, X, sizeof(float) * size_t(N + 2));
        spectrum_taper(half, M, p.J, p.J_gain, p.J_factor);
        fft_inverse_inplace(fft, M, fft_work);
        const int keep = std::min(p.z, half);
        std::memcpy(Nb, X, sizeof(float) * size_t(2 * (keep + 1)));
        if (keep + 1 <= half) {
            // The bin just above the cut is halved to soften the edge. At 160 Hz, N = 4096 and
            // 48000 Hz, z is 13: bins 0 to 13 pass whole, bin 14 at half, the rest are zero.
            Nb[2 * (keep + 1)] = 0.5f * X[2 * (keep + 1)];
            Nb[2 * (keep + 1) + 1] = 0.5f * X[2 * (keep + 1) + 1];
            std::fill(Nb + 2 * (keep + 2), Nb + N + 2, 0.0f);
        }
        fft_inverse_inplace(fft, Nb, fft_work);
        // 3: envelopes of the overlap-added band signals, and the limit buffer.
        float e_m = peak_wide[c], e_n = peak_low[c];
        float keep_m = e_m, keep_n = e_n;
        float* A = tail_wide[c];
        float* B = tail_low[c];
        const float* an = cw->analysis;
        const float* tt = cw->tail_t;
        const float* inv = cw->inverse;
        const float* win = cw->window;
        for (int k = 0; k < N; ++k) {
            float am, bn;
            if (context->halfOverlap) {
                const bool joined = k < std::max(O, H);
                // With O = H = N / 2, the first half adds the previous frame's second half, which
                // is still in place because k ascends and A[k + H] is overwritten only later in
                // this loop.
                A[k] = M[k] * an[k] + (joined ? A[k + H] : 0.0f);
                B[k] = Nb[k] * an[k] + (joined ? B[k + H] : 0.0f);
                am = std::fabs(A[k] * tt[k]);
                bn = std::fabs(B[k] * tt[k]);
            } else if (k < O) {
                am = std::fabs(M[k] * an[k] + A[k + H]);
                bn = std::fabs(Nb[k] * an[k] + B[k + H]);
            } else if (k < H) {
                am = std::fabs(M[k]);
                bn = std::fabs(Nb[k]);
            } else {
                // The next frame's share of these samples does not exist yet, so they are scaled
                // by inv instead, and the weighted samples are stored as the tail that the next
                // frame adds at k < O.
                am = std::fabs(M[k] * inv[k]);
                bn = std::fabs(Nb[k] * inv[k]);
                A[k] = M[k] * an[k];
                B[k] = Nb[k] * an[k];
            }
            // Both followers rise at once with a louder sample and otherwise decay by p.L.
            e_m = std::max(e_m * p.L, am);
            e_n = std::max(e_n * p.L, bn);
            // Comparing before dividing avoids 0 / 0 when both envelopes have died away, and caps
            // y at 1.
            const float y = P * e_n >= e_m ? 1.0f : P * e_n / e_m;
            // With P = 1, e_n = 500 and e_m = 1000, y is 0.5; K = 0.3 and a window value of 1 then
            // allow 0.25 x 0.3 x 1000 = 75 either side of M.
            S[k] = y * y * K * win[k] * e_m;
            // The next frame starts H samples later, so the followers must resume from here;
            // keeping their value at N - 1 would count the overlap twice.
            if (k == H - 1) {
                keep_m = e_m;
                keep_n = e_n;
            }
        }
        peak_wide[c] = keep_m;
        peak_low[c] = keep_n;
        // 4: the signed square, limited per sample between two passes of the upper slope.
        for (int k = 0; k < N; ++k) D[k] = M[k] * std::fabs(M[k]);
        spectral_pair_filter(this, D, M, p.G, p.H_g, p.F);
        shape_and_limit(D, M, S, N);
        spectral_pair_filter(this, D, M, p.G, p.H_g, p.F);
        double residue = 0.0;
        for (int k = 0; k < N; ++k) {
            D[k] -= M[k];
            residue += double(D[k]) * D[k];
        }
        const double l = (residue + 1.0) / std::max(windowSquares, 1e-30);
        // 5: the meter.
        StoreLevel(c, float(std::sqrt(l)) * (1.0f / 32768.0f) * g);
        // 6: the harmonic allowance per bin, raised by the frame's own bins and by the reach of
        // each stronger bin above (falling with the harmonic power q).
        if (s.drop_steepness > 0.0f) {
            fft_forward_inplace(fft, D, fft_work);
            const int top = std::min(2 * p.J - 1, half);  // the bins that exist
            // S changes meaning here: entry i, so far the limit of sample i, becomes the starting
            // allowance of bin i.
            for (int i = 0; i <= top; ++i) S[i] = std::max(S[i], bin_magnitude(X, i));
            // max over k in (i, 2J) of |X_k| (i/k)^q = (i^q) x max over k of |X_k| / k^q, taken
            // as a running maximum from the top down in logarithms.
            constexpr float kNone = -std::numeric_limits<float>::infinity();
            float reach = kNone;
            // Bin k joins the maximum before bin k - 1 is served, so a bin sees only those above
            // it. With q = 2.36, a magnitude of 1000 at bin 20 allows about 194 at bin 10.
            // Stopping at k = 2 keeps log(0) out, so bin 0 has no reach term.
            for (int k = top; k >= 2; --k) {
                const float m = bin_magnitude(X, k);
                if (m > 0.0f) reach = std::max(reach, std::log(m) - p.q * std::log(float(k)));
                const int i = k - 1;
                if (i < p.J && reach > kNone) S[i] = std::max(S[i], std::exp(reach + p.q * std::log(float(i))));
            }
            for (int i = 0; i < std::min(p.J, half + 1); ++i) {
                // This only ever attenuates: an allowance of 100 against a magnitude of 360 gives
                // 180 / 360 = 0.5. Bins from J upwards are left alone.
                const float scale = std::min(1.0f, 1.8f * S[i] / (bin_magnitude(D, i) + 0.0001f));
                D[2 * i] *= scale;
                D[2 * i + 1] *= scale;
            }
            fft_inverse_inplace(fft, D, fft_work);
        }
        // 7: the harmonics alone, at the band's gain.
        for (int k = 0; k < N; ++k) D[k] *= g;
    }
}

BassInYourFace::BassInYourFace(BassInYourFaceSettings* s) : settings(s ? s : &own_settings_) {
    Audio::Reset();
    // The stages point into the record chosen here, so it must outlive them, and assigning
    // settings later does not redirect them.
    band1 = std::make_unique<BassInYourFace_Wideband>(&settings->band1_settings);
    band2 = std::make_unique<BassInYourFace_Wideband>(&settings->band2_settings);
    BassInYourFace::Reset();
}

BassInYourFace::~BassInYourFace() {
    // Releasing the stages here ends them before own_settings_, which they may point into; by
    // member order it would be destroyed first.
    band1.reset();
    band2.reset();
}

void BassInYourFace::Reset() {
    Audio::Reset();
    if (band1) band1->Reset();
    if (band2) band2->Reset();
}

bool BassInYourFace::ProcessBand(int b, const ScratchRecord* scratch, const ChainContext* context,
                                 const float* channels, float* output, int count, uint8_t* toggle) {
    // Any other band number is handled like a missing stage: cleared output, an unflipped toggle
    // and false. True means only that the stage was called, since it may itself have cleared its
    // output.
    BassInYourFace_Wideband* stage = b == 0 ? band1.get() : b == 1 ? band2.get() : nullptr;
    if (!stage) {
        if (output && context && count > 0) {
            const int F = std::clamp(context->frameSize, 0, BassInYourFace_Wideband::kChannelFloats);
            for (int c = 0; c < std::min(count, 2); ++c)
                std::memset(output + size_t(c) * BassInYourFace_Wideband::kChannelFloats, 0, sizeof(float) * size_t(F));
        }
        return false;
    }
    stage->Process(scratch, context, channels, output, count, toggle);
    return true;
}
