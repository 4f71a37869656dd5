// Vudadororeza's frame step on real transforms and window sets: the Veze Vode path adds odd
// harmonics inside its output low-pass and meters the frame before and after; the Vidodevez Eded
// path adds the even harmonics so that no bin's magnitude falls; strength 0 changes nothing; a
// single channel leaves the second alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/bass/vudadororeza.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = Vudadororeza::kChannelFloats;
constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;

struct VudRig {
    explicit VudRig(int order = 12) {
        init_fft_specs();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        context.frameSize = 1 << order;
        context.overlap = context.tail = context.frameSize / 2;
        context.fftOrder = order;
        context.sampleRate = kRate;
        context.SetFrame(false);
        record.fft_work = fft_work.data();
    }
    ~VudRig() {
        free_chain_windows(windows);
        release_fft_specs();
    }
    int N() const { return context.frameSize; }
    // Frame j of a continuous sine (amplitude a, frequency f) in channel c, shaped by the frame
    // window as the chain hands its frames over.
    void Sine(int c, int j, double a, double f) {
        const int H = context.hop;
        for (int i = 0; i < N(); ++i)
            frame[size_t(c * kStride + i)] =
                float(a * std::sin(2.0 * kPi * f * double(j * H + i) / kRate)) * windows->window[i];
    }
    // Magnitudes of the bins of N samples.
    std::vector<float> Bins(const float* x) const {
        std::vector<float> X(static_cast<size_t>(N() + 2));
        fft_forward(fft_plan_of_order(context.fftOrder), x, X.data(), nullptr);
        std::vector<float> m(static_cast<size_t>(N() / 2 + 1));
        for (size_t k = 0; k < m.size(); ++k) m[k] = std::hypot(X[2 * k], X[2 * k + 1]);
        return m;
    }
    // The largest bin magnitude within +-width Hz of f.
    float Near(const std::vector<float>& m, double f, double width = 12.0) const {
        const double B = N() / kRate;
        float best = 0.0f;
        for (int k = int((f - width) * B); k <= int((f + width) * B) + 1; ++k)
            if (k >= 0 && k < int(m.size())) best = std::max(best, m[size_t(k)]);
        return best;
    }
    std::vector<float> Difference(const std::vector<float>& before, int c) const {
        std::vector<float> d(static_cast<size_t>(N()));
        for (int i = 0; i < N(); ++i) d[size_t(i)] = frame[size_t(c * kStride + i)] - before[size_t(c * kStride + i)];
        return d;
    }
    void Run(Vudadororeza& v, int count = 2, int mode = 3) { v.Process(&record, &context, frame.data(), count, &toggle, mode); }

    testsupport::TempDir dir;  // the assertion log of an exhausted pool goes here
    testsupport::ScopedChdir cd{dir.path()};
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    std::vector<float> fft_work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
    std::vector<float> frame = std::vector<float>(2 * kStride, 0.0f);
    uint8_t toggle = 0;
};

double rms(const float* x, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / n);
}

TEST(VudadororezaProcess, TimeModeStrengthZeroReturnsTheFrame) {
    VudRig rig;
    BassEffectSettings s;
    s.multiply_effect = 0.0f;
    std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, 0));
    for (int j = 0; j < 3; ++j) {
        rig.Sine(0, j, 20000.0, 60.0);
        rig.Sine(1, j, 9000.0, 45.0);
        const std::vector<float> before = rig.frame;
        rig.Run(*v);
        for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(rig.frame[i], before[i]) << i;
    }
    EXPECT_FLOAT_EQ(v->meters[0][0].load(), v->meters[0][1].load());
}

TEST(VudadororezaProcess, TimeModeAddsOddHarmonicsBelowTheOutputLowpass) {
    VudRig rig;
    BassEffectSettings s;
    s.lowpass_freq = 100.0f;
    s.output_lowpass_freq = 320.0f;
    s.output_lowpass_slope = 48.0f;  // the ramp ends near 370 Hz
    s.multiply_effect = 1.0f;
    std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, 0));
    std::vector<float> before;
    // The level follower settles over a few frames.
    for (int j = 0; j < 12; ++j) {
        rig.Sine(0, j, 24000.0, 60.0);
        rig.Sine(1, j, 24000.0, 60.0);
        before = rig.frame;
        for (auto& r : v->meters_restart) r = 1;
        rig.Run(*v);
    }
    const int N = rig.N();
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> added = rig.Bins(rig.Difference(before, c).data());
        const float third = rig.Near(added, 180.0), fifth = rig.Near(added, 300.0);
        // Between the harmonics the frame window's leakage only.
        const float second = rig.Near(added, 120.0, 4.0), between = rig.Near(added, 270.0, 4.0);
        const float fundamental = rig.Bins(before.data() + c * kStride)[5];
        EXPECT_GT(third, 1e-3f * fundamental) << c;
        EXPECT_GT(fifth, 1e-4f * fundamental) << c;
        EXPECT_GT(third, 10.0f * second) << c;
        EXPECT_GT(fifth, 3.0f * between) << c;
        // Nothing above the output low-pass: below -60 dB of the third harmonic.
        float above = 0.0f;
        for (size_t k = size_t(400.0 * N / kRate); k < added.size(); ++k) above = std::max(above, added[k]);
        EXPECT_LT(above, 1e-3f * third) << c;
        // Meters: RMS before and after, over 65,536.
        EXPECT_NEAR(v->meters[c][0].load(), rms(before.data() + c * kStride, N) / 65536.0, 1e-6) << c;
        EXPECT_NEAR(v->meters[c][1].load(), rms(rig.frame.data() + c * kStride, N) / 65536.0, 1e-6) << c;
        EXPECT_EQ(v->meters_restart[c].load(), 0);
    }
    // A held meter keeps its maximum until the meter step restarts it.
    const float held = v->meters[0][1].load();
    for (int i = 0; i < 2 * kStride; ++i) rig.frame[size_t(i)] *= 0.01f;
    rig.Run(*v);
    EXPECT_EQ(v->meters[0][1].load(), held);
}

// The Vidodevez Eded path over one frame of a loud 50 Hz sine: the harmonic at 100 Hz grows, no
// bin falls, and the meter holds the frame's added amount.
TEST(VudadororezaProcess, EdedModeAddsEvenHarmonicsWithoutLoweringABin) {
    for (int order : {12, 11}) {
        SCOPED_TRACE(order);
        VudRig rig(order);
        BassEffectSettings s;
        s.output_lowpass_freq = 150.0f;
        s.multiply_effect = 1.0f;
        std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, 1));
        v->chain_gain = 2.0f;
        rig.Sine(0, 3, 20000.0, 50.0);
        rig.Sine(1, 3, 12000.0, 50.0);
        const std::vector<float> before = rig.frame;
        rig.Run(*v);
        for (int c = 0; c < 2; ++c) {
            const std::vector<float> in = rig.Bins(before.data() + c * kStride);
            const std::vector<float> out = rig.Bins(rig.frame.data() + c * kStride);
            EXPECT_GT(rig.Near(out, 100.0, 6.0), 2.0f * rig.Near(in, 100.0, 6.0) + 1000.0f) << c;
            double P0 = 0.0, P1 = 0.0;
            // The transforms' rounding: a millionth of the largest bin.
            const float noise = 1e-6f * *std::max_element(in.begin(), in.end());
            for (size_t k = 0; k < in.size(); ++k) {
                ASSERT_GE(out[k], in[k] * (1.0f - 1e-5f) - noise) << c << " bin " << k;
                P0 += double(in[k]) * in[k];
                P1 += double(out[k]) * out[k];
            }
            const double k = rig.N() == 4096 ? 24.0 : 18.0;
            const double want = (std::sqrt(P1) - std::sqrt(P0)) / rig.N() / 65536.0 * k / 2.0;
            EXPECT_GT(want, 0.0);
            EXPECT_NEAR(v->meters[c][0].load(), want, 2e-3 * want) << c;
            EXPECT_EQ(v->meters[c][1].load(), -1.0f);
        }
    }
}

TEST(VudadororezaProcess, EdedModeStrengthZeroAddsNothing) {
    VudRig rig;
    BassEffectSettings s;
    s.multiply_effect = 0.0f;
    s.remove_harmonics = 0.5f;  // the cleaning path with its two extra buffers
    std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, 1));
    rig.Sine(0, 0, 20000.0, 50.0);
    rig.Sine(1, 0, 15000.0, 70.0);
    const std::vector<float> before = rig.frame;
    rig.Run(*v, 2, 2);
    // One float round trip of 4,096 points: eps sqrt(12) of the frame's RMS (1e4) is an RMS
    // error of 2e-3, half an ulp of the peaks 1e-3; 0.02 is ten of those.
    for (size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(rig.frame[i], before[i], 0.02f) << i;
    // Nothing added: the meter is (|F| - |F|) / N / 65,536 x 24, where one norm sums the bins'
    // float squares and the other the squares of their float square roots. The roots round by at
    // most 2^-24, so the norms differ by at most 2^-24 of |F|.
    double norm = 0.0;
    for (float m : rig.Bins(before.data())) norm += double(m) * m;
    norm = std::sqrt(norm);
    EXPECT_NEAR(v->meters[0][0].load(), 0.0f, std::ldexp(norm, -24) / rig.N() / 65536.0 * 24.0);
    int held = 0;
    for (uint8_t u : rig.pool->in_use) held += u;
    EXPECT_EQ(held, 0);
}

// With one channel only the first is processed, in both modes; the second stays bit for bit.
TEST(VudadororezaProcess, OneChannelTouchesOnlyTheFirst) {
    for (int eded : {0, 1}) {
        VudRig rig;
        BassEffectSettings s;
        s.multiply_effect = 1.0f;
        s.output_lowpass_freq = 300.0f;
        std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, eded));
        rig.Sine(0, 0, 24000.0, 50.0);
        rig.Sine(1, 0, 24000.0, 50.0);
        const std::vector<float> before = rig.frame;
        rig.Run(*v, 1);
        double changed = 0.0;
        for (int i = 0; i < rig.N(); ++i) changed = std::max(changed, double(std::fabs(rig.frame[size_t(i)] - before[size_t(i)])));
        EXPECT_GT(changed, 10.0) << eded;
        for (int i = kStride; i < 2 * kStride; ++i) ASSERT_EQ(rig.frame[size_t(i)], before[size_t(i)]) << eded;
        EXPECT_EQ(v->meters_restart[1].load(), 1) << eded;
    }
}

}  // namespace

namespace {

// A steep input slope (v = -1, no ramp) with the corner exactly on a bin: the eded corner's
// share is the whole (its ratio would be 0 / 0) and the frame stays finite; the time path keeps
// the bins up to the corner.
TEST(VudadororezaProcess, SteepSlopeOnABinStaysFinite) {
    for (int eded : {0, 1}) {
        VudRig rig;
        rig.context.sampleRate = 32768.0f;  // 8 samples per Hz: 32 Hz is bin 4 exactly
        BassEffectSettings s;
        s.lowpass_freq = 32.0f;
        s.lowpass_slope = 200.0f;
        s.multiply_effect = 1.0f;
        std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, eded));
        rig.Sine(0, 0, 20000.0, 40.0);
        rig.Sine(1, 0, 20000.0, 40.0);
        rig.Run(*v);
        for (int i = 0; i < 2 * kStride; ++i) ASSERT_TRUE(std::isfinite(rig.frame[size_t(i)])) << eded << " " << i;
        EXPECT_TRUE(std::isfinite(v->meters[0][0].load())) << eded;
        EXPECT_GT(std::fabs(v->meters[0][0].load()), 0.0f) << eded;
    }
}

}  // namespace

namespace {

// The harmonic cleanup of the Vidodevez Eded path on one frame of a sine at 8 bins (93.75 Hz at
// 4,096 points), whose rectified bass carries the even harmonics 2n f with about the Fourier
// coefficients c_n = 4 / (pi (4 n^2 - 1)) of |sin| against the sine's own 1 (the sampled
// rectifier adds its aliases, 1.6e-5). With every table level at -31 dB and the global offset 0
// the kernel allows each harmonic -31 - 9 = -40 dB of the lowpassed bass at its fundamental, so
// harmonic 2n keeps about min(1, 0.01 / c_n)^p of its level: x2 -32.6 dB, x4 -18.6, x6 -11.2, x8
// -6.1, x10 -2.2, the rest all. The maximum amplification at 1 makes the
// amount added into the frame proportional to each harmonic, so the frame's harmonic bins carry
// the kernel's gains as the ratio between the run with the cleanup and the run without it. The
// second of two paths (mode 1) is never cleaned.
TEST(VudadororezaProcess, EdedModeHarmonicCleanupKeepsEachHarmonicToItsLimit) {
    struct Case {
        const char* name;
        float amount;
        int mode;
        uint8_t bypass;
    };
    const Case cases[] = {{"full cleanup", 1.0f, 3, 1},
                          {"half cleanup", 0.5f, 3, 1},
                          {"first of two paths", 1.0f, 2, 1},
                          {"second of two paths", 1.0f, 1, 1}};
    const double f = 8.0 * kRate / 4096.0;
    auto harmonics = [&](float amount, int mode, uint8_t bypass) {
        VudRig rig;
        BassEffectSettings s;
        s.lowpass_freq = 400.0f;  // the sine far below the input corner: its bins pass unchanged
        s.output_highpass_freq = 20.0f;
        s.output_lowpass_freq = 2500.0f;
        s.multiply_effect = 1.0f;
        s.even_max_amp = 1.0f;
        s.remove_harmonics = amount;
        s.bypass_artifact_cleanup_filter = bypass;
        s.remove_all_harmonics_offset = 0.0f;
        for (int h = 2; h <= 18; h += 2) s.harmonic_max_level[h] = -31.0f;
        std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, 1));
        rig.Sine(0, 0, 20000.0, f);
        rig.Sine(1, 0, 20000.0, f);
        rig.Run(*v, 2, mode);
        const std::vector<float> out = rig.Bins(rig.frame.data());
        std::vector<double> level;
        for (int n = 1; n <= 9; ++n) level.push_back(out[size_t(16 * n)]);
        return level;
    };
    const std::vector<double> plain = harmonics(0.0f, 3, 1);
    // The rectified frame's transform X and the frame's own A (the input low-pass passes its
    // bins unchanged), as the kernel sees them: the limit of harmonic 2n is A at the fundamental
    // (its log floor added back) times the level, over X at bin 16 n.
    std::vector<double> limit;
    {
        VudRig rig;
        rig.Sine(0, 0, 20000.0, f);
        const std::vector<float> A = rig.Bins(rig.frame.data());
        std::vector<float> r(rig.frame.begin(), rig.frame.begin() + rig.N());
        for (float& x : r) x = std::fabs(x);
        const std::vector<float> X = rig.Bins(r.data());
        for (int n = 1; n <= 9; ++n)
            limit.push_back(std::min(1.0, ((A[8] + 1.000001) * 0.01 + 0.01) / (X[size_t(16 * n)] + 0.01)));
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<double> cleaned = harmonics(k.amount, k.mode, k.bypass);
        for (int n = 1; n <= 9; ++n) {
            const double gain = k.mode == 1 ? 1.0 : std::pow(limit[size_t(n - 1)], double(k.amount));
            // The chain window leaves no leakage 16 bins from a peak, so every other divisor's term
            // is rounding; what is left is the rounding of float transforms of 4,096 points and of
            // the kernel's log and exp, a few 1e-6 of a bin.
            EXPECT_NEAR(cleaned[size_t(n - 1)] / plain[size_t(n - 1)], gain, 1e-4 * gain) << "harmonic x" << 2 * n;
        }
    }
}

}  // namespace
