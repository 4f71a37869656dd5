// The JACK edition with the advanced clipper switched on in its settings file, over the factory
// state (the hard limiter on; the multiband compressor's output at 0 dB): a 1 kHz tone played 12 dB above full scale comes out of the Normal
// output with its peaks at the output ceiling (0.75 of full scale), on the sample grid and between
// the samples, still a tone (few samples stuck at the ceiling) and no sample at full scale. On
// the plain I/O path (no clipper, no limiter) the tone only meets the output's sample limit:
// squared off, most samples at full scale.
#include <gtest/gtest.h>
#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "jack_edition_run.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr double kDrive = 3.981071705534973;  // +12 dB

// The factory output ceiling that the hard limiter's last stage holds.
constexpr double kCeiling = 0.75;

struct Peaks {
    double positive = 0.0, negative = 0.0, truePeak = 0.0;
    double fullScaleShare = 0.0;  // samples at full scale (within -0.001 dB)
    double ceilingShare = 0.0;    // samples at the factory ceiling (within -0.01 dB)
};

// Sample peaks per sign, the true peak (libebur128) and the share of samples at full scale of
// both channels over [from, to).
Peaks measure(const std::vector<float>& a, const std::vector<float>& b, int from, int to) {
    Peaks p;
    std::vector<float> inter;
    inter.reserve(size_t(to - from) * 2);
    for (int i = from; i < to; ++i)
        for (const std::vector<float>* ch : {&a, &b}) {
            const float v = (*ch)[size_t(i)];
            p.positive = std::max(p.positive, double(v));
            p.negative = std::min(p.negative, double(v));
            if (std::fabs(v) >= 0.9999f) p.fullScaleShare += 1.0;
            if (std::fabs(v) >= 0.999 * kCeiling) p.ceilingShare += 1.0;
            inter.push_back(v);
        }
    p.fullScaleShare /= 2.0 * (to - from);
    p.ceilingShare /= 2.0 * (to - from);
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(st, inter.data(), size_t(to - from));
    for (unsigned c = 0; c < 2; ++c) {
        double tp = 0.0;
        ebur128_true_peak(st, c, &tp);
        p.truePeak = std::max(p.truePeak, tp);
    }
    ebur128_destroy(&st);
    return p;
}

struct ClipperCase {
    const char* name;
    std::string settingsFile;  // e2e::kPlainSettings: the plain I/O path, no processing
    bool clipped;
};
void PrintTo(const ClipperCase& c, std::ostream* os) { *os << c.name; }

class ClipperRun : public ::testing::TestWithParam<ClipperCase> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    e2e::JackEditionRun run;
};

TEST_P(ClipperRun, AHotToneIsShapedToTheCeilingWithTheClipperOnAndCutFlatWithoutIt) {
    const ClipperCase& c = GetParam();
    const int seconds = std::max(4, std::min(e2e::e2e_seconds(), 8));
    const int frames = seconds * kRate;
    ASSERT_TRUE(run.Start(kRate, 256, frames, c.settingsFile));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    JackProbe& probe = *run.probe;

    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i) {
        const double x = kDrive * std::sin(2.0 * M_PI * 1000.0 * i / kRate);
        tone[0][size_t(i)] = tone[1][size_t(i)] = static_cast<float>(x);
    }
    probe.Play(tone);
    const auto deadline = Clock::now() + std::chrono::seconds(seconds + 20);
    while (probe.Recorded() < frames && Clock::now() < deadline && run.program.Alive())
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(probe.Recorded(), frames) << "the server stalled";
    run.QuitAndCheck();

    // The last half of the run: past the latency and the blocks' start.
    const Peaks p = measure(probe.Record(0), probe.Record(1), frames / 2, frames);
    std::printf("%s: sample peaks %+.3f / %+.3f dBFS, true peak %+.3f dBFS, %.1f %% of samples at full scale\n",
                c.name, 20.0 * std::log10(std::max(p.positive, 1e-9)),
                20.0 * std::log10(std::max(-p.negative, 1e-9)), 20.0 * std::log10(std::max(p.truePeak, 1e-9)),
                100.0 * p.fullScaleShare);
    if (p.positive == 0.0 && p.negative == 0.0 && !e2e::audio_required())
        GTEST_SKIP() << "the Normal output stayed silent";
    const double upper = kCeiling * std::pow(10.0, 0.2 / 20.0);  // ceiling + 0.2 dB
    if (c.clipped) {
        EXPECT_LE(p.positive, upper);
        EXPECT_LE(-p.negative, upper);
        EXPECT_LE(p.truePeak, kCeiling * std::pow(10.0, 0.7 / 20.0)) << "true peak at most 0.5 dB above the sample bound";
        // At the ceiling, not merely below it: within 1 dB of it on both signs.
        EXPECT_GE(p.positive, kCeiling * std::pow(10.0, -1.0 / 20.0));
        EXPECT_GE(-p.negative, kCeiling * std::pow(10.0, -1.0 / 20.0));
        EXPECT_EQ(p.fullScaleShare, 0.0) << "no sample at full scale";
        EXPECT_LT(p.ceilingShare, 0.25) << "the clipper shapes the tone instead of cutting its tops";
    } else {
        EXPECT_GT(p.fullScaleShare, 0.5) << "without the clipper the tone's tops are cut flat";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AdvancedClipper, ClipperRun,
    // The multiband compressor's output at 0 dB (the factory state plays it 10.5 dB lower, which
    // leaves a steady tone under the ceiling), so that the tone reaches the clipper hot.
    ::testing::Values(ClipperCase{"On", "[Common]\nExtra loudness - Enabled=1\n[Multiband Compressor 3]\nOutput level=1\n", true},
                      ClipperCase{"Off", e2e::kPlainSettings, false}),
    [](const ::testing::TestParamInfo<ClipperCase>& info) { return std::string(info.param.name); });

}  // namespace
