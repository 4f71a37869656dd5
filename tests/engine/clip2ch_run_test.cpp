// The stereo clipper's frame step with channel 1 (and the second halves) on a real job thread of
// the chain: the frames equal those of the caller doing both shares, bit for bit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/clipper/stereo_clipper.h"
#include "support/clip2ch_job_thread.h"
#include "support/stereo_run_rig.h"

namespace {

using cliptest::StereoRunRig;

// A rig whose engine posts to worker 0's channel-1 job thread (code 41).
struct ThreadedRig : StereoRunRig {
    cliptest::Clip2ChJobThread thread{e.get()};
    ChainStages* stages = thread.stages.get();
    ChainClip2ChJobSlot* slot = thread.slot.get();
    explicit ThreadedRig(int order) : StereoRunRig(order) { EXPECT_TRUE(thread.ok); }
    int32_t Posted() { return thread.Posted(); }
};

// Frame `frame` of the programme through both rigs: the threaded one posts, the frames agree.
void run_both(ThreadedRig& threaded, StereoRunRig& other, bool mono, uint32_t seed, int frame) {
    threaded.Load(mono, seed, frame * 256);
    other.Load(mono, seed, frame * 256);
    threaded.stages->Job(0, 1).jobCode.store(0);
    threaded.e->Run(threaded.pair);
    other.e->Run(other.pair);
    EXPECT_EQ(threaded.Posted(), 41);
    ASSERT_EQ(threaded.frame[0], other.frame[0]) << frame;
    ASSERT_EQ(threaded.frame[1], other.frame[1]) << frame;
}

void configure(Clip2Ch& e, int resynthesis, bool limit_only) {
    auto& s = e.frame_settings;
    s.iterations = 3;
    s.resynthesis = resynthesis;
    s.resynthesis_gain = 0.3f;
    s.smoothing_count = 2;
    s.extra_passes = limit_only ? 0 : 1;
    s.curve_band = 1;
    s.shaped_limit = limit_only;
    s.mode_count = limit_only ? 3 : 2;
}

// Against the same engine settings with the caller doing both shares (the record's skip-wait
// byte): every step, the half-split transforms included, gives the same frames.
TEST(Clip2ChRunThreads, JobThreadEqualsTheCallerDoingBothShares) {
    for (bool mono : {false, true}) {
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << (mono ? "mono" : "stereo") << " resynthesis " << mode);
            ThreadedRig threaded(9), caller(9);
            ASSERT_TRUE(threaded.ok && caller.ok);
            caller.slot->skip_wait = 1;
            configure(*threaded.e, mode, false);
            configure(*caller.e, mode, false);
            for (int frame = 0; frame < 4; ++frame) {
                run_both(threaded, caller, mono, 17, frame);
                EXPECT_EQ(caller.Posted(), 0);
            }
            EXPECT_NE(threaded.frame[0], StereoRunRig::Programme(threaded.N, 0, mono, 17, 3 * 256));
        }
    }
}

// Where no step splits the frame into halves (the channels' own limits throughout), the
// threaded engine equals the one without a job thread at all.
TEST(Clip2ChRunThreads, WithoutHalfSplitsThreadedEqualsInline) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        ThreadedRig threaded(9);
        StereoRunRig plain(9);
        ASSERT_TRUE(threaded.ok && plain.ok);
        configure(*threaded.e, 0, true);
        configure(*plain.e, 0, true);
        const int transforms = threaded.e->step_count.load();
        for (int frame = 0; frame < 4; ++frame) run_both(threaded, plain, mono, 23, frame);
        // No transform, split or join ran: the stand-ins recorded only the smoothing.
        ASSERT_GT(threaded.e->step_count.load(), transforms);
        for (int i = transforms; i < threaded.e->step_count.load(); ++i)
            EXPECT_EQ(threaded.e->step_log[i % Clip2Ch::kStepLog].step, 6) << i;
    }
}

}  // namespace
