// The band engine shared by the seven-band limiter and the ten-band compressor of Multiband2:
// band windows, lowpass, split and synthesis.
#include "dsp/multiband/multiband2_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace multiband2_detail {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kChannelRow = 4224;  // channel stride of the frame

// Rises from 0 at x = 0 through 0.5 at 0.5 to 1 at 1. The values at x and 1 - x add up to 1, which
// lets two crossing band edges sum to a constant.
double raised_cosine(double x) { return 0.5 * (1.0 - std::cos(kPi * x)); }
}  // namespace

// Fills f step by step, so f is only meaningful after a true result. The order is checked before
// it is used as a shift and as a table index (order 1 is entry 0). An overlap below N guarantees a
// hop of at least one sample.
bool frame_setup(const ChainContext* context, const float* frame, const void* fftWork, int maxOrder, FrameSetup& f) {
    if (!context || !frame || !fftWork) return false;
    const ChainWindows* cw = context->chainWindows;
    f.order = context->fftOrder;
    if (f.order < 2 || f.order > maxOrder) return false;
    f.N = 1 << f.order;
    f.O = context->overlap;
    if (!cw || !cw->window || !cw->analysis || cw->capacity < f.N || f.O < 0 || f.O >= f.N) return false;
    f.plan = fft_specs[f.order - 1];
    f.window = cw->window;
    f.analysis = cw->analysis;
    return f.plan != nullptr;
}

// Edges 10, 14, 20, 24 give aligned edges 8, 16, 16, 24 and steps 1/4 and -1/4. Bin 12 lies
// halfway up the rise and gets 0.5 x without flat.
void build_band_window(const BandRows& rows, int l, int N, double x, bool flat) {
    const int half = N / 2;
    const int32_t* e = rows.edges[l];
    int32_t* g = rows.aligned[l];
    g[0] = e[0] & ~7;
    g[1] = (e[1] + 7) & ~7;
    g[2] = e[2] & ~7;
    g[3] = (e[3] + 7) & ~7;
    // An edge of zero width takes a step of 1 or -1 instead of dividing by zero.
    rows.riseStep[l] = e[1] > e[0] ? 1.0f / float(e[1] - e[0]) : 1.0f;
    rows.fallStep[l] = e[3] > e[2] ? -1.0f / float(e[3] - e[2]) : -1.0f;

    float* w = rows.windows[l];
    float* s = rows.rebandWeights[l];
    std::memset(w, 0, sizeof(float) * kEngineBins);
    std::memset(s, 0, sizeof(float) * kEngineBins);
    const int a = e[0], b = e[1], c = e[2], d = e[3];
    // Only bins 0 .. N/2 carry signal: nothing above is ever set.
    for (int i = a + 1; i < b && i <= half; ++i) {
        const double v = raised_cosine(double(i - a) / double(b - a));
        w[i] = float(x * (flat ? std::pow(v, 0.25) : v));
    }
    // A crossover of zero width (c = d: edges that meet at a high rate and a short frame)
    // belongs to the upper band alone, so that the windows still add up to x.
    for (int i = b; i < c && i <= half; ++i) w[i] = float(x);
    // The top of the fall has the full gain. With c = d nothing is set here, as bin c is then the
    // upper band's.
    if (c < d && c <= half) w[c] = float(x);
    for (int i = c + 1; i < d && i <= half; ++i) {
        const double v = raised_cosine(1.0 - double(i - c) / double(d - c));
        w[i] = float(x * (flat ? std::pow(v, 0.25) : v));
    }
    if (!flat) return;
    // The powers 0.25 and 0.75 multiply back to the plain raised cosine: at its midpoint 0.841 x
    // 0.595 = 0.5. The gain x is left out here because the analysis window already carries it.
    for (int i = a; i < b && i <= half; ++i) s[i] = float(std::pow(raised_cosine(double(i - a) / double(b - a)), 0.75));
    for (int i = b; i < c && i <= half; ++i) s[i] = 1.0f;
    for (int i = c; i < d && i <= half; ++i) s[i] = float(std::pow(raised_cosine(1.0 - double(i - c) / double(d - c)), 0.75));
}

int lowpass_bins(float* const (&chBins)[2], int N, float rate, float hz) {
    const int half = N / 2;
    const float f = float(N) / rate * hz;
    // The ramp width is given in bins at 44100 Hz and scaled to the rate: 20 bins for N = 4096, 10
    // for N = 2048, and 2 for short frames. At 44100 Hz, N = 4096 and hz = 15000, f is 1393.2, so
    // s = 1373 and e = 1393, and the last ramp bin, 1392, keeps a gain of about 0.05.
    const float w = 44100.0f / rate * float(10 * N <= 4095 ? 2 : (10 * N) >> 11);
    const int s = int(f - w);
    int e = int(f);
    if (!(f < float(half))) e = half;  // also a frequency that is not a number
    if (e < 0) e = 0;
    // The small term keeps the division finite when s and e fall on the same bin.
    const float step = 1.0f / (float(e - s) + 0.00001f);
    for (float* x : chBins) {
        // A ramp that would start below bin 0 starts there with its gain.
        for (int k = std::max(s, 0); k < e; ++k) {
            const float g = 1.0f - float(k - s) * step;
            x[2 * k] *= g;
            x[2 * k + 1] *= g;
        }
        for (int k = e; k < half; ++k) x[2 * k] = x[2 * k + 1] = 0.0f;
    }
    return e;
}

// Reads channelBins, which stay unchanged for the next band, and uses bandBins as scratch for one
// band at a time. The continuous rows carry the overlap from call to call, so they must be left
// alone between calls.
void split_bands(const BandRows& rows, const FftSpec* plan, void* fftWork, int N, int O, const float* analysis,
                 bool wide) {
    const int half = N / 2;
    const int H = N - O;
    float* const* bands = rows.bandBins;
    for (int l = 0; l < rows.bands; ++l) {
        rows.clips[l] = 0;
        const int32_t* e = wide ? rows.aligned[l] : rows.edges[l];
        const int from = std::min(e[0], half + 1);
        // The wide end may lie above N/2. The window is zero there, so those bins are written with
        // gain zero.
        const int to = wide ? e[3] : std::min(e[3], half + 1);
        // The rows still hold the previous band's time samples from the inverse transform in
        // place, and the product writes only from .. to.
        for (int c = 0; c < 2; ++c) std::memset(bands[c], 0, sizeof(float) * 2 * size_t(half + 1));
        if (wide)
            multiband2_apply_gains(from, to, rows.windows[l], rows.channelBins[0], rows.channelBins[1], bands[0],
                                   bands[1]);
        else
            multiband2_split_bands(from, to, rows.windows[l], rows.channelBins[0], rows.channelBins[1], bands[0],
                                   bands[1]);
        for (int c = 0; c < 2; ++c) fft_inverse_inplace(plan, bands[c], fftWork);
        float* F = rows.fresh[l];
        float* Cs = rows.continuous[l];
        interleave2(bands[0], bands[1], F, N);
        // Shifts the old signal down by the hop H while adding the new frame. Going upwards is
        // required: pair k + H is read before it is overwritten. With N = 4096 and O = 3072, pair
        // 0 takes old pair 1024.
        for (int k = 0; k < O; ++k) {
            Cs[2 * k] = F[2 * k] * analysis[k] + Cs[2 * (k + H)];
            Cs[2 * k + 1] = F[2 * k + 1] * analysis[k] + Cs[2 * (k + H) + 1];
        }
        // The last H pairs have no earlier frame to add to, so they are assigned.
        for (int k = O; k < N; ++k) {
            Cs[2 * k] = F[2 * k] * analysis[k];
            Cs[2 * k + 1] = F[2 * k + 1] * analysis[k];
        }
    }
}

void synthesize_bands(const BandRows& rows, const SynthesisInputs& in, const FftSpec* plan, void* fftWork, int N,
                      float* pair, float* frame, bool subtract) {
    const int half = N / 2;
    float* const* sums = rows.sums;
    float* const* bands = rows.bandBins;
    for (int c = 0; c < 2; ++c) std::memset(sums[c], 0, sizeof(float) * size_t(N));
    // With all three switches off, every band is added in time and the clip counters are ignored.
    const bool direct = !in.clipEnabled && !in.flatResponse && !in.alwaysReband;
    const int m0 = N < 384 ? 3 : N < 2176 ? N / 128 : 16;
    bool rebanded = false;
    for (int l = 0; l < rows.bands; ++l) {
        const float* out = rows.output[l];
        if (direct || !(in.alwaysReband || in.flatResponse || rows.clips[l] > 0)) {
            for (int k = 0; k < N; ++k) {
                sums[0][k] += out[2 * k];
                sums[1][k] += out[2 * k + 1];
            }
            continue;
        }
        if (!rebanded) {
            // Cleared only when the first band needs it. All such bands then share one inverse
            // transform per channel, and a call without any skips it.
            for (int c = 0; c < 2; ++c) std::memset(rows.accumulators[c], 0, sizeof(float) * 2 * size_t(half + 1));
            rebanded = true;
        }
        deinterleave2(bands[0], bands[1], out, N);
        const int32_t* e = rows.edges[l];
        const int a = e[0], d = std::min(e[3], half + 1);
        for (int ch = 0; ch < 2; ++ch) {
            float* x = bands[ch];
            float* acc = rows.accumulators[ch];
            fft_forward_inplace(plan, x, fftWork);
            const auto add = [&](int i, float weight) {
                acc[2 * i] += weight * x[2 * i];
                acc[2 * i + 1] += weight * x[2 * i + 1];
            };
            if (in.flatResponse) {
                const float* wgt = rows.rebandWeights[l];
                for (int i = a; i < d; ++i) add(i, wgt[i]);
                continue;
            }
            int m = 3;
            if (l >= 2) {
                // Clips and fast speeds shorten the taper, down to a floor that grows with band
                // and frame size. For N = 2048, l = 4 and a negligible speed product, m0 is 16 and
                // the floor 5: 7 clips give m = 9, 20 clips give 5.
                const double drop = double(in.downspeed[l + 1]) * double(in.upspeed[l + 1]) * 20000000.0 + rows.clips[l];
                m = std::max(m0 - int(drop), int(int64_t(N) * (l + 1) / 2048));
            }
            // m of 0 or below: no taper (the loops below add nothing and divide by nothing).
            int t = std::min(e[3], half);
            // Starts the upper taper no higher than the lowpass end.
            if (in.lowpassEnabled && in.lowEnd < t) t = in.lowEnd;
            for (int i = a; i < t; ++i) add(i, 1.0f);
            // For m = 3, bins t, t + 1 and t + 2 get weights 1, 2/3 and 1/3, stopping at the
            // Nyquist bin.
            for (int j = 0; j < m && t + j <= half; ++j) add(t + j, 1.0f - float(j) / float(m));
            // The mirrored taper below the band starts with weight 1 at a - 1; the bound a keeps
            // the index from going below bin 0.
            for (int j = 0; j < std::min(m, a); ++j) add(a - 1 - j, 1.0f - float(j) / float(m));
        }
    }
    if (rebanded) {
        for (int ch = 0; ch < 2; ++ch) {
            float* acc = rows.accumulators[ch];
            float* time = pair ? pair + size_t(ch) * kEnginePairs : acc;
            if (pair)
                fft_inverse(plan, acc, time, fftWork);
            else
                fft_inverse_inplace(plan, acc, fftWork);
            // Adds to the bands already summed directly in time, so both kinds mix in one call.
            for (int k = 0; k < N; ++k) sums[ch][k] += time[k];
        }
    }
    // The frame must still hold the input here when subtract is set, since the sum is taken from
    // it.
    for (int ch = 0; ch < 2; ++ch) {
        float* y = frame + size_t(ch) * kChannelRow;
        if (subtract)
            for (int k = 0; k < N; ++k) y[k] -= sums[ch][k];
        else
            std::memcpy(y, sums[ch], sizeof(float) * size_t(N));
    }
}

}  // namespace multiband2_detail
