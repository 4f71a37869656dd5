// The bass clipper and the simple clipper together in the real main chain at 48 kHz, built on the
// engine's settings object as the engine builds its chain, with the switches the engine's block
// start makes, run through the framework on one and on three workers: a 47 Hz tone at -1 dBFS is
// held by the bass clipper (hard, threshold 0.5) to half full scale and scaled by the simple
// clipper's drive; with its pre-limiter on, a hot programme stays within the pre-limiter's level;
// three workers give the one-worker output, a hop later per added worker.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/main_chain/clippers_chain_run.h"
#include "support/test_engine.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using namespace clippers_chain;

// The clippers' records as the settings write them for a file with these clippers.
void write_records(AudioSubchainSettings& s, const Choice& k) {
    s.bassClipper.enabled = k.bass ? 1 : 0;
    s.bassClipper.mode = 0;
    s.bassClipper.threshold = 0.5f;
    s.bassClipper.softness = 0.0f;
    s.simpleClipper.enabled = k.simple ? 1 : 0;
    s.simpleClipper.drive = k.drive;
    s.simpleClipper.preLimit = k.preLimitLevel > 0.0f ? 1 : 0;
    if (k.preLimitLevel > 0.0f) s.simpleClipper.preLimitLevel = k.preLimitLevel;
}

class ClippersReal : public EngineChainTest {
protected:
    void SetUp() override {
        EngineChainTest::SetUp();
        engine->BlockStart(float(kRate));
    }
};

TEST_F(ClippersReal, BassAndSimpleClippersSetTheLevelOnOneAndThreeWorkers) {
    const int n = 2 * kRate;
    for (const LevelRow& row : kLevelRows) {
        if (testsupport::kUnderThreadChecks && &row != &kLevelRows[1]) continue;  // one row starts the same threads
        SCOPED_TRACE(row.name);
        write_records(*engine->settings, row.choice);
        const Output one = run(*engine, Programme{}, 1, n), three = run(*engine, Programme{}, 3, n);
        EXPECT_EQ(one.bassSwitch, row.choice.bass);
        for (const Output* o : {&one, &three}) {
            const double p = peak(*o, size_t(n - kRate), size_t(n)) / kFullScale;
            std::printf("%s, %d workers: peak %.2f dBFS\n", row.name, o->workers, db(p));
            EXPECT_NEAR(db(p), db(row.peak), row.toleranceDb) << o->workers << " workers";
        }
        EXPECT_EQ(first_difference(one, three), -1);
    }
}

// A hot programme (the 47 Hz tone and a 1 kHz tone, each at -1 dBFS) driven by 150 %: with the
// simple clipper's pre-limiter at 100 % the sample peaks stay within 0.3 dB of full scale: what
// remains above is the completion clip's band-limited shaping after it (up to 0.2 dB over its
// ceiling, the output clipper tests' bound) and the crossfade of neighbouring frames, which the
// pre-limiter holds one by one with gain ramps of their own (the peak moves with the frames'
// alignment to the programme). Without the pre-limiter they go higher.
TEST_F(ClippersReal, PreLimiterHoldsAHotProgrammeAtItsLevel) {
    if (testsupport::kUnderThreadChecks) GTEST_SKIP() << "the level test starts the same threads";
    const int n = 2 * kRate;
    const Programme hot{-1.0, -1.0};
    double peaks[2] = {0.0, 0.0};
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on ? "pre-limiter on" : "pre-limiter off");
        write_records(*engine->settings, Choice{true, true, 1.5f, on ? 1.0f : 0.0f});
        const Output one = run(*engine, hot, 1, n), three = run(*engine, hot, 3, n);
        peaks[on] = peak(one, size_t(kRate / 2), size_t(n)) / kFullScale;
        const double peak3 = peak(three, size_t(kRate / 2 + 2 * kHop), size_t(n)) / kFullScale;
        std::printf("%s: peak %+.2f dBFS (three workers %+.2f)\n", on ? "pre-limiter on" : "off", db(peaks[on]),
                    db(peak3));
        EXPECT_GT(peaks[on], 0.5) << "the programme came through";
        if (on) {
            EXPECT_LE(db(peaks[on]), 0.3);
            EXPECT_LE(db(peak3), 0.3);
        }
        EXPECT_EQ(first_difference(one, three), -1);
    }
    EXPECT_GT(peaks[0], peaks[1]);
}

}  // namespace
