// The JACK edition with the input noise gate switched on in its settings file, its level well
// above a -50 dBFS noise floor: between 1 kHz tone bursts the floor comes out at least 10 dB
// lower than from the same program with the gate off, and the bursts within 1 dB of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "jack_edition_run.h"

namespace {

constexpr int kRate = 48000;
constexpr int kCycle = kRate * 5 / 2;  // 1 s of tone, then 1.5 s of the floor alone
constexpr int kBurst = kRate;
constexpr double kToneAmplitude = 0.5 * 1.4142135623730951;  // -6 dBFS RMS
constexpr double kFloorRms = 0.0031622776601683794;         // -50 dBFS

double rms(const std::vector<float>& v, int from, int to) {
    double e = 0.0;
    for (int i = from; i < to; ++i) e += double(v[size_t(i)]) * v[size_t(i)];
    return std::sqrt(e / std::max(1, to - from));
}

// The delay of the program: the first 10 ms window after which the output's level rises to
// within 10 dB of the tone's.
int onset(const std::vector<float>& out) {
    const int w = kRate / 100;
    for (int i = 0; i + w < int(out.size()); i += w / 4)
        if (rms(out, i, i + w) > 0.3 * kToneAmplitude / 1.4142135623730951) return i;
    return -1;
}

struct Levels {
    double burst = 0.0, floor = 0.0;  // RMS over the bursts' middles and the gaps' middles
    bool valid = false;
};

// One run: the programme through the program's Normal output, measured from the second cycle on.
Levels run_once(const std::string& settings, const std::vector<std::vector<float>>& programme, int frames) {
    Levels l;
    const std::vector<float> out = e2e::play_through_normal_output(kRate, settings, programme, frames);
    if (out.empty()) return l;
    const int start = onset(out);
    if (start < 0 || start > kCycle / 2) return l;
    double burst = 0.0, floor = 0.0;
    int n = 0;
    for (int c = 1; (c + 1) * kCycle + start <= frames; ++c, ++n) {
        const int at = c * kCycle + start;
        burst += rms(out, at + kRate / 5, at + kBurst - kRate / 5);
        floor += rms(out, at + kBurst + kRate / 2, at + kCycle - kRate / 5);
    }
    if (n == 0) return l;
    l.burst = burst / n;
    l.floor = floor / n;
    l.valid = true;
    return l;
}

TEST(NoiseGateRun, TheGateLowersTheFloorBetweenBurstsAndPassesTheBursts) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    const int frames = 4 * kCycle;
    std::vector<std::vector<float>> programme(2, std::vector<float>(size_t(frames)));
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, kFloorRms);
    for (int i = 0; i < frames; ++i) {
        double x = noise(gen);
        if (i % kCycle < kBurst) x += kToneAmplitude * std::sin(2.0 * M_PI * 1000.0 * i / kRate);
        programme[0][size_t(i)] = programme[1][size_t(i)] = static_cast<float>(x);
    }
    // Every band's limit at 327.68 x 10 x 2.5 x 0.125 = 1024 sample units (-30 dBFS): well above its
    // share of the floor, well below the tone.
    // The same file with the gate off and on: whatever the file is read over, the two runs differ
    // by the gate alone.
    auto gate = [](bool on) {
        std::string f = std::string("[Orlavex]\n[Noise Gate]\nEnabled=") + (on ? "1" : "0") + "\nNoise level=10\n";
        for (int b = 1; b <= 7; ++b) f += "Relative noise gate level - Band " + std::to_string(b) + "=2.5\n";
        return f;
    };
    const Levels off = run_once(gate(false), programme, frames);
    const Levels on = run_once(gate(true), programme, frames);
    if ((!off.valid || !on.valid) && !e2e::audio_required()) GTEST_SKIP() << "the Normal output stayed silent";
    ASSERT_TRUE(off.valid && on.valid);
    const double burstDb = 20.0 * std::log10(on.burst / off.burst);
    const double floorDb = 20.0 * std::log10(on.floor / off.floor);
    std::printf("noise gate: bursts %+.2f dB, floor %+.2f dB (floor without the gate %.1f dBFS)\n", burstDb, floorDb,
                20.0 * std::log10(off.floor));
    EXPECT_NEAR(burstDb, 0.0, 1.0) << "the bursts pass the gate";
    EXPECT_LE(floorDb, -10.0) << "the floor between the bursts is lowered";
}

}  // namespace
