// The two terms of the RMS laws as case tables: the hold of the level when its update runs
// against the position's error ("RMS size" above 0), and the glide of the held gain (the output
// window stage). Every case runs over exact arithmetic and over the processor's reciprocal and
// square-root estimates, with a tolerance that is wider for the estimates.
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

struct Policy {
    const char* name;
    float tolerance;  // relative
    void (*run)(Fixture&, int positions, float factor);
};

template <class Math>
void RunWith(Fixture& f, int positions, float factor) {
    band_loop::BandLoop<false, false, Math>::Run(
        *f.c, {f.levels.data(), 0, f.releaseRow.data(), 0, positions, factor, 0, 0, false});
}

const Policy kPolicies[] = {
    {"exact", 1e-6f, &RunWith<band_loop::ExactMath>},
    {"estimates", 2e-3f, &RunWith<EstimateMath>},
};

void Decays(Fixture& f, float up, float down) {
    f.setup.upDecay = up;
    f.setup.downDecay = down;
    f.SetBand(0, f.setup);
}

void Start(Fixture& f, float S, float level) {
    f.c->committedEnvelope[0][0] = S;
    f.Steady(0, level);
}

// A level that jumps by -30 to +25 dB around the fixture's reference every 61 positions.
void Moving(Fixture& f) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> db(-30.0f, 25.0f);
    float target = 0.01f;
    for (int i = 0; i < kRow; ++i) {
        if (i % 61 == 0) target = 0.01f * std::pow(10.0f, db(rng) / 20.0f);
        f.levels[i] = target;
    }
    f.c->committedEnvelope[0][0] = 0.02f;
}

// The RMS law of a mode: 5, 6, 9 without the table law ("9r") or 9 with it ("9t").
struct Law {
    const char* name;
    int mode;
    uint8_t tableLaw;
};
const Law kRmsLaws[] = {{"5", 5, 0}, {"6", 6, 0}, {"9r", 9, 0}, {"9t", 9, 1}};

void Use(Fixture& f, const Law& law) {
    f.c->loopMode = law.mode;
    f.c->symmetricDetection = law.tableLaw;
}

// Output window stage of the fixture: the held gain's window 10 (0.1 below), unit ceiling.
void Window(Fixture& f, float blend, float rise, float fall) {
    f.c->windowBlend = blend;
    f.c->windowRiseLimit = rise;
    f.c->windowFallLimit = fall;
    f.c->holdHigh[0] = 10.0f;
    f.c->holdLow[0] = 0.1f;
    f.settings.unityGainCeiling = 1;
}

struct ValueCase {
    std::string name;
    std::function<void(Fixture&)> setup;
    int positions;
    std::function<void(const Fixture&, float tolerance)> check;
};

struct TwinCase {
    std::string name;
    std::function<void(Fixture&)> a, b;
    float factor;
    bool same;  // gains, level and held gain bit-identical, or some of them differ
};

void RunValues(const std::vector<ValueCase>& cases) {
    for (const Policy& p : kPolicies) {
        for (const ValueCase& vc : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + vc.name);
            Fixture f;
            vc.setup(f);
            p.run(f, vc.positions, 1.0f);
            vc.check(f, p.tolerance);
            for (int i = 0; i < vc.positions; ++i) ASSERT_TRUE(std::isfinite(f.Gain(0, 0, i))) << i;
        }
    }
}

void RunTwins(const std::vector<TwinCase>& cases) {
    constexpr int kPositions = 1500;
    for (const Policy& p : kPolicies) {
        for (const TwinCase& tc : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + tc.name);
            Fixture a, b;
            tc.a(a);
            tc.b(b);
            p.run(a, kPositions, tc.factor);
            p.run(b, kPositions, tc.factor);
            bool differs = std::memcmp(&a.c->runningEnvelope[0][0], &b.c->runningEnvelope[0][0], sizeof(float)) != 0;
            differs |= std::memcmp(&a.c->runningState[0][0][7], &b.c->runningState[0][0][7], sizeof(float)) != 0;
            for (int i = 0; i < kPositions; ++i) differs |= std::memcmp(&a.gains[i], &b.gains[i], sizeof(float)) != 0;
            EXPECT_EQ(differs, !tc.same);
        }
    }
}

// ---------------------------------------------------------------- hold on opposite signs

TEST(BandLoopRmsHold, CasesWithExpectedValues) {
    std::vector<ValueCase> v;
    for (const Law& law : kRmsLaws) {
        for (float speed : {50.0f, 30.0f}) {
            const std::string tag = std::string(" (mode ") + law.name + (speed < 49.0f ? ", limited release)" : ")");
            // A level above the level while a large negative carried excess drives the update down.
            v.push_back({"a rise driven down by the carried excess is held" + tag,
                         [=](Fixture& f) {
                             Use(f, law);
                             Decays(f, 0.0f, 0.5f);
                             f.c->rmsSize = 1;
                             f.settings.releaseSpeedThreshold = speed;
                             Start(f, 0.05f, 0.06f);
                             Word(f, 0) = -1.0f;
                         },
                         1, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.05f); }});
            // A level below the level while a large positive carried excess drives the update up.
            v.push_back({"a fall driven up by the carried excess is held" + tag,
                         [=](Fixture& f) {
                             Use(f, law);
                             Decays(f, 0.5f, 0.0f);
                             f.c->rmsSize = 1;
                             f.settings.releaseSpeedThreshold = speed;
                             Start(f, 0.05f, 0.04f);
                             Word(f, 0) = 1.0f;
                         },
                         1, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.05f); }});
        }
        // The first case without the hold: the level moves against its error.
        v.push_back({std::string("without the hold the carried excess moves the level (mode ") + law.name + ")",
                     [=](Fixture& f) {
                         Use(f, law);
                         Decays(f, 0.0f, 0.5f);
                         f.c->rmsSize = 0;
                         Start(f, 0.05f, 0.06f);
                         Word(f, 0) = -1.0f;
                     },
                     1, [](const Fixture& f, float) { EXPECT_LT(End(f), 0.05f); }});
    }
    // An error of exactly 0 (level equal to the level) is not held: the carried excess moves it,
    // S' = sqrt(S^2 + attack x up x D) in the square-root law.
    for (const Law& law : {kRmsLaws[0], kRmsLaws[1], kRmsLaws[2]}) {
        v.push_back({std::string("an error of 0 is not held (mode ") + law.name + ")",
                     [=](Fixture& f) {
                         Use(f, law);
                         Decays(f, 0.5f, 0.0f);
                         f.c->rmsSize = 1;
                         Start(f, 0.05f, 0.05f);
                         Word(f, 0) = 0.001f;
                     },
                     1,
                     [](const Fixture& f, float t) {
                         ExpectNear(End(f), std::sqrt(0.05 * 0.05 + 0.1 * 0.5 * 0.001), t, "S");
                     }});
    }
    // The hold in the square-root law acts on the squared level with the squared floor: a fall
    // in the direction of its error goes down to the floor.
    v.push_back({"a held law still lands a fall on its squared floor",
                 [](Fixture& f) {
                     f.c->loopMode = 9;
                     f.c->symmetricDetection = 0;
                     f.c->rmsSize = 1;
                     f.setup.releaseGain = 10.0f;
                     f.SetBand(0, f.setup);
                     Start(f, 0.02f, 0.0f);
                 },
                 1, [](const Fixture& f, float) { EXPECT_EQ(End(f), 0.01f); }});
    RunValues(v);
}

TEST(BandLoopRmsHold, TwinConfigurations) {
    auto moving = [](int mode, uint8_t tableLaw, int rmsSize, float speed) {
        return [=](Fixture& f) {
            f.c->loopMode = mode;
            f.c->symmetricDetection = tableLaw;
            f.c->rmsSize = rmsSize;
            f.settings.releaseSpeedThreshold = speed;
            // A large carry of rises: the update keeps rising after the level dips below.
            Decays(f, 0.8f, 0.3f);
            Moving(f);
        };
    };
    std::vector<TwinCase> v;
    for (int mode : {0, 7, 10, 1, 4}) {
        v.push_back({"mode " + std::to_string(mode) + " never reads the rms size", moving(mode, 1, 0, 50.0f),
                     moving(mode, 1, 100, 50.0f), 1.0f, true});
    }
    for (const Law& law : kRmsLaws) {
        for (float speed : {50.0f, 30.0f}) {
            const std::string tag = std::string(" (mode ") + law.name + (speed < 49.0f ? ", limited release)" : ")");
            v.push_back({"rms size 1 and 1000 hold alike" + tag, moving(law.mode, law.tableLaw, 1, speed),
                         moving(law.mode, law.tableLaw, 1000, speed), 1.0f, true});
            v.push_back({"rms size 1 holds, 0 does not" + tag, moving(law.mode, law.tableLaw, 1, speed),
                         moving(law.mode, law.tableLaw, 0, speed), 1.0f, false});
        }
    }
    RunTwins(v);
}

// ---------------------------------------------------------------- glide of the held gain

TEST(BandLoopGlide, CasesWithExpectedValues) {
    std::vector<ValueCase> v;
    // Blend 0.01, rise 1.001, fall 0.999, window 10 and a held gain of 0.5.
    const float glide[][2] = {{1.0f, 0.5005f}, {0.1f, 0.4995f}, {0.52f, 0.5002f}};
    for (const auto& gl : glide) {
        for (const Law& law : {kRmsLaws[0], kRmsLaws[1], kRmsLaws[2], kRmsLaws[3]}) {
            const float curveGain = gl[0], held = gl[1];
            v.push_back({"curve gain " + std::to_string(curveGain) + " (mode " + law.name + ")",
                         [=](Fixture& f) {
                             Use(f, law);
                             Window(f, 0.01f, 1.001f, 0.999f);
                             for (float& g : f.c->gainTable) g = curveGain;
                             Word(f, 7) = 0.5f;
                             f.Steady(0, 0.02f);
                         },
                         1,
                         [=](const Fixture& f, float) {
                             EXPECT_NEAR(RunWord(f, 7), held, 5e-5f);
                             EXPECT_EQ(f.Gain(0, 0, 0), 1.0f);  // ten times the held gain, capped at 1
                         }});
        }
    }
    // Rise and fall factors of 1: the held gain stays where the window's clamp leaves it.
    v.push_back({"no rise and no fall keep the held gain",
                 [](Fixture& f) {
                     f.c->loopMode = 5;
                     Decays(f, 0.3f, 0.3f);
                     Window(f, 0.05f, 1.0f, 1.0f);
                     Word(f, 7) = 0.5f;
                     Moving(f);
                 },
                 1500, [](const Fixture& f, float) { EXPECT_EQ(RunWord(f, 7), 0.5f); }});
    // A held gain above 1: the rise limit is 1.0, the fall limit wins: max(1.0, 0.999 x 2).
    v.push_back({"a held gain above 1 falls by at most the fall factor",
                 [](Fixture& f) {
                     f.c->loopMode = 5;
                     Window(f, 0.5f, 1.001f, 0.999f);
                     for (float& g : f.c->gainTable) g = 1.0f;
                     Word(f, 7) = 2.0f;
                     f.Steady(0, 0.02f);
                 },
                 1, [](const Fixture& f, float t) { ExpectNear(RunWord(f, 7), 0.999 * 2.0, t, "held"); }});
    // A curve gain far above the held gain: the share of the way, or the rise factor.
    for (float rise : {1.001f, 1.2f}) {
        v.push_back({"far below the curve gain the held gain rises by its share or its rise factor (rise " +
                         std::to_string(rise) + ")",
                     [=](Fixture& f) {
                         f.c->loopMode = 5;
                         Window(f, 0.01f, rise, 0.999f);
                         for (float& g : f.c->gainTable) g = 1.0f;
                         Word(f, 7) = 0.1f;
                         f.Steady(0, 0.02f);
                     },
                     1,
                     [=](const Fixture& f, float t) {
                         ExpectNear(RunWord(f, 7), std::min(0.99 * 0.1 + 0.01, 0.1 * rise), t, "held");
                     }});
    }
    RunValues(v);
}

TEST(BandLoopGlide, TwinConfigurations) {
    auto base = [](int mode, uint8_t tableLaw, float blend) {
        return [=](Fixture& f) {
            f.c->loopMode = mode;
            f.c->symmetricDetection = tableLaw;
            Decays(f, 0.3f, 0.3f);
            Window(f, blend, 1.01f, 0.99f);
            Moving(f);
        };
    };
    auto with = [](std::function<void(Fixture&)> first, std::function<void(Fixture&)> then) {
        return [=](Fixture& f) {
            first(f);
            then(f);
        };
    };
    auto shaping = [](Fixture& f) {
        f.c->peakMode = 2.0f;
        f.c->peakShrink = 0.5f;
        f.c->peakRestore = 0.3f;
        f.c->peakAttackSpeedup = 0.5f;
        f.c->releaseBlendFloor[0] = 0.7f;
    };
    auto ceiling = [](Fixture& f) {
        f.c->limitBeforeCompress = 1;
        f.c->lookaheadCapable = 1;
        f.c->levelCap = 0.05f;
    };
    std::vector<TwinCase> v;
    for (const Law& law : kRmsLaws) {
        const std::string tag = std::string(" (mode ") + law.name + ")";
        v.push_back({"blend 0 is the blended form whatever the limits" + tag, base(law.mode, law.tableLaw, 0.0f),
                     with(base(law.mode, law.tableLaw, 0.0f),
                          [](Fixture& f) { f.c->windowRiseLimit = f.c->windowFallLimit = 1.0f; }),
                     1.0f, true});
        v.push_back({"a negative blend is the blended form" + tag, base(law.mode, law.tableLaw, -0.5f),
                     base(law.mode, law.tableLaw, 0.0f), 1.0f, true});
        v.push_back({"the glide changes the gains" + tag, base(law.mode, law.tableLaw, 0.05f),
                     base(law.mode, law.tableLaw, 0.0f), 1.0f, false});
        v.push_back({"a NaN blend glides" + tag, base(law.mode, law.tableLaw, kNaN),
                     base(law.mode, law.tableLaw, 0.0f), 1.0f, false});
        v.push_back({"with the ceiling there is no glide" + tag, with(base(law.mode, law.tableLaw, 0.05f), ceiling),
                     with(base(law.mode, law.tableLaw, 0.0f), ceiling), 1.0f, true});
        v.push_back({"the glide runs no shaping terms" + tag, with(base(law.mode, law.tableLaw, 0.05f), shaping),
                     base(law.mode, law.tableLaw, 0.05f), 1.0f, true});
        v.push_back({"the glide takes the level times the full curve gain" + tag,
                     with(base(law.mode, law.tableLaw, 0.05f), [](Fixture& f) { f.c->feedbackMix = 0.0f; }),
                     with(base(law.mode, law.tableLaw, 0.05f), [](Fixture& f) { f.c->feedbackMix = 1.0f; }), 1.0f,
                     true});
    }
    // The table law glides only with a release factor of 1.0; the square-root law with any.
    v.push_back({"table law, factor 0.7: no glide", base(9, 1, 0.05f), base(9, 1, 0.0f), 0.7f, true});
    v.push_back({"square-root law of mode 9, factor 0.7: glide", base(9, 0, 0.05f), base(9, 0, 0.0f), 0.7f, false});
    v.push_back({"mode 9 without the table law glides as mode 5", base(9, 0, 0.05f), base(5, 0, 0.05f), 1.0f, true});
    RunTwins(v);
}

}  // namespace
