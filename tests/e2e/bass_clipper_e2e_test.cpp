// The JACK edition with the bass clipper switched on in its settings file (hard shape, threshold
// 0.5): a 47 Hz tone played at -1 dBFS comes out of the Normal output within 1 dB of half full
// scale. Without the file (the clipper off by default) the tone keeps its level. With a 2 kHz tone
// at -20 dBFS beside a 60 Hz tone at -3 dBFS, the low tone's peak is held within 1 dB of the
// threshold while the high tone, above the clipper's band, passes within 0.5 dB; without the file
// both keep their levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "jack_edition_run.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

constexpr int kRate = 48000;
constexpr double kTone = 47.0;
const double kLevel = std::pow(10.0, -1.0 / 20.0);  // -1 dBFS

struct BassCase {
    const char* name;
    std::string settingsFile;  // e2e::kPlainSettings: the plain I/O path, no processing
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

// The output's part below a few hundred Hz: four poles at 500 Hz (two biquads of Q 0.707) take
// the 2 kHz tone 48 dB down and leave 60 Hz and its low harmonics within 0.01 dB.
std::vector<double> lows_of(const std::vector<float>& x) {
    const double w = 2.0 * M_PI * 500.0 / kRate, alpha = std::sin(w) / (2.0 * 0.7071067811865476);
    const double a0 = 1.0 + alpha, b1 = (1.0 - std::cos(w)) / a0, b0 = b1 / 2.0, a1 = -2.0 * std::cos(w) / a0,
                 a2 = (1.0 - alpha) / a0;
    std::vector<double> y(x.begin(), x.end());
    for (int pass = 0; pass < 2; ++pass) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double in = v, out = b0 * in + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = in, y2 = y1, y1 = out;
            v = out;
        }
    }
    return y;
}
// The level in dB of x around f (a resonator of peak gain 0 dB, Q 8, settled over the half second
// before the window): the 60 Hz tone and its harmonics lie more than 30 dB down in it.
double band_db(const std::vector<float>& x, size_t from, size_t to, double f) {
    const double w = 2.0 * M_PI * f / kRate, alpha = std::sin(w) / 16.0, a0 = 1.0 + alpha;
    const double b0 = alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, e = 0.0;
    for (size_t i = from - size_t(kRate / 2); i < to; ++i) {
        const double y = b0 * x[i] - b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x[i], y2 = y1, y1 = y;
        if (i >= from) e += y * y;
    }
    return 10.0 * std::log10(e / double(to - from) + 1e-30);
}

class BassClipperTones : public BassClipperRun {};

ORLAVEX_LABELS("long");
TEST_P(BassClipperTones, TheLowToneIsHeldToTheThresholdAndTheHighTonePasses) {
    const BassCase& c = GetParam();
    const int seconds = std::max(4, std::min(e2e::e2e_seconds(), 8));
    const int frames = seconds * kRate;
    const double low = std::pow(10.0, -3.0 / 20.0), high = std::pow(10.0, -20.0 / 20.0);
    std::vector<std::vector<float>> tones(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i)
        tones[0][size_t(i)] = tones[1][size_t(i)] = static_cast<float>(
            low * std::sin(2.0 * M_PI * 60.0 * i / kRate) + high * std::sin(2.0 * M_PI * 2000.0 * i / kRate));
    const std::vector<float> out = e2e::play_through_normal_output(kRate, c.settingsFile, tones, frames);
    ASSERT_EQ(out.size(), size_t(frames));
    // Over the last half of the run (past the latency and the blocks' start).
    const std::vector<double> lows = lows_of(out);
    double peak = 0.0;
    for (int i = frames / 2; i < frames; ++i) peak = std::max(peak, std::fabs(lows[size_t(i)]));
    if (peak == 0.0 && !e2e::audio_required()) GTEST_SKIP() << "the Normal output stayed silent";
    const size_t from = size_t(frames / 2), to = size_t(frames);
    const double highGain = band_db(out, from, to, 2000.0) - band_db(tones[0], from, to, 2000.0);
    std::printf("%s: 60 Hz peak %+.2f dBFS, 2 kHz tone %+.2f dB\n", c.name, 20.0 * std::log10(peak), highGain);
    EXPECT_NEAR(20.0 * std::log10(peak), 20.0 * std::log10(c.expected), c.expected == low ? 0.5 : 1.0);
    EXPECT_NEAR(highGain, 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    BassClipper, BassClipperTones,
    ::testing::Values(BassCase{"On", e2e::plain_settings("[Bass Clipper]\nEnabled=1\nMode=Hard\nThreshold=0.5\nExtra soft=0\n"), 0.5},
                      BassCase{"Off", e2e::kPlainSettings, std::pow(10.0, -3.0 / 20.0)}),
    [](const ::testing::TestParamInfo<BassCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    BassClipper, BassClipperRun,
    ::testing::Values(BassCase{"On", e2e::plain_settings("[Bass Clipper]\nEnabled=1\nMode=Hard\nThreshold=0.5\nExtra soft=0\n"), 0.5},
                      BassCase{"Off", e2e::kPlainSettings, kLevel}),
    [](const ::testing::TestParamInfo<BassCase>& info) { return std::string(info.param.name); });

}  // namespace
