// Blocks whose state carries from one block of audio to the next, in the real main chain on the
// engine's settings object, with one worker and with three: the workers take the blocks in turn,
// so a block that keeps such state in the worker's own objects sees only every third block's
// history on three workers, and its output differs from the one-worker output. Where the chain
// carries the state in one place, handed on in block order, three workers give what one gives,
// sample for sample, two hops later (the further workers' blocks in flight).
//
// Rows: the output path clipper's intermodulation protection (the deep bass's asymmetry of the
// frame before, the bass clipping delay's envelope rings; the voice-vibration mids factor moves
// with them, though no programme tried here reaches the two heavy frames in a row it needs); the
// clipper without the protection and with its three-band pre-limiter (both work frame by frame
// on the worker's own clipper: the rows hold them to that); the hard limiters; and
// the stereo section's azimuth tracking and polarity fix (chain-wide blocks, which stage 14 hands
// on in block order).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/clippers_chain_run.h"
#include "support/test_engine.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using namespace clippers_chain;

// A programme that works the clipper's bass and mids protection: an asymmetric bass (47 Hz with
// its octave in phase, so one half-wave peaks higher than the other) at full scale, and a 1 kHz
// tone whose level moves at 5 Hz, as a voice's does; the right channel carries the tone inverted
// and the bass a little quieter, so the channels differ.
struct Programme2 {
    std::vector<float> l, r;
};

Programme2 programme(int n, double bassLevel = 1.0, double midsLevel = 0.4) {
    Programme2 p;
    p.l.resize(size_t(n));
    p.r.resize(size_t(n));
    for (int t = 0; t < n; ++t) {
        const double s = double(t) / kRate;
        const double bass =
            bassLevel * (0.6 * std::sin(2.0 * kPi * 47.0 * s) + 0.35 * std::sin(2.0 * kPi * 94.0 * s + 0.5 * kPi));
        const double mids = midsLevel * (0.6 + 0.4 * std::sin(2.0 * kPi * 5.0 * s)) * std::sin(2.0 * kPi * 1000.0 * s);
        p.l[size_t(t)] = float(kFullScale * (bass + mids));
        p.r[size_t(t)] = float(kFullScale * (0.8 * bass - mids));
    }
    return p;
}

// The programme's left channel with the right one 0.4 ms late (a tape head's azimuth error), or
// the left channel with the right one turned over (a polarity reversal), both at half level.
Programme2 stereo_fault(int n, int delay, double sign) {
    Programme2 p = programme(n);
    for (int t = n - 1; t >= 0; --t) p.r[size_t(t)] = t >= delay ? float(sign) * p.l[size_t(t - delay)] : 0.0f;
    for (float& v : p.l) v *= 0.5f;
    for (float& v : p.r) v *= 0.5f;
    return p;
}

enum class Source { Clipper, Azimuth, Polarity };

Programme2 source(Source k, int n) {
    switch (k) {
    case Source::Azimuth:
        return stereo_fault(n, 19, 1.0);
    case Source::Polarity:
        return stereo_fault(n, 0, -1.0);
    default:
        return programme(n);
    }
}

struct CarryRow {
    const char* name;
    // Switches the state-keeping part on (or leaves it off), the rest of its block as the row needs.
    std::function<void(Common&, bool)> set;
    Source programme;
};

// The clipper of the output paths with its intermodulation protection, and of the protection's
// state-keeping parts only the one a row switches on.
void clipper_only(Common& e) {
    e.engineSettings.loudnessOn = 1;
    ClipSettings& c = e.settings->clipper;
    c.bass_clip_enabled = 1;
    c.clipper_protect_voice_vibrations = 0;
    c.clipper_reduce_asymmetric_bass = 0;
    c.bass_clipping_delay = 0.0f;
}

const CarryRow kRows[] = {
    {"clipper asymmetric bass",
     [](Common& e, bool on) {
         clipper_only(e);
         e.settings->clipper.clipper_reduce_asymmetric_bass = on;
     },
     Source::Clipper},
    {"clipper bass clipping delay",
     [](Common& e, bool on) {
         clipper_only(e);
         e.settings->clipper.bass_clipping_delay = on ? 0.033f : 0.0f;
     },
     Source::Clipper},
    {"clipper without its protection",
     [](Common& e, bool on) {
         e.engineSettings.loudnessOn = on;
         e.settings->clipper.bass_clip_enabled = 0;
     },
     Source::Clipper},
    {"clipper pre-limiter",
     [](Common& e, bool on) {
         clipper_only(e);
         e.settings->clipper.Loudness_PreLimiter_On = on;
         e.settings->clipper.Loudness_PreLimiter_Level_Clip = 0.5f;
     },
     Source::Clipper},
    {"hard limiter",
     [](Common& e, bool on) {
         e.engineSettings.loudnessOn = 1;
         e.settings->clipper.bass_clip_enabled = 0;
         e.settings->hardLimit.on = on;
     },
     Source::Clipper},
    {"azimuth tracking",
     [](Common& e, bool on) {
         StereoSettings& a = e.settings->azimuth;
         a.azimuthEnabled = on;
         a.limitAzimuth = 60.0f;
         a.azimuthChangeSpeed = 2.0f;
     },
     Source::Azimuth},
    {"polarity fix",
     [](Common& e, bool on) {
         StereoSettings& a = e.settings->azimuth;
         a.azimuthEnabled = 1;  // the block runs; without a limit it searches no azimuth
         a.limitAzimuth = 0.0f;
         a.phaseFixEnabled = on;
         a.phaseFixEngageTime = 0.2f;
         a.phaseFixReleaseTime = 0.2f;
     },
     Source::Polarity},
};

using WorkerCarryReal = EngineChainTest;

TEST_F(WorkerCarryReal, ThreeWorkersGiveWhatOneGives) {
    const int n = 2 * kRate;
    for (const CarryRow& row : kRows) {
        if (testsupport::kUnderThreadChecks && &row != &kRows[0]) continue;  // each row starts the same threads
        SCOPED_TRACE(row.name);
        const Programme2 in = source(row.programme, n);
        auto output = [&](bool on, int workers) {
            engine = testsupport::make_test_engine();
            EXPECT_TRUE(engine && engine->settings);
            row.set(*engine, on);
            engine->BlockStart(float(kRate));
            return run(*engine, in.l, in.r, workers);
        };
        const Output off = output(false, 1), one = output(true, 1), three = output(true, 3);
        EXPECT_GT(peak(one, size_t(kRate), size_t(n)), 0.05 * kFullScale) << "the programme came through";
        // The part works on this programme: with it off the output differs.
        EXPECT_NE(first_difference(off, one, 0), -1) << "the part changes nothing here";
        const long at = first_difference(one, three);
        std::printf("%s: first difference at %ld\n", row.name, at);
        EXPECT_EQ(at, -1) << "one and three workers differ from sample " << at;
    }
}

}  // namespace
