// Hear-the-difference snapshots around a block, on a real scratch pool.
#include "engine/chain_blocks/difference.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/common/scratch.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = kDifferenceStride;

class DifferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool.reset(new ScratchPool());
        d.reset(new Difference());
        d->pool = pool.get();
        d->frame_size = 1024;
        d->channel_count = 2;
        d->enabled = 1;
        // Samples past the frame are not part of the block; they must survive untouched.
        buffer.assign(2 * kStride, 777.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i) buffer[size_t(c) * kStride + i] = float((c + 1) * 1000 + i);
        input = buffer;
    }
    int claimed() const {
        int n = 0;
        for (int i = 0; i < kScratchBufferCount; ++i) n += pool->in_use[i];
        return n;
    }
    std::unique_ptr<ScratchPool> pool;
    std::unique_ptr<Difference> d;
    std::vector<float> buffer, input;
};

// A block that changes nothing is heard as silence; a block that mutes is heard as its input;
// a block that halves is heard as the other half.
TEST_F(DifferenceTest, BracketGivesInputMinusOutput) {
    struct Case {
        const char* name;
        float gain;   // what the block does to each sample
        float heard;  // what Difference leaves, as a multiple of the input
    } cases[] = {{"unchanged", 1.0f, 0.0f}, {"muted", 0.0f, 1.0f}, {"halved", 0.5f, 0.5f}};
    for (const Case& k : cases) {
        SetUp();
        d->Store(buffer.data(), 1);
        ASSERT_NE(d->snapshot, nullptr) << k.name;
        EXPECT_EQ(claimed(), 1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i) buffer[size_t(c) * kStride + i] *= k.gain;
        d->Apply(buffer.data(), 1.0f);
        EXPECT_EQ(d->snapshot, nullptr);
        EXPECT_EQ(claimed(), 0) << k.name << ": the copy goes back to the pool";
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 1024; ++i) {
                const size_t at = size_t(c) * kStride + i;
                ASSERT_EQ(buffer[at], input[at] * k.heard) << k.name << " channel " << c << " sample " << i;
            }
            for (int i = 1024; i < kStride; ++i) ASSERT_EQ(buffer[size_t(c) * kStride + i], 777.0f);
        }
    }
}

TEST_F(DifferenceTest, ScaleMultipliesTheCopy) {
    d->channel_count = 1;
    d->Store(buffer.data(), 1);
    for (int i = 0; i < 1024; ++i) buffer[i] = 1.0f;
    d->Apply(buffer.data(), 2.0f);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(buffer[i], input[i] * 2.0f - 1.0f);
    // One channel only: the second stays as the block left it.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(buffer[size_t(kStride) + i], input[size_t(kStride) + i]);
}

TEST_F(DifferenceTest, NoCopyWithoutSwitchOrHear) {
    for (auto [sw, en] : {std::pair<int, int>{0, 1}, {1, 0}, {0, 0}}) {
        SetUp();
        d->enabled = uint8_t(en);
        d->Store(buffer.data(), uint8_t(sw));
        EXPECT_EQ(d->snapshot, nullptr);
        EXPECT_EQ(claimed(), 0);
        for (float& v : buffer) v = -v;  // the block's output
        d->Apply(buffer.data(), 1.0f);
        for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], -input[i]) << "switch " << sw << " hear " << en;
    }
}

TEST_F(DifferenceTest, SecondStoreKeepsTheFirstCopy) {
    d->Store(buffer.data(), 1);
    float* first = d->snapshot;
    for (float& v : buffer) v += 5.0f;  // an inner block changes the audio
    d->Store(buffer.data(), 1);
    EXPECT_EQ(d->snapshot, first);
    EXPECT_EQ(claimed(), 1);
    d->Apply(buffer.data(), 1.0f);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(buffer[i], -5.0f) << "difference against the outer input";
    // The inner Apply after the outer one finds nothing held.
    const auto before = buffer;
    d->Apply(buffer.data(), 1.0f);
    EXPECT_EQ(buffer, before);
}

TEST_F(DifferenceTest, ExhaustedPoolTakesNoCopyAndReports) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    std::vector<float*> held;
    while (float* b = claim_ss(pool.get())) held.push_back(b);
    ASSERT_EQ(int(held.size()), kScratchBufferCount);
    clear_last_error();
    d->Store(buffer.data(), 1);
    EXPECT_EQ(d->snapshot, nullptr);
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "claim_ss: result != NULL");
    for (float& v : buffer) v *= 0.25f;
    const auto output = buffer;
    d->Apply(buffer.data(), 1.0f);
    EXPECT_EQ(buffer, output) << "the block's own output is heard";
    for (float* b : held) release_ss(pool.get(), b);
}

TEST_F(DifferenceTest, OversizedGeometryStaysInsideTheBuffers) {
    // A pool buffer holds two channels of 4,224 samples; a larger frame or channel count is cut
    // there instead of copying past the buffer.
    std::vector<float> big(4 * kStride, 3.0f);
    d->frame_size = 100000;
    d->channel_count = 7;
    d->Store(big.data(), 1);
    ASSERT_NE(d->snapshot, nullptr);
    for (float& v : big) v = 1.0f;
    d->Apply(big.data(), 1.0f);
    for (int i = 0; i < 2 * kStride; ++i) ASSERT_EQ(big[i], 2.0f) << i;
    for (int i = 2 * kStride; i < 4 * kStride; ++i) ASSERT_EQ(big[i], 1.0f) << i;
    EXPECT_EQ(claimed(), 0);
}

TEST_F(DifferenceTest, ConstructedEnabledAndEdgeGeometries) {
    Difference fresh;
    EXPECT_EQ(fresh.enabled, 1);
    EXPECT_EQ(fresh.snapshot, nullptr);
    EXPECT_EQ(fresh.pool, nullptr);
    EXPECT_EQ(fresh.frame_size, 0);

    // Frame size 0: a snapshot is claimed and given back, nothing is copied or changed.
    d->frame_size = 0;
    d->Store(buffer.data(), 1);
    ASSERT_NE(d->snapshot, nullptr);
    EXPECT_EQ(claimed(), 1);
    for (float& v : buffer) v = -v;
    const auto output = buffer;
    d->Apply(buffer.data(), 1.0f);
    EXPECT_EQ(buffer, output);
    EXPECT_EQ(d->snapshot, nullptr);
    EXPECT_EQ(claimed(), 0);

    // Destroyed while it holds a snapshot: the buffer goes back to the pool.
    d->frame_size = 1024;
    d->Store(buffer.data(), 1);
    ASSERT_EQ(claimed(), 1);
    d.reset();
    EXPECT_EQ(claimed(), 0);
    EXPECT_NE(claim_ss(pool.get()), nullptr) << "the pool hands the buffer out again";
}

}  // namespace
