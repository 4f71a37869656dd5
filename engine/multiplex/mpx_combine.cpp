// Multiplex frame combination of the Mpx block: sum, difference on the subcarrier, the additive
// signal (pilot and RDS), and the single-sideband or shaped double-sideband forms of the
// difference signal.
#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "engine/multiplex/mpx.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

int order_of(int m) {
    int order = 0;
    while ((1 << order) < m) ++order;
    return (1 << order) == m ? order : -1;
}

const FftSpec* plan_for(int m) {
    const int order = order_of(m);
    if (order < kFftMinOrder || order > kFftMaxOrder) return nullptr;
    return fft_specs[order - 1];
}

struct Edges {
    double lo, hi, two, end;
};

Edges edges_of(int mode) {
    switch (mode) {
    case 1: return {38250.0, 39000.0, 37000.0, 37750.0};
    case 3: return {48000.0, 50666.67, 25333.33, 28000.0};
    default: return {38500.0, 50666.67, 25333.33, 37500.0};
    }
}

// The per-sample loops of the sideband forms, four samples at a time with the scalar form's order
// of operations (bit for bit the same sums), the rest one at a time.

// x = (x - y) c + x + y
void sum_and_difference(float* x, const float* y, const float* c, int M) {
    int i = 0;
    for (; i + 4 <= M; i += 4) {
        const __m128 A = _mm_loadu_ps(x + i), B = _mm_loadu_ps(y + i);
        const __m128 d = _mm_mul_ps(_mm_sub_ps(A, B), _mm_loadu_ps(c + i));
        _mm_storeu_ps(x + i, _mm_add_ps(_mm_add_ps(d, A), B));
    }
    for (; i < M; ++i) {
        const float A = x[i], B = y[i];
        x[i] = (A - B) * c[i] + A + B;
    }
}

// x = (x - y) c + add + (x + y) - (ha - hb) q
void single_sideband(float* x, const float* y, const float* c, const float* add, const float* ha, const float* hb,
                     const float* q, int M) {
    int i = 0;
    for (; i + 4 <= M; i += 4) {
        const __m128 A = _mm_loadu_ps(x + i), B = _mm_loadu_ps(y + i);
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(A, B), _mm_loadu_ps(c + i)), _mm_loadu_ps(add + i));
        v = _mm_add_ps(v, _mm_add_ps(A, B));
        const __m128 h = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(ha + i), _mm_loadu_ps(hb + i)), _mm_loadu_ps(q + i));
        _mm_storeu_ps(x + i, _mm_sub_ps(v, h));
    }
    for (; i < M; ++i) {
        const float A = x[i], B = y[i];
        x[i] = (A - B) * c[i] + add[i] + (A + B) - (ha[i] - hb[i]) * q[i];
    }
}

// Bins 0 .. n - 1 turned by -90 degrees: (re, im) becomes (im, -re).
void quarter_turn(float* h, int n) {
    const __m128 sign = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m128 v = _mm_loadu_ps(h + 2 * k);
        _mm_storeu_ps(h + 2 * k, _mm_xor_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), sign));
    }
    for (; k < n; ++k) {
        const float re = h[2 * k], im = h[2 * k + 1];
        h[2 * k] = im;
        h[2 * k + 1] = -re;
    }
}

// x += add
void add_signal(float* x, const float* add, int M) {
    int i = 0;
    for (; i + 4 <= M; i += 4) _mm_storeu_ps(x + i, _mm_add_ps(_mm_loadu_ps(x + i), _mm_loadu_ps(add + i)));
    for (; i < M; ++i) x[i] += add[i];
}

// Bins from .. to - 1 of an interleaved spectrum times their mask value.
void mask_bins(float* s, const float* mask, int from, int to) {
    int k = from;
    for (; k + 4 <= to; k += 4) {
        const __m128 m = _mm_loadu_ps(mask + k);
        _mm_storeu_ps(s + 2 * k, _mm_mul_ps(_mm_loadu_ps(s + 2 * k), _mm_unpacklo_ps(m, m)));
        _mm_storeu_ps(s + 2 * k + 4, _mm_mul_ps(_mm_loadu_ps(s + 2 * k + 4), _mm_unpackhi_ps(m, m)));
    }
    for (; k < to; ++k) {
        s[2 * k] *= mask[k];
        s[2 * k + 1] *= mask[k];
    }
}

}  // namespace

void mpx_build_sideband_mask(float* mask, int M, float rate, int mode) {
    if (!mask || M <= 0) return;
    for (int k = 0; k < M; ++k) mask[k] = 1.0f;
    if (!(rate > 0.0f)) return;
    const Edges e = edges_of(mode);
    const double R = double(M) / double(rate);
    // Every index is held inside the mask: at low rates the band edges lie beyond it.
    const auto bounded = [M](double x) { return x < 0.0 ? 0 : (x > double(M - 1) ? M - 1 : int(x)); };
    const double W = R * e.lo;
    const int V = bounded(R * e.hi);
    const double span = R * (e.hi - e.lo);
    for (int k = bounded(W) + 1; k <= V; ++k) {
        double x = 1.0 - (double(k) - W) / span;
        x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
        mask[k] = float(x * std::sqrt(x));
    }
    const int top = bounded(R * 56000.0);
    for (int k = V + 1; k <= top; ++k) mask[k] = 0.0f;
    const int Y = bounded(R * e.two);
    for (int k = bounded(R * 20000.0); k < Y; ++k) mask[k] = 2.0f;
    const int Z = bounded(R * e.end);
    if (Y < Z) {
        mask[Y] = 2.0f;
        const double width = R * (e.end - e.two);
        for (int k = Y + 1; k < Z; ++k) {
            const double f = (double(k) - double(Y)) / width;
            mask[k] = float(2.0 - f * std::sqrt(f));
        }
    }
}

void Mpx::SetFftOrder(int order) {
    if (order < 2) order = 2;
    if (order > 14) order = 14;
    fft_order = order;
    frame_length = 1 << order;
    frameOrder = order;
    frameLengthN = frame_length;
}

void Mpx::PrepareHalfMask() {
    const int M = frame_length / 2;
    if (M <= 0 || M > kFrame) return;
    if (half_key_.rate == rate && half_key_.mode == sideband_mode && half_key_.length == M) return;
    mpx_build_sideband_mask(half_mask_, M, rate, sideband_mode);
    half_key_ = {rate, sideband_mode, M};
}

void Mpx::CombineFrame(int kind, float* a, const float* b, int n, bool extra) {
    if (!a || !b || n <= 0 || 4 * n > kFrame) return;
    const bool half = kind == 1 || kind == 2;
    const int first = kind == 2 ? 2 * n : 0;
    const int M = half ? 2 * n : 4 * n;
    const int set = kind == 2 ? 1 : 0;
    const float* add = (half ? add_half : add_full) + first;
    const float* carrier = (half ? carrier_half : carrier_full) + first;
    const float* quadrature = (half ? quadrature_half : quadrature_full) + first;
    float* x = a + first;
    const float* y = b + first;
    if (difference_off && !difference_forced) {
        for (int i = 0; i < M; ++i) x[i] = x[i] + y[i] + add[i];
        return;
    }
    const FftSpec* plan = plan_for(M);
    // Without a transform of this length the difference goes out as plain double sideband.
    if (!sideband_shaping || !shaping_active || !plan) {
        if (extra) {
            extra_used = 1;
            const float* e = extra_signal + first;
            for (int i = 0; i < M; ++i) {
                const float A = x[i], B = y[i];
                x[i] = quadrature[i] * e[i] + add[i] + A + B + (A - B) * carrier[i];
            }
        } else {
            for (int i = 0; i < M; ++i) {
                const float A = x[i], B = y[i];
                x[i] = (A - B) * carrier[i] + add[i] + A + B;
            }
        }
        return;
    }
    if (sideband_mode == 4) {
        float* ha = hilbert_a_[set];
        float* hb = hilbert_b_[set];
        fft_forward(plan, x, ha, nullptr);
        fft_forward(plan, y, hb, nullptr);
        quarter_turn(ha, M / 2);
        quarter_turn(hb, M / 2);
        fft_inverse_inplace(plan, ha, nullptr);
        fft_inverse_inplace(plan, hb, nullptr);
        single_sideband(x, y, carrier, add, ha, hb, quadrature, M);
        return;
    }
    sum_and_difference(x, y, carrier, M);
    float* mask = half ? half_mask_ : full_mask_;
    MaskKey& key = half ? half_key_ : full_key_;
    // Kind 2 never builds: it runs next to kind 1, which (or the caller) builds the half mask.
    if (kind != 2 && (key.rate != rate || key.mode != sideband_mode || key.length != M)) {
        mpx_build_sideband_mask(mask, M, rate, sideband_mode);
        key = {rate, sideband_mode, M};
    }
    float* s = spectrum_[set];
    fft_forward(plan, x, s, nullptr);
    const int k20 = rate > 0.0f ? int(20000.0 * M / rate) : 0;
    const int k56 = rate > 0.0f ? int(56000.0 * M / rate) : 0;
    int from = 8 * (k20 / 8);
    int to = 8 * (k56 / 8) + 8;
    // The spectrum holds bins 0 .. M / 2: below about 112 kHz the 56 kHz edge lies beyond it.
    if (to > M / 2 + 1) to = M / 2 + 1;
    if (from < 0) from = 0;
    mask_bins(s, mask, from, to);
    fft_inverse(plan, s, x, nullptr);
    add_signal(x, add, M);
}
