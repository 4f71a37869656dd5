// The channel delays' objects: construction and reset of both variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dsp/delay/channel_delay.h"

namespace {

template <bool Output>
void reset_clears_everything() {
    ChannelDelaySettings settings;
    std::unique_ptr<ChannelDelay<Output>> d(new ChannelDelay<Output>(&settings));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->settings, &settings);
    for (auto& line : d->lines) std::fill(std::begin(line), std::end(line), 3.0f);
    for (auto& o : d->overlap_buffer) std::fill(std::begin(o), std::end(o), 4.0f);
    d->write_position = 777;
    d->hop_cache[0] = 512;
    d->hop_cache[1] = 1024;
    d->Reset();
    for (auto& line : d->lines) EXPECT_TRUE(std::all_of(std::begin(line), std::end(line), [](float v) { return v == 0.0f; }));
    for (auto& o : d->overlap_buffer) EXPECT_TRUE(std::all_of(std::begin(o), std::end(o), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(d->write_position, 0);
    EXPECT_EQ(d->hop_cache[0], -1);
    EXPECT_EQ(d->hop_cache[1], -1);
}

TEST(ChannelDelay, ResetClearsEveryLinePositionAndOverlapAndBothHopCaches) {
    reset_clears_everything<false>();
    reset_clears_everything<true>();
    EXPECT_EQ(sizeof(ChannelDelay<true>::lines), size_t(2) * 1048576 * sizeof(float));
    EXPECT_EQ(sizeof(ChannelDelay<false>::lines), size_t(16384) * sizeof(float));
}

TEST(ChannelDelay, ConstructedBlocksStartCleared) {
    std::unique_ptr<ChannelDelay<true>> d(new ChannelDelay<true>(nullptr));
    EXPECT_EQ(d->hop_cache[0], -1);
    EXPECT_EQ(d->hop_cache[1], -1);
    EXPECT_EQ(d->lines[1][1048575], 0.0f);
    EXPECT_EQ(d->settings, nullptr);
}

}  // namespace
