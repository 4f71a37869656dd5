// The channel delays' objects: construction and reset of both variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "dsp/delay/channel_delay.h"

namespace {

// Each piece of state is first given a value that differs from its cleared one, so a member that
// Reset skipped would fail its check below.
template <bool Output>
void reset_clears_everything() {
    ChannelDelaySettings settings;
    std::unique_ptr<ChannelDelay<Output>> d(new ChannelDelay<Output>(&settings));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->settings, &settings);
    using D = ChannelDelay<Output>;
    for (float* line : d->lines) std::fill(line, line + D::kLineLength, 3.0f);
    // The fill above bypasses Process, so the mark is set by hand to match the state after a real
    // frame.
    d->lines_written = 1;  // as the frame step marks its writes
    for (auto& o : d->overlap_buffer) std::fill(std::begin(o), std::end(o), 4.0f);
    d->write_position = 777;
    d->hop_cache[0] = 512;
    d->hop_cache[1] = 1024;
    d->Reset();
    for (float* line : d->lines)
        EXPECT_TRUE(std::all_of(line, line + D::kLineLength, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(d->lines_written, 0);
    for (auto& o : d->overlap_buffer) EXPECT_TRUE(std::all_of(std::begin(o), std::end(o), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(d->write_position, 0);
    // No real hop is -1, so the next Process call sees a hop change and clears the overlap before
    // adding it.
    EXPECT_EQ(d->hop_cache[0], -1);
    EXPECT_EQ(d->hop_cache[1], -1);
}

TEST(ChannelDelay, ResetClearsEveryLinePositionAndOverlapAndBothHopCaches) {
    reset_clears_everything<false>();
    reset_clears_everything<true>();
    EXPECT_EQ(ChannelDelay<true>::kLines * ChannelDelay<true>::kLineLength, 2 * 1048576);
    // 16384 is a power of two, so a position wraps with a mask: 16383 + 1 gives 0.
    EXPECT_EQ(ChannelDelay<false>::kLines * ChannelDelay<false>::kLineLength, 16384);
}

TEST(ChannelDelay, ConstructedBlocksStartCleared) {
    std::unique_ptr<ChannelDelay<true>> d(new ChannelDelay<true>(nullptr));
    EXPECT_EQ(d->hop_cache[0], -1);
    EXPECT_EQ(d->hop_cache[1], -1);
    ASSERT_NE(d->lines[1], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d->lines[0]) % 64, 0u);
    // One scan from the first line covers both, which relies on the second following it directly
    // in memory.
    EXPECT_TRUE(std::all_of(d->lines[0], d->lines[0] + 2 * 1048576, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(d->settings, nullptr);
}

}  // namespace
