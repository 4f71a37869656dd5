// The bass clipper and the simple clipper in the real main chain at 48 kHz, switched on by a
// loaded settings file: the declared tree on the engine reads the file, its passes store the rows
// to the settings object, the engine's block start makes its switches and the chain built on that
// object runs through the framework on one and on three workers. A 47 Hz tone at -1 dBFS is held
// by the bass clipper (hard, threshold 0.5) to half full scale and scaled by the simple clipper's
// drive; with its pre-limiter on, a hot programme stays within the pre-limiter's level; three
// workers give the one-worker output, a hop later per added worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/final_clipper.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/framework.h"
#include "engine/framework_test_support.h"
#include "engine/processing_chain.h"
#include "settings/files/settings_file.h"
#include "settings/par_set.h"
#include "support/declared_tree.h"
#include "support/pass_states.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFullScale = 32768.0;

struct Programme {
    double bassDb = -1.0;    // the 47 Hz tone, both channels
    double highDb = -200.0;  // a 1 kHz tone beside it (left; the right carries it inverted)
};

std::vector<float> tones(const Programme& k, int n, double sign) {
    std::vector<float> x(size_t(n), 0.0f);
    const double a = kFullScale * std::pow(10.0, k.bassDb / 20.0), b = kFullScale * std::pow(10.0, k.highDb / 20.0);
    for (int t = 0; t < n; ++t)
        x[size_t(t)] = float(a * std::sin(2.0 * kPi * 47.0 * t / kRate) + sign * b * std::sin(2.0 * kPi * 1000.0 * t / kRate));
    return x;
}

// What the file switches: the bass clipper (hard shape, threshold 0.5, no extra softness) and the
// simple clipper at the drive, its pre-limiter at the level or off (0).
struct FileSettings {
    bool bass = true, simple = true;
    float drive = 1.5f, preLimitLevel = 0.0f;
};

std::string settings_text(const FileSettings& k) {
    char simple[160];
    std::snprintf(simple, sizeof simple, "[Final Limiter]\nEnabled=%d\nPre-amp=%g\nPre-limiter enabled=%d\n",
                  k.simple ? 1 : 0, double(k.drive), k.preLimitLevel > 0.0f ? 1 : 0);
    std::string text = std::string("[Preset info]\n[Bass Clipper]\nEnabled=") + (k.bass ? "1" : "0") +
                       "\nMode=Hard\nThreshold=0.5\nExtra soft=0\n" + simple;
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
    explicit LoadedEngine(const FileSettings& k) {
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
void expect_records(const AudioSubchainSettings& s, const FileSettings& k) {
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

struct Output {
    std::vector<float> l, r;
    bool bassSwitch = false;
    int workers = 0;
};

// The programme through a chain made on the engine's settings object, with the engine's block
// switches, on the workers.
Output run(Common& e, const Programme& programme, int workers, int n) {
    Output out;
    out.workers = workers;
    ProcessingChain chain;
    chain.Create(nullptr, 0, 0, e.settings, nullptr, nullptr);
    e.ApplyBlockSettings(&chain, &e.chainContexts[0]);
    out.bassSwitch = chain.blockSwitches.outputPrep.bassClipper.load() != 0;
    EXPECT_EQ(chain.blocks.bassClipper->settings, &e.settings->bassClipper);
    EXPECT_EQ(chain.blocks.finalClipper->settings, &e.settings->simpleClipper);
    auto fw = chain_framework(&chain, params_48k(11), workers);
    feed_stereo(*fw, tones(programme, n, 1.0), tones(programme, n, -1.0), out.l, out.r);
    fw->Stop();
    fw.reset();
    chain.Destroy();
    return out;
}

double peak(const Output& o, size_t from, size_t to) {
    double p = 0.0;
    for (const std::vector<float>* c : {&o.l, &o.r})
        for (size_t i = from; i < std::min(to, c->size()); ++i) p = std::max(p, double(std::fabs((*c)[i])));
    return p;
}

double db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

// The one-worker output against the three-worker output, which comes two hops later: the first
// sample from which they differ, or -1. The shared clippers see the blocks in their order on
// either count, so the outputs agree bit for bit, except in the first block each worker runs:
// each worker's own completion clip starts from its reset state there. Those first blocks end
// (in the one-worker output) one ring block less one plus three hops in.
constexpr int kHop = 1024;  // order 11, half overlap
constexpr size_t kWorkersStarted = 2048 - 1 + 3 * kHop;

long first_difference(const Output& one, const Output& three) {
    const size_t shift = 2 * kHop;
    for (size_t t = kWorkersStarted; t + shift < one.l.size(); ++t)
        if (one.l[t] != three.l[t + shift] || one.r[t] != three.r[t + shift]) return long(t);
    return -1;
}

class ClippersFromFile : public pass_states::PassSuite {};

struct LevelRow {
    const char* name;
    FileSettings file;
    double peak;  // the expected output peak, a factor of full scale
    double toleranceDb;
};

// The 47 Hz tone's peak over the last second. The bass clipper's figure is the one the program
// shows at its output (within 1 dB of the threshold: the clipped tone's harmonics are filtered
// off by the clipper's output low-pass, which changes the peak of what remains). Below the
// clipping, the simple clipper's drive is one product per sample and the rest of the chain
// passes the tone at unity: 0.05 dB holds the blocks' float rounding and dither.
const LevelRow kLevelRows[] = {
    {"both clippers off", {false, false}, std::pow(10.0, -1.0 / 20.0), 0.05},
    {"bass clipper, simple clipper at drive 1", {true, true, 1.0f}, 0.5, 1.0},
    {"bass clipper, simple clipper at drive 0.5", {true, true, 0.5f}, 0.25, 1.0},
    {"simple clipper alone at drive 0.5", {false, true, 0.5f}, 0.5 * std::pow(10.0, -1.0 / 20.0), 0.05},
};

TEST_F(ClippersFromFile, BassAndSimpleClippersSetTheLevelOnOneAndThreeWorkers) {
    const int n = 2 * kRate;
    for (const LevelRow& row : kLevelRows) {
        if (testsupport::kUnderThreadChecks && &row != &kLevelRows[1]) continue;  // one row starts the same threads
        SCOPED_TRACE(row.name);
        LoadedEngine e(row.file);
        ASSERT_EQ(e.loaded, kLoadDone);
        expect_records(*e.engine().settings, row.file);
        const Output one = run(e.engine(), Programme{}, 1, n), three = run(e.engine(), Programme{}, 3, n);
        EXPECT_EQ(one.bassSwitch, row.file.bass);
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
        const FileSettings file{true, true, 1.5f, on ? 1.0f : 0.0f};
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
