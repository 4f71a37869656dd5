// Joining point with the main path's per-sample entries and the main framework's sample feed,
// which are built elsewhere. These minimal forms keep the block entries working until those
// land; the real definitions replace this file.
#include "engine/common.h"
#include "engine/low_latency_feed.h"

void Common::StepSampleLeft(float* sample, bool blockStart, float rate, float side) {
    ProcessSampleMulti(sample, blockStart, 0, rate, side);
}

void Common::StepSampleRight(float* sample, bool, float rate, float side) {
    ProcessSampleMulti(sample, false, 1, rate, side);
}

// The frame passes unchanged: the output frame is the input frame.
void Common::FeedMainFramework() {}
