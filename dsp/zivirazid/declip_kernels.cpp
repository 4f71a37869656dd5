#include "dsp/zivirazid/declip_kernels.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/clipper/limit_magnitude.h"
#include "dsp/common/sse_lanes.h"
#include "dsp/kernels/window_frame.h"
#include "platform/fft_table.h"
#include "platform/fft.h"
#include "platform/vecmath.h"

void declip_fft_frames(DeclipFrameWork* work, int n, const float* a, const float* b, float* out,
                       const float* window, float g, void* fft_work) {
    if (!work || !a || !b || !out || !window || n < kDeclipFrame) return;
    const FftSpec* setup = fft_specs[8 - 1];
    if (!setup) {
        std::memmove(out, a, sizeof(float) * size_t(n));
        return;
    }
    const int last = n - kDeclipFrame;
    int o = 0;
    for (; o <= last; o += kDeclipHop) {
        const bool first = o == 0;
        const bool end = o == last;
        window_frame(work->frameA, a + o, !first, !end, window);
        window_frame(work->frameB, b + o, !first, !end, window);
        fft_forward_inplace(setup, work->frameA, fft_work);
        fft_forward_inplace(setup, work->frameB, fft_work);
        // All 129 bins of the packed layout; DC and Nyquist are real, so their magnitude is
        // the absolute value of the real part.
        limit_magnitude(kDeclipFrame + 2, work->frameA, work->frameB, g);
        fft_inverse_inplace(setup, work->frameA, fft_work);
        const float* f = work->frameA;
        float* dst = out + o;
        if (first) {
            for (int k = 0; k < kDeclipHop; ++k) dst[k] = f[k];
        } else {
            for (int k = 0; k < kDeclipHop; ++k) dst[k] += f[k] * window[k];
        }
        if (end) {
            for (int k = kDeclipHop; k < kDeclipFrame; ++k) dst[k] = f[k];
        } else {
            for (int k = kDeclipHop; k < kDeclipFrame; ++k) dst[k] = f[k] * window[k];
        }
    }
    const int written = o - kDeclipHop + kDeclipFrame;
    for (int k = written; k < n; ++k) out[k] = 0.0f;
}

namespace {

// Exact form for a single bin.
inline void floor_bin(float* x, const float* r, float a, float b) {
    const float m = std::sqrt(x[0] * x[0] + x[1] * x[1]) + 1e-10f;
    const float rr = std::fmax(std::sqrt(r[0] * r[0] + r[1] * r[1]) + 1e-10f - b, 0.0f);
    const float gain = std::fmax(rr, m - a) / m;
    x[0] *= gain;
    x[1] *= gain;
}

// sqrt(p) as p * rsqrt(p) with one Newton step; the floor keeps p = 0 from giving 0 * inf.
inline __m128 sqrt_ps(__m128 p) {
    return _mm_mul_ps(p, rsqrt_newton_ps(_mm_max_ps(p, _mm_set1_ps(1e-30f))));
}

inline __m128 power_pairs(__m128 v) {
    const __m128 sq = _mm_mul_ps(v, v);
    return _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
}

}  // namespace

void spectral_subtract_with_floor(float* x, int n, const float* r, float a, float b) {
    if (!x || !r) return;
    const int last = n / 2;  // bins 1 .. last
    if (last < 1) return;
    const __m128 eps = _mm_set1_ps(1e-10f);
    const __m128 av = _mm_set1_ps(a), bv = _mm_set1_ps(b);
    int k = 1;
    for (; k + 1 <= last; k += 2) {
        const __m128 xv = _mm_loadu_ps(x + 2 * k);
        const __m128 rv = _mm_loadu_ps(r + 2 * k);
        const __m128 m = _mm_add_ps(sqrt_ps(power_pairs(xv)), eps);
        const __m128 rr = _mm_max_ps(_mm_sub_ps(_mm_add_ps(sqrt_ps(power_pairs(rv)), eps), bv), _mm_setzero_ps());
        const __m128 gain = _mm_mul_ps(_mm_max_ps(rr, _mm_sub_ps(m, av)), rcp_newton_ps(m));
        _mm_storeu_ps(x + 2 * k, _mm_mul_ps(xv, gain));
    }
    if (k == last) floor_bin(x + 2 * k, r + 2 * k, a, b);
}

void frame_extremes_scalar(int L, const float* frame, float* maximum, float* minimum) {
    float hi = 0.0f, lo = 0.0f;
    if (frame && L > 64)
        for (int k = 32; k <= L - 33; ++k) {
            hi = frame[k] > hi ? frame[k] : hi;
            lo = frame[k] < lo ? frame[k] : lo;
        }
    *maximum = hi;
    *minimum = lo;
}

void frame_extremes(int L, const float* frame, float* maximum, float* minimum) {
    if (!frame || L < 68) {
        *maximum = 0.0f;
        *minimum = 0.0f;
        return;
    }
    const int end = L - 32;  // one past the last sample of the range
    __m128 hi = _mm_setzero_ps(), lo = _mm_setzero_ps();
    int k = 32;
    for (; k + 4 <= end; k += 4) {
        const __m128 v = _mm_loadu_ps(frame + k);
        hi = _mm_max_ps(hi, v);
        lo = _mm_min_ps(lo, v);
    }
    if (k < end) {  // the last four samples of the range again, overlapping the loop's last step
        const __m128 v = _mm_loadu_ps(frame + end - 4);
        hi = _mm_max_ps(hi, v);
        lo = _mm_min_ps(lo, v);
    }
    alignas(16) float a[4], b[4];
    _mm_store_ps(a, hi);
    _mm_store_ps(b, lo);
    *maximum = std::fmax(std::fmax(a[0], a[1]), std::fmax(a[2], a[3]));
    *minimum = std::fmin(std::fmin(b[0], b[1]), std::fmin(b[2], b[3]));
}

void clip_histogram_level(const int32_t* h, int32_t* r, float a, float* level, float* refined) {
    constexpr int B = kClipHistogramBins;
    // 1. Residue above the lowest running maximum. The running maximum D_i of h[i-16 .. i] (from
    // bin 0 near the start) by doubling windows over a row padded below bin 0: windows of 2, 4,
    // 8 and 16 bins, then the 17th bin.
    constexpr int P = 16;
    int32_t x[P + B], y[P + B];
    for (int i = 0; i < P; ++i) x[i] = y[i] = INT32_MIN;
    for (int i = 0; i < B; ++i) x[P + i] = h[i];
    for (int i = P; i < P + B; ++i) y[i] = std::max(x[i], x[i - 1]);
    for (int i = P; i < P + B; ++i) x[i] = std::max(y[i], y[i - 2]);
    for (int i = P; i < P + B; ++i) y[i] = std::max(x[i], x[i - 4]);
    for (int i = P; i < P + B; ++i) x[i] = std::max(y[i], y[i - 8]);
    for (int i = P; i < P + B; ++i) x[i] = std::max(x[i], i - P - 16 >= 0 ? h[i - P - 16] : INT32_MIN);
    int32_t lowest = 0;
    for (int i = 0; i < B; ++i) {
        const int32_t d = x[P + i];
        if (i == 15 || (i > 15 && d < lowest)) lowest = d;  // min(D_15 .. D_i)
        if (i <= 15) {
            r[i] = 0;  // h[i] minus its own running maximum, never above 0
        } else {
            const int32_t v = h[i] - lowest;
            r[i] = v > 0 ? v : 0;
        }
    }
    // 2. The first bin with the largest residue.
    int e = 0;
    for (int i = 1; i < B; ++i)
        if (r[i] > r[e]) e = i;
    const int j = e < B - 3 ? e : B - 3;
    // 3. Lower edge of the spike.
    int H = B - 1;
    if (r[j] + r[j + 1] + r[j + 2] > 0)
        for (int k = j - 1; k >= 0; --k)
            if (r[k] + r[k + 1] + r[k + 2] == 0) {
                H = k + 3;
                break;
            }
    *level = a * float(H);
    // 5. Refinement from the residue mass above the edge: l is the last bin from q on whose
    // running sum stays below half that mass (0 if none), u the last bin from q on with a residue
    // (0 if none). The residue is never negative, so the running sum only grows: the scan stops
    // at the first bin that reaches half, the masses are the suffix sums of one pass, and the
    // last bin with a residue is the same for every q at or below it.
    int64_t above[B + 1];
    above[B] = 0;
    int last = -1;
    for (int k = B - 1; k >= 0; --k) {
        above[k] = above[k + 1] + r[k];
        if (last < 0 && r[k] >= 1) last = k;
    }
    int q = H;
    for (int round = 0; round < 4; ++round) {
        if (q > B - 1) break;
        const int64_t half = above[q] / 2;
        int l = 0;
        int64_t sum = 0;
        for (int k = q; k < B; ++k) {
            sum += r[k];
            if (!(sum < half)) break;
            l = k;
        }
        const int u = last >= q ? last : 0;
        q = 2 * l - u;
        if (q < H) q = H;
        if (q > B - 1) q = H;
    }
    *refined = a * float(q > H ? q : H);
}

int declip_next_run_start(const uint8_t* reliable, const int32_t* runLength, int k, int n) {
    // Sixteen reliable samples at a time are passed over in one test.
    const __m128i zero = _mm_setzero_si128();
    while (k < n) {
        if (k + 16 <= n &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(reliable + k)), zero)) ==
                0) {
            k += 16;
            continue;
        }
        if (!reliable[k] && runLength[k] > 0) return k;
        ++k;
    }
    return n;
}

float declip_weighted_peak(int n, const float* x, const float* weights, float* copy) {
    // A NaN is never taken and the order of the comparisons does not change the largest, so
    // four lanes keep their own largest and meet at the end.
    __m128 most = _mm_set1_ps(1.0f);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 xv = _mm_loadu_ps(x + k);
        const __m128 v = _mm_mul_ps(sse_lanes::Abs(xv), _mm_loadu_ps(weights + k));
        most = _mm_max_ps(v, most);  // v > most ? v : most
        _mm_storeu_ps(copy + k, xv);
    }
    alignas(16) float m[4];
    _mm_store_ps(m, most);
    float P = 1.0f;
    for (const float v : m)
        if (v > P) P = v;
    for (; k < n; ++k) {
        const float v = std::fabs(x[k]) * weights[k];
        if (v > P) P = v;
        copy[k] = x[k];
    }
    return P;
}

float declip_peak_magnitude(const float* v, int from, int to) {
    // From 0 over magnitudes (never -0), fmax passing a NaN over: the largest number, whatever
    // the order of the comparisons, so four lanes keep their own.
    __m128 most = _mm_setzero_ps();
    int k = from;
    for (; k + 4 <= to; k += 4) most = _mm_max_ps(sse_lanes::Abs(_mm_loadu_ps(v + k)), most);
    alignas(16) float m[4];
    _mm_store_ps(m, most);
    float h = 0.0f;
    for (const float u : m) h = std::fmax(h, u);
    for (; k < to; ++k) h = std::fmax(h, std::fabs(v[k]));
    return h;
}
