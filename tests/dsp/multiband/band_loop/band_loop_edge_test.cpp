// Edge cases of the band loop without exponential release and attack limit, as two tables: cases
// with an expected value, and twin configurations that must give the same gains (or must not).
// Every case runs twice: over exact arithmetic and over the processor's reciprocal and
// square-root estimates, the arithmetic a vectorised form of the loop uses; the expected values
// hold for both, within a tolerance that is wider for the estimates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "band_loop_fixture.h"
#include "dsp/multiband/band_loop/band_loop_impl.h"
#include "platform/vecmath.h"

using namespace band_loop_test;

namespace {

// One way of running a case: the tables below hold no arithmetic of their own and are run once for
// each entry of kPolicies, so a case must hold under both.
struct Policy {
    const char* name;
    float tolerance;  // relative
    void (*run)(Fixture&, int start, int end, float factor, bool nullReleaseRow);
};

// The address of each instantiation goes into kPolicies as a plain function pointer. With
// nullReleaseRow the loop gets a null row instead of the fixture's, so a case can leave out the
// per-position release values and rely on the factor alone.
template <class Math>
void RunWith(Fixture& f, int start, int end, float factor, bool nullReleaseRow) {
    band_loop::BandLoop<false, false, Math>::Run(
        *f.c, {f.levels.data(), 0, nullReleaseRow ? nullptr : f.releaseRow.data(), start, end, factor, 0, 0, false});
}

// The tolerance reaches only the checks that use it. Checks written with EXPECT_EQ ask for
// identical values under the estimates too, so they suit only results that pass through no
// estimated reciprocal or root, or that land on a stored constant.
const Policy kPolicies[] = {
    {"exact", 1e-6f, &RunWith<band_loop::ExactMath>},
    {"estimates", 2e-3f, &RunWith<EstimateMath>},
};

// Band 0 with decays and a start level; the other words as the fixture leaves them.
void Band(Fixture& f, float upDecay, float downDecay) {
    // The changed copy is stored back in f.setup before SetBand, so the fixture's record and the
    // band agree. In the cases below a negative carried excess is scaled by downDecay (0.5 *
    // -0.005) and a positive one by upDecay (0.5 * 0.01).
    BandSetup s = f.setup;
    s.upDecay = upDecay;
    s.downDecay = downDecay;
    f.setup = s;
    f.SetBand(0, s);
}

// The mode number and the symmetric flag go together; callers pass 10 or 9.
void TableLaw(Fixture& f, int mode) {
    f.c->loopMode = mode;
    f.c->symmetricDetection = 1;
}

// A level row that jumps every 61 positions and stays constant in between, from about 0.0003 (-30
// dB) to 0.18 (+25 dB) around 0.01. The fixed seed gives both fixtures of a twin case the same
// row; without that their gains would differ for no reason of the loop's.
void Moving(Fixture& f) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> db(-30.0f, 25.0f);
    float target = 0.01f;
    for (int i = 0; i < kRow; ++i) {
        // Position 0 already draws a new target, so the initial 0.01 never reaches the row.
        if (i % 61 == 0) target = 0.01f * std::pow(10.0f, db(rng) / 20.0f);
        f.levels[i] = target;
    }
    f.c->committedEnvelope[0][0] = 0.02f;
}

// ---------------------------------------------------------------- cases with expected values

struct ValueCase {
    // One row of the table: setup runs on a fresh fixture, the loop then covers positions 0 to
    // positions - 1, and check receives the policy's tolerance. The name is a std::string because
    // the table-law cases join a mode prefix to it.
    std::string name;
    std::function<void(Fixture&)> setup;
    // Cases with a hand-worked result use 1 position, so the expected value is a single step;
    // cases that claim something holds use many.
    int positions;
    float factor;
    bool nullReleaseRow;
    std::function<void(const Fixture&, float tolerance)> check;
};

// S goes into the committed envelope, which is where a run from position 0 picks up; the level is
// then constant along the row. A level above S gives a rise, one below it a fall.
void Start(Fixture& f, float S, float level) {
    f.c->committedEnvelope[0][0] = S;
    f.Steady(0, level);
}

// Setups and checks run long after the loops that build them have ended, so each lambda captures
// its loop variables by value; a reference would dangle.
std::vector<ValueCase> ValueCases() {
    std::vector<ValueCase> v;

    // Plain law.
    v.push_back({"plain: level equal to the envelope holds envelope and gain",
                 [](Fixture& f) {
                     // The window is changed in f.setup first and then handed over by SetBand, the
                     // same order Band uses.
                     f.setup.window = 1.2f;
                     f.SetBand(0, f.setup);
                     Start(f, 0.05f, 0.05f);
                 },
                 200, 1.0f, false,
                 [](const Fixture& f, float) {
                     EXPECT_EQ(End(f), 0.05f);
                     const float G = RunWord(f, 7);
                     // Word 7 is the curve gain of the run. The window multiplies it and also caps
                     // the product, so a curve gain above 1 still gives 1.2.
                     EXPECT_EQ(f.Gain(0, 0, 0), std::min(1.2f * G, 1.2f));
                     for (int i = 1; i < 200; ++i) ASSERT_EQ(f.Gain(0, 0, i), f.Gain(0, 0, 0)) << i;
                 }});
    v.push_back({"plain: a rise drops a negative carried excess",
                 [](Fixture& f) {
                     // The rise is 0.04 - 0.02 = 0.02 and a tenth of it is taken: 0.022. Had the
                     // carried -0.005 counted at its decay of 0.5, the step would be 0.1 * 0.0175
                     // and the level 0.02175. The two lie about 1.1 % apart, well outside the
                     // estimates' tolerance.
                     Band(f, 0.0f, 0.5f);
                     Start(f, 0.02f, 0.04f);
                     Word(f, 0) = -0.005f;
                 },
                 1, 1.0f, false, [](const Fixture& f, float t) { ExpectNear(End(f), 0.02 + 0.1 * 0.02, t, "S"); }});
    v.push_back({"other: a rise carries a negative excess",
                 [](Fixture& f) {
                     Band(f, 0.0f, 0.5f);
                     // The same numbers as in the case before with only the mode changed, so the
                     // difference between 0.022 and 0.02175 comes from the law alone.
                     f.c->loopMode = 1;
                     Start(f, 0.02f, 0.04f);
                     Word(f, 0) = -0.005f;
                 },
                 1, 1.0f, false,
                 [](const Fixture& f, float t) { ExpectNear(End(f), 0.02 + 0.1 * (0.02 - 0.5 * 0.005), t, "S"); }});
    for (float factor : {1.0f, 2.0f}) {
        for (bool top : {true, false}) {
            v.push_back({top ? "unit gain top caps every gain at 1" : "without unit gain top the window caps the gain",
                         [top](Fixture& f) {
                             f.setup.window = 2.0f;
                             f.SetBand(0, f.setup);
                             f.settings.unityGainCeiling = top;
                             // Far below the reference: the curve position lies beyond the knee
                             // even with an estimated reciprocal, so the curve gain is 1.
                             f.c->gainIndexScale[0] *= 1.2f;
                             Start(f, 0.005f, 0.001f);
                         },
                         300, factor, false,
                         [top](const Fixture& f, float) {
                             // With a curve gain of 1 the window of 2 would give 2; the unity
                             // ceiling cuts that to 1. Comparing for equality works because both
                             // results are stored constants.
                             for (int i = 0; i < 300; ++i) ASSERT_EQ(f.Gain(0, 0, i), top ? 1.0f : 2.0f) << i;
                         }});
        }
        v.push_back({"without a release row the committed release factor is 1",
                     [](Fixture& f) {
                         // The split lies inside the 100 positions, so the commit takes place
                         // during the run. The 7 is a marker that has to be overwritten, and the
                         // committed value is 1 even when the run's factor is 2.
                         f.c->splitIndex = 50;
                         f.c->committedWeight[0][0] = 7.0f;
                         Start(f, 0.02f, 0.01f);
                     },
                     100, factor, true, [](const Fixture& f, float) { EXPECT_EQ(f.c->committedWeight[0][0], 1.0f); }});
    }
    // 50 selects the free form and 48.999 the limited one, as the NaN twins further down also
    // show; a factor of 0 has to stop the release in both.
    for (float speed : {50.0f, 48.999f}) {
        v.push_back({"release factor 0 never lowers the level",
                     [speed](Fixture& f) {
                         f.settings.releaseSpeedThreshold = speed;
                         Start(f, 0.05f, 0.01f);
                     },
                     100, 0.0f, false, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.05f); }});
    }

    // Table laws (symmetrical peak 10 and symmetrical RMS 9).
    for (int mode : {10, 9}) {
        // Both table laws must give the same numbers here, so each case is written once and only
        // its name and mode vary.
        const std::string m = mode == 10 ? "mode 10: " : "mode 9: ";
        v.push_back({m + "level equal to the envelope reads the zero entry and holds",
                     [mode](Fixture& f) {
                         TableLaw(f, mode);
                         Start(f, 0.05f, 0.05f);
                     },
                     100, 1.0f, false, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.05f); }});
        v.push_back({m + "a rise of 100 times reads the constant end of the row",
                     [mode](Fixture& f) {
                         TableLaw(f, mode);
                         // The step is the attack fraction 0.1 times the row's end value times S:
                         // 0.05 + 0.1 * 2.4231918 * 0.05 = 0.0621. It does not grow with the level
                         // beyond the end of the row; a tenth of the plain difference would lead
                         // to 0.545.
                         Start(f, 0.05f, 5.0f);
                     },
                     1, 1.0f, false,
                     [](const Fixture& f, float t) { ExpectNear(End(f), 0.05 + 0.1 * 2.4231918 * 0.05, t, "S"); }});
        v.push_back({m + "silence is raised to half the level",
                     [mode](Fixture& f) {
                         TableLaw(f, mode);
                         f.settings.max_release_speedup = 0.5f;
                         // A floor of -10 keeps out of the way: the table gives 0.50022668 *
                         // ln(0.25) = -0.693, and a hundredth of that takes the level from 1 to
                         // 0.99307.
                         f.c->symmetricTableFloor[0] = -10.0f;
                         Start(f, 1.0f, 0.0f);
                     },
                     1, 1.0f, false,
                     [](const Fixture& f, float t) {
                         // Error -0.75 S^2: the row at 1.25, entry 16, 0.50022668 ln(0.25).
                         ExpectNear(End(f), 1.0 + 0.01 * (0.500226676 * std::log(0.25)), t, "S");
                     }});
        v.push_back({m + "release factor one ulp above 1 takes the scaled floor",
                     [mode](Fixture& f) {
                         // The smallest float above 1 shows that the switch to the scaled floor
                         // happens immediately above 1, with no margin. The level ends at 1 - 0.01
                         // * 0.1 = 0.999, against 0.99999 with the stored floor.
                         TableLaw(f, mode);
                         Start(f, 1.0f, 0.0f);
                         f.c->symmetricTableFloor[0] = -0.001f;  // the stored floor; the scaled one is -0.1
                     },
                     1, std::nextafter(1.0f, 2.0f), false,
                     [](const Fixture& f, float t) { ExpectNear(End(f), 1.0 - 0.01 * 0.1, t, "S"); }});
        v.push_back({m + "release factor 1 takes the stored floor",
                     [mode](Fixture& f) {
                         TableLaw(f, mode);
                         Start(f, 1.0f, 0.0f);
                         f.c->symmetricTableFloor[0] = -0.001f;
                     },
                     1, 1.0f, false, [](const Fixture& f, float t) { ExpectNear(End(f), 1.0 - 0.01 * 0.001, t, "S"); }});
        // NaN is false in every ordered comparison, so it tells which side a test on the factor
        // falls to. The expected fall is read from the context's symmetricFallLimit, a signed
        // value that is added, not subtracted.
        for (float factor : {1.0f, 2.0f, kNaN}) {
            v.push_back({m + "the largest fall is the same for release factors 1, 2 and NaN",
                         [mode](Fixture& f) {
                             TableLaw(f, mode);
                             f.settings.max_release_speedup = 0.0f;
                             Start(f, 1.0f, 0.0f);
                         },
                         1, factor, false,
                         [](const Fixture& f, float t) { ExpectNear(End(f), 1.0 + f.c->symmetricFallLimit[0], t, "S"); }});
        }
    }
    v.push_back({"mode 9 hold: the level stays and the carried excess is the demand itself",
                 [](Fixture& f) {
                     TableLaw(f, 9);
                     // A non-zero rmsSize switches the hold on; the last twin case shows that 1 is
                     // enough.
                     f.c->rmsSize = 10;
                     Band(f, 0.5f, 0.0f);
                     Start(f, 0.05f, 0.04f);
                     Word(f, 0) = 0.01f;
                 },
                 1, 1.0f, false,
                 [](const Fixture& f, float) {
                     EXPECT_EQ(End(f), 0.05f);
                     // The level is first raised to 0.9 of the envelope: b = 0.045, so e =
                     // 0.002025 - 0.0025 = -0.000475 and g = 0.005 - 0.000475 = 0.004525. The
                     // steps are repeated in float because word 0 is compared for equality, and
                     // the two asserts make sure the numbers still describe a hold.
                     const float b = std::max(0.04f, 0.9f * 0.05f);
                     const float e = b * b - 0.05f * 0.05f;
                     const float g = 0.5f * 0.01f + e;
                     ASSERT_LT(e, 0.0f);
                     ASSERT_GT(g, 0.0f);  // a falling level with a rising demand: held
                     EXPECT_EQ(RunWord(f, 0), g);
                 }});
    v.push_back({"mode 10 limited: the ramp fraction stays within the release distance",
                 [](Fixture& f) {
                     TableLaw(f, 10);
                     f.settings.releaseSpeedThreshold = 30.0f;
                     f.settings.max_release_speedup = 0.995f;
                     Start(f, 1.0f, 0.0f);
                 },
                 20, 1.0f, false,
                 [](const Fixture& f, float t) { ExpectNear(RunWord(f, 10), 100.0 * (1.0 - 0.995) + 0.05, 2e-4f + t, "z"); }});

    // RMS law (modes 5 and 6).
    v.push_back({"rms: level equal to the envelope holds it",
                 [](Fixture& f) {
                     // The RMS law works on squares, where an equal level gives an error of
                     // exactly 0, so the envelope must come back unchanged under the estimates as
                     // well.
                     f.c->loopMode = 5;
                     Start(f, 0.05f, 0.05f);
                 },
                 100, 1.0f, false, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.05f); }});
    v.push_back({"rms: silence with full smoothing boosts the release by 1 + compensation",
                 [](Fixture& f) {
                     f.c->loopMode = 5;
                     // With a smoothing of 1 nothing of the old smoothed error remains, so word 8
                     // is this position's error, 0 - 0.1 * 0.1. The negative value raises the
                     // release fraction from 0.01 to 0.017, and the square falls from 0.01 to
                     // 0.00983.
                     f.c->differenceSmoothing[0] = 1.0f;
                     Start(f, 0.1f, 0.0f);
                 },
                 1, 1.0f, false,
                 [](const Fixture& f, float t) {
                     EXPECT_EQ(RunWord(f, 8), -(0.1f * 0.1f));
                     ExpectNear(End(f) * End(f), 0.01 * (1.0 - 0.01 * 1.7), t, "S^2");
                 }});
    v.push_back({"rms: a positive smoothed error leaves the release unboosted",
                 [](Fixture& f) {
                     f.c->loopMode = 5;
                     Start(f, 0.1f, 0.0f);
                     // The large positive history outweighs the new error: 0.2 * -0.01 + 0.8 * 0.1
                     // = 0.078. As the sum is still positive the release fraction stays 0.01 and
                     // the square ends at 0.0099.
                     Word(f, 8) = 0.1f;
                 },
                 1, 1.0f, false,
                 [](const Fixture& f, float t) {
                     ExpectNear(RunWord(f, 8), 0.2 * -0.01 + 0.8 * 0.1, t, "smoothed");
                     ExpectNear(End(f) * End(f), 0.01 * (1.0 - 0.01), t, "S^2");
                 }});
    v.push_back({"rms: a step below the squared floor lands on the floor",
                 [](Fixture& f) {
                     f.c->loopMode = 5;
                     f.c->differenceSmoothing[0] = 1.0f;
                     // With the boost of 1.7 the fraction becomes 1.53, so the square would go to
                     // 0.01 * (1 - 1.53) = -0.0053, which has no real root. The result must be the
                     // stored floor itself.
                     f.c->releaseCoef[0] = 0.9f;
                     Start(f, 0.1f, 0.0f);
                 },
                 1, 1.0f, false, [](const Fixture& f, float) { EXPECT_EQ(End(f), f.c->envelopeFloor[0]); }});

    // Release speed limit.
    for (float speed : {48.999f, kNaN}) {
        // Both speeds select the limited form; 48.999 does so by value and NaN because it fails
        // the comparison that would choose the free one.
        v.push_back({"limited: a rise clears the oil temperature and takes the free step",
                     [speed](Fixture& f) {
                         f.c->loopMode = 1;
                         f.settings.releaseSpeedThreshold = speed;
                         Start(f, 0.02f, 0.04f);
                         Word(f, 1) = 0.3f;
                     },
                     1, 1.0f, false,
                     [](const Fixture& f, float t) {
                         EXPECT_EQ(RunWord(f, 1), 0.0f);
                         // The limit acts on falls only: the step is the plain 0.02 + 0.1 * 0.02.
                         ExpectNear(End(f), 0.022, t, "S");
                     }});
    }
    // The old fraction of 0.2 must be replaced, not added to: a step of 0.05 gives 0.05 and not
    // 0.25, while a step of 3 is cut to 1, the top of the fraction's range.
    for (float ramp : {0.05f, 3.0f}) {
        v.push_back({"limited: a rise restarts the ramp fraction at its step",
                     [ramp](Fixture& f) {
                         f.c->loopMode = 1;
                         f.settings.releaseSpeedThreshold = 30.0f;
                         f.c->allowanceRecovery[0] = ramp;
                         Start(f, 0.02f, 0.04f);
                         Word(f, 10) = 0.2f;
                     },
                     1, 1.0f, false, [ramp](const Fixture& f, float) { EXPECT_EQ(RunWord(f, 10), std::min(ramp, 1.0f)); }});
    }
    v.push_back({"limited: a ramp step of 1 keeps the fraction at 1 through a fall",
                 [](Fixture& f) {
                     f.c->loopMode = 1;
                     f.settings.releaseSpeedThreshold = 30.0f;
                     f.c->allowanceRecovery[0] = 1.0f;
                     Start(f, 0.05f, 0.01f);
                 },
                 50, 1.0f, false, [](const Fixture& f, float) { EXPECT_EQ(RunWord(f, 10), 1.0f); }});
    for (int mode : {1, 5}) {
        v.push_back({"limited: no rise speed keeps the oil temperature at 0",
                     [mode](Fixture& f) {
                         // Modes 1 and 5 cover the linear and the squared law, which have a rise
                         // speed each, so the case sets both to 0. The release fraction of 0.5
                         // asks for far more than the limit allows; otherwise there would be no
                         // cut to heat anything.
                         f.c->loopMode = mode;
                         f.settings.releaseSpeedThreshold = 30.0f;
                         f.c->releaseCoef[0] = 0.5f;
                         f.c->releaseOilRiseSpeed = 0.0f;
                         f.c->releaseOilRiseSpeedSq = 0.0f;
                         Start(f, 0.05f, 0.001f);
                     },
                     100, 1.0f, false,
                     [](const Fixture& f, float) {
                         EXPECT_EQ(RunWord(f, 1), 0.0f);
                         EXPECT_EQ(RunWord(f, 2), 0.0f);
                         // The level must have fallen, or the two zeros above would hold merely
                         // because nothing was released.
                         EXPECT_LT(End(f), 0.05f);
                     }});
        for (bool byScale : {false, true}) {
            v.push_back({"limited: a zero limit never lowers the level",
                         [mode, byScale](Fixture& f) {
                             f.c->loopMode = mode;
                             f.settings.releaseSpeedThreshold = 30.0f;
                             // The per-band scale and the common step each bring the limit to 0 on
                             // their own, so they are zeroed one at a time.
                             if (byScale)
                                 f.c->releaseSpeedScale[0] = 0.0f;
                             else
                                 f.c->releaseSpeedStep = 0.0f;
                             Start(f, 0.05f, 0.001f);
                         },
                         100, 1.0f, false, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.05f); }});
        }
    }
    // The two speeds land on either side of the bound. The demand is -0.04 and the limit
    // -0.000025, so the cut relative to S is 0.7995. At 0.01 the growth of 0.007995 is held to
    // 0.0004, a hundredth of the demand; at 0.0001 the growth of 0.00007995 stays below it and
    // counts in full.
    for (float rise : {0.01f, 0.0001f}) {
        v.push_back({"limited: the oil temperature rises by its fraction of the cut, up to 1/100 of the demand",
                     [rise](Fixture& f) {
                         f.c->loopMode = 1;
                         f.settings.releaseSpeedThreshold = 30.0f;
                         f.c->releaseOilRiseSpeed = rise;
                         Start(f, 0.05f, 0.01f);
                     },
                     1, 1.0f, false,
                     [rise](const Fixture& f, float t) {
                         const double g = 0.01 - 0.05, limit = -(0.0005 * 0.05);
                         const double grown = rise * (limit - g) / 0.05;
                         ExpectNear(RunWord(f, 1), std::min(grown, -0.01 * g), t, "oil temperature");
                         // The envelope takes the release fraction of the limit, not of the
                         // demand, whichever rise speed is set.
                         ExpectNear(End(f), 0.05 + 0.01 * limit, t, "S");
                     }});
    }
    // Level ceiling: one rising position of the plain law shows the target, S' = S + 0.1 (b - S).
    struct Ceiling {
        const char* name;
        // The cap goes to levelCap, fedBack to word 6 and feedback to feedbackMix; target is the
        // level the envelope should head for once the ceiling has acted.
        float cap, fedBack, feedback, level, start, target;
    };
    // The targets fit level * min(1, cap / max(1, level * fedBack)): 8 under a cap of 4 gives 4,
    // and 0.2 under a cap of 0.5 gives 0.1. In the last row the product 4 * 2 halves the target,
    // and the feedback blend of half a gain of 2 contributes the 1.5, so it is 3.
    const Ceiling ceilings[] = {
        {"ceiling: a fed-back level of twice the cap halves the target", 4.0f, 1.0f, 0.0f, 8.0f, 1.0f, 4.0f},
        {"ceiling: a fed-back level below the cap leaves the target", 4.0f, 1.0f, 0.0f, 3.0f, 1.0f, 3.0f},
        {"ceiling: a cap below 1 scales a fed-back level below 1", 0.5f, 1.0f, 0.0f, 0.2f, 0.05f, 0.1f},
        {"ceiling: the fed-back gain counts in the capped level", 4.0f, 2.0f, 0.0f, 4.0f, 1.0f, 2.0f},
        {"ceiling: the feedback blend scales the capped target", 4.0f, 2.0f, 0.5f, 4.0f, 1.0f, 4.0f * 1.5f * 0.5f},
    };
    for (const Ceiling& cl : ceilings) {
        v.push_back({cl.name,
                     [cl](Fixture& f) {
                         f.c->limitBeforeCompress = 1;
                         f.c->lookaheadCapable = 1;
                         f.c->levelCap = cl.cap;
                         f.c->feedbackMix = cl.feedback;
                         Word(f, 6) = cl.fedBack;
                         Start(f, cl.start, cl.level);
                     },
                     1, 1.0f, false,
                     [cl](const Fixture& f, float t) {
                         // For the first row this is 1 + 0.1 * (4 - 1) = 1.3.
                         ExpectNear(End(f), cl.start + 0.1 * (cl.target - cl.start), t, "S");
                     }});
    }
    v.push_back({"ceiling: without the limit level in use the target is the plain one",
                 [](Fixture& f) {
                     // Unlike the cases above, lookaheadCapable is left as the fixture has it. The
                     // cap of 4 then has no effect on the level of 8, and the envelope reaches 1.7
                     // instead of 1.3.
                     f.c->limitBeforeCompress = 1;
                     f.c->levelCap = 4.0f;
                     Start(f, 1.0f, 8.0f);
                 },
                 1, 1.0f, false, [](const Fixture& f, float t) { ExpectNear(End(f), 1.0 + 0.1 * 7.0, t, "S"); }});
    return v;
}

TEST(BandLoopEdges, CasesWithExpectedValues) {
    for (const Policy& p : kPolicies) {
        for (const ValueCase& vc : ValueCases()) {
            // The factor is part of the trace because several cases share one name and differ only
            // in it.
            SCOPED_TRACE(std::string(p.name) + ": " + vc.name + " (factor " + std::to_string(vc.factor) + ")");
            // A new fixture for every case and policy, since a run changes the envelopes and
            // states that the next one would start from.
            Fixture f;
            vc.setup(f);
            p.run(f, 0, vc.positions, vc.factor, vc.nullReleaseRow);
            vc.check(f, p.tolerance);
            // Applies to every case, including those with a NaN factor or a NaN speed: neither may
            // leak into a gain.
            for (int i = 0; i < vc.positions; ++i) ASSERT_TRUE(std::isfinite(f.Gain(0, 0, i)));
        }
    }
}

// ---------------------------------------------------------------- twin configurations

struct TwinCase {
    // Two setups run side by side; no expected number is needed, only whether the loop can tell
    // them apart.
    const char* name;
    std::function<void(Fixture&)> a, b;
    int positions;
    bool same;  // gains and end level bit-identical, or some gain differs
};

std::vector<TwinCase> TwinCases() {
    // Each of the three switches sits exactly on its threshold, which must not count as passed.
    // The shrink and restore values are set so that shaping, once switched on, has something to
    // work with.
    auto shapingAtThresholds = [](Fixture& f) {
        Band(f, 0.3f, 0.3f);
        Moving(f);
        f.c->peakMode = 1.01f;
        f.c->peakAttackSpeedup = 0.01f;
        f.c->releaseBlendFloor[0] = 1.0f;
        f.c->peakShrink = 0.5f;
        f.c->peakRestore = 0.3f;
    };
    auto noShaping = [](Fixture& f) {
        Band(f, 0.3f, 0.3f);
        Moving(f);
    };
    // The level decides the direction: 0.1 is a rise from the envelope of 0.05, and 0.05 is no
    // rise at all. The carried excess is the only thing that differs between the twins.
    auto tableLaw10 = [](Fixture& f, float level, float carried) {
        TableLaw(f, 10);
        Band(f, 0.3f, 0.3f);
        Start(f, 0.05f, level);
        Word(f, 0) = carried;
    };
    // Returns a setup instead of performing it, so the table can hold it directly. The release
    // coefficient is written after Band and Moving, and is large enough for the limit to matter.
    auto limited = [](float speed, float rise) {
        return [speed, rise](Fixture& f) {
            f.c->loopMode = 1;
            Band(f, 0.2f, 0.3f);
            Moving(f);
            f.c->releaseCoef[0] = 0.3f;
            f.settings.releaseSpeedThreshold = speed;
            f.c->releaseOilRiseSpeed = rise;
        };
    };
    // The helper lambdas are locals, so the entries capture them by value and remain usable after
    // the return.
    return {
        {"shaping thresholds exactly met: no shaping", shapingAtThresholds, noShaping, 1500, true},
        {"peak mode above 1.01 shapes",
         [=](Fixture& f) {
             // The base setup comes first and then one value moves just past its threshold; in the
             // other order the base would overwrite it.
             shapingAtThresholds(f);
             f.c->peakMode = 1.0101f;
         },
         noShaping, 1500, false},
        {"release onset factor below 1 shapes",
         [=](Fixture& f) {
             shapingAtThresholds(f);
             f.c->releaseBlendFloor[0] = 0.999f;
         },
         noShaping, 1500, false},
        {"attack start speed-up above 0.01 shapes",
         [=](Fixture& f) {
             shapingAtThresholds(f);
             f.c->peakAttackSpeedup = 0.0101f;
         },
         noShaping, 1500, false},
        {"mode 10: a rise drops a negative carried excess", [=](Fixture& f) { tableLaw10(f, 0.1f, -0.001f); },
         [=](Fixture& f) { tableLaw10(f, 0.1f, 0.0f); }, 1, true},
        {"mode 10: a level at the envelope carries it", [=](Fixture& f) { tableLaw10(f, 0.05f, -0.001f); },
         [=](Fixture& f) { tableLaw10(f, 0.05f, 0.0f); }, 1, false},
        {"max release speed NaN is the limited form", limited(kNaN, 0.01f), limited(48.999f, 0.01f), 1500, true},
        {"max release speed NaN is not the free form", limited(kNaN, 0.01f), limited(50.0f, 0.01f), 1500, false},
        {"no exceed factor: the oil temperature has no effect",
         [=](Fixture& f) {
             // Builds the setup and applies it at once. With nothing let through, a temperature
             // that rises and one that stays at 0 must give the same gains.
             limited(30.0f, 0.01f)(f);
             f.c->releaseSpeedLetThrough = 0.0f;
         },
         [=](Fixture& f) {
             limited(30.0f, 0.0f)(f);
             f.c->releaseSpeedLetThrough = 0.0f;
         },
         1500, true},
        {"an exceed factor lets the oil temperature widen the limit", limited(30.0f, 0.01f), limited(30.0f, 0.0f), 1500, false},
        {"rms size counts for modes 5 and 9 only: mode 10",
         [](Fixture& f) {
             TableLaw(f, 10);
             Moving(f);
             f.c->rmsSize = 10;
         },
         [](Fixture& f) {
             TableLaw(f, 10);
             Moving(f);
         },
         1500, true},
        {"rms size counts for modes 5 and 9 only: mode 1",
         [](Fixture& f) {
             f.c->loopMode = 1;
             Moving(f);
             f.c->rmsSize = 10;
         },
         [](Fixture& f) {
             f.c->loopMode = 1;
             Moving(f);
         },
         1500, true},
        {"rms size 1 switches the hold on",
         [](Fixture& f) {
             f.c->loopMode = 5;
             Band(f, 0.3f, 0.3f);
             Moving(f);
             f.c->rmsSize = 1;
         },
         [](Fixture& f) {
             f.c->loopMode = 5;
             Band(f, 0.3f, 0.3f);
             Moving(f);
         },
         1500, false},
    };
}

TEST(BandLoopEdges, TwinConfigurations) {
    for (const Policy& p : kPolicies) {
        for (const TwinCase& tc : TwinCases()) {
            SCOPED_TRACE(std::string(p.name) + ": " + tc.name);
            Fixture a, b;
            tc.a(a);
            tc.b(b);
            p.run(a, 0, tc.positions, 1.0f, false);
            p.run(b, 0, tc.positions, 1.0f, false);
            // Compares bits, not values: a difference of one ulp or in the sign of a zero counts,
            // and equal NaN patterns do not.
            bool differs = std::memcmp(&a.c->runningEnvelope[0][0], &b.c->runningEnvelope[0][0], sizeof(float)) != 0;
            for (int i = 0; i < tc.positions; ++i) differs |= std::memcmp(&a.gains[i], &b.gains[i], sizeof(float)) != 0;
            if (tc.positions == 1)  // one position moves the level before it moves a gain
                differs = std::memcmp(&a.c->runningEnvelope[0][0], &b.c->runningEnvelope[0][0], sizeof(float)) != 0;
            // Checks both directions, so a setting that is meant to matter fails the test if it
            // has no effect.
            EXPECT_EQ(differs, !tc.same);
        }
    }
}

// ---------------------------------------------------------------- frame

TEST(BandLoopEdges, EmptyRunEndingAtTheSnapshotPositionCommitsTheLoadedState) {
    // Start, end and split index are all 700: no position is processed, yet the commit at the
    // split is still due. As the run does not begin at 0 it goes on from the running state, not
    // from the committed one.
    Fixture f;
    f.c->splitIndex = 700;
    float* snap = f.c->committedState[0][0];
    float* cont = f.c->runningState[0][0];
    // The running words are 0.25, 1.25 up to 11.25, all different and none equal to the 0.5 in the
    // snapshot, so a skipped or misplaced word shows.
    for (int w = 0; w < 12; ++w) {
        snap[w] = 0.5f;
        cont[w] = 0.25f + w;
    }
    float loaded[12];
    // Copied before the run so that the running state can also be checked for being left as it
    // was.
    std::memcpy(loaded, cont, sizeof(loaded));
    f.c->committedEnvelope[0][0] = 0.02f;
    f.c->runningEnvelope[0][0] = 0.03f;
    // The committed release weight comes from the last position before the end, 699, even though
    // this run did not process it.
    f.releaseRow[699] = 0.375f;
    f.Run(0, 700, 700);
    for (int w = 0; w < 12; ++w) {
        EXPECT_EQ(snap[w], loaded[w]) << w;
        EXPECT_EQ(cont[w], loaded[w]) << w;
    }
    EXPECT_EQ(f.c->committedEnvelope[0][0], 0.03f);
    EXPECT_EQ(f.c->runningEnvelope[0][0], 0.03f);
    EXPECT_EQ(f.c->committedWeight[0][0], 0.375f);
    // The gains still hold -1 along the whole row, which shows that the empty run wrote none.
    for (int i = 0; i < kRow; ++i) ASSERT_EQ(f.Gain(0, 0, i), -1.0f);
}

}  // namespace
