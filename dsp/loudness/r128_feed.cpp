// The loudness meter's sample feed: halving, resampling to 48 kHz and K-weighting.
#include <cmath>

#include "dsp/loudness/r128.h"

namespace {

constexpr int kChannelStride = 25088;

// ITU-R BS.1770 K-weighting at 48 kHz: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2; h holds
// x[n-1], x[n-2], y[n-1], y[n-2].
inline double biquad(double* h, double x, double b0, double b1, double b2, double a1, double a2) {
    const double y = b0 * x + b1 * h[0] + b2 * h[1] - a1 * h[2] - a2 * h[3];
    h[1] = h[0];
    h[0] = x;
    h[3] = h[2];
    h[2] = y;
    return y;
}

}  // namespace

void R128::FilterSample(int i, int a, float x) {
    R128Channel& ch = channels[i];
    double v = std::isfinite(x) ? double(x) : 0.0;
    v = biquad(ch.shelf, v, 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
               0.73248077421585);
    v = biquad(ch.highpass, v, 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621);
    if (!std::isfinite(v)) {
        // A filter that ran away starts again from rest rather than poisoning every later block.
        for (double& h : ch.shelf) h = 0.0;
        for (double& h : ch.highpass) h = 0.0;
        v = 0.0;
    }
    const int pos = ch.window_pos;
    ch.block_window[pos] = static_cast<float>(v);
    ch.window_pos = pos + 1 >= kR128WindowSamples ? 0 : pos + 1;
    if (i != a - 1 || (pos + 1) % 4800 != 0) return;
    // The window is full once its last sample is in: the first block closes 400 ms after a reset.
    if (pos == kR128WindowSamples - 1) window_full = true;
    if (!window_full) return;
    double m = 0.0;
    for (float s : channels[0].block_window) m += double(s) * double(s);
    if (a != 1)
        for (float s : channels[1].block_window) m += double(s) * double(s);
    CloseBlock(m / 38400.0);
}

void R128::AddSamplesResampled(int r, int c, int n, const float* buffers) {
    if (reset_request.load(std::memory_order_acquire) && reset_request.exchange(0, std::memory_order_acq_rel))
        Reset(false);
    int step = 1;
    while (r > 64000) {
        r /= 2;
        step *= 2;
    }
    const int o = c < 2 ? c : 2;
    if (c <= 0 || n <= 0 || !buffers || r <= 0) return;
    if (r != last_rate) {
        last_rate = r;
        halving_phase_ = 0;
        if (r != 48000) {
            channels[0].resampler->Configure(resampler_taps, true, r, 48000);
            channels[1].resampler->Configure(resampler_taps, false, r, 48000);
        }
    }
    // Every step-th sample is kept; the next kept sample may lie in the next call's block.
    int first = halving_phase_ < n ? halving_phase_ : n;
    if (step > 1) {
        const int kept = halving_phase_ < n ? (n - halving_phase_ + step - 1) / step : 0;
        halving_phase_ = halving_phase_ < n ? first + kept * step - n : halving_phase_ - n;
    } else {
        first = 0;
    }
    const float* left = buffers;
    const float* right = buffers + kChannelStride;
    if (r == 48000) {
        for (int k = first; k < n; k += step) {
            FilterSample(0, o, left[k]);
            if (c != 1) FilterSample(1, 2, right[k]);
        }
        return;
    }
    for (int k = first; k < n; k += step) {
        for (int i = 0; i < o; ++i) {
            Resample<2>& rs = *channels[i].resampler;
            const float frame[2] = {i == 0 ? left[k] : right[k], 0.0f};
            rs.Push(frame);
            while (rs.CanProduce()) {
                float out[2];
                rs.ProduceOutput(out);
                FilterSample(i, o, out[0]);
            }
        }
    }
}
