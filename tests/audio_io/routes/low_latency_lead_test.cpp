// The lead of the low-latency output's stream: its path's frame (and a hop per further worker)
// and one period, counted to the frame, with the periods that frames wait when a period ends
// inside a block.
#include <gtest/gtest.h>

#include "audio_io/routes/low_latency_lead.h"

namespace {

struct LeadCase {
    int lead, hop, period;
    int expected;
};

class LowLatencyLead : public ::testing::TestWithParam<LeadCase> {};

TEST_P(LowLatencyLead, CoversTheFrameAndTheWaitForABlock) {
    const LeadCase& c = GetParam();
    EXPECT_EQ(low_latency_lead_frames(c.lead, c.hop, c.period), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LowLatencyLead,
    ::testing::Values(
        // Hops that divide the period: every period ends on a block. The lead is the frame and
        // one period, to the frame: at period 256 and frame 128 that is 384, not the one period
        // that whole periods would leave for all eight hops of a period.
        LeadCase{128, 32, 64, 192}, LeadCase{128, 32, 128, 256}, LeadCase{128, 32, 256, 384},
        LeadCase{256, 64, 128, 384}, LeadCase{256, 64, 256, 512},
        LeadCase{192, 32, 128, 320},  // three workers: two hops more
        // A hop of 48 at period 256 leaves up to 32 frames waiting for the next period; the
        // block they complete is processed in the one after: two periods.
        LeadCase{128, 48, 128, 256}, LeadCase{128, 48, 256, 512},
        // A hop longer than the period: frames wait up to two more periods.
        LeadCase{128, 80, 32, 160}, LeadCase{64, 80, 32, 96},
        // A device without a period of its own: the frame alone.
        LeadCase{128, 48, 0, 128},
        // A device that has not told its period yet: no stream until it has.
        LeadCase{128, 32, -1, -1},
        // Not planned yet: no stream.
        LeadCase{0, 0, 256, -1}));

TEST(LowLatencyLeadSeconds, AtTheOutputRate) {
    EXPECT_FLOAT_EQ(low_latency_output_seconds(128, 32, 256, 48000), 384.0f / 48000.0f);
    EXPECT_LT(low_latency_output_seconds(0, 0, 256, 48000), 0.0f);
    EXPECT_LT(low_latency_output_seconds(128, 32, 256, 0), 0.0f);
}

}  // namespace
