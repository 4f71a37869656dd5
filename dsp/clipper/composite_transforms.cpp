// The stereo clipper's composite clip transforms at 4, 8 and 16 sub-samples per frame position:
// both channels to four times the rate, the composite formed by the block's multiplex, further
// oversampling of the composite, the clip, decimation, the composite back into the two
// channels and the low-pass back to the block rate. Half 1 uses the first buffer group and the
// positions [0, N/2), half 2 the second group and [N/2, N), so both halves can run at once.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/clipper/composite_clips.h"
#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/rf_analysis.h"
#include "dsp/clipper/rf_mask.h"
#include "dsp/clipper/slope_kernels.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/aligned.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr size_t kOversampledFloats = 16 * size_t(Clip2Ch::kMaxFrame) + 16;
constexpr size_t kDecimateFloats = 16 * size_t(Clip2Ch::kMaxFrame) + 8;
constexpr size_t kBandWorkFloats = size_t(slope_lane_work_floats(16 * Clip2Ch::kMaxFrame + 64));
// Three rows of 2N + 1 complex values.
constexpr size_t kTwiddleRowFloats = 2 * (2 * size_t(Clip2Ch::kMaxFrame) + 1) + 2;
constexpr size_t kTwiddleFloats = 3 * kTwiddleRowFloats;

const FftSpec* plan(int order) { return order >= kFftMinOrder && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr; }

}  // namespace

void Clip2Ch::AllocateComposite() {
    const size_t total = kOversampledFloats + size_t(kExcessRecord) + 2 * size_t(kOvershoot) +
                         2 * size_t(kTransferRows) + 2 * kDecimateFloats + 2 * kBandWorkFloats + kTwiddleFloats;
    composite_store_ = static_cast<float*>(aligned_alloc_or_report(int32_t(total * sizeof(float)), 64));
    if (composite_store_) {
        std::memset(composite_store_, 0, total * sizeof(float));
        float* p = composite_store_;
        oversampled = p, p += kOversampledFloats;
        excess_record = p, p += kExcessRecord;
        for (float*& o : rf_overshoot) o = p, p += kOvershoot;
        transfer_curve = p, p += 2 * kTransferRows;
        for (float*& d : decimate_bins) d = p, p += kDecimateFloats;
        for (float*& w : band_work) w = p, p += kBandWorkFloats;
        phase_twiddles = p;
    }
    phase_twiddle_n = 0;
    rf_store = mask ? mask->AnalysisStore() : nullptr;
    if (rf_store)
        for (int i = 0; i < 2; ++i)
            if (!rf_store->fft_work[i]) rf_store->fft_work[i] = rf_work[i];
}

void Clip2Ch::FreeComposite() {
    std::free(composite_store_);
    composite_store_ = nullptr;
    oversampled = excess_record = transfer_curve = phase_twiddles = nullptr;
    phase_twiddle_n = 0;
    rf_overshoot[0] = rf_overshoot[1] = decimate_bins[0] = decimate_bins[1] = band_work[0] = band_work[1] = nullptr;
}

void Clip2Ch::CompositeForm(int half, float* const pair[2], bool) {
    PrepareInput(half, pair, transform_buffers);
    if (composite) composite->CombineFrame(half, transform_buffers[0], transform_buffers[1], frame_n, false);
}

void Clip2Ch::CompositeBack(int half, bool spectra_out, float* const pair[2], bool keep_record, bool skip_output) {
    if (composite)
        composite->FramePost(half, transform_buffers[0], transform_buffers[1], frame_n, keep_record,
                             composite_settings.composite_post_value, skip_output);
    if (skip_output) return;
    // Base-rate bins are a whole frame's: halves always come back as time signals.
    PostProcess(half, transform_buffers, pair, spectra_out && half == 3);
}

void Clip2Ch::Oversample(int half, int f) {
    if (half == 3 && (f == 1 || f == 2) && PhaseTwiddles()) {
        OversampleByPhases(f);
        return;
    }
    if (f == 2) {
        InterpolateOutput(half, transform_buffers[0], oversampled);
        return;
    }
    const int N = frame_n;
    const int M = half == 3 ? 4 * N : 2 * N;
    const int from = half == 3 ? order + 2 : order + 1;
    const int group = half == 2 ? 1 : 0;
    float* bins = interpolate_bins[group];
    fft_forward(plan(from), transform_buffers[0] + (half == 2 ? 2 * N : 0), bins, nullptr);
    ClearBand(4 + group, bins, M + 2, M + 2, (M << f) + 1);
    fft_inverse(plan(from + f), bins, oversampled + (half == 2 ? (2 * N) << f : 0), nullptr);
}

void Clip2Ch::Decimate(int half, int f) {
    if (half == 3 && (f == 1 || f == 2) && PhaseTwiddles()) {
        DecimateByPhases(f);
        return;
    }
    const int N = frame_n;
    const int to = half == 3 ? order + 2 : order + 1;
    float* bins = decimate_bins[half == 2 ? 1 : 0];
    fft_forward(plan(to + f), oversampled + (half == 2 ? (2 * N) << f : 0), bins, nullptr);
    fft_inverse(plan(to), bins, transform_buffers[0] + (half == 2 ? 2 * N : 0), nullptr);
}

// The whole frame's composite (n = 4N samples) goes to P = 2^f sub-samples and back by its P
// phases instead of one transform of P n points: sample P m + r of the zero-padded interpolation
// is sample m of the n-point interpolation of the spectrum X turned by exp(2 pi i k r / P n),
// and the P n-point spectrum's bins 0 .. n / 2 are the sum of the phases' n-point spectra turned
// back. The arithmetic is that of the longer transform split at its first pass (one complex
// product per bin in place of the pass), so the results agree within the longer transform's
// rounding bound. Phase 0 needs no transform either way: it is the composite itself (plus the
// n / 2 bin once more, which the longer inverse counts on both sides), and going down, its
// n-point spectrum turned by 1 transforms back to itself.
const float* Clip2Ch::PhaseTwiddles() {
    const int N = frame_n;
    if (!phase_twiddles || N < 8 || N > kMaxFrame) return nullptr;
    if (phase_twiddle_n != N) {
        const double step = 2.0 * 3.14159265358979323846 / (16.0 * double(N));
        for (int r = 1; r <= 3; ++r) {
            float* c = phase_twiddles + size_t(r - 1) * kTwiddleRowFloats;
            for (int k = 0; k <= 2 * N; ++k) {
                // k r / 16N reduced to one turn keeps the angle exact in double.
                const double a = step * double((int64_t(k) * r) % (16 * int64_t(N)));
                c[2 * k] = float(std::cos(a));
                c[2 * k + 1] = float(std::sin(a));
            }
        }
        phase_twiddle_n = N;
    }
    return phase_twiddles;
}

namespace {

// y = x c (conj: x conj c) over the bins 1 .. h - 1 of (re, im) pairs, two bins at a time.
void turn_bins(const float* x, const float* c, float* y, int h, bool conj) {
    const __m128 sign = conj ? _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0))
                             : _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    int k = 1;
    if (h > 2) {
        // Bin 1 alone, then pairs from bin 2 on.
        const float xr = x[2], xi = x[3], cr = c[2], ci = conj ? -c[3] : c[3];
        y[2] = xr * cr - xi * ci;
        y[3] = xr * ci + xi * cr;
        k = 2;
        for (; k + 1 < h; k += 2) {
            const __m128 v = _mm_loadu_ps(x + 2 * k);
            const __m128 w = _mm_loadu_ps(c + 2 * k);
            const __m128 vs = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
            const __m128 wr = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 wi = _mm_xor_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1)), sign);
            _mm_storeu_ps(y + 2 * k, _mm_add_ps(_mm_mul_ps(v, wr), _mm_mul_ps(vs, wi)));
        }
    }
    for (; k < h; ++k) {
        const float xr = x[2 * k], xi = x[2 * k + 1], cr = c[2 * k], ci = conj ? -c[2 * k + 1] : c[2 * k + 1];
        y[2 * k] = xr * cr - xi * ci;
        y[2 * k + 1] = xr * ci + xi * cr;
    }
}

// y += x conj(c) over the bins 1 .. h - 1.
void add_turned_back(const float* x, const float* c, float* y, int h) {
    for (int k = 1; k < h; ++k) {
        const float xr = x[2 * k], xi = x[2 * k + 1], cr = c[2 * k], ci = c[2 * k + 1];
        y[2 * k] += xr * cr + xi * ci;
        y[2 * k + 1] += xi * cr - xr * ci;
    }
}

}  // namespace

void Clip2Ch::OversampleByPhases(int f) {
    const int N = frame_n, n = 4 * N, h = n / 2, P = 1 << f;
    const FftSpec* s = plan(order + 2);
    const float* src = transform_buffers[0];
    float* X = interpolate_bins[0];
    float* Y = X + n + 8;
    // The phases' samples wait in the decimation's buffer, which is free until the clip is done.
    float* q[3] = {decimate_bins[0], decimate_bins[0] + n + 8, decimate_bins[0] + 2 * (n + 8)};
    zero_band[4][0] = zero_band[4][1] = -1;  // the interpolation bins are overwritten
    fft_forward(s, src, X, nullptr);
    for (int r = 1; r < P; ++r) {
        const float* c = phase_twiddles + size_t(r * (4 / P) - 1) * kTwiddleRowFloats;
        Y[0] = X[0];
        Y[1] = 0.0f;
        turn_bins(X, c, Y, h, false);
        // The n / 2 bin stands for itself and its mirror in the longer transform: twice its real part.
        Y[n] = 2.0f * (X[n] * c[n] - X[n + 1] * c[n + 1]);
        Y[n + 1] = 0.0f;
        fft_inverse(s, Y, q[r - 1], nullptr);
    }
    const float nyquist = X[n] / float(n);
    const __m128 scale = _mm_set1_ps(1.0f / float(P));  // a power of two: exact
    const __m128 alternate = _mm_setr_ps(nyquist, -nyquist, nyquist, -nyquist);
    float* out = oversampled;
    for (int m = 0; m < n; m += 4) {
        __m128 a = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(src + m), alternate), scale);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(q[0] + m), scale);
        if (P == 2) {
            _mm_storeu_ps(out + 2 * m, _mm_unpacklo_ps(a, b));
            _mm_storeu_ps(out + 2 * m + 4, _mm_unpackhi_ps(a, b));
            continue;
        }
        __m128 c = _mm_mul_ps(_mm_loadu_ps(q[1] + m), scale);
        __m128 d = _mm_mul_ps(_mm_loadu_ps(q[2] + m), scale);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(out + 4 * m, a);
        _mm_storeu_ps(out + 4 * m + 4, b);
        _mm_storeu_ps(out + 4 * m + 8, c);
        _mm_storeu_ps(out + 4 * m + 12, d);
    }
}

void Clip2Ch::DecimateByPhases(int f) {
    const int N = frame_n, n = 4 * N, h = n / 2, P = 1 << f;
    const FftSpec* s = plan(order + 2);
    const float* v = oversampled;
    float* g[4] = {interpolate_bins[0] + n + 8, decimate_bins[0], decimate_bins[0] + n + 8,
                   decimate_bins[0] + 2 * (n + 8)};
    float* A = interpolate_bins[0];
    zero_band[4][0] = zero_band[4][1] = -1;  // the interpolation bins are overwritten
    for (int m = 0; m < n; m += 4) {
        if (P == 2) {
            const __m128 x = _mm_loadu_ps(v + 2 * m), y = _mm_loadu_ps(v + 2 * m + 4);
            _mm_storeu_ps(g[0] + m, _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(g[1] + m, _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
            continue;
        }
        __m128 a = _mm_loadu_ps(v + 4 * m), b = _mm_loadu_ps(v + 4 * m + 4);
        __m128 c = _mm_loadu_ps(v + 4 * m + 8), d = _mm_loadu_ps(v + 4 * m + 12);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(g[0] + m, a);
        _mm_storeu_ps(g[1] + m, b);
        _mm_storeu_ps(g[2] + m, c);
        _mm_storeu_ps(g[3] + m, d);
    }
    for (int r = 1; r < P; ++r) {
        float* G = g[r];
        fft_forward_inplace(s, G, nullptr);
        const float* c = phase_twiddles + size_t(r * (4 / P) - 1) * kTwiddleRowFloats;
        if (r == 1) {
            A[0] = G[0];
            A[1] = 0.0f;
            turn_bins(G, c, A, h, true);
            A[n] = G[n] * c[n];
            A[n + 1] = 0.0f;
        } else {
            A[0] += G[0];
            add_turned_back(G, c, A, h);
            A[n] += G[n] * c[n];
        }
    }
    // The inverse reads the real part of the n / 2 bin only (the longer transform's bin too).
    float* out = transform_buffers[0];
    fft_inverse(s, A, out, nullptr);
    for (int m = 0; m < n; ++m) out[m] += g[0][m];
}

namespace {

bool usable(const Clip2Ch& e, int half, float* const pair[2], const float* T) {
    return e.frame_n >= 8 && half >= 1 && half <= 3 && pair && pair[0] && pair[1] && T && e.oversampled &&
           e.transform_buffers[0];
}

void positions(const Clip2Ch& e, int half, int& a, int& b) {
    a = half == 2 ? e.frame_n / 2 : 0;
    b = half == 1 ? e.frame_n / 2 : e.frame_n;
}

}  // namespace

void Clip2Ch::TransformFrame(int half, float* const pair[2], const float* T, bool keep_record, float x) {
    RecordStep(1, half, x);
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    composite_clip_plain(transform_buffers[0], T, a, b, 4, x);
    CompositeBack(half, false, pair, keep_record, false);
}

void Clip2Ch::TransformFrameScaled(int half, bool spectra_out, float* const pair[2], const float* T,
                                   bool keep_record, float x) {
    RecordStep(2, half, x);
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    Oversample(half, 2);
    composite_clip_plain(oversampled, T, a, b, 16, x);
    Decimate(half, 2);
    CompositeBack(half, spectra_out, pair, keep_record, false);
}

void Clip2Ch::TransformFrameShaped(int half, float* const pair[2], const float* T, int passes, bool keep_record,
                                   float x, float d, float w) {
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    composite_clip_by_rule(transform_buffers[0], excess_record, T, a, b, 4, x, shaped_pass != 0, passes, d, w);
    CompositeBack(half, false, pair, keep_record, false);
}

void Clip2Ch::TransformFrameWide(int half, bool spectra_out, float* const pair[2], const float* T, int passes,
                                 float x, float d, float w, bool keep_record, bool skip_output) {
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    Oversample(half, 1);
    composite_clip_by_rule(oversampled, excess_record, T, a, b, 8, x, shaped_pass != 0, passes, d, w);
    Decimate(half, 1);
    CompositeBack(half, spectra_out, pair, keep_record, skip_output);
}
