// The channel's bass intermodulation protection: the frame split into the bass to clip (A), the
// rest of the low band (B), the mids (M) and the highs (H); the bass bands clipped on their own
// thresholds, the mids and highs clipped, the intermodulation that clipping the highs together
// with the bass would add estimated and its bass part removed; the band gains of the next frame
// adapted. Also the optional bass clippers around it and the low-pass taper they share.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_kernels.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/inline_minmax.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

inline int ceil8(int v) { return (v + 7) & ~7; }
inline bool vector_on() { return sse2_enabled.load(std::memory_order_relaxed); }

// Zero-pads the packed bins of an n-point transform for an inverse at 4n points.
void pad_to_four_times(float* X, int n) { std::fill(X + n + 2, X + 4 * n + 2, 0.0f); }

// std::clamp(v, -hi, hi) four at a time: the low bound where v < lo, else the high bound where
// hi < v, else v (so a value that is not a number passes as it does there).
inline __m128 clamp4(__m128 v, __m128 hi) {
    const __m128 lo = _mm_xor_ps(hi, _mm_set1_ps(-0.0f));
    const __m128 below = _mm_cmplt_ps(v, lo), above = _mm_cmplt_ps(hi, v);
    const __m128 r = _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, v));
    return _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, r));
}

// |re + i im| as the C library's hypotf gives it: for finite parts the double-precision root
// rounded once to a float, without a call per bin.
inline float bin_magnitude(float re, float im) {
    if (std::isfinite(re) && std::isfinite(im)) return static_cast<float>(std::sqrt(double(re) * re + double(im) * im));
    return std::hypot(re, im);
}

inline float clamp_full(float v, const float* t, int i) {
    const float cl = 32768.0f * t[i];
    return std::clamp(v, -cl, cl);
}

}  // namespace

void band_excess_sums(int first, int end, const float* R, const float* X1, const float* X2, float* acc) {
    double s[5] = {0, 0, 0, 0, 0};
    for (int k = std::max(first, 0); k < end; ++k) {
        const double r = std::hypot(double(R[2 * k]), double(R[2 * k + 1]));
        const double a = std::hypot(double(X1[2 * k]), double(X1[2 * k + 1]));
        const double b = std::hypot(double(X2[2 * k]), double(X2[2 * k + 1]));
        s[0] += r;
        s[1] += a;
        s[2] += b;
        s[3] += std::max(a - r, 0.0);
        s[4] += std::max(b - r, 0.0);
    }
    for (int i = 0; i < 5; ++i) acc[i] += static_cast<float>(s[i]);
}

void band_excess_sums_vec(int first, int end, const float* R, const float* X1, const float* X2, float* acc) {
    // Two bins per group of four floats: magnitudes 1 / rsqrt(re^2 + im^2) by the estimates.
    const __m128 zero = _mm_setzero_ps();
    __m128 sr = zero, s1 = zero, s2 = zero, e1 = zero, e2 = zero;
    auto magnitudes = [&](const float* X, int g) {
        const __m128 v = _mm_loadu_ps(X + 4 * g);
        const __m128 p = _mm_mul_ps(v, v);
        // (re0^2 + im0^2, same, re1^2 + im1^2, same)
        const __m128 sum = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128 m = rcp_estimate_ps(rsqrt_estimate_ps(sum));
        // rsqrt(0) is infinite and its reciprocal 0; keep lanes 0 and 2 (one per bin).
        return _mm_and_ps(m, _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, -1)));
    };
    for (int g = std::max(first, 0) / 2; g < end / 2; ++g) {
        const __m128 r = magnitudes(R, g), a = magnitudes(X1, g), b = magnitudes(X2, g);
        sr = _mm_add_ps(sr, r);
        s1 = _mm_add_ps(s1, a);
        s2 = _mm_add_ps(s2, b);
        e1 = _mm_add_ps(e1, _mm_max_ps(_mm_sub_ps(a, r), zero));
        e2 = _mm_add_ps(e2, _mm_max_ps(_mm_sub_ps(b, r), zero));
    }
    auto total = [](__m128 v) {
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        return f[0] + f[2];
    };
    acc[0] += total(sr);
    acc[1] += total(s1);
    acc[2] += total(s2);
    acc[3] += total(e1);
    acc[4] += total(e2);
}

void clipped_differences(int n, const float* A, const float* B, const float* M, const float* H, const float* t,
                         float* D, float* K) {
    for (int i = 0; i < n; ++i) {
        const float abm = A[i] + B[i] + M[i], bm = B[i] + M[i];
        D[i] = clamp_full(abm + H[i], t, i) - clamp_full(abm, t, i);
        K[i] = clamp_full(bm + H[i], t, i) - clamp_full(bm, t, i);
    }
}


void band_totals(int n, const float* A, const float* B, const float* M, const float* H, float* D, float* K) {
    for (int i = 0; i < n; ++i) {
        D[i] = A[i] + B[i] + M[i] + H[i];
        K[i] = B[i] + M[i] + H[i];
    }
}

void band_totals_vec(int n, const float* A, const float* B, const float* M, const float* H, float* D, float* K) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 b = _mm_loadu_ps(B + i), m = _mm_loadu_ps(M + i), h = _mm_loadu_ps(H + i);
        _mm_storeu_ps(D + i, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_loadu_ps(A + i), b), m), h));
        _mm_storeu_ps(K + i, _mm_add_ps(_mm_add_ps(b, m), h));
    }
    band_totals(n - i, A + i, B + i, M + i, H + i, D + i, K + i);
}

void clamped_band_differences(int n, const float* A, const float* B, const float* M, const float* t, float* D,
                              float* K) {
    for (int i = 0; i < n; ++i) {
        D[i] -= clamp_full(A[i] + B[i] + M[i], t, i);
        K[i] -= clamp_full(B[i] + M[i], t, i);
    }
}

void clamped_band_differences_vec(int n, const float* A, const float* B, const float* M, const float* t, float* D,
                                  float* K) {
    const __m128 full = _mm_set1_ps(32768.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 cl = _mm_mul_ps(full, _mm_loadu_ps(t + i));
        const __m128 b = _mm_loadu_ps(B + i), m = _mm_loadu_ps(M + i);
        const __m128 abm = _mm_add_ps(_mm_add_ps(_mm_loadu_ps(A + i), b), m), bm = _mm_add_ps(b, m);
        _mm_storeu_ps(D + i, _mm_sub_ps(_mm_loadu_ps(D + i), clamp4(abm, cl)));
        _mm_storeu_ps(K + i, _mm_sub_ps(_mm_loadu_ps(K + i), clamp4(bm, cl)));
    }
    clamped_band_differences(n - i, A + i, B + i, M + i, t + i, D + i, K + i);
}

void clipped_differences_vec(int n, const float* A, const float* B, const float* M, const float* H, const float* t,
                             float* D, float* K) {
    const __m128 full = _mm_set1_ps(32768.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 cl = _mm_mul_ps(full, _mm_loadu_ps(t + i)), h = _mm_loadu_ps(H + i);
        const __m128 b = _mm_loadu_ps(B + i), m = _mm_loadu_ps(M + i);
        const __m128 abm = _mm_add_ps(_mm_add_ps(_mm_loadu_ps(A + i), b), m), bm = _mm_add_ps(b, m);
        _mm_storeu_ps(D + i, _mm_sub_ps(clamp4(_mm_add_ps(abm, h), cl), clamp4(abm, cl)));
        _mm_storeu_ps(K + i, _mm_sub_ps(clamp4(_mm_add_ps(bm, h), cl), clamp4(bm, cl)));
    }
    clipped_differences(n - i, A + i, B + i, M + i, H + i, t + i, D + i, K + i);
}

void Clip1Ch::LimitToBins(float* v) {
    Forward(v, v);
    const float dc = v[0];
    band_limit_bins_select(frame_length, v, bin_limit, 1.0f);
    if (!dc_flag) v[0] = dc;
    Inverse(v, v);
}

void Clip1Ch::MaskInPlace(float* v, float fa, float fb, float fc, float fd) {
    Forward(v, v);
    CurveA(v, fa, fb, fc, fd);
    Inverse(v, v);
}

void Clip1Ch::LowPassTaper(const float* x, float* out, float start, float stop) {
    const int H = frame_length / 2;
    Forward(x, out);
    const int g = Bin(start), e = std::max(Bin(stop), g);
    float h = 1.0f;
    const float step = 1.0f / float(e - g + 1);
    for (int k = g; k < e; ++k, h -= step) {
        out[2 * k] *= h * h;
        out[2 * k + 1] *= h * h;
    }
    for (int k = e; k <= H; ++k) out[2 * k] = out[2 * k + 1] = 0.0f;
    Inverse(out, out);
}

void Clip1Ch::ClipBass(float* p, float* q, int passes, float f1, float f2, float L, bool squared) {
    const int N = frame_length;
    const float* t = frame_window;
    bool frame_sum = false;
    if (squared) {
        LowPassTaper(p, q, f1, f2);
    } else {
        Forward(p, q);
        frame_sum = CurveA(q, 0.0f, 0.0f, f1, f2);
        Inverse(q, q);
    }
    subtract_frame(p, q, N);
    for (int r = 0; r < passes; ++r) {
        Limit2(q, t, r + 1, frame_sum, 32768.0f * L, 0.0f, float(r) / float(std::max(passes - 1, 1)));
        LimitToBins(q);
    }
    LimitSimple(q, t, frame_sum, 32768.0f * L);
    add_frame(p, q, N);
}

void Clip1Ch::ClipHighs(float* H, bool oversampled, bool shape, float d) {
    const int N = frame_length, order = fft_order;
    const float* t = frame_window;
    if (!oversampled || highs_base_rate_clip) {
        LimitSimple(H, t, false, 32768.0f * highs_clip_level * (oversampled ? 0.95f : 1.0f));
        if (!shape) return;
        Forward(H, H);
    } else {
        Forward(H, H);
        pad_to_four_times(H, N);
        fft_inverse_inplace(fft_specs[order + 1], H, fft_work);
        clip_two_sided_select(4, N, H, t, 8192.0f * highs_clip_level, clip_upper_scale, clip_lower_scale);
        fft_forward_inplace(fft_specs[order + 1], H, fft_work);
        if (!shape) {
            Inverse(H, H);
            return;
        }
    }
    // The first N + 2 floats of either transform are the frame's bins.
    const float dc = H[0];
    if (quality_mode <= 2) band_limit_bins_select(N, H, bin_limit, 1.0f);
    H[0] = dc;
    CurveA(H, d, 1000.0f, -1.0f, -1.0f);
    Inverse(H, H);
}

void Clip1Ch::ImdProtection(float* X, float* p, bool oversampled, bool transformed) {
    const int N = frame_length, H2 = N / 2, order = fft_order;
    const float fs = std::max(sample_rate, 1.0f);
    const float* t = frame_window;
    const bool lim = run_as_limiter;
    float* A = band_full;
    float* B = band_low;
    float* M = band_mid;
    float* H = limit_gain;
    const size_t bytes = sizeof(float) * static_cast<size_t>(N);

    // 1, 2.
    if (imd_diff) std::memcpy(saved_input, p, bytes);
    if (bass_stage1_on)
        ClipBass(p, limit_excess, bass_stage1_reps, bass_stage1_freq1, bass_stage1_freq2, bass_stage1_level,
                 bass_stage1_shape2);

    // 3. Bands A (bass to clip) and B (the rest of the low band).
    if (!transformed || bass_stage1_on) Forward(p, X);
    const float e0 = std::clamp(30.0f * float(13 - order), 0.0f, 150.0f);
    Process(X, e0);
    if (bass_smooth_slope) std::memcpy(smooth_slope_snapshot, A, bytes);

    // 5. Bass passes.
    const int R = bass_reps + (bass_only && !lim ? 1 : 0);
    for (int j = 0; j < R; ++j) {
        Limit2(A, bass_threshold, j + 1, bass_band_collapsed, 32768.0f, 0.0f, float(j) / float(std::max(R - 1, 1)));
        LimitToBins(A);
    }
    if (!lim && !bass_only) LimitSimple(A, bass_threshold, bass_band_collapsed, 32768.0f);

    // 6. Smooth slope: where the unclipped bass around the crossover is louder, it stays.
    const float* a_bins = nullptr;
    if (bass_smooth_slope) {
        float* T = smooth_slope_work;
        Forward(A, T);
        // M is free until the mid band: it keeps A's transform for the comparison below.
        std::memcpy(M, T, sizeof(float) * static_cast<size_t>(N + 2));
        CurveA(T, 0.0f, 0.0f, bass_clip_freq, bass_fade_freq);
        Inverse(T, T);
        Transform(smooth_slope_snapshot, T, bass_clip_freq, bass_fade_freq);
        std::memcpy(A, M, sizeof(float) * static_cast<size_t>(N + 2));
        Forward(T, T);
        for (int k = 0; k <= H2; ++k) {
            if (bin_magnitude(T[2 * k], T[2 * k + 1]) > bin_magnitude(A[2 * k], A[2 * k + 1])) {
                A[2 * k] = T[2 * k];
                A[2 * k + 1] = T[2 * k + 1];
            }
        }
        // M keeps A's transform for the next step.
        std::memcpy(M, A, sizeof(float) * static_cast<size_t>(N + 2));
        a_bins = M;
        Inverse(A, A);
    }

    // 7, 8. The top of the bass joins B; low-band passes.
    Transform(A, B, fmax_inline(bass_clip_freq - 50.0f, 0.0f), bass_clip_freq, a_bins);
    const int R2 = std::min(R, lim ? 1 : (bass_only ? 3 : 2));
    for (int j = 0; j < R2; ++j) {
        Limit2(B, t, j + 1, false, 32768.0f * midbass_clip_level, 0.0f, float(j));
        LimitToBins(B);
    }
    if (!lim && !bass_only) LimitSimple(B, t, false, 32768.0f * midbass_clip_level);

    // 9. B's part below the crossover back into A.
    // (The masked transform of B is kept for its split at the mids.)
    add_frame(A, B, N);
    float* b_bins = smooth_slope_work;
    Forward(B, B);
    CurveA(B, bass_clip_freq, bass_fade_freq, -1.0f, -1.0f);
    std::memcpy(b_bins, B, sizeof(float) * static_cast<size_t>(N + 2));
    Inverse(B, B);
    subtract_frame(A, B, N);

    // 10. Mid band.
    const float d = e0 + 500.0f;
    if (bass_only || lim) {
        BandToTime(X, M, d, 800.0f, -1.0f, -1.0f);
        for (int i = 0; i < N; ++i) p[i] = A[i] + B[i] + M[i];
        if (bass_only) return;
    } else {
        BandToTime(X, M, d, 800.0f, 5000.0f, 6000.0f);

        // 11. Mids factor: how much of the mids' clipping the bass causes.
        float l = mids_clip_level;
        if (voice_vibrations || sloppy_factor > 1.0f) {
            double sa = 0.0, st = 0.0;
            float amax = 0.0f;
            for (int i = 0; i < N; ++i) {
                sa += std::fabs(A[i]);
                st += t[i];
                amax = fmax_inline(amax, std::fabs(A[i]));
            }
            // Bass above full scale would leave no level (or a negative one, which turns every
            // sample into the lower bound): the level and the threshold sum stay above 0.
            const float a = fmax_inline(static_cast<float>(32768.0 - sa / std::max(st, 1e-6)), 1.0f);
            CopyAndLimit(M, pass_saved, t, a);
            for (int i = 0; i < N; ++i) limit_excess[i] = A[i] + M[i];
            LimitSimple(limit_excess, t, false, a);
            // The mids' transform is the masked spectrum they were made from.
            std::memcpy(limit_bass, X, sizeof(float) * static_cast<size_t>(N + 2));
            ApplyMask(limit_bass, Bin(d), Bin(800.0f), Bin(5000.0f), Bin(6000.0f), false);
            Forward(pass_saved, pass_saved);
            Forward(limit_excess, limit_excess);
            const int lo = ceil8(std::min(static_cast<int>(1000.0f * float(N) / fs + 0.5f), H2));
            const int hi = ceil8(std::min(static_cast<int>(3000.0f * float(N) / fs + 0.5f), H2));
            float acc[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
            (vector_on() ? band_excess_sums_vec : band_excess_sums)(lo, std::min(hi, H2 + 1), limit_bass, pass_saved,
                                                                    limit_excess, acc);
            const float rho = acc[2] / acc[0];
            float f = 1.0f, fp = 1.0f;
            if (rho < 1.0f) {
                const float i = acc[4] / acc[3] * (fmax_inline(1.0f - acc[1] / acc[0], 0.0f) / (1.0f - rho));
                const float c = (1.5f - i) * 0.4f > 0.0f ? 1.0f : fmax_inline((1.5f - i) * 0.4f + 1.0f, 0.0f);
                gain_mid = 1.0f + c * (gain_mid - 1.0f);
                f = (2.5f - i) * 0.4f > 0.0f ? 1.0f : fmax_inline((2.5f - i) * 0.4f + 1.0f, 0.5f);
                fp = (6.0f - i) / 6.0f > 0.0f ? 1.0f : fmax_inline((6.0f - i) / 6.0f + 1.0f, 0.5f);
            }
            const float prev = imd_carry->mids_factor_prev;
            imd_carry->mids_factor_prev = f;
            if (voice_vibrations)
                l = fmin_inline(fmax_inline(fmax_inline(fp, prev) * mids_clip_level, fmax_inline(1.0f - amax / 32768.0f, 0.0f)),
                              mids_clip_level);
        }

        // 12, 13. The top of B joins the mids; mid passes.
        Transform(B, M, 400.0f - e0, d, b_bins);
        for (int r = 0; r < mids_reps; ++r) {
            LimitSimple(M, t, false, 32768.0f * l);
            if (r < mids_reps - 1) LimitToBins(M);
        }
        if (imd_only && imd_stop_early) return;

        // 15. High band.
        BandToTime(X, H, 5000.0f, 6000.0f, -1.0f, -1.0f);
        Transform(M, H, 3600.0f, 5000.0f);

        // 16. Gap update of the highs against their unclipped transform.
        if (gap_method != 0) {
            Forward(H, limit_excess);
            const int n = quality_mode < 3 ? 5 : 3;
            for (int r = 0; r < n; ++r) {
                const float b = n == 5 ? 1.0f - float(r) * 0.25f : 1.0f - float(r) / 3.0f;
                LimitSimple(H, t, false,
                            32768.0f * (b * gap_hf_priority + 1.0f) * highs_clip_level * (oversampled ? 0.95f : 1.0f));
                Forward(H, H);
                UpdateSimple(gap_method == 3, limit_excess, H, gap_freq_base + gap_freq_offset + b * gap_freq_span,
                             gap_upper_base + gap_freq_offset + b * gap_upper_span);
                Inverse(H, H);
            }
        }

        // 17. Highs clip.
        ClipHighs(H, oversampled, true, d);
        if (quality_mode < 3) ClipHighs(H, oversampled, false, d);

        // 18. Bass re-split at 100 .. 200 Hz.
        add_frame(A, B, N);
        std::memcpy(B, A, bytes);
        MaskInPlace(A, 0.0f, 0.0f, 100.0f, 200.0f);
        subtract_frame(B, A, N);

        // 19. High band gain of the next frame.
        double eh = 1e-5, er = 1e-5;
        for (int i = 0; i < N; ++i) {
            eh += double(H[i]) * H[i];
            const double s = double(A[i]) + B[i] + M[i];
            er += s * s;
        }
        const float c = std::clamp(static_cast<float>((eh / er - 0.1) * 4.0), 0.0f, 1.0f);
        gain_high = 1.0f + c * (gain_high - 1.0f);

        // 20. Intermodulation estimate: D with the bass, K without it.
        float* D = imd_work;
        float* K = limit_bass;
        if (!oversampled) {
            (vector_on() ? clipped_differences_vec : clipped_differences)(N, A, B, M, H, t, D, K);
        } else {
            (vector_on() ? band_totals_vec : band_totals)(N, A, B, M, H, D, K);
            for (float* S : {D, K}) {
                if (upsampled_highs_clipping) {
                    Forward(S, S);
                    pad_to_four_times(S, N);
                    fft_inverse_inplace(fft_specs[order + 1], S, fft_work);
                    clip_two_sided_select(4, N, S, t, 8192.0f, clip_upper_scale, clip_lower_scale);
                    fft_forward_inplace(fft_specs[order + 1], S, fft_work);
                    Inverse(S, S);
                } else {
                    LimitSimple(S, t, false, 32768.0f);
                }
            }
            (vector_on() ? clamped_band_differences_vec : clamped_band_differences)(N, A, B, M, t, D, K);
        }

        // 21. The bass part of the estimate (G, in limit_excess) and its correction.
        // One transform of D serves its masks.
        float* G = limit_excess;
        Forward(D, D);
        auto masked_copy = [&](float* dst, float fa, float fb, float fc, float fd) {
            std::memcpy(dst, D, sizeof(float) * static_cast<size_t>(N + 2));
            CurveA(dst, fa, fb, fc, fd);
            Inverse(dst, dst);
        };
        if (imd_correction) masked_copy(imd_correction, 0.0f, 0.0f, 125.0f, 275.0f);
        if (!imd_legacy) masked_copy(G, 0.0f, 0.0f, imd_start_freq, 200.0f);
        else masked_copy(G, 0.0f, 0.0f, 200.0f, 250.0f);
        CurveA(D, 1200.0f, 3600.0f, -1.0f, -1.0f);
        Inverse(D, D);
        MaskInPlace(K, 1200.0f, 3600.0f, -1.0f, -1.0f);
        if (!imd_legacy) {
            if (imd_strength != 1.0f)
                for (int i = 0; i < N; ++i) G[i] *= imd_strength;
            const float tau = 32768.0f * imd_threshold;
            if (tau != 0.0f) {
                for (int i = 0; i < N; ++i) {
                    const float v = G[i];
                    G[i] = fmin_inline(fmax_inline(2.0f * (v + tau), v), 0.0f) + fmax_inline(fmin_inline(2.0f * (v - tau), v), 0.0f);
                }
                MaskInPlace(G, 0.0f, 0.0f, 200.0f, 300.0f);
            }
        } else {
            float* P = p;  // the frame is rebuilt below: its buffer serves as scratch
            float* Q = pass_saved;
            for (int i = 0; i < N; ++i) P[i] = clamp_full(A[i] + B[i] + M[i], t, i);
            MaskInPlace(P, 0.0f, 0.0f, 200.0f, 250.0f);
            std::memcpy(Q, G, bytes);
            MaskInPlace(Q, 0.0f, 0.0f, 0.0f, 200.0f);
            const double sp = 1.0 + squares_sum(P, N), sg = 1.0 + squares_sum(G, N), sq = 1.0 + squares_sum(Q, N);
            const double a = std::sqrt(sg / sp);
            const double h = std::min(std::sqrt(sq) / std::max(std::sqrt(sg) - std::sqrt(sq), 1.0), 1.0) + 1.0;
            double alpha = 1.0, beta = 1.0;
            if (a >= 0.1 * h) {
                alpha = 0.05 * h / a;
                beta = 0.1 * h / a;
            } else if (a >= 0.05 * h) {
                alpha = 0.05 * h / a;
            }
            for (int i = 0; i < N; ++i) G[i] = static_cast<float>(alpha * (G[i] - Q[i]) + beta * Q[i]);
        }

        // 22. High-band envelope and the recombination.
        float* high = gap_method != 0 ? H : D;
        if (highs_protection_reps > 0) Envelope(D, X, K, D, high);
        MarkPeaks(X, p, high);
    }

    // 23, 24.
    if (bass_stage3_on)
        ClipBass(p, B, bass_stage3_reps, bass_stage3_freq1, bass_stage3_freq2, bass_stage3_level, false);
    if (imd_diff)
        for (int i = 0; i < N; ++i) p[i] -= saved_input[i];
}
