// The stereo clipper's hand-off over a real job thread of the chain (job code 41): the split runs
// equal the runs on the caller bit for bit, and a record whose caller would not wait runs inline.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "engine/frameworks/chain_stages.h"
#include "engine/chain_blocks/clip_jobs.h"
#include "platform/fft_table.h"
#include "support/clip2ch_job_thread.h"
#include "support/clip_channel_rig.h"
#include "support/gauss_noise.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kOrder = 10;
constexpr int kN = 1 << kOrder;

using cliptest::noise;

// An engine on a job thread of its own: registered under code 41, worker 0's channel-1 record.
struct FftTable {
    FftTable() { init_fft_specs(); }
    ~FftTable() { release_fft_specs(); }
};

struct JobRig {
    FftTable table;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 41)};
    cliptest::Clip2ChJobThread thread{e.get()};
    ChainStages* stages = thread.stages.get();
    ChainClip2ChJobSlot* slot = thread.slot.get();
    JobRig() {
        EXPECT_TRUE(thread.ok);
        EXPECT_TRUE(e->SetFrame(48000.0f, kOrder));
    }
    int32_t Posted() { return thread.Posted(); }
};

struct Frame {
    std::vector<float> l, r;
    float* pair[2];
    explicit Frame(uint32_t seed) : l(noise(seed, kN + 8, 8000.0f)), r(noise(seed + 1, kN + 8, 8000.0f)) {
        pair[0] = l.data();
        pair[1] = r.data();
    }
};

std::vector<Clip2Ch::StepCall> steps(const Clip2Ch& e, int from) {
    std::vector<Clip2Ch::StepCall> v;
    for (int i = from; i < e.step_count.load(); ++i) v.push_back(e.step_log[i % Clip2Ch::kStepLog]);
    return v;
}

TEST(Clip2ChHandOff, TransformsOnTheJobThreadEqualTheInlineHalves) {
    JobRig rig;
    std::vector<float> bounds(kN + 8, 1.0f);
    const float* b[2] = {bounds.data(), bounds.data()};
    for (int scaled = 0; scaled < 2; ++scaled) {
        SCOPED_TRACE(scaled);
        Frame threaded(5 + scaled), inline_run(5 + scaled);
        // Inline halves: the record's skip-wait byte makes the engine run both halves itself.
        rig.slot->skip_wait = 1;
        rig.stages->Job(0, 1).jobCode.store(0);
        const int first = rig.e->step_count.load();
        if (scaled) rig.e->SubmitTransformScaled(inline_run.pair, b);
        else rig.e->SubmitTransform(inline_run.pair, b, nullptr, false, 0.5f);
        EXPECT_EQ(rig.Posted(), 0);  // nothing was posted
        const auto inline_steps = steps(*rig.e, first);
        ASSERT_EQ(inline_steps.size(), 4u);
        EXPECT_EQ(inline_steps[0].step, 4);  // split, half 1, half 2, join
        EXPECT_EQ(inline_steps[1].kind, 1);
        EXPECT_EQ(inline_steps[2].kind, 2);
        EXPECT_EQ(inline_steps[3].step, 3);
        EXPECT_EQ(inline_steps[3].level, scaled ? 32768.0f : 0.5f);
        rig.slot->skip_wait = 0;
        const int second = rig.e->step_count.load();
        if (scaled) rig.e->SubmitTransformScaled(threaded.pair, b);
        else rig.e->SubmitTransform(threaded.pair, b, nullptr, false, 0.5f);
        EXPECT_EQ(rig.Posted(), 41);
        EXPECT_EQ(steps(*rig.e, second).size(), 4u);
        EXPECT_EQ(threaded.l, inline_run.l);
        EXPECT_EQ(threaded.r, inline_run.r);
        // The halves really ran (the frame went through the low-pass of the round trip).
        EXPECT_NE(threaded.l, Frame(5 + scaled).l);
    }
}

// The shaped transform (task 33) split with the job thread equals its halves on the caller, over
// three passes (a new excess record, then the soft clip against it).
TEST(Clip2ChHandOff, ShapedTransformOnTheJobThreadEqualsTheInlineHalves) {
    JobRig rig;
    std::unique_ptr<Clip2Ch> plain{new Clip2Ch(nullptr, 41)};
    ASSERT_TRUE(plain->SetFrame(48000.0f, kOrder));
    plain->job = rig.slot;
    plain->threaded = 1;
    std::vector<float> curve(kN + 8, 0.3f), split(kN + 8, 0.25f);
    Frame threaded(51), inline_run(51);
    for (int pass = 1; pass <= 3; ++pass) {
        rig.slot->skip_wait = 1;  // the plain engine: both halves on the caller
        rig.stages->Job(0, 1).jobCode.store(0);
        plain->SubmitTransformShaped(inline_run.pair, curve.data(), split.data(), pass, false, 32768.0f, 0.1f * pass,
                                     1.0f);
        EXPECT_EQ(rig.Posted(), 0);
        rig.slot->skip_wait = 0;
        rig.e->SubmitTransformShaped(threaded.pair, curve.data(), split.data(), pass, false, 32768.0f, 0.1f * pass,
                                     1.0f);
        EXPECT_EQ(rig.Posted(), 41);
    }
    EXPECT_EQ(threaded.l, inline_run.l);
    EXPECT_EQ(threaded.r, inline_run.r);
    EXPECT_NE(threaded.l, Frame(51).l);
}

// Each worker's clipper has its own engine under the one code 41: the job thread runs the
// engine that posted, not the one registered last.
TEST(Clip2ChHandOff, TheJobThreadRunsTheEngineThatPosted) {
    JobRig rig;  // its engine is the registered one, on worker 0's record
    std::unique_ptr<Clip2Ch> other{new Clip2Ch(nullptr, 41)};
    ASSERT_TRUE(other->SetFrame(48000.0f, kOrder));
    ASSERT_TRUE(rig.stages->StartJobThread(1, 1, nullptr));
    ChainClip2ChJobSlot slot(rig.stages->Job(1, 1));
    other->job = &slot;
    other->threaded = 1;
    std::vector<float> bounds(kN + 8, 1.0f);
    const float* b[2] = {bounds.data(), bounds.data()};
    Frame threaded(41), inline_run(41);
    const int registered = rig.e->step_count.load();
    other->SubmitTransform(threaded.pair, b, nullptr, false, 0.5f);
    EXPECT_EQ(rig.stages->Job(1, 1).jobCode.load(), 41);
    EXPECT_EQ(rig.e->step_count.load(), registered);  // the registered engine ran nothing
    slot.skip_wait = 1;
    other->SubmitTransform(inline_run.pair, b, nullptr, false, 0.5f);
    EXPECT_EQ(threaded.l, inline_run.l);
    EXPECT_EQ(threaded.r, inline_run.r);
}

TEST(Clip2ChHandOff, WithoutTheThreadedFlagTheWholeFrameRunsOnTheCaller) {
    JobRig rig;
    rig.e->threaded = 0;
    Frame f(9);
    std::vector<float> bounds(kN + 8, 1.0f);
    const float* b[2] = {bounds.data(), bounds.data()};
    const int first = rig.e->step_count.load();
    rig.e->SubmitTransform(f.pair, b, nullptr, false, 1.0f);
    const auto s = steps(*rig.e, first);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].step, 1);
    EXPECT_EQ(s[0].kind, 3);
    EXPECT_EQ(rig.Posted(), 0);
}

TEST(Clip2ChHandOff, LimitBothChannelsOnTheJobThreadEqualsTheInlineRun) {
    JobRig rig;
    cliptest::ChannelRig c0(kOrder), c1(kOrder), d0(kOrder), d1(kOrder);
    ASSERT_TRUE(c0.ok && c1.ok && d0.ok && d1.ok);
    std::unique_ptr<Clip2Ch> plain{new Clip2Ch(nullptr, 41)};
    ASSERT_TRUE(plain->SetFrame(48000.0f, kOrder));
    rig.e->channel_blocks[0] = c0.ch.get();
    rig.e->channel_blocks[1] = c1.ch.get();
    plain->channel_blocks[0] = d0.ch.get();
    plain->channel_blocks[1] = d1.ch.get();
    std::vector<float> bounds(kN + 8, 150000.0f), refs(kN / 2 + 8, 1e5f);
    const float* b[2] = {bounds.data(), bounds.data()};
    const float* m[2] = {refs.data(), refs.data()};
    for (uint32_t seed : {21u, 22u, 23u}) {
        Frame a(seed), c(seed);
        rig.e->LimitBothChannels(a.pair, b, m, kN, seed % 2 == 0);
        EXPECT_EQ(rig.Posted(), 41);
        plain->LimitBothChannels(c.pair, b, m, kN, seed % 2 == 0);
        EXPECT_EQ(a.l, c.l);
        EXPECT_EQ(a.r, c.r);
        EXPECT_NE(a.r, Frame(seed).r);  // the bounds took something off
    }
    // A caller that would not wait does channel 1 itself: nothing is posted, the result is the same.
    rig.slot->skip_wait = 1;
    rig.stages->Job(0, 1).jobCode.store(0);
    Frame a(24), c(24);
    rig.e->LimitBothChannels(a.pair, b, m, kN, true);
    EXPECT_EQ(rig.Posted(), 0);
    plain->LimitBothChannels(c.pair, b, m, kN, true);
    EXPECT_EQ(a.l, c.l);
    EXPECT_EQ(a.r, c.r);
}

// The limit-only submit limits each channel's frame against its bounds on the caller and runs no
// transform step.
TEST(Clip2ChHandOff, LimitOnlyLimitsBothChannelsInPlace) {
    JobRig rig;
    cliptest::ChannelRig c0(kOrder), c1(kOrder), d0(kOrder), d1(kOrder);
    ASSERT_TRUE(c0.ok && c1.ok && d0.ok && d1.ok);
    rig.e->channel_blocks[0] = c0.ch.get();
    rig.e->channel_blocks[1] = c1.ch.get();
    std::vector<float> bound0(kN + 8, 0.5f), bound1(kN + 8, 0.25f);
    const float* b[2] = {bound0.data(), bound1.data()};
    Frame f(31), want(31);
    const int first = rig.e->step_count.load();
    rig.e->SubmitTransform(f.pair, b, nullptr, true, 20000.0f);
    EXPECT_EQ(rig.e->step_count.load(), first);
    EXPECT_EQ(rig.Posted(), 0);
    d0.ch->LimitSimple(want.pair[0], b[0], false, 20000.0f);
    d1.ch->LimitSimple(want.pair[1], b[1], false, 20000.0f);
    EXPECT_EQ(f.l, want.l);
    EXPECT_EQ(f.r, want.r);
    EXPECT_NE(f.l, Frame(31).l);  // the bounds took something off
    EXPECT_NE(f.r, Frame(31).r);
}

}  // namespace
