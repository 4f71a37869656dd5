/*
 * Converts a stream of frames between sample rates by weighting the ring frames around a
 * fractional read position with a windowed sinc. Configure sets the ratio and kernel width and can
 * write the window; Push then feeds the ring, and each ProduceOutput call yields one frame and
 * moves the read position on. Neither Push nor ProduceOutput checks the backlog, so the caller
 * tests CanProduce first and keeps Push from overrunning frames the kernel still needs.
 */
#include "dsp/resampler/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

const float* resample_sinc_table() {
    static const std::vector<float> sinc = [] {
        std::vector<float> s(kResampleSincFloats);
        const double pi = 3.14159265358979323846;
        for (int n = 0; n < kResampleSincFloats; ++n) {
            const double g = (n - 264192) / 256.0;
            s[n] = n == 264192 ? 1.0f : static_cast<float>(std::sin(pi * g) / (pi * g));
        }
        return s;
    }();
    return sinc.data();
}

void resample_build_table(float* window) {
    if (window) std::fill(window, window + kResampleWindowFloats, 0.0f);
}

template <int Channels>
Resample<Channels>::Resample() : sinc(resample_sinc_table()) {
    // The first kernels of a new stream reach back past position 0 into the end of the ring, which
    // has to read as silence.
    for (auto& frame : ring)
        for (float& v : frame) v = 0.0f;
}

template <int Channels>
Resample<Channels>::~Resample() = default;

template <int Channels>
void Resample<Channels>::Configure(int taps, bool build, double inputRate, double outputRate) {
    double d = 1.0, e = 1.0;
    if (inputRate > 0.0 && outputRate > 0.0) {
        d = std::max(0.001, inputRate / outputRate);
        e = std::min(1.0, outputRate / inputRate);
    }
    step.store(static_cast<float>(d), std::memory_order_relaxed);
    kernel_step.store(static_cast<float>(e), std::memory_order_relaxed);
    read_pos.store(0.0, std::memory_order_relaxed);
    write_pos.Move(0);
    // Downsampling widens the kernel by 1/E: 96,000 to 48,000 with 32 taps gives E = 0.5 and W =
    // 64. The cap of 511 keeps 2W + 1 = 1,023 within the 1,024 window floats.
    const double w = std::trunc(std::max(taps, 0) / static_cast<float>(e) + 0.5);
    half_taps = static_cast<int32_t>(std::min(w, double(kResampleMaxHalfTaps)));
    if (build && table) {
        // Hann-shaped window over the taps: 1 at the centre, falling towards 0 at +-(W + 1).
        float* window = const_cast<float*>(table);
        const int width = half_taps;
        for (int j = 0; j < kResampleWindowFloats; ++j) {
            if (j > 2 * width) {
                window[j] = 0.0f;
                continue;
            }
            const double x = 1.0 - std::abs(j - width) / double(width + 1);
            window[j] = static_cast<float>(0.5 * (1.0 - std::cos(3.14159265358979323846 * x)));
        }
    }
}

template <int Channels>
void Resample<Channels>::Push(const float* frame) {
    const int w = write_pos.Peek();
    for (int c = 0; c < Channels; ++c) ring[w][c] = frame[c];
    write_pos.Publish((w + 1) & (kResampleRingFrames - 1));
}

template <int Channels>
int Resample<Channels>::Backlog() const {
    const int c = static_cast<int>(read_pos.load(std::memory_order_relaxed));
    // The mask undoes the wrap: write position 5 and read frame 32,760 give 13.
    return (write_pos.Observe() - c) & (kResampleRingFrames - 1);
}

template <int Channels>
bool Resample<Channels>::CanProduce() const {
    return Backlog() > half_taps;
}

template <int Channels>
void Resample<Channels>::ProduceOutput(float* out) {
    const double pos = read_pos.load(std::memory_order_relaxed);
    const int w = half_taps;
    const float e = kernel_step.load(std::memory_order_relaxed);
    const int c = static_cast<int>(pos);
    const float* window = table;
    // The window follows the tap index around the integer frame C; the sinc follows the exact
    // distance of each tap from the read position.
    double f = (c - w - pos) * e;
    float sum = 0.0f;
    float acc[Channels] = {};
    for (int j = 0; j <= 2 * w; ++j) {
        const int i = (c - w + j) & (kResampleRingFrames - 1);
        const double g = f * 256.0 + 264192.0;
        // The sinc table has 256 entries per unit, so the fraction of g blends two neighbours. |f|
        // stays within 512, inside the table's 1,032 units on each side.
        const int n = static_cast<int>(g);
        const float phi = static_cast<float>(g - n);
        const float k = ((1.0f - phi) * sinc[n] + phi * sinc[n + 1]) * window[j];
        sum += k;
        for (int ch = 0; ch < Channels; ++ch) acc[ch] += ring[i][ch] * k;
        f += e;
    }
    // Dividing by the sum of the weights keeps a constant input at its level whatever the read
    // fraction or E.
    const float inv = sum != 0.0f ? 1.0f / sum : 0.0f;
    for (int ch = 0; ch < Channels; ++ch) out[ch] = acc[ch] * inv;
    double next = pos + step.load(std::memory_order_relaxed);
    // Subtracting keeps the fraction: 32,767.5 + 1 becomes 0.5.
    if (next >= kResampleRingFrames) next -= kResampleRingFrames;
    read_pos.store(next, std::memory_order_relaxed);
}

template class Resample<2>;
