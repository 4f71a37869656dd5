// Edge cases of the band loop with limited attack speed and exponential release, the form whose
// frame, gain step and mode steps are told element by element (peak, symmetrical peak,
// symmetrical RMS and real-RMS steps), as one table. Every case runs over exact arithmetic and
// over the processor's reciprocal and square-root estimates, with a tolerance that is wider for
// the estimates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "band_loop_fixture.h"
#include "dsp/multiband/band_loop/band_loop_impl.h"
#include "platform/vecmath.h"

using namespace band_loop_test;

namespace {

// The expected values below rest on this: a level at twice the reference has release index 2 and
// so decays by 0.3^2 = 0.09, and index 4 gives 0.0081.
constexpr float kDown = 0.3f;  // the release decay of the band's excess per position

// The positions are half open, start up to but not including end, so start == end is an empty run
// that still loads and stores state. The defaults run position 0 alone with a neutral release
// factor.
struct Run {
    int start = 0, end = 1;
    float factor = 1.0f;
};

struct Policy {
    const char* name;
    // ExpectNear multiplies this by the size of the expected value. Cases that compare with
    // EXPECT_EQ ignore it and must hold exactly under both arithmetics.
    float tolerance;  // relative
    void (*run)(Fixture&, const Run&);
};

// Calls the loop template directly instead of a Compressor2 method so that the arithmetic can be
// chosen. Each instantiation has the same plain signature, which lets kPolicies hold them as
// function pointers.
template <class Math>
void RunWith(Fixture& f, const Run& r) {
    band_loop::BandLoop<true, true, Math>::Run(
        *f.c, {f.levels.data(), 0, f.releaseRow.data(), r.start, r.end, r.factor, 0, 0, false});
}

const Policy kPolicies[] = {
    {"exact", 1e-6f, &RunWith<band_loop::ExactMath>},
    {"estimates", 2e-3f, &RunWith<EstimateMath>},
};

// The form's own fields: a release index of 1 (curve slope 0, offset at the reference), a decay
// row of kDown^j, an attack cap far above every step unless a case lowers it, and log-rate rows
// in the plain form of exponential release.
void Oracle(Fixture& f) {
    // With slope 0 the release index is the level divided by the offset, so a level of 0.04 over
    // the reference 0.01 has index 4.
    f.c->curveSlope = 0.0f;
    f.c->curveOffset[0] = f.setup.reference;
    // Positions between entries are interpolated and the index stops at 256, so entry 257 is only
    // the upper neighbour of the last position.
    for (int j = 0; j < 258; ++j) f.c->releaseShapeTable[0][j] = static_cast<float>(std::pow(kDown, j));
    f.c->momentumDown[0] = kDown;
    f.c->attackSpeedStep = 1000.0f;
    f.c->attackLimitScale[0] = 1.0f;
    // SetBand stores these rows already divided by 1 minus the decay. The exponential forms apply
    // that factor after the lookup, so leaving SetBand's rows in place would count it twice.
    for (int j = 0; j < Compressor2::kChangeTable; ++j) f.c->symmetricChangeTable[0][j] = LogRateEntry(j);
    f.c->symmetricChangeTable[0][Compressor2::kChangeTable] = LogRateEntry(Compressor2::kChangeTable - 1);
    // Set on its own here, not as the quotient SetBand forms: -0.05 / 0.01 would give -5. The
    // value -0.5 is the bound that the mode 9 release factor cases expect.
    f.c->symmetricTableFloor[0] = -0.5f;
    f.c->symmetricFallLimit[0] = -0.05f;
}

// Only a run starting at position 0 loads the committed level. Runs that start later continue from
// the running record, so their cases write runningEnvelope themselves.
void Start(Fixture& f, float S, float level) {
    f.c->committedEnvelope[0][0] = S;
    f.Steady(0, level);
}

// The last argument selects the log-rate table law of modes 9 and 10; cases for the other modes
// have to pass 0.
void Mode(Fixture& f, int mode, uint8_t tableLaw = 1) {
    f.c->loopMode = mode;
    f.c->symmetricDetection = tableLaw;
}

// The setup runs after Oracle and so overrides its fields. The check receives the tolerance of the
// arithmetic in use, which lets one expectation serve both builds.
struct Case {
    std::string name;
    std::function<void(Fixture&)> setup;
    Run run;
    std::function<void(const Fixture&, float tolerance)> check;
};

std::vector<Case> Cases() {
    std::vector<Case> v;

    // ---- frame
    v.push_back({"frame: a run ending at the snapshot position stores its state to both records",
                 [](Fixture& f) {
                     f.c->splitIndex = 6;
                     // All other entries of the row are 1.0, so a committed weight of 0.25 can
                     // only come from the last position before the snapshot.
                     f.releaseRow[5] = 0.25f;
                     Start(f, 0.01f, 0.03f);
                 },
                 {0, 6},
                 [](const Fixture& f, float) {
                     for (int w = 0; w < 12; ++w) EXPECT_EQ(f.c->committedState[0][0][w], RunWord(f, w)) << w;
                     EXPECT_EQ(f.c->committedEnvelope[0][0], End(f));
                     EXPECT_EQ(f.c->committedWeight[0][0], 0.25f);
                 }});
    v.push_back({"frame: an empty run ending elsewhere writes no gain and keeps the committed state",
                 [](Fixture& f) {
                     // The snapshot position lies outside the run, so nothing may be committed.
                     // The committed and running records start with different values, which shows
                     // which of the two was loaded and stored.
                     f.c->splitIndex = 100;
                     Start(f, 0.02f, 0.5f);
                     Word(f, 7) = 0.75f;
                     f.c->runningEnvelope[0][0] = 0.03f;
                     f.c->runningState[0][0][7] = 0.5f;
                 },
                 {8, 8},
                 [](const Fixture& f, float) {
                     EXPECT_EQ(f.Gain(0, 0, 8), -1.0f);  // the fixture's unwritten value
                     EXPECT_EQ(f.c->committedState[0][0][7], 0.75f);
                     EXPECT_EQ(RunWord(f, 7), 0.5f);
                     EXPECT_EQ(End(f), 0.03f);
                 }});
    // The floor is the band's reference, 0.01, as SetBand writes it. The empty run still stores
    // the raised level to the running record.
    v.push_back({"frame: a start at 0 raises the committed level to the floor",
                 [](Fixture& f) { Start(f, 0.001f, 0.01f); }, {0, 0},
                 [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.01f); }});
    // The replacement has to come before the floor is applied: were -5e27 floored first, it would
    // end at 0.01 instead of 4096. The case after this loop, at -3.95e27, lies inside the accepted
    // range and does get the floor.
    for (float bad : {5e27f, -5e27f, kNaN}) {
        // The value is captured by copy because the stored function outlives this loop iteration.
        v.push_back({"frame: a continuation level of " + std::to_string(bad) + " becomes 4096",
                     [=](Fixture& f) { f.c->runningEnvelope[0][0] = bad; }, {3, 3},
                     [](const Fixture& f, float) { EXPECT_EQ(End(f), 4096.0f); }});
    }
    v.push_back({"frame: a start level far below 0 is raised to the floor",
                 [](Fixture& f) {
                     f.c->runningEnvelope[0][0] = -3.95e27f;
                 },
                 {3, 3}, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.01f); }});

    // ---- gain step, peak and general modes
    v.push_back({"step: a release index above 256 reads the decay row at 256",
                 [](Fixture& f) {
                     f.c->curveOffset[0] = 1e-6f;  // index S / offset, far above 256
                     // The index here is 0.02 / 1e-6 = 20000. Oracle's own entry 256 is 0.3^256,
                     // which is 0 as a float, so 0.5 makes the entry visible, and a 0 in entry 257
                     // would show up if it were blended in.
                     f.c->releaseShapeTable[0][256] = 0.5f;
                     f.c->releaseShapeTable[0][257] = 0.0f;
                     Mode(f, 1, 0);
                     Start(f, 0.02f, 0.02f);
                     Word(f, 0) = -0.001f;
                 },
                 {0, 1},
                 // No error: the carried excess is the decayed one, by entry 256 alone.
                 [](const Fixture& f, float) { EXPECT_EQ(RunWord(f, 0), 0.5f * -0.001f); }});
    v.push_back({"step: with nothing switched on a rise takes min(cap, excess + error)",
                 [](Fixture& f) {
                     f.c->attackSpeedStep = 0.3f;
                     Mode(f, 1, 0);
                     f.setup.upDecay = 0.5f;
                     // The loop reads momentumUp; the copy in setup would matter only if SetBand
                     // were called again. A positive excess decays by this factor and not by the
                     // release row.
                     f.c->momentumUp[0] = 0.5f;
                     Start(f, 0.02f, 0.05f);
                     Word(f, 0) = 0.002f;
                 },
                 {0, 1},
                 [](const Fixture& f, float t) {
                     // The demand is 0.001 + 0.03 = 0.031 and the cap 0.3 x 0.02 = 0.006, so the
                     // cap wins and the level ends at 0.0206.
                     const double demand = 0.5 * 0.002 + (0.05 - 0.02);
                     ExpectNear(End(f), 0.02 + 0.1 * std::min(0.3 * 0.02, demand), t, "S");
                 }});
    v.push_back({"step: release type bit 0 with a target gain of 1 stops a fall through the error",
                 [](Fixture& f) {
                     // The error is 0.02 - 0.05 = -0.03 and no excess is carried, so without this
                     // bit the level would fall.
                     f.c->loopFlags = 1;
                     Mode(f, 1, 0);
                     Start(f, 0.05f, 0.02f);
                     Word(f, 9) = 1.0f;
                 },
                 {0, 1}, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.05f); }});
    v.push_back({"step: momentum reset drops a negative excess on a rise",
                 [](Fixture& f) {
                     // Mode 0 is the one with the reset. If the excess were kept, its decayed rest
                     // of 0.09 x -0.005 = -0.00045 would lower the demand from 0.02 to 0.01955.
                     Mode(f, 0, 0);
                     Start(f, 0.02f, 0.04f);
                     Word(f, 0) = -0.005f;
                 },
                 {0, 1}, [](const Fixture& f, float t) { ExpectNear(End(f), 0.02 + 0.1 * 0.02, t, "S"); }});
    v.push_back({"step: the overshoot gives way first: the step is the cap",
                 [](Fixture& f) {
                     Mode(f, 1, 0);
                     f.c->peakMode = 2.0f;  // shaping on, shrinks without effect on a rise
                     f.c->peakShrink = 0.0f;
                     f.c->peakRestore = 0.0f;
                     f.c->peakAttackSpeedup = 1.0f;
                     // Demand 0.02, overshoot (1 / (1 - 0.09) - 1) x 0.02 = 0.00198, cap 0.021.
                     f.c->attackSpeedStep = 1.05f;
                     // The level ends at 0.0221. Dropping the overshoot would give 0.0220 and
                     // letting all of it pass about 0.0222, each some 4e-3 away in relative terms,
                     // so even the estimates' tolerance tells them apart.
                     Start(f, 0.02f, 0.04f);
                 },
                 {0, 1}, [](const Fixture& f, float t) { ExpectNear(End(f), 0.02 + 0.1 * 1.05 * 0.02, t, "S"); }});
    v.push_back({"step: a cap below the demand takes the cap and no overshoot",
                 [](Fixture& f) {
                     Mode(f, 1, 0);
                     f.c->peakMode = 2.0f;
                     f.c->peakShrink = 0.0f;
                     f.c->peakRestore = 0.0f;
                     f.c->peakAttackSpeedup = 1.0f;
                     f.c->attackSpeedStep = 0.5f;  // cap 0.01 below the demand 0.02
                     Start(f, 0.02f, 0.04f);
                 },
                 {0, 1}, [](const Fixture& f, float t) { ExpectNear(End(f), 0.02 + 0.1 * 0.01, t, "S"); }});
    v.push_back({"step: limited release, an input above the level drops the ramp fraction to its step",
                 [](Fixture& f) {
                     Mode(f, 1, 0);
                     // A threshold of 30 switches the release limit on, while the fixture's 50
                     // leaves it off. The 0.05 expected in word 10 is the allowanceRecovery that
                     // SetBand writes.
                     f.settings.releaseSpeedThreshold = 30.0f;
                     Start(f, 0.02f, 0.03f);
                 },
                 {0, 1}, [](const Fixture& f, float t) { ExpectNear(RunWord(f, 10), 0.05, t, "ramp fraction"); }});
    v.push_back({"step: unlimited release keeps the release words as loaded",
                 [](Fixture& f) {
                     Mode(f, 1, 0);
                     Start(f, 0.05f, 0.02f);
                     // The three words get distinct nonzero values, and the run lasts 40 falling
                     // positions, so an update or a swap of any of them would show.
                     Word(f, 1) = 0.003f;
                     Word(f, 2) = 0.004f;
                     Word(f, 10) = 0.3f;
                 },
                 {0, 40},
                 [](const Fixture& f, float) {
                     EXPECT_EQ(RunWord(f, 1), 0.003f);
                     EXPECT_EQ(RunWord(f, 2), 0.004f);
                     EXPECT_EQ(RunWord(f, 10), 0.3f);
                 }});
    v.push_back({"step: a negative demand sets the attack speed-up to 0",
                 [](Fixture& f) {
                     Mode(f, 1, 0);
                     Start(f, 0.05f, 0.02f);
                     // Seeded above 0 so that the expected 0 proves a reset and not an untouched
                     // word.
                     Word(f, 3) = 0.002f;
                 },
                 {0, 1}, [](const Fixture& f, float) { EXPECT_EQ(RunWord(f, 3), 0.0f); }});
    v.push_back({"step: the written gain never exceeds the gain ceiling",
                 [](Fixture& f) {
                     f.setup.window = 1.5f;
                     f.SetBand(0, f.setup);
                     // SetBand, needed to turn the window into the gain ceiling, also overwrites
                     // the decay, the log-rate rows and their floors, so Oracle has to run again
                     // after it.
                     Oracle(f);
                     Mode(f, 1, 0);
                     Start(f, 0.01f, 0.0f);
                     // Twice the ceiling of 1.5, so the clamp has work to do from the first
                     // position on.
                     Word(f, 7) = 3.0f;
                 },
                 {0, 50},
                 [](const Fixture& f, float) {
                     for (int i = 0; i < 50; ++i) ASSERT_LE(f.Gain(0, 0, i), 1.5f) << i;
                 }});

    // ---- symmetrical peak (mode 10) and symmetrical RMS (mode 9)
    v.push_back({"mode 10: silence with a release distance below 1 targets that share of the level",
                 [](Fixture& f) {
                     Mode(f, 10);
                     // The release distance is the share of the level below which a target cannot
                     // lie. Silence at level 0.04 therefore acts like an input of 0.02; a distance
                     // of 0 lets the whole fall through.
                     f.settings.max_release_speedup = 0.5f;
                     Start(f, 0.04f, 0.0f);
                 },
                 {0, 1},
                 [](const Fixture& f, float) {
                     // A fall towards half the level: it lowers the level, never below the floor.
                     EXPECT_LT(End(f), 0.04f);
                     EXPECT_GE(End(f), 0.01f);
                 }});
    v.push_back({"mode 9: a release distance of 1 never lets the level fall through the error",
                 [](Fixture& f) {
                     Mode(f, 9);
                     // The lowest target is now the level itself, so silence produces no error,
                     // and with no carried excess the level stays exactly.
                     f.settings.max_release_speedup = 1.0f;
                     Start(f, 0.04f, 0.0f);
                 },
                 {0, 30}, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.04f); }});
    v.push_back({"mode 9: an error of 0 reads entry 64 of the row (no change)",
                 [](Fixture& f) {
                     Mode(f, 9);
                     // Entry j of the row holds the logarithm of j / 64, so an input equal to the
                     // level, a ratio of 1, falls on entry 64.
                     Start(f, 0.04f, 0.04f);
                 },
                 {0, 1},
                 [](const Fixture& f, float t) {
                     // Entry 64 is 0.5002 x ln(1) = 0: the level stays.
                     ExpectNear(End(f), 0.04, t, "S");
                 }});
    v.push_back({"mode 9: the hold keeps the level against a carried fall",
                 [](Fixture& f) {
                     Mode(f, 9);
                     // A nonzero rmsSize turns the hold on. The input asks for a rise while the
                     // carried excess pushes down hard, and on such a conflict the level is kept
                     // bit for bit.
                     f.c->rmsSize = 1;
                     Start(f, 0.04f, 0.05f);
                     Word(f, 0) = -1.0f;
                 },
                 {0, 1}, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.04f); }});
    // A fall at entry 0 of the row: with a release factor of 1.0 it is bounded by the table
    // floor (-0.5), with any other factor by entry 0 itself.
    for (float factor : {1.0f, 0.999f}) {
        // Entry 0 is about -7.97, so the two bounds differ widely. With c = 0.0081 the level ends
        // near 0.039968 for factor 1.0 and near 0.039486 for 0.999, a gap of about 1.2 percent
        // that both tolerances resolve.
        v.push_back({"mode 9: the first bound of a fall with release factor " + std::to_string(factor),
                     [](Fixture& f) {
                         Mode(f, 9);
                         f.settings.max_release_speedup = 0.0f;
                         // The tiny release gain keeps the level well above the floor of 0.01, and
                         // the far fall limit below takes the second bound out of play, so only
                         // the first one shapes the result.
                         f.c->releaseCoef[0] = 1e-4f;
                         f.c->symmetricFallLimit[0] = -1000.0f;
                         Start(f, 0.04f, 0.0f);
                         Word(f, 0) = -0.01f;  // with the error: a relative step below -1
                     },
                     {0, 1, factor},
                     [=](const Fixture& f, float t) {
                         const double c = f.c->releaseShapeTable[0][4];  // index 0.04 / 0.01
                         const double bound = factor == 1.0f ? -0.5 : LogRateEntry(0);
                         const double y = bound / (1.0 - c);
                         // The 16 is the squared release index, 4 x 4, by which the exponential
                         // release scales its gain.
                         ExpectNear(End(f), 0.04 + factor * 1e-4 * 16.0 * (y * 0.04), t, "S");
                     }});
    }

    // ---- real RMS (modes 5 and 6)
    v.push_back({"mode 5: level equal to the envelope with no excess holds it",
                 [](Fixture& f) {
                     Mode(f, 5, 0);
                     Start(f, 0.04f, 0.04f);
                 },
                 {0, 10}, [](const Fixture& f, float t) { ExpectNear(End(f), 0.04, t, "S"); }});
    v.push_back({"mode 5: an input 20 times the level is divided by the ratio bound 10",
                 [](Fixture& f) {
                     Mode(f, 5, 0);
                     f.c->attackSlowdownRatio = 1.0f;
                     Start(f, 0.01f, 0.2f);
                 },
                 {0, 1},
                 [](const Fixture& f, float t) {
                     const double e = (0.2 * 0.2 - 0.01 * 0.01) / 10.0;  // 39.9 x S^2
                     // The RMS law steps the squared level and takes the root: e = 0.0399 / 10 =
                     // 0.00399, and sqrt(0.0001 + 0.000399) is about 0.02234. Undivided, the level
                     // would reach about 0.064.
                     ExpectNear(End(f), std::sqrt(0.01 * 0.01 + 0.1 * e), t, "S");
                 }});
    v.push_back({"mode 6: an input below the level is not divided",
                 [](Fixture& f) {
                     Mode(f, 6, 0);
                     // SetBand sets 0.7 here; with 0 the expected value needs no compensation
                     // term.
                     f.c->releaseCompensation = 0.0f;
                     Start(f, 0.04f, 0.03f);
                 },
                 {0, 1},
                 [](const Fixture& f, float t) {
                     // The release gain 0.01 times the squared index (0.04 / 0.01)^2.
                     const double e = 0.03 * 0.03 - 0.04 * 0.04;
                     // The error is -0.0007, so the level ends at sqrt(0.0016 - 0.000112), about
                     // 0.03857.
                     ExpectNear(End(f), std::sqrt(0.04 * 0.04 + 0.16 * e), t, "S");
                 }});
    v.push_back({"mode 5: the hold keeps the level when the carried rise meets a small fall",
                 [](Fixture& f) {
                     Mode(f, 5, 0);
                     f.c->rmsSize = 1;
                     f.c->momentumUp[0] = 0.5f;
                     Start(f, 0.04f, 0.039f);
                     // The error in squares is 0.039^2 - 0.04^2 = -0.000079, while the decayed
                     // excess is 0.5 x 0.001 = 0.0005. Their sum is positive against a negative
                     // error, which is what the hold catches.
                     Word(f, 0) = 0.001f;
                 },
                 {0, 1}, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.04f); }});
    // Same input as the case before, with rmsSize left at 0, so the hold alone accounts for the
    // different outcome.
    v.push_back({"mode 5: without the hold the carried rise lifts the level",
                 [](Fixture& f) {
                     Mode(f, 5, 0);
                     f.c->momentumUp[0] = 0.5f;
                     Start(f, 0.04f, 0.039f);
                     Word(f, 0) = 0.001f;
                 },
                 {0, 1}, [](const Fixture& f, float) { EXPECT_GT(End(f), 0.04f); }});
    v.push_back({"mode 5: no rise speed keeps the attack speed-up at 0",
                 [](Fixture& f) {
                     Mode(f, 5, 0);
                     // This low cap keeps the rise from 0.01 towards 0.1 limited, the situation in
                     // which a speed-up could build. Both rise speeds are cleared, the plain and
                     // the squared one, because mode 5 works on squares.
                     f.c->attackSpeedStep = 0.01f;
                     f.c->attackOilRiseSpeed = 0.0f;
                     f.c->attackOilRiseSpeedSq = 0.0f;
                     Start(f, 0.01f, 0.1f);
                 },
                 {0, 20}, [](const Fixture& f, float) { EXPECT_EQ(RunWord(f, 3), 0.0f); }});
    return v;
}

TEST(BandLoopLimitedExpEdges, CaseTable) {
    for (const Policy& p : kPolicies) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.name);
            // Each case gets a new fixture for each arithmetic, since a run changes the records it
            // starts from. Oracle must come before the case's setup, or it would undo the fields
            // the setup changes.
            Fixture f;
            Oracle(f);
            c.setup(f);
            p.run(f, c.run);
            c.check(f, p.tolerance);
            // Covers just the positions the run wrote; for an empty run the loop does nothing.
            for (int i = c.run.start; i < c.run.end; ++i) ASSERT_TRUE(std::isfinite(f.Gain(0, 0, i))) << i;
        }
    }
}

}  // namespace
