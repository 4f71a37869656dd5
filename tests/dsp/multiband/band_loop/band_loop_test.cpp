// The band loop without exponential release and attack limit: write-back of its state, runs
// split into pieces, the static curve, the linear law, the release speed limit, the mode paths
// and damaged inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "band_loop_fixture.h"

using namespace band_loop_test;
using band_loop::LogRatePosition;

namespace {

// Prepares fixtures with Configure and FillMoving, drives them through Run and checks the gains,
// envelopes and state words left behind. Tests of equality give several fixtures the same path and
// seed and compare bits; tests of a law go one position at a time and hold the running envelope
// against a formula. Two sets of records carry the state: a run from position 0 starts from the
// committed ones, a later start from the running ones. A run that passes splitIndex also rewrites
// the committed ones, so start, end and split together decide what a test may expect.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A level row with rises and falls of up to 30 dB around the reference.
void FillMoving(Fixture& f, unsigned seed) {
    // The same seed gives the same levels, which the comparisons between fixtures rest on.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> db(-25.0f, 30.0f);
    for (int ch = 0; ch < 2; ++ch) {
        float target = 0.01f;
        for (int i = 0; i < kRow; ++i) {
            // True at position 0 as well, so the starting target is replaced at once. The
            // generator runs on into the second channel, which therefore gets other targets. A
            // draw of 20 dB gives 0.01 * 10 = 0.1.
            if (i % 97 == 0) target = 0.01f * std::pow(10.0f, db(rng) / 20.0f);
            // The ripple of 10 percent keeps the input moving between the jumps, so the loop never
            // sees a constant level for long.
            f.levels[ch * kRow + i] = target * (1.0f + 0.1f * std::sin(0.3f * i));
        }
    }
    // Alternates between 0.5 for 13 positions and 1.0 for the next 13; the channels share this one
    // row.
    for (int i = 0; i < kRow; ++i) f.releaseRow[i] = 0.5f + 0.5f * ((i / 13) % 2);
}

struct PathCase {
    const char* name;
    int mode;
    uint8_t tableLaw;
    int rmsSize;
    float peakMode;
};
// The write-back tests pick rows by index, 0 for plain peak and 4 for plain RMS, so new rows
// belong at the end. A peakMode above 1.01 asks for shaping and an rmsSize above 0 for hold on the
// RMS paths.
const PathCase kPaths[] = {
    {"peak", 0, 0, 0, 1.0f},           {"peak-shaping", 7, 0, 0, 2.0f}, {"other", 1, 0, 0, 1.0f},
    {"other-shaping", 4, 0, 0, 3.0f},  {"rms", 5, 0, 0, 1.0f},          {"rms-hold", 6, 0, 10, 2.0f},
    {"sym-rms", 9, 1, 0, 1.0f},        {"sym-rms-hold", 9, 1, 10, 2.0f}, {"sym-peak", 10, 1, 0, 1.0f},
    {"sym-peak-shaping", 10, 1, 0, 2.0f},
};

void Configure(Fixture& f, const PathCase& p, float maxReleaseSpeed, float downDecay = 0.3f) {
    BandSetup s;
    s.upDecay = 0.2f;
    s.downDecay = downDecay;
    s.attackGain = 0.05f;
    s.releaseGain = 0.002f;
    s.window = 1.2f;
    f.setup = s;
    // All nine bands get the setup, so a test may run a band other than 0.
    for (int k = 0; k < 9; ++k) f.SetBand(k, s);
    f.c->loopMode = p.mode;
    f.c->symmetricDetection = p.tableLaw;
    f.c->rmsSize = p.rmsSize;
    f.c->peakMode = p.peakMode;
    // Follows from peakMode: 1 gives 0, 2 gives 0.5 and 3 gives about 0.667.
    f.c->peakShrink = 1.0f - 1.0f / p.peakMode;
    // The limit of 1.01 is the one at which peakMode switches shaping on. Below it this field and
    // the next keep neutral values; a releaseBlendFloor under 1 would switch shaping on by itself.
    f.c->peakRestore = p.peakMode > 1.01f ? 0.3f : 0.0f;
    f.c->releaseBlendFloor[0] = p.peakMode > 1.01f ? 0.5f : 1.0f;
    f.settings.releaseSpeedThreshold = maxReleaseSpeed;
    // Lies inside the runs of 1024 and 2048 positions, so the committed records are rewritten and
    // compared too. A test that needs another split has to set it after this call.
    f.c->splitIndex = 700;
    for (auto& row : f.c->committedEnvelope) row[0] = row[1] = 0.02f;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Compares both channels of band 0, so the caller should have run both in the two fixtures. A
// failed ASSERT leaves only this helper, and the calling test goes on with its next comparison.
void ExpectSameResult(const Fixture& a, const Fixture& b, int end, const std::string& what) {
    SCOPED_TRACE(what);
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < end; ++i) ASSERT_TRUE(SameBits(a.Gain(0, ch, i), b.Gain(0, ch, i))) << ch << " " << i;
        for (int w = 0; w < 12; ++w) {
            ASSERT_TRUE(SameBits(a.c->committedState[0][ch][w], b.c->committedState[0][ch][w])) << "word " << w;
            ASSERT_TRUE(SameBits(a.c->runningState[0][ch][w], b.c->runningState[0][ch][w])) << "word " << w;
        }
        EXPECT_TRUE(SameBits(a.c->committedEnvelope[0][ch], b.c->committedEnvelope[0][ch]));
        EXPECT_TRUE(SameBits(a.c->runningEnvelope[0][ch], b.c->runningEnvelope[0][ch]));
        EXPECT_TRUE(SameBits(a.c->committedWeight[0][ch], b.c->committedWeight[0][ch]));
    }
}

// ---------------------------------------------------------------- runs in pieces

TEST(BandLoopRuns, WholeBlockEqualsRunsOf64AndOfOnePosition) {
    // Cutting a run into pieces must not change a bit, which holds only if everything the loop
    // carries from one position to the next is stored and loaded again without loss.
    for (const PathCase& p : kPaths) {
        for (float speed : {50.0f, 20.0f}) {
            Fixture whole, chunks, single;
            for (Fixture* f : {&whole, &chunks, &single}) {
                Configure(*f, p, speed);
                FillMoving(*f, 7);
            }
            const int n = 1024;
            for (int ch = 0; ch < 2; ++ch) {
                whole.Run(ch, 0, n);
                // The split at 700 falls inside the piece from 640 to 704 here and at the end of
                // the piece from 699 to 700 in the next loop. The committed records must come out
                // the same in both cases.
                for (int s = 0; s < n; s += 64) chunks.Run(ch, s, s + 64);
                for (int s = 0; s < n; ++s) single.Run(ch, s, s + 1);
            }
            const std::string what = std::string(p.name) + (speed < 49.0f ? " limited" : " unlimited");
            ExpectSameResult(whole, chunks, n, what + " / 64");
            ExpectSameResult(whole, single, n, what + " / 1");
            // The run moved the level: the gains are not all one value.
            float lo = 1e9f, hi = -1e9f;
            for (int i = 0; i < n; ++i) lo = std::min(lo, whole.Gain(0, 0, i)), hi = std::max(hi, whole.Gain(0, 0, i));
            // Guards against a pass without meaning: if the gain never moved, all ways of cutting
            // the run would agree anyway.
            EXPECT_LT(lo, 0.9f * hi) << what;
        }
    }
}

// ---------------------------------------------------------------- write-back

struct WriteBackCase {
    const char* name;
    int start, end, split;
    // True exactly for start < split <= end. A split at 1024 still counts for a run ending at
    // 1024, while a split at 64 does not for a run starting at 64.
    bool snapshotWritten;     // committed state, level and release factor rewritten
    bool continuationWritten;
};

TEST(BandLoopWriteBack, SlotsFollowTheSnapshotPosition) {
    const WriteBackCase cases[] = {
        {"split inside", 0, 1024, 700, true, true},     {"end at split", 0, 1024, 1024, true, true},
        {"start at split", 64, 128, 64, false, true},   {"split after end", 0, 512, 700, false, true},
        {"empty after 0", 10, 10, 700, false, true},    {"empty at 0", 0, 0, 700, false, false},
        {"snapshot position 0", 0, 1024, 0, false, true}, {"chunk over split", 640, 704, 700, true, true},
    };
    for (const WriteBackCase& wc : cases) {
        SCOPED_TRACE(wc.name);
        Fixture f;
        Configure(f, kPaths[0], 20.0f);
        FillMoving(f, 3);
        f.c->splitIndex = wc.split;
        // Two values that occur nowhere else in the row. A committed release factor of 0.25 then
        // proves that position 699 was taken for split 700, and 0.125 that position 1023 was taken
        // for split 1024.
        f.releaseRow[699] = 0.25f;
        f.releaseRow[1023] = 0.125f;
        float* snap = f.c->committedState[0][0];
        float* cont = f.c->runningState[0][0];
        // Loads recognisable values, so a word that the run leaves alone can be told from one it
        // computes.
        for (int w = 0; w < 12; ++w) cont[w] = snap[w] = (w == 0 || w == 8) ? 0.0f : 0.75f;
        f.c->committedEnvelope[0][0] = 0.02f;
        f.c->runningEnvelope[0][0] = 0.03f;
        // A marker outside the range of the release row: if it is still there after the run, the
        // factor was not written.
        f.c->committedWeight[0][0] = 9.0f;
        float loadedSnap[42], loadedCont[42];
        std::memcpy(loadedSnap, snap, sizeof(loadedSnap));
        std::memcpy(loadedCont, cont, sizeof(loadedCont));
        f.Run(0, wc.start, wc.end);

        EXPECT_EQ(std::memcmp(snap, loadedSnap, sizeof(loadedSnap)) != 0, wc.snapshotWritten);
        EXPECT_EQ(f.c->committedEnvelope[0][0] != 0.02f, wc.snapshotWritten);
        // The committed factor is the one of the last position before the split, hence split - 1.
        EXPECT_EQ(f.c->committedWeight[0][0], wc.snapshotWritten ? f.releaseRow[wc.split - 1] : 9.0f);
        const bool contChanged = std::memcmp(cont, loadedCont, sizeof(loadedCont)) != 0;
        if (wc.start < wc.end) {
            EXPECT_EQ(contChanged, wc.continuationWritten);
        }
        // Words 12 and up are never touched; words of terms that are off come back as loaded.
        for (int w = 12; w < 42; ++w) {
            ASSERT_EQ(snap[w], loadedSnap[w]);
            ASSERT_EQ(cont[w], loadedCont[w]);
        }
        // In plain peak mode these words have no term that uses them. Word 5, for example, is the
        // gate level and word 8 the smoothed error of the RMS law.
        for (int w : {2, 3, 4, 5, 8, 11}) {
            EXPECT_EQ(snap[w], loadedSnap[w]) << w;
            EXPECT_EQ(cont[w], loadedCont[w]) << w;
        }
        // Gains only inside the run.
        for (int i = 0; i < kRow; ++i) {
            const bool inside = i >= wc.start && i < wc.end;
            // The buffer still holds -1 wherever no gain was written, so this catches writes
            // outside the range, and the next line writes to the other channel.
            ASSERT_EQ(f.Gain(0, 0, i) != -1.0f, inside) << i;
            ASSERT_EQ(f.Gain(0, 1, i), -1.0f);
        }
    }
}

TEST(BandLoopWriteBack, SnapshotHoldsTheStateAfterThePositionBeforeIt) {
    Fixture split, plain;
    for (Fixture* f : {&split, &plain}) {
        Configure(*f, kPaths[4], 20.0f);
        FillMoving(*f, 5);
    }
    // Beyond the end of both runs, so this fixture never passes a split and its running record
    // after position 699 can serve as the reference.
    plain.c->splitIndex = 4000;
    split.Run(1, 0, 1024);
    plain.Run(1, 0, 700);
    for (int w = 0; w < 12; ++w) EXPECT_EQ(split.c->committedState[0][1][w], plain.c->runningState[0][1][w]) << w;
    EXPECT_EQ(split.c->committedEnvelope[0][1], plain.c->runningEnvelope[0][1]);
    // The end state equals that of a run continuing from position 700.
    plain.Run(1, 700, 1024);
    for (int w = 0; w < 12; ++w) EXPECT_EQ(split.c->runningState[0][1][w], plain.c->runningState[0][1][w]) << w;
    EXPECT_EQ(split.c->runningEnvelope[0][1], plain.c->runningEnvelope[0][1]);
}

struct StartLevelCase {
    const char* name;
    // Selects the record that is loaded: 0 takes the committed envelope, any other start the
    // running one.
    int start;
    float stored;
    float expected;  // level of an empty run's end (the repaired start level)
};

TEST(BandLoopWriteBack, StartLevelIsRepairedAndFloored) {
    const float floor = 0.01f;
    // Finite levels are held between the floor and 4096 in both records. NaN is where they part: a
    // committed NaN becomes the floor, a running NaN becomes 4096.
    const StartLevelCase cases[] = {
        {"snapshot below floor", 0, 0.001f, floor},     {"snapshot NaN", 0, kNaN, floor},
        {"snapshot huge", 0, 4e27f, 4096.0f},            {"snapshot -inf", 0, -kInf, floor},
        {"snapshot fine", 0, 0.5f, 0.5f},                {"continuation NaN", 10, kNaN, 4096.0f},
        {"continuation below floor", 10, 0.001f, floor}, {"continuation huge", 10, 5e27f, 4096.0f},
        {"continuation fine", 10, 0.25f, 0.25f},
    };
    for (const StartLevelCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        Fixture f;
        if (sc.start == 0)
            f.c->committedEnvelope[2][1] = sc.stored;
        else
            f.c->runningEnvelope[2][1] = sc.stored;
        // An empty run computes no position but still stores its repaired start level in the
        // running envelope, so the repair can be seen on its own. The last argument is the band.
        f.Run(1, sc.start, sc.start, 2);
        EXPECT_EQ(f.c->runningEnvelope[2][1], sc.expected);
    }
}

struct CleanCase {
    float stored;
    float expected0;  // in a word whose reset value is 0
    float expected1;  // in a word whose reset value is 1
};

TEST(BandLoopWriteBack, DamagedWordsAreCleanedBeforeARun) {
    // Values that are not finite or reach 4e27 in size fall back to the reset value of their word.
    // Just below that, -3.95e27 is pulled to -3.9e27 whatever the word, and -3.8e27 stays as it
    // is.
    const CleanCase cases[] = {
        {5e27f, 0.0f, 1.0f},         {-5e27f, 0.0f, 1.0f},       {kNaN, 0.0f, 1.0f},
        {kInf, 0.0f, 1.0f},          {4e27f, 0.0f, 1.0f},        {-4e27f, 0.0f, 1.0f},
        {-3.95e27f, -3.9e27f, -3.9e27f}, {-3.8e27f, -3.8e27f, -3.8e27f}, {0.25f, 0.25f, 0.25f},
    };
    for (const CleanCase& cc : cases) {
        for (bool continuation : {false, true}) {
            Fixture f;
            float* st = continuation ? f.c->runningState[3][1] : f.c->committedState[3][1];
            float* other = continuation ? f.c->committedState[3][1] : f.c->runningState[3][1];
            float otherBefore[12];
            // Both records get the damaged value; otherwise the check that the other one stays as
            // it was would prove nothing.
            for (int w = 0; w < 12; ++w) st[w] = other[w] = cc.stored;
            std::memcpy(otherBefore, other, sizeof(otherBefore));
            st[12] = cc.stored;
            band_loop::CleanState(*f.c, 3, 1, continuation);
            for (int w = 0; w < 12; ++w) {
                // Words 0 to 4 and word 8 reset to 0, the remaining six to 1.
                const float expected = (w <= 4 || w == 8) ? cc.expected0 : cc.expected1;
                EXPECT_TRUE(SameBits(st[w], expected)) << cc.stored << " word " << w;
            }
            EXPECT_TRUE(SameBits(st[12], cc.stored));  // only the twelve band loop words
            EXPECT_EQ(std::memcmp(other, otherBefore, sizeof(otherBefore)), 0);  // the other record is untouched
        }
    }
}

TEST(BandLoopWriteBack, FreshCompressorHasFiniteContinuationSlot) {
    Fixture f;
    for (int b = 0; b < 9; ++b)
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(f.c->runningEnvelope[b][ch], 0.0f);
            for (int w = 0; w < 42; ++w) ASSERT_EQ(f.c->runningState[b][ch][w], 0.0f);
        }
    f.Steady(0, 0.05f);
    f.Run(0, 10, 100);  // a continuation run before any other: starts at the floor
    EXPECT_TRUE(std::isfinite(f.Gain(0, 0, 10)));
}

// ---------------------------------------------------------------- static curve and laws

TEST(BandLoopCurve, SteadyLevelsSettleOnTheStaticCurve) {
    for (float ratio : {2.0f, 4.0f, 20.0f}) {
        for (int db = -40; db <= 20; db += 5) {
            BandSetup s;
            s.ratio = ratio;
            // Large gains let the loop settle well within one row, so the last position can be
            // held against the static curve.
            s.attackGain = 0.5f;
            s.releaseGain = 0.5f;
            Fixture f(s);
            f.c->feedbackMix = 0.0f;
            const float level = s.reference * std::pow(10.0f, db / 20.0f);
            f.Steady(0, level);
            f.Run(0, 0, kRow);
            // Above the reference the gain is (reference / level) to the power 1 - 1/ratio. At 20
            // dB and ratio 4 that is 0.1 to the power 0.75, about 0.178 or -15 dB. At or below the
            // reference it is 1.
            const double expected = level > s.reference ? std::pow(s.reference / level, 1.0 - 1.0 / ratio) : 1.0;
            EXPECT_NEAR(f.Gain(0, 0, kRow - 1) / expected, 1.0, 1e-4) << "R " << ratio << " at " << db << " dB";
        }
    }
}

TEST(BandLoopLaws, LinearLawClosesTheErrorByItsGainPerPosition) {
    for (float db : {20.0f, -20.0f}) {
        BandSetup s;
        // The level is floored at the reference, so this has to lie well below the lower target of
        // 0.01, or the floor would disturb the fall.
        s.reference = 0.001f;
        s.attackGain = 0.05f;
        s.releaseGain = 0.02f;
        Fixture f(s);
        f.c->loopMode = 1;
        f.c->committedEnvelope[0][0] = 0.1f;
        const float target = 0.1f * std::pow(10.0f, db / 20.0f);
        f.Steady(0, target);
        float S = 0.1f;
        // The share of the distance left after one position: 0.95 when rising and 0.98 when
        // falling. After 60 positions about 5 and 30 percent remain, so the quotient below never
        // divides by a value near zero.
        const double keep = db > 0 ? 1.0 - s.attackGain : 1.0 - s.releaseGain;
        for (int i = 0; i < 60; ++i) {
            f.Run(0, i, i + 1);
            const float next = f.c->runningEnvelope[0][0];
            ASSERT_NEAR((next - target) / (S - target), keep, 1e-4) << db << " dB, position " << i;
            S = next;
        }
    }
}

TEST(BandLoopLaws, ReleaseSpeedLimitBoundsEveryFall) {
    BandSetup s;
    s.reference = 0.001f;
    s.releaseGain = 0.2f;
    Fixture limited(s), free(s);
    for (Fixture* f : {&limited, &free}) {
        f->c->loopMode = 1;
        f->c->releaseSpeedLetThrough = 0.0f;
        f->c->committedEnvelope[0][0] = 1.0f;
        f->Steady(0, 0.01f);
    }
    // Just under 49, where the limit switches on; the other fixture keeps its setting and falls
    // freely.
    limited.settings.releaseSpeedThreshold = 48.999f;
    const float F = limited.c->releaseSpeedStep;
    float S = 1.0f;
    for (int i = 0; i < 300; ++i) {
        limited.Run(0, i, i + 1);
        const float next = limited.c->runningEnvelope[0][0];
        // With the limit a position may lower the level by at most the share F * releaseGain. The
        // factor just under 1 leaves room for float rounding.
        ASSERT_GE(next, S * (1.0f - F * s.releaseGain) * (1.0f - 1e-6f)) << i;
        S = next;
    }
    free.Run(0, 0, 300);
    EXPECT_LT(free.c->runningEnvelope[0][0], 0.5f * S);  // without the limit the fall is far faster
}

// The limit is off from 49 upwards, so 49 and 50 must agree in every bit. The third fixture shows
// that the levels used would reveal the limit if it were on.
TEST(BandLoopLaws, MaxReleaseSpeed49And50AreTheSame) {
    for (const PathCase& p : kPaths) {
        Fixture a, b, c;
        Configure(a, p, 49.0f);
        Configure(b, p, 50.0f);
        Configure(c, p, 48.999f);
        for (Fixture* f : {&a, &b, &c}) {
            FillMoving(*f, 11);
            f->Run(0, 0, 2048);
            f->Run(1, 0, 2048);
        }
        ExpectSameResult(a, b, 2048, p.name);
        bool differs = false;
        for (int i = 0; i < 2048; ++i) differs |= a.Gain(0, 0, i) != c.Gain(0, 0, i);
        EXPECT_TRUE(differs) << p.name << ": 48.999 adds the limit";
    }
}

// ---------------------------------------------------------------- mode paths

Fixture RunMode(int mode, uint8_t tableLaw, float downDecay, unsigned seed, float speed = 50.0f) {
    Fixture f;
    // An rmsSize of 0 and a peakMode of 1 keep hold and shaping off, so the mode and the table law
    // alone decide the path.
    Configure(f, {"", mode, tableLaw, 0, 1.0f}, speed, downDecay);
    FillMoving(f, seed);
    f.Run(0, 0, 2048);
    f.Run(1, 0, 2048);
    return f;
}

TEST(BandLoopModes, EquivalentModesGiveIdenticalGains) {
    for (float speed : {50.0f, 30.0f}) {
        const Fixture one = RunMode(1, 0, 0.3f, 21, speed);
        // These mode numbers, one of them negative, share the path of mode 1. They run with the
        // table law set while mode 1 runs without it, which shows that the flag has no effect on
        // this path.
        for (int m : {2, 3, 8, -4, 11}) ExpectSameResult(one, RunMode(m, 1, 0.3f, 21, speed), 2048, "mode " + std::to_string(m));
        ExpectSameResult(RunMode(5, 0, 0.3f, 21, speed), RunMode(9, 0, 0.3f, 21, speed), 2048, "9 without table law");
        ExpectSameResult(RunMode(5, 0, 0.3f, 21, speed), RunMode(6, 1, 0.3f, 21, speed), 2048, "6");
        ExpectSameResult(RunMode(0, 0, 0.3f, 21, speed), RunMode(7, 0, 0.3f, 21, speed), 2048, "7");
        // No negative excess to meet a positive error: peak and other paths agree.
        ExpectSameResult(RunMode(0, 0, 0.0f, 21, speed), RunMode(1, 0, 0.0f, 21, speed), 2048, "0 and 1");
    }
    // With a decaying negative excess they part.
    const Fixture peak = RunMode(0, 0, 0.9f, 21), other = RunMode(1, 0, 0.9f, 21);
    // The counterpart to the equalities above: with a decay of 0.9 the negative excess lasts long
    // enough to meet a positive error, and modes 0 and 1 must give different gains.
    bool differs = false;
    for (int i = 0; i < 2048; ++i) differs |= peak.Gain(0, 0, i) != other.Gain(0, 0, i);
    EXPECT_TRUE(differs);
}

TEST(BandLoopModes, TableLawKeepsItsBoundsAndFloors) {
    // Symmetrical peak: a deep fall moves the level by at least the table floor per position,
    // never more than the lower bound allows, and never below the level floor.
    BandSetup s;
    s.releaseGain = 0.5f;
    Fixture f(s);
    f.c->loopMode = 10;
    f.c->symmetricDetection = 1;
    f.settings.max_release_speedup = 0.5f;
    f.c->committedEnvelope[0][0] = 1.0f;
    f.c->symmetricTableFloor[0] = -0.05f;
    f.Steady(0, 0.0f);
    float S = 1.0f;
    const float Ymin = f.c->symmetricTableFloor[0];
    // A position can lower the level to no less than 1 + 0.5 * -0.05 = 0.975 of its value. At that
    // pace the way from 1 to 0.01 takes about 182 positions, so 400 are enough to arrive at the
    // floor, which the last check expects exactly.
    for (int i = 0; i < 400; ++i) {
        f.Run(0, i, i + 1);
        const float next = f.c->runningEnvelope[0][0];
        ASSERT_GE(next, s.reference);
        ASSERT_GE(next, S + s.releaseGain * Ymin * S - 1e-6f * S) << i;
        // The input is silent, so the level may stay or fall but never rise.
        ASSERT_LE(next, S) << i;
        S = next;
    }
    EXPECT_EQ(S, s.reference);
}

TEST(BandLoopModes, ReleaseFactorOtherThanOneBoundsFromTheRow) {
    // 1.0 takes the stored lower bound; 0.999 the quotient with entry 0 of the row as its floor.
    Fixture one, other;
    for (Fixture* f : {&one, &other}) {
        f->c->loopMode = 10;
        f->c->symmetricDetection = 1;
        f->c->symmetricTableFloor[0] = -0.001f;  // a bound that differs from the quotient
        f->c->committedEnvelope[0][0] = 1.0f;
        f->Steady(0, 0.0f);
    }
    one.Run(0, 0, 1, 0, 1.0f);
    other.Run(0, 0, 1, 0, 0.999f);
    const float S1 = one.c->runningEnvelope[0][0], S2 = other.c->runningEnvelope[0][0];
    // The level starts at 1 and the release gain is 0.01, so the stored bound of -0.001 lowers it
    // to 0.99999.
    EXPECT_NEAR(S1, 1.0f + 0.01f * -0.001f, 1e-6f);
    // The quotient divides by the same scaled gain that multiplies it again below. Where it is the
    // larger of the two, the level therefore falls by symmetricFallLimit itself, whatever the
    // release factor.
    const float q = other.c->symmetricFallLimit[0] / (0.999f * 0.01f);
    EXPECT_NEAR(S2, 1.0f + 0.999f * 0.01f * std::max(q, other.c->symmetricChangeTable[0][0]), 1e-6f);
}


struct RmsRiseCase {
    const char* name;
    float ratioOffset;
    float targetOverLevel;
    float divisor;  // expected divisor of the raw error
};

TEST(BandLoopModes, RmsLawDividesFastRisesAndSmoothsTheError) {
    // The divisor is the target over the level minus the offset, held between 1 and 10: 5 - 3 = 2
    // and 5.5 - 1 = 4.5, while 20 - 1 = 19 is cut to 10 and 0.5 - 1 is raised to 1.
    const RmsRiseCase cases[] = {
        {"twice the level", 1.0f, 2.0f, 1.0f},     {"20 times the level", 1.0f, 20.0f, 10.0f},
        {"offset 3, 5 times", 3.0f, 5.0f, 2.0f},   {"offset 1, 5.5 times", 1.0f, 5.5f, 4.5f},
        {"below the level", 1.0f, 0.5f, 1.0f},
    };
    for (const RmsRiseCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        BandSetup s;
        s.reference = 0.001f;
        s.attackGain = 0.01f;
        s.releaseGain = 0.01f;
        Fixture f(s);
        f.c->loopMode = 5;
        f.c->attackSlowdownRatio = rc.ratioOffset;
        f.c->releaseCompensation = 0.0f;
        f.c->committedEnvelope[0][0] = 0.1f;
        // Word 8 carries the smoothed error. A start value other than 0 makes the share kept from
        // the old value visible in the check at the end.
        f.c->committedState[0][0][8] = 0.5f;
        f.Steady(0, 0.1f * rc.targetOverLevel);
        f.Run(0, 0, 1);
        // This law works on squares. For twice the level, b2 is 0.04 and the error 0.03, so the
        // squared level becomes 0.01 + 0.01 * 0.03 = 0.0103 and word 8 becomes 0.2 * 0.03 + 0.4 =
        // 0.406.
        const double S2 = 0.01, b2 = S2 * rc.targetOverLevel * rc.targetOverLevel;
        const double e0 = (b2 - S2) / rc.divisor;
        const double gain = e0 > 0 ? s.attackGain : s.releaseGain;
        const double S = f.c->runningEnvelope[0][0];
        // S^2 from the square root of a float sum: a few roundings of the new S^2 (3e-7), however
        // far the target lies below.
        EXPECT_NEAR(S * S, S2 + gain * e0, 1e-6 * (S2 + gain * e0));
        EXPECT_NEAR(f.c->runningState[0][0][8], 0.2 * e0 + 0.8 * 0.5, 1e-6 * (std::fabs(e0) + 1));
    }
}

TEST(BandLoopModes, SymmetricalPeakRaisesTheTargetToTheReleaseDistance) {
    // A silent input: the target is relativeReleaseDistance x S, so the error is (d^2 - 1) S^2.
    for (float distance : {0.5f, 0.9f}) {
        BandSetup s;
        s.reference = 0.001f;
        s.releaseGain = 0.01f;
        Fixture f(s);
        f.c->loopMode = 10;
        f.c->symmetricDetection = 1;
        // Far below any value expected from the row, so the stored bound does not cut the result.
        f.c->symmetricTableFloor[0] = -10.0f;
        f.settings.max_release_speedup = distance;
        f.c->committedEnvelope[0][0] = 1.0f;
        f.Steady(0, 0.0f);
        f.Run(0, 0, 1);
        const float rel = distance * distance - 1.0f;  // error over S^2, no carried excess
        // The row is addressed by the relative error plus 2, which keeps the argument at 1 or
        // above for errors down to -1. Distance 0.5 gives -0.75 and so 1.25, which is index 16
        // with fraction 0; distance 0.9 gives 1.81, index 51 with fraction 0.84.
        const auto tp = band_loop::LogRatePosition(rel + 2.0f);
        const float* row = f.c->symmetricChangeTable[0];
        const float y = row[tp.index] * (1.0f - tp.fraction) + row[tp.index + 1] * tp.fraction;
        EXPECT_NEAR(f.c->runningEnvelope[0][0], 1.0f + s.releaseGain * y, 1e-6f) << distance;
        // Makes sure that the entry used really is a fall; with y at 0 the check above would also
        // pass for a level that did not move.
        EXPECT_LT(y, 0.0f);
    }
}

// ---------------------------------------------------------------- damaged input

TEST(BandLoopInput, NonFiniteAndHugeLevelsGiveFiniteGains) {
    for (const PathCase& p : kPaths) {
        for (float speed : {50.0f, 20.0f}) {
            Fixture f;
            Configure(f, p, speed);
            FillMoving(f, 9);
            const float bad[] = {kNaN, kInf, -kInf, 1e30f, -1e30f};
            // Has to come after FillMoving, which would overwrite it. The step of 37 raises i / 37
            // by one each time, so the five bad values take turns.
            for (int i = 100; i < 1500; i += 37) f.levels[i] = bad[(i / 37) % 5];
            f.Run(0, 0, 1024);
            // Starts from the running records that the first run left behind after its bad levels,
            // so the stored state has to be usable as well as the gains.
            f.Run(0, 1024, 2048);
            for (int i = 0; i < 2048; ++i) ASSERT_TRUE(std::isfinite(f.Gain(0, 0, i))) << p.name << " " << i;
            EXPECT_TRUE(std::isfinite(f.c->runningEnvelope[0][0]));
            EXPECT_TRUE(std::isfinite(f.c->committedEnvelope[0][0]));
        }
    }
}

TEST(BandLoopInput, LogRatePositionFollowsTheFloatBits) {
    // There are 64 cells per power of two, and the narrowest spans a ratio of 128/127, about
    // 1.0079. The smaller step of 1.00731 therefore visits every cell from 1 up to 2 to the power
    // 32.
    for (float x = 1.0f; x < 4294967296.0f; x *= 1.00731f) {
        const int e = std::ilogb(x);
        const double mant = x / std::ldexp(1.0, e) - 1.0;
        // For x = 3 the exponent is 1 and the mantissa part 0.5, so the index is 64 + 32 = 96 and
        // the fraction 0.
        const int index = 64 * e + static_cast<int>(std::floor(mant * 64.0));
        const double fraction = mant * 64.0 - std::floor(mant * 64.0);
        const auto tp = LogRatePosition(x);
        ASSERT_EQ(tp.index, index) << x;
        ASSERT_NEAR(tp.fraction, fraction, 1e-6) << x;
    }
    // From 2 to the power 32 upwards the position stays at the last index, 32 * 64 - 1 = 2047,
    // with fraction 0, and infinity is treated alike.
    for (float x : {4294967296.0f, 1e20f, 3e38f, kInf}) {
        const auto tp = LogRatePosition(x);
        EXPECT_EQ(tp.index, 2047) << x;
        EXPECT_EQ(tp.fraction, 0.0f) << x;
    }
    // NaN must still give an index inside the table, because the result is used to address a row.
    EXPECT_EQ(LogRatePosition(kNaN).index, 0);
}

}  // namespace
