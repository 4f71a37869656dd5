// The JACK edition with the bass clipper switched on in its settings file (hard shape, threshold
// 0.5): a 47 Hz tone played at -1 dBFS comes out of the Normal output within 1 dB of half full
// scale. Without the file (the clipper off by default) the tone keeps its level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "jack_edition_run.h"

namespace {

constexpr int kRate = 48000;
constexpr double kTone = 47.0;
const double kLevel = std::pow(10.0, -1.0 / 20.0);  // -1 dBFS

struct BassCase {
    const char* name;
    const char* settingsFile;  // empty: the program's defaults
    double expected;           // the output peak
};
void PrintTo(const BassCase& c, std::ostream* os) { *os << c.name; }

class BassClipperRun : public ::testing::TestWithParam<BassCase> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
};

TEST_P(BassClipperRun, ALowToneIsClippedToTheThresholdOnlyWithTheClipperOn) {
    const BassCase& c = GetParam();
    const int seconds = std::max(4, std::min(e2e::e2e_seconds(), 8));
    const int frames = seconds * kRate;
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i)
        tone[0][size_t(i)] = tone[1][size_t(i)] = static_cast<float>(kLevel * std::sin(2.0 * M_PI * kTone * i / kRate));
    const std::vector<float> out = e2e::play_through_normal_output(kRate, c.settingsFile, tone, frames);
    ASSERT_EQ(out.size(), size_t(frames));

    // The peak over the last half of the run (past the latency and the blocks' start); both
    // channels carry the same tone.
    double peak = 0.0;
    for (int i = frames / 2; i < frames; ++i) peak = std::max(peak, double(std::fabs(out[size_t(i)])));
    std::printf("%s: output peak %+.2f dBFS\n", c.name, 20.0 * std::log10(std::max(peak, 1e-9)));
    if (peak == 0.0 && !e2e::audio_required()) GTEST_SKIP() << "the Normal output stayed silent";
    EXPECT_NEAR(20.0 * std::log10(peak), 20.0 * std::log10(c.expected), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    BassClipper, BassClipperRun,
    ::testing::Values(BassCase{"On", "[Orlavex]\n[Bass Clipper]\nEnabled=1\nMode=Hard\nThreshold=0.5\nExtra soft=0\n", 0.5},
                      BassCase{"Off", "", kLevel}),
    [](const ::testing::TestParamInfo<BassCase>& info) { return std::string(info.param.name); });

}  // namespace
