// The output delay's frame step (ChannelDelay<true>).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/kernels/chain_windows.h"

namespace {

// The delay in samples: |seconds| x rate truncated, at most the cap; not a number gives 0.
int delay_samples(const ChannelDelaySettings* settings, float rate, int cap) {
    if (!settings) return 0;
    const double d = std::fabs(double(settings->delay)) * double(rate);
    if (!(d >= 1.0)) return 0;
    if (d >= double(cap)) return cap;
    return static_cast<int>(d);
}

}  // namespace

// Names of the context's window arrays in this step:
//   window_ratio     = analysis   (the overlap-add weight of an incoming frame)
//   tail_window      = reciprocal (1 / window: the estimate of a sample the next frame completes)
//   wide_tail_window = tail_exact (1 / the overlap-add sum so far, past the complete samples)
//   frame_window     = window     (the frame's output window)
template <>
void ChannelDelay<true>::Process(ChainContext* context, float* samples, int channels, uint8_t& /*flag*/) {
    if (!context) return;
    sample_rate = context->sampleRate;
    const int N = context->frameSize;
    const int M = context->overlap;
    const int H = N - M;
    if (H != hop_cache[0]) {
        hop_cache[0] = H;
        if (N > 0)
            for (auto& tail : overlap_buffer) std::memset(tail, 0, sizeof(float) * size_t(std::min(N, kOverlapFloats)));
    }
    const ChainWindows* w = context->chainWindows;
    const bool runs = N > 0 && N <= kOverlapFloats && M >= 0 && M < N && samples && lines[0] && w &&
                      N <= w->capacity;
    if (runs) {
        const int D = delay_samples(settings, sample_rate, kMaxDelay);
        const float* ratio = w->analysis;
        const float* tail = w->reciprocal;
        const float* wide_tail = w->tail_exact;
        const float* window = w->window;
        const bool wide = 2 * M > N;
        const int K = wide ? std::max(M, H) : M;
        const int n = std::min(std::max(channels, 0), kLines);
        for (int c = 0; c < n; ++c) {
            float* x = samples + size_t(c) * kOverlapFloats;
            float* ring = lines[c];
            float* t = overlap_buffer[c];
            int p = write_position;
            for (int j = 0; j < N; ++j, p = (p + 1) & kMask) {
                const float in = x[j] * ratio[j];
                float v;
                if (!wide) {
                    if (j < M) {
                        v = in + t[H + j];
                    } else {
                        t[j] = in;
                        v = x[j] * tail[j];
                    }
                } else {
                    const float s = j < K ? in + t[H + j] : in;
                    t[j] = s;
                    v = s * wide_tail[j];
                }
                ring[p] = v;
                x[j] = ring[(p - D) & kMask] * window[j];
            }
        }
        if (n > 0) lines_written = 1;
    }
    write_position = (write_position + H) & kMask;
}
