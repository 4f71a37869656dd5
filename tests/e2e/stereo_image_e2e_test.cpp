// The stereo image of the real program, switched on by its settings file alone: the JACK edition
// on a private jackd with the dummy driver plays a panned source (the right channel a quarter of
// the left) through the Normal output. With "[Stereo] Stereo Image Enabled=1" and "Image width
// amplifier=0" the output is mono: its L-R lies at least 40 dB under its L+R. With the factory
// settings the source stays stereo: its L-R within 12 dB of its L+R (the input's is 4.4 dB
// under; the factory chain, its AGC started as every start starts it, takes it to about 10 dB
// under, and a mono output lies 40 dB under).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "jack_edition_run.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Noise low-passed at 2 kHz (one pole) at about -14 dBFS RMS, and the same at a quarter of
// the level: one source panned to the left. Fixed seed.
std::vector<std::vector<float>> panned_source(int frames) {
    std::mt19937 rng(271);
    std::normal_distribution<double> g(0.0, 1.0);
    const double a = std::exp(-2.0 * kPi * 2000.0 / kRate);
    double s = 0.0;
    std::vector<std::vector<float>> x(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i) {
        s = a * s + (1.0 - a) * g(rng);
        x[0][size_t(i)] = static_cast<float>(0.8 * s);
        x[1][size_t(i)] = static_cast<float>(0.2 * s);
    }
    return x;
}

// 10 log10 of the energy of L-R against that of L+R over [from, to).
double side_against_mid_db(const std::vector<float>& l, const std::vector<float>& r, size_t from, size_t to) {
    double side = 0.0, mid = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double m = double(l[i]) + r[i], d = double(l[i]) - r[i];
        mid += m * m;
        side += d * d;
    }
    return 10.0 * std::log10((side + 1e-30) / (mid + 1e-30));
}

class StereoImageRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    // The Normal output's L-R against its L+R over the last two of four seconds.
    double SideAgainstMid(const std::string& settings) {
        const int frames = 4 * kRate;
        const std::vector<std::vector<float>> source = panned_source(frames);
        run.probe.reset();
        const ::testing::AssertionResult started = run.Start(kRate, 256, frames, settings);
        EXPECT_TRUE(started);
        if (!started) return NAN;
        EXPECT_TRUE(run.WaitConnected());
        EXPECT_TRUE(run.ConnectProbe());
        run.probe->Play(source);
        run.WatchRecording(frames, frames, std::chrono::seconds(frames / kRate + 30));
        EXPECT_TRUE(run.program.Alive()) << run.program.Err();
        EXPECT_EQ(run.probe->Recorded(), frames) << "the server stalled";
        run.QuitAndCheck();
        const std::vector<float>& l = run.probe->Record(0);
        const std::vector<float>& r = run.probe->Record(1);
        if (int(l.size()) != frames || int(r.size()) != frames) return NAN;
        return side_against_mid_db(l, r, size_t(2 * kRate), size_t(frames));
    }
    e2e::JackEditionRun run;
};

ORLAVEX_LABELS("long");
TEST_F(StereoImageRun, WidthZeroMakesTheOutputMonoAndTheFactorySettingsKeepItStereo) {
    const double mono = SideAgainstMid("[Orlavex]\n[Stereo]\nStereo Image Enabled=1\nImage width amplifier=0\n");
    const double stereo = SideAgainstMid("[Orlavex]\n");
    std::printf("L-R against L+R: width 0 %.1f dB, factory settings %.1f dB\n", mono, stereo);
    EXPECT_LE(mono, -40.0);
    EXPECT_GE(stereo, -12.0);
}

}  // namespace
