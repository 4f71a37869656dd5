// The closing stages of the low-latency chain on the real path (Common::ProcessLowLatency with one
// and three workers): the old wideband compressor, the worker's mono fold, the chain's output gain
// and the sanitising of non-finite input samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "dsp/agc/singleband_settings.h"
#include "support/low_latency_real_rig.h"
#include "support/stereo_difference.h"
#include "support/test_labels.h"

namespace {

using Output = testsupport::LowLatencyRealOutput;

// Gives these tests a suite name of their own and serves as the base of the wideband fixture
// further down.
class LowLatencyOutputReal : public testsupport::LowLatencyRealTest {};

// Takes a whole run's output, so both channels are compared from the first frame, start-up
// included. A lower result means the channels are more alike.
double difference_below_20k(const Output& o) { return testsupport::difference_below_20k(o.l, o.r); }

ORLAVEX_LABELS("threads");
// The rig is rebuilt before each run, so neither run inherits state from the other and the switch
// is the only difference between them.
TEST_F(LowLatencyOutputReal, WorkerStereoSwitchFoldsStereoNoiseToMono) {
    for (int threads : {1, 3}) {
        Build(threads);
        const Output off = Run(12000, [](LowLatencyRunSwitches&) {});
        Build(threads);
        const Output on = Run(12000, [](LowLatencyRunSwitches& s) { s.output.workerStereo = 1; });
        // Guards the comparison below: a fold that put out silence would also have equal channels.
        // The first 4000 frames are left out of the level.
        ASSERT_GT(Rms(on.l, 4000), 1000.0) << threads;
        EXPECT_GT(difference_below_20k(off), -3.0) << threads;  // independent channels without the fold
        EXPECT_LT(difference_below_20k(on), -60.0) << threads;
    }
}

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(LowLatencyOutputReal, OutputGainHalfGivesMinus6DecibelsOneAndNaNChangeNothing) {
    for (int threads : {1, 3}) {
        Build(threads);
        const Output unity = Run(4000, [](LowLatencyRunSwitches&) {});
        struct Row {
            float gain;
            double db;
        } rows[] = {{0.5f, -6.0206}, {1.0f, 0.0}, {std::numeric_limits<float>::quiet_NaN(), 0.0}};
        for (const Row& row : rows) {
            Build(threads);
            const Output o = Run(4000, [&](LowLatencyRunSwitches& s) { s.output.outputGain = row.gain; });
            // The unity level is the denominator of both ratios below, so a silent run has to fail
            // here before it yields a meaningless logarithm.
            ASSERT_GT(Rms(unity.l, 2000), 100.0);
            EXPECT_NEAR(20.0 * std::log10(Rms(o.l, 2000) / Rms(unity.l, 2000)), row.db, 0.01) << threads << " " << row.gain;
            EXPECT_NEAR(20.0 * std::log10(Rms(o.r, 2000) / Rms(unity.r, 2000)), row.db, 0.01) << threads << " " << row.gain;
            // The two neutral gains must match sample for sample from frame 0, which is stricter
            // than the level check. This relies on two fresh builds giving identical output for
            // the same input.
            if (row.db == 0.0) {
                for (size_t i = 0; i < o.l.size(); ++i) ASSERT_EQ(o.l[i], unity.l[i]) << threads << " " << i;
            }
        }
    }
}

// Non-finite input samples leave as 0.0 at their own positions (after the path's delay) and
// change no other sample.
ORLAVEX_LABELS("threads_elsewhere");
TEST_F(LowLatencyOutputReal, NonFiniteInputSamplesLeaveAsZeroAtTheirPositions) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The hits cover both channels, both infinities and NaN. With the largest delay searched, 600,
    // the last one leaves at 3100 + 600 = 3700, still inside the 4000 frames compared.
    struct Hit {
        int frame, channel;
        float value;
    } hits[] = {{2500, 0, kInf}, {2733, 1, -kInf}, {2901, 0, std::numeric_limits<float>::quiet_NaN()}, {3100, 1, kInf}};
    for (int threads : {1, 3}) {
        Build(threads);
        const Output clean = Run(4000, [](LowLatencyRunSwitches&) {});
        Build(threads);
        // The third argument sees each input sample with its frame and channel and returns the one
        // to feed. Returning x keeps the rig's own signal, so the two runs differ only at the
        // hits.
        const Output hit = Run(4000, [](LowLatencyRunSwitches&) {}, [&](int i, int c, float x) {
            for (const Hit& h : hits)
                if (h.frame == i && h.channel == c) return h.value;
            return x;
        });
        // The path's delay: where the clean output matches the input.
        int lag = -1;
        // Takes the smallest delay at which 100 frames in a row agree within 0.05. The lowest
        // index read is 2000 - 600 = 1400, so i - d never goes below zero.
        for (int d = 0; d <= 600 && lag < 0; ++d) {
            bool match = true;
            for (int i = 2000; i < 2100 && match; ++i) match = std::fabs(clean.l[i] - clean.inL[i - d]) < 0.05f;
            if (match) lag = d;
        }
        ASSERT_GE(lag, 0) << threads;
        for (int i = 0; i < 4000; ++i)
            for (int c = 0; c < 2; ++c) {
                const float got = c ? hit.r[i] : hit.l[i];
                const float want = c ? clean.r[i] : clean.l[i];
                bool own = false;
                // A hit counts only in its own channel: with a lag of 100, the hit at frame 2500
                // in channel 0 is expected at output frame 2600 on the left, while the right
                // sample there must still equal the clean run.
                for (const Hit& h : hits) own |= h.frame + lag == i && h.channel == c;
                ASSERT_TRUE(std::isfinite(got)) << threads << " " << i << "/" << c;
                if (own) {
                    EXPECT_EQ(got, 0.0f) << threads << " " << i << "/" << c;
                } else {
                    ASSERT_EQ(got, want) << threads << " " << i << "/" << c;
                }
            }
    }
}

// The old wideband compressor as a gain rider (maximum volume 1.5, no limiter offset): a quiet
// sine is lifted by the maximum volume; a square of twice the target is held near the target.
struct Level {
    double rms, peak;
};
// Level and peak are taken from index from to the end, in sample units, so the caller can skip the
// time the gain needs to settle.
Level settled_level(const std::vector<float>& v, size_t from) {
    Level l{0.0, 0.0};
    for (size_t i = from; i < v.size(); ++i) l.peak = std::max(l.peak, std::fabs(double(v[i])));
    l.rms = testsupport::LowLatencyRealTest::Rms(v, from);
    return l;
}

class LowLatencyWidebandReal : public LowLatencyOutputReal {
protected:
    // Writes the engine's settings, so it has to follow Build and precede Run. The maximum volume
    // here and the one in On are both 1.5 and should be changed together.
    void Rider(bool difference) {
        SinglebandSettings& s = engine->settings->oldSingleband;
        s.on = 1;
        s.diff = difference ? 1 : 0;
        s.maxVolume = 1.5f;
        s.limiter = 0.0f;
    }
    // The assignment of a fresh switch group comes first, because it would wipe the three values
    // set after it. hearAndDifference is 1 in both modes; only oldHear selects the difference.
    static void On(LowLatencyRunSwitches& s, bool difference) {
        s.wideband = LowLatencyWidebandSwitches{};
        s.wideband.oldWideband = 1;
        s.wideband.maxVolume = 1.5f;
        s.wideband.oldHear = difference ? 1 : 0;
        s.hearAndDifference = 1;
    }
};

// The restart hands chain A the old compressor's switch, difference byte and maximum volume from
// its settings; a newer wideband form takes its place.
ORLAVEX_LABELS("threads");
TEST_F(LowLatencyWidebandReal, RestartTakesTheOldCompressorsSettings) {
    for (uint8_t newer : {0, 1}) {
        Build(1);
        Rider(true);
        // Differs from the 1.5 that Rider just wrote, so the check below shows that the restart
        // read the current setting.
        engine->settings->oldSingleband.maxVolume = 1.25f;
        engine->chainA->blockSwitches.outputPrep.compressor2.store(newer);
        engine->ProcessLowLatency(true, 0.0f, 0.0f, 48000.0f, 48000.0f);
        const LowLatencyWidebandSwitches& w = engine->frameworkA->lowLatencySwitches.wideband;
        // The newer form switches the old one off even though its setting is still on. The
        // difference byte and the maximum volume are handed over either way.
        EXPECT_EQ(w.oldWideband, newer ? 0 : 1);
        EXPECT_EQ(w.compressor2, newer);
        EXPECT_EQ(w.oldHear, 1);
        EXPECT_EQ(w.maxVolume, 1.25f);
    }
}

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(LowLatencyWidebandReal, QuietSineIsLiftedByTheMaximumVolume) {
    const int n = 48000 * 3;
    // The amplitude is 1 % of 32768. At 48 samples a period, the last 24000 frames hold 500 whole
    // periods, so the path's delay does not affect the level.
    const auto sine = [](int i, int, float) { return float(327.68 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)); };
    for (int threads : {1, 3}) {
        Build(threads);
        Rider(false);
        const Output o = Run(n, [](LowLatencyRunSwitches& s) { On(s, false); }, sine);
        const double gain = 20.0 * std::log10(settled_level(o.l, n - 24000).rms / settled_level(o.inL, n - 24000).rms);
        // The lift expected is 20 * log10(1.5) = 3.5218 dB.
        EXPECT_NEAR(gain, 3.5218, 0.1) << threads;
    }
}

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(LowLatencyWidebandReal, LoudSquareSettlesNearTheTarget) {
    const int n = 48000 * 3;
    // The sign flips every 24 frames, which makes 1000 Hz, and 65534 is 2 * 32767. Dividing the
    // peak by 32767 below puts it on a scale where the input is 2.0.
    const auto square = [](int i, int, float) { return (i / 24) % 2 ? 65534.0f : -65534.0f; };
    for (int threads : {1, 3}) {
        Build(threads);
        Rider(false);
        const Output o = Run(n, [](LowLatencyRunSwitches& s) { On(s, false); }, square);
        const double peak = settled_level(o.l, n - 24000).peak / 32767.0;
        // The tolerance is 1 % of the expected peak.
        EXPECT_NEAR(peak, 1.117, 0.01117) << threads;
    }
}

ORLAVEX_LABELS("threads_elsewhere");
TEST_F(LowLatencyWidebandReal, DifferenceIsTheInputTimesMaximumVolumeLessTheOutput) {
    const int n = 48000;
    const auto sine = [](int i, int c, float) {
        return float((c ? 3000.0 : 327.68) * std::sin(2.0 * M_PI * 700.0 * i / 48000.0));
    };
    for (int threads : {1, 3}) {
        Build(threads);
        // The plain output stands in for the input because it has already been through the path's
        // delay, so the three runs can be compared index by index.
        const Output plain = Run(n, [](LowLatencyRunSwitches&) {}, sine);
        Build(threads);
        Rider(false);
        const Output processed = Run(n, [](LowLatencyRunSwitches& s) { On(s, false); }, sine);
        Build(threads);
        Rider(true);
        const Output heard = Run(n, [](LowLatencyRunSwitches& s) { On(s, true); }, sine);
        std::vector<float> err, ref;
        for (size_t i = size_t(n) / 2; i < size_t(n); ++i) {
            // For example, with a plain sample of 100 and a processed one of 140, the difference
            // heard should be 1.5 * 100 - 140 = 10. The first half is skipped.
            err.push_back(heard.l[i] - (1.5f * plain.l[i] - processed.l[i]));
            ref.push_back(processed.l[i]);
        }
        // The error is measured against the processed signal, since the difference itself comes
        // close to zero when the gain nears the maximum volume. Below -60 dB means under a
        // thousandth of that level.
        const double db = 20.0 * std::log10(Rms(err, 0) / Rms(ref, 0));
        EXPECT_LT(db, -60.0) << threads;
    }
}

}  // namespace
