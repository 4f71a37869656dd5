// The pre-ringing killer on a continuous signal cut into chain frames: steady noise comes back
// 2,880 samples late and otherwise unchanged, a pre-echo before a click is lowered in the upper
// bands only, left-only and difference modes, and the framings it must leave alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/dadiruzadud/dadiruzadud.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = DaDiruzadud::kRow;
constexpr int kDelay = DaDiruzadud::kDelay;
constexpr double kPi = 3.14159265358979323846;

struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext ctx;
    DaDiruzadudSettings settings;
    std::unique_ptr<DaDiruzadud> block;
    void* work = nullptr;
    std::vector<float> rows = std::vector<float>(2 * kRow + 16, 0.0f);
    uint8_t direction = 0;

    explicit Rig(int frame = 4096) {
        init_fft_specs();
        work = alloc_fft_work_buffer();
        ctx.scratchPool = pool.get();
        ctx.chainWindows = windows;
        int order = 0;
        while ((1 << order) < frame) ++order;
        ctx.frameSize = frame;
        ctx.overlap = frame / 2;
        ctx.tail = ctx.overlap;
        ctx.fftOrder = order;
        ctx.sampleRate = 48000.0f;
        ctx.SetFrame(false);
        block.reset(new DaDiruzadud(&settings));
    }
    ~Rig() {
        block.reset();
        free_chain_windows(windows);
        free_fft_work_buffer(work);
        release_fft_specs();
    }
    int F() const { return ctx.frameSize; }
    int H() const { return ctx.frameSize - ctx.overlap; }
    float* Row(int c) { return rows.data() + size_t(c) * kRow; }
    // Runs the continuous signals x[c] through as chain frames (each the window times the signal
    // from b x hop on) and gives back the continuous output, read from each frame's first hop
    // with the lifted window the block applies taken off; position t of the output belongs to
    // input position t.
    std::vector<std::vector<double>> Stream(const std::vector<std::vector<double>>& x, bool difference = false) {
        const int blocks = int(x[0].size()) / H() - 2;
        std::vector<std::vector<double>> y(2, std::vector<double>(x[0].size(), 0.0));
        for (int b = 0; b < blocks; ++b) {
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < F(); ++j) Row(c)[j] = float(windows->window[j] * x[c][size_t(b) * H() + j]);
            block->Process(work, &ctx, rows.data(), 2, direction, difference);
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < H(); ++j) y[c][size_t(b) * H() + j] = Row(c)[j] / windows->soft[j];
        }
        return y;
    }
};

// Error of y against x delayed by the block's latency, in dB of the signal, over [from, to).
double DelayedErrorDb(const std::vector<double>& x, const std::vector<double>& y, int from, int to) {
    double e = 0.0, d = 0.0;
    for (int t = from; t < to; ++t) {
        e += x[t - kDelay] * x[t - kDelay];
        d += (y[t] - x[t - kDelay]) * (y[t] - x[t - kDelay]);
    }
    return 10.0 * std::log10(d / e + 1e-30);
}

std::vector<double> WhiteNoise(size_t n, uint32_t seed, double a) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, a);
    std::vector<double> x(n);
    for (double& v : x) v = d(gen);
    return x;
}

TEST(DaDiruzadud, SteadyNoiseComesBackDelayedAndUnchanged) {
    for (int frame : {2048, 4096}) {
        Rig rig(frame);
        const size_t n = size_t(rig.H()) * 14;
        const std::vector<std::vector<double>> x = {WhiteNoise(n, 1, 3000.0), WhiteNoise(n, 2, 3000.0)};
        const auto y = rig.Stream(x);
        const int from = 6 * rig.H(), to = int(n) - 3 * rig.H();
        for (int c = 0; c < 2; ++c) EXPECT_LT(DelayedErrorDb(x[c], y[c], from, to), -80.0) << "frame " << frame;
    }
}

// Energy of x[from, to) in a band of frequencies (Hz), by one transform of the stretch.
double BandEnergy(const std::vector<double>& x, int from, int to, double lo, double hi) {
    double e = 0.0;
    const int n = to - from;
    for (int k = 1; k < n / 2; ++k) {
        const double f = 48000.0 * k / n;
        if (f < lo || f >= hi) continue;
        double re = 0.0, im = 0.0;
        for (int t = 0; t < n; ++t) {
            re += x[from + t] * std::cos(2.0 * kPi * k * t / n);
            im -= x[from + t] * std::sin(2.0 * kPi * k * t / n);
        }
        e += re * re + im * im;
    }
    return e;
}

// A click over a quiet background, with the codec's smear in front of it: high-band noise rising
// over the 1,152 samples before the click, and a low tone throughout. The smear's upper bands are
// lowered, the tone (band 0) stays, the click passes. Left-only leaves the second channel alone.
TEST(DaDiruzadud, PreEchoBeforeAClickIsLoweredInTheUpperBands) {
    Rig rig(4096);
    rig.settings.testLeftOnly = 1;
    const size_t n = size_t(rig.H()) * 16;
    const int click = 9 * rig.H() + 700;
    std::vector<double> s(n, 0.0);
    std::mt19937 gen(5);
    std::normal_distribution<double> d(0.0, 1.0);
    for (size_t t = 0; t < n; ++t) s[t] = 200.0 * std::sin(2.0 * kPi * 375.0 * double(t) / 48000.0) + 20.0 * d(gen);
    // Smear: noise high-passed by a first difference (mostly above 6 kHz), rising towards the click.
    double prev = 0.0;
    for (int t = click - 1152; t < click; ++t) {
        const double v = d(gen);
        const double rise = double(t - (click - 1152)) / 1152.0;
        s[t] += 60.0 * rise * rise * (v - prev);
        prev = v;
    }
    s[click] += 20000.0;
    for (int t = click + 1; t < click + 64; ++t) s[t] += 4000.0 * std::exp(-(t - click) / 12.0) * d(gen);
    const std::vector<std::vector<double>> x = {s, s};
    const auto y = rig.Stream(x);
    // Output positions of the smear and of the click (the output lags by the delay). The rows
    // that overlap the click itself pass with it: the last 256 samples of the smear are left out.
    const int a = click - 1152 + kDelay, b = click + kDelay, e = b - 256;
    std::vector<double> delayed(n, 0.0);
    for (size_t t = kDelay; t < n; ++t) delayed[t] = s[t - kDelay];
    const double highIn = BandEnergy(delayed, a, e, 6000.0, 24000.0), highOut = BandEnergy(y[0], a, e, 6000.0, 24000.0);
    EXPECT_LT(10.0 * std::log10(highOut / highIn), -4.0) << "the smear is lowered";
    const double lowIn = BandEnergy(delayed, a, e, 200.0, 600.0), lowOut = BandEnergy(y[0], a, e, 200.0, 600.0);
    EXPECT_NEAR(10.0 * std::log10(lowOut / lowIn), 0.0, 0.5) << "the low tone stays";
    double peakIn = 0.0, peakOut = 0.0;
    for (int t = b; t < b + 48; ++t) {
        peakIn = std::max(peakIn, std::fabs(delayed[t]));
        peakOut = std::max(peakOut, std::fabs(y[0][t]));
    }
    EXPECT_NEAR(20.0 * std::log10(peakOut / peakIn), 0.0, 1.0) << "the click passes";
    EXPECT_LT(DelayedErrorDb(x[1], y[1], 6 * rig.H(), int(n) - 3 * rig.H()), -80.0) << "left only";
}

// The difference flag gives the input (delayed) minus what the block outputs without it.
TEST(DaDiruzadud, DifferenceIsInputMinusOutput) {
    const size_t frames = 14;
    std::vector<double> s = WhiteNoise(2048 * frames, 9, 50.0);
    for (int t = 2048 * 7; t < 2048 * 7 + 40; ++t) s[t] += 20000.0 * std::exp(-(t - 2048 * 7) / 6.0);
    const std::vector<std::vector<double>> x = {s, WhiteNoise(2048 * frames, 10, 1000.0)};
    Rig plain(4096), diff(4096);
    const auto y = plain.Stream(x);
    const auto z = diff.Stream(x, true);
    for (int c = 0; c < 2; ++c) {
        std::vector<double> sum(y[c].size());
        for (size_t t = 0; t < sum.size(); ++t) sum[t] = y[c][t] + z[c][t];
        EXPECT_LT(DelayedErrorDb(x[c], sum, 6 * 2048, int(s.size()) - 3 * 2048), -80.0) << "channel " << c;
    }
}

TEST(DaDiruzadud, FramesItCannotServePassUnchanged) {
    Rig rig(4096);
    for (int i = 0; i < 2 * kRow; ++i) rig.rows[i] = float(i % 97);
    const std::vector<float> before(rig.rows);
    rig.ctx.frameSize = 8192;  // beyond the 64 rows of band state
    rig.ctx.fftOrder = 13;
    rig.block->Process(rig.work, &rig.ctx, rig.rows.data(), 2, rig.direction, false);
    EXPECT_EQ(before, rig.rows);
    rig.ctx.frameSize = 4096;
    rig.ctx.fftOrder = 12;
    rig.ctx.chainWindows = nullptr;
    rig.block->Process(rig.work, &rig.ctx, rig.rows.data(), 2, rig.direction, false);
    EXPECT_EQ(before, rig.rows);
    DaDiruzadud bare(nullptr);
    bare.Process(rig.work, &rig.ctx, rig.rows.data(), 2, rig.direction, false);
    EXPECT_EQ(before, rig.rows);
    EXPECT_EQ(bare.latency, kDelay);
}

}  // namespace
