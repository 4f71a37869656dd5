// The engine's start gain of the multiband AGC: UpdateOutputGain hands it to both chains' blocks,
// which take it at their next block, on the thread that runs them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "engine/instance/common.h"
#include "engine/instance/engine_markers.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kN = 4096;

// A chain context with its pool and a worker's scratch record, as a chain run hands them over.
struct BlockRun {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kN);
    ChainContext context;
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> work = std::vector<float>(1 << 18, 0.0f);
    std::vector<float> spectrum = std::vector<float>(kScratchBufferFloats, 0.0f);
    std::vector<float> in = std::vector<float>(kScratchBufferFloats, 0.0f);
    std::vector<float> out = std::vector<float>(kScratchBufferFloats, 0.0f);
    ScratchRecord record;
    BlockRun() {
        record.arena = arena.data();
        record.fft_work = work.data();
        context.scratchPool = pool.get();
        context.frameSize = kN;
        context.overlap = 0;
        context.tail = 0;
        context.fftOrder = 12;
        context.sampleRate = 48000.0f;
        context.chainWindows = windows;
        context.SetFrame(false);
    }
    ~BlockRun() { free_chain_windows(windows); }
    // One block of silence: the gains barely move from where they start.
    void Run(AgcMultiband* block) {
        block->Process(&record, nullptr, &context, spectrum.data(), in.data(), in.data(), out.data(), nullptr);
    }
};

class AgcStartGain : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
    }
    void TearDown() override {
        engine_low_latency_enabled.store(false);
        release_fft_specs();
    }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
};

TEST_F(AgcStartGain, ReachesBothChainsAtTheirNextBlock) {
    engine_low_latency_enabled.store(true);
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    ASSERT_NE(e->chainA, nullptr);
    ASSERT_NE(e->chainB, nullptr);
    AgcMultiband* blocks[2] = {e->chainA->blocks.agcMultiband, e->chainB->blocks.agcMultiband};
    ASSERT_NE(blocks[0], nullptr);
    ASSERT_NE(blocks[1], nullptr);
    e->outputGainTracking = true;
    e->inputLevel = 0.5f;
    e->planSettings.preAmp = 1.0f;
    e->agcTarget = 8192.0f;
    e->UpdateOutputGain(false);
    const float g = e->presetGain;
    ASSERT_FLOAT_EQ(g, 0.01f * 8192.0f / 16384.0f);
    BlockRun run;
    for (AgcMultiband* b : blocks) {
        // Not yet taken: the band gains are where they were.
        EXPECT_EQ(b->band_agc[0]->main_gain[0], 1.0f);
        run.Run(b);
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(b->band_agc[i]->main_gain[0], g) << i;
            EXPECT_LT(b->band_agc[i]->main_gain[0], g * 1.05f) << i;
        }
    }
}

// The feeding thread updates the start gain while a chain thread runs the block (the thread
// sanitizer build checks that the hand-over is the only shared state).
TEST_F(AgcStartGain, UpdatedWhileTheChainRuns) {
    engine_low_latency_enabled.store(true);
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    ASSERT_NE(e->chainA, nullptr);
    AgcMultiband* block = e->chainA->blocks.agcMultiband;
    ASSERT_NE(block, nullptr);
    e->outputGainTracking = true;
    e->agcTarget = 8192.0f;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    BlockRun run;
    std::thread chain([&] {
        while (!stop.load()) {
            run.Run(block);
            ++blocks;
        }
    });
    for (int k = 0; k < 200; ++k) {
        e->inputLevel = 0.1f + 0.004f * float(k);
        e->UpdateOutputGain(true);
    }
    ASSERT_TRUE(testsupport::wait_until([&] { return blocks.load() >= 3; }));
    stop = true;
    chain.join();
    e->UpdateOutputGain(true);
    const float g = e->presetGain;
    run.Run(block);
    EXPECT_LT(block->band_agc[0]->main_gain[0], g * 1.05f);
    EXPECT_GE(block->band_agc[0]->main_gain[0], g);
}

}  // namespace
