/*
 * Shrinks spectral magnitudes while holding samples within half a quantisation step of their
 * input. Dequantize runs DequantizeFrame over the whole block, which alternates spectral_shrink
 * with a clamp in time. Pass then repeats this on half-overlapped sub-frames of the same input and
 * uses their sum to cap the short-time spectrum of the result. Spectra, scratch buffers and cached
 * weights live in the channel object, so two calls on one channel must not run at once.
 */
#include "dsp/zivirazid/dequantize.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "dsp/kernels/hann_window.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

// For (3, 4, 0, 2) this gives (25, 25, 4, 4): both floats of a bin carry its power, so a gain
// derived from it scales the real and imaginary parts alike.
inline __m128 power_pairs(__m128 v) {
    const __m128 sq = _mm_mul_ps(v, v);
    return _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
}

const FftSpec* plan_of(int order) { return order >= 1 && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr; }

// The square root of make_tapered_window(n, n / 2): rises over the first half, falls over the
// second, and its square overlap-adds to one at half overlap.
float make_sub_window(float* w, int n) {
    make_tapered_window(w, n, n / 2);
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) {
        w[k] = std::sqrt(w[k]);
        sum += w[k];
    }
    return sum;
}

}  // namespace

// Lowers each magnitude m of P by d, but not below r - o, with r the magnitude in R. For r = 10, o
// = 4, m = 5, d = 2 the target is max(0, 6, 3) = 6, so a bin that fell under the floor is raised
// again. P and R need L + 4 floats. The call with i == 0 must come first, since it replaces R's
// complex bins by the magnitudes later calls read.
void spectral_shrink(float* P, int L, int i, float* R, float d, float o) {
    const int bins = L / 2 + 2;  // 0 .. L/2 + 1, two per step
    const __m128 eps = _mm_set1_ps(1e-10f), zero = _mm_setzero_ps();
    const __m128 dv = _mm_set1_ps(d), ov = _mm_set1_ps(o);
    for (int k = 0; k < bins; k += 2) {
        __m128 r;
        if (i == 0) {
            const __m128 p = _mm_max_ps(power_pairs(_mm_loadu_ps(R + 2 * k)), eps);
            r = _mm_mul_ps(p, rsqrt_estimate_ps(p));
            _mm_storeu_ps(R + 2 * k, r);  // both floats of each bin hold the magnitude
        } else {
            r = _mm_loadu_ps(R + 2 * k);
        }
        const __m128 v = _mm_loadu_ps(P + 2 * k);
        // The floor on the power keeps m near 1e-5 or above, so an empty bin causes no division by
        // zero.
        const __m128 p = _mm_max_ps(power_pairs(v), eps);
        const __m128 m = _mm_mul_ps(p, rsqrt_estimate_ps(p));
        const __m128 target = _mm_max_ps(_mm_max_ps(zero, _mm_sub_ps(r, ov)), _mm_sub_ps(m, dv));
        _mm_storeu_ps(P + 2 * k, _mm_mul_ps(v, _mm_mul_ps(target, rcp_estimate_ps(m))));
    }
}

// R stays complex here and its magnitudes are recomputed on each call, so no pass index is needed.
void spectral_shrink_scalar(float* P, int L, const float* R, float d, float o) {
    for (int k = 1; k <= L / 2; ++k) {
        const float rr = std::sqrt(R[2 * k] * R[2 * k] + R[2 * k + 1] * R[2 * k + 1]) + 1e-10f;
        float* b = P + 2 * k;
        const float m = std::sqrt(b[0] * b[0] + b[1] * b[1]) + 1e-10f;
        const float target = std::max({0.0f, rr - o, m - d});
        const float g = target / m;
        b[0] *= g;
        b[1] *= g;
    }
}

DequantizerChannel::DequantizerChannel() {
    std::fill(std::begin(reference_spectrum), std::end(reference_spectrum), -1.0f);
    std::fill(std::begin(estimate_spectrum), std::end(estimate_spectrum), -1.0f);
    std::memset(segment_output, 0, sizeof segment_output);
    sub_window_sums[0] = make_sub_window(sub_window256, 256);
    sub_window_sums[1] = make_sub_window(sub_window512, 512);
    sub_window_sums[2] = make_sub_window(sub_window1024, 1024);
    std::memset(segment_weights, 0, sizeof segment_weights);
    std::memset(segment_sums, 0, sizeof segment_sums);
    // No transform size equals -1, so the first Pass of each sub-size builds its weights.
    for (int s = 0; s < kDequantSubSizes; ++s) {
        cache_size[s] = -1;
        cache_first[s] = -1.0f;
    }
    std::memset(&frames, 0, sizeof frames);
}

void DequantizerChannel::SetFftOrder(int order) {
    fft_order = std::clamp(order, 1, kDequantMaxOrder);
    fft_size = 1 << fft_order;
}

const float* DequantizerChannel::SubWindow(int h) const {
    return h == 8 ? sub_window256 : h == 9 ? sub_window512 : sub_window1024;
}

void DequantizerChannel::DequantizeFrame(int order, int L, const float* x, float* y, int K, float B, float Q,
                                         const float* w) {
    const FftSpec* setup = plan_of(order);
    if (!setup || L != (1 << order) || L > kDequantMaxLength) {
        std::memmove(y, x, sizeof(float) * size_t(L > 0 && L <= kDequantMaxLength ? L : 0));
        return;
    }
    float* R = reference_spectrum;
    float* P = estimate_spectrum;
    std::memcpy(R, x, sizeof(float) * size_t(L));
    fft_forward_inplace(setup, R, nullptr);
    R[L + 2] = R[L + 3] = 0.0f;  // the bin past Nyquist that the four-wide shrink touches
    std::memcpy(P, R, sizeof(float) * size_t(L + 4));
    // With Q = 65536, B = 1024 and maxReduction = 2 this is 32 * 0.25 * 2 = 16.
    const float o = std::sqrt(std::max(B, 0.0f)) * 16384.0f / Q * maxReduction;
    const float f = o * startShare;
    float g = 1.0f;
    // Half a quantisation step on a 65536-wide sample scale: 0.5 at 16 bits, 128 at 8 bits.
    const float h = 32768.0f / Q;
    // Read once per frame: the vector form overwrites R with magnitudes, so switching between
    // passes would make the scalar form misread them.
    const bool vector = sse2_enabled.load(std::memory_order_relaxed);
    for (int i = 0; i <= K; ++i) {
        if (vector)
            spectral_shrink(P, L, i, R, g * f, o);
        else
            spectral_shrink_scalar(P, L, R, g * f, o);
        fft_inverse_inplace(setup, P, nullptr);
        for (int j = 0; j < L; ++j) y[j] = std::max(std::min(x[j] + w[j] * h, P[j]), x[j] - w[j] * h);
        // K + 1 shrinks run in all, and leaving here makes the clamped samples the final y.
        if (i == K) break;
        std::memcpy(P, y, sizeof(float) * size_t(L));
        fft_forward_inplace(setup, P, nullptr);
        P[L + 2] = P[L + 3] = 0.0f;
        g *= stepReduction;
    }
}

void DequantizerChannel::Pass(int h, float* segment, const float* input, float* output, int K, float* work, float Q,
                              float& m) {
    const int N = fft_size;
    const int t = 1 << h, v = t / 2;
    const float* r = SubWindow(h);
    const int s = h - 8;
    const bool rebuild = cache_size[s] != N || cache_first[s] != window[0];
    if (rebuild) {
        cache_size[s] = N;
        cache_first[s] = window[0];
    }
    int seg = 0;
    // Gives 2N / t - 1 sub-frames, such as 7 for N = 4096 and t = 1024, as far as the cache has
    // rows for their weights.
    for (int index = 0; index <= N - t && seg < kDequantSegmentCache; index += v, ++seg) {
        const bool head = index > 0, tail = index < N - t;
        windowed_copy(segment, input + index, t, v, head, tail, r);
        float* weights = segment_weights[s][seg];
        if (rebuild) {
            float sum = 0.0f;
            for (int k = 0; k < t; ++k) {
                // The outer halves of the first and last sub-frame have no neighbour to overlap,
                // so their weight is the block window alone.
                const bool alone = (k < v && !head) || (k >= v && !tail);
                weights[k] = alone ? window[index + k] : window[index + k] * r[k];
                sum += weights[k];
            }
            segment_sums[s][seg] = sum;
        }
        DequantizeFrame(h, t, segment, segment_output, K, segment_sums[s][seg], Q, weights);
        overlap_add_copy(segment_output, work + index, t, v, head, tail, r);
    }
    if (t < N && seg > 0) {
        // The merge may not write over its inputs; segment_output is free by now because the
        // sub-frames are already summed in work.
        declip_fft_frames(&frames, N, output, work, segment_output, sub_window256, m, nullptr);
        // Only a merge doubles m. Starting from 4, the caps are 4, 8 and 16 for 1024, 512 and 256,
        // but N = 512 skips the two larger sizes and merges 256 at 4.
        m *= 2.0f;
        std::memcpy(output, segment_output, sizeof(float) * size_t(N));
    }
}

void DequantizerChannel::Dequantize(float* segment, const float* input, float* output, int K, float* work) {
    const int N = fft_size;
    if (!window || N > kDequantMaxLength) {
        std::memmove(output, input, sizeof(float) * size_t(N));
        return;
    }
    const float Q = std::max(1.0f, std::exp2(bits));
    DequantizeFrame(fft_order, N, input, output, K, windowSum, Q, window);
    if (sizes == 1) {
        float m = 2.5f;
        Pass(9, segment, input, output, K, work, Q, m);
    } else if (sizes >= 2) {
        float m = 4.0f;
        for (int h = 10; h >= 8; --h) Pass(h, segment, input, output, K, work, Q, m);
    }
    // The short-time merges can move a sample out of its quantisation cell again: the result is
    // put back into the cell, so that no output sample lies further from its input than half a
    // step times the window.
    if (sizes >= 1) {
        // With sizes at 0 this step is not needed, as DequantizeFrame has already clamped to the
        // same bound.
        const float h = 32768.0f / Q;
        for (int j = 0; j < N; ++j)
            output[j] = std::max(std::min(input[j] + window[j] * h, output[j]), input[j] - window[j] * h);
    }
}
