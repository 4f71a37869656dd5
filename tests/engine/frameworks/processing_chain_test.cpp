/*
 * Builds a ProcessingChain in each of its two variants, chosen by the second argument of Create (1
 * for low latency, 0 for main), and checks what exists before and after Destroy. Two helpers list
 * the block pointers by the variant that owns them, so that a test can demand null or non-null of
 * a whole group. A third checks one worker's set, including its job thread. No audio is processed:
 * the tests look at pointers, initial values, thread handles and the time the teardown takes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/frameworks/chain_stages.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"
#include "dsp/bass/vudadororeza.h"
#include "dsp/stereo/stereo_settings.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using Clock = std::chrono::steady_clock;

// The blocks that only the main chain builds; everything else exists in both chains.
std::vector<const void*> main_only(const ProcessingChain& c) {
    const ChainBlocks& k = c.blocks;
    std::vector<const void*> v = {k.enhancerWork1, k.dadiruzadud, k.phaseRotationIIR, k.inputClip, k.phaseRotation,
                                  k.enhancerWork2, k.bassClipper, k.bs412, k.loudnessProtection,
                                  k.finalClipper, k.clip2Ch, k.micClip};
    for (auto* p : k.bassClips) v.push_back(p);
    for (auto* p : k.bs412Filters) v.push_back(p);
    for (auto* p : k.outputClips) v.push_back(p);
    return v;
}

// Blocks expected in either variant. The list is kept by hand, so a block added to ChainBlocks
// stays unchecked until it is entered here or in main_only.
std::vector<const void*> both(const ProcessingChain& c) {
    const ChainBlocks& k = c.blocks;
    std::vector<const void*> v = {k.inputEmphasis, k.voiceDetection, k.pnr, k.declip1, k.zivirazid1, k.declip2,
                                  k.zivirazid2, k.fmHiss, k.deReverb, k.noiseGate, k.stereoBoost, k.stereoDelay,
                                  k.channelDelay, k.naturalDynamics, k.preAgc, k.preAgcCompressor, k.agcMultiband,
                                  k.agcBass, k.phaseEqualizer, k.agcCompressor, k.agcCompressor2, k.multiband2,
                                  k.highsExciter, k.multiband2Wide, k.multibandCompressor1, k.multibandCompressor2, k.autoEq,
                                  k.bassEqMultiband, k.reverb, k.finalAgc, k.singleband, k.wideband, k.wideband2,
                                  k.agcDeesser, k.smartDeesser, k.clip42, k.outputDelay, k.micPnr, k.micDeReverb,
                                  k.micGate, k.micCompressor, k.micMultiband, k.micCompressor2, k.bassBoost};
    for (auto* p : k.bassVudadororeza) v.push_back(p);
    for (auto* p : k.iirFilters) v.push_back(p);
    for (auto* p : k.outputFilters) v.push_back(p);
    for (auto* p : k.stereo) v.push_back(p);
    for (auto* p : k.naturalCompressors) v.push_back(p);
    for (auto* p : k.equalizers) v.push_back(p);
    for (auto* p : k.bassInYourFace) v.push_back(p);
    for (auto* p : k.bassEqualizers) v.push_back(p);
    for (auto* p : k.bassCompressors) v.push_back(p);
    for (auto* p : k.enhancers) v.push_back(p);
    for (auto* p : k.emphasisA) v.push_back(p);
    for (auto* p : k.emphasisB) v.push_back(p);
    for (auto* p : k.preEmphasis) v.push_back(p);
    for (auto* p : k.deEmphasisA) v.push_back(p);
    for (auto* p : k.deEmphasisB) v.push_back(p);
    return v;
}

// Checks the set of worker w; main says whether the clip and limit blocks must be there. A failed
// ASSERT leaves only this helper, and the calling test runs on.
void expect_worker_set(const ProcessingChain& c, int w, bool main) {
    const WorkerBlockSet& s = c.workerSets[w];
    ASSERT_TRUE(c.WorkerSetCreated(w));
    ASSERT_NE(s.guard, nullptr);
    // Reading index 8447 needs a guard of at least 8,448 floats; the ASSERT above keeps a null
    // guard from being dereferenced.
    EXPECT_EQ(s.guard[8447], 9029.0f);
    EXPECT_NE(s.work, nullptr);
    EXPECT_NE(s.difference, nullptr);
    EXPECT_NE(s.enhancer, nullptr);
    EXPECT_NE(s.mpx, nullptr);
    EXPECT_NE(s.mono, nullptr);
    EXPECT_NE(s.bassExciter, nullptr);
    // Comparing two truth values tests both directions: the main chain must have the block, the
    // low-latency chain must not.
    EXPECT_EQ(s.clip != nullptr, main);
    for (auto* l : s.limits) EXPECT_EQ(l != nullptr, main);
    // The cast only allows Job to be called on a const chain; the handle is read, not changed.
    EXPECT_TRUE(const_cast<ProcessingChain&>(c).Job(w, 1).thread.load() != 0);
}

TEST(ProcessingChainBuild, LowLatencyChainLeavesMainOnlyBlocksNull) {
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(chain->StageSlots(), 4);
    for (const void* p : main_only(*chain)) EXPECT_EQ(p, nullptr);
    for (const void* p : both(*chain)) EXPECT_NE(p, nullptr);
    // Create leaves even worker 0 without a set here, unlike in the main chain.
    for (int w = 0; w < kMaxChainWorkers; ++w) EXPECT_FALSE(chain->WorkerSetCreated(w));
    // Six Vidodevez Eded instances (built, never run here: reset state), then the Veze Vode pair.
    for (int i = 0; i < 8; ++i) {
        const Vudadororeza* v = chain->blocks.bassVudadororeza[i];
        EXPECT_EQ(v->time_domain, i < 6 ? 0 : 1) << i;
        EXPECT_EQ(v->meters_restart[0].load(), 1) << i;
        EXPECT_EQ(v->peak_state[1], 1.0f) << i;
        EXPECT_EQ(v->chain_gain, 1.0f) << i;
    }
    // Worker sets of the low-latency chain come with the worker's first block.
    chain->CreateOutputBlocksLowLatency(1);
    // The test sets this flag itself once the blocks are built; the helper first asserts
    // WorkerSetCreated(1).
    chain->workerCreated[1] = true;
    expect_worker_set(*chain, 1, false);
    // The low-latency chain has no codec hand-off streams.
    EXPECT_EQ(chain->codecStreams, nullptr);
    // Without the shared buffer, stream 0 points at the chain's own codecScalars.
    EXPECT_EQ(chain->workerSets[1].mpx->handoffStreams[0], &chain->codecScalars[0]);
    const auto t0 = Clock::now();
    chain->Destroy();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
    // The job record is read after Destroy, which works because the chain object itself lives
    // until the unique_ptr goes.
    EXPECT_EQ(chain->Job(1, 1).thread.load(), pthread_t(0));
    EXPECT_EQ(chain->blocks.pnr, nullptr);
}

TEST(ProcessingChainBuild, MainChainBuildsEveryBlockAndWorkerZero) {
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(chain->StageSlots(), 8);
    for (const void* p : main_only(*chain)) EXPECT_NE(p, nullptr);
    for (const void* p : both(*chain)) EXPECT_NE(p, nullptr);
    expect_worker_set(*chain, 0, true);
    for (int w = 1; w < kMaxChainWorkers; ++w) EXPECT_FALSE(chain->WorkerSetCreated(w));
    ASSERT_NE(chain->codecStreams, nullptr);
    // The streams lie back to back in one buffer, so stream 2 starts two stream lengths in.
    EXPECT_EQ(chain->workerSets[0].mpx->handoffStreams[2], chain->codecStreams + 2 * ProcessingChain::kCodecStreamFloats);
    EXPECT_EQ(chain->codecStreams[16383], 0.0f);
    // Private records: emphasis defaults and the mono stereo record.
    const EmphasisSettings* e = chain->emphasisSettings[1];
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 256);
    EXPECT_EQ(e->count, 12);
    EXPECT_EQ(e->values[12], 10.0f);
    EXPECT_EQ(e->values[13], 1.0f);
    EXPECT_EQ(e->values[26], 6.0f);
    EXPECT_EQ(e->single[1], 16000.0f);
    EXPECT_EQ(e->indices[3], -1);
    EXPECT_EQ(e->indexTables[1][63], 0xFF);
    // The pointer refers to the record's own array, so a plain member-wise copy would still point
    // into the original.
    EXPECT_EQ(e->valuesPointer, e->values);
    ASSERT_NE(chain->monoStereoSettings, nullptr);
    EXPECT_EQ(chain->monoStereoSettings->presetMode, 1);
    EXPECT_EQ(chain->monoStereoSettings->chainFlag, 1);
    EXPECT_EQ(chain->monoStereoSettings->amplifier, 0.0f);
    EXPECT_EQ(chain->monoStereoSettings->width, 0.0f);
    EXPECT_EQ(chain->publishedLowpass.load(), 100000.0f);
    // A worker waiting on a stage and every job thread are released by the teardown.
    chain->CreateOutputBlocks(3);
    chain->workerCreated[3] = true;
    chain->SetWorkerSlot(2, 1);
    chain->SetWorkerSlot(1, 0);
    chain->PostStage(1, 5);
    // The post above carries 5 while this wait asks for 50. Nothing holds Destroy back until the
    // thread has reached WaitStage, so the wait may also begin during or after the teardown.
    std::thread waiter([&] { chain->WaitStage(2, 50); });
    const auto t0 = Clock::now();
    chain->Destroy();
    // Joined before the time is taken, so the one-second limit covers the waiter's release too. No
    // ASSERT may come between the thread's start and this join: an early return would destroy a
    // joinable std::thread and terminate the program.
    waiter.join();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
    // Goes over all worker slots, including those that never had a set.
    for (int w = 0; w < kMaxChainWorkers; ++w) {
        EXPECT_EQ(chain->Job(w, 1).thread.load(), pthread_t(0));
        EXPECT_FALSE(chain->WorkerSetCreated(w));
    }
    for (const void* p : both(*chain)) EXPECT_EQ(p, nullptr);
}

}  // namespace
