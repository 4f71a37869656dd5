// The FM hiss analysis on stereo bins: mono passes, side noise under a mono tone is lowered,
// opposite channels at full reduction are removed, and a silent bin keeps no estimate of its
// neighbour. The meters' totals follow what was removed.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "dsp/fmhiss/fm_hiss.h"
#include "platform/fft_table.h"

namespace {

using Complex = std::complex<float>;
constexpr int kOrder = 10;
constexpr int kBins = 512;  // N / 2 bins analysed; the Nyquist bin is left alone

struct Rig {
    std::unique_ptr<FmHissSettings> settings{new FmHissSettings()};
    std::unique_ptr<FmHiss> block;
    std::vector<float> bins = std::vector<float>(4 * (kBins + 1) + 8, 0.0f);
    std::mt19937 gen{17};
    Rig() {
        init_fft_specs();
        block.reset(new FmHiss(settings.get()));
        block->sample_rate = 48000.0f;
        block->SetFftOrder(kOrder);
    }
    ~Rig() {
        block.reset();
        release_fft_specs();
    }
    Complex L(int k) const { return {bins[4 * k], bins[4 * k + 1]}; }
    Complex R(int k) const { return {bins[4 * k + 2], bins[4 * k + 3]}; }
    void Set(int k, Complex l, Complex r) {
        bins[4 * k] = l.real(), bins[4 * k + 1] = l.imag();
        bins[4 * k + 2] = r.real(), bins[4 * k + 3] = r.imag();
    }
    Complex Random(float magnitude) {
        std::uniform_real_distribution<float> phase(-3.14159265f, 3.14159265f);
        return std::polar(magnitude, phase(gen));
    }
    Complex Noise(float sigma) {
        std::normal_distribution<float> d(0.0f, sigma);
        return {d(gen), d(gen)};
    }
};

// Energy ratio in dB of the change to the input over the analysed bins.
double ResidualDb(const std::vector<float>& in, const std::vector<float>& out) {
    double e = 0.0, d = 0.0;
    for (int i = 0; i < 4 * kBins; ++i) {
        e += double(in[i]) * in[i];
        d += double(out[i] - in[i]) * (out[i] - in[i]);
    }
    return 10.0 * std::log10(d / e + 1e-30);
}

TEST(FmHiss, MonoPassesUnchanged) {
    Rig rig;
    for (int frame = 0; frame < 40; ++frame) {
        for (int k = 0; k <= kBins; ++k) {
            const Complex x = rig.Noise(3000.0f);
            rig.Set(k, x, x);
        }
        const std::vector<float> in(rig.bins);
        rig.block->Analyse(rig.bins.data());
        ASSERT_LT(ResidualDb(in, rig.bins), -80.0) << "frame " << frame;
    }
    EXPECT_EQ(rig.block->analysed.load(), 1);
}

TEST(FmHiss, SideNoiseUnderAMonoToneIsLowered) {
    Rig rig;
    const int tone = 50;
    double noiseIn = 0.0, noiseOut = 0.0, toneIn = 0.0, toneOut = 0.0;
    for (int frame = 0; frame < 60; ++frame) {
        for (int k = 0; k <= kBins; ++k) {
            const Complex s = rig.Noise(30.0f);
            const Complex m = k == tone ? rig.Random(30000.0f) : Complex(0.0f, 0.0f);
            rig.Set(k, m + s, m - s);
        }
        const std::vector<float> in(rig.bins);
        rig.block->Analyse(rig.bins.data());
        if (frame < 40) continue;
        for (int k = 0; k < kBins; ++k) {
            const Complex li(in[4 * k], in[4 * k + 1]), ri(in[4 * k + 2], in[4 * k + 3]);
            if (k == tone) {
                toneIn += std::abs(li) + std::abs(ri);
                toneOut += std::abs(rig.L(k)) + std::abs(rig.R(k));
                continue;
            }
            noiseIn += std::norm(li) + std::norm(ri);
            noiseOut += std::norm(rig.L(k)) + std::norm(rig.R(k));
        }
    }
    EXPECT_LE(10.0 * std::log10(noiseOut / noiseIn), -6.0);
    EXPECT_NEAR(20.0 * std::log10(toneOut / toneIn), 0.0, 0.5);
    const float removed = rig.block->levels[0].load(), input = rig.block->levels[1].load();
    EXPECT_GT(removed, 0.0f);
    EXPECT_LT(removed, input);
}

TEST(FmHiss, OppositeChannelsAtFullReductionAreRemoved) {
    Rig rig;
    rig.settings->reduction = 100.0f;
    for (int frame = 0; frame < 5; ++frame) {
        for (int k = 0; k <= kBins; ++k) {
            const Complex x = rig.Random(1000.0f);
            rig.Set(k, x, -x);
        }
        const float nyquist = rig.bins[4 * kBins];
        rig.block->Analyse(rig.bins.data());
        double left = 0.0;
        for (int k = 0; k < kBins; ++k) left = std::max(left, double(std::abs(rig.L(k)) + std::abs(rig.R(k))));
        EXPECT_LT(left, 1000.0 * 1e-4) << "frame " << frame;
        EXPECT_EQ(rig.bins[4 * kBins], nyquist) << "the Nyquist bin is not touched";
    }
    EXPECT_NEAR(rig.block->levels[0].load() / rig.block->levels[1].load(), 1.0, 1e-3);
}

// A silent bin beside loud side noise: nothing may be taken from it (an estimate carried over from
// the bin before would be).
TEST(FmHiss, SilentBinStaysZero) {
    Rig rig;
    for (int frame = 0; frame < 3; ++frame) {
        for (int k = 0; k <= kBins; ++k) {
            const Complex x = rig.Random(500.0f);
            rig.Set(k, x, -x * 0.5f);
        }
        rig.Set(20, 0.0f, 0.0f);
        rig.Set(21, {4000.0f, 1000.0f}, {-3000.0f, 500.0f});
        rig.Set(22, 0.0f, 0.0f);
        rig.block->Analyse(rig.bins.data());
        for (int k : {20, 22}) {
            EXPECT_EQ(std::abs(rig.L(k)), 0.0f) << "bin " << k;
            EXPECT_EQ(std::abs(rig.R(k)), 0.0f) << "bin " << k;
        }
    }
}

// Without a settings record (or beyond the largest order) the bins stays as it is.
TEST(FmHiss, WithoutSettingsNothingChanges) {
    Rig rig;
    FmHiss bare;
    bare.sample_rate = 48000.0f;
    for (int k = 0; k <= kBins; ++k) rig.Set(k, rig.Random(100.0f), rig.Random(100.0f));
    const std::vector<float> in(rig.bins);
    EXPECT_EQ(bare.Analyse(rig.bins.data()), 1.0f);
    EXPECT_EQ(in, rig.bins);
}

}  // namespace
