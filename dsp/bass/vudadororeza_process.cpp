// Vudadororeza's frame step: the input low-pass in the bins, then the Veze Vode sine saturation
// or the Vidodevez Eded rectifier, the output filters and the mix into the frame.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/bass/vudadororeza.h"
#include "dsp/bass/bass_bin_kernel.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/sse_lanes.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

float squared(const float* X, int k) { return X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]; }
float magnitude(const float* X, int k) { return std::sqrt(squared(X, k)); }
void scale(float* X, int k, float g) {
    X[2 * k] *= g;
    X[2 * k + 1] *= g;
}

// Corner and slope of a low-pass ramp in the bins: f the corner bin, r the slope turned into a
// per-bin factor (2^(slope / (6 f))).
float ramp_factor(float f, float slope) {
    const float r = std::max(1e-6f, std::exp2(-slope / 6.0f));
    return std::pow(r, -(f + 1.0f) / f) * r;
}

// The values of one call that depend on the settings and the frame geometry only.
struct CallPlan {
    int N = 0, half = 0;
    float f_i = 0.0f, a_g = 0.0f, u = 0.0f, v = -1.0f;  // input low-pass
    float f_o = 0.0f, s_o = -1.0f;                      // output low-pass
    float f_h = 1.0f, slope_h = 0.0f;                   // output high-pass
    int c_b = 0;                                        // corner bin of the adaptive low-pass
    float J = 0.0f;
};

CallPlan plan_call(const BassEffectSettings& s, int N, float rate) {
    CallPlan p;
    p.N = N;
    p.half = N / 2;
    const float B = float(N) / std::max(rate, 1.0f);
    p.f_i = std::max(0.1f, s.lowpass_freq * B);
    const float q = ramp_factor(p.f_i, s.lowpass_slope);
    if (q <= 2.0f) {
        p.a_g = 2.0f - q;
        p.u = std::cbrt(p.a_g) * std::cbrt(p.a_g);
        p.v = p.u - 1.0f;
    }
    p.f_o = std::max(0.1f, s.output_lowpass_freq * B);
    const float q_o = ramp_factor(p.f_o, s.output_lowpass_slope);
    p.s_o = q_o <= 2.0f ? 1.0f - q_o : -1.0f;
    p.f_h = std::max(1.0f, s.output_highpass_freq * B);
    p.slope_h = s.output_highpass_slope;
    const float I = (p.u + 1.0f) * p.f_i;
    p.c_b = int(std::min((p.f_i + I) * 0.5f, float(p.half)));
    // A ramp without width (u = 0) ends at the corner: the whole corner share (the ratio's limit).
    p.J = I > p.f_i ? std::clamp((I - float(p.c_b)) / (I - p.f_i), 0.0f, 1.0f) : 1.0f;
    return p;
}

// The adaptive input low-pass of the Vidodevez Eded path: strong bins near the corner keep more of
// their level relative to the frame's average bin, weak ones fall off by a_g per bin.
void adaptive_lowpass(float* X, const CallPlan& p) {
    const int c_b = p.c_b, half = p.half;
    // 1. Average magnitude, with the bins above the corner fading out of the count.
    float A = 1.0f, n = float(c_b);
    for (int k = 0; k < c_b; ++k) A += magnitude(X, k);
    float w = 2.0f + p.J;
    const float dv = std::fabs(p.v);
    for (int k = c_b; k <= half; ++k) {
        const float share = std::min(w, 1.0f);
        A += magnitude(X, k) * share;
        n += share;
        w = std::max(0.0f, w - dv);
    }
    const float inv = 0.5f / (A / std::max(n, 1.0f));
    // 2. Above the corner.
    float Y = 2.0f * p.J, P = p.J;
    for (int k = c_b; k <= half; ++k) {
        const float before = squared(X, k);
        const float previous = k > 0 ? squared(X, k - 1) : before;
        scale(X, k, std::min(Y, P));
        const float s = std::min(1.0f, std::sqrt(std::min(previous, before)) * std::min(Y, 1.0f) * inv);
        P *= s + (1.0f - s) * p.a_g;
        Y *= p.a_g;
    }
    // 3. The strength of the bins just below the corner sets how fast the ramp below may fall.
    float Z = p.J;
    const int lowest = std::min(int(p.f_i), half);
    for (int k = c_b - 1; k >= lowest; --k) {
        const float t = magnitude(X, k) * Z * inv;
        Z = std::min(1.0f, (std::min(t, 1.0f) - 1.0f) * p.v + Z);
    }
    const float y = 1.0f / std::max(Z, 0.75f);
    // 4. Below the corner, walking down; the ramp c lets the lower bins pass unchanged.
    float a = p.J, c = p.J - 2.0f;
    for (int k = c_b - 1; k >= 0; --k) {
        c = std::min(c + (1.0f - p.u), 1.0f);
        const float t = std::sqrt(std::min(squared(X, k + 1), squared(X, k))) * a * inv;
        a = std::min(1.0f, y * p.v * (std::min(t, 1.0f) - 1.0f) + a);
        scale(X, k, std::max(a, c));
    }
}

}  // namespace

void vudadororeza_lowpass_ramp(float* X, int half, float f, float slope) {
    // Four bins at a time: each bin's factor as the scalar step makes it (k is exact as a float),
    // spread over the bin's two floats.
    int k = int(f) + 1;
    const __m128 fv = _mm_set1_ps(f), sv = _mm_set1_ps(slope), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    __m128i kv = _mm_add_epi32(_mm_set1_epi32(k), _mm_setr_epi32(0, 1, 2, 3));
    for (; k + 3 <= half; k += 4) {
        const __m128 g = sse_lanes::Max(zero, _mm_add_ps(one, _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(kv), fv), sv)));
        float* b = X + 2 * k;
        _mm_storeu_ps(b, _mm_mul_ps(_mm_loadu_ps(b), _mm_unpacklo_ps(g, g)));
        _mm_storeu_ps(b + 4, _mm_mul_ps(_mm_loadu_ps(b + 4), _mm_unpackhi_ps(g, g)));
        kv = _mm_add_epi32(kv, _mm_set1_epi32(4));
    }
    for (; k <= half; ++k) scale(X, k, std::max(0.0f, 1.0f + (float(k) - f) * slope));
}

void vudadororeza_add_turned(float* F, const float* B, int half, float M, float m_lo, float g2, double* P0,
                             double* P1) {
    // Four bins at a time, split into rows of re and im; each lane makes one bin's operations in
    // the scalar order, and the two sums take the four bins' terms in bin order.
    using namespace sse_lanes;
    double s0 = 0.0, s1 = 0.0;
    const __m128 one = _mm_set1_ps(1.0f), four = _mm_set1_ps(4.0f), Mv = _mm_set1_ps(M);
    const __m128 lo = _mm_set1_ps(m_lo), gv = _mm_set1_ps(g2);
    int k = 0;
    for (; k + 3 <= half; k += 4) {
        float* f = F + 2 * k;
        const __m128 f0 = _mm_loadu_ps(f), f1 = _mm_loadu_ps(f + 4);
        const __m128 b0 = _mm_loadu_ps(B + 2 * k), b1 = _mm_loadu_ps(B + 2 * k + 4);
        __m128 re = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0)), im = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 bre = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 bim = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 m0 = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
        const __m128 a = _mm_add_ps(m0, one);
        const __m128 h = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(bre, bre), _mm_mul_ps(bim, bim)));
        const __m128 w = _mm_mul_ps(Max(Min(_mm_div_ps(_mm_mul_ps(a, Mv), _mm_add_ps(h, one)), one), lo), gv);
        re = _mm_add_ps(re, _mm_mul_ps(w, bim));
        im = _mm_sub_ps(im, _mm_mul_ps(w, bre));
        const __m128 m1 = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
        const __m128 g = Min(_mm_div_ps(_mm_add_ps(a, _mm_mul_ps(h, w)), _mm_add_ps(m1, one)), four);
        re = _mm_mul_ps(re, g);
        im = _mm_mul_ps(im, g);
        _mm_storeu_ps(f, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(f + 4, _mm_unpackhi_ps(re, im));
        alignas(16) float m[4], q[4];
        _mm_store_ps(m, m0);
        _mm_store_ps(q, _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
        for (int j = 0; j < 4; ++j) {
            s0 += double(m[j]) * m[j];
            s1 += double(q[j]);
        }
    }
    for (; k <= half; ++k) {
        const float m0 = magnitude(F, k);
        const float a = m0 + 1.0f, h = magnitude(B, k);
        const float w = std::max(std::min(a * M / (h + 1.0f), 1.0f), m_lo) * g2;
        F[2 * k] += w * B[2 * k + 1];
        F[2 * k + 1] -= w * B[2 * k];
        scale(F, k, std::min((a + h * w) / (magnitude(F, k) + 1.0f), 4.0f));
        s0 += double(m0) * m0;
        s1 += double(squared(F, k));
    }
    *P0 = s0;
    *P1 = s1;
}

void Vudadororeza::Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                           uint8_t* toggle, int mode) {
    RefreshRecordCopies();
    if (!context || !channels || count < 1) return;
    count = std::min(count, 2);
    AttachScratch(scratch);
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    sample_rate = context->sampleRate;
    const int N = context->frameSize;
    if (N < 2 || N > kChannelFloats - 2 || N != (1 << fft_order)) return;
    const BassEffectSettings& s = *settings;
    // Two buffers, and two more on the Vidodevez Eded path when harmonics are removed; all or none.
    const bool removal = !time_domain && s.remove_harmonics > 0.0f && (mode == 2 || mode == 3);
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *bass = nullptr, *work = nullptr, *lowpassed = nullptr, *kernelWork = nullptr;
    if (!(removal ? claim.Take(bass, work, lowpassed, kernelWork) : claim.Take(bass, work))) return;
    const bool descending = toggle && *toggle;
    if (toggle) *toggle = descending ? 0 : 1;

    const FftSpec* fft = fft_plan_of_order(fft_order);
    const ChainWindows* cw = context->chainWindows;
    const int O = context->overlap, H = N - O;
    const bool windowsFit = cw && cw->capacity >= N && cw->analysis && cw->tail_exact && cw->wide_inverse_v &&
                            O >= 0 && O < N && context->tail == O;
    // Without a transform (or, on the Veze Vode path, without the window set) nothing is rendered.
    const bool render = fft && (!time_domain || windowsFit);
    const CallPlan p = plan_call(s, N, sample_rate);
    const int half = p.half;

    // Veze Vode constants.
    const float hr = std::max(0.01f, s.headroom);
    const float k_s = 1.0f / std::max(hr * std::sin(std::min(1.0f / hr, kHalfPi)), 1e-10f);
    const float strength_t = s.multiply_effect * s.level_reference * s.headroom * s.headroom * 6.25f;
    const int L = std::max(0, int(sample_rate * 0.001f * s.lookahead + 0.5f));
    // Vidodevez Eded constants.
    const float M = s.even_max_amp >= 1.0f ? s.even_max_amp - 1.0f : 0.0f;
    const float m_lo = s.even_min_amp;
    const float g2 = 2.0f * s.multiply_effect;

    for (int j = 0; j < count; ++j) {
        const int c = descending ? count - 1 - j : j;
        float* x = channels + size_t(c) * kChannelFloats;
        float peak = SanitizeState(peak_state[c]);
        float level = SanitizeState(level_state[c]);
        peak_state[c] = peak;
        level_state[c] = level;
        if (!render) {
            double squares = 0.0;
            for (int i = 0; i < N; ++i) squares += double(x[i]) * x[i];
            if (time_domain)
                StoreTimeMeters(c, squares, squares, N);
            else
                StoreSpectralMeter(c, 0.0f, N);
            continue;
        }
        // The channel's bins, low-passed, back to the bass signal b.
        fft_forward(fft, x, bass, fft_work);
        if (time_domain)
            vudadororeza_lowpass_ramp(bass, half, p.f_i, p.v);
        else
            adaptive_lowpass(bass, p);
        fft_inverse_inplace(fft, bass, fft_work);

        if (time_domain) {
            // Envelope e of the overlap-added bass, and the tail for the next frame.
            float* e = work;
            float* T = tails[c];
            const float* an = cw->analysis;
            if (context->halfOverlap) {
                const int joined = std::max(O, H);
                for (int k = 0; k < N; ++k) {
                    T[k] = an[k] * bass[k] + (k < joined ? T[k + H] : 0.0f);
                    e[k] = std::fabs(T[k] * cw->tail_exact[k]) + 1.0f;
                }
            } else {
                for (int k = 0; k < O; ++k) e[k] = std::fabs(an[k] * bass[k] + T[k + H]) + 1.0f;
                for (int k = O; k < N; ++k) {
                    T[k] = an[k] * bass[k];
                    e[k] = std::fabs(cw->wide_inverse_v[k] * bass[k]) + 1.0f;
                }
            }
            // Sine saturation around the followed level; b becomes the residue times the strength.
            // The states reached at the end of the first run (the hop) carry over; the second
            // run (the overlap that the next frame sees again) works on copies.
            const int R = context->tail;
            for (int run = 0; run < 2; ++run) {
                const int from = run == 0 ? 0 : N - R, to = run == 0 ? N - R : N;
                for (int k = from; k < to; ++k) {
                    peak = std::max(peak * 0.9999f, std::fabs(e[std::min(k + L, N - 1)]));
                    const float r = 1e-4f / std::max(std::fabs(e[k]) / std::max(peak, 1.0f), 0.001f);
                    level = level * (1.0f - r) + r * peak;
                    const float d = std::max(hr * level, 1e-4f);
                    const float arg = std::clamp(e[k] / d, -kHalfPi, kHalfPi);
                    bass[k] = (std::sin(arg) * k_s * d / e[k] - 1.0f) * strength_t * bass[k];
                }
                if (run == 0) {
                    peak_state[c] = SanitizeState(peak);
                    level_state[c] = SanitizeState(level);
                }
            }
            // Output low-pass of the residue, then into the frame.
            fft_forward_inplace(fft, bass, fft_work);
            vudadororeza_lowpass_ramp(bass, half, p.f_o, p.s_o);
            fft_inverse_inplace(fft, bass, fft_work);
            double before = 0.0, after = 0.0;
            for (int k = 0; k < N; ++k) {
                before += double(x[k]) * x[k];
                x[k] += bass[k];
                after += double(x[k]) * x[k];
            }
            StoreTimeMeters(c, before, after, N);
            continue;
        }

        // Vidodevez Eded: full-wave rectification makes the even harmonics.
        const bool clean = removal && (mode == 2 || mode == 3);
        if (clean) fft_forward(fft, bass, lowpassed, fft_work);
        for (int k = 0; k < N; ++k) bass[k] = std::fabs(bass[k]);
        // The even-harmonic kernel in harmonic mode, on the embedded filter stage: the lowpassed
        // bass is its reference, the harmonic levels every second float of the table from x2 on,
        // no sum output and no weights; kernelWork takes the raw gains.
        if (clean)
            vudadororeza_spectral_kernel(&filters, scratch ? scratch->arena : nullptr, fft_work, context, x, lowpassed,
                                         s.remove_harmonics, s.remove_all_harmonics_offset - 9.0f,
                                         s.bypass_artifact_cleanup_filter ? 1.0f : 0.0f, bass, nullptr, 1,
                                         s.harmonic_max_level, nullptr, kernelWork);
        fft_forward_inplace(fft, bass, fft_work);
        // Output band: high-pass (0 at DC) and low-pass.
        const float exponent = p.slope_h / 6.0f;
        for (int k = 0; k <= int(p.f_h) && k <= half; ++k)
            scale(bass, k, k == 0 ? 0.0f : std::pow(float(k) / p.f_h, exponent));
        vudadororeza_lowpass_ramp(bass, half, p.f_o, p.s_o);
        // Added to the frame's bins turned by -90 degrees, scaled so that the magnitudes add.
        float* F = work;
        fft_forward(fft, x, F, fft_work);
        double P0 = 0.0, P1 = 0.0;
        vudadororeza_add_turned(F, bass, half, M, m_lo, g2, &P0, &P1);
        fft_inverse(fft, F, x, fft_work);
        StoreSpectralMeter(c, float((std::sqrt(P1) - std::sqrt(P0)) / N / 65536.0), N);
    }
}
