// Processing entry of the FM-hiss block: direct and streaming ways, normal and difference mode,
// pool buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/common/chain_context.h"
#include "platform/fft_table.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "support/spectral_reference.h"
#include "support/test_support.h"

namespace {

using spectral_reference::random_floats;

// Runs the FM-hiss block on random noise and compares each output sample with the input, either
// unchanged or scaled by the chain's two windows. A test picks the chain order with Configure and
// then calls Run, which hands over the sample pointer by reference because the block may answer
// with another buffer. Order 9 is checked as in-place work; orders 10 and 11 are checked as a
// delayed stream whose first frame is silent. The number of claimed pool buffers, counted before
// or after a run, shows whether the block gave back what it took.
int claimed(const ScratchPool& pool) {
    int c = 0;
    for (int i = 0; i < kScratchBufferCount; ++i) c += pool.in_use[i];
    return c;
}

class FmHissProcess : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        pool.reset(new ScratchPool());
        block.reset(new FmHiss());
        windowIn.resize(kScratchBufferFloats);
        windowOut.resize(kScratchBufferFloats);
        // Two different slow curves, 0 to 1 and 0.75 to 1.25, so a window that is left out or read
        // at the wrong index changes the expected product.
        for (size_t i = 0; i < windowIn.size(); ++i) {
            windowIn[i] = 0.5f + 0.5f * float(std::sin(0.001 * double(i)));
            windowOut[i] = 1.0f - 0.25f * float(std::cos(0.003 * double(i)));
        }
        context.scratchPool = pool.get();
        context.windows[1] = windowIn.data();
        context.windows[2] = windowOut.data();
        context.hissCopy = 0.75f;
    }
    void TearDown() override { release_fft_specs(); }
    void Configure(int order) {
        context.fftOrder = order;
        // This is the length of one channel; the sample buffer holds twice that. Order 9 gives 512
        // here and 1024 floats in the buffer.
        context.stereoFrames = 1 << order;
    }
    void Run(float*& samples, bool difference) {
        block->Process(arena.data(), work.data(), diff.data(), &context, spectrum.data(), samples, difference);
    }

    std::unique_ptr<ScratchPool> pool;
    std::unique_ptr<FmHiss> block;
    ChainContext context;
    std::vector<float> windowIn, windowOut;
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> work = std::vector<float>(70000, 0.0f);
    std::vector<float> spectrum = std::vector<float>(2 * 4096 + 4, 0.0f);
    std::vector<float> diff = std::vector<float>(8192, 0.0f);
};

TEST_F(FmHissProcess, ShortChainOrderWorksOnTheBlockInPlace) {
    Configure(9);
    const auto x = random_floats(1024, 1000.0f, 1);
    std::vector<float> buf = x;
    float* samples = buf.data();
    Run(samples, false);
    EXPECT_EQ(samples, buf.data());
    EXPECT_EQ(claimed(*pool), 0);
    EXPECT_EQ(block->fft_order, 9);
    EXPECT_EQ(block->chainValue, 0.75f);
    EXPECT_EQ(block->differenceOutput, diff.data());
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(buf[i], x[i], 1e-2) << i;

    // The buffer is not reloaded: the first run left x in it to within 1e-2, so this run starts
    // from nearly the same input.
    Run(samples, true);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_NEAR(buf[i], 0.0f, 1e-2) << "a block that changes nothing leaves no difference";
        // In difference mode the processed signal lands in diff, while the sample buffer keeps
        // input minus output.
        ASSERT_NEAR(diff[i], x[i], 1e-2) << i;
    }
}

TEST_F(FmHissProcess, LongChainOrderStreamsIntoAPoolBufferAlignedWithTheInput) {
    Configure(11);
    const int E = 2 << 11;
    // The input itself sits in a pool buffer, so one is claimed before the run. A count of one
    // afterwards, with a changed pointer, means the block swapped buffers instead of leaking one.
    float* first = claim_ss(pool.get());
    const auto x = random_floats(E, 1000.0f, 2);
    std::copy(x.begin(), x.end(), first);
    float* samples = first;
    Run(samples, false);
    EXPECT_NE(samples, first);
    EXPECT_EQ(block->fft_order, 10);
    EXPECT_EQ(block->latency, 2048);
    EXPECT_EQ(claimed(*pool), 1) << "the old buffer went back to the pool";
    // The latency lead makes the first block line up with its input; the stream's first frame
    // (frame_length samples of the lead) is processed as silence.
    const int F = block->frame_length;
    for (int i = 0; i < F; ++i) ASSERT_NEAR(samples[i], 0.0f, 2e-2) << i;
    for (int i = F; i < E; ++i) ASSERT_NEAR(samples[i], x[i] * windowIn[i] * windowOut[i], 2e-2) << i;

    // A second block continues the stream.
    const auto x2 = random_floats(E, 1000.0f, 3);
    std::copy(x2.begin(), x2.end(), samples);
    // Run overwrites samples, so the old pointer is kept for the comparison.
    float* second = samples;
    Run(samples, false);
    EXPECT_NE(samples, second);
    EXPECT_EQ(claimed(*pool), 1);
    // The check starts at 0 this time: the silent frame occurs only at the start of the stream.
    for (int i = 0; i < E; ++i) ASSERT_NEAR(samples[i], x2[i] * windowIn[i] * windowOut[i], 2e-2) << i;
}

TEST_F(FmHissProcess, LongChainOrderDifferenceModeKeepsThePointer) {
    Configure(10);
    const int E = 2 << 10;
    const auto x = random_floats(E, 1000.0f, 4);
    std::vector<float> buf = x;
    float* samples = buf.data();
    // The input is a plain vector here, so the pointer must stay and any pool buffer used on the
    // way must be returned, leaving a count of 0.
    Run(samples, true);
    EXPECT_EQ(samples, buf.data());
    EXPECT_EQ(claimed(*pool), 0);
    const int F = block->frame_length;  // the first frame streams silence
    // Input minus silence is the input itself, hence x unchanged over the first frame.
    for (int i = 0; i < F; ++i) ASSERT_NEAR(buf[i], x[i], 2e-2) << i;
    for (int i = F; i < E; ++i) ASSERT_NEAR(buf[i], x[i] - x[i] * windowIn[i] * windowOut[i], 2e-2) << i;
}

TEST_F(FmHissProcess, EmptyPoolOrOversizedBlockPassesTheBlockThrough) {
    testsupport::TempDir dir;
    // The log is read from the working directory, so the test moves into a temporary one to find
    // only its own entry.
    testsupport::ScopedChdir cd(dir.path());
    Configure(11);
    // With every buffer taken, the claim inside Process has nothing to return.
    for (int i = 0; i < kScratchBufferCount; ++i) ASSERT_NE(claim_ss(pool.get()), nullptr);
    const auto x = random_floats(4096, 1000.0f, 5);
    std::vector<float> buf = x;
    float* samples = buf.data();
    Run(samples, false);
    EXPECT_EQ(samples, buf.data());
    EXPECT_EQ(buf, x);
    EXPECT_NE(testsupport::read_file(dir.file("Orlavex_Exceptions_Log.txt")).find("claim_ss: result != NULL"),
              std::string::npos);

    // A chain block of 2 x 2^13 samples does not fit a pool buffer of 8768 floats.
    pool->Reset();
    Configure(13);
    std::vector<float> big = random_floats(2 << 13, 1000.0f, 6);
    const auto big0 = big;
    samples = big.data();
    Run(samples, false);
    EXPECT_EQ(samples, big.data());
    EXPECT_EQ(big, big0);
    // The refused block must not keep a buffer either.
    EXPECT_EQ(claimed(*pool), 0);
}

}  // namespace
