// The channel's bin limit and mix steps: the limit with neighbour spread, the clip dispatcher of
// the band steps, the soft saturation with its bin limit, the block-wise limit against a
// reference, and the two mixes of processed bins with their source.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/bin_limits.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/inline_minmax.h"
#include "dsp/kernels/hann_window.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

inline bool vector_on() { return sse2_enabled.load(std::memory_order_relaxed); }

// Bin of f rounded to a multiple of 8 (f N / r truncated, + 4, down to a multiple of 8), at most
// N/2.
int bin8(float f, int N, float fs) {
    const double k = std::trunc(double(f) * N / fs);
    // The clamp comes before the cast, which is undefined for values outside int. 1,000 Hz with N
    // = 1,024 at 48 kHz gives 21, then 25 / 8 = 3 whole, so bin 24.
    const double c = std::clamp(k, -1e9, 1e9);
    const int v = static_cast<int>(std::floor((c + 4.0) / 8.0)) * 8;
    return std::clamp(v, 0, N / 2);
}

}  // namespace

// Pulls bins near flagged tones down in the ratio by which the tones lie below ref. Every D bins
// it takes a target ratio and a target drop from the flagged bins around, and both run linearly in
// between. Magnitudes go into a once, before the loop, so lowered bins do not feed later ones; a
// needs n / 2 + 1 floats.
void Clip1Ch::SpreadToNeighbours(float* X, const float* ref, int n, float* a, bool floor_excess) {
    const int N = frame_length, H = n / 2;
    const float fs = std::max(sample_rate, 1.0f);
    const float wb = float(n) / fs;
    // 200 Hz in bins, or tone_width where that is less: N = 4,096 at 48 kHz gives at most 17. The
    // cap at 64 holds the window to 129 entries.
    int C = std::min(static_cast<int>(tone_width), static_cast<int>(200.0f * float(N) / fs + 0.5f));
    if (C < 1) return;
    int D;
    if (C > 64) {
        C = 64;
        D = 32;
    } else {
        D = C == 1 ? 1 : C / 2;
    }
    const float Ep = 1.0f / float(D);
    const int end = std::min(H - C - D, static_cast<int>(4500.0f * wb));
    // The spread starts near 150 Hz and reaches full weight near 350 Hz; above about 3,500 Hz the
    // weight falls again, towards the end at 4,500 Hz.
    const int G = std::max(static_cast<int>(150.0f * wb), C);
    const int Hh = std::max(static_cast<int>(350.0f * wb), C);
    const int F = std::min(H - C - D, static_cast<int>(3500.0f * wb));
    if (end <= G) return;

    if (C != tone_window_width) {
        for (int m = -C; m <= C; ++m) {
            // Flat around the centre with sine flanks: C = 16 gives 0.9999997 for |m| up to 4 and
            // about 0.12 at |m| = 16.
            const float w = 1.25f / float(C) * float(C + 1 - std::abs(m));
            tone_window[m + C] = w <= 1.0f ? std::sin(1.57f * w) : 0.9999997f;
        }
        tone_window_width = C;
    }
    const int top = std::min(C + end, H);
    // |X_k| in double precision, rounded once to a float, two bins at a time: what the C library's
    // hypot gives for finite bins, without a call per bin.
    int k2 = 0;
    for (; k2 + 2 <= top; k2 += 2) {
        const __m128 x = _mm_loadu_ps(X + 2 * k2);
        const __m128d p0 = _mm_cvtps_pd(x), p1 = _mm_cvtps_pd(_mm_movehl_ps(x, x));
        const __m128d s0 = _mm_mul_pd(p0, p0), s1 = _mm_mul_pd(p1, p1);
        const __m128d m = _mm_sqrt_pd(_mm_add_pd(_mm_unpacklo_pd(s0, s1), _mm_unpackhi_pd(s0, s1)));
        _mm_storel_pi(reinterpret_cast<__m64*>(a + k2), _mm_add_ps(_mm_cvtpd_ps(m), _mm_set1_ps(1e-8f)));
    }
    for (int k = k2; k < top; ++k) a[k] = std::hypot(X[2 * k], X[2 * k + 1]) + 1e-8f;
    for (int k = top; k <= H; ++k) a[k] = 0.0f;

    float l = 1.0f, z = 0.0f, dl = 0.0f, dz = 0.0f;
    for (int i = G; i < end; ++i) {
        if ((i - G) % D == 0) {
            float lambda;
            if (i < Hh) lambda = float(i + D - G) / float(std::max(Hh - G, 1));
            else if (i <= F) lambda = 1.0f;
            else lambda = float(end - D - i + 1) / float(std::max(end - F, 1));
            float best = -1.0f, lt = 1.0f, zt = 0.0f;
            bool any = false;
            // The window is centred on bin i + D - 1, the last of this stretch of D bins, where
            // the ramps of l and z arrive at their targets.
            for (int m = D - C - 1; m <= C + D - 1; ++m) {
                const int k = i + m;
                if (k < 0 || k > H || !tone_mask[k]) continue;
                const float t = tone_window[m - D + 1 + C] * lambda;
                const float tr = t * ref[k], tm = t * a[k];
                if (!any || tr > best) {
                    best = tr;
                    // The weight cancels in the ratio and only decides which flagged bin counts as
                    // strongest: ref = 10 and a = 6 give 0.6.
                    lt = tr > 0.0f ? tm / tr : 1.0f;
                }
                zt = any ? fmax_inline(zt, tr - tm) : tr - tm;
                any = true;
            }
            if (!any) {
                lt = 1.0f;
                zt = 0.0f;
            }
            if (floor_excess) zt = fmax_inline(zt, 0.0f);
            dl = (lt - l) * Ep;
            dz = (zt - z) * Ep;
        }
        l += dl;
        z += dz;
        const float r = fmax_inline(ref[i], 1e-8f);
        // Acts only on a bin more than 1 % above its share of ref. With ref = 10, a = 9, l = 0.6
        // and z = 3 the drop is min(4, 3) = 3, so the gain is 7 / 9.
        if (l < 1.0f && a[i] / r > 1.01f * l) {
            // Never below 0 and never above 1: the bin is only pulled down.
            const float g =
                std::clamp((ref[i] - fmax_inline(fmin_inline((1.0f - l) * ref[i], z), 0.0f)) / a[i], 0.0f, 1.0f);
            X[2 * i] *= g;
            X[2 * i + 1] *= g;
        }
    }
}

// b holds the bin bounds and m the reference magnitudes of the spread, which is left out without m
// or when running as a limiter. The spread starts at bin 1 or above, so a DC value put back by
// keep_dc stays.
void Clip1Ch::LimitAndSpread(float* z, const float* b, const float* m, int n, bool keep_dc) {
    if (n < 4 || n > kMaxFrame) return;
    const float dc = z[0];
    if (vector_on()) complex_limit(n, z, b);
    else band_limit_scalar(n, z, b, 1.0f);
    if (keep_dc) z[0] = dc;
    if (!m || run_as_limiter) return;
    SpreadToNeighbours(z, m, n, magnitude_scratch, true);
}

// The limiter goes before sum mode, and sum mode before the range clips. Of those, run 1 writes
// clip_excess and later runs read it, so run 1 has to come first.
void Clip1Ch::Limit2(float* v, const float* t, int run_count, bool sum_mode, float x0, float /*x1*/, float d) {
    const int N = frame_length;
    if (run_as_limiter && limiter_stage) {
        Limit(v, t, 1, x0);
        return;
    }
    if (sum_mode) {
        LimitSimple(v, t, true, x0);
        return;
    }
    const bool w = vector_on();
    if (run_count == 1) {
        (w ? range_clip_vec : range_clip)(v, t, 0, N, clip_excess, x0, clip_upper_scale, clip_lower_scale);
    } else {
        const float s = d <= 0.375f ? d + 0.5f : 0.875f;
        (w ? range_clip_soft_vec : range_clip_soft)(v, t, 0, N, clip_excess, x0, clip_upper_scale, clip_lower_scale,
                                                    s);
    }
}

void Clip1Ch::SaturateAndLimit(float* s, const float* v, float x) {
    const int N = frame_length;
    const bool w = vector_on();
    for (int i = 0; i < N; ++i) {
        const float a = s[i];
        if (a > 0.0f) {
            // g is twice the level, and a g / (g + a) leaves small samples nearly unchanged while
            // large ones approach g. At level 1, 0.5 becomes 0.4 and 2 becomes 1.
            const float g = 2.0f * x * clip_upper_scale * v[i];
            const float den = g + a;
            s[i] = den > 0.0f ? a * g * (w ? rcp_newton(den) : 1.0f / den) : 0.0f;
        } else if (a < 0.0f) {
            const float h = 2.0f * x * clip_lower_scale * v[i];
            const float den = h - a;
            s[i] = den > 0.0f ? a * h * (w ? rcp_newton(den) : 1.0f / den) : 0.0f;
        } else {
            s[i] = 0.0f;
        }
    }
    Forward(s, s);
    const float dc = s[0];
    band_limit_bins_select(N, s, bin_limit, 1.0f);
    if (!dc_flag) s[0] = dc;
    Inverse(s, s);
}

// Cuts src into blocks of L samples overlapping by V, limits the bins of each by its own row of
// block_envelopes and adds the blocks into dst, which the caller has cleared. N = 1,024, L = 256
// and V = 128 make 7 blocks. They reach the frame's end only where L - V divides N - L.
void Clip1Ch::BlockPass(float* p, int order, int L, int V, const float* src, float* dst, int rows,
                        bool vector_limit) {
    const int N = frame_length;
    const int step = L - V;
    int k = 0;
    for (int s = 0; s <= N - L && k < rows; s += step, ++k) {
        const bool head = k > 0, tail = s + step <= N - L;
        windowed_copy(p, src + s, L, V, head, tail, block_window);
        ForwardOrder(order, p);
        const float* row = block_envelopes + k * kBlockRowFloats;
        const float dc = p[0];
        if (vector_limit) complex_limit(L, p, row);
        else band_limit_bins_select(L, p, row, 1.0f);
        const float lim = 2.0f * std::fabs(row[0]);
        // Bin 0 is restored from before the limit and held to twice the row's value instead.
        p[0] = std::clamp(dc, -lim, lim);
        fft_inverse_inplace(fft_specs[order - 1], p, fft_work);
        overlap_add_copy(p, dst + s, L, V, head, tail, block_window);
    }
}

// Limits q by blocks, then as a whole frame against R, then by blocks again. It returns false with
// q untouched when the sizes do not fit. R comes in as samples and is left as bins, so it needs N
// + 2 floats and cannot serve as samples afterwards.
bool Clip1Ch::FilterBlocks(float* p, int order, int L, int V, float* q, float* R, bool filter_first) {
    const int N = frame_length;
    if (order < 2 || order > 8 || L != (1 << order) || L > kBlockWindowLength || L > N || V < 0 || V >= L)
        return false;
    const int rows = (N - L) / (L - V) + 1;
    if (rows > kBlockRows || (L / 2 + 1) * 2 > kBlockRowFloats) return false;
    // The fade window of the blocks: the square root of the complementary raised-cosine edges, so
    // that the copy in and the overlap-add out give back the frame where no bin is limited.
    const int32_t key = L * 65536 + V;
    if (key != filter_window_key) {
        make_hann_window(block_window, L, V, false);
        for (int i = 0; i < L; ++i) block_window[i] = std::sqrt(std::max(block_window[i], 0.0f));
        filter_window_key = key;
    }
    // This has to run before R is transformed below. Without filter_first the rows already in
    // block_envelopes are used.
    if (filter_first && BlockEnvelopes(p, order, L, V, R, false) < rows) return false;

    // 2. Block pass into the work frame.
    float* W = filter_frame;
    std::memset(W, 0, sizeof(float) * static_cast<size_t>(N + 2));
    BlockPass(p, order, L, V, q, W, rows, false);

    // 3. Whole frame against the reference.
    Forward(W, W);
    Forward(R, R);
    (vector_on() ? band_limit_reference_vec : band_limit_reference)(N, W, R, 1.0f);
    // The limit above stops at bin N / 2 - 1, so the top bin gets its gain here.
    const int h = N / 2;
    const float rn = std::hypot(R[2 * h], R[2 * h + 1]) + 1e-8f;
    const float wn = std::hypot(W[2 * h], W[2 * h + 1]) + 1e-8f;
    const float g = fmin_inline(rn / wn, 1.0f);
    W[2 * h] *= g;
    W[2 * h + 1] *= g;
    Inverse(W, W);

    // 4. Block pass back into q.
    std::memset(q, 0, sizeof(float) * static_cast<size_t>(N));
    BlockPass(p, order, L, V, W, q, rows, vector_on());
    return true;
}

// Joins the processed bins D with their source S, leaving the result in D: S below B1, a crossfade
// up to B2, D above. With update_bass_band the lowest bins keep D and fade towards S between f3
// and f4; write_back then copies them into S as well.
void Clip1Ch::Update(bool smoothing, float* S, float* D, bool write_back, float f1, float f2, float f3, float f4) {
    const int N = frame_length, H = N / 2;
    const float fs = std::max(sample_rate, 1.0f);
    if (smoothing) {
        UpdateSimple(true, S, D, f1, f2);
        return;
    }
    const int B1 = bin8(f1, N, fs);
    if (update_bass_band) {
        auto bin = [&](float f) {
            return static_cast<int>(std::clamp(std::trunc(double(f) * N / fs), 0.0, double(H)));
        };
        const int D3 = bin(f3), D4 = bin(f4);
        for (int k = D3; k < D4; ++k) {
            const float t = float(k - D3) / float(D4 - D3 + 1);
            D[2 * k] = t * S[2 * k] + (1.0f - t) * D[2 * k];
            D[2 * k + 1] = t * S[2 * k + 1] + (1.0f - t) * D[2 * k + 1];
        }
        if (write_back) std::memcpy(S, D, sizeof(float) * static_cast<size_t>(2 * D4));
        for (int i = 2 * D4; i < 2 * B1; ++i) D[i] = S[i];
    } else {
        std::memcpy(D, S, sizeof(float) * static_cast<size_t>(2 * B1));
    }
    const int B2 = std::max(bin8(f2, N, fs), B1);
    for (int k = B1; k <= B2 && k <= H; ++k) {
        // B2 is at least B1, so the divisor is at least 1. B1 = 8 and B2 = 16 take t from 1/9 to
        // 1.
        const float t = float(k - B1 + 1) / float(B2 - B1 + 1);
        D[2 * k] = (1.0f - t) * S[2 * k] + t * D[2 * k];
        D[2 * k + 1] = (1.0f - t) * S[2 * k + 1] + t * D[2 * k + 1];
    }
}

// With smoothing, f1 and f2 play no part and the weight follows energy: where the source is strong
// against the loudest processed group the processed bins stay, elsewhere the source comes back.
void Clip1Ch::UpdateSimple(bool smoothing, const float* S, float* D, float f1, float f2) {
    const int N = frame_length, H = N / 2, order = fft_order;
    const float fs = std::max(sample_rate, 1.0f);
    if (!smoothing) {
        const int B1 = bin8(f1, N, fs);
        std::memcpy(D, S, sizeof(float) * static_cast<size_t>(2 * B1));
        const int B2 = std::max(bin8(f2, N, fs), B1);
        for (int k = B1; k <= B2 && k <= H; ++k) {
            const float t = float(k - B1 + 1) / float(B2 - B1 + 1);
            D[2 * k] = (1.0f - t) * S[2 * k] + t * D[2 * k];
            D[2 * k + 1] = (1.0f - t) * S[2 * k + 1] + t * D[2 * k + 1];
        }
        return;
    }

    // 1. The floor of this frame size (N <= 4,096: 0.25 .. 1).
    const float floor = std::clamp(0.25f + 0.75f * (1.0f - float(N) / 4096.0f), 0.0f, 1.0f);
    // 2. Groups.
    const int G = std::max(16 >> std::max(12 - order, 0), 1);
    const float decay = static_cast<float>(std::exp(-0.010025099926572495 * G));
    const int groups = H / G + 1;
    float* T = update_groups;
    // 3. Weighted energies per group.
    float Rmax = 0.0f;
    const float lo = 11000.0f / fs;
    for (int gi = 0; gi < groups; ++gi) {
        const int p = gi * G;
        // On the scale of p / H, lo stands for 5,500 Hz at any rate from 1 up; groups up to there
        // get weight 0.
        const float u = fmax_inline(float(p) / float(H) - lo, 0.0f);
        T[gi] = 0.0f;
        if (u <= 0.0f) continue;
        const int f = std::max(((p / 8) + 32) >> std::max(12 - order, 0), 2);
        // Stretches the triangle so that its top is flat over the group: f = 32 and G = 16 give
        // 4/3, which holds c at 1 up to 8 bins from p.
        const float shape = float(f) / fmax_inline(float(f) - float(G) / 2.0f, 1e-6f);
        double es = 0.0, ed = 0.0;
        for (int k = std::max(p - f, 0); k <= std::min(p + f, H); ++k) {
            const float c = fmin_inline((1.0f - float(std::abs(k - p)) / float(f)) * shape, 1.0f);
            es += (double(S[2 * k]) * S[2 * k] + double(S[2 * k + 1]) * S[2 * k + 1]) * c;
            ed += (double(D[2 * k]) * D[2 * k] + double(D[2 * k + 1]) * D[2 * k + 1]) * c;
        }
        T[gi] = static_cast<float>(u * es);
        Rmax = fmax_inline(Rmax, static_cast<float>(u * ed));
    }
    // 4, 5. Forward and backward passes; a silent processed band (Rmax 0) keeps the source.
    float prev = 0.0f;
    for (int gi = 0; gi < groups; ++gi) {
        const float y = Rmax > 0.0f ? 4.0f * T[gi] / Rmax : 0.0f;
        // 0 up to a quarter of Rmax and 1 from half of it on; T = 0.3125 Rmax gives 0.5.
        float val = y <= 2.0f ? std::sqrt(std::clamp(y - 1.0f, 0.0f, 1.0f)) : 1.0f;
        if (gi > 0) val = fmax_inline(val, prev * decay);
        T[gi] = prev = val;
    }
    float next = 0.0f;
    for (int gi = groups - 1; gi >= 0; --gi) {
        float val = T[gi];
        if (gi < groups - 1) val = fmax_inline(val, next * decay);
        // next keeps the value from before the floor is taken off, so the decay runs on unmapped
        // weights. With floor 0.25, 0.6 maps to 0.5, and 0.2 or less to 0.
        next = val;
        T[gi] = fmax_inline(val * (1.0f + floor) - floor, 0.0f);
    }
    // The last bin reads this entry as T[g0 + 1] when G is 1, so update_groups needs groups + 1
    // floats.
    T[groups] = T[groups - 1];
    // 6. Per-bin mix, the weight interpolated between group centres half a group apart.
    for (int k = 0; k <= H; ++k) {
        // With G = 16, bin 20 gives r = 12: a quarter of group 0 and three quarters of group 1.
        const int r = std::max(k - G / 2, 0);
        const int g0 = std::min(r / G, groups - 1);
        const float fr = float(r % G) / float(G);
        const float t = (1.0f - fr) * T[g0] + fr * T[g0 + 1];
        D[2 * k] = t * D[2 * k] + (1.0f - t) * S[2 * k];
        D[2 * k + 1] = t * D[2 * k + 1] + (1.0f - t) * S[2 * k + 1];
    }
}
