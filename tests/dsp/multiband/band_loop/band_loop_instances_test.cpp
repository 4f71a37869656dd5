// The four forms of the band loop (attack speed limited or not, exponential release or not): the
// choice from the settings, one step fixture run through all four with a table of expectations,
// the exponential release law at twice and half the reference level, and damaged settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "band_loop_fixture.h"
#include "dsp/multiband/band_loop/band_loop_impl.h"

using namespace band_loop_test;
using band_loop::Instance;

namespace {

struct ChoiceCase {
    float maxAttackSpeed, exponentialRelease;
    bool expRelease, limitedAttack;
};

TEST(BandLoopInstances, SettingsChooseTheForm) {
    const ChoiceCase cases[] = {
        {49.0f, 0.0f, false, false},  {50.0f, 0.0f, false, false},  {48.999f, 0.0f, false, true},
        {kNaN, 0.0f, false, true},     {50.0f, 1.0f, true, false},   {50.0f, -0.5f, true, false},
        {50.0f, kNaN, false, false},   {6.0f, 0.3f, true, true},     {kNaN, kNaN, false, true},
    };
    for (const ChoiceCase& cc : cases) {
        const Instance f = band_loop::ChooseInstance(cc.maxAttackSpeed, cc.exponentialRelease);
        EXPECT_EQ(f.expRelease, cc.expRelease) << cc.maxAttackSpeed << " " << cc.exponentialRelease;
        EXPECT_EQ(f.limitedAttack, cc.limitedAttack) << cc.maxAttackSpeed << " " << cc.exponentialRelease;
    }
}

TEST(BandLoopInstances, DecayRowPositionIsClamped) {
    const float in[] = {-1.0f, 0.0f, 3.5f, 255.9f, 256.0f, 300.0f, kNaN, std::numeric_limits<float>::infinity()};
    const float out[] = {0.0f, 0.0f, 3.5f, 255.9f, 256.0f, 256.0f, 256.0f, 256.0f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(band_loop::DecayPosition(in[i]), out[i]) << in[i];
}

void RunForm(Fixture& f, Instance form, int ch, int start, int end) {
    float* rel = f.releaseRow.data();
    if (form.expRelease)
        form.limitedAttack ? f.c->BandLoopLimitedAttackExpRelease(f.levels.data(), ch, rel, start, end, 1.0f, 0, 0)
                           : f.c->BandLoopUnlimitedAttackExpRelease(f.levels.data(), ch, rel, start, end, 1.0f, 0, 0);
    else
        form.limitedAttack ? f.c->BandLoopLimitedAttack(f.levels.data(), ch, rel, start, end, 1.0f, 0, 0)
                           : f.c->BandLoopUnlimitedAttack(f.levels.data(), ch, rel, start, end, 1.0f, 0, 0);
}

constexpr float kReference = 0.01f;
constexpr float kDecayUp = 0.2f, kDecayDown = 0.3f;
constexpr float kAttackSpeedLimit = 0.002f;
constexpr int kRise = 300, kFall = 600, kEnd = 1024, kSplit = 700;

// A 4:1 curve; the level sits at the reference, steps 20 dB above it, then 10 dB below it; the
// snapshot position lies after the fall. Exponential release with X = 1; its log-rate rows hold
// the plain logarithm, without the decay factors that the rows of the other forms carry.
void StepFixture(Fixture& f, int mode, bool expRelease = false) {
    BandSetup s;
    s.reference = kReference;
    s.ratio = 4.0f;
    s.attackGain = 0.1f;
    s.releaseGain = 0.05f;
    s.upDecay = kDecayUp;
    s.downDecay = kDecayDown;
    s.window = 1.2f;
    f.setup = s;
    f.SetBand(0, s);
    f.c->loopMode = mode;
    f.c->symmetricDetection = mode == 9 || mode == 10;
    f.c->splitIndex = kSplit;
    f.c->envelopeFloor[0] = kReference / 100.0f;
    f.c->envelopeFloorPower[0] = f.c->envelopeFloor[0] * f.c->envelopeFloor[0];
    f.c->committedEnvelope[0][0] = f.c->committedEnvelope[0][1] = kReference;
    f.c->attackSpeedStep = kAttackSpeedLimit;
    f.c->attackLimitScale[0] = 1.0f;
    f.c->attackSpeedLetThrough = 0.5f;
    f.c->attackOilRiseSpeed = 0.01f;
    f.c->attackOilRiseSpeedSq = 0.0001f;
    f.c->curveSlope = 0.0f;
    f.c->curveOffset[0] = kReference;
    for (int j = 0; j < 258; ++j) f.c->releaseShapeTable[0][j] = static_cast<float>(std::pow(kDecayDown, j));
    if (expRelease) {
        for (int j = 0; j < Compressor2::kChangeTable; ++j) f.c->symmetricChangeTable[0][j] = LogRateEntry(j);
        f.c->symmetricChangeTable[0][Compressor2::kChangeTable] = LogRateEntry(Compressor2::kChangeTable - 1);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kRow; ++i)
            f.levels[ch * kRow + i] = i < kRise ? kReference : i < kFall ? 10.0f * kReference : kReference / 3.16227766f;
}

const Instance kForms[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string Name(Instance f, int mode) {
    return std::string(f.expRelease ? "exp" : "plain") + (f.limitedAttack ? " limited" : " unlimited") + " mode " +
           std::to_string(mode);
}

// Per position: the level at its start (single-position runs) and the attack speed-up before it.
struct Trace {
    std::vector<float> level, speedup, gain;
};

Trace SinglePositions(Fixture& f, Instance form) {
    Trace t;
    for (int i = 0; i < kEnd; ++i) {
        t.level.push_back(i == 0 ? f.c->committedEnvelope[0][0] : f.c->runningEnvelope[0][0]);
        t.speedup.push_back(i == 0 ? f.c->committedState[0][0][3] : f.c->runningState[0][0][3]);
        RunForm(f, form, 0, i, i + 1);
        t.gain.push_back(f.Gain(0, 0, i));
    }
    t.level.push_back(f.c->runningEnvelope[0][0]);
    return t;
}

bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(BandLoopInstances, StepFixtureThroughAllFourForms) {
    for (int mode : {0, 1, 5, 9, 10}) {
        std::vector<Trace> traces;
        for (Instance form : kForms) {
            SCOPED_TRACE(Name(form, mode));
            Fixture whole, single;
            StepFixture(whole, mode, form.expRelease);
            StepFixture(single, mode, form.expRelease);
            RunForm(whole, form, 0, 0, kEnd);
            const Trace t = SinglePositions(single, form);
            for (int i = 0; i < kEnd; ++i) {
                ASSERT_TRUE(Same(whole.Gain(0, 0, i), t.gain[i])) << i;
                ASSERT_TRUE(std::isfinite(t.gain[i])) << i;
                ASSERT_LE(t.gain[i], whole.c->holdHigh[0]) << i;
                ASSERT_GE(t.level[i + 1], whole.c->envelopeFloor[0]) << i;
            }
            for (int w = 0; w < 12; ++w) {
                ASSERT_TRUE(Same(whole.c->committedState[0][0][w], single.c->committedState[0][0][w])) << w;
                ASSERT_TRUE(Same(whole.c->runningState[0][0][w], single.c->runningState[0][0][w])) << w;
            }
            EXPECT_TRUE(Same(whole.c->committedEnvelope[0][0], single.c->committedEnvelope[0][0]));
            EXPECT_TRUE(Same(whole.c->runningEnvelope[0][0], single.c->runningEnvelope[0][0]));

            const bool linear = mode == 0 || mode == 1;
            const float target = 10.0f * kReference;
            const float reached = *std::max_element(t.level.begin() + kRise, t.level.begin() + kFall + 1);
            if (form.limitedAttack) {
                EXPECT_LT(reached, 0.9f * target);
                if (linear) {
                    for (int i = kRise; i < kFall; ++i) {
                        const double bound = 0.1 * kAttackSpeedLimit * (1.0 + 0.5 * t.speedup[i]) * t.level[i];
                        // The new level is the rounded sum S + D: half a unit in its last place.
                        const double ulp = std::nextafter(t.level[i + 1], 1.0f) - t.level[i + 1];
                        ASSERT_LE(t.level[i + 1] - t.level[i], bound * (1.0 + 1e-6) + 0.5 * ulp) << i;
                    }
                }
            } else {
                EXPECT_GE(reached, 0.9f * target);
            }
            traces.push_back(t);
        }
        // Before the first step the four forms agree.
        for (size_t n = 1; n < traces.size(); ++n)
            for (int i = 0; i < kRise; ++i) ASSERT_TRUE(Same(traces[0].gain[i], traces[n].gain[i])) << mode << " " << i;
        // An exponential form equals its twin until the twin's level first falls: bit for bit in
        // the linear and square-root laws; in the table laws the rows' decay factors are applied
        // after the lookup instead of inside the rows, which rounds differently.
        const bool tableLaw = mode == 9 || mode == 10;
        for (int n : {0, 1}) {
            const Trace& plain = traces[n];
            const Trace& exp = traces[n + 2];
            int firstFall = 0;
            while (firstFall < kEnd && !(plain.level[firstFall + 1] < plain.level[firstFall])) ++firstFall;
            ASSERT_GT(firstFall, kRise) << mode;
            for (int i = 0; i <= firstFall; ++i) {
                if (tableLaw)
                    ASSERT_NEAR(plain.gain[i], exp.gain[i], 1e-5f * plain.gain[i]) << mode << " " << i;
                else
                    ASSERT_TRUE(Same(plain.gain[i], exp.gain[i])) << mode << " " << i << " first fall " << firstFall;
            }
            bool parted = false;
            for (int i = firstFall + 1; i <= kEnd; ++i) parted |= !Same(plain.level[i], exp.level[i]);
            EXPECT_TRUE(parted) << mode;
        }
    }
}

TEST(BandLoopInstances, UnlimitedFormsHandBackTheAttackWords) {
    for (Instance form : kForms) {
        for (int mode : {1, 5}) {
            Fixture f;
            StepFixture(f, mode);
            f.c->committedState[0][0][3] = 0.125f;
            f.c->committedState[0][0][4] = 0.375f;
            RunForm(f, form, 0, 0, kEnd);
            for (const float* rec : {f.c->committedState[0][0], f.c->runningState[0][0]}) {
                if (!form.limitedAttack) {
                    EXPECT_EQ(rec[3], 0.125f) << Name(form, mode);
                    EXPECT_EQ(rec[4], 0.375f) << Name(form, mode);
                } else if (mode == 1) {
                    EXPECT_EQ(rec[4], 0.375f) << Name(form, mode);  // the linear law keeps no squared word
                }
            }
        }
    }
}

struct ExpCase {
    const char* name;
    float levelOverReference;
    double decay;  // expected decay of a negative excess in one position
    double gainFactor;  // expected release gain over G_R
};

TEST(BandLoopInstances, ExponentialReleaseScalesDecayAndGainByTheLevel) {
    const float c = kDecayDown;
    const ExpCase cases[] = {
        {"twice the reference", 2.0f, c * c, 4.0},
        {"half the reference", 0.5f, (1.0 + c) / 2.0, 0.25},
        {"at the reference", 1.0f, c, 1.0},
    };
    for (const ExpCase& ec : cases) {
        SCOPED_TRACE(ec.name);
        Fixture f;
        StepFixture(f, 1);
        const float S = ec.levelOverReference * kReference;
        const float v = -0.5f * S;
        f.c->releaseCoef[0] = 0.2f;
        f.c->committedEnvelope[0][0] = S;
        f.c->committedState[0][0][0] = v;
        f.Steady(0, S);  // no error: the step is the decayed excess alone
        RunForm(f, {true, false}, 0, 0, 1);
        const double carried = f.c->runningState[0][0][0];
        EXPECT_NEAR(carried / v, ec.decay, 1e-6);
        const double GR = f.c->releaseCoef[0];
        EXPECT_NEAR(f.c->runningEnvelope[0][0], S + ec.gainFactor * GR * carried, 1e-6 * S);
        EXPECT_LT(f.c->runningEnvelope[0][0], S - 0.5 * ec.gainFactor * GR * -carried);  // the step is well above the tolerance
    }
}

TEST(BandLoopInstances, ExponentialReleaseOutsideItsRangeStaysFinite) {
    for (float X : {-0.5f, 1.5f, kNaN}) {
        for (int mode : {0, 1, 5, 9, 10}) {
            for (Instance form : {Instance{true, false}, Instance{true, true}}) {
                Fixture f;
                StepFixture(f, mode);
                f.c->curveSlope = 1.0f - X;
                f.c->curveOffset[0] = X * kReference;
                f.settings.releaseSpeedThreshold = 30.0f;
                RunForm(f, form, 0, 0, kEnd);
                for (int i = 0; i < kEnd; ++i) ASSERT_TRUE(std::isfinite(f.Gain(0, 0, i))) << X << " " << mode << " " << i;
                EXPECT_GE(f.c->runningEnvelope[0][0], f.c->envelopeFloor[0]);
                EXPECT_TRUE(std::isfinite(f.c->runningEnvelope[0][0]));
            }
        }
    }
}

struct OvershootCase {
    const char* name;
    Instance form;
    float cap;          // attack speed limit (x attackStepInverse 1)
    double level;       // expected level after one position from 0.01 towards 0.02
    double carried;     // expected carried excess
};

TEST(BandLoopInstances, AttackOvershootAndItsShareOfTheCap) {
    // Error 0.01, no carried excess, decay 0.5: the overshoot is (1 / (1 - 0.5) - 1) x 0.01 x 0.5
    // = 0.005 on top of the demand 0.01; attack gain 0.1.
    const OvershootCase cases[] = {
        {"unlimited: demand and overshoot", {false, false}, 0.0f, 0.01 + 0.1 * 0.015, 0.01},
        {"exponential unlimited at the reference: the same", {true, false}, 0.0f, 0.01 + 0.1 * 0.015, 0.01},
        {"cap above the sum: both pass", {false, true}, 2.0f, 0.01 + 0.1 * 0.015, 0.01},
        {"cap cuts into the overshoot only", {false, true}, 1.2f, 0.01 + 0.1 * 0.012, 0.01},
        {"cap below the demand: the overshoot is gone", {false, true}, 0.8f, 0.01 + 0.1 * 0.008, 0.008},
    };
    for (const OvershootCase& oc : cases) {
        SCOPED_TRACE(oc.name);
        Fixture f;
        StepFixture(f, 1);
        f.c->momentumDown[0] = 0.5f;
        for (int j = 0; j < 258; ++j) f.c->releaseShapeTable[0][j] = std::ldexp(1.0f, -j);
        f.c->peakAttackSpeedup = 0.5f;
        f.c->attackSpeedStep = oc.cap;
        f.c->committedEnvelope[0][0] = kReference;
        f.Steady(0, 2.0f * kReference);
        RunForm(f, oc.form, 0, 0, 1);
        EXPECT_NEAR(f.c->runningEnvelope[0][0], oc.level, 1e-6 * oc.level);
        EXPECT_NEAR(f.c->runningState[0][0][0], oc.carried, 1e-6 * oc.carried);
    }
}

TEST(BandLoopInstances, DecayRoundingToOneGivesNoOvershoot) {
    // Exponential forms with a decay row of 1.0: 1 - c_q is 0, so the overshoot is left out and
    // the run equals one without the start speed-up (the other shaping terms are neutral here).
    for (Instance form : {Instance{true, false}, Instance{true, true}}) {
        for (int mode : {1, 5, 10}) {
            Fixture a, b;
            for (Fixture* f : {&a, &b}) {
                StepFixture(*f, mode, true);
                f->c->momentumDown[0] = 0.99999994f;
                for (int j = 0; j < 258; ++j) f->c->releaseShapeTable[0][j] = 1.0f;
            }
            a.c->peakAttackSpeedup = 0.5f;
            RunForm(a, form, 0, 0, kEnd);
            RunForm(b, form, 0, 0, kEnd);
            for (int i = 0; i < kEnd; ++i) {
                ASSERT_TRUE(std::isfinite(a.Gain(0, 0, i))) << Name(form, mode) << " " << i;
                ASSERT_TRUE(Same(a.Gain(0, 0, i), b.Gain(0, 0, i))) << Name(form, mode) << " " << i;
            }
            EXPECT_TRUE(Same(a.c->runningEnvelope[0][0], b.c->runningEnvelope[0][0])) << Name(form, mode);
        }
    }
}

TEST(BandLoopInstances, DispatchFollowsTheSettings) {
    for (Instance form : kForms) {
        Fixture direct, dispatched;
        for (Fixture* f : {&direct, &dispatched}) StepFixture(*f, 1);
        dispatched.settings.attackSpeedThreshold = form.limitedAttack ? 6.0f : 50.0f;
        dispatched.settings.nonlinearRelease = form.expRelease ? 1.0f : 0.0f;
        RunForm(direct, form, 0, 0, kEnd);
        dispatched.c->BandLoopForSettings(dispatched.levels.data(), 0, dispatched.releaseRow.data(), 0, kEnd, 1.0f, 0, 0);
        for (int i = 0; i < kEnd; ++i) ASSERT_TRUE(Same(direct.Gain(0, 0, i), dispatched.Gain(0, 0, i))) << Name(form, 1);
    }
}

}  // namespace
