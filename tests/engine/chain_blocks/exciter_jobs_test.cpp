// The generators' job codes on a chain's real job threads: codes 70 to 72 run slice 1
// of the chain's highs instances, 75 and 120 that of the hole filler and bass exciter of the
// worker whose job thread takes the code; a threaded block gives what the same block gives on
// one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/exciter/exciter_blocks.h"
#include "engine/chain_blocks/declip_jobs.h"
#include "engine/chain_blocks/exciter_jobs.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kCh = kGeneratorChannelFloats;

TEST(GeneratorJobs, EveryCodeRunsSliceOneOfItsOwnBlockOnTheJobThread) {
    init_fft_specs();
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainContext ctx;
    ctx.frameSize = 1024;
    ctx.hop = ctx.overlap = 512;
    ctx.fftOrder = 10;
    ctx.sampleRate = 48000.0f;
    ctx.scratchPool = pool.get();

    struct Row {
        int code, worker;
        HighInYourFaceSettings settings;
    };
    std::vector<Row> rows = {{70, 0, HighInYourFaceSettings::Highs()},         {71, 1, HighInYourFaceSettings::Highs()},
                             {72, 0, HighInYourFaceSettings::Highs()},         {75, 0, HighInYourFaceSettings::HoleFiller()},
                             {75, 1, HighInYourFaceSettings::HoleFiller()}, {120, 1, HighInYourFaceSettings::BassExciter()}};
    for (Row& r : rows) {
        r.settings.collect_immediately = 1;
        r.settings.wideband = r.code == 72;  // a second form of the highs
    }
    std::vector<std::unique_ptr<HighInYourFace>> blocks;
    for (Row& r : rows) blocks.emplace_back(new HighInYourFace(&r.settings, r.code, nullptr));

    auto chain = std::make_unique<ProcessingChain>();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        HighInYourFace* b = blocks[i].get();
        if (r.code < 75) chain->blocks.enhancers[r.code - 70] = b;
        else if (r.code == 75) chain->workerSets[r.worker].enhancer = b;
        else chain->workerSets[r.worker].bassExciter = b;
    }
    RegisterGeneratorJobs(*chain);
    ASSERT_TRUE(chain->StartJobThread(0, 1, nullptr));
    ASSERT_TRUE(chain->StartJobThread(1, 1, nullptr));
    // No job thread of the chain: nothing to run.
    EXPECT_EQ(WorkerGeneratorOfJobThread(*chain, 75), nullptr);

    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, 2000.0f);
    std::vector<float> in(2 * kCh), data(2 * kCh);
    for (float& v : in) v = noise(gen);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "code " << r.code << " worker " << r.worker);
        // The same settings on one thread.
        HighInYourFaceSettings alone_settings = r.settings;
        std::unique_ptr<HighInYourFace> alone(new HighInYourFace(&alone_settings, r.code, nullptr));
        alone->chain_flag = 0;
        // got starts apart from anything a slice writes: equal channels 1 show that slice 1 ran.
        std::vector<float> want(2 * kCh, 0.0f), got(2 * kCh, -9.0f);
        uint8_t t0 = 0, t1 = 0;
        alone->Process(nullptr, data.data(), nullptr, &ctx, in.data(), want.data(), nullptr, 0, 2, t0, 0, 1, nullptr,
                       -1, -1);
        HighInYourFace* b = blocks[i].get();
        b->chain_flag = 1;
        ChainDeclipJobSlot slot(chain->Job(r.worker, 1));
        b->Process(nullptr, data.data(), &slot, &ctx, in.data(), got.data(), nullptr, 0, 2, t1, 0, 1, nullptr, -1, -1);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 1024; ++n) ASSERT_EQ(got[size_t(c * kCh + n)], want[size_t(c * kCh + n)]) << c << " " << n;
    }
    chain->StopStages();
    chain->blocks = ChainBlocks{};
    for (WorkerBlockSet& s : chain->workerSets) s = WorkerBlockSet{};
}

}  // namespace
