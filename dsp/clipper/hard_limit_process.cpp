// The hard limiter's frame step: peak gains in channel or multiplex mode, the two-sided rise
// limit and the application to the channels (and to the multiplex block's extra signal).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/hard_limit.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/sse_lanes.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"

namespace {

constexpr int kChannelStride = 4224;
constexpr float kCeiling = 32768.0f;

// The upsampler can carry a frame of 2^order samples to 2^destination (its row 0 holds both).
bool can_upsample(const OutputFilter* f, int order, int destination) {
    return f && f->rowCount >= 1 && f->rowSpectrum && order >= kFftMinOrder && destination <= kFftMaxOrder &&
           (int64_t(1) << destination) + 2 <= f->rowFloats;
}

// Per-sample gains of one channel: 1.0 inside the ceiling, 32768 / D outside; four samples at a
// time (exact division, so the result is the same as one sample at a time).
inline __m128 gain_of(__m128 P, __m128 Q) {
    const __m128 ceiling = _mm_set1_ps(kCeiling);
    const __m128 below = _mm_cmple_ps(Q, _mm_set1_ps(-kCeiling));
    const __m128 excess = _mm_and_ps(below, _mm_sub_ps(_mm_set1_ps(-kCeiling), Q));
    return _mm_div_ps(ceiling, _mm_add_ps(P, excess));
}

inline float gain_of(float P, float Q) {
    const float D = Q <= -kCeiling ? P + (-kCeiling - Q) : P;
    return kCeiling / D;
}

void channel_gains(const float* x, const float* W, int n, float o, float u, float* gain) {
    const __m128 vo = _mm_set1_ps(o), vu = _mm_set1_ps(u), ceiling = _mm_set1_ps(kCeiling);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(x + j), _mm_loadu_ps(W + j));
        const __m128 P = _mm_max_ps(_mm_mul_ps(vo, v), ceiling);
        _mm_storeu_ps(gain + j, gain_of(P, _mm_mul_ps(vu, v)));
    }
    for (; j < n; ++j) {
        const float v = x[j] * W[j];
        gain[j] = gain_of(std::max(o * v, kCeiling), u * v);
    }
}

// The same from four oversampled values per sample (each at a quarter of the level).
void oversampled_gains(const float* up, const float* W, int n, float o, float u, float* gain) {
    const __m128 vo = _mm_set1_ps(o), vu = _mm_set1_ps(u), ceiling = _mm_set1_ps(kCeiling);
    const __m128 four = _mm_set1_ps(4.0f);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        // Rows: the four values of samples j .. j + 3; after the transpose, column k holds value k
        // of each sample.
        __m128 a = _mm_loadu_ps(up + 4 * j), b = _mm_loadu_ps(up + 4 * j + 4);
        __m128 c = _mm_loadu_ps(up + 4 * j + 8), d = _mm_loadu_ps(up + 4 * j + 12);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128 hi = _mm_mul_ps(four, _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d)));
        const __m128 lo = _mm_mul_ps(four, _mm_min_ps(_mm_min_ps(a, b), _mm_min_ps(c, d)));
        const __m128 w = _mm_loadu_ps(W + j);
        const __m128 P = _mm_max_ps(_mm_mul_ps(_mm_mul_ps(vo, w), hi), ceiling);
        _mm_storeu_ps(gain + j, gain_of(P, _mm_mul_ps(_mm_mul_ps(vu, w), lo)));
    }
    for (; j < n; ++j) {
        const float* q = up + 4 * j;
        const float hi = 4.0f * std::max(std::max(q[0], q[1]), std::max(q[2], q[3]));
        const float lo = 4.0f * std::min(std::min(q[0], q[1]), std::min(q[2], q[3]));
        gain[j] = gain_of(std::max(o * W[j] * hi, kCeiling), u * W[j] * lo);
    }
}

// Forward then backward pass over the curves (one or two, smoothed side by side): each gain
// rises by at most step[j] per sample in either direction.
template <int C>
void smooth(float* const* gain, const float* step, int n) {
    float g[C], h[C];
    for (int k = 0; k < C; ++k) g[k] = 1.0f;
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < C; ++k) {
            const float c = std::min(g[k] + step[j], gain[k][j]);
            gain[k][j] = std::min(g[k], c);
            g[k] = c;
        }
    }
    for (int k = 0; k < C; ++k) h[k] = 1.0f;
    for (int j = n - 1; j >= 0; --j) {
        for (int k = 0; k < C; ++k) {
            const float c = std::min(g[k] + step[j], gain[k][j]);
            gain[k][j] = std::min(h[k], c);
            h[k] = c;
            g[k] = c;
        }
    }
}

// Where the window nearly vanishes (the frame's ends) the rise step lets a gain rise at once;
// such gains neither take part in the hold nor receive it, as they did not constrain the curve
// before.
constexpr float kHoldStepLimit = 0.01f;

// The peak hold of one curve: gain[j] becomes the smallest gain within h samples of j, over the
// samples whose step is below kHoldStepLimit. source holds n + 2h floats. The window's minimum
// slides with a queue of the positions that can still become it (their values rising from the
// front), so each sample is looked at a few times instead of 2h + 1; the minimum is the same value.
void hold_minimum(float* gain, const float* step, int n, int h, float* source) {
    if (h < 1) return;
    h = std::min(h, HardLimit::kMaxHold);
    constexpr float kNone = 3.0e38f;
    for (int j = 0; j < h; ++j) source[j] = source[n + h + j] = kNone;
    for (int j = 0; j < n; ++j) source[h + j] = step[j] < kHoldStepLimit ? gain[j] : kNone;
    // The queue holds at most 2h + 1 positions; a ring of a power of two wraps with a mask.
    constexpr unsigned kQueue = 512;
    static_assert(kQueue >= 2 * HardLimit::kMaxHold + 2 && (kQueue & (kQueue - 1)) == 0);
    int queue[kQueue];
    unsigned front = 0, back = 0;  // positions queue[front & mask] .. queue[(back - 1) & mask]
    constexpr unsigned mask = kQueue - 1;
    auto add = [&](int i) {
        while (back > front && !(source[queue[(back - 1) & mask]] < source[i])) --back;
        queue[back++ & mask] = i;
    };
    for (int i = 0; i < 2 * h; ++i) add(i);
    for (int j = 0; j < n; ++j) {
        add(j + 2 * h);
        while (queue[front & mask] < j) ++front;
        if (step[j] < kHoldStepLimit) gain[j] = source[queue[front & mask]];
    }
}

}  // namespace

// A maximum (or minimum) of values and 0 is the same value in any order: the values that are not
// numbers are passed over (max_ps(q, m) keeps m, as std::max(m, q) does), and a zero result is
// +0 either way (both start from +0, and max_ps gives its second operand on equal zeros). So the
// sixteen values go as four vertical maxima of four lanes each and then across the lanes.
void hard_limit_composite_gains(const float* up, const float* W, int n, float o, float u, float ek, float* gain) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 vo = _mm_set1_ps(o), vu = _mm_set1_ps(u), vek = _mm_set1_ps(ek);
    const __m128 eight = _mm_set1_ps(8.0f), ceiling = _mm_set1_ps(kCeiling), negative = _mm_set1_ps(-kCeiling);
    const __m128 high = _mm_set1_ps(4096.0f), low = _mm_set1_ps(-4096.0f);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        __m128 top[4], bottom[4];
        for (int s = 0; s < 4; ++s) {
            const float* q = up + 16 * (j + s);
            __m128 t = zero, b = zero;
            for (int i = 0; i < 16; i += 4) {
                const __m128 v = _mm_loadu_ps(q + i);
                t = _mm_max_ps(v, t);
                b = _mm_min_ps(v, b);
            }
            top[s] = t;
            bottom[s] = b;
        }
        // Lane l of top[s] is a partial maximum of sample s: transposed, row r lane s holds it.
        _MM_TRANSPOSE4_PS(top[0], top[1], top[2], top[3]);
        _MM_TRANSPOSE4_PS(bottom[0], bottom[1], bottom[2], bottom[3]);
        const __m128 T = _mm_max_ps(_mm_max_ps(top[0], top[1]), _mm_max_ps(top[2], top[3]));
        const __m128 B = _mm_min_ps(_mm_min_ps(bottom[0], bottom[1]), _mm_min_ps(bottom[2], bottom[3]));
        const __m128 w = _mm_loadu_ps(W + j);
        const __m128 hi = _mm_mul_ps(_mm_mul_ps(T, vo), w);
        const __m128 lo = _mm_mul_ps(_mm_mul_ps(B, vu), w);
        const __m128 up_a = _mm_cmpge_ps(hi, high);
        const __m128 A = sse_lanes::Select(up_a, _mm_mul_ps(eight, hi), ceiling);
        const __m128 down = _mm_cmple_ps(lo, low);
        const __m128 Ad = _mm_add_ps(A, _mm_sub_ps(negative, _mm_mul_ps(eight, lo)));
        const __m128 D = sse_lanes::Select(down, Ad, A);
        _mm_storeu_ps(gain + j, _mm_div_ps(vek, D));
    }
    for (; j < n; ++j) {
        const float* q = up + 16 * j;
        float top = 0.0f, bottom = 0.0f;
        for (int i = 0; i < 16; ++i) {
            top = std::max(top, q[i]);
            bottom = std::min(bottom, q[i]);
        }
        const float hi = top * o * W[j];
        const float lo = bottom * u * W[j];
        const float A = hi >= 4096.0f ? 8.0f * hi : kCeiling;
        const float D = lo <= -4096.0f ? A + (-kCeiling - 8.0f * lo) : A;
        gain[j] = ek / D;
    }
}

void HardLimit::Process(void* arena, ChainContext* context, float* channels, OutputFilter* upsampler, int count,
                        bool composite, CompositeLink* mpx, uint8_t* direction) {
    AttachScratch(arena, fft_work);
    if (!context || !channels || !context->chainWindows || count < 1) return;
    const int n = context->frameSize;
    const int order = context->fftOrder;
    if (n < 1 || n > kMaxFrame || n != (1 << order) || n > context->chainWindows->capacity) return;
    if (count > 2) count = 2;
    rate = context->sampleRate;
    const float* analysis = context->chainWindows->analysis;
    const float* W = context->chainWindows->reciprocal;
    auto* pool = static_cast<ScratchPool*>(context->scratchPool);
    if (!pool || !analysis || !W) return;
    uint8_t own_direction = 0;
    if (!direction) direction = &own_direction;

    const float o = 1.0f / std::max(0.5f, positive_ceiling);
    const float u = 1.0f / std::max(0.5f, negative_ceiling);
    float m = 17.64f / std::max(1.0f, rate);
    // Without the multiplex block, or without room to oversample to 16 times, the channels are
    // limited instead of the multiplex.
    const bool multiplex = composite && mpx && can_upsample(upsampler, order, order + 4);

    float* curves = claim_ss(pool);
    if (!curves) return;
    float* gains[2] = {curves, curves + kChannelStride};
    float* first = history;
    float* second = history + kSecondBuffer;
    bool extra_used = false;
    uint8_t d = *direction;

    if (!multiplex) {
        if (mpx && mpx->ExtraUsed()) mpx->ClearExtraUsed();
        *direction = uint8_t(d ? 0 : 1);
        const bool up = oversample && can_upsample(upsampler, order, order + 2);
        for (int k = 0; k < count; ++k) {
            const int c = d ? count - 1 - k : k;
            const float* x = channels + c * kChannelStride;
            if (up) {
                upsampler->UpsampleByFft(arena, x, order, first, order + 2, 0);
                oversampled_gains(first, W, n, o, u, gains[c]);
            } else {
                channel_gains(x, W, n, o, u, gains[c]);
            }
        }
        d = *direction;
    } else {
        upsampler->UpsampleByFft(arena, channels, order, first, order + 2, 0);
        if (count == 2)
            upsampler->UpsampleByFft(arena, channels + kChannelStride, order, second, order + 2, 0);
        else
            std::memcpy(second, first, sizeof(float) * size_t(4 * n));
        mpx->CombineFrame(3, first, second, n, use_extra ? mpx->ExtraEnabled() : false);
        extra_used = mpx->ExtraUsed();
        upsampler->UpsampleByFft(arena, first, order + 2, first, order + 4, 0);
        const float e = std::exp(-0.00070024206f * std::sqrt(float(std::max(13 - order, 1))));
        if (order == 10) m *= 0.5f;
        else if (order > 10) m *= 0.25f;
        // One curve for both channels: the second is copied from it after the hold.
        hard_limit_composite_gains(first, W, n, o, u, e * kCeiling, gains[0]);
    }

    if (analysis[0] != cached_analysis0 || analysis[1] != cached_analysis1 || W[0] != cached_reciprocal0 ||
        m != cached_release || n != cached_frame) {
        cached_analysis0 = analysis[0];
        cached_analysis1 = analysis[1];
        cached_reciprocal0 = W[0];
        cached_release = m;
        cached_frame = n;
        for (int j = 0; j < n; ++j) {
            const float s = m * W[j] / analysis[j];
            // Where the window vanishes the gain may rise freely (a step of 2 lifts any gain to 1).
            release_step[j] = std::isfinite(s) && s >= 0.0f ? s : 2.0f;
        }
    }

    // The peak hold over half a millisecond either side (the multiplex mode's two curves are one).
    const int hold = std::clamp(int(std::lround(0.0005f * rate)), 0, kMaxHold);
    hold_minimum(gains[0], release_step, n, hold, hold_source);
    if (count == 2) {
        if (multiplex) std::memcpy(gains[1], gains[0], sizeof(float) * size_t(n));
        else hold_minimum(gains[1], release_step, n, hold, hold_source);
    }
    // The channels' curves are independent: both are smoothed in one pass (the order byte only
    // says which is visited first, which changes nothing in the result).
    *direction = uint8_t(d ? 0 : 1);
    if (count == 2) smooth<2>(gains, release_step, n);
    else smooth<1>(gains, release_step, n);
    for (int k = 0; k < count; ++k) {
        const int c = d ? count - 1 - k : k;
        float* g = gains[c];
        float* x = channels + c * kChannelStride;
        g[n] = g[n - 1];
        for (int j = 0; j < n; ++j) x[j] *= g[j];
    }
    // Both channels carry one curve in multiplex mode; the extra signal is scaled once with it.
    if (multiplex && extra_used) {
        const float* g = gains[d ? count - 1 : 0];
        float* s = mpx->ExtraSignal();
        for (int j = 0; s && j < n; ++j) {
            const float a = g[j], b = g[j + 1];
            s[4 * j] *= a;
            s[4 * j + 1] *= 0.75f * a + 0.25f * b;
            s[4 * j + 2] *= 0.5f * (a + b);
            s[4 * j + 3] *= 0.25f * a + 0.75f * b;
        }
    }
    release_ss(pool, curves);
}
