// The switches a band loop run decides before its first position: their direction for NaN and
// boundary values as one table, and the build that takes every switch at run time against the
// dispatched forms over seeded configurations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "band_loop_fixture.h"
#include "dsp/multiband/band_loop/band_loop_impl.h"

using namespace band_loop_test;
using band_loop::Path;
using band_loop::RunSwitches;

namespace {

// Each test builds a Fixture, writes settings into it, and then either asks DecideSwitches which
// switches result or runs the loop and reads back gains and state. The table tests go through rows
// with a fresh fixture for each; the comparing tests set up two fixtures that differ in one
// respect and compare their gains bit by bit. Setup goes into the committed records because a run
// from position 0 loads its state from there, while a run from a later position goes on from the
// running records, which hold the state at the end of a run.
struct SwitchCase {
    const char* name;
    std::function<void(Fixture&)> set;
    float releaseFactor;
    // A predicate rather than an expected struct, so a row judges just the switches it is about
    // and leaves the others open.
    std::function<bool(const RunSwitches&)> expect;
};

// The rows sit on both sides of each limit, and the NaN rows pin how the comparison is written. A
// limit at 48.999 and at NaN but not at 49 fits !(x >= 49); x < 49 would give false for NaN.
// Shaping is the other way round: it needs x > 1.01, so NaN leaves it off.
TEST(BandLoopSwitches, DirectionOfEverySwitch) {
    // Hold depends on the path as well as on the RMS size: size 1 is enough in mode 5, yet size 5
    // in mode 10 gives none because that path is SymmetricPeak. Mode 9 resolves to SymmetricRms or
    // Rms by symmetricDetection, so a row on mode 9 has to set both.
    const SwitchCase cases[] = {
        {"max release speed 49: no limit", [](Fixture& f) { f.settings.releaseSpeedThreshold = 49.0f; }, 1.0f,
         [](const RunSwitches& s) { return !s.speedLimit; }},
        {"max release speed 48.999: limit", [](Fixture& f) { f.settings.releaseSpeedThreshold = 48.999f; }, 1.0f,
         [](const RunSwitches& s) { return s.speedLimit; }},
        {"max release speed NaN: limit", [](Fixture& f) { f.settings.releaseSpeedThreshold = kNaN; }, 1.0f,
         [](const RunSwitches& s) { return s.speedLimit; }},
        {"peak mode 1.01: no shaping", [](Fixture& f) { f.c->peakMode = 1.01f; }, 1.0f,
         [](const RunSwitches& s) { return !s.shaping; }},
        {"peak mode NaN: no shaping", [](Fixture& f) { f.c->peakMode = kNaN; }, 1.0f,
         [](const RunSwitches& s) { return !s.shaping; }},
        {"peak mode 1.0101: shaping", [](Fixture& f) { f.c->peakMode = 1.0101f; }, 1.0f,
         [](const RunSwitches& s) { return s.shaping; }},
        {"start speed-up 0.01: no shaping", [](Fixture& f) { f.c->peakAttackSpeedup = 0.01f; }, 1.0f,
         [](const RunSwitches& s) { return !s.shaping; }},
        {"start speed-up NaN: no shaping", [](Fixture& f) { f.c->peakAttackSpeedup = kNaN; }, 1.0f,
         [](const RunSwitches& s) { return !s.shaping; }},
        {"start speed-up 0.0101: shaping", [](Fixture& f) { f.c->peakAttackSpeedup = 0.0101f; }, 1.0f,
         [](const RunSwitches& s) { return s.shaping; }},
        {"onset factor 1: no shaping", [](Fixture& f) { f.c->releaseBlendFloor[0] = 1.0f; }, 1.0f,
         [](const RunSwitches& s) { return !s.shaping; }},
        {"onset factor NaN: no shaping", [](Fixture& f) { f.c->releaseBlendFloor[0] = kNaN; }, 1.0f,
         [](const RunSwitches& s) { return !s.shaping; }},
        {"onset factor 0.999: shaping", [](Fixture& f) { f.c->releaseBlendFloor[0] = 0.999f; }, 1.0f,
         [](const RunSwitches& s) { return s.shaping; }},
        {"rms size 1 in mode 5: hold", [](Fixture& f) { f.c->loopMode = 5, f.c->rmsSize = 1; }, 1.0f,
         [](const RunSwitches& s) { return s.hold && s.path == Path::Rms; }},
        {"rms size 0 in mode 6: no hold", [](Fixture& f) { f.c->loopMode = 6, f.c->rmsSize = 0; }, 1.0f,
         [](const RunSwitches& s) { return !s.hold && s.path == Path::Rms; }},
        {"rms size 5 in mode 10: no hold", [](Fixture& f) { f.c->loopMode = 10, f.c->rmsSize = 5; }, 1.0f,
         [](const RunSwitches& s) { return !s.hold && s.path == Path::SymmetricPeak; }},
        {"mode 9 with table law, rms size 5: hold",
         [](Fixture& f) { f.c->loopMode = 9, f.c->symmetricDetection = 1, f.c->rmsSize = 5; }, 1.0f,
         [](const RunSwitches& s) { return s.hold && s.path == Path::SymmetricRms; }},
        {"mode 9 without table law: the RMS path", [](Fixture& f) { f.c->loopMode = 9, f.c->symmetricDetection = 0; },
         1.0f, [](const RunSwitches& s) { return s.path == Path::Rms; }},
        {"release factor NaN: unit", [](Fixture&) {}, kNaN, [](const RunSwitches& s) { return s.unitFactor; }},
        {"release factor one ulp above 1: not unit", [](Fixture&) {}, std::nextafter(1.0f, 2.0f),
         [](const RunSwitches& s) { return !s.unitFactor; }},
    };
    for (const SwitchCase& sc : cases) {
        // A new fixture for each row. With a shared one, peakMode 1.0101 from one row would keep
        // shaping on in the later rows that expect it off.
        Fixture f;
        sc.set(f);
        // The release factor is an argument of the decision and not a field of the fixture, which
        // is why the row carries it next to its setter.
        EXPECT_TRUE(sc.expect(band_loop::DecideSwitches(*f.c, 0, 0, sc.releaseFactor, false))) << sc.name;
    }
}

struct GateCase {
    const char* name;
    std::function<void(Fixture&)> set;
    // The band matters once gateMiddleBandOnly is set: with the same settings band 1 expects no
    // gate, while bands 2 and 6 do.
    int band;
    bool externalRow;
    bool gate, drift;
};

// Two things ask for the gate: a threshold above 0.3 or a release row of the caller. Either
// disable flag overrules both. gateMiddleBandOnly takes the gate from a side band only while the
// caller gives no row, as the two rows for band 1 show.
TEST(BandLoopSwitches, GateAndDriftSwitches) {
    // Returns a setter that holds its own copy of the threshold, so it stays valid after this
    // call. Rows that need more than the threshold call it inside their own lambda, which captures
    // it by value.
    auto stop = [](float v) { return [v](Fixture& f) { f.settings.gate_threshold_hard = v; }; };
    // After the setter a row reads band, caller's release row, expected gate, expected drift. The
    // last three are all bool, so swapped values would still compile.
    const GateCase cases[] = {
        {"nothing set", [](Fixture&) {}, 0, false, false, false},
        {"gate stop 0.3 shows off", stop(0.3f), 0, false, false, false},
        {"gate stop NaN is off", stop(kNaN), 0, false, false, false},
        {"gate stop above 0.3", stop(0.31f), 0, false, true, false},
        {"a release row of the caller", [](Fixture&) {}, 0, true, true, false},
        {"blocked by the owner", [=](Fixture& f) { stop(1.0f)(f), f.c->gateDisable1 = 1; }, 0, true, false, false},
        {"blocked by the chain", [=](Fixture& f) { stop(1.0f)(f), f.c->gateDisable2 = 1; }, 0, true, false, false},
        {"side band of the dynamic split",
         [=](Fixture& f) { stop(1.0f)(f), f.c->gateMiddleBandOnly = 1, f.c->mainBandCount = 5; }, 1, false, false, false},
        {"middle band of the dynamic split",
         [=](Fixture& f) { stop(1.0f)(f), f.c->gateMiddleBandOnly = 1, f.c->mainBandCount = 5; }, 2, false, true, false},
        {"band above the split", [=](Fixture& f) { stop(1.0f)(f), f.c->gateMiddleBandOnly = 1, f.c->mainBandCount = 5; },
         6, false, true, false},
        {"side band with a release row of the caller",
         [=](Fixture& f) { stop(1.0f)(f), f.c->gateMiddleBandOnly = 1, f.c->mainBandCount = 5; }, 1, true, true, false},
        {"drift with the gate", [=](Fixture& f) { stop(1.0f)(f), f.c->idleDrift = 1; }, 0, false, true, true},
        {"drift without the gate", [](Fixture& f) { f.c->idleDrift = 1; }, 0, false, false, false},
    };
    for (const GateCase& gc : cases) {
        Fixture f;
        gc.set(f);
        const RunSwitches sw = band_loop::DecideSwitches(*f.c, gc.band, 0, 1.0f, gc.externalRow);
        EXPECT_EQ(sw.gate, gc.gate) << gc.name;
        // Drift is expected only together with the gate: idleDrift alone, in the last row, leaves
        // it off.
        EXPECT_EQ(sw.drift, gc.drift) << gc.name;
    }
}

struct WindowCase {
    const char* name;
    int mode;
    uint8_t tableLaw;
    float blend, releaseFactor;
    bool window;
};

// The window stage needs an RMS path and a blend that is not zero or below; a NaN blend counts as
// on. With the table law it also needs a unit release factor, so mode 9 loses the stage at 0.7 but
// keeps it at NaN, which DecideSwitches takes as unit. Plain RMS in mode 6 keeps it at 0.7.
TEST(BandLoopSwitches, WindowStageSwitch) {
    const WindowCase cases[] = {
        {"mode 5, blend 0.01", 5, 0, 0.01f, 1.0f, true},      {"mode 5, blend NaN", 5, 0, kNaN, 1.0f, true},
        {"mode 5, blend 0", 5, 0, 0.0f, 1.0f, false},         {"mode 5, blend -1", 5, 0, -1.0f, 1.0f, false},
        {"mode 6, factor 0.7", 6, 0, 0.01f, 0.7f, true},      {"mode 9 without table law", 9, 0, 0.01f, 0.7f, true},
        {"mode 9 table law, factor 1", 9, 1, 0.01f, 1.0f, true}, {"mode 9 table law, factor NaN", 9, 1, 0.01f, kNaN, true},
        {"mode 9 table law, factor 0.7", 9, 1, 0.01f, 0.7f, false}, {"mode 10", 10, 1, 0.01f, 1.0f, false},
        {"mode 1", 1, 0, 0.01f, 1.0f, false},                 {"mode 0", 0, 0, 0.01f, 1.0f, false},
    };
    for (const WindowCase& wc : cases) {
        Fixture f;
        f.c->loopMode = wc.mode;
        f.c->symmetricDetection = wc.tableLaw;
        f.c->windowBlend = wc.blend;
        f.c->peakMode = 2.0f;  // shaping asked for: the window stage leaves it out
        const RunSwitches sw = band_loop::DecideSwitches(*f.c, 0, 0, wc.releaseFactor, false);
        EXPECT_EQ(sw.window, wc.window) << wc.name;
        // Every row asks for shaping through peakMode, so shaping must come out as the exact
        // opposite of the window stage, also in the modes that have no such stage.
        EXPECT_EQ(sw.shaping, !wc.window) << wc.name;
    }
}

struct CeilingCase {
    const char* name;
    // These go into limitBeforeCompress, lookaheadCapable and capInhibit, in this order. The
    // ceiling needs the first two set and the third clear.
    uint8_t limitBeforeCompress, limitInUse, inhibit;
    bool ceiling;
};

// The ceiling needs "Limit before compress" and a limit level in use; with it the RMS path has no
// output window stage.
TEST(BandLoopSwitches, CeilingSwitchAndTheWindowStage) {
    const CeilingCase cases[] = {
        {"both set", 1, 1, 0, true},
        {"limit level off", 1, 0, 0, false},
        {"limit before compress off", 0, 1, 0, false},
        {"forced symmetric mode", 1, 1, 1, false},
    };
    for (const CeilingCase& cc : cases) {
        // With symmetricDetection set, modes 5, 9 and 10 take the Rms, SymmetricRms and
        // SymmetricPeak paths. The expected ceiling is the same in each mode; only the window
        // stage depends on the mode.
        for (int mode : {0, 5, 9, 10}) {
            Fixture f;
            f.c->loopMode = mode;
            f.c->symmetricDetection = 1;
            f.c->windowBlend = 0.1f;
            f.c->limitBeforeCompress = cc.limitBeforeCompress;
            f.c->lookaheadCapable = cc.limitInUse;
            f.c->capInhibit = cc.inhibit;
            const RunSwitches sw = band_loop::DecideSwitches(*f.c, 0, 0, 1.0f, false);
            EXPECT_EQ(sw.ceiling, cc.ceiling) << cc.name << " mode " << mode;
            // Blend 0.1 and release factor 1 would give modes 5 and 9 a window stage, so its
            // absence there can only come from the ceiling.
            const bool windowPath = mode == 5 || mode == 9;
            EXPECT_EQ(sw.window, windowPath && !cc.ceiling) << cc.name << " mode " << mode;
        }
    }
}

struct GlideCase {
    float curveGain, held;
};

TEST(BandLoopWindow, HeldGainGlidesWithinItsRiseAndFallLimits) {
    // Blend 0.01, rise 1.001, fall 0.999, gain window 10 (0.1 below), a held gain of 0.5.
    const GlideCase cases[] = {{1.0f, 0.5005f}, {0.1f, 0.4995f}, {0.52f, 0.5002f}};
    for (const GlideCase& gc : cases) {
        Fixture f;
        f.c->loopMode = 5;
        f.c->windowBlend = 0.01f;
        f.c->windowRiseLimit = 1.001f;
        f.c->windowFallLimit = 0.999f;
        f.c->holdHigh[0] = 10.0f;
        f.c->holdLow[0] = 0.1f;
        f.settings.unityGainCeiling = 1;
        // One value in the whole table makes the curve gain independent of the entry that the
        // level leads to.
        for (float& g : f.c->gainTable) g = gc.curveGain;
        // Word 7 is the held gain. It is loaded from the committed record because the run starts
        // at 0, and read from the running record after the run.
        f.c->committedState[0][0][7] = 0.5f;
        f.Steady(0, 0.02f);
        f.Run(0, 0, 1);
        // The tolerance is well below the 0.0003 between the limited rise 0.5005 and the free step
        // 0.5002, so the rows cannot be mistaken for each other.
        EXPECT_NEAR(f.c->runningState[0][0][7], gc.held, 5e-5f) << gc.curveGain;
        EXPECT_EQ(f.Gain(0, 0, 0), 1.0f);  // ten times the held gain, capped at 1
    }
}

// The two fixtures get the same setup in one loop, and windowBlend is set on one of them
// afterwards. Any difference in the gains therefore comes from the blend.
TEST(BandLoopWindow, BlendChangesOnlyTheFormsWithoutExponentialRelease) {
    const band_loop::Instance forms[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (band_loop::Instance form : forms) {
        Fixture off, on;
        for (Fixture* f : {&off, &on}) {
            f->c->loopMode = 5;
            f->setup.window = 1.5f;
            f->SetBand(0, f->setup);
            // The form is not passed to the loop: BandLoopForSettings picks it from the settings.
            // A threshold of 6 gives the limited attack and 50 the unlimited one; nonlinearRelease
            // above 0 gives the exponential release.
            f->settings.attackSpeedThreshold = form.limitedAttack ? 6.0f : 50.0f;
            f->settings.nonlinearRelease = form.expRelease ? 1.0f : 0.0f;
            f->c->attackSpeedStep = 0.05f;
            f->c->attackLimitScale[0] = 1.0f;
            f->c->curveSlope = 0.0f;
            f->c->curveOffset[0] = 0.01f;
            for (int j = 0; j < 258; ++j) f->c->releaseShapeTable[0][j] = std::pow(0.3f, static_cast<float>(j));
            f->c->windowRiseLimit = 1.01f;
            f->c->windowFallLimit = 0.99f;
            // A staircase of five levels held for 97 positions each: 0.01, then about twice as
            // much per step up to about 0.16, then back to 0.01. The loop thus meets both rises
            // and one deep fall.
            for (int i = 0; i < kRow; ++i) f->levels[i] = 0.01f * std::pow(10.0f, ((i / 97) % 5) * 0.3f);
        }
        on.c->windowBlend = 0.05f;
        for (Fixture* f : {&off, &on}) f->c->BandLoopForSettings(f->levels.data(), 0, f->releaseRow.data(), 0, 1024, 1.0f, 0, 0);
        bool differs = false;
        for (int i = 0; i < 1024; ++i) differs |= std::memcmp(&off.gains[i], &on.gains[i], sizeof(float)) != 0;
        EXPECT_EQ(differs, !form.expRelease) << form.expRelease << form.limitedAttack;
    }
}

// Compares bits, since == would take 0.0 and -0.0 as equal and a NaN as different from itself.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// A release gate set up to a fixed opening: smoothing 1 keeps the loaded gate level.
void FixedGate(Fixture& f, float opening) {
    // Above the 0.3 at which the gate switch comes on; without it the values below would have no
    // effect.
    f.settings.gate_threshold_hard = 1.0f;
    f.c->gateThreshold = 0.5f;
    f.c->gateSlope = 2.0f;
    f.c->gateSmoothing[0] = 1.0f;
    // The inverse of opening = (level - gateThreshold) * gateSlope. For an opening of 0.5 the
    // level is 0.75, and (0.75 - 0.5) * 2 gives 0.5 again. The openings used here are exact in
    // float, which the equality checks rely on.
    f.c->committedState[0][0][5] = 0.5f + opening / 2.0f;
}

// A gate held at a constant opening must act like a release row filled with that opening. One
// fixture has the gate, the other the row, and the gains must agree in every bit.
TEST(BandLoopGate, OpeningScalesTheReleaseAndTheCommittedFactor) {
    for (int mode : {1, 5, 10}) {
        for (float opening : {0.0f, 0.5f, 1.0f}) {
            Fixture gated, plain;
            for (Fixture* f : {&gated, &plain}) {
                f->c->loopMode = mode;
                f->c->symmetricDetection = mode == 10;
                // Inside the run, because the committed release factor checked below is written
                // only when the run passes the split.
                f->c->splitIndex = 300;
                f->c->committedEnvelope[0][0] = 0.2f;
                // Quiet and loud stretches of 100 positions make the level fall and rise by turns,
                // so a wrong release scale shows in the gains.
                for (int i = 0; i < kRow; ++i) f->levels[i] = i % 200 < 100 ? 0.001f : 0.3f;
            }
            FixedGate(gated, opening);
            for (int i = 0; i < kRow; ++i) plain.releaseRow[i] = opening;
            gated.Run(0, 0, 1024);
            plain.Run(0, 0, 1024);
            for (int i = 0; i < 1024; ++i)
                ASSERT_TRUE(Same(gated.Gain(0, 0, i), plain.Gain(0, 0, i))) << mode << " " << opening << " " << i;
            EXPECT_EQ(gated.c->committedWeight[0][0], opening);
            // With smoothing 1 the gate level in word 5 stays at its loaded value, so both records
            // must end with the same one.
            EXPECT_EQ(gated.c->runningState[0][0][5], gated.c->committedState[0][0][5]);
        }
    }
}

TEST(BandLoopGate, DriftNeverTakesTheLevelBelowTheFloor) {
    // A million positions of random levels with the gate mostly closed and the drift target far
    // below the floor: every position's level stays at or above the floor.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const band_loop::Instance forms[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    const int modes[] = {0, 1, 5, 9, 10};
    long positions = 0;
    // Each run covers 4096 positions, so the bound is met after 245 runs. The mode changes with
    // every run and the form with every fifth, so all 20 pairs of mode and form come round every
    // 20 runs.
    for (int n = 0; positions < 1000000; ++n) {
        Fixture f;
        f.c->loopMode = modes[n % 5];
        f.c->symmetricDetection = 1;
        f.c->rmsSize = n % 2;
        f.settings.gate_threshold_hard = 1.0f;
        f.settings.attackSpeedThreshold = forms[(n / 5) % 4].limitedAttack ? 6.0f : 50.0f;
        f.settings.nonlinearRelease = forms[(n / 5) % 4].expRelease ? 0.5f : 0.0f;
        f.settings.releaseSpeedThreshold = n % 3 ? 50.0f : 30.0f;
        f.c->curveSlope = 0.5f;
        f.c->curveOffset[0] = 0.005f;
        for (int j = 0; j < 258; ++j) f.c->releaseShapeTable[0][j] = std::pow(0.5f, static_cast<float>(j));
        f.c->attackSpeedStep = 0.05f;
        f.c->attackLimitScale[0] = 1.0f;
        f.c->gateThreshold = 0.02f;
        // The gate opens as (level - 0.02) * 50: a gate level of 0.03, the most the inputs reach,
        // opens it by half, and one of 0.02 or less leaves it closed.
        f.c->gateSlope = 50.0f;
        f.c->gateSmoothing[0] = 0.9f;
        f.c->idleDrift = 1;
        f.c->idleTarget[0] = 0.0001f * u(rng);  // the floor is 0.01
        f.c->idleStepLimit = 0.5f + u(rng);
        f.c->idleRate = 0.2f + 0.8f * u(rng);
        f.c->idleWeightRate = 0.1f + u(rng);
        f.c->splitIndex = 1 + static_cast<int>(rng() % 4000);
        for (int i = 0; i < 4096; ++i) {
            // The product of two draws leans towards zero: its mean is 0.03 / 4 = 0.0075, below
            // the floor of 0.01, so the level is pressed against the floor most of the time.
            f.levels[i] = 0.03f * u(rng) * u(rng);
            f.releaseRow[i] = u(rng);
        }
        float* rel = f.releaseRow.data();
        for (int i = 0; i < 4096; ++i) {
            // Runs of one position, so that the running envelope can be read after every position
            // and not just at the end of a block.
            f.c->BandLoopForSettings(f.levels.data(), 0, rel, i, i + 1, 1.0f, 0, 0);
            ASSERT_GE(f.c->runningEnvelope[0][0], f.c->envelopeFloor[0]) << "run " << n << " position " << i;
            ASSERT_TRUE(std::isfinite(f.Gain(0, 0, i)));
        }
        positions += 4096;
    }
}

// Runs the same range through both builds, each on its own fixture, so the caller must have set
// the two up alike. The form has to be given as template arguments because nothing in the
// parameters lets the compiler deduce it.
template <bool kExp, bool kLimited>
void RunBoth(Fixture& dispatched, Fixture& runTime, int ch, int start, int end, float factor) {
    band_loop::BandLoop<kExp, kLimited>::Run(
        *dispatched.c, {dispatched.levels.data(), ch, dispatched.releaseRow.data(), start, end, factor, 0, 0, false});
    band_loop::BandLoop<kExp, kLimited, band_loop::ExactMath, true>::Run(
        *runTime.c, {runTime.levels.data(), ch, runTime.releaseRow.data(), start, end, factor, 0, 0, false});
}

TEST(BandLoopSwitches, RunTimeBuildEqualsDispatchedForms) {
    std::mt19937 rng(4711);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // Mode 9 is listed twice because it stands for two paths, chosen by the table law drawn below.
    const int modes[] = {0, 1, 4, 5, 6, 7, 9, 9, 10};
    const float factors[] = {1.0f, 0.7f, 2.0f, kNaN};
    for (int n = 0; n < 1000; ++n) {
        // The configurations come from one generator in a fixed order, and some draws happen only
        // under a condition. Adding, removing or moving a draw changes the later configurations,
        // so a number in a failure message holds only for this order.
        const BandSetup s = RandomBandSetup(rng);
        const int mode = modes[rng() % 9];
        const int form = static_cast<int>(rng() % 4);
        const float factor = factors[rng() % 4];
        const bool limit = rng() % 2, shaping = rng() % 2, hold = rng() % 2, tableLaw = mode == 9 ? rng() % 2 : 1;
        // Half of the configurations get a feedback of exactly 0, a value that a plain draw would
        // hardly ever give.
        const float speed = u(rng), feedback = u(rng) < 0.5f ? 0.0f : u(rng);
        const int split = 1 + static_cast<int>(rng() % 1000);
        const bool window = rng() % 2, gate = rng() % 2, drift = rng() % 2;
        const bool ceiling = n % 3 == 0;
        Fixture a(s), b(s);
        for (Fixture* f : {&a, &b}) {
            f->c->limitBeforeCompress = ceiling;
            f->c->lookaheadCapable = 1;
            f->c->levelCap = (0.5f + 4.0f * speed) * s.reference;
            f->c->loopMode = mode;
            f->c->symmetricDetection = tableLaw;
            f->c->rmsSize = hold ? 3 : 0;
            f->c->feedbackMix = feedback;
            f->settings.releaseSpeedThreshold = limit ? 30.0f : 50.0f;
            if (shaping) {
                f->c->peakMode = 1.0f + 3.0f * speed;
                // Derived from peakMode, so it has to follow it: 1 gives 0, 2 gives 0.5 and 4
                // would give 0.75.
                f->c->peakShrink = 1.0f - 1.0f / f->c->peakMode;
                f->c->peakRestore = 0.3f * speed;
                f->c->peakAttackSpeedup = speed;
                f->c->releaseBlendFloor[0] = 0.5f + 0.5f * speed;
            }
            f->c->attackSpeedStep = 0.001f + 0.05f * speed;
            f->c->attackLimitScale[0] = 1.0f;
            f->c->attackSpeedLetThrough = 0.5f;
            f->c->attackOilRiseSpeed = 0.02f;
            // The square of the speed above, 0.02 * 0.02; the two have to change together.
            f->c->attackOilRiseSpeedSq = 0.0004f;
            f->c->curveSlope = 1.0f - speed;
            f->c->curveOffset[0] = speed * s.reference;
            for (int j = 0; j < 258; ++j) f->c->releaseShapeTable[0][j] = std::pow(s.downDecay, static_cast<float>(j));
            f->c->splitIndex = split;
            f->c->windowBlend = window ? 0.02f + 0.2f * speed : 0.0f;
            f->c->windowRiseLimit = 1.01f;
            f->c->windowFallLimit = 0.98f;
            f->settings.gate_threshold_hard = gate ? 1.0f : 0.0f;
            f->c->gateThreshold = 0.5f * s.reference;
            f->c->gateSlope = 1.0f / s.reference;
            f->c->gateSmoothing[0] = 0.8f;
            f->c->idleDrift = drift;
            f->c->idleTarget[0] = 0.5f * s.reference;
            f->c->idleStepLimit = 0.01f;
            f->c->idleRate = 0.1f;
            f->c->idleWeightRate = 0.05f;
        }
        // The levels have a generator of their own, seeded by the configuration number, so they do
        // not use up draws of the one that picks the settings.
        std::mt19937 lv(n);
        float target = s.reference;
        for (int i = 0; i < 1024; ++i) {
            if (i % 53 == 0) target = s.reference * std::pow(10.0f, (u(lv) * 50.0f - 25.0f) / 20.0f);
            a.levels[i] = b.levels[i] = target;
            a.releaseRow[i] = b.releaseRow[i] = 0.5f + 0.5f * u(lv);
        }
        // Each build goes on after the cut from the state it stored itself, so a difference in the
        // write-back also shows in the second piece. A cut at 0 makes the first piece empty.
        const int cut = static_cast<int>(rng() % 1024);
        for (auto [from, to] : {std::pair{0, cut}, std::pair{cut, 1024}}) {
            // Template arguments must be constants, so the drawn number is mapped to the four
            // instantiations here.
            switch (form) {
                case 0: RunBoth<false, false>(a, b, 0, from, to, factor); break;
                case 1: RunBoth<false, true>(a, b, 0, from, to, factor); break;
                case 2: RunBoth<true, false>(a, b, 0, from, to, factor); break;
                default: RunBoth<true, true>(a, b, 0, from, to, factor); break;
            }
        }
        const std::string what = "configuration " + std::to_string(n) + " mode " + std::to_string(mode) + " form " +
                                 std::to_string(form);
        // Stops at the first differing position, since the ones after it would mostly differ as a
        // consequence.
        for (int i = 0; i < 1024; ++i) ASSERT_TRUE(Same(a.Gain(0, 0, i), b.Gain(0, 0, i))) << what << " position " << i;
        for (int w = 0; w < 12; ++w) {
            ASSERT_TRUE(Same(a.c->committedState[0][0][w], b.c->committedState[0][0][w])) << what << " word " << w;
            ASSERT_TRUE(Same(a.c->runningState[0][0][w], b.c->runningState[0][0][w])) << what << " word " << w;
        }
        ASSERT_TRUE(Same(a.c->committedEnvelope[0][0], b.c->committedEnvelope[0][0])) << what;
        ASSERT_TRUE(Same(a.c->runningEnvelope[0][0], b.c->runningEnvelope[0][0])) << what;
        ASSERT_TRUE(Same(a.c->committedWeight[0][0], b.c->committedWeight[0][0])) << what;
    }
}

}  // namespace
