// The clipper block's stereo side limiter: the side (L - R) of the clipped pair held, at four
// times the rate, within a bound that falls as the mid (L + R) rises, then each channel filtered
// back toward its unlimited frame in short blocks; seven rounds, the last one only measuring.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kStride = 4224;
constexpr float kRatioFloor = 1.0152284f;

// Four-times upsampling of x (2^order samples) in place: the bins padded with zeros. The
// result is at a quarter of the level.
void upsample(float* x, int order, void* work) {
    const int N = 1 << order;
    fft_forward_inplace(fft_specs[order - 1], x, work);
    std::fill(x + N + 2, x + 4 * N + 2, 0.0f);
    fft_inverse_inplace(fft_specs[order + 1], x, work);
}

void downsample(float* x, int order, void* work) {
    fft_forward_inplace(fft_specs[order + 1], x, work);
    fft_inverse_inplace(fft_specs[order - 1], x, work);
}

}  // namespace

float side_limit_iteration(float* L, float* R, int n4, const float* tail_window, const float* frame_window,
                           float scale, int t) {
    const float a = scale, a2 = 0.98039216f * scale;
    float a_max = 0.0f;
    for (int i = 0; i < n4; ++i) {
        const float l = L[i], r = R[i];
        const float w = tail_window[i / 4] * (1.0f / 8192.0f);
        const float m = std::min(std::fabs(l + r) * w, 2.0f) * a;
        const float h = m < 0.3535f ? 0.990099f * 0.70710677f * m + 0.34412062f : std::sqrt(0.990099f * m);
        const float allowed = (2.0f - 1.277f * h) * 0.85f;
        const float d = std::fabs(a2 * (l - r) * w);
        a_max = std::max(a_max, d / allowed);
        if (t >= 6) continue;
        float nl = l, nr = r;
        if (d > allowed) {
            float c = allowed / d;
            if (t >= 3) c = std::pow(c, float(t - 1));
            nl = ((l + r) + c * (l - r)) * 0.5f;
            nr = ((l + r) - c * (l - r)) * 0.5f;
        }
        const float lim = 8192.0f * frame_window[i / 4];
        L[i] = std::clamp(nl, -lim, lim);
        R[i] = std::clamp(nr, -lim, lim);
    }
    return a_max;
}

void side_limit_output(const float* L, const float* R, float* out0, float* out1, int n, float a_max) {
    const float g = a_max > kRatioFloor ? kRatioFloor / a_max : 1.0f;
    for (int i = 0; i < n; ++i) {
        const float s = L[i] + R[i], d = L[i] - R[i];
        out0[i] = (s + g * d) * 0.5f;
        out1[i] = (s - g * d) * 0.5f;
    }
}

void Clip::StereoSideLimit(ChainContext* context, int shortOrder, int shortLength) {
    Clip1Ch* ch[2] = {channel_engines[0].get(), channel_engines[1].get()};
    auto* pool = static_cast<ScratchPool*>(context->scratchPool);
    const ChainWindows* windows = context->chainWindows;
    if (!ch[0] || !ch[1] || !pool || !windows || !scratch_out) return;
    const int N = ch[0]->frame_length, order = ch[0]->fft_order;
    if (order < 4 || order + 2 > kFftMaxOrder || !fft_specs[order - 1] || !fft_specs[order + 1]) return;

    // 1. The unprocessed pair.
    scratch_stereo = claim_ss(pool);
    if (!scratch_stereo) return;

    // 2. The short blocks' window is kept by the channels' block filter with its own key; the
    // block records the size it runs with.
    stereo_window_size = shortLength;
    stereo_window_half = shortLength / 2;

    // 3. Copies.
    const size_t bytes = sizeof(float) * size_t(N);
    std::memcpy(scratch_stereo, scratch_out, bytes);
    std::memcpy(scratch_stereo + kStride, scratch_out + kStride, bytes);
    std::memcpy(stereo_left, scratch_out, bytes);
    std::memcpy(stereo_right, scratch_out + kStride, bytes);

    // 4. Seven rounds. The tail window weighs the windowed frame back to the signal's level; the
    // frame window shapes the per-sample ceiling. Names in the chain's window set:
    //   tail_window = reciprocal, frame_window = window.
    float* bins_area = column_bins ? column_bins : scratch_stereo + 2 * kStride;
    float a_max = 0.0f;
    for (int t = 0; t < 7; ++t) {
        for (int c = 0; c < 2; ++c) std::memcpy(ch[c]->clip_frame, scratch_stereo + c * kStride, bytes);
        upsample(stereo_left, order, ch[0]->fft_work);
        upsample(stereo_right, order, ch[1]->fft_work);
        a_max = side_limit_iteration(stereo_left, stereo_right, 4 * N, windows->reciprocal, windows->window,
                                     inputs.stereo_limit_scale, t);
        downsample(stereo_left, order, ch[0]->fft_work);
        downsample(stereo_right, order, ch[1]->fft_work);
        const int half = shortLength / 2;
        ch[0]->FilterBlocks(bins_area, shortOrder, shortLength, half, stereo_left, ch[0]->clip_frame, t == 0);
        ch[1]->FilterBlocks(bins_area, shortOrder, shortLength, half, stereo_right, ch[1]->clip_frame, t == 0);
    }

    // 5. Output, with the side scaled by the last measure.
    side_limit_output(stereo_left, stereo_right, scratch_out, scratch_out + kStride, N, a_max);

    // 6.
    release_ss(pool, scratch_stereo);
    scratch_stereo = nullptr;
}
