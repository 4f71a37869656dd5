// Multiplex frame combination of the Mpx block: sum, difference on the subcarrier, the additive
// signal (pilot and RDS), and the single-sideband or shaped double-sideband forms of the
// difference signal.
#include <cmath>
#include <cstring>

#include "engine/mpx.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// Accepts exact powers of two only: 4096 gives 12, while 3000 runs on to 4096, fails the
// comparison and gives -1.
int order_of(int m) {
    int order = 0;
    while ((1 << order) < m) ++order;
    return (1 << order) == m ? order : -1;
}

// A null result is a normal outcome here: CombineFrame then falls back to plain double sideband.
const FftSpec* plan_for(int m) {
    const int order = order_of(m);
    if (order < kFftMinOrder || order > kFftMaxOrder) return nullptr;
    return fft_specs[order - 1];
}

// Band edges in Hz: the gain falls from 1 to 0 between lo and hi, and from 2 to 1 between two and
// end.
struct Edges {
    double lo, hi, two, end;
};

// The edges mirror each other about 38 kHz (mode 1: 37000 + 39000 = 37750 + 38250 = 76000). The
// gains at equal distances above and below 38 kHz therefore add up to 2, so an edge must be moved
// together with its partner.
Edges edges_of(int mode) {
    switch (mode) {
    case 1: return {38250.0, 39000.0, 37000.0, 37750.0};
    case 3: return {48000.0, 50666.67, 25333.33, 28000.0};
    default: return {38500.0, 50666.67, 25333.33, 37500.0};
    }
}

}  // namespace

void mpx_build_sideband_mask(float* mask, int M, float rate, int mode) {
    if (!mask || M <= 0) return;
    for (int k = 0; k < M; ++k) mask[k] = 1.0f;
    if (!(rate > 0.0f)) return;
    const Edges e = edges_of(mode);
    // Bins per hertz: with M = 4096 at 192000 Hz, 38250 Hz falls on bin 816 and 39000 Hz on bin
    // 832.
    const double R = double(M) / double(rate);
    // Every index is held inside the mask: at low rates the band edges lie beyond it.
    const auto bounded = [M](double x) { return x < 0.0 ? 0 : (x > double(M - 1) ? M - 1 : int(x)); };
    const double W = R * e.lo;
    const int V = bounded(R * e.hi);
    const double span = R * (e.hi - e.lo);
    // The fall follows x to the power 1.5; in mode 1 with those numbers, bin 824 is halfway, so x
    // = 0.5 and the gain is about 0.354.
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
    // At low rates both edges can be held at the last bin; Y then equals Z and the taper is
    // skipped.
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

// Must run before kind 2 unless kind 1 has already built the mask for the same rate, mode and
// length.
void Mpx::PrepareHalfMask() {
    const int M = frame_length / 2;
    if (M <= 0 || M > kFrame) return;
    if (half_key_.rate == rate && half_key_.mode == sideband_mode && half_key_.length == M) return;
    mpx_build_sideband_mask(half_mask_, M, rate, sideband_mode);
    half_key_ = {rate, sideband_mode, M};
}

// The result replaces a, and b is only read. A whole frame is 4 * n samples: with n = 1024, kind 1
// covers samples 0 to 2047, kind 2 covers 2048 to 4095, and other kinds cover all 4096.
void Mpx::CombineFrame(int kind, float* a, const float* b, int n, bool extra) {
    if (!a || !b || n <= 0 || 4 * n > kFrame) return;
    const bool half = kind == 1 || kind == 2;
    const int first = kind == 2 ? 2 * n : 0;
    const int M = half ? 2 * n : 4 * n;
    // Kind 2 gets its own work buffers, so the two halves do not overwrite each other's spectra.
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
        // The extra signal goes out on the quadrature carrier in this form only; the shaped forms
        // below ignore the flag.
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
        // Turning (re, im) into (im, -re) multiplies each bin by -j, a quarter-cycle lag. Combined
        // with the quadrature carrier below, this cancels one sideband without a mask.
        for (float* h : {ha, hb})
            for (int k = 0; k < M / 2; ++k) {
                const float re = h[2 * k], im = h[2 * k + 1];
                h[2 * k] = im;
                h[2 * k + 1] = -re;
            }
        fft_inverse_inplace(plan, ha, nullptr);
        fft_inverse_inplace(plan, hb, nullptr);
        for (int i = 0; i < M; ++i) {
            const float A = x[i], B = y[i];
            x[i] = (A - B) * carrier[i] + add[i] + (A + B) - (ha[i] - hb[i]) * quadrature[i];
        }
        return;
    }
    for (int i = 0; i < M; ++i) {
        const float A = x[i], B = y[i];
        x[i] = (A - B) * carrier[i] + A + B;
    }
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
    // Rounded outwards to groups of eight: bins 426 and 1194 become the range 424 to 1199. The
    // added bins hold gain 1, so they pass unchanged.
    int from = 8 * (k20 / 8);
    int to = 8 * (k56 / 8) + 8;
    // The spectrum holds bins 0 .. M / 2: below about 112 kHz the 56 kHz edge lies beyond it.
    if (to > M / 2 + 1) to = M / 2 + 1;
    if (from < 0) from = 0;
    for (int k = from; k < to; ++k) {
        s[2 * k] *= mask[k];
        s[2 * k + 1] *= mask[k];
    }
    fft_inverse(plan, s, x, nullptr);
    // Added only after the inverse transform, so that the mask cannot scale or remove parts of the
    // additive signal.
    for (int i = 0; i < M; ++i) x[i] += add[i];
}
