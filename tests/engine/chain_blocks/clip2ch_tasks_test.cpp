// Every task of the two-channel engine run on a real job thread of the chain (job code 41) equals
// the same task run on the caller bit for bit; an unknown code runs nothing and the poster still
// gets its completion; the frame loop split with the job thread equals its halves on the caller.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "engine/frameworks/chain_stages.h"
#include "engine/chain_blocks/clip_jobs.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/clip2ch_job_thread.h"
#include "support/clip_channel_rig.h"
#include "support/gauss_noise.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kOrder = 9;
constexpr int kN = 1 << kOrder;

using cliptest::noise;

// One engine with its two channel engines and a frame pair; the same seed gives the same side.
struct Side {
    cliptest::ChannelRig c0{kOrder}, c1{kOrder};
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 41)};
    std::vector<float> l, r, bins, frame_a, frame_b, thresholds, split;
    float energy[2] = {1.0f, 1.0f};
    float* pair[2];
    explicit Side(uint32_t seed)
        : l(noise(seed, kN + 8, 9000.0f)), r(noise(seed + 1, kN + 8, 9000.0f)), bins(noise(seed + 2, kN + 8, 1.0f)),
          frame_a(noise(seed + 3, kN + 8, 5000.0f)), frame_b(noise(seed + 4, kN + 8, 5000.0f)),
          thresholds(kN + 8, 0.3f), split(kN + 8, 0.25f) {
        EXPECT_TRUE(c0.ok && c1.ok);
        EXPECT_TRUE(e->SetFrame(48000.0f, kOrder));
        c0.LendBassBuffers();
        c1.LendBassBuffers();
        e->channel_blocks[0] = c0.ch.get();
        e->channel_blocks[1] = c1.ch.get();
        pair[0] = l.data();
        pair[1] = r.data();
        std::vector<float> w = noise(seed + 5, kN + 8, 3000.0f);
        std::copy(w.begin(), w.begin() + kN, c1.ch->work_buffers[0]);
        std::fill(std::begin(c1.ch->bin_limit), std::end(c1.ch->bin_limit), 2e4f);
    }
};

struct TaskCase {
    int32_t code;
    std::function<void(Side&)> setup;
    std::function<std::vector<float>(Side&)> result;
};

std::vector<float> pair_of(Side& s) {
    std::vector<float> v(s.l.begin(), s.l.begin() + kN);
    v.insert(v.end(), s.r.begin(), s.r.begin() + kN);
    return v;
}

void transform_fields(Side& s, int count) {
    Clip2Ch& e = *s.e;
    e.task_frame = s.pair;
    static const float* bounds[2];
    bounds[0] = bounds[1] = s.thresholds.data();
    e.task_bounds = bounds;
    e.task_target = s.split.data();
    e.task_level = 30000.0f;
    e.task_count = count;
    e.task_flag = 0;
    e.task_progress = 0.25f;
    e.task_weight = 1.5f;
    e.task_pass_total = 2;
    e.task_iterations = 6;
    e.task_skip_output = 0;
}

const std::vector<TaskCase>& cases() {
    static const std::vector<TaskCase> table = {
        {17, [](Side& s) { transform_fields(s, 1); }, pair_of},
        {20, [](Side& s) { transform_fields(s, 1); }, pair_of},
        {33, [](Side& s) { transform_fields(s, 1); }, pair_of},
        {34, [](Side& s) { transform_fields(s, 1); }, pair_of},
        {36,
         [](Side& s) {
             transform_fields(s, 2);
             s.e->PrepareTransformFull(2, 6, false, false);
         },
         pair_of},
        {48, [](Side& s) { s.e->task_level = 60.0f; },
         [](Side& s) { return s.c1.threshold; }},
        {64,
         [](Side& s) {
             Clip2Ch& e = *s.e;
             e.task_bins = s.r.data();
             e.task_bound = s.split.data();
             e.task_reference = s.bins.data();
             e.task_count = kN;
             e.task_flag = 1;
         },
         pair_of},
        {80,
         [](Side& s) {
             Clip2Ch& e = *s.e;
             e.task_analyze_a = s.frame_a.data();
             e.task_analyze_b = s.frame_b.data();
             e.task_analyze_c = s.energy;
         },
         [](Side& s) { return std::vector<float>{s.energy[0], s.energy[1]}; }},
        {96,
         [](Side& s) {
             Clip2Ch& e = *s.e;
             e.task_shape_buffer = s.c1.ch->work_buffers[0];
             e.task_shape_transform = 1;
             e.task_shape = Clip2Ch::ShapeArguments{};
             e.task_shape.iterations = 3;
             e.task_shape.tone_off = 1;
         },
         [](Side& s) {
             std::vector<float> v(s.c1.ch->work_buffers[0], s.c1.ch->work_buffers[0] + kN);
             v.insert(v.end(), s.c1.ch->work_buffers[1], s.c1.ch->work_buffers[1] + kN);
             return v;
         }},
        // Channel 1's band D from its input spectrum and band C, re-synthesised, then (the
        // submits limiting only) cleaned up, the low bands B and M split at 100 Hz, and the side
        // sums W1, W2 and W4 formed.
        {128,
         [](Side& s) {
             Clip2Ch& e = *s.e;
             e.clip_thresholds = s.thresholds.data();
             e.gap_method = 1;
             e.task_flag = 1;
             e.frame_settings.mode_count = 3;
             fft_forward(fft_specs[kOrder - 1], s.l.data(), e.channel_bins[1], nullptr);
             std::copy(s.r.begin(), s.r.end(), e.band_c[1]);
             std::copy(s.frame_a.begin(), s.frame_a.end(), e.band_b[1]);
             std::copy(s.frame_b.begin(), s.frame_b.end(), e.main_pair[1]);
         },
         [](Side& s) {
             std::vector<float> v;
             const Clip2Ch& e = *s.e;
             for (const float* p : {e.band_d[1], e.band_b[1], e.main_pair[1], e.work_pairs[0][1], e.work_pairs[1][1],
                                    e.work_pairs[3][1]})
                 v.insert(v.end(), p, p + kN);
             return v;
         }},
    };
    return table;
}

TEST(Clip2ChTasks, EveryCodeOnTheJobThreadEqualsTheRunOnTheCaller) {
    for (const TaskCase& t : cases()) {
        SCOPED_TRACE(t.code);
        Side threaded(100), inline_side(100);
        cliptest::Clip2ChJobThread job(threaded.e.get());
        ASSERT_TRUE(job.ok);
        t.setup(threaded);
        t.setup(inline_side);
        const std::vector<float> before = t.result(threaded);
        job.stages->Job(0, 1).jobCode.store(0);
        const bool posted = threaded.e->PostTask(t.code);
        EXPECT_TRUE(posted);
        threaded.e->FinishTask(posted);
        EXPECT_EQ(job.Posted(), 41);
        inline_side.e->task.code = t.code;
        inline_side.e->RunTask();
        const std::vector<float> got = t.result(threaded);
        EXPECT_EQ(got, t.result(inline_side));
        EXPECT_NE(got, before);  // the task changed something
    }
}

TEST(Clip2ChTasks, AnUnknownCodeRunsNothingAndStillCompletes) {
    Side s(7);
    cliptest::Clip2ChJobThread job(s.e.get());
    ASSERT_TRUE(job.ok);
    transform_fields(s, 1);
    const std::vector<float> before = pair_of(s);
    const int steps = s.e->step_count.load();
    for (int32_t code : {0, 18, 35, 97, 1000}) {
        SCOPED_TRACE(code);
        const bool posted = s.e->PostTask(code);
        ASSERT_TRUE(posted);
        s.e->FinishTask(posted);  // returns: the job thread posted its completion
    }
    EXPECT_EQ(pair_of(s), before);
    EXPECT_EQ(s.e->step_count.load(), steps);
}

// A job thread that has failed takes nothing: the poster runs the share itself and the frame is
// the one the caller alone computes.
TEST(Clip2ChTasks, AFailedJobThreadGivesTheInlineResult) {
    Side threaded(11), inline_side(11);
    const std::vector<float> before = pair_of(threaded);
    cliptest::Clip2ChJobThread job(threaded.e.get());
    ASSERT_TRUE(job.ok);
    job.stages->Job(0, 1).failed.store(1);
    job.stages->Job(0, 1).jobCode.store(0);
    inline_side.e->threaded = 0;
    const float* b[2] = {threaded.thresholds.data(), threaded.thresholds.data()};
    threaded.e->SubmitTransformShaped(threaded.pair, b[0], threaded.split.data(), 1, false, 30000.0f, 0.0f, 1.0f);
    inline_side.e->SubmitTransformShaped(inline_side.pair, b[0], inline_side.split.data(), 1, false, 30000.0f, 0.0f,
                                         1.0f);
    EXPECT_EQ(job.Posted(), 0);
    EXPECT_EQ(pair_of(threaded), pair_of(inline_side));
    EXPECT_NE(pair_of(threaded), before);
    job.stages->Job(0, 1).failed.store(0);
}

// The frame loop over several frames: split with the job thread and split with both halves on
// the caller (a record whose caller would not wait) give the same pair bit for bit, frame after
// frame (the excess record and the curves carry over).
TEST(Clip2ChTasks, FrameLoopOnTheJobThreadEqualsTheInlineHalves) {
    Side threaded(21), inline_side(21);
    cliptest::Clip2ChJobThread job(threaded.e.get());
    ASSERT_TRUE(job.ok);
    ChainClip2ChJobSlot inline_slot(job.stages->Job(0, 1));
    inline_slot.skip_wait = 1;
    inline_side.e->job = &inline_slot;
    inline_side.e->threaded = 1;
    std::vector<float> envelope(256, 0.2f);
    for (Side* s : {&threaded, &inline_side}) {
        Clip2Ch& e = *s->e;
        e.clip_thresholds = s->thresholds.data();
        e.clip_thresholds_split = s->split.data();
        e.quality_mode = 0;
        e.shaped_mode = 0;
        for (Clip1Ch* ch : e.channel_blocks) std::fill(std::begin(ch->bin_limit), std::end(ch->bin_limit), 1e9f);
    }
    for (int frame = 0; frame < 1000; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<float> in0 = noise(300 + frame, kN, 12000.0f), in1 = noise(400 + frame, kN, 12000.0f);
        int slots[2];
        int idx = 0;
        for (Side* s : {&threaded, &inline_side}) {
            std::copy(in0.begin(), in0.end(), s->c0.ch->work_buffers[0]);
            std::copy(in1.begin(), in1.end(), s->c1.ch->work_buffers[0]);
            job.stages->Job(0, 1).jobCode.store(0);
            // Shaped, wide and full iterations (spectra handed to the shaping).
            slots[idx++] = s->e->FrameLoop(s->bins.data(), true, 0, 0, 4, 1.0f, 1.0f, 2, 0, false, false, true,
                                           false);
        }
        EXPECT_EQ(slots[0], slots[1]);
        for (int c = 0; c < 2; ++c) {
            const float* a = threaded.e->frame_slots[slots[0]][c];
            const float* b = inline_side.e->frame_slots[slots[1]][c];
            EXPECT_EQ(std::vector<float>(a, a + kN), std::vector<float>(b, b + kN));
            EXPECT_NE(std::vector<float>(a, a + kN), c == 0 ? in0 : in1);
        }
    }
}

}  // namespace
