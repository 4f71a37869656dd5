// The two-channel frame loop: its tables and rules, the loop's early return, the 16-point curve's
// rebuild on a geometry change, and the task protocol's road when the job's share does not run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "support/clip2ch_inline_slot.h"
#include "support/clip_channel_rig.h"
#include "support/gauss_noise.h"

namespace {

constexpr int kOrder = 9;
constexpr int kN = 1 << kOrder;

using cliptest::noise;

TEST(Clip2ChFrameLoop, IterationWeightRows) {
    struct Row {
        int E;
        std::vector<std::pair<int, float>> set;
    };
    const Row rows[] = {
        {2, {}},
        {3, {{2, 4.5f}}},
        {4, {{2, 3.0f}, {3, 4.5f}}},
        {5, {{2, 1.75f}, {3, 3.0f}, {4, 5.0f}}},
        {6, {{2, 1.75f}, {3, 2.5f}, {4, 4.0f}, {5, 6.0f}}},
        {7, {{2, 1.75f}, {3, 2.5f}, {4, 3.5f}, {5, 4.0f}, {6, 5.0f}}},
        {9, {{3, 1.75f}, {4, 2.25f}, {5, 2.75f}, {6, 3.25f}, {7, 3.75f}, {8, 4.0f}}},
        {12, {{4, 1.25f}, {5, 1.5f}, {6, 1.75f}, {7, 2.0f}, {8, 2.25f}, {9, 3.25f}, {10, 3.75f}, {11, 4.0f}}},
        {22, {{14, 1.25f}, {15, 1.5f}, {16, 1.75f}, {17, 2.0f}, {18, 2.25f}, {19, 3.25f}, {20, 3.75f}, {21, 4.0f}}},
        {23, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.E);
        float w[Clip2Ch::kWeights];
        std::fill(std::begin(w), std::end(w), -1.0f);
        Clip2Ch::IterationWeights(r.E, w);
        std::vector<float> want(Clip2Ch::kWeights, 1.0f);
        for (auto [i, v] : r.set) want[i] = v;
        EXPECT_EQ(std::vector<float>(std::begin(w), std::end(w)), want);
    }
}

TEST(Clip2ChFrameLoop, WeightsBeyondTheTableAreOne) {
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    e->shaped_mode = 1;
    Clip2Ch::IterationWeights(22, e->iteration_weights);
    EXPECT_EQ(e->IterationWeight(21), 4.0f);
    for (int i : {1, 22, 23, 40}) EXPECT_EQ(e->IterationWeight(i), 1.0f) << i;
    e->shaped_mode = 0;
    EXPECT_EQ(e->IterationWeight(21), 1.0f);
}

TEST(Clip2ChFrameLoop, FullStageStartAndAnalysedShare) {
    struct Row {
        int E, quality, J;
    };
    for (const Row& r : {Row{6, 0, 3}, Row{12, 2, 4}, Row{3, 0, 2}, Row{20, 1, 5}, Row{8, 3, 7}, Row{12, 4, 11}}) {
        SCOPED_TRACE(r.E * 10 + r.quality);
        EXPECT_EQ(Clip2Ch::FullStageStart(r.E, r.quality), r.J);
    }
    EXPECT_FLOAT_EQ(Clip2Ch::RfAnalysisShare(0, 2048, 4, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Clip2Ch::RfAnalysisShare(2048, 2048, 3, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(Clip2Ch::RfAnalysisShare(4096, 2048, 4, 1.0f), 0.55f);
    EXPECT_FLOAT_EQ(Clip2Ch::RfAnalysisShare(1024, 2048, 4, 1.0f), 0.775f);
    EXPECT_FLOAT_EQ(Clip2Ch::RfAnalysisShare(2048, 2048, 0, 0.6f), 0.6f);
}

TEST(Clip2ChFrameLoop, LowBandPassWeights) {
    struct Row {
        int K;
        std::vector<float> g;
    };
    for (const Row& r : {Row{2, {0.2f, 0.1f}}, Row{3, {0.0f, 0.0f, 0.0f}}, Row{5, {0.0f, 0.0f, 0.0f, 0.05f, 0.1f}}}) {
        SCOPED_TRACE(r.K);
        for (int j = 0; j < r.K; ++j) {
            const float g = Clip2Ch::LowBandPassWeight(j, r.K);
            EXPECT_TRUE(std::isfinite(g));
            EXPECT_FLOAT_EQ(g, r.g[j]) << j;
        }
    }
}

// N = 128: samples 0 .. 11 against e[0], 37 .. 86 against the ramps between e[1], e[2], e[3];
// 12 .. 36 and 87 .. 127 are not limited.
TEST(Clip2ChFrameLoop, HighBandLimitRangesAtN128) {
    const int n = 128;
    std::vector<float> h(n, 1000.0f), T(n, 1.0f);
    const float e[6] = {10.0f, 20.0f, 40.0f, 80.0f, 160.0f, 320.0f};
    for (int k = 0; k < n; k += 2) h[k] = -1000.0f;
    Clip2Ch::LimitHighBand(h.data(), n, e, T.data());
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        const float sign = k % 2 == 0 ? -1.0f : 1.0f;
        if (k < 12) {
            EXPECT_EQ(h[k], sign * 10.0f);
        } else if (k >= 37 && k < 87) {
            const int s = (k - 12) / 25, j = (k - 12) % 25;
            const float m = (1.0f - 0.04f * float(j)) * e[s] + 0.04f * float(j) * e[s + 1];
            EXPECT_FLOAT_EQ(h[k], sign * m);
        } else {
            EXPECT_EQ(h[k], sign * 1000.0f);
        }
    }
}

TEST(Clip2ChFrameLoop, GapBandsAndStepKinds) {
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    e->gap_freq_base = 5800.0f, e->gap_freq_span = 5400.0f;
    e->gap_upper_base = 7000.0f, e->gap_upper_span = 7000.0f;
    e->gap_upper_base_last = 6500.0f, e->gap_upper_span_last = 3000.0f;
    e->gap_bass_freq = 130.0f;
    // One gap stage (i = -1): ramp value 0, the crossovers are the bases (the last stage's upper).
    e->gap_method = 1;
    e->gap_stages = 1;
    e->gap_bass_stages = 1;
    Clip2Ch::GapBands g = e->GapUpdateBands(-1, 0, float(-1 - -1) / 1.0f);
    EXPECT_EQ(g.f1, 5800.0f);
    EXPECT_EQ(g.f2, 6500.0f);
    EXPECT_EQ(g.bass, 130.0f);  // one bass stage: no reduction
    EXPECT_TRUE(g.last_bass);
    // Gap method 0: 2400 and 4800 Hz whatever the ramp.
    e->gap_method = 0;
    g = e->GapUpdateBands(-3, 0, 0.0f);
    EXPECT_EQ(g.f1, 2400.0f);
    EXPECT_EQ(g.f2, 4800.0f);
    // Three bass stages: the bass frequency rises from 30 Hz to its setting.
    e->gap_method = 2;
    e->gap_bass_stages = 3;
    EXPECT_FLOAT_EQ(e->GapUpdateBands(-3, 0, 1.0f).bass, 30.0f);
    EXPECT_FLOAT_EQ(e->GapUpdateBands(-2, 1, 0.5f).bass, 80.0f);
    EXPECT_FLOAT_EQ(e->GapUpdateBands(-1, 2, 0.0f).bass, 130.0f);
    EXPECT_FALSE(e->GapUpdateBands(-1, 3, 0.0f).last_bass);
    EXPECT_EQ(e->GapUpdateBands(-1, 3, 0.0f).bass, 0.0f);
    EXPECT_EQ(e->GapUpdateBands(-4, 0, 1.5f).f1, 24000.0f);

    // Quality mode 3: gap stages limit the channels unless spectra are handed over without the
    // shaped mode (then the full transform).
    e->quality_mode = 3;
    e->shaped_mode = 0;
    e->shaped_tail = -1;
    const int E = 6, J = Clip2Ch::FullStageStart(E, 3);
    EXPECT_EQ(J, 5);
    EXPECT_EQ(e->StepKind(-1, E, J, 0, false), 0);
    EXPECT_EQ(e->StepKind(-1, E, J, 0, true), 3);
    EXPECT_EQ(e->StepKind(0, E, J, 2, true), 2);
    EXPECT_EQ(e->StepKind(2, E, J, 2, true), 3);
    EXPECT_EQ(e->StepKind(2, E, J, 2, false), 1);
    e->shaped_mode = 1;
    EXPECT_EQ(e->StepKind(-1, E, J, 0, true), 0);
    EXPECT_EQ(e->StepKind(3, E, J, 0, true), 1);  // i < J - 1
    EXPECT_EQ(e->StepKind(4, E, J, 0, true), 3);
    e->shaped_tail = 3;
    EXPECT_EQ(e->StepKind(3, E, J, 0, true), 3);  // i >= E - shaped_tail
}

struct LoopRig {
    cliptest::ChannelRig c0{kOrder}, c1{kOrder};
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 41)};
    std::vector<float> T, Ts, scratch, curve0, curve1;
    LoopRig() : T(kN + 8, 0.3f), Ts(kN + 8, 0.25f), scratch(4224, 0.0f), curve0(kN, 1.0f), curve1(kN, 2.0f) {
        EXPECT_TRUE(c0.ok && c1.ok);
        EXPECT_TRUE(e->SetFrame(48000.0f, kOrder));
        e->channel_blocks[0] = c0.ch.get();
        e->channel_blocks[1] = c1.ch.get();
        e->clip_thresholds = T.data();
        e->clip_thresholds_split = Ts.data();
        e->frame_size = kN;
        e->frame_overlap = kN / 2;
        e->gap_curve[0] = curve0.data();
        e->gap_curve[1] = curve1.data();
        for (int i = 0; i < kN; ++i) curve0[i] = 1.0f + float(i) / kN;
    }
    void Load(uint32_t seed) {
        std::vector<float> a = noise(seed, kN, 12000.0f), b = noise(seed + 1, kN, 12000.0f);
        std::copy(a.begin(), a.end(), c0.ch->work_buffers[0]);
        std::copy(b.begin(), b.end(), c1.ch->work_buffers[0]);
    }
    std::vector<float> Slot(int s, int c) const {
        const float* p = (c == 0 ? c0 : c1).ch->work_buffers[s];
        return std::vector<float>(p, p + kN);
    }
    int Run(int E) { return e->FrameLoop(scratch.data(), false, 0, 0, E, 1.0f, 1.0f, 0, 0, false, false, true, false); }
};

TEST(Clip2ChFrameLoop, NoIterationsReturnSlotZeroUntouched) {
    LoopRig rig;
    rig.Load(3);
    const auto a = rig.Slot(0, 0), b = rig.Slot(0, 1);
    EXPECT_EQ(rig.Run(0), 0);
    EXPECT_EQ(rig.Slot(0, 0), a);
    EXPECT_EQ(rig.Slot(0, 1), b);
    // With two main iterations the pair is clipped.
    const int r = rig.Run(2);
    ASSERT_TRUE(r == 0 || r == 1);
    EXPECT_NE(rig.Slot(r, 0), a);
}

// The 16-point curve follows the frame's geometry and the split flag, not one element of the curve.
TEST(Clip2ChFrameLoop, CurveTableFollowsGeometryAndSplit) {
    LoopRig rig;
    rig.Load(4);
    rig.Run(0);
    ASSERT_NE(rig.e->gap_curve16, nullptr);
    auto entry = [&](int i) { return rig.e->gap_curve16[i]; };
    EXPECT_FLOAT_EQ(entry(16 * 100), 0.5f * (rig.curve0[99] + rig.curve0[100]));
    EXPECT_FLOAT_EQ(entry(16 * 100 + 8), rig.curve0[100]);
    // The windows change with the overlap although element 10 stays: rebuilt.
    for (int i = 11; i < kN; ++i) rig.curve0[i] = 0.5f;
    rig.e->frame_overlap = kN / 4;
    rig.Run(0);
    EXPECT_FLOAT_EQ(entry(16 * 100 + 8), 0.5f);
    // The split flag selects the split curve.
    rig.e->threaded = 1;
    rig.Run(0);
    EXPECT_FLOAT_EQ(entry(16 * 100 + 8), 2.0f);
    // A frame shorter than 11 samples builds from what it has.
    rig.e->frame_size = 4;
    rig.Run(0);
    EXPECT_FLOAT_EQ(entry(63), 2.0f);
}

// A job slot whose thread takes the post but never completes it (a failed wait): the poster runs
// the share itself, so the frame equals the one computed on the caller alone.
using cliptest::InlineSlot;

struct DeadSlot final : Clip2ChJobSlot {
    int posts = 0;
    bool Failed() const override { return false; }
    bool SkipWait() const override { return false; }
    void Post(int32_t, Clip2Ch*) override { ++posts; }
    bool Wait() override { return false; }
};

TEST(Clip2ChFrameLoop, AShareWhoseWaitFailsRunsOnTheCaller) {
    LoopRig dead, inline_rig;
    DeadSlot slot;
    InlineSlot inline_slot;
    dead.e->job = &slot;
    dead.e->threaded = 1;
    inline_rig.e->job = &inline_slot;
    inline_rig.e->threaded = 1;
    for (LoopRig* r : {&dead, &inline_rig}) {
        r->e->quality_mode = 0;
        r->e->shaped_mode = 0;
        r->Load(8);
    }
    const auto before = dead.Slot(0, 0);
    const int a = dead.e->FrameLoop(dead.scratch.data(), true, 0, 0, 3, 1.0f, 1.0f, 1, 0, false, false, true, false);
    const int b = inline_rig.e->FrameLoop(inline_rig.scratch.data(), true, 0, 0, 3, 1.0f, 1.0f, 1, 0, false, false,
                                          true, false);
    EXPECT_GT(slot.posts, 0);
    EXPECT_EQ(a, b);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(dead.Slot(a, c), inline_rig.Slot(b, c)) << c;
    EXPECT_NE(dead.Slot(a, 0), before);
}

// The threaded flag cleared after the split: both halves run on the caller and the join still
// runs, so the frame equals the split run.
TEST(Clip2ChFrameLoop, FlagClearedBetweenSplitAndPostStillJoins) {
    LoopRig split, cleared;
    InlineSlot inline_slot;
    for (LoopRig* r : {&split, &cleared}) r->Load(12), r->e->job = &inline_slot;
    float* ps[2] = {split.c0.ch->work_buffers[0], split.c1.ch->work_buffers[0]};
    float* pc[2] = {cleared.c0.ch->work_buffers[0], cleared.c1.ch->work_buffers[0]};
    split.e->threaded = 1;
    split.e->SubmitTransformShaped(ps, split.T.data(), split.Ts.data(), 1, false, 20000.0f, 0.0f, 1.0f);
    // By hand: split, flag cleared, post attempt, first half, completion, join.
    Clip2Ch& e = *cleared.e;
    e.threaded = 1;
    e.SplitFrame(pc, false);
    e.threaded = 0;
    e.task_frame = pc;
    e.task_target = cleared.Ts.data();
    e.task_count = 1;
    e.task_flag = 0;
    e.task_level = 20000.0f;
    e.task_progress = 0.0f;
    e.task_weight = 1.0f;
    const bool posted = e.PostTask(33);
    EXPECT_FALSE(posted);
    e.TransformFrameShaped(1, pc, cleared.Ts.data(), 1, false, 20000.0f, 0.0f, 1.0f);
    e.FinishTask(posted);
    e.JoinFrame(pc, cleared.T.data(), false, 20000.0f);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(split.Slot(0, c), cleared.Slot(0, c)) << c;
}

}  // namespace

namespace {

// A loud 80 Hz tone under a quiet 6 kHz tone: the low band is split off, clipped and added back;
// the 6 kHz tone passes untouched and every pass count (3 included) gives finite samples.
TEST(Clip2ChLowBand, ClipsTheLowBandAndKeepsTheRest) {
    constexpr double kPi = 3.14159265358979;
    for (int K : {0, 2, 3, 5}) {
        for (bool share : {false, true}) {
            SCOPED_TRACE(K * 10 + share);
            LoopRig rig;
            rig.e->bass_share_active = share;
            std::vector<float> p0(kN + 8, 0.0f), p1(kN + 8, 0.0f), q0(kN + 8, 0.0f), q1(kN + 8, 0.0f);
            std::vector<float> high(kN);
            for (int i = 0; i < kN; ++i) {
                high[i] = 300.0f * float(std::sin(2 * kPi * 6000.0 * i / 48000.0));
                p0[i] = 30000.0f * float(std::sin(2 * kPi * 93.75 * i / 48000.0)) + high[i];
                p1[i] = p0[i];
            }
            float* P[2] = {p0.data(), p1.data()};
            float* Q[2] = {q0.data(), q1.data()};
            const std::vector<float> in = p0;
            rig.e->ClipLowBand(P, Q, K, false, 150.0f, 250.0f, 0.2f);
            double low_in = 0.0, low_out = 0.0, rest = 0.0, hi = 0.0;
            for (int i = 0; i < kN; ++i) {
                ASSERT_TRUE(std::isfinite(p0[i]) && std::isfinite(p1[i])) << i;
                low_in += double(in[i] - high[i]) * (in[i] - high[i]);
                low_out += double(q0[i]) * q0[i];
                const double d = double(p0[i]) - q0[i] - high[i];
                rest += d * d;
                hi += double(high[i]) * high[i];
            }
            EXPECT_LT(low_out, 0.5 * low_in);  // the low band was clipped
            EXPECT_LT(rest, 1e-3 * hi);        // what is not low band is the high tone as it was
        }
    }
}

}  // namespace

namespace {

// The frame loop's high band lives in the channels' limit_gain; a limiter run on that buffer must
// give what it gives on a copy (the limiter keeps its gains elsewhere).
TEST(Clip2ChHighBandBuffer, TheLimiterOnTheHighBandBufferEqualsItsRunOnACopy) {
    cliptest::ChannelRig a(kOrder), b(kOrder);
    ASSERT_TRUE(a.ok && b.ok);
    std::vector<float> T(kN + 8, 0.4f), x = noise(77, kN, 20000.0f);
    std::copy(x.begin(), x.end(), a.ch->limit_gain);
    std::vector<float> copy = x;
    copy.push_back(0.0f);  // the limiter writes one value past the frame
    a.ch->Limit(a.ch->limit_gain, T.data(), 1, 16000.0f);
    b.ch->Limit(copy.data(), T.data(), 1, 16000.0f);
    copy.resize(size_t(kN));
    EXPECT_EQ(std::vector<float>(a.ch->limit_gain, a.ch->limit_gain + kN), copy);
    EXPECT_NE(copy, x);  // the limiter took something off
}

}  // namespace

namespace {

TEST(Clip2ChResynthesis, RoundWeights) {
    EXPECT_FLOAT_EQ(Clip2Ch::ResynthesisWeight(0, 3, 1), 1.0f);
    EXPECT_FLOAT_EQ(Clip2Ch::ResynthesisWeight(1, 3, 1), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(Clip2Ch::ResynthesisWeight(2, 3, 1), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Clip2Ch::ResynthesisWeight(4, 5, 2), 0.0f);
    EXPECT_FLOAT_EQ(Clip2Ch::ResynthesisWeight(1, 5, 3), 0.75f);
    EXPECT_EQ(Clip2Ch::ResynthesisWeight(1, 3, 0), 0.0f);
}

// Without a gap method every round clips at the same level: a signal far above it ends within
// the clip level (the reference update may add back only what the clip took above its band).
TEST(Clip2ChResynthesis, ClipsTheSignalTowardsItsLevel) {
    LoopRig rig;
    rig.e->clip_thresholds = rig.T.data();
    rig.e->gap_method = 0;
    std::vector<float> y = noise(91, kN + 8, 30000.0f), R(kN + 8, 0.0f);
    const std::vector<float> x = y;
    rig.e->Resynthesize(y.data(), R.data(), rig.c0.ch.get(), nullptr, false);
    double before = 0.0, after = 0.0;
    for (int i = 0; i < kN; ++i) {
        ASSERT_TRUE(std::isfinite(y[i]));
        before += double(x[i]) * x[i];
        after += double(y[i]) * y[i];
    }
    EXPECT_LT(after, 0.5 * before);
}

}  // namespace
