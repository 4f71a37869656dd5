// The bass clipper and the simple clipper in the real main chain at 48 kHz, built on an engine's
// settings object as the engine builds its chain, with the switches the engine's block start
// makes, run through the framework: the programme, the clipper choices and their expected levels,
// and the one-worker against three-worker comparison, with the engine fixture they run on. The
// chain tests with the records written as the settings write them, the one with a loaded settings
// file and the worker-carry tests share them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/final_clipper.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_engine.h"
#include "support/test_support.h"

namespace clippers_chain {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFullScale = 32768.0;

struct Programme {
    double bassDb = -1.0;    // the 47 Hz tone, both channels
    double highDb = -200.0;  // a 1 kHz tone beside it (left; the right carries it inverted)
};

inline std::vector<float> tones(const Programme& k, int n, double sign) {
    std::vector<float> x(size_t(n), 0.0f);
    const double a = kFullScale * std::pow(10.0, k.bassDb / 20.0), b = kFullScale * std::pow(10.0, k.highDb / 20.0);
    for (int t = 0; t < n; ++t)
        x[size_t(t)] = float(a * std::sin(2.0 * kPi * 47.0 * t / kRate) + sign * b * std::sin(2.0 * kPi * 1000.0 * t / kRate));
    return x;
}

// The clippers switched on: the bass clipper (hard shape, threshold 0.5, no extra softness) and
// the simple clipper at the drive, its pre-limiter at the level or off (0).
struct Choice {
    bool bass = true, simple = true;
    float drive = 1.5f, preLimitLevel = 0.0f;
};

struct Output {
    std::vector<float> l, r;
    bool bassSwitch = false;
    int workers = 0;
};

// Two channels through a chain made on the engine's settings object, with the engine's block
// switches, on the workers.
inline Output run(Common& e, const std::vector<float>& l, const std::vector<float>& r, int workers) {
    Output out;
    out.workers = workers;
    ProcessingChain chain;
    chain.Create(nullptr, 0, 0, e.settings, nullptr, nullptr);
    e.ApplyBlockSettings(&chain, &e.chainContexts[0]);
    out.bassSwitch = chain.blockSwitches.outputPrep.bassClipper.load() != 0;
    EXPECT_EQ(chain.blocks.bassClipper->settings, &e.settings->bassClipper);
    EXPECT_EQ(chain.blocks.finalClipper->settings, &e.settings->simpleClipper);
    auto fw = chain_framework(&chain, params_48k(11), workers);
    feed_stereo(*fw, l, r, out.l, out.r);
    fw->Stop();
    fw.reset();
    chain.Destroy();
    return out;
}

// The programme (the right channel carrying its 1 kHz tone inverted) through such a chain.
inline Output run(Common& e, const Programme& programme, int workers, int n) {
    return run(e, tones(programme, n, 1.0), tones(programme, n, -1.0), workers);
}

// The engine the chains are built on, in a temporary working folder.
class EngineChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = testsupport::make_test_engine();
        ASSERT_TRUE(engine && engine->settings);
    }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    FftUser fft;
    testsupport::TestEngine engine;
};

inline double peak(const Output& o, size_t from, size_t to) {
    double p = 0.0;
    for (const std::vector<float>* c : {&o.l, &o.r})
        for (size_t i = from; i < std::min(to, c->size()); ++i) p = std::max(p, double(std::fabs((*c)[i])));
    return p;
}

inline double db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

// The one-worker output against the three-worker output, which comes two hops later: the first
// sample from which they differ, or -1. The shared clippers see the blocks in their order on
// either count, so the outputs agree bit for bit, except in the first block each worker runs:
// each worker's own completion clip starts from its reset state there. Those first blocks end
// (in the one-worker output) one ring block less one plus three hops in.
constexpr int kHop = 1024;  // order 11, half overlap
constexpr size_t kWorkersStarted = 2048 - 1 + 3 * kHop;

// shift: how many samples later the second output comes (two hops for three workers, 0 for two
// runs on one).
inline long first_difference(const Output& one, const Output& three, size_t shift = 2 * kHop) {
    for (size_t t = kWorkersStarted; t + shift < one.l.size(); ++t)
        if (one.l[t] != three.l[t + shift] || one.r[t] != three.r[t + shift]) return long(t);
    return -1;
}

struct LevelRow {
    const char* name;
    Choice choice;
    double peak;  // the expected output peak, a factor of full scale
    double toleranceDb;
};

// The 47 Hz tone's peak over the last second. The bass clipper's figure is the one the program
// shows at its output (within 1 dB of the threshold: the clipped tone's harmonics are filtered
// off by the clipper's output low-pass, which changes the peak of what remains). Below the
// clipping, the simple clipper's drive is one product per sample and the rest of the chain
// passes the tone at unity: 0.05 dB holds the blocks' float rounding and dither.
inline const LevelRow kLevelRows[] = {
    {"both clippers off", {false, false}, std::pow(10.0, -1.0 / 20.0), 0.05},
    {"bass clipper, simple clipper at drive 1", {true, true, 1.0f}, 0.5, 1.0},
    {"bass clipper, simple clipper at drive 0.5", {true, true, 0.5f}, 0.25, 1.0},
    {"simple clipper alone at drive 0.5", {false, true, 0.5f}, 0.5 * std::pow(10.0, -1.0 / 20.0), 0.05},
};

}  // namespace clippers_chain
