// The one-channel delay (fake stereo): one channel of the chain's overlapping frames delayed
// against the other by up to 12,288 samples.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/kernels/chain_windows.h"

namespace {
constexpr int kRow = 4224;
}

template <>
void ChannelDelay<false>::Process(ChainContext* context, float* frame, int, uint8_t&) {
    if (!context || !frame || !settings || !lines[0]) return;
    sample_rate = context->sampleRate;
    const float s = settings->delay;
    const double want = std::fabs(double(s)) * double(sample_rate);
    // Truncated towards zero; anything under one sample (and a value that is not a number) is no delay.
    if (!(want >= 1.0)) return;
    const int d = want >= double(kMaxDelay) ? kMaxDelay : int(want);
    const ChainWindows* w = context->chainWindows;
    const int N = context->frameSize, O = context->overlap;
    const int H = N - O;
    if (!w || !w->window || !w->analysis || !w->inverse || !w->tail_exact || N <= 0 || N > kRow || N > w->capacity ||
        O < 0 || H <= 0)
        return;
    float* tail = overlap_buffer[0];
    if (H != hop_cache[0] || H != hop_cache[1]) {
        hop_cache[0] = hop_cache[1] = H;
        std::memset(tail, 0, sizeof(float) * size_t(N));
    }
    float* x = frame + (s > 0.0f ? kRow : 0);
    float* ring = lines[0];
    lines_written = 1;
    const float* window = w->window;
    const float* analysis = w->analysis;
    int g = write_position & kMask;
    if (2 * O <= N) {
        for (int i = 0; i < O; ++i) {
            ring[g] = x[i] * analysis[i] + tail[i + H];
            x[i] = ring[(g - d) & kMask] * window[i];
            g = (g + 1) & kMask;
        }
        // The window divided out exactly: the floored reciprocal (`inverse`) leaves the provisional
        // samples near the frame's end wrong by up to -30 dB, and short delays read them.
        const float* inverse = w->reciprocal ? w->reciprocal : w->inverse;
        for (int i = O; i < N; ++i) {
            tail[i] = analysis[i] * x[i];
            ring[g] = x[i] * inverse[i];
            x[i] = ring[(g - d) & kMask] * window[i];
            g = (g + 1) & kMask;
        }
    } else {
        // Partial sums scaled by the exact reciprocal of their weight: the regularised tail_h
        // curve leaves the provisional samples a few per cent low, and delays shorter than the
        // overlap read them back (-45 dB at one sample). A later frame rewrites each of them.
        const float* gain = w->tail_exact;
        const int m = std::max(O, H);
        for (int i = 0; i < m; ++i) {
            const float h = x[i] * analysis[i] + tail[i + H];
            tail[i] = h;
            ring[g] = h * gain[i];
            x[i] = ring[(g - d) & kMask] * window[i];
            g = (g + 1) & kMask;
        }
        for (int i = m; i < N; ++i) {
            const float h = x[i] * analysis[i];
            tail[i] = h;
            ring[g] = h * gain[i];
            x[i] = ring[(g - d) & kMask] * window[i];
            g = (g + 1) & kMask;
        }
    }
    write_position = (write_position + H) & kMask;
}
