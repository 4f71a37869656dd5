// The nine-band blocks' band jobs registered under their job bases: a job code of a block's base
// runs that block's band work for the slot's channel on the chain's real job thread.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <cstring>
#include <random>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor2.h"
#include "support/multiband3_instances.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/multiband_job_slots.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

// Checks that band jobs posted by code reach the right nine-band block and that threading does not
// change the sound. The first test posts one code per block to a created chain and reads the
// compressors' step logs to see who did the work. The second builds three equal copies of each
// instance and runs them without slots, with a real job thread and with slots kept on the caller,
// then compares the buffers bytewise. A block must be registered under its base before its codes
// are posted.
ORLAVEX_FILE_LABELS("threads");

namespace {

// stepLogCount can exceed the log's size, so the loop stops at the array's end.
int steps(const Compressor2& c, Compressor2::Step step, int channel) {
    int n = 0;
    for (int i = 0; i < std::min(c.stepLogCount, Compressor2::kStepLog); ++i)
        n += c.stepLog[i].step == step && c.stepLog[i].channel == channel;
    return n;
}

TEST(Multiband3Jobs, CodesOfEachBaseReachTheirBlockOnTheJobThread) {
    std::unique_ptr<AudioSubchainSettings> settings(new AudioSubchainSettings());
    settings->SetDefaults(true);
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
    Multiband3* blocks[] = {chain->blocks.multibandCompressor2, chain->blocks.micMultiband};
    // Room for nine bands of two channels. The constant 0.25 stands out against the zeros in rows,
    // so its arrival there proves the copy.
    std::vector<float> external(9 * 2 * Multiband3::kRow, 0.25f), rows(2 * Multiband3::kRow);
    for (Multiband3* m : blocks) {
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->compressor2Bands[0], nullptr);
        m->compressorType = 2;
        m->bandCount = 1;
        m->bandEnabled[0] = 1;
        m->externalBandSignals = external.data();
        m->compressor2Bands[0]->bandOutput = rows.data();
    }
    for (Multiband3* m : blocks) {
        SCOPED_TRACE(m->jobCodeBase);
        // Both logs are cleared on each pass; otherwise the second pass would still see the steps
        // of the first.
        for (Multiband3* other : blocks) other->compressor2Bands[0]->stepLogCount = 0;
        chain->SubmitJob(0, m->jobCodeBase + 3);
        // The logs and rows are written by the job thread, so they may be read only after this
        // wait.
        chain->WaitJob(0);
        const Compressor2& band = *m->compressor2Bands[0];
        EXPECT_EQ(steps(band, Compressor2::Step::kSynthesize, 1), 1);
        EXPECT_EQ(steps(band, Compressor2::Step::kRunBands, 1), 1);
        EXPECT_EQ(rows[Multiband3::kRow + 5], 0.25f);  // channel 1's band row came from the caller's signals
        for (Multiband3* other : blocks) {
            if (other != m) {
                EXPECT_EQ(other->compressor2Bands[0]->stepLogCount, 0);
            }
        }
    }
    // The blocks only borrow these pointers to the test's local vectors, so they are cleared
    // before the chain is destroyed.
    for (Multiband3* m : blocks) m->externalBandSignals = nullptr;
    for (Multiband3* m : blocks) m->compressor2Bands[0]->bandOutput = nullptr;
    chain->Destroy();
}

// The block step of all seven instances with channel 1 on the chain's real job thread (the block
// registered under its job base), and with the worker's slots kept on the caller: bit-identical
// to the run on one thread.
TEST(Multiband3Jobs, BlockStepOnTheChainJobThreadMatchesOneThread) {
    init_fft_specs();
    {
        std::unique_ptr<ScratchPool> pool(new ScratchPool());
        ChainWindows* windows = alloc_chain_windows(4096);
        ChainContext ctx;
        ctx.frameSize = 4096;
        ctx.overlap = ctx.tail = 1024;
        ctx.fftOrder = 12;
        ctx.sampleRate = 48000.0f;
        ctx.chainWindows = windows;
        ctx.scratchPool = pool.get();
        ctx.SetFrame(false);
        ScratchRecord work;
        std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
        chain->InitStages(4);
        ASSERT_TRUE(chain->StartJobThread(0, 1, nullptr));
        ChainJob& job = chain->Job(0, 1);
        Multiband3JobSlot slots[2];
        // Only channel 1 is posted, so slot 0 is not filled. The thread handle is read after
        // StartJobThread, once there is a thread to name.
        slots[1] = {job.thread.load(), &job.go, &job.done, &job.jobCode, &job.failed};
        std::mt19937 g(9);
        std::normal_distribution<float> d(0.0f, 8000.0f);
        for (const mb3test::Instance& in : mb3test::kInstances) {
            SCOPED_TRACE(in.base);
            // Each copy gets its own record, so no copy can affect another through shared
            // settings.
            auto ra = mb3test::make_record(in.base), rb = mb3test::make_record(in.base);
            std::unique_ptr<Multiband3> plain(new Multiband3(in.natural, ra.get(), in.base, false, in.autoEq, in.agc));
            std::unique_ptr<Multiband3> threaded(new Multiband3(in.natural, rb.get(), in.base, false, in.autoEq, in.agc));
            auto ri = mb3test::make_record(in.base);
            std::unique_ptr<Multiband3> inlined(new Multiband3(in.natural, ri.get(), in.base, false, in.autoEq, in.agc));
            plain->threaded = 0;
            threaded->threaded = inlined->threaded = 1;
            // The chain gets a raw pointer to a block that dies at the end of this pass, so no
            // code of this base may be posted after that.
            chain->SetJobTarget(in.base, &Multiband3::RunJob, threaded.get());
            // The worker's slots with its channel-1 jobs kept on the caller.
            MultibandSlots here(chain.get(), 0, true);
            ASSERT_EQ(here.slots[1].thread, pthread_t(0));
            // The second block runs on the state left by the first, so a difference in carried
            // state shows up too.
            for (int block = 0; block < 2; ++block) {
                std::vector<float> a(2 * Multiband3::kRow, 0.0f);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 4096; ++i) a[c * Multiband3::kRow + i] = d(g);
                // Process works in place, so each copy needs its own buffer with the same noise.
                std::vector<float> b = a, c = a;
                plain->Process(&work, nullptr, &ctx, a.data(), 2);
                threaded->Process(&work, slots, &ctx, b.data(), 2);
                inlined->Process(&work, here.slots, &ctx, c.data(), 2);
                // The comparison covers the whole rows, including anything beyond the 4096 samples
                // of the frame, and treats 0.0 and -0.0 as different.
                EXPECT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(float) * a.size())) << "block " << block;
                EXPECT_EQ(0, std::memcmp(a.data(), c.data(), sizeof(float) * a.size())) << "inline, block " << block;
            }
            // Equal output alone would also result if the caller had done all the work. No
            // fallbacks here, and some in the inlined copy, show that the two ways really
            // differed.
            EXPECT_EQ(threaded->jobFallbacks.load(), 0);
            EXPECT_GT(inlined->jobFallbacks.load(), 0);
            // Integer division drops the last digit: a code of 133 would give 13 and then 130, the
            // base.
            EXPECT_EQ(job.jobCode.load() / 10 * 10, in.base);
        }
        chain->StopStages();
        // The context holds the windows as a plain pointer, so they are freed by hand, after the
        // stages have stopped.
        free_chain_windows(windows);
    }
    // The inner scope has already destroyed the chain, pool and blocks, so they do not outlive the
    // FFT table.
    release_fft_specs();
}

}  // namespace
