// The stereo clipper's four-times resampling: interpolation of a frame (or half frame) by
// zero-padding its bins, and the low-pass and decimation back to the block rate.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/stereo_clipper.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

const FftSpec* plan(int order) { return order >= kFftMinOrder && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr; }

}  // namespace

bool Clip2Ch::SetFrame(float sampleRate, int frameOrder) {
    if (frameOrder < 2 || (1 << frameOrder) > kMaxFrame || !store_) return false;
    rate = sampleRate;
    order = frameOrder;
    frame_n = 1 << frameOrder;
    frame_half = frame_n / 2;
    return true;
}

void Clip2Ch::ClearBand(int slot, float* bins, int written, int first, int last) {
    int32_t* band = zero_band[slot];
    // The forward transform wrote floats 0 .. written - 1: a known band it reached is forgotten.
    if (band[0] >= 0 && written > band[0]) band[0] = band[1] = -1;
    if (band[0] >= 0 && band[0] <= first && band[1] >= last) return;
    std::memset(bins + first, 0, sizeof(float) * size_t(last - first + 1));
    band[0] = first;
    band[1] = last;
}

void Clip2Ch::PrepareInput(int kind, float* const input[2], float* const output[2]) {
    if (frame_n < 4 || kind < 1 || kind > 3) return;
    const int N = frame_n;
    const int M = kind == 3 ? N : N / 2;
    const int from = kind == 3 ? order : order - 1;
    const int group = kind == 2 ? 1 : 0;
    const int in = kind == 2 ? N / 2 : 0;
    const int out = kind == 2 ? 2 * N : 0;
    // The whole frame by its four phases: three N-point inverse transforms in place of one of 4N.
    PhaseResampler p = kind == 3 ? WholeFramePhases(N) : PhaseResampler{};
    if (p.setup && decimate_bins[0]) {
        for (int r = 0; r < 3; ++r) p.phases[r] = decimate_bins[0] + size_t(r) * size_t(N + 8);
        for (int c = 0; c < 2; ++c) {
            p.bins = resample_bins[0][c];
            p.turned = p.bins + N + 8;
            zero_band[c][0] = zero_band[c][1] = -1;
            interpolate_by_phases(p, 2, input[c], output[c]);
        }
        return;
    }
    for (int c = 0; c < 2; ++c) {
        float* bins = resample_bins[group][c];
        fft_forward(plan(from), input[c] + in, bins, nullptr);
        ClearBand(2 * group + c, bins, M + 2, M + 2, 4 * M + 1);
        fft_inverse(plan(from + 2), bins, output[c] + out, nullptr);
    }
}

void Clip2Ch::InterpolateOutput(int kind, const float* input, float* output) {
    if (frame_n < 4 || kind < 1 || kind > 3) return;
    const int N = frame_n;
    const int M = kind == 3 ? 4 * N : 2 * N;
    const int from = kind == 3 ? order + 2 : order + 1;
    const int group = kind == 2 ? 1 : 0;
    float* bins = interpolate_bins[group];
    fft_forward(plan(from), input + (kind == 2 ? 2 * N : 0), bins, nullptr);
    ClearBand(4 + group, bins, M + 2, M + 2, 4 * M + 1);
    fft_inverse(plan(from + 2), bins, output + (kind == 2 ? 8 * N : 0), nullptr);
}

void Clip2Ch::PostProcess(int kind, float* const input[2], float* const output[2], bool keep_bins) {
    if (frame_n < 4 || kind < 1 || kind > 3) return;
    const int N = frame_n;
    const double r = std::max(double(rate), 1.0);
    // Float indices of the taper's start f and the stop band g in the 4N-point transform, halved
    // for the 2N-point transforms of the half frames; bounded by the bins (low rates).
    const int points = kind == 3 ? 4 * N : 2 * N;
    const double bound = double(points) + 2.0;
    auto edge = [&](double hz) {
        const double e = std::min(2.0 * std::floor(hz * N / r), 4.0 * bound);
        int v = int(e) & ~3;
        return kind == 3 ? v : v / 2;
    };
    const int g = edge(18700.0);
    const int f = edge(17500.0);
    const int top = kind == 3 ? N : N / 2;
    const int from = kind == 3 ? order + 2 : order + 1;
    const int in = kind == 2 ? 2 * N : 0;
    const int group = kind == 2 ? 1 : 0;
    const float span = float(g - f + 1);
    // The whole frame's bins up to N / 2 by its four phases: four N-point transforms in place of
    // one of 4N.
    PhaseResampler p = kind == 3 ? WholeFramePhases(N) : PhaseResampler{};
    if (p.setup && decimate_bins[0]) {
        p.turned = decimate_bins[0];
        for (int r = 0; r < 3; ++r) p.phases[r] = decimate_bins[0] + size_t(r + 1) * size_t(N + 8);
    }
    for (int c = 0; c < 2; ++c) {
        float* s = post_bins[group][c];
        if (p.setup && decimate_bins[0]) {
            p.bins = s;
            spectrum_by_phases(p, 2, input[c], s);
        } else {
            fft_forward(plan(from), input[c] + in, s, nullptr);
        }
        for (int i = f; i < g && i + 1 < points + 2; i += 2) {
            const float w = float(g - i) / span;
            s[i] *= w;
            s[i + 1] *= w;
        }
        for (int i = g; i <= top; ++i) s[i] = 0.0f;
        if (keep_bins) {
            std::memcpy(output[c], s, sizeof(float) * size_t(N + 1));
            continue;
        }
        fft_inverse(plan(kind == 3 ? order : order - 1), s, output[c] + (kind == 2 ? N / 2 : 0), nullptr);
    }
}
