// The low level boost and the auto EQ of the real program, switched on by its settings file
// alone: the JACK edition on a private jackd with the dummy driver plays a test signal through
// the Normal output, measured from outside.
//  - A steady tone far below the low level boost's threshold comes out at least 3 dB louder with
//    "[Low Level Boost] Enabled=1"; the plain I/O path leaves its level within 0.5 dB.
//  - A programme whose highs are cut comes out with its highs raised against its lows by at least
//    1 dB within 10 s with "[Spectrum Correction] Enabled=1".
//  - A programme whose second 15 s are 20 dB louder than its first comes out with the gap between
//    the two parts at least 3 dB narrower with "[Pre Compressor] Enabled=1" (the AGC) than on
//    the plain I/O path.
//  - Multiband compressor 1: with "[Multiband Compressor 3] Enabled=1" and a band made a plain
//    limiter (ratio "INF", no feedback) a tone at the band's centre 10 dB over its threshold
//    comes out at least 3 dB lower than with the band as it is, and a tone 20 dB below a
//    threshold no more than 3 dB lower (the compressor's spectral balance may lift it); at 5 bands
//    with the two lowest bands at -30 dB a 100 Hz tone 20 dB over them comes out at least 6 dB
//    lower while a 3 kHz tone below its band's threshold comes out no more than 1 dB lower,
//    against the 5 bands as they are. (The factory
//    bands compress 3 : 1 with full feedback, and band coupling shares a lone band's reduction
//    with its neighbours: 10 dB over a threshold then gives about 2 dB.)
//  - Multiband compressor 2: with "[Multiband Compressor 5] Enabled=1", band coupling off and a
//    band without feedback, a tone at the band's centre 10 dB over its threshold comes out at least
//    3 dB lower than on the plain I/O path, and a tone 20 dB below a threshold within 3 dB of
//    it. (Its factory bands limit with full feedback: 10 dB over a threshold gives about 2.4 dB.)
//    At 4 bands with the two lowest limiting at -30 dBFS a 100 Hz tone 20 dB over them comes out
//    at least 6 dB lower while a 5 kHz tone below its band's threshold moves less than 1 dB.
//  - The wideband compressor: with "[Singleband Compressor 2] Enabled=1", ratio 4 and a threshold
//    20 dB under a 1 kHz tone's upper level, a 10 dB step of the tone comes out as 2.5 +/- 0.5 dB
//    (10 +/- 0.5 dB on the plain I/O path).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "jack_edition_run.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// The plain I/O path (a file is read over the factory state: e2e::plain_settings switches the
// factory's blocks off) with one section's switch on (none: the plain path alone). Lines added
// after it belong to that section.
std::string settings_with(const char* section) {
    return e2e::plain_settings(section ? std::string("[") + section + "]\nEnabled=1\n" : std::string());
}

// A 1 kHz tone at -40 dBFS peak: 16 dB below the low level boost's factory threshold (2048 of
// 32768, -24 dB).
std::vector<float> quiet_tone(int frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) x[size_t(i)] = static_cast<float>(0.01 * std::sin(2.0 * kPi * 1000.0 * i / kRate));
    return x;
}

// Noise that falls off above a few hundred Hz (three one-pole low-passes at 600 Hz) over white
// noise 40 dB below it: a programme whose highs are cut. Fixed seed.
std::vector<float> dull_programme(int frames) {
    std::mt19937 rng(991);
    std::normal_distribution<double> g(0.0, 1.0);
    const double a = std::exp(-2.0 * kPi * 600.0 / kRate);
    double s1 = 0, s2 = 0, s3 = 0;
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        s1 = a * s1 + (1 - a) * g(rng);
        s2 = a * s2 + (1 - a) * s1;
        s3 = a * s3 + (1 - a) * s2;
        x[size_t(i)] = static_cast<float>(0.6 * s3 + 0.002 * g(rng));
    }
    return x;
}

// Noise low-passed at 3 kHz (one pole), at quietGain for the first half and loudGain for the
// second. Fixed seed.
std::vector<float> two_level_programme(int frames, double quietGain, double loudGain) {
    std::mt19937 rng(4242);
    std::normal_distribution<double> g(0.0, 1.0);
    const double a = std::exp(-2.0 * kPi * 3000.0 / kRate);
    double s = 0;
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        s = a * s + (1 - a) * g(rng);
        x[size_t(i)] = static_cast<float>((i < frames / 2 ? quietGain : loudGain) * 3.0 * s);
    }
    return x;
}

double rms_db(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
    return 10.0 * std::log10(e / double(to - from) + 1e-30);
}

// The level in dB of a band of x (a resonator of constant peak gain 0 dB at f with quality q);
// the same filter on input and output, so only the ratio of the two matters.
double band_db(const std::vector<float>& x, size_t from, size_t to, double f, double q) {
    const double w = 2.0 * kPi * f / kRate, alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, e = 0.0;
    // The filter settles over the half second before the window.
    const size_t start = from > size_t(kRate / 2) ? from - size_t(kRate / 2) : 0;
    for (size_t i = start; i < to; ++i) {
        const double y = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x[i], y2 = y1, y1 = y;
        if (i >= from) e += y * y;
    }
    return 10.0 * std::log10(e / double(to - from) + 1e-30);
}

class BandDynamicsRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    // Plays signal on both inputs and records the Normal output's left channel.
    std::vector<float> Play(const std::string& settings, const std::vector<float>& signal) {
        const int frames = static_cast<int>(signal.size());
        // An empty file stands for the factory state: no file at all, not the one an earlier
        // run's quit wrote.
        if (settings.empty()) std::remove(run.dir.file(std::string(".") + e2e::kJackName + ".rc").c_str());
        const ::testing::AssertionResult started = run.Start(kRate, 256, frames, settings);
        EXPECT_TRUE(started);
        if (!started) return {};
        EXPECT_TRUE(run.WaitConnected());
        EXPECT_TRUE(run.ConnectProbe());
        run.probe->Play({signal, signal});
        run.WatchRecording(frames, frames, std::chrono::seconds(frames / kRate + 30));
        EXPECT_TRUE(run.program.Alive()) << run.program.Err();
        EXPECT_EQ(run.probe->Recorded(), frames) << "the server stalled";
        run.QuitAndCheck();
        const std::string both = run.program.Out() + run.program.Err();
        EXPECT_EQ(e2e::overrun_lines(both), "") << both;
        return run.probe->Record(0);
    }
    e2e::JackEditionRun run;
};

// The gain of the quiet tone through the plain I/O path over the last two of its six seconds
// (the boost rises 10 dB in 2.6 s at its factory release time); the factory AGC would lift the
// tone by its own start gain, whatever the boost does.
class QuietTone : public BandDynamicsRun {
protected:
    double Gain(const char* section) {
        const std::vector<float> tone = quiet_tone(6 * kRate);
        const std::vector<float> out = Play(settings_with(section), tone);
        EXPECT_EQ(out.size(), tone.size());
        if (out.size() != tone.size()) return NAN;
        const size_t from = 4 * kRate, to = 6 * kRate;
        const double gain = rms_db(out, from, to) - rms_db(tone, from, to);
        std::printf("quiet tone, %s: gain %.2f dB\n", section ? section : "plain I/O path", gain);
        return gain;
    }
};

TEST_F(QuietTone, LowLevelBoostLiftsItAtLeast3dB) {
    const double gain = Gain("Low Level Boost");
    EXPECT_GE(gain, 3.0);
}

TEST_F(QuietTone, ThePlainPathLeavesItWithinHalfADecibel) {
    const double gain = Gain(nullptr);
    EXPECT_NEAR(gain, 0.0, 0.5);
}

// The highs (4 to 8 kHz) against the lows (150 to 300 Hz) of the output over seconds 8 to 10,
// compared with the same ratio of the input.
ORLAVEX_LABELS("long");
TEST_F(BandDynamicsRun, AutoEqRaisesCutHighsWithinTenSeconds) {
    const std::vector<float> programme = dull_programme(10 * kRate);
    const std::vector<float> out = Play(settings_with("Spectrum Correction"), programme);
    ASSERT_EQ(out.size(), programme.size());
    const size_t from = 8 * kRate, to = 10 * kRate;
    const auto tilt = [&](const std::vector<float>& x) {
        return band_db(x, from, to, 5650.0, 1.4) - band_db(x, from, to, 212.0, 1.4);
    };
    const double in = tilt(programme), outTilt = tilt(out);
    std::printf("highs against lows: input %.2f dB, output %.2f dB, raised %.2f dB\n", in, outTilt, outTilt - in);
    EXPECT_GE(outTilt - in, 1.0);
}

// The level gap between the loud and the quiet part of the output, each over the last 5 of its
// 15 s (the AGC has settled on the part by then). The loud part (about -3.6 dBFS RMS) lies above
// the level that the AGC's factory target holds (its level measure, 3.3 times the RMS, against
// 1.2 times the target of full scale: about -8.8 dBFS RMS); the quiet part 20 dB below.
ORLAVEX_LABELS("long");
TEST_F(BandDynamicsRun, AgcNarrowsTheGapBetweenAQuietAndALoudPartBy3dB) {
    const int part = 15 * kRate;
    const std::vector<float> programme = two_level_programme(2 * part, 0.05, 0.5);
    const auto gap = [&](const std::vector<float>& x) {
        return rms_db(x, size_t(2 * part - 5 * kRate), size_t(2 * part)) -
               rms_db(x, size_t(part - 5 * kRate), size_t(part));
    };
    const std::vector<float> plain = Play(settings_with(nullptr), programme);
    ASSERT_EQ(plain.size(), programme.size());
    // The second run on the same server, with a probe of its own.
    run.probe.reset();
    const std::vector<float> levelled = Play(settings_with("Pre Compressor"), programme);
    ASSERT_EQ(levelled.size(), programme.size());
    const double in = gap(programme), without = gap(plain), with = gap(levelled);
    std::printf("loud against quiet: input %.2f dB, plain I/O path %.2f dB, with the AGC %.2f dB\n", in, without,
                with);
    EXPECT_LE(with, without - 3.0);
}

// Two tones at once: (f1, peak a1) and (f2, peak a2), for seconds s.
std::vector<float> two_tones(double f1, double a1, double f2, double a2, int seconds) {
    std::vector<float> x(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(a1 * std::sin(2.0 * kPi * f1 * double(i) / kRate) +
                                  a2 * std::sin(2.0 * kPi * f2 * double(i) / kRate));
    return x;
}

// The gains of the two tones of a two-tone signal through the chain, over its last 1.5 s (the
// band compressors have settled well before: the band release rises 10 dB in 75 ms).
class MultibandTones : public BandDynamicsRun {
public:
    struct Gains {
        double first = NAN, second = NAN;
    };
    Gains Measure(const char* what, const std::string& settings, const std::vector<float>& tones, double f1, double f2) {
        run.probe.reset();
        const std::vector<float> out = Play(settings, tones);
        EXPECT_EQ(out.size(), tones.size());
        if (out.size() != tones.size()) return {};
        const size_t to = tones.size(), from = to - size_t(3 * kRate / 2);
        // Resonators of Q 8: each tone's band holds the other tone more than 30 dB down.
        Gains g{band_db(out, from, to, f1, 8.0) - band_db(tones, from, to, f1, 8.0),
                band_db(out, from, to, f2, 8.0) - band_db(tones, from, to, f2, 8.0)};
        std::printf("%s: %.0f Hz tone %+.2f dB, %.0f Hz tone %+.2f dB\n", what, f1, g.first, f2, g.second);
        std::fflush(stdout);
        return g;
    }
    // A tone at f1 (-2 dBFS) 10 dB over its band's threshold comes out at least 3 dB lower with
    // the settings than with the reference file (the plain I/O path unless given); a tone at f2
    // (-32 dBFS) 20 dB below its band's threshold within 3 dB, or, with mayRise, not lower than
    // 3 dB under it.
    void ExpectCompressedAndLeft(const char* what, const std::string& settings, double f1, double f2,
                                 const std::string& reference = settings_with(nullptr), bool mayRise = false) {
        const std::vector<float> tones = two_tones(f1, std::pow(10.0, -2.0 / 20), f2, std::pow(10.0, -32.0 / 20), 4);
        const Gains plain = Measure("reference", reference, tones, f1, f2);
        const Gains on = Measure(what, settings, tones, f1, f2);
        EXPECT_LE(on.first, plain.first - 3.0);
        if (mayRise)
            EXPECT_GE(on.second, plain.second - 3.0);
        else
            EXPECT_NEAR(on.second, plain.second, 3.0);
    }
};

// Factory bands at 60, 150, 500, 2000 and 10000 Hz with their thresholds at 8192 (-12 dBFS):
// a 500 Hz tone at -2 dBFS lies 10 dB over its band's threshold, a 10 kHz tone at -32 dBFS 20 dB
// below its band's. The reference is the compressor with its bands as they are; the band's limit
// lifts the other bands' make-up (the compressor's spectral balance), so the quiet tone may come
// out louder, never lower.
ORLAVEX_LABELS("long");
TEST_F(MultibandTones, TheSwitchCompressesATone10dBOverItsBandThreshold) {
    ExpectCompressedAndLeft("multiband compressor 1 on",
                            settings_with("Multiband Compressor 3") + "Ratio band 3=1000\nFeedback band 3=0\n", 500.0,
                            10000.0, settings_with("Multiband Compressor 3"), true);
}

// The second compressor's factory bands at 40, 130, 330, 860, 2240, 5800 and 15000 Hz with their
// thresholds at 8192 (-12 dBFS): an 860 Hz tone at -2 dBFS lies 10 dB over its band's threshold,
// a 5.8 kHz tone at -32 dBFS 20 dB below its band's.
ORLAVEX_LABELS("long");
TEST_F(MultibandTones, TheSecondCompressorsSwitchCompressesATone10dBOverItsBandThreshold) {
    ExpectCompressedAndLeft("multiband compressor 2 on",
                            settings_with("Multiband Compressor 5") + "Band coupling=0\nFeedback band 4=0\n", 860.0,
                            5800.0);
}

// A section at a band count with bands 1 and 2 limiting at 1024 (-30 dBFS, ratio "INF", no
// feedback, no band coupling): a 100 Hz tone at -10 dBFS lies 20 dB over them and comes out at
// least 6 dB lower; a tone at f2 (-20 dBFS) 8 dB below its band's factory threshold (8192) moves
// less than 1 dB; the plain I/O path leaves both within 1 dB. With sameSection the reference is
// the section at its band count with its bands as they are, and the high tone may come out louder
// than there (the first compressor's spectral balance lifts the other bands' make-up when two
// bands limit), never more than 1 dB lower.
void expect_low_tone_pulled_down(MultibandTones& test, const char* section, int bands, double f2, const char* what,
                                 bool sameSection = false) {
    const std::vector<float> tones = two_tones(100.0, std::pow(10.0, -10.0 / 20), f2, std::pow(10.0, -20.0 / 20), 4);
    const std::string base = settings_with(section) + "Number of bands=" + std::to_string(bands) + "\nBand coupling=0\n";
    std::string file = base;
    for (const char* band : {"1", "2"})
        file += std::string("Threshold level band ") + band + "=1024\nRatio band " + band + "=1000\nFeedback band " +
                band + "=0\n";
    const MultibandTones::Gains plain =
        test.Measure("reference", sameSection ? base : settings_with(nullptr), tones, 100.0, f2);
    const MultibandTones::Gains on = test.Measure(what, file, tones, 100.0, f2);
    if (!sameSection) {
        EXPECT_NEAR(plain.first, 0.0, 1.0);
        EXPECT_NEAR(plain.second, 0.0, 1.0);
    }
    EXPECT_LE(on.first, plain.first - 6.0);
    if (sameSection)
        EXPECT_GE(on.second, plain.second - 1.0);
    else
        EXPECT_NEAR(on.second, plain.second, 1.0);
}

// The first compressor at 5 bands: bands 1 and 2 at 60 and 150 Hz cross near 95 Hz; a 3 kHz tone.
ORLAVEX_LABELS("long");
TEST_F(MultibandTones, FiveBandsPullALowToneDownAndLeaveAHighOneBelowItsThreshold) {
    expect_low_tone_pulled_down(*this, "Multiband Compressor 3", 5, 3000.0, "5 bands, low thresholds", true);
}

// The second compressor at 4 bands (factory centres 40, 130, 330 and 860 Hz; the last band takes
// everything above): a 5 kHz tone in the last band.
ORLAVEX_LABELS("long");
TEST_F(MultibandTones, TheSecondCompressorAtFourBandsPullsALowToneDownAndLeavesAHighOne) {
    expect_low_tone_pulled_down(*this, "Multiband Compressor 5", 4, 5000.0,
                                "multiband compressor 2, 4 bands, low thresholds");
}

// The wideband compressor: a 1 kHz tone stepping up 10 dB (-16 to -6 dBFS peak, 3 s each) meets
// a threshold 20 dB under its upper level (a drive of +12 dB lifts the tone to -4 and +6 dB at the
// compressor, the threshold at 6538 is -14 dBFS; no feedback, a hard knee): at ratio 4 both parts
// lie over the threshold, so the step leaves as 10 / 4 = 2.5 dB (0.5 dB for the detector's and
// the release's settling over the measured last second of each part); the plain I/O path leaves
// the step at 10 dB.
ORLAVEX_LABELS("long");
TEST_F(BandDynamicsRun, WidebandCompressorTurnsATenDecibelStepIntoTwoAndAHalf) {
    const int part = 3 * kRate;
    std::vector<float> tone(size_t(2 * part));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>((int(i) < part ? std::pow(10.0, -16.0 / 20) : std::pow(10.0, -6.0 / 20)) *
                                     std::sin(2.0 * kPi * 1000.0 * double(i) / kRate));
    const auto step = [&](const std::vector<float>& x) {
        return rms_db(x, size_t(2 * part - kRate), size_t(2 * part)) - rms_db(x, size_t(part - kRate), size_t(part));
    };
    const std::vector<float> plain = Play(settings_with(nullptr), tone);
    ASSERT_EQ(plain.size(), tone.size());
    run.probe.reset();
    const std::vector<float> compressed =
        Play(settings_with("Singleband Compressor 2") +
                 "Ratio=4\nThreshold level=6538\nSingleband Drive=4\nFeedback=0\nKnee=0\n",
             tone);
    ASSERT_EQ(compressed.size(), tone.size());
    std::printf("10 dB step: plain I/O path %.2f dB, wideband compressor at 4 : 1 %.2f dB\n", step(plain),
                step(compressed));
    EXPECT_NEAR(step(plain), 10.0, 0.5);
    EXPECT_NEAR(step(compressed), 2.5, 0.5);
}

}  // namespace
