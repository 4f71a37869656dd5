// The hard limiter's frame step: peak gains in channel or multiplex mode, the two-sided rise
// limit and the application to the channels (and to the multiplex block's extra signal).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/hard_limit.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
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

// Per-sample gains of one channel: 1.0 inside the ceiling, 32768 / D outside.
void channel_gains(const float* x, const float* W, int n, float o, float u, float* gain) {
    for (int j = 0; j < n; ++j) {
        const float v = x[j] * W[j];
        const float P = std::max(o * v, kCeiling);
        const float Q = u * v;
        const float D = Q <= -kCeiling ? P + (-kCeiling - Q) : P;
        gain[j] = kCeiling / D;
    }
}

// The same from four oversampled values per sample (each at a quarter of the level).
void oversampled_gains(const float* up, const float* W, int n, float o, float u, float* gain) {
    for (int j = 0; j < n; ++j) {
        const float* q = up + 4 * j;
        const float hi = 4.0f * std::max(std::max(q[0], q[1]), std::max(q[2], q[3]));
        const float lo = 4.0f * std::min(std::min(q[0], q[1]), std::min(q[2], q[3]));
        const float P = std::max(o * W[j] * hi, kCeiling);
        const float Q = u * W[j] * lo;
        const float D = Q <= -kCeiling ? P + (-kCeiling - Q) : P;
        gain[j] = kCeiling / D;
    }
}

// Forward then backward pass: the gain rises by at most step[j] per sample in either direction.
void smooth(float* gain, const float* step, int n) {
    float g = 1.0f;
    for (int j = 0; j < n; ++j) {
        const float c = std::min(g + step[j], gain[j]);
        gain[j] = std::min(g, c);
        g = c;
    }
    float h = 1.0f;
    for (int j = n - 1; j >= 0; --j) {
        const float c = std::min(g + step[j], gain[j]);
        gain[j] = std::min(h, c);
        h = c;
        g = c;
    }
}

}  // namespace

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
        for (int j = 0; j < n; ++j) {
            const float* q = first + 16 * j;
            float top = 0.0f, bottom = 0.0f;
            for (int i = 0; i < 16; ++i) {
                top = std::max(top, q[i]);
                bottom = std::min(bottom, q[i]);
            }
            const float hi = top * o * W[j];
            const float lo = bottom * u * W[j];
            const float A = hi >= 4096.0f ? 8.0f * hi : kCeiling;
            const float D = lo <= -4096.0f ? A + (-kCeiling - 8.0f * lo) : A;
            gains[0][j] = gains[1][j] = e * kCeiling / D;
        }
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

    *direction = uint8_t(d ? 0 : 1);
    for (int k = 0; k < count; ++k) {
        const int c = d ? count - 1 - k : k;
        float* g = gains[c];
        float* x = channels + c * kChannelStride;
        smooth(g, release_step, n);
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
