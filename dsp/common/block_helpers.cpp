/*
 * Moves samples and spectra between separate-channel and interleaved stereo layouts, applies
 * overlap windows, and scales bins by gain tables or geometric tapers. The work is written twice,
 * as plain loops and as SSE2 loops that finish with a scalar remainder, and the unqualified
 * functions near the end choose one form per call from the sse2_enabled flag. That flag is the
 * only shared state read here; everything else arrives through the arguments. The last function
 * joins the pieces to the FFT: it takes two channel buffers to spectra, tapers both with the same
 * gains and brings them back to samples.
 */
#include "dsp/common/block_helpers.h"

#include <emmintrin.h>

#include <atomic>
#include <cstring>

#include "dsp/common/audio.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace block_scalar {

void interleave2(const float* left, const float* right, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
}

void deinterleave2(float* left, float* right, const float* pairs, int n) {
    for (int i = 0; i < n; ++i) {
        left[i] = pairs[2 * i];
        right[i] = pairs[2 * i + 1];
    }
}

// The loop bound is inclusive because bin n/2, the Nyquist bin, is stored too. With n = 8 it runs
// over bins 0 to 4, reading 20 stereo floats and writing 10 floats to each channel, two more than
// the 8 samples.
void split_stereo_spectrum(float* left, float* right, const float* stereo, int n) {
    for (int k = 0; k <= n / 2; ++k) {
        left[2 * k] = stereo[4 * k];
        left[2 * k + 1] = stereo[4 * k + 1];
        right[2 * k] = stereo[4 * k + 2];
        right[2 * k + 1] = stereo[4 * k + 3];
    }
}

void merge_stereo_spectrum(const float* left, const float* right, float* stereo, int n) {
    for (int k = 0; k <= n / 2; ++k) {
        stereo[4 * k] = left[2 * k];
        stereo[4 * k + 1] = left[2 * k + 1];
        stereo[4 * k + 2] = right[2 * k];
        stereo[4 * k + 3] = right[2 * k + 1];
    }
}

namespace {
// Once a is held to 0 .. n, the head [0, a) and the tail [n - a, n) both stay inside the buffer.
// They may still overlap: n = 8 with a = 6 gives a head of 0 to 5, an empty middle and a tail of 2
// to 7.
inline int hold_overlap(int n, int a) { return a < 0 ? 0 : (a > n ? n : a); }
}  // namespace

// The window is indexed by position in the frame, so a windowed tail reads window[n - a] to
// window[n - 1] and the table must then hold n values, not a. With head and tail both false the
// window is not read at all. When a exceeds n / 2 the tail runs last and overwrites the shared
// elements from source, so for n = 8 and a = 6 only elements 0 and 1 keep the head's sum.
void overlap_add_copy(const float* source, float* destination, int n, int a, bool head, bool tail,
                      const float* window) {
    if (n <= 0) return;
    a = hold_overlap(n, a);
    for (int i = 0; i < a; ++i) destination[i] = head ? destination[i] + source[i] * window[i] : source[i];
    for (int i = a; i < n - a; ++i) destination[i] = source[i];
    for (int i = n - a; i < n; ++i) destination[i] = tail ? source[i] * window[i] : source[i];
}

void windowed_copy(float* destination, const float* source, int n, int a, bool head, bool tail,
                   const float* window) {
    if (n <= 0) return;
    a = hold_overlap(n, a);
    for (int i = 0; i < a; ++i) destination[i] = head ? source[i] * window[i] : source[i];
    for (int i = a; i < n - a; ++i) destination[i] = source[i];
    for (int i = n - a; i < n; ++i) destination[i] = tail ? source[i] * window[i] : source[i];
}

// The gain is applied before it is advanced, so bin k gets g times c to the power k - start. With
// start = 2, end = 4, g = 1 and c = 0.5, bins 2, 3 and 4 are scaled by 1, 0.5 and 0.25.
void spectrum_taper(int end, float* spectrum, int start, float g, float c) {
    for (int k = start; k <= end; ++k) {
        spectrum[2 * k] *= g;
        spectrum[2 * k + 1] *= g;
        g *= c;
    }
}

void spectrum_pair_taper(int end, float* a, float* b, int start, float g, float c) {
    for (int k = start; k <= end; ++k) {
        a[2 * k] *= g;
        a[2 * k + 1] *= g;
        b[2 * k] *= g;
        b[2 * k + 1] *= g;
        g *= c;
    }
}

// Here n is the index of the last bin, not a count, so gains must hold n + 1 values and spectrum
// 2n + 2 floats.
void spectrum_apply_gains(int n, const float* gains, float* spectrum) {
    for (int k = 0; k <= n; ++k) {
        spectrum[2 * k] *= gains[k];
        spectrum[2 * k + 1] *= gains[k];
    }
}

void copy_stereo_bins(int n, float* destination, const float* source) {
    for (int i = 0; i < 4 * n; ++i) destination[i] = source[i];
}

// The destination needs room for n + 1 bins. With n = 0 nothing is copied but bin 0 is still
// cleared.
void copy_stereo_bins_clear_next(int n, float* destination, const float* source) {
    if (n < 0) return;
    copy_stereo_bins(n, destination, source);
    for (int i = 4 * n; i < 4 * n + 4; ++i) destination[i] = 0.0f;
}

void copy_vec4_blocks(int a, float* destination, const float* source) {
    if (a < 0) return;
    copy_stereo_bins(a + 1, destination, source);
}

}  // namespace block_scalar

namespace block_vector {

void interleave2(const float* left, const float* right, float* out, int n) {
    int i = 0;
    // The bound i + 4 <= n keeps each four-float load inside the channels; with n = 6 one vector
    // step covers pairs 0 to 3 and the scalar loop does 4 and 5. The low unpack gives l0 r0 l1 r1
    // and the high one l2 r2 l3 r3.
    for (; i + 4 <= n; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(l, r));
    }
    for (; i < n; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
}

void deinterleave2(float* left, float* right, const float* pairs, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 p0 = _mm_loadu_ps(pairs + 2 * i);
        const __m128 p1 = _mm_loadu_ps(pairs + 2 * i + 4);
        // This mask takes elements 0 and 2 of p0 and then of p1, which are the four left samples
        // in order; the next one takes elements 1 and 3, the right samples.
        _mm_storeu_ps(left + i, _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; i < n; ++i) {
        left[i] = pairs[2 * i];
        right[i] = pairs[2 * i + 1];
    }
}

void split_stereo_spectrum(float* left, float* right, const float* stereo, int n) {
    // For a power of two n of at least 4 this count is odd, so the Nyquist bin falls to the scalar
    // loop: n = 8 gives 5 bins, done as 0-1, 2-3 and then 4 alone.
    const int bins = n / 2 + 1;
    int k = 0;
    for (; k + 2 <= bins; k += 2) {
        const __m128 s0 = _mm_loadu_ps(stereo + 4 * k);
        const __m128 s1 = _mm_loadu_ps(stereo + 4 * k + 4);
        _mm_storeu_ps(left + 2 * k, _mm_movelh_ps(s0, s1));
        // movehl puts the upper half of its second operand first, so s0 is passed second to keep
        // bin k ahead of bin k + 1.
        _mm_storeu_ps(right + 2 * k, _mm_movehl_ps(s1, s0));
    }
    for (; k < bins; ++k) {
        left[2 * k] = stereo[4 * k];
        left[2 * k + 1] = stereo[4 * k + 1];
        right[2 * k] = stereo[4 * k + 2];
        right[2 * k + 1] = stereo[4 * k + 3];
    }
}

void merge_stereo_spectrum(const float* left, const float* right, float* stereo, int n) {
    const int bins = n / 2 + 1;
    int k = 0;
    for (; k + 2 <= bins; k += 2) {
        const __m128 l = _mm_loadu_ps(left + 2 * k);
        const __m128 r = _mm_loadu_ps(right + 2 * k);
        _mm_storeu_ps(stereo + 4 * k, _mm_movelh_ps(l, r));
        // The operands are swapped for the same reason as in the split: the result must be left
        // then right of bin k + 1.
        _mm_storeu_ps(stereo + 4 * k + 4, _mm_movehl_ps(r, l));
    }
    for (; k < bins; ++k) {
        stereo[4 * k] = left[2 * k];
        stereo[4 * k + 1] = left[2 * k + 1];
        stereo[4 * k + 2] = right[2 * k];
        stereo[4 * k + 3] = right[2 * k + 1];
    }
}

namespace {

// An empty or reversed range does nothing, which the callers rely on when the overlap is more than
// half the frame and the middle range runs from a down to n - a.
inline void copy_range(float* d, const float* s, int from, int to) {
    int i = from;
    for (; i + 4 <= to; i += 4) _mm_storeu_ps(d + i, _mm_loadu_ps(s + i));
    for (; i < to; ++i) d[i] = s[i];
}

inline void multiply_range(float* d, const float* s, const float* w, int from, int to) {
    int i = from;
    for (; i + 4 <= to; i += 4) _mm_storeu_ps(d + i, _mm_mul_ps(_mm_loadu_ps(s + i), _mm_loadu_ps(w + i)));
    for (; i < to; ++i) d[i] = s[i] * w[i];
}

inline void add_product_range(float* d, const float* s, const float* w, int from, int to) {
    int i = from;
    for (; i + 4 <= to; i += 4)
        _mm_storeu_ps(d + i, _mm_add_ps(_mm_loadu_ps(d + i), _mm_mul_ps(_mm_loadu_ps(s + i), _mm_loadu_ps(w + i))));
    for (; i < to; ++i) d[i] = d[i] + s[i] * w[i];
}

inline int hold_overlap(int n, int a) { return a < 0 ? 0 : (a > n ? n : a); }

// Bins start .. end of up to two spectra (b may be null) with gains g, g c, g c^2, ...: two bins
// per step with the gains (g, g c), both multiplied by c^2 per step; a single bin first when the
// start bin is odd, and a single bin last when one is left.
inline void taper(int end, float* a, float* b, int start, float g, float c) {
    if (start > end) return;
    int k = start;
    // Taking an odd start bin alone leaves k even, so every later pair starts at a multiple of
    // four floats. For start = 3 and end = 8, bin 3 gets g, the pairs 4-5 and 6-7 get g c to g
    // c^4, and bin 8 is left for the end with g c^5.
    if (k & 1) {
        a[2 * k] *= g;
        a[2 * k + 1] *= g;
        if (b) {
            b[2 * k] *= g;
            b[2 * k + 1] *= g;
        }
        g *= c;
        ++k;
    }
    // Each gain fills two lanes because the real and imaginary parts of a bin share it.
    __m128 gv = _mm_setr_ps(g, g, g * c, g * c);
    const __m128 c2 = _mm_set1_ps(c * c);
    for (; k + 1 <= end; k += 2) {
        _mm_storeu_ps(a + 2 * k, _mm_mul_ps(_mm_loadu_ps(a + 2 * k), gv));
        if (b) _mm_storeu_ps(b + 2 * k, _mm_mul_ps(_mm_loadu_ps(b + 2 * k), gv));
        gv = _mm_mul_ps(gv, c2);
    }
    // The vector was already advanced after the last pair, so its lowest lane holds the gain for
    // this remaining bin.
    if (k <= end) {
        const float last = _mm_cvtss_f32(gv);
        a[2 * k] *= last;
        a[2 * k + 1] *= last;
        if (b) {
            b[2 * k] *= last;
            b[2 * k + 1] *= last;
        }
    }
}

}  // namespace

void overlap_add_copy(const float* source, float* destination, int n, int a, bool head, bool tail,
                      const float* window) {
    if (n <= 0) return;
    a = hold_overlap(n, a);
    // The head, middle, tail order matches the scalar form and must stay, since it decides which
    // result survives where head and tail overlap.
    if (head) add_product_range(destination, source, window, 0, a);
    else copy_range(destination, source, 0, a);
    copy_range(destination, source, a, n - a);
    if (tail) multiply_range(destination, source, window, n - a, n);
    else copy_range(destination, source, n - a, n);
}

// Source and destination may be the same buffer, because each step loads before it stores. With a
// up to n / 2 each element is then windowed at most once.
void windowed_copy(float* destination, const float* source, int n, int a, bool head, bool tail,
                   const float* window) {
    if (n <= 0) return;
    a = hold_overlap(n, a);
    if (head) multiply_range(destination, source, window, 0, a);
    else copy_range(destination, source, 0, a);
    copy_range(destination, source, a, n - a);
    if (tail) multiply_range(destination, source, window, n - a, n);
    else copy_range(destination, source, n - a, n);
}

void spectrum_taper(int end, float* spectrum, int start, float g, float c) {
    taper(end, spectrum, nullptr, start, g, c);
}

void spectrum_pair_taper(int end, float* a, float* b, int start, float g, float c) { taper(end, a, b, start, g, c); }

void spectrum_apply_gains(int n, const float* gains, float* spectrum) {
    const int bins = n + 1;
    int k = 0;
    for (; k + 4 <= bins; k += 4) {
        const __m128 g = _mm_loadu_ps(gains + k);
        float* s = spectrum + 2 * k;
        // Unpacking g with itself doubles each gain, giving g0 g0 g1 g1 here and g2 g2 g3 g3
        // below, to match the (re, im) pairs.
        _mm_storeu_ps(s, _mm_mul_ps(_mm_loadu_ps(s), _mm_unpacklo_ps(g, g)));
        _mm_storeu_ps(s + 4, _mm_mul_ps(_mm_loadu_ps(s + 4), _mm_unpackhi_ps(g, g)));
    }
    for (; k < bins; ++k) {
        spectrum[2 * k] *= gains[k];
        spectrum[2 * k + 1] *= gains[k];
    }
}

void copy_stereo_bins(int n, float* destination, const float* source) {
    // The test also keeps a negative n from turning into a huge size_t byte count.
    if (n > 0) std::memmove(destination, source, sizeof(float) * 4 * size_t(n));
}

void copy_stereo_bins_clear_next(int n, float* destination, const float* source) {
    // This return has to come before the clear, which for a negative n would write ahead of the
    // buffer.
    if (n < 0) return;
    copy_stereo_bins(n, destination, source);
    std::memset(destination + 4 * size_t(n), 0, sizeof(float) * 4);
}

void copy_vec4_blocks(int a, float* destination, const float* source) {
    if (a < 0) return;
    copy_stereo_bins(a + 1, destination, source);
}

}  // namespace block_vector

namespace {
// Relaxed order is enough because the flag publishes no other data, and both forms use the same
// layouts, so a change between two calls does no harm.
inline bool vector_form() { return sse2_enabled.load(std::memory_order_relaxed); }
}  // namespace

// args is a parenthesised list, so pasting it after the qualified name forms the call. The flag is
// read once per call, and one call never mixes the two forms.
#define ORLAVEX_DISPATCH(name, params, args) \
    void name params {                       \
        if (vector_form()) block_vector::name args; \
        else block_scalar::name args;        \
    }

ORLAVEX_DISPATCH(interleave2, (const float* left, const float* right, float* out, int n), (left, right, out, n))
ORLAVEX_DISPATCH(deinterleave2, (float* left, float* right, const float* pairs, int n), (left, right, pairs, n))
ORLAVEX_DISPATCH(split_stereo_spectrum, (float* left, float* right, const float* stereo, int n),
                 (left, right, stereo, n))
ORLAVEX_DISPATCH(merge_stereo_spectrum, (const float* left, const float* right, float* stereo, int n),
                 (left, right, stereo, n))
ORLAVEX_DISPATCH(overlap_add_copy,
                 (const float* source, float* destination, int n, int a, bool head, bool tail, const float* window),
                 (source, destination, n, a, head, tail, window))
ORLAVEX_DISPATCH(windowed_copy,
                 (float* destination, const float* source, int n, int a, bool head, bool tail, const float* window),
                 (destination, source, n, a, head, tail, window))
ORLAVEX_DISPATCH(spectrum_taper, (int end, float* spectrum, int start, float g, float c), (end, spectrum, start, g, c))
ORLAVEX_DISPATCH(spectrum_pair_taper, (int end, float* a, float* b, int start, float g, float c),
                 (end, a, b, start, g, c))
ORLAVEX_DISPATCH(spectrum_apply_gains, (int n, const float* gains, float* spectrum), (n, gains, spectrum))
ORLAVEX_DISPATCH(copy_stereo_bins, (int n, float* destination, const float* source), (n, destination, source))
ORLAVEX_DISPATCH(copy_stereo_bins_clear_next, (int n, float* destination, const float* source),
                 (n, destination, source))
ORLAVEX_DISPATCH(copy_vec4_blocks, (int a, float* destination, const float* source), (a, destination, source))

#undef ORLAVEX_DISPATCH

void spectrum_apply_gains_exact(int n, const float* gains, float* bins) {
    // Naming the vector form directly bypasses the flag, so the processor must support these
    // instructions even when the flag is off.
    block_vector::spectrum_apply_gains(n, gains, bins);
}

// Each buffer needs 2^fft_order + 2 floats, as the spectrum replaces the samples in place. Bins
// below start keep their values, bin start is scaled by g, and the taper ends at half_size, the
// Nyquist bin: order 13 means 8192 samples and a last bin of 4096. fft_order and half_size must
// therefore agree, as the block's order setters ensure.
void spectral_pair_filter(Audio* block, float* a, float* b, int start, float g, float c) {
    if (!block || !a || !b) return;
    const int order = block->fft_order;
    // The range test must come before the table lookup, which uses order - 1 as its index.
    if (order < kFftMinOrder || order > kFftMaxOrder) return;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    if (fft_forward_inplace(plan, a, block->fft_work) != kFftOk) return;
    if (fft_forward_inplace(plan, b, block->fft_work) != kFftOk) {
        // By now a holds a spectrum, so it is transformed back, to within rounding, before giving
        // up; otherwise the caller would get bins where it expects samples.
        fft_inverse_inplace(plan, a, block->fft_work);
        return;
    }
    spectrum_pair_taper(block->half_size, a, b, start, g, c);
    fft_inverse_inplace(plan, a, block->fft_work);
    fft_inverse_inplace(plan, b, block->fft_work);
}
