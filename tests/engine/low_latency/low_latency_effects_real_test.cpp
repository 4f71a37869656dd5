// The stereo and effects section and the microphone mix of the low-latency chain on the real
// path (Common::ProcessLowLatency with one and three workers): stereo image off and folded to
// mono, the azimuth correction, the L-R rotation with no difference left, the input gain and the
// microphone added to the programme.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/low_latency_real_rig.h"
#include "support/stereo_difference.h"
#include "support/test_labels.h"

namespace {

using Output = testsupport::LowLatencyRealOutput;

// Gives the tests the rig's engine, with Build choosing the worker count and Run collecting input
// and output samples. Settings are written after Build, and a comparison then either sets two runs
// side by side or shifts the input by the measured lag. The opening samples are left out so that
// start-up does not count.
class LowLatencyEffectsReal : public testsupport::LowLatencyRealTest {};

// The vector must not be empty, or the division gives NaN.
double rms(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x * x;
    return std::sqrt(s / double(v.size()));
}

ORLAVEX_LABELS("threads_elsewhere");
// Doubling the amplitude is 20 * log10(2) = 6.0206 dB. Each gain gets a newly built engine, so no
// state from the first run reaches the second.
TEST_F(LowLatencyEffectsReal, InputGainOfTwoRaisesTheOutputBy6Decibels) {
    for (int threads : {1, 3}) {
        Build(threads);
        const Output unity = Run(4000, [](LowLatencyRunSwitches& s) { s.inputGain = 1.0f; });
        Build(threads);
        const Output twice = Run(4000, [](LowLatencyRunSwitches& s) { s.inputGain = 2.0f; });
        std::vector<double> a, b;
        // Both runs are read at the same indexes, so no lag is needed. The second run must be at
        // least as long as the first.
        for (size_t i = 2000; i < unity.l.size(); ++i) a.push_back(unity.l[i]), b.push_back(twice.l[i]);
        // Rules out a nearly silent run, whose level ratio would mean nothing.
        ASSERT_GT(rms(a), 100.0) << threads;
        EXPECT_NEAR(20.0 * std::log10(rms(b) / rms(a)), 6.0206, 0.01) << threads;
    }
}

ORLAVEX_LABELS("threads_elsewhere");
// Subtracts a run without the microphone from one with it; what remains should be the microphone
// at 1.0 * 0.5 = 0.5 of its level. The mixer settings are the same in both runs, so only the
// switch differs.
TEST_F(LowLatencyEffectsReal, MicrophoneAddsHalfTheSecondInputToEachChannel) {
    for (int threads : {1, 3}) {
        Build(threads);
        MicMixerSettings& m = engine->settings->micMixer;
        m.master_gain = 1.0f;
        m.mode = 0;
        m.gain[0] = m.gain[1] = 0.5f;
        const Output without = Run(4000, [](LowLatencyRunSwitches&) {});
        Build(threads);
        MicMixerSettings& m2 = engine->settings->micMixer;
        m2.master_gain = 1.0f;
        m2.mode = 0;
        m2.gain[0] = m2.gain[1] = 0.5f;
        const Output with = Run(4000, [](LowLatencyRunSwitches& s) { s.microphone = 1; });
        // Measured on the run without the microphone, where the added signal cannot disturb the
        // match. It must not exceed 2000, or the unsigned index i - lag below would wrap.
        const int lag = Lag(without.l, without.inL, 600);
        std::vector<double> errL, errR, sig;
        for (size_t i = 2000; i < with.l.size(); ++i) {
            const double half = 0.5 * with.mic[i - size_t(lag)], half2 = 0.5 * with.mic2[i - size_t(lag)];
            // Left is compared with the first microphone signal and right with the second, so
            // swapped channels would leave a large error.
            errL.push_back(double(with.l[i]) - without.l[i] - half);
            errR.push_back(double(with.r[i]) - without.r[i] - half2);
            sig.push_back(half);
        }
        ASSERT_GT(rms(sig), 100.0);
        // -80 dB means the error is below one ten-thousandth of the microphone's level.
        EXPECT_LT(20.0 * std::log10(rms(errL) / rms(sig)), -80.0) << threads;
        EXPECT_LT(20.0 * std::log10(rms(errR) / rms(sig)), -80.0) << threads;
    }
}

ORLAVEX_LABELS("threads");
// The width is set to zero on purpose: with the stage on, that folds the output to mono, so
// getting both inputs back shows that the switch bypasses the stage.
TEST_F(LowLatencyEffectsReal, StereoImageOffGivesTheInput) {
    for (int threads : {1, 3}) {
        Build(threads);
        engine->settings->stereoImage.amplifier = 0.0f;
        engine->settings->stereoImage.width = 0.0f;
        const Output off = Run(4000, [](LowLatencyRunSwitches& s) { s.stereoImage = 0; });
        const int lag = Lag(off.l, off.inL, 600);
        for (size_t i = 2000; i < off.l.size(); ++i) {
            ASSERT_NEAR(off.l[i], off.inL[i - size_t(lag)], 0.05f) << threads << " " << i;
            ASSERT_NEAR(off.r[i], off.inR[i - size_t(lag)], 0.05f) << threads << " " << i;
        }
    }
}

ORLAVEX_LABELS("threads_elsewhere");
// Same settings as the test with the stage off, but with the switch on, so the two channels must
// become equal.
TEST_F(LowLatencyEffectsReal, StereoImageWithNoWidthGivesMono) {
    for (int threads : {1, 3}) {
        Build(threads);
        engine->settings->stereoImage.amplifier = 0.0f;
        engine->settings->stereoImage.width = 0.0f;
        const Output on = Run(12000, [](LowLatencyRunSwitches& s) { s.stereoImage = 1; });
        double level = 0.0;
        for (size_t i = 4000; i < on.l.size(); ++i) level += double(on.l[i]) * on.l[i];
        // Silence would also have no difference between the channels, so a real level is required
        // first.
        ASSERT_GT(std::sqrt(level / double(on.l.size() - 4000)), 1000.0) << threads;
        EXPECT_LT(testsupport::difference_below_20k(on.l, on.r), -60.0) << threads;
    }
}

// The lag (within +-4) at which the right output best matches the left one over the last second:
// positive when the right channel comes later.
int right_lag(const Output& o, size_t from) {
    // Correlates left with shifted right and keeps the shift with the largest sum. If right is one
    // sample late, r[i + 1] equals l[i] and the result is 1. On a tie the lowest shift stays,
    // because only a larger sum replaces it.
    int best = 0;
    double top = -1e300;
    for (int lag = -4; lag <= 4; ++lag) {
        double s = 0.0;
        // The margin of 8 at each end keeps i + lag inside the vectors for shifts up to 4.
        for (size_t i = from + 8; i + 8 < o.l.size(); ++i) s += double(o.l[i]) * o.r[size_t(int(i) + lag)];
        if (s > top) top = s, best = lag;
    }
    return best;
}

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(LowLatencyEffectsReal, AzimuthCorrectionBringsALateRightChannelIntoLine) {
    const int n = 96000;
    for (int threads : {1, 3}) {
        for (uint8_t correction : {0, 1}) {
            Build(threads);
            engine->settings->azimuth.azimuthEnabled = correction;
            Output o;
            // The same seed gives each combination the same noise, so results differ only by
            // worker count and correction.
            srand(5);
            float previous = 0.0f;
            for (int i = 0; i < n; ++i) {
                // Noise has one clear correlation peak, whereas a periodic signal could match at
                // several shifts. The values run from -10000 to 10000.
                const float a = float(rand() % 20001 - 10000);
                // Left and right samples go in by alternate calls, left first; only the very first
                // call asks for a restart.
                engine->ProcessLowLatency(i == 0, a, 0.0f, 48000.0f, 48000.0f);
                // Set after the restart call, because a restart writes these switches from the
                // engine's settings and would replace an earlier value.
                if (i == 0) engine->frameworkA->lowLatencySwitches.stereoCorrection = correction;
                engine->ProcessLowLatency(false, previous, 0.0f, 48000.0f, 48000.0f);  // one sample late
                previous = a;
                // Read only after both calls of the pair, left and then right.
                o.l.push_back(engine->exchange->v[SampleExchange::kLowLatency]);
                o.r.push_back(engine->exchange->v[SampleExchange::kLowLatency + 1]);
            }
            // Only the second half, from sample 48000, is judged, which gives the correction one
            // second to settle.
            EXPECT_EQ(right_lag(o, size_t(n) / 2), correction ? 0 : 1) << threads << " " << int(correction);
        }
    }
}

ORLAVEX_LABELS("threads");
// With no boost the difference between the channels vanishes and both carry the mean: left 1000
// and right 200 give 600 on each.
TEST_F(LowLatencyEffectsReal, RotationWithNoBoostGivesTheMidOnBothChannels) {
    for (int threads : {1, 3}) {
        Build(threads);
        engine->settings->stereoImage.lminREnabled = 1;
        engine->settings->stereoImage.lminRPhase = 0.0f;
        engine->settings->stereoImage.lminRBoost = 0.0f;
        // The rotation is controlled by the settings above, so the run's own switches need no
        // change.
        const Output o = Run(4000, [](LowLatencyRunSwitches&) {});
        const int lag = Lag(o.l, o.inL, 600);
        for (size_t i = 2000; i < o.l.size(); ++i) {
            const float mid = 0.5f * (o.inL[i - size_t(lag)] + o.inR[i - size_t(lag)]);
            ASSERT_NEAR(o.l[i], mid, 0.05f) << threads << " " << i;
            ASSERT_NEAR(o.r[i], mid, 0.05f) << threads << " " << i;
        }
    }
}

// The restart hands chain A the engine's switches of these stages: the stereo blocks only with
// the stereo group on (the boost and the image by the stereo image record's switches), the
// engine values as they stand.
ORLAVEX_LABELS("threads");
TEST_F(LowLatencyEffectsReal, RestartTakesTheSwitchesOfTheStereoSectionAndDynamics) {
    for (bool group : {false, true}) {
        Build(1);
        engine->engineSettings.allStereoEnabled = group;
        AudioSubchainSettings& s = *engine->settings;
        // The individual switches are on in both passes, so the group flag alone decides whether
        // the stereo stages run.
        s.azimuth.azimuthEnabled = s.stereoImage.boostEnabled = s.stereoImage.enabled = s.channelDelay.on = 1;
        s.micDehummer.on = 1;
        engine->planSettings.preAmp = 2.0f;
        engine->entry.stereoReverbOn.store(1);
        engine->entry.naturalDynamicsOn.store(1);
        // The restart flag makes this one call copy the settings, so everything above must be set
        // before it.
        engine->ProcessLowLatency(true, 0.0f, 0.0f, 48000.0f, 48000.0f);
        const LowLatencyRunSwitches& sw = engine->frameworkA->lowLatencySwitches;
        EXPECT_EQ(sw.stereoCorrection, group);
        EXPECT_EQ(sw.stereoBoost, group);
        EXPECT_EQ(sw.stereoImage, group);
        EXPECT_EQ(sw.channelDelay, group);
        // Reverb and the values below it must come through in both passes, as they do not depend
        // on the stereo group.
        EXPECT_EQ(sw.stereoReverb, 1);
        EXPECT_EQ(sw.naturalDynamics, 1);
        EXPECT_EQ(sw.micPnr, 1);
        EXPECT_EQ(sw.inputGain, 2.0f);
        EXPECT_EQ(sw.phaseEqualizer, 0);
        EXPECT_EQ(sw.sideChainHighpass, 0);
    }
}

}  // namespace
