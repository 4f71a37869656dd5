// The zivirazid inside the chains at short frames (orders 8 and 9): on ordinary stereo noise its
// rotated block and its output stay at the level of the input, and inside the low-latency chain
// every frame comes out as a stand-alone zivirazid fed the same frames gives it (no state, buffer
// or job-thread data of the chain leaks into the block).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/common/scratch.h"
#include "dsp/zivirazid/declip_block.h"
#include "dsp/zivirazid/declip_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/frameworks/framework_test_support.h"
#include "support/low_latency_real_rig.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kStride = kDeclipChannelStride;

// The largest magnitude of the rotated blocks of the block's channels (0 where none ran).
float rotated_peak(const Declip<1>& d) {
    float most = 0.0f;
    for (const Declip1Ch& ch : d.channels)
        for (int k = 0; k < ch.n; ++k) most = std::max(most, std::fabs(ch.rotated[k]));
    return most;
}

// Wraps the low-latency chain's zivirazid calls: before each call the frame is copied, after it
// the chain's output, the block's rotated peak and the output of a stand-alone twin (the same
// settings record, its own block and scratch, no job thread) on the copied frame are compared.
struct ZivirazidTwin {
    std::mutex lock;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Declip<1>> block;
    std::unique_ptr<ZivirazidWrapper<1>> wrapper{new ZivirazidWrapper<1>()};
    std::vector<float> frame = std::vector<float>(2 * kStride + 64, 0.0f);
    int calls = 0;
    bool finite = true;
    float rotatedPeak = 0.0f, outputPeak = 0.0f, twinDifference = 0.0f;

    static void Call(void* context, LowLatencyStageRun& run, const LowLatencyCall& c) {
        auto* t = static_cast<ZivirazidTwin*>(context);
        if (c.block != LowLatencyBlock::Zivirazid || !run.chain || !run.context || !run.buffers) {
            low_latency_real_call(nullptr, run, c);
            return;
        }
        std::lock_guard<std::mutex> g(t->lock);
        const int n = run.context->frameSize, channels = std::clamp(run.channels, 1, 2);
        for (int ch = 0; ch < channels; ++ch)
            std::memcpy(&t->frame[size_t(ch) * kStride], run.buffers + size_t(ch) * kStride, sizeof(float) * size_t(n));
        low_latency_real_call(nullptr, run, c);
        const ChainBlocks& b = run.chain->blocks;
        if (!b.declip1 || !b.zivirazid1) return;
        if (!t->block) t->block.reset(new Declip<1>(b.declip1->settings, 10));
        t->wrapper->chain_flag = 0;
        t->wrapper->convert_window = b.zivirazid1->convert_window;
        t->wrapper->edge_window = b.zivirazid1->edge_window;
        t->wrapper->cpu_limit = b.zivirazid1->cpu_limit;
        t->pool->Reset();
        t->wrapper->Process(t->pool.get(), nullptr, run.context, nullptr, t->frame.data(), t->block.get(), channels);
        ++t->calls;
        t->rotatedPeak = std::max(t->rotatedPeak, rotated_peak(*b.declip1));
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i) {
                const float y = run.buffers[size_t(ch) * kStride + i];
                t->finite = t->finite && std::isfinite(y);
                t->outputPeak = std::max(t->outputPeak, std::fabs(y));
                t->twinDifference = std::max(t->twinDifference, std::fabs(y - t->frame[size_t(ch) * kStride + i]));
            }
    }
};

struct ChainCase {
    const char* name;
    int order, workers;
};

class ZivirazidInLowLatencyChain : public ::testing::TestWithParam<ChainCase> {};

// Whole frames of seeded noise (three-quarter overlap, as the chain's full pass runs them)
// through the low-latency framework with the zivirazid on.
TEST_P(ZivirazidInLowLatencyChain, NoiseFramesStayAtTheirLevelAndMatchTheBlockOnItsOwn) {
    const ChainCase k = GetParam();
    FftUser fft;
    auto settings = std::make_unique<AudioSubchainSettings>();
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 1, 0, settings.get(), nullptr, nullptr);
    ZivirazidTwin twin;
    {
        auto fw = std::make_unique<Framework>();
        fw->lowLatencySwitches.zivirazid = 1;
        fw->lowLatencyCalls.call = &ZivirazidTwin::Call;
        fw->lowLatencyCalls.context = &twin;
        fw->StartLowLatency(chain.get(), k.workers);
        const int frame = 1 << k.order, hop = frame / 4, blocks = 48;
        LowLatencyFrameSettings f;
        f.fftOrder = k.order;
        f.inputFrame = f.frame = f.frame2 = frame;
        f.inputOverlap = f.overlap = f.overlap2 = frame - hop;
        f.mode = 1;
        std::vector<float> signal(size_t(2) * size_t(blocks * hop + frame));
        uint32_t seed = 1;
        for (float& x : signal) x = float(int((seed = seed * 1664525u + 1013904223u) >> 17) - 16384);
        const size_t half = signal.size() / 2;
        std::vector<float> block(size_t(2) * frame);
        for (int b = 0; b < blocks; ++b) {
            for (int c = 0; c < 2; ++c)
                std::copy_n(signal.begin() + c * half + size_t(b) * hop, frame, block.begin() + c * frame);
            ASSERT_GE(fw->FeedBlockLowLatency(block.data(), nullptr, frame, f), 0) << k.name;
        }
        fw->StopLowLatency();
    }
    EXPECT_GE(twin.calls, 40) << k.name;
    EXPECT_TRUE(twin.finite) << k.name;
    // The input's peak is 16,384: the phase rotation and the restoration move it little.
    EXPECT_LT(twin.rotatedPeak, 4.0f * 16384.0f) << k.name;
    EXPECT_LT(twin.outputPeak, 4.0f * 16384.0f) << k.name;
    EXPECT_LE(twin.twinDifference, 0.05f) << k.name;
}

INSTANTIATE_TEST_SUITE_P(ShortFrames, ZivirazidInLowLatencyChain,
                         ::testing::Values(ChainCase{"order8_one_worker", 8, 1}, ChainCase{"order8_two_workers", 8, 2},
                                           ChainCase{"order8_three_workers", 8, 3},
                                           ChainCase{"order9_two_workers", 9, 2}),
                         [](const ::testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.name); });

// The engine's own low-latency path at order 8 (its feed builds the frames from the sample
// stream): the zivirazid runs on every block and the output stays finite at the input's level.
class ZivirazidRealPath : public testsupport::LowLatencyRealTest {};

TEST_F(ZivirazidRealPath, Order8NoiseComesOutFiniteAtItsLevel) {
    Build(2, 8);
    engine->settings->zivirazid.on = 1;
    ZivirazidTwin twin;
    const Output o = Run(6000, [&](LowLatencyRunSwitches& sw) {
        sw.zivirazid = 1;
        engine->frameworkA->lowLatencyCalls.call = &ZivirazidTwin::Call;
        engine->frameworkA->lowLatencyCalls.context = &twin;
    });
    engine->frameworkA->StopLowLatency();
    EXPECT_GE(twin.calls, 20);
    EXPECT_TRUE(twin.finite);
    EXPECT_LT(twin.rotatedPeak, 4.0f * 10000.0f);
    EXPECT_LE(twin.twinDifference, 0.05f);
    float peak = 0.0f;
    for (size_t i = 0; i < o.l.size(); ++i) {
        ASSERT_TRUE(std::isfinite(o.l[i]) && std::isfinite(o.r[i])) << "frame " << i;
        peak = std::max({peak, std::fabs(o.l[i]), std::fabs(o.r[i])});
    }
    EXPECT_LT(peak, 4.0f * 10000.0f);
    EXPECT_GT(Rms(o.l, 3000), 1000.0);  // the noise comes through
}

// The main chain at order 8 (half and three-quarter overlap, one and two workers, channel 1 on
// the job thread or not) with the first zivirazid on: Gaussian noise comes out finite at its level.
struct MainCase {
    const char* name;
    bool quarterHop;
    int workers;
    uint8_t jobThreads;
};

class ZivirazidInMainChain : public ::testing::TestWithParam<MainCase> {};

TEST_P(ZivirazidInMainChain, Order8NoiseComesOutFiniteAtItsLevel) {
    const MainCase k = GetParam();
    FftUser fft;
    RealChain rc;
    rc.chain->blockSwitches.jobThreads = k.jobThreads;
    const BlockParams p = params_48k(8, k.quarterHop);
    const int n = 40 * p.block;
    const std::vector<float> l = gaussian_noise(n, 21), r = gaussian_noise(n, 22);
    std::vector<float> outL, outR;
    {
        auto fw = chain_framework(rc.chain.get(), p, k.workers);
        fw->zivirazid = 1;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
    }
    // The noise's standard deviation is 3,000: its peaks stay below 20,000.
    ASSERT_NE(rc.chain->blocks.declip1, nullptr);
    EXPECT_GT(rotated_peak(*rc.chain->blocks.declip1), 1000.0f) << k.name;  // it ran
    EXPECT_LT(rotated_peak(*rc.chain->blocks.declip1), 4.0f * 20000.0f) << k.name;
    float peak = 0.0f;
    for (int t = 0; t < n; ++t) {
        ASSERT_TRUE(std::isfinite(outL[size_t(t)]) && std::isfinite(outR[size_t(t)])) << k.name << " sample " << t;
        peak = std::max({peak, std::fabs(outL[size_t(t)]), std::fabs(outR[size_t(t)])});
    }
    EXPECT_GT(peak, 5000.0f) << k.name;
    EXPECT_LT(peak, 4.0f * 20000.0f) << k.name;
}

INSTANTIATE_TEST_SUITE_P(Order8, ZivirazidInMainChain,
                         ::testing::Values(MainCase{"half_overlap_one_worker", false, 1, 0},
                                           MainCase{"half_overlap_two_workers", false, 2, 0},
                                           MainCase{"quarter_hop_two_workers", true, 2, 0},
                                           MainCase{"half_overlap_job_thread", false, 1, 1},
                                           MainCase{"quarter_hop_two_workers_job_threads", true, 2, 1}),
                         [](const ::testing::TestParamInfo<MainCase>& i) { return std::string(i.param.name); });

}  // namespace
