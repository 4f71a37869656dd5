// The stereo clipper's frame step with channel 1 (and the second halves) on a real job thread of
// the chain: the frames equal those of the caller doing both shares, bit for bit, and those of
// the whole-frame steps of an engine without a job thread outside the seams of the split halves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/clipper/stereo_clipper.h"
#include "support/clip2ch_job_thread.h"
#include "support/stereo_run_rig.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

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

// Frame `frame` of the programme through both rigs: the threaded one posts, the frames agree, and
// so do the band D and the side pairs the smoothing reads (the resynthesis works on D).
void run_both(ThreadedRig& threaded, StereoRunRig& other, bool mono, uint32_t seed, int frame) {
    threaded.Load(mono, seed, frame * 256);
    other.Load(mono, seed, frame * 256);
    threaded.stages->Job(0, 1).jobCode.store(0);
    threaded.e->Run(threaded.pair);
    other.e->Run(other.pair);
    EXPECT_EQ(threaded.Posted(), 41);
    ASSERT_EQ(threaded.frame[0], other.frame[0]) << frame;
    ASSERT_EQ(threaded.frame[1], other.frame[1]) << frame;
    const Clip2Ch& a = *threaded.e;
    const Clip2Ch& b = *other.e;
    for (int c = 0; c < 2; ++c) {
        const std::pair<const float*, const float*> pairs[] = {{a.band_d[c], b.band_d[c]},
                                                               {a.work_pairs[0][c], b.work_pairs[0][c]},
                                                               {a.work_pairs[1][c], b.work_pairs[1][c]},
                                                               {a.work_pairs[3][c], b.work_pairs[3][c]}};
        for (size_t p = 0; p < std::size(pairs); ++p)
            ASSERT_TRUE(std::equal(pairs[p].first, pairs[p].first + threaded.N, pairs[p].second))
                << "frame " << frame << " channel " << c << " pair " << p;
    }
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
// byte): every step, the half-split transforms included, gives the same frames; without a
// composite and with the transforms clipping a stereo composite. With three resynthesis steps
// the submits of band D limit only, and each channel's re-synthesis share runs on through the
// clean-up of D and the low split.
TEST(Clip2ChRunThreads, JobThreadEqualsTheCallerDoingBothShares) {
    for (bool composite : {false, true}) {
        for (int n = 0; n < 12; ++n) {
            const bool three_steps = n >= 8;
            const bool mono = (n & (three_steps ? 2 : 4)) != 0;
            const int mode = three_steps ? 1 + 2 * (n & 1) : n & 3;
            SCOPED_TRACE(testing::Message() << (composite ? "composite " : "") << (mono ? "mono" : "stereo")
                                            << " resynthesis " << mode << (three_steps ? " three steps" : ""));
            ThreadedRig threaded(9), caller(9);
            ASSERT_TRUE(threaded.ok && caller.ok);
            if (composite) threaded.UseComposite(), caller.UseComposite();
            caller.slot->skip_wait = 1;
            configure(*threaded.e, mode, false);
            configure(*caller.e, mode, false);
            if (three_steps) threaded.e->frame_settings.mode_count = caller.e->frame_settings.mode_count = 3;
            for (int frame = 0; frame < 4; ++frame) {
                run_both(threaded, caller, mono, 17, frame);
                EXPECT_EQ(caller.Posted(), 0);
            }
            EXPECT_NE(threaded.frame[0], StereoRunRig::Programme(threaded.N, 0, mono, 17, 3 * 256));
        }
    }
}

// The real job thread against an engine without one, whose transforms clip whole frames: the
// split halves differ from the whole frame at the seams the join rebuilds (the frame's ends and
// the middle) and, through the later steps' filters and clips, by a little everywhere else. The
// curve band is off here: its bin-by-bin choice of the larger of two spectra turns those small
// differences into frame-wide ones. The separately clipped bands enter the frame as they are, so
// a seam reaches as far as their band masks spread it: 96 samples at order 9, where the masks'
// ramps are a bin or two of 94 Hz wide, 64 at order 12.
TEST(Clip2ChRunThreads, ThreadedMatchesInlineOutsideTheSeams) {
    constexpr float kTolerance = 0.02f * 32768.0f;
    for (int order : {9, 12}) {
        const int kSeam = order == 9 ? 96 : 64;
        for (bool mono : {false, true}) {
            SCOPED_TRACE(testing::Message() << "order " << order << (mono ? " mono" : " stereo"));
            ThreadedRig threaded(order);
            StereoRunRig plain(order);
            ASSERT_TRUE(threaded.ok && plain.ok);
            threaded.UseComposite();
            plain.UseComposite();
            configure(*threaded.e, 1, false);
            configure(*plain.e, 1, false);
            threaded.e->frame_settings.curve_band = plain.e->frame_settings.curve_band = 0;
            const int N = threaded.N;
            float seam_most = 0.0f;
            for (int frame = 0; frame < 4; ++frame) {
                threaded.Load(mono, 29, frame * 256);
                plain.Load(mono, 29, frame * 256);
                threaded.stages->Job(0, 1).jobCode.store(0);
                threaded.e->Run(threaded.pair);
                plain.e->Run(plain.pair);
                ASSERT_EQ(threaded.Posted(), 41);
                for (int c = 0; c < 2; ++c) {
                    for (int i = 0; i < N; ++i) {
                        const float d = std::fabs(threaded.frame[c][i] - plain.frame[c][i]);
                        ASSERT_TRUE(std::isfinite(threaded.frame[c][i])) << i;
                        if (i < kSeam || i >= N - kSeam || std::abs(i - N / 2) < kSeam)
                            seam_most = std::max(seam_most, d);
                        else
                            ASSERT_LE(d, kTolerance) << "frame " << frame << " channel " << c << " sample " << i;
                    }
                }
            }
            // The split really ran: the seams are where the two differ most.
            EXPECT_GT(seam_most, 4.0f * kTolerance);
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
