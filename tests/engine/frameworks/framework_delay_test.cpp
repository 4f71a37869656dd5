/*
 * Feeds rising sample numbers through CollectDelayLine::Process, which rewrites the buffer in
 * place, so an output value tells which input sample it came from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/frameworks/framework_delay.h"

namespace {

std::vector<float> ramp(int n, int from) {
    std::vector<float> v(static_cast<size_t>(n));
    // Counting starts at from + 1, so with from = 0 the first sample is 1 and can't be mistaken
    // for the zeros a line gives before it fills.
    for (int i = 0; i < n; ++i) v[size_t(i)] = float(from + i + 1);
    return v;
}

struct DelayCase {
    float setting;
    bool polarity;
    int delay;    // samples; -1 = unchanged
    float sign;
};

class DelayLine : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayLine, DelaysByTheRoundedSetting) {
    const DelayCase c = GetParam();
    auto line = std::make_unique<CollectDelayLine>();
    int fed = 0;
    for (int block = 0; block < 5; ++block) {
        std::vector<float> x = ramp(300, fed);
        line->Process(x.data(), int(x.size()), c.setting, c.polarity);
        for (int i = 0; i < 300; ++i) {
            // Position in the whole stream, not the block: one line serves all five calls, so its
            // contents must carry over. The 1000-sample case needs this, as its first non-zero
            // output falls in the fourth block.
            const int t = fed + i;
            float want;
            // Pass-through expects the input with its sign kept, even when polarity is set, as for
            // -3.0.
            if (c.delay < 0) want = float(t + 1);
            else want = t - c.delay < 0 ? 0.0f : c.sign * float(t - c.delay + 1);
            ASSERT_EQ(x[size_t(i)], want) << "t " << t;
        }
        fed += 300;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, DelayLine,
                         ::testing::Values(DelayCase{1.0f, false, 1, 1.0f}, DelayCase{7.4f, false, 7, 1.0f},
                                           DelayCase{7.5f, true, 8, -1.0f}, DelayCase{0.0f, true, 1, -1.0f},
                                           DelayCase{0.2f, false, -1, 1.0f}, DelayCase{-3.0f, true, -1, 1.0f},
                                           DelayCase{384000.0f, false, -1, 1.0f}, DelayCase{1000.0f, false, 1000, 1.0f}));

// Shortening the delay below the current index restarts the line instead of running past the
// new length.
TEST(DelayLineChange, ShorterDelayDoesNotRunAway) {
    auto line = std::make_unique<CollectDelayLine>();
    std::vector<float> x = ramp(700, 0);
    line->Process(x.data(), 700, 1000.0f, false);
    EXPECT_EQ(line->index, 700);
    std::vector<float> y = ramp(100, 700);
    line->Process(y.data(), 100, 10.0f, false);
    EXPECT_LT(line->index, 10);
    std::vector<float> z = ramp(50, 800);
    line->Process(z.data(), 50, 10.0f, false);
    // Settled: a delay of 10 samples.
    for (int i = 10; i < 50; ++i) EXPECT_EQ(z[size_t(i)], float(800 + i - 10 + 1)) << i;
}

}  // namespace
