// Channel analysis of the clipper: per-bin bounds, short-time and 1,024-point bound rows, the
// highs balance, the recombination with tonal-peak marks, and the gap filling of bound rows.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_kernels.h"
#include "dsp/common/block_helpers.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/inline_minmax.h"
#include "dsp/kernels/hann_window.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

// Weights of the odd-harmonic spread, from distance 0 outwards (the table is symmetric).
constexpr float kSpread3[4] = {1.0f / 3, 1.0f / 3, 1.0f / 6, 1.0f / 12};
constexpr float kSpread5[6] = {1.0f / 6, 1.0f / 6, 0.15f, 7.0f / 60, 1.0f / 20, 1.0f / 60};
constexpr float kSpread7[8] = {1.0f / 9, 1.0f / 9, 1.0f / 9, 0.1f, 1.0f / 15, 2.0f / 45, 1.0f / 45, 1.0f / 90};
constexpr float kSpread9[10] = {1.0f / 12,  1.0f / 12,  1.0f / 12,  1.0f / 12, 3.0f / 40,
                                1.0f / 16,  11.0f / 240, 7.0f / 240, 1.0f / 60, 1.0f / 120};

// Spreads v to the odd harmonics 3m .. 9m of table T (bins 0 .. last); entries beyond the last
// bin are dropped.
void spread_harmonics(float* T, int last, int m, float v) {
    // Overlapping spreads keep the larger value instead of adding up, so the order in which source
    // bins are spread does not matter. The weight index is the distance from the centre: with m =
    // 10 and v = 12 the third harmonic puts 4 at bins 29 to 31, 2 at 28 and 32, and 1 at 27 and
    // 33.
    auto around = [&](int centre, const float* w, int reach) {
        for (int d = -reach; d <= reach; ++d) {
            const int j = centre + d;
            if (j < 0 || j > last) continue;
            T[j] = fmax_inline(T[j], w[d < 0 ? -d : d] * v);
        }
    };
    around(3 * m, kSpread3, 3);
    around(5 * m, kSpread5, 5);
    around(7 * m, kSpread7, 7);
    around(9 * m, kSpread9, 9);
}

inline float magnitude(const float* X, int k) { return std::sqrt(X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]); }

inline void set_pair(float* row, int k, float v) { row[2 * k] = row[2 * k + 1] = v; }

// Square root of each entry, in groups of four through the estimate refined by one Newton step.
void sqrt_in_place(float* v, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_loadu_ps(v + i);
        // The root is x times the estimate of 1 / sqrt(x). For x = 0 that estimate is infinite and
        // the product is not a number, so the mask below forces lanes that are not above zero to
        // 0. The scalar tail clamps negatives for the same result.
        const __m128 r = _mm_mul_ps(x, rsqrt_newton_ps(x));
        _mm_storeu_ps(v + i, _mm_and_ps(r, _mm_cmpgt_ps(x, _mm_setzero_ps())));
    }
    for (; i < n; ++i) v[i] = std::sqrt(fmax_inline(v[i], 0.0f));
}

// The three weights add up to 1 at each frequency, with linear crossfades at 150 to 350 Hz and 3
// to 5 kHz. At 250 Hz, for example, bass and mids count half each, giving 1 + 0.5 * bass + 0.5 *
// mids.
float band_curve_value(float f, float bass, float mids, float highs) {
    float bw = 0.0f, mw = 0.0f, hw = 0.0f;
    if (f < 150.0f) bw = 1.0f;
    else if (f < 350.0f) bw = (350.0f - f) / 200.0f;
    if (f >= 150.0f && f < 350.0f) mw = 1.0f - bw;
    else if (f >= 350.0f && f < 3000.0f) mw = 1.0f;
    else if (f >= 3000.0f && f < 5000.0f) mw = (5000.0f - f) / 2000.0f;
    if (f >= 3000.0f && f < 5000.0f) hw = 1.0f - mw;
    else if (f >= 5000.0f) hw = 1.0f;
    return 1.0f + bw * bass + mw * mids + hw * highs;
}

}  // namespace

void Clip1Ch::BuildBandCurves() {
    const int N = frame_length;
    const float fs = sample_rate;
    // The full boost enters the frame's curve only at the orders for which Analyze also builds
    // short-time rows. The 1,024-point curve gets half the boost whatever the order, and the short
    // curve none. Keep this order test in step with the one in Analyze.
    const bool boost_n = use_noise_factor && fft_order >= (small_filter ? 10 : 11);
    const float h_n = highs_distortion + (boost_n ? highs_boost : 0.0f);
    const float h_1024 = highs_distortion + (use_noise_factor ? highs_boost / 2.0f : 0.0f);
    // The same clamp as in Analyze, so the short curve has at most 129 entries and matches the
    // rows it weights.
    const int n = std::clamp(block_length, 2, 256);
    auto fill = [&](float* curve, int size, float h) {
        curve[0] = 1.0f + bass_distortion;
        for (int k = 1; k <= size / 2; ++k)
            curve[k] = band_curve_value(float(k) * fs / float(size), bass_distortion, mids_distortion, h);
    };
    fill(band_curve_n, N, h_n);
    fill(band_curve_short, n, highs_distortion);
    fill(band_curve_1024, 1024, h_1024);
}

void Clip1Ch::BuildBinCurves() {
    const int N = frame_length, H = N / 2;
    const int n = std::clamp(block_length, 2, 256);
    // bin_curve holds offsets from 1 at the frame's resolution, and the shorter tables pick every
    // (N / n)-th entry: with N = 4096 and n = 256, short bin 5 reads frame bin 80. Without a curve
    // the tables become all ones, so callers can multiply by them without a test.
    if (use_bin_curve && bin_curve) {
        for (int k = 0; k <= H; ++k) bin_curve_n[k] = 1.0f + bin_curve[k];
        for (int k = 0; k <= n / 2; ++k) bin_curve_short[k] = 1.0f + bin_curve[std::min(k * (N / n), H)];
        for (int k = 0; k <= 512; ++k) bin_curve_1024[k] = 1.0f + bin_curve[std::min(k * (N / 1024), H)];
        bin_curve_active = true;
        bin_curve_changed = false;
    } else {
        std::fill(bin_curve_n, bin_curve_n + kMaxBins, 1.0f);
        std::fill(bin_curve_short, bin_curve_short + 129, 1.0f);
        std::fill(bin_curve_1024, bin_curve_1024 + 513, 1.0f);
        bin_curve_active = false;
    }
}

// Works from the top bin down. Each bin gains tilt_amount * ramp times a 1-2-1 average of the
// untouched bin below, itself and the already tilted bin above, and is then capped at tilt_cap
// times its old value. Bins 0, 1 and the top one are inputs only and stay as they are. All three
// branches must keep this direction and arithmetic.
void Clip1Ch::Tilt(float* rows, int count, int stride, int bins, int n) {
    const float kF = tilt_full_freq * float(n) / sample_rate;
    const float kZ = tilt_zero_freq * float(n) / sample_rate;
    const float span = kF - kZ;
    // Full strength above kF, falling linearly to 0 at kZ: with kF = 100 and kZ = 50, bin 75 gets
    // 0.5. Equal frequencies would divide by zero, so they turn the ramp into a step.
    auto ramp_at = [&](int k) {
        if (float(k) > kF) return 1.0f;
        return span != 0.0f ? fmax_inline(1.0f + (float(k) - kF) / span, 0.0f) : 0.0f;
    };
    if (count == 1) {
        // One row: the tilted bin above is kept at hand rather than read back from the row.
        float above = rows[2 * bins];
        for (int k = bins - 1; k >= 2; --k) {
            const float ramp = ramp_at(k);
            const float x = rows[2 * k];
            const float v = ((rows[2 * k - 2] + above) * 0.25f + x * 0.5f) * tilt_amount * ramp + x;
            above = fmin_inline(v, x * tilt_cap);
            set_pair(rows, k, above);
        }
        return;
    }
    // Each bin reads the tilted bin above it, so a row is a chain from bin to bin; the rows are
    // independent of each other. Four-wide: groups of rows, transposed into the scratch (bin k
    // of row r at k * G + r), each lane one row with the plain loop's arithmetic.
    const int G = std::min((count + 3) & ~3, ((kMaxBins * 2) / std::max(bins + 1, 1)) & ~3);
    // G is the row count rounded up to a multiple of four (31 rows give 32), but no more than lets
    // (bins + 1) * G floats stay within kMaxBins * 2. When not even four rows fit, the plain loop
    // at the end does the work.
    if (sse2_enabled.load(std::memory_order_relaxed) && G >= 4 && bins >= 2) {
        float* T = row_scratch;
        const __m128 quarter = _mm_set1_ps(0.25f), half = _mm_set1_ps(0.5f), amount = _mm_set1_ps(tilt_amount),
                     cap = _mm_set1_ps(tilt_cap);
        for (int first = 0; first < count; first += G) {
            const int rows_here = std::min(G, count - first);
            // Four rows at a time into the lanes (rows past the last as zeros).
            for (int r = 0; r < G; r += 4) {
                const float* q[4];
                // Lanes past the last row are filled with zeros so the arithmetic can run on whole
                // vectors; the write-back stops at rows_here and never stores them.
                for (int l = 0; l < 4; ++l) q[l] = r + l < rows_here ? rows + (first + r + l) * stride : nullptr;
                for (int k = 0; k <= bins; ++k)
                    _mm_storeu_ps(T + k * G + r, _mm_setr_ps(q[0] ? q[0][2 * k] : 0.0f, q[1] ? q[1][2 * k] : 0.0f,
                                                             q[2] ? q[2][2 * k] : 0.0f, q[3] ? q[3][2 * k] : 0.0f));
            }
            for (int k = bins - 1; k >= 2; --k) {
                const __m128 ramp = _mm_set1_ps(ramp_at(k));
                for (int r = 0; r < G; r += 4) {
                    const __m128 x = _mm_loadu_ps(T + k * G + r);
                    // Bin k + 1 was stored tilted in the previous step while bin k - 1 is still
                    // the original, which is the dependency the plain loop has.
                    const __m128 s = _mm_add_ps(_mm_loadu_ps(T + (k - 1) * G + r), _mm_loadu_ps(T + (k + 1) * G + r));
                    const __m128 v = _mm_add_ps(
                        _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(s, quarter), _mm_mul_ps(x, half)), amount), ramp),
                        x);
                    // fmin_inline(v, x cap): the second operand where it is not a number is passed over.
                    const __m128 b = _mm_mul_ps(x, cap), nan = _mm_cmpunord_ps(b, b);
                    _mm_storeu_ps(T + k * G + r, _mm_or_ps(_mm_and_ps(nan, v), _mm_andnot_ps(nan, _mm_min_ps(v, b))));
                }
            }
            // Back as pairs: lanes 0 and 1 of a group as (v0, v0, v1, v1), lanes 2 and 3 likewise.
            int r = 0;
            for (; r + 4 <= rows_here; r += 4) {
                float* q = rows + (first + r) * stride;
                for (int k = 2; k <= bins - 1; ++k) {
                    const __m128 v = _mm_loadu_ps(T + k * G + r);
                    const __m128 lo = _mm_unpacklo_ps(v, v), hi = _mm_unpackhi_ps(v, v);
                    _mm_storel_pi(reinterpret_cast<__m64*>(q + 2 * k), lo);
                    _mm_storeh_pi(reinterpret_cast<__m64*>(q + stride + 2 * k), lo);
                    _mm_storel_pi(reinterpret_cast<__m64*>(q + 2 * stride + 2 * k), hi);
                    _mm_storeh_pi(reinterpret_cast<__m64*>(q + 3 * stride + 2 * k), hi);
                }
            }
            for (; r < rows_here; ++r) {
                float* row = rows + (first + r) * stride;
                for (int k = 2; k <= bins - 1; ++k) set_pair(row, k, T[k * G + r]);
            }
        }
        return;
    }
    for (int k = bins - 1; k >= 2; --k) {
        const float ramp = ramp_at(k);
        float* row = rows;
        for (int r = 0; r < count; ++r, row += stride) {
            const float x = row[2 * k];
            const float v = ((row[2 * k - 2] + row[2 * k + 2]) * 0.25f + x * 0.5f) * tilt_amount * ramp + x;
            set_pair(row, k, fmin_inline(v, x * tilt_cap));
        }
    }
}

// One short-time (long_rows clear) or 1,024-point bound row from the transformed frame.
void Clip1Ch::BoundRow(const float* X, int n, const float* curve, const float* bin_weight, float* row, float a_s,
                       float B, bool long_rows) {
    // Builds the row in passes: weighted magnitudes in m, an envelope that follows them upwards, a
    // second one downwards that caps the first, then the optional harmonic smear. The passes use
    // magnitude_scratch, peak_scratch and row_scratch of the engine, so rows of one engine cannot
    // be bounded at the same time.
    const int h = n / 2;
    const float fs = std::max(sample_rate, 1.0f);
    float* m = magnitude_scratch;
    float* L = peak_scratch;
    // Half-width in bins of the local level, in whole-number division, so short rows often get 0.
    // At 48,000 Hz with sand_filter_width 400 the divisor is 119: 128 bins give width 1 and 512
    // bins give 4. Split clip mode uses no levels, hence -1.
    const int width =
        split_clip_mode ? -1 : h / std::max(static_cast<int>(std::trunc(fs / (fmax_inline(sand_filter_width, 1.0f) + 0.5f))), 1);
    // Four bins at a time: the magnitudes and, with a local level of one bin (width 0), the level
    // 1 / rsqrt of the squared magnitude (0 for 0); the same bits as the loops below.
    int k4 = 0;
    // A row has h + 1 bins, usually one more than a multiple of four, so the last bin is left to
    // the scalar loop. k4 also tells local_levels where to go on when the width is 0.
    for (; k4 + 4 <= h + 1; k4 += 4) {
        const __m128 a = _mm_loadu_ps(X + 2 * k4), b = _mm_loadu_ps(X + 2 * k4 + 4);
        const __m128 sa = _mm_mul_ps(a, a), sb = _mm_mul_ps(b, b);
        const __m128 p = _mm_add_ps(_mm_shuffle_ps(sa, sb, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(sa, sb, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_ps(m + k4, _mm_sqrt_ps(p));
        if (width == 0)
            _mm_storeu_ps(L + k4, _mm_and_ps(rcp_estimate_ps(rsqrt_estimate_ps(p)), _mm_cmpgt_ps(p, _mm_setzero_ps())));
    }
    for (int k = k4; k <= h; ++k) m[k] = magnitude(X, k);
    if (split_clip_mode) {
        // This mode skips the curves, the bin weights and B: the bound is twice the plain
        // magnitude plus a small floor.
        for (int k = 0; k <= h; ++k) m[k] = 2.0f * m[k] + 1e-8f;
    } else {
        // Local levels over bins k - width .. k + width from the estimates.
        const int reach = std::min(width, h);
        if (width == 0) local_levels(X, h, 0, k4, L);
        else if (sse2_enabled.load(std::memory_order_relaxed) && h + 1 + 2 * reach <= kMaxBins * 2)
            local_levels_vec(X, h, width, row_scratch, L);
        else local_levels(X, h, width, 0, L);
        // Whether each bin's level exceeds the threshold share of the largest level from it up
        // (in place of L), then the weighted magnitudes.
        if (sse2_enabled.load(std::memory_order_relaxed)) {
            level_flags_vec(h + 1, sand_filter_threshold, L);
            weight_magnitudes_vec(h + 1, curve, bin_weight, L, B, m);
        } else {
            level_flags(h + 1, sand_filter_threshold, L);
            weight_magnitudes(h + 1, curve, bin_weight, L, B, m);
        }
    }
    // Forward and backward bound of the growth from bin to bin (the bound of the bin below kept
    // at hand rather than read back from the row).
    float below = 0.0f;
    // A bin may not fall below a_s * (k - 1) / n times the bound of the bin before it. With n =
    // 256, a_s = 1 and a bound of 8 at bin 64, bin 65 gets at least 8 * 64 / 256 = 2. Peaks thus
    // reach further at higher bins, and bins 0 and 1 inherit nothing.
    for (int k = 0; k <= h; ++k) {
        const float carry = k <= 1 ? 0.0f : a_s * (float(k - 1) / float(n)) * below;
        below = fmax_inline(m[k], carry);
        set_pair(row, k, below);
    }
    // Clears the top bin of the row only; m[h] keeps its magnitude and can still start the
    // downward pass.
    set_pair(row, h, 0.0f);
    int c = h;
    if (use_cutoff) c = std::min(h, static_cast<int>(std::trunc(float(n) * float(cutoff_freq) / fs)));
    c = std::max(c, 0);
    // The downward envelope starts from the cutoff bin, so bins from c up keep the first pass's
    // value. Below c the row becomes the smaller of the two envelopes. As both are at least m[k],
    // the result never drops under the weighted magnitude.
    float v = a_s * (float(h + 1) / float(n)) * m[c];
    if ((n & (n - 1)) == 0) {
        // Dividing by a power of two is multiplying by its exact reciprocal: the same bits, and
        // no division in the chain from bin to bin.
        const float inv = 1.0f / float(n);
        for (int k = c - 1; k >= 0; --k) {
            v = fmax_inline(v, m[k]);
            set_pair(row, k, fmin_inline(row[2 * k], v));
            v = v * a_s * float(k) * inv;
        }
    } else {
        for (int k = c - 1; k >= 0; --k) {
            v = fmax_inline(v, m[k]);
            set_pair(row, k, fmin_inline(row[2 * k], v));
            v = v * a_s * float(k) / float(n);
        }
    }
    // Harmonic smear of the row.
    const float g = harmonic_spread;
    if (g > 0.0f) {
        const float F = smear_fade_freq;
        // Extra reach in Hz beyond the fade frequency, shrinking to 0 at 400 Hz. Kr is the last
        // bin smeared in full and kr the bin where the decay starts to fade: F = 300 with n = 1024
        // at 48,000 Hz gives Af = 10 and Kr = kr = 7.
        const float Af = F <= 400.0f ? 40.0f * (1.0f - 0.0025f * F) : 0.0f;
        const int Kr = std::min(1 + static_cast<int>(std::trunc((fmin_inline(Af, F) + F) * float(n) / fs)), h);
        const int kr = static_cast<int>(std::trunc(float(n) * F / fs)) + 1;
        float* T = row_scratch;
        // row_scratch may still hold the local level work from above, and spread_harmonics only
        // ever raises entries, so it has to start from zeros.
        std::fill(T, T + h + 1, 0.0f);
        float Dv = 0.0f, prev = 0.0f;
        for (int k = 0; k <= Kr; ++k) {
            const float xk = row[2 * k];
            spread_harmonics(T, h, std::max(k, 1), xk);
            // The decay is 0.0070710676 to the power 1 / (4k), about 0.29 at bin 1 and 0.73 at bin
            // 4, so the trail lasts longer at higher bins. Bin 0 has its own value because the
            // formula would divide by zero.
            float decay = k == 0 ? 0.0070710676f : std::exp(-4.9517436f / (4.0f * float(k)));
            if (k >= kr) decay *= fmax_inline(2.0f - float(k) / float(kr), 0.0f);
            Dv *= decay;
            // The smear needs both a harmonic of some bin here (T) and a trail from the bins below
            // (Dv), and takes half the smaller. From bin 1 up T[k] is final by now, since bins
            // further on spread only to bins above themselves.
            set_pair(row, k, fmax_inline(xk, fmin_inline(1.5f * T[k], Dv) / 2.0f) + 1e-8f);
            const float e = (a_s * prev + xk) * g;
            // Long rows let the decayed trail outlast the newest bins, up to 1 + smear_growth
            // times the fresh value. Short rows start again from the last two bins at each step.
            // Dv is updated after the row is written, so a bin does not feed its own trail.
            Dv = long_rows ? fmin_inline(e * (1.0f + smear_growth), fmax_inline(e, Dv)) : e;
            prev = xk;
        }
        // Fades the smear out over up to seven more bins instead of ending it abruptly: with a_s =
        // 1 and a last value of 8 they get at least 4, 2, 1, 0.5 and so on.
        float t = a_s * prev;
        for (int k = Kr + 1; k <= std::min(Kr + 7, h); ++k) {
            t *= 0.5f * a_s;
            set_pair(row, k, fmax_inline(row[2 * k], t) + 1e-8f);
        }
    }
}

// Derives the bounds of one frame. frame_a supplies the full-length spectrum and the per-bin
// bounds; frame_b supplies the energy and the short and 1,024-point rows. spectrum holds the
// transform of frame_a up to step 13 and then serves as work area for the block transforms, so
// whatever needs the frame's spectrum has to come before step 14.
void Clip1Ch::Analyze(float* spectrum, const float* frame_a, const float* frame_b, int32_t* o1, int32_t* o2,
                      int32_t* o3, int32_t* o4, float* o5) {
    const int N = frame_length, H = N / 2;
    const float fs = std::max(sample_rate, 1.0f);
    const int order = fft_order;
    const int n = std::clamp(block_length, 2, 256);

    // 1. Copies and frame energy.
    std::memmove(clip_frame, frame_b, sizeof(float) * static_cast<size_t>(N));
    std::memmove(work_buffers[0], frame_a, sizeof(float) * static_cast<size_t>(N));
    // The 0.1 keeps the energy above zero for a silent frame.
    const double energy = 0.1 + squares_sum(frame_b, N);
    gain_low = gain_mid = gain_high = sloppy_factor;

    // 2. Results.
    int q = n / 2;
    if (short_taper_fixed) {
        if (order == 10 || order == 12) q = 64;
        else if (order == 11) q = 32;
        q = std::min(q, n / 2);
    }
    // Strictness 0 to 5 gives r = 2 to 7 and s = 1, 2, 3, 3, 4, 4. Above 5, soft clip mode takes
    // over with s = 0 while r keeps growing.
    const int r = std::max(strictness, 0) + 2;
    int s;
    if (strictness > 5) {
        soft_clip_mode = true;
        s = 0;
    } else {
        soft_clip_mode = false;
        s = r <= 4 ? r - 1 : (r == 5 ? 3 : 4);
    }
    const int hop1024 = 512;

    // 3. Window caches.
    const int bands = std::clamp(prelimiter_bands, 0, 12);
    // The square roots are taken in place, so they may only follow a fresh make_hann_window;
    // repeating them on a kept table would give fourth roots. The keys are stored last and let
    // later frames skip the whole block.
    if (force_rebuild || n != shaping_key_n || q != shaping_key_q || bands != shaping_key_bands) {
        make_hann_window(shaping_window, n, q, false);
        sqrt_in_place(shaping_window, n);
        const int L = std::min(1 << bands, 4096);
        make_hann_window(transition_window, L, L / 2, false);
        sqrt_in_place(transition_window, L);
        std::fill(transition_window + L, transition_window + 4096, 0.0f);
        shaping_key_n = n;
        shaping_key_q = q;
        shaping_key_bands = bands;
    }
    if (force_rebuild || hop1024 != long_window_key) {
        raised_cosine_table(long_block_window, hop1024);
        sqrt_in_place(long_block_window, 1024);
        long_window_key = hop1024;
    }

    // 4. Band curves.
    const int small = small_filter ? 1 : 0, noise = use_noise_factor ? 1 : 0;
    if (force_rebuild || N != curve_key_n || fs != curve_key_fs || bass_distortion != curve_key_bass ||
        mids_distortion != curve_key_mids || highs_distortion != curve_key_highs || highs_boost != curve_key_boost ||
        noise != curve_key_noise || small != curve_key_small) {
        BuildBandCurves();
        curve_key_n = N;
        curve_key_fs = fs;
        curve_key_bass = bass_distortion;
        curve_key_mids = mids_distortion;
        curve_key_highs = highs_distortion;
        curve_key_boost = highs_boost;
        curve_key_noise = noise;
        curve_key_small = small;
    }

    // 5. Per-bin curves.
    const bool n_changed = N != bin_curve_key_n;
    // With a curve, the tables are rebuilt when the curve, the size or the tone setting changes.
    // Without one, they are reset to ones when a curve was active before or the size changed, and
    // then left alone.
    if (use_bin_curve && bin_curve) {
        if (force_rebuild || !bin_curve_active || n_changed || bin_curve_changed || tone_protection != bin_curve_key_tone)
            BuildBinCurves();
    } else if (force_rebuild || bin_curve_active || n_changed) {
        BuildBinCurves();
    }
    bin_curve_key_n = N;
    bin_curve_key_tone = tone_protection;

    // 6. Spectrum of the first frame.
    fft_forward(fft_specs[order - 1], work_buffers[0], spectrum, fft_work);
    // The intermodulation protection starts from the same transform.
    if (imd_protection) std::memcpy(imd_transform, spectrum, sizeof(float) * static_cast<size_t>(N + 2));
    // A copy for this frame alone: tone protection rewrites Y from the current spectrum, while
    // bin_curve_n has to stay unchanged for later frames and for MarkPeaks.
    float* Y = frame_bin_curve;
    std::memcpy(Y, bin_curve_n, sizeof(float) * static_cast<size_t>(H + 1));

    // 7. Tone protection.
    const float t = tone_protection;
    if (bin_curve_active && t > 0.0f && bin_curve) {
        // b is bins per Hz. For N = 4096 at 48,000 Hz, 250 Hz is 21 bins, so the wide window is k
        // - 21 to k + 21 and the narrow one k - 2 to k + 2. Small frames keep w at 2 or more.
        const float b = float(N) / fs;
        const int t250 = static_cast<int>(std::trunc(250.0f * b));
        const int w = std::max(t250, 2);
        const int h = t250 <= 14 ? w / 5 : 2;
        float* peak = peak_scratch;
        std::fill(peak, peak + H + 1, 0.0f);
        // Only bins whose wide window lies inside 0 to H are measured; the others keep a peak of
        // 0. A frame too short for even one window skips the measurement.
        if (H - w >= w) {
            double narrow = 0.0, wide = 0.0;
            for (int j = w - h; j <= w + h; ++j) narrow += magnitude(spectrum, j);
            for (int j = 0; j <= 2 * w; ++j) wide += magnitude(spectrum, j);
            for (int k = w; k <= H - w; ++k) {
                // Magnitude near the bin against the rest of its neighbourhood: narrow = 9 and
                // wide = 12 give 9 / 3 = 3, and an even spectrum gives a small value. The floor of
                // 1 prevents a division by zero in silence. Both sums slide along by adding one
                // bin and dropping one, in double to keep the running error small.
                peak[k] = static_cast<float>(narrow / std::max(wide - narrow, 1.0));
                if (k + 1 <= H - w) {
                    narrow += magnitude(spectrum, k + 1 + h) - magnitude(spectrum, k - h);
                    wide += magnitude(spectrum, k + 1 + w) - magnitude(spectrum, k - w);
                }
            }
        }
        float largest = 0.0f;
        const int p0 = std::clamp(static_cast<int>(std::trunc(300.0f * b)), 0, H + 1);
        const int p1 = std::clamp(static_cast<int>(std::trunc(5000.0f * b)), 0, H + 1);
        for (int k = p0; k < p1; ++k) largest = fmax_inline(largest, peak[k]);
        const float a = fmin_inline(largest, 2.0f) * t;
        // Equals 0.0025 per Hz at any frame size, so the curve needs 400 Hz to climb back from 0
        // to 1 beside a tone.
        const float rise = 0.0025f / b;
        float limit = 1.0f;
        for (int k = 0; k <= H; ++k) {
            // v may go down to -1 although Y is floored at 0: after a strong tone the climb starts
            // lower, so the curve stays at 0 for a wider stretch.
            const float v = std::clamp(fmin_inline(limit, tone_protection_base - peak[k] * t), -1.0f, 1.0f);
            Y[k] = fmax_inline(v, 0.0f);
            limit = fmin_inline(v + rise, 1.0f);
        }
        // The same climb in the other direction, with the strength a taken from the strongest peak
        // between 300 Hz and 5 kHz. The larger of the two passes scales bin_curve, so a bin held
        // at 0 by both ends up at exactly 1, meaning no weighting.
        for (int k = H - 1; k >= 0; --k) {
            const float v = std::clamp(fmin_inline(limit, tone_protection_base - peak[k] * a), -1.0f, 1.0f);
            Y[k] = fmax_inline(Y[k], v) * bin_curve[k] + 1.0f;
            limit = fmin_inline(v + rise, 1.0f);
        }
    }

    // 8. Noise-likeness of the highs.
    float Q = 1.0f;
    if (measure_highs_noise && !bass_only) {
        // The region starts at the 5000 / fs part of H, rounded up to a multiple of eight: for N =
        // 4096 at 48,000 Hz that is 213, then 216.
        int b0 = static_cast<int>(std::trunc(5000.0f / std::max(fs, 5000.0f) * float(H)));
        b0 = (b0 + 7) & ~7;
        const int Dn = H - b0;
        if (Dn > 0) {
            float M = 0.0f;
            for (int k = b0; k < H; ++k) M = fmax_inline(M, magnitude(spectrum, k));
            int c = 0;
            float S = 0.0f;
            for (int k = b0; k < H; ++k) {
                const float m = magnitude(spectrum, k);
                if (m < M / 16.0f) {
                    ++c;
                    S += m;
                }
            }
            // Q is the larger of two measures, held within 0 to 1. The first is 0 when 1/16 of the
            // bins are loud and 1 from 1/8 up; the second is 0 when the quiet bins average M / 64
            // and 1 from M / 32 up. If no bin is quiet, or the region is silent, Q stays 1.
            if (c > 0 && M > 0.0f) {
                Q = fmax_inline(fmax_inline(fmin_inline(16.0f * float(Dn - c) / float(Dn) - 1.0f, 1.0f),
                                        fmin_inline(64.0f * S / (M * float(c)) - 1.0f, 1.0f)),
                              0.0f);
            }
        }
    }

    // 9. Smoothing coefficient, noise factor, highs factor.
    const float a_s = ((1.0f - smooth_base) * Q + smooth_base) * smooth_scale;
    const float P = use_noise_factor ? fmax_inline(noise_floor_factor / (highs_boost + 1.0f), Q) : 0.0f;
    float B = 1.0f;
    if (use_highs_balance) {
        float hi;
        HighsBalance(spectrum, &B, &hi);
    }

    // 10 and 11. Bounds of every bin.
    const float g = harmonic_spread;
    // ck is 1 up to about 1 kHz and 0 from about 2 kHz. Between them the curve's part above 1 goes
    // over from full strength to the share P: at 1.5 kHz with P = 0.2 it is scaled by 0.6. With
    // use_noise_factor off P is 0, so the weight is 1 from 2 kHz up.
    auto weight = [&](int k) {
        const float ck = std::clamp(2.0f - float(k + 1) * 0.001f * fs / float(N), 0.0f, 1.0f);
        return ((1.0f - ck) * P + ck) * B * (band_curve_n[k] - 1.0f) + 1.0f;
    };
    if (g <= 0.0f) {
        for (int k = 0; k <= H; ++k) set_pair(bin_limit, k, weight(k) * magnitude(spectrum, k) * Y[k] + 1e-8f);
    } else {
        float* T = spread_buffer ? spread_buffer : row_scratch;
        std::fill(T, T + H + 1, 0.0f);
        const float k0 = float(N) * smear_fade_freq / fs;
        // Only bins below 600 Hz, twice the fade frequency and N / 4 - 10 send out harmonics. For
        // very small frames the last limit is negative and nothing is spread.
        int K = std::min({static_cast<int>(std::trunc(float(N) * 600.0f / fs)), static_cast<int>(2.0f * k0), N / 4 - 10});
        K = std::min(K, H + 1);
        // The powers depend on the frame size alone, so they are computed once per size. For N =
        // 4096 bin 10 decays by about 0.77, while low bins sit on the floor of 0.707.
        if (force_rebuild || smear_decay_key != N) {
            const float base = N <= 2048 ? 0.0001f : 0.005f;
            for (int k = 0; k <= H; ++k)
                smear_decay[k] = fmax_inline(std::pow(base, 0.5f / float(std::max(k, 1))), 0.70710677f);
            smear_decay_key = N;
        }
        float E = 0.0f, prev = 0.0f;
        for (int k = 0; k <= H; ++k) {
            const int m = std::max(k, 1);
            const float uk = magnitude(spectrum, k);
            if (k < K) spread_harmonics(T, H, m, uk);
            const float d = smear_decay[k];
            const float fade = (k0 > 0.0f && float(k) >= k0) ? std::sqrt(fmax_inline(2.0f - float(k) / k0, 0.0f)) : 1.0f;
            // E still holds only what came from lower bins, as it is updated after the bound is
            // written. The trail fades from k0 and is gone at twice k0. The outer maximum with uk
            // means the smear can only raise a bound.
            const float z = fmin_inline(d * fade * E, 1.5f * T[k]);
            set_pair(bin_limit, k, weight(k) * Y[k] * fmax_inline(z, uk) + 1e-8f);
            E = fmax_inline((prev + uk) * g * float(N) / 8192.0f, d * fade * E);
            prev = uk;
        }
    }

    // 12. Tilt. 13. Cutoff and smoothing.
    if (use_tilt) Tilt(bin_limit, 1, 0, H, N);
    // Cutting after the tilt is final: Smooth limits each bin to a multiple of its own value, so a
    // bin set to 0 here stays 0.
    if (use_cutoff) {
        const int c = static_cast<int>(std::trunc(float(N) * float(cutoff_freq) / fs));
        for (int k = std::max(c + 1, 0); k <= H; ++k) set_pair(bin_limit, k, 0.0f);
    }
    // GapFill acts only on certain row sizes, so this changes 4,096-sample frames (H = 2048) but
    // leaves 2,048-sample ones (H = 1024) as they are.
    Smooth(N / 32, H, bin_limit, a_s);

    // 14. Short-time rows.
    block_rows = 0;
    if (order >= (small_filter ? 10 : 11) && n >= 4) {
        const int bo = std::clamp(block_order, 1, 8);
        const int step = std::max(n - q, 1);
        // Neighbouring blocks overlap by q samples. The outer edges of the frame are not tapered,
        // since no other block covers them. N = 4096, n = 256 and q = 64 give starts 0, 192 up to
        // 3840, which is 21 rows if kBlockRows allows them.
        for (int start = 0; start <= N - n && block_rows < kBlockRows; start += step) {
            const bool first = start == 0, last = start + step > N - n;
            windowed_copy(spectrum, clip_frame + start, n, q, !first, !last, shaping_window);
            ForwardOrder(bo, spectrum);
            BoundRow(spectrum, n, band_curve_short, bin_curve_short, block_envelopes + block_rows * kBlockRowFloats,
                     a_s, B, false);
            ++block_rows;
        }
        // The rows are independent of each other: each is tilted and gap-filled after all are bounded.
        if (use_tilt) Tilt(block_envelopes, block_rows, kBlockRowFloats, n / 2, n);
        // 128 bins is the one short-row size GapFill handles, so rows of smaller blocks are not
        // filled.
        if (bo == 8)
            for (int row = 0; row < block_rows; ++row)
                FillGaps(n / 32, n / 2, block_envelopes + row * kBlockRowFloats, 0.1f, a_s);
    }

    // 15. Rows of 1,024-point frames.
    long_rows = 0;
    if (order > 11 && !split_clip_mode) {
        // A 4,096-sample frame yields starts 0, 512 up to 3072, at most seven rows, each
        // overlapping the next by half.
        for (int start = 0; start <= N - 1024 && long_rows < kLongRows; start += 512) {
            const bool first = start == 0, last = start + 512 > N - 1024;
            copy_or_mix_rows(spectrum, clip_frame + start, 512, !first, !last, long_block_window);
            ForwardOrder(10, spectrum);
            BoundRow(spectrum, 1024, band_curve_1024, bin_curve_1024, long_block_bounds + long_rows * kLongRowFloats,
                     a_s, B, true);
            ++long_rows;
        }
        if (use_tilt) Tilt(long_block_bounds, long_rows, kLongRowFloats, 512, 1024);
        for (int row = 0; row < long_rows; ++row) Smooth(16, 512, long_block_bounds + row * kLongRowFloats, a_s);
    }

    // 16. Results.
    analysis_hop = hop1024;
    analysis_taper = q;
    analysis_passes = r;
    analysis_level = s;
    frame_energy = static_cast<float>(energy);
    if (o1) *o1 = hop1024;
    if (o2) *o2 = q;
    if (o3) *o3 = r;
    if (o4) *o4 = s;
    if (o5) *o5 = frame_energy;
}

// Compares the root energies of the upper and lower bins: lo = 10 and hi = 15 give 0.5, highs no
// stronger than the lows give 0, and twice as strong or more gives 1. Both sums start at 1, so
// silence divides by 1. Bins between k_lo and k_hi count for neither side.
void Clip1Ch::HighsBalance(const float* X, float* balance, float* hi_out) const {
    const int N = frame_length, H = N / 2;
    const float fs = std::max(sample_rate, 1.0f);
    const int k_lo = std::min(static_cast<int>(std::trunc(0.5f * float(N) * 4000.0f / fs)), H - 1);
    const int k_hi = std::min(static_cast<int>(std::trunc(0.5f * float(N) * 5000.0f / fs)), H - 1);
    double lo = 1.0, hi = 1.0;
    for (int k = 0; k < k_lo; ++k) lo += double(X[2 * k]) * X[2 * k] + double(X[2 * k + 1]) * X[2 * k + 1];
    for (int k = std::max(k_hi, 0); k < H; ++k) hi += double(X[2 * k]) * X[2 * k] + double(X[2 * k + 1]) * X[2 * k + 1];
    lo = std::sqrt(lo);
    hi = std::sqrt(hi);
    *balance = static_cast<float>(std::min(std::max(hi - lo, 0.0) / lo, 1.0));
    *hi_out = static_cast<float>(hi);
}

void Clip1Ch::MarkPeaks(float* spectrum, float* out, float* extra) {
    const int N = frame_length, H = N / 2;
    if (imd_correction) {
        // The correction may not exceed carry_limit times the size of the summed bands at the same
        // sample: a sum of 100 with a limit of 0.1 allows -10 to 10. It has to be added to extra
        // before the frames are summed below.
        for (int i = 0; i < N; ++i) {
            const float c = std::fabs(band_full[i] + band_low[i] + band_mid[i]) * carry_limit;
            imd_correction[i] = fmin_inline(fmax_inline(imd_correction[i], -c), c);
            extra[i] += imd_correction[i];
        }
    }
    sum_frames_select(N, out, band_full, band_low, band_mid, extra, limit_excess);
    float Bf = 1.0f;
    // Reads the spectrum the caller passed in, so this must stay ahead of the transform that
    // overwrites it.
    if (use_highs_balance) {
        float hi;
        HighsBalance(spectrum, &Bf, &hi);
    }
    fft_forward(fft_specs[fft_order - 1], limit_excess, spectrum, fft_work);
    for (int k = 0; k <= H; ++k) {
        const float uk = magnitude(spectrum, k);
        tone_reference[k] = plain_peak_magnitudes
                                ? uk + 1e-8f
                                : ((band_curve_n[k] - 1.0f) * Bf + 1.0f) * uk * bin_curve_n[k] + 1e-8f;
    }
    // Decay of the peak threshold per bin, scaled by the bin width: 4,096 samples at 48,000 Hz
    // have 11.7 Hz bins, so 1 percent gives about 0.883. Very short frames stop at 0.
    const float l = fmax_inline(1.0f - sample_rate * peak_decay_percent * 0.01f / float(N), 0.0f);
    std::memset(tone_mask, 0, static_cast<size_t>(H + 1));
    float m = 0.0f;
    // Marks bins that reach a threshold decaying upwards from earlier peaks; the pass back down
    // only clears marks. With l = 0.9 and values 10, 5, 9.5 the outer two stay marked, as 9.5
    // exceeds 8.1 and 10 exceeds 7.7.
    for (int k = 0; k <= H; ++k) {
        if (tone_reference[k] >= m) {
            tone_mask[k] = 1;
            m = tone_reference[k] * l;
        } else {
            m *= l;
        }
    }
    for (int k = H; k >= 0; --k) {
        if (tone_reference[k] >= m) {
            m = tone_reference[k] * l;
        } else {
            tone_mask[k] = 0;
            m *= l;
        }
    }
}

void Clip1Ch::FillGaps(int count, int bins, float* row, float step, float scale) {
    GapFill(count, bins, row, step, scale, false);
}

void Clip1Ch::Smooth(int count, int bins, float* row, float scale) { GapFill(count, bins, row, 0.05f, scale, true); }

// Raises dips in a row towards their neighbours, guided by a level per band. A bin is not lowered
// and grows by at most the factor 1 + u * w. Smooth looks three bins to each side, FillGaps only
// one. Rows of sizes without a case below are returned unchanged.
void Clip1Ch::GapFill(int count, int bins, float* row, float step, float scale, bool smooth) {
    // 1. Level and growth cap by the size of the row.
    float d, u;
    if (bins >= 2048) {
        d = gap_fill_long * scale;
        u = std::sqrt(fmax_inline(gap_fill_long / 2.0f, 0.0f));
    } else if (bins == 512) {
        d = 8.0f * gap_fill_short * scale;
        u = std::sqrt(fmax_inline(gap_fill_short / 2.0f, 0.0f));
    } else if (bins == 128) {
        d = 12.0f * gap_fill_short * scale;
        u = std::sqrt(fmax_inline(gap_fill_short, 0.0f));
    } else {
        return;
    }
    if (bins > kMaxBins - 1 || count < 0 || !(d != 0.0f)) return;

    // 2. Loudness of the highs.
    const float fs = sample_rate;
    // Mean level from 8 kHz up, with the start rounded up to a multiple of eight. A mean of 5,000
    // or less brings d to 0 and ends the call, 7,500 halves it, and from 10,000 it counts in full.
    int C = static_cast<int>(std::trunc(8000.0f / fmax_inline(fs, 8000.0f) * float(bins)));
    C = (C + 7) & ~7;
    if (C < bins) {
        double sum = 0.0;
        for (int k = C; k < bins; ++k) sum += row[2 * k];
        const float m = static_cast<float>(sum / double(bins - C));
        if (m <= 10000.0f) d *= fmax_inline(0.0002f * m - 1.0f, 0.0f);
    }
    if (d < 0.01f) return;

    // 3. Band levels.
    const int k0 = count / 4 + 1;
    int centres[64];
    int J = -1;
    // The spacing grows by one bin per band: count = 128 gives k0 = 33 and centres 128, 161, 195,
    // 230. The fill loop below walks the same spacing, so change both together.
    for (int I = count, j = 0; I <= bins && J + 1 < 64; I += j + k0, ++j) centres[++J] = I;
    if (J < 0) return;
    float* q = band_levels;
    for (int j = 0; j <= J; ++j) {
        const int lo = static_cast<int>(std::trunc(3.0f * float(centres[j]) / 4.0f));
        const int hi = std::min(static_cast<int>(std::trunc(4.0f * float(centres[j]) / 3.0f)), bins);
        // Starting at 1 avoids dividing by zero in an empty band. The reciprocal is an estimate,
        // so the slot is also clamped to 32.
        float M = 1.0f;
        for (int k = lo; k <= hi; ++k) M = fmax_inline(M, row[2 * k]);
        int hist[33] = {};
        const float inv = 32.0f * rcp_estimate(M);
        for (int k = lo; k <= hi; ++k) hist[std::min(static_cast<int>(std::trunc(row[2 * k] * inv + 0.5f)), 32)]++;
        float raw = 0.0f;
        int running = 0;
        for (int sl = 0; sl <= 32; ++sl) {
            running += hist[sl];
            // raw is the level that about a fifth of the band's bins do not exceed, in steps of M
            // / 32. Bands whose peak is over eight times raw are marked down: M = 320, raw = 30
            // and gap_fill_spread = 1 give 30 - 0.2 * 80 = 14.
            if (float(running) >= 0.2f * float(hi - lo)) {
                raw = float(sl) / 32.0f * M;
                break;
            }
        }
        q[j] = fmax_inline(raw - 0.2f * gap_fill_spread * fmax_inline(M - 8.0f * raw, 0.0f), 0.0f);
    }

    // 4. Shaping of the band levels.
    float f = 0.0f;
    for (int j = 0; j <= J; ++j) f = fmax_inline(f, q[j]);
    if (f > 0.0f) {
        int hist[33] = {};
        int c = 0;
        for (int j = 0; j <= J; ++j) {
            if (q[j] > 1.0f) {
                ++c;
                hist[std::min(static_cast<int>(std::trunc(q[j] * 32.0f / f + 0.5f)), 32)]++;
            }
        }
        float o = 0.0f;
        int running = 0;
        for (int sl = 0; sl <= 32; ++sl) {
            running += hist[sl];
            // o is roughly the median of the bands above 1. If there are none, the first slot
            // already passes and o is 0.
            if (float(running) >= float(c) / 2.0f) {
                o = float(sl) / 32.0f * f;
                break;
            }
        }
        int b2 = -1, loud = 0;
        // b2 is the second loud band from the top. Bands below it are held to the larger of the
        // median and the band above; with fewer than two loud bands b2 stays -1 and this limit is
        // off.
        for (int j = J; j >= 0; --j) {
            if (q[j] > 1.0f) ++loud;
            if (loud >= 2 && b2 < 0) b2 = j;
        }
        for (int j = J - 1; j >= 0; --j) {
            if (j <= 3) q[j] = fmin_inline(q[j], 1.25f * q[j + 1]);
            if (j < b2) q[j] = fmin_inline(q[j], fmax_inline(o, q[j + 1]));
        }
        q[0] *= 0.25f;
        if (J >= 1) q[1] *= 0.5f;
        if (J >= 2) q[2] *= 0.75f;
        // Flattens a band that stands above both neighbours, as one isolated level should not
        // drive the fill. The band to the left has already been limited at that point.
        if (J >= 2)
            for (int j = 1; j <= J - 1; ++j) q[j] = fmin_inline(q[j], fmax_inline(q[j - 1], q[j + 1]));
    }

    // 5. Fill, from the values before the fill.
    float* x = gap_scratch;
    for (int k = 0; k <= bins; ++k) x[k] = row[2 * k];
    // The margins keep the neighbour reads inside the row.
    const int first = smooth ? std::max(count, 8) : std::max(count, 2);
    const int last = smooth ? bins - 8 : bins - 2;
    float w = 0.0f;
    int j = 0, E = k0, v = 0;
    for (int b = first; b <= last; ++b) {
        // Fades the fill in from the first bin: full strength after 20 bins at step 0.05, after 10
        // at 0.1.
        w = fmin_inline(w + step, 1.0f);
        const float ratio = float(v) * rcp_estimate(float(E));
        const float G = d * ((1.0f - ratio) * q[j] + ratio * q[std::min(j + 1, J)]);
        // v counts the bins since centre j and E is the distance to the next one, so ratio runs
        // from 0 towards 1 between centres. Past the last centre both levels are q[J].
        if (++v == E) {
            j = std::min(j + 1, J);
            ++E;
            v = 0;
        }
        float F;
        const float xb = x[b];
        if (smooth) {
            // Cosines of 22.5, 45 and 67.5 degrees, so a neighbour counts less the further away it
            // is.
            static constexpr float kC[3] = {0.9238795f, 0.70710677f, 0.38268343f};
            F = 0.0f;
            for (int dd = 1; dd <= 3; ++dd) {
                const float Ld = fmax_inline(b - dd >= 0 ? x[b - dd] : 0.0f, b + dd <= bins ? x[b + dd] : 0.0f);
                F = fmax_inline(F, kC[dd - 1] * fmin_inline(G, Ld));
            }
            set_pair(row, b, fmin_inline(fmax_inline(w * fmax_inline(fmin_inline(G, xb), F), xb), (1.0f + u * w) * xb));
        } else {
            const float L = fmax_inline(x[b - 1], x[b + 1]);
            F = 0.70710677f * fmin_inline(G, L);
            // For values 10, 4, 12 around the bin with G = 20, w = 1 and u = 0.5, F is 8.5 but the
            // cap is 1.5 * 4, so the bin becomes 6. A bin already above w * F keeps its value.
            set_pair(row, b, fmin_inline(fmax_inline(w * F, xb), (1.0f + u * w) * xb));
        }
    }
}
