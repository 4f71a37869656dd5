// The clipper block's threads: channel 1's column step on a job thread (identity with the inline
// run, a failed thread, the interrupted wait) and the meters read on another thread.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/semaphore.h"
#include "platform/thread_failure.h"
#include "dsp/clipper/clip_channel.h"
#include "support/clip_job_thread.h"
#include "support/clip_process_rig.h"
#include "support/thread_checks.h"
#include "support/test_labels.h"

namespace {

using namespace cliptest;

// ---- Job thread ----

// Noise with tone bursts: pink noise on both channels, 60 Hz and 2 kHz bursts on the left and
// 7 kHz bursts on the right, each 20 ms on and 30 ms off at levels over full scale.
std::vector<Signal> noise_and_bursts(size_t len) {
    std::vector<Signal> s = {pink(-6, len), pink(-3, len)};
    const double rate = 48000.0;
    for (size_t i = 0; i < len; ++i) {
        const bool on = i % 2400 < 960;
        const double t = double(i) / rate;
        if (!on) continue;
        s[0][i] += float(50000.0 * std::sin(2.0 * kPi * 60.0 * t) + 30000.0 * std::sin(2.0 * kPi * 2000.0 * t));
        s[1][i] += float(40000.0 * std::sin(2.0 * kPi * 7000.0 * t));
    }
    return s;
}

// Channel 1 on a job thread gives the inline run's bits over 1,000 frames, for both job codes and
// with the intermodulation protection (and its highs envelope) and the pre-limiter (in blocks of
// half the frame) ahead of the clip iterations.
ORLAVEX_LABELS("threads");
TEST(ClipJobThread, ThreadedAndInlineAreBitIdenticalOverAThousandFrames) {
    const int N = 256;
    const size_t len = size_t(1001) * N / 2 + N;
    struct Row {
        const char* name;
        int job;
        bool stages;
    };
    for (const Row& row : {Row{"plain, code 42", 42, false}, Row{"protection and pre-limiter, code 40", 40, true},
                           Row{"protection and pre-limiter, code 42", 42, true}}) {
        // The thread checker runs the two rows with the stages: the plain row hands the same
        // column to the same job thread with less state in it.
        if (testsupport::kUnderThreadChecks && !row.stages) continue;
        SCOPED_TRACE(row.name);
        const auto in = row.stages ? noise_and_bursts(len) : stereo_program(len);
        Rig inline_rig(8, 48000.0f, row.job), threaded_rig(8, 48000.0f, row.job);
        for (Rig* r : {&inline_rig, &threaded_rig}) {
            ClipSettings& s = r->settings;
            s.bass_clip_enabled = row.stages;
            s.clipper_highs_protection_reps = 3;
            s.Loudness_PreLimiter_On = row.stages;
            s.Loudness_PreLimiter_Bands = 7;
        }
        JobThread job(&threaded_rig.clip->columns);
        threaded_rig.clip->inputs.use_job_thread = true;
        const auto a = inline_rig.Run(in, kB);
        const auto b = threaded_rig.Run(in, kB, job.slots);
        EXPECT_GE(job.jobs.load(), 1000);
        EXPECT_EQ(a, b);
        if (row.stages) {
            EXPECT_TRUE(threaded_rig.clip->channel_engines[1]->imd_protection);
            EXPECT_TRUE(threaded_rig.clip->channel_engines[1]->prelimiter_on);
        }
    }
}

ORLAVEX_LABELS("threads");
TEST(ClipJobThread, FailedSlotRunsColumnOneInlineAndCountsOnce) {
    const int N = 256;
    const auto in = stereo_program(size_t(12) * N);
    Rig inline_rig(8, 48000.0f), failed_rig(8, 48000.0f);
    JobThread job(&failed_rig.clip->columns);
    job.failed.store(1);
    failed_rig.clip->inputs.use_job_thread = true;
    const int errors = error_count();
    const auto a = inline_rig.Run(in, kB);
    const auto b = failed_rig.Run(in, kB, job.slots);
    EXPECT_EQ(a, b);
    EXPECT_EQ(job.jobs.load(), 0);
    EXPECT_EQ(job.start.Value(), 0);
    EXPECT_EQ(error_count() - errors, 1);
}

void on_signal(int) {}

ORLAVEX_LABELS("threads");
TEST(ClipJobThread, InterruptedWaitIsRetried) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the wait returns EINTR
    struct sigaction old {};
    sigaction(SIGUSR2, &sa, &old);
    Semaphore done;
    done.Reset(0);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result.store(clip_wait_done(&done) ? 1 : 0); });
    for (int i = 0; i < 20; ++i) {
        pthread_kill(waiter.native_handle(), SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(result.load(), -1);  // still waiting after the interruptions
    done.Post();
    waiter.join();
    EXPECT_EQ(result.load(), 1);
    sigaction(SIGUSR2, &old, nullptr);
}

// ---- Meters ----

TEST(ClipMetersTest, MinimumMaximumAndRestart) {
    ClipMeters m;
    m.Update(0, 1.5f, 0.5f, 0.1f);
    m.Update(0, 1.2f, 0.8f, 0.05f);
    ClipMeters::Reading r = m.Take();
    EXPECT_EQ(r.output_ratio[0], 1.2f);
    EXPECT_EQ(r.bass_gain_min[0], 0.5f);
    EXPECT_EQ(r.bass_overshoot_max[0], 0.1f);
    m.Update(0, 1.0f, 0.9f, 0.02f);  // restarted
    r = m.Take();
    EXPECT_EQ(r.bass_gain_min[0], 0.9f);
    EXPECT_EQ(r.bass_overshoot_max[0], 0.02f);
}

ORLAVEX_LABELS("threads");
TEST(ClipMetersTest, ReaderOnAnotherThreadWhileFramesRun) {
    Rig rig(8, 48000.0f);
    rig.clip->inputs.meters_on = true;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const ClipMeters::Reading r = rig.clip->meters.Take();
            EXPECT_GE(r.output_ratio[0], 0.0f);
        }
    });
    rig.Run(stereo_program(20 * 256), kB);
    done.store(true);
    reader.join();
    EXPECT_GT(rig.clip->meters.Take().output_ratio[1], 0.0f);
}

}  // namespace
