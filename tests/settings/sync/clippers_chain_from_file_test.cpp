// The bass clipper and the simple clipper in the real main chain at 48 kHz, switched on by a
// loaded settings file: the declared tree on the engine reads the file, its passes store the rows
// to the settings object, the engine's block start makes its switches and the chain built on that
// object runs through the framework on one and on three workers. A 47 Hz tone at -1 dBFS is held
// by the bass clipper (hard, threshold 0.5) to half full scale and scaled by the simple clipper's
// drive; with its pre-limiter on, a hot programme stays within the pre-limiter's level; three
// workers give the one-worker output, a hop later per added worker.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/main_chain/clippers_chain_run.h"
#include "settings/files/settings_file.h"
#include "settings/par_set.h"
#include "support/declared_tree.h"
#include "support/pass_states.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using namespace clippers_chain;

std::string settings_text(const Choice& k) {
    char simple[160];
    std::snprintf(simple, sizeof simple, "[Final Limiter]\nEnabled=%d\nPre-amp=%g\nPre-limiter enabled=%d\n",
                  k.simple ? 1 : 0, double(k.drive), k.preLimitLevel > 0.0f ? 1 : 0);
    // Appended piece by piece: GCC 12 warns (-Warray-bounds, wrongly) on the chain of operator+.
    std::string text = "[Preset info]\n[Bass Clipper]\nEnabled=";
    text += k.bass ? "1" : "0";
    text += "\nMode=Hard\nThreshold=0.5\nExtra soft=0\n";
    text += simple;
    if (k.preLimitLevel > 0.0f) {
        char level[64];
        std::snprintf(level, sizeof level, "Pre-limiter relative volume=%g\n", double(k.preLimitLevel));
        text += level;
    }
    return text;
}

// A declared tree on an engine of its own that has read the file and run its passes, then the
// engine's block start at 48 kHz.
struct LoadedEngine {
    explicit LoadedEngine(const Choice& k) {
        const std::string path = dir.file("clippers.kzs");
        testsupport::write_file(path, settings_text(k));
        loaded = LoadKzs(&tree.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1);
        pass_states::run_passes(tree);
        tree.engine->BlockStart(float(kRate));
    }
    Common& engine() { return *tree.engine; }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    testsupport::DeclaredTree tree;
    int loaded = kLoadFailed;
};

// The records the file must have reached, before any sound runs.
void expect_records(const AudioSubchainSettings& s, const Choice& k) {
    EXPECT_EQ(s.bassClipper.enabled, k.bass ? 1 : 0);
    EXPECT_EQ(s.bassClipper.mode, 0);
    EXPECT_EQ(s.bassClipper.threshold, 0.5f);
    EXPECT_EQ(s.bassClipper.softness, 0.0f);
    EXPECT_EQ(s.simpleClipper.enabled, k.simple ? 1 : 0);
    EXPECT_EQ(s.simpleClipper.drive, k.drive);
    EXPECT_EQ(s.simpleClipper.preLimit, k.preLimitLevel > 0.0f ? 1 : 0);
    if (k.preLimitLevel > 0.0f) {
        EXPECT_EQ(s.simpleClipper.preLimitLevel, k.preLimitLevel);
    }
}

class ClippersFromFile : public pass_states::PassSuite {};

TEST_F(ClippersFromFile, BassAndSimpleClippersSetTheLevelOnOneAndThreeWorkers) {
    const int n = 2 * kRate;
    for (const LevelRow& row : kLevelRows) {
        if (testsupport::kUnderThreadChecks && &row != &kLevelRows[1]) continue;  // one row starts the same threads
        SCOPED_TRACE(row.name);
        LoadedEngine e(row.choice);
        ASSERT_EQ(e.loaded, kLoadDone);
        expect_records(*e.engine().settings, row.choice);
        const Output one = run(e.engine(), Programme{}, 1, n), three = run(e.engine(), Programme{}, 3, n);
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
// pre-limiter holds one by one with gain ramps of their own. Without the pre-limiter they go
// higher.
TEST_F(ClippersFromFile, PreLimiterHoldsAHotProgrammeAtItsLevel) {
    if (testsupport::kUnderThreadChecks) GTEST_SKIP() << "the level test starts the same threads";
    const int n = 2 * kRate;
    const Programme hot{-1.0, -1.0};
    double peaks[2] = {0.0, 0.0};
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on ? "pre-limiter on" : "pre-limiter off");
        const Choice file{true, true, 1.5f, on ? 1.0f : 0.0f};
        LoadedEngine e(file);
        ASSERT_EQ(e.loaded, kLoadDone);
        expect_records(*e.engine().settings, file);
        const Output one = run(e.engine(), hot, 1, n), three = run(e.engine(), hot, 3, n);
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
