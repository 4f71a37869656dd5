#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio_io/io_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "engine/instance/engine_markers.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

class LowLatencyEngine : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
    }
    void TearDown() override {
        engine.reset();
        cd.reset();
        release_fft_specs();
    }
    // Builds the engine with the low-latency path for the given settings (chain A's stages pass
    // the frames through; the windowed frames give every input frame back once, at unit gain).
    void Build(int threads, int order, int quality) {
        engine.reset(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(engine, nullptr);
        engine->planSettings.cpuThreadsLqll = threads;
        engine->planSettings.blockSizeLqll = order;
        engine->planSettings.quality2Lqll = quality;
        engine->CreateLowLatencyEngine();
        ASSERT_NE(engine->frameworkA, nullptr);
    }
    void Frame(bool restart, float l, float r, float rate, float& outL, float& outR) {
        engine->ProcessLowLatency(restart, l, 0.0f, rate, rate);
        engine->ProcessLowLatency(false, r, 0.0f, rate, rate);
        outL = engine->exchange->v[SampleExchange::kLowLatency];
        outR = engine->exchange->v[SampleExchange::kLowLatency + 1];
    }
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Common> engine;
};

struct DelayCase {
    int threads;
    int order;
    int quality;
};

class LowLatencyDelay : public LowLatencyEngine, public ::testing::WithParamInterface<DelayCase> {};

// The output is the input delayed by one frame less than the block, plus one input hop per
// worker beyond the first.
TEST_P(LowLatencyDelay, IdentityChainDelaysInput) {
    const DelayCase c = GetParam();
    Build(c.threads, c.order, c.quality);
    const LowLatencyPlan p = plan_low_latency(48000.0f, c.order, c.quality);
    const int delay = p.frame - 1 + (c.threads > 1 ? c.threads - 1 : 0) * p.hop;
    const int frames = 4000;
    std::vector<float> outL(frames), outR(frames);
    for (int n = 0; n < frames; ++n) Frame(n == 0, float(n + 1), -float(n + 1), 48000.0f, outL[n], outR[n]);
    for (int n = 0; n < frames; ++n) {
        const float expected = n < delay ? 0.0f : float(n - delay + 1);
        // Up to four windowed frames overlap-add to unit weight: a few roundings a frame and the
        // float windows' own sum, under 20 eps of the sample (eps = 2^-24); 2e-6 relative holds
        // that twice. 1e-6 where the sample is 0 (the dither stays below 1e-9).
        const float tolerance = 2e-6f * std::fabs(expected) + 1e-6f;
        ASSERT_NEAR(outL[n], expected, tolerance) << "frame " << n;
        ASSERT_NEAR(outR[n], -expected, tolerance) << "frame " << n;
    }
    EXPECT_EQ(engine->lowLatency->startedThreads, c.threads);
    EXPECT_EQ(engine->lowLatency->active.frame, p.frame);
    EXPECT_EQ(engine->lowLatency->active.overlap, p.overlap);
}

INSTANTIATE_TEST_SUITE_P(Workers, LowLatencyDelay,
                         ::testing::Values(DelayCase{0, 7, 0}, DelayCase{1, 7, 0}, DelayCase{2, 7, 0},
                                           DelayCase{3, 7, 0}, DelayCase{0, 8, 1}, DelayCase{1, 8, 1},
                                           DelayCase{3, 8, 3}, DelayCase{2, 7, 2}));

// Restarts mid-stream change the block length and overlap; a steady input stays steady across
// them (no gap, no doubled overlap, no stale ring data) and nothing turns into NaN.
TEST_F(LowLatencyEngine, RestartMidStreamKeepsSteadyOutput) {
    Build(1, 8, 0);
    struct Step {
        int frames;
        int order;
        int quality;
    } steps[] = {{4037, 8, 0}, {2011, 7, 1}, {2003, 8, 3}, {1999, 7, 2}, {2500, 8, 1}};
    const float level = 1000.0f;
    int n = 0;
    bool first = true;
    for (const Step& s : steps) {
        engine->planSettings.blockSizeLqll = s.order;
        engine->planSettings.quality2Lqll = s.quality;
        for (int k = 0; k < s.frames; ++k, ++n) {
            float l = 0.0f, r = 0.0f;
            Frame(k == 0, level, -level, 48000.0f, l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << "frame " << n;
            if (n < 3072 + 512) continue;  // the output ring has been written all round
            ASSERT_NEAR(l, level, 1e-3 * level) << "frame " << n << " after restart to order " << s.order;
            ASSERT_NEAR(r, -level, 1e-3 * level) << "frame " << n;
        }
        first = false;
    }
    EXPECT_FALSE(first);
}

TEST_F(LowLatencyEngine, RestartSineStaysBoundedAndFinite) {
    Build(2, 7, 1);
    const float a = 8000.0f;
    float peak = 0.0f;
    for (int n = 0; n < 12000; ++n) {
        const bool restart = n == 0 || n == 3001 || n == 6007 || n == 9013;
        if (restart) {
            engine->planSettings.blockSizeLqll = (n / 3000) % 2 ? 8 : 7;
            engine->planSettings.quality2Lqll = (n / 3000) % 4;
        }
        const float x = a * std::sin(0.01f * float(n));
        float l = 0.0f, r = 0.0f;
        Frame(restart, x, x, 48000.0f, l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << n;
        peak = std::max(peak, std::fabs(l));
    }
    EXPECT_LE(peak, a * 1.0001f);
    EXPECT_GT(peak, a * 0.99f);
}

// A restart with a partial block pending plans the new frames but keeps cutting with the old
// ones until the next block boundary.
TEST_F(LowLatencyEngine, RestartWithPartialBlockWaitsForBoundary) {
    Build(0, 8, 0);
    float l, r;
    for (int n = 0; n < 300; ++n) Frame(n == 0, 1.0f, 1.0f, 48000.0f, l, r);
    LowLatencyFeed& f = *engine->lowLatency;
    ASSERT_GT(f.framesSinceBlock, 0);
    engine->planSettings.blockSizeLqll = 7;
    Frame(true, 1.0f, 1.0f, 48000.0f, l, r);
    EXPECT_EQ(f.pending.frame, 128);
    EXPECT_EQ(f.active.frame, 256);
    const int64_t blocks = f.dispatched;
    while (f.dispatched == blocks) Frame(false, 1.0f, 1.0f, 48000.0f, l, r);
    EXPECT_EQ(f.active.frame, 128);
    EXPECT_EQ(f.active.overlap, 64);
    // The chain-A frame record follows the restart at once.
    EXPECT_EQ(engine->chainAFrame->frameSize, 128);
    EXPECT_EQ(engine->chainAFrame->hop, 64);
    EXPECT_EQ(engine->chainAFrame->fftOrder, 7);
}

// After queued input was dropped the next frame starts a fresh ring at index 0 and the partial
// block is discarded.
TEST_F(LowLatencyEngine, RestartPendingStartsAFreshRing) {
    Build(0, 7, 0);
    float l, r;
    for (int n = 0; n < 1000; ++n) Frame(n == 0, 1.0f, 1.0f, 48000.0f, l, r);
    LowLatencyFeed& f = *engine->lowLatency;
    ASSERT_NE(f.writeIndex, 0);
    const int64_t blocks = f.dispatched;
    f.restartPending.store(1);
    Frame(false, 2.0f, 2.0f, 48000.0f, l, r);
    EXPECT_EQ(f.writeIndex, 1);
    EXPECT_EQ(f.framesSinceBlock, 1);
    EXPECT_NEAR(f.ring[0], 2.0f, 1e-6);
    EXPECT_EQ(f.restartPending.load(), 0);
    // The next block follows one hop later.
    for (int n = 0; n < 63; ++n) Frame(false, 2.0f, 2.0f, 48000.0f, l, r);
    EXPECT_EQ(f.dispatched, blocks + 1);
}

TEST_F(LowLatencyEngine, ThreadCountsAreClampedAndInlineRunAnswersAtOnce) {
    Build(7, 7, 0);
    float l, r;
    Frame(true, 0.0f, 0.0f, 96000.0f, l, r);
    EXPECT_EQ(engine->lowLatency->threads, 3);
    EXPECT_EQ(engine->frameworkA->ThreadsLowLatency(), 3);
    EXPECT_EQ(engine->lowLatency->pending.oversampling, 2);
    EXPECT_FLOAT_EQ(engine->lowLatency->pending.rate, 48000.0f);
    EXPECT_FLOAT_EQ(engine->lowLatency->pending.inputRate, 96000.0f);
    EXPECT_EQ(engine->lowLatency->pending.inputFrame, 256);
    EXPECT_EQ(engine->lowLatency->pending.mode, 1);
    engine->planSettings.cpuThreadsLqll = -1;
    Frame(true, 0.0f, 0.0f, 48000.0f, l, r);
    EXPECT_EQ(engine->lowLatency->threads, 0);
    EXPECT_EQ(engine->frameworkA->ThreadsLowLatency(), 0);
    // Inline: the block handed over on this very frame is already in the output ring.
    const int64_t before = engine->frameworkA->CollectedBlocksLowLatency();
    LowLatencyFeed& f = *engine->lowLatency;
    while (f.framesSinceBlock + 1 < f.active.inputFrame - f.active.inputOverlap) Frame(false, 5.0f, 5.0f, 48000.0f, l, r);
    Frame(false, 5.0f, 5.0f, 48000.0f, l, r);
    EXPECT_EQ(engine->frameworkA->CollectedBlocksLowLatency(), before + 1);
}

TEST_F(LowLatencyEngine, BothChannelsOfAFrameShareTheOffset) {
    Build(0, 7, 0);
    float l, r;
    Frame(true, 0.0f, 0.0f, 48000.0f, l, r);
    for (int n = 0; n < 10; ++n) {
        Frame(false, 0.0f, 0.0f, 48000.0f, l, r);
        const LowLatencyFeed& f = *engine->lowLatency;
        const int last = (f.writeIndex + LowLatencyFeed::kRingFrames - 1) % LowLatencyFeed::kRingFrames;
        EXPECT_GT(f.ring[2 * last], 0.0f);
        EXPECT_LT(f.ring[2 * last], 1e-9f);
        EXPECT_EQ(f.ring[2 * last], f.ring[2 * last + 1]);
    }
}

TEST_F(LowLatencyEngine, StoppedFrameworkHandsNoBlockAndGivesNoOutput) {
    Build(1, 7, 0);
    float l, r;
    for (int n = 0; n < 200; ++n) Frame(n == 0, 3.0f, 3.0f, 48000.0f, l, r);
    engine->frameworkA->StopLowLatency();
    const int64_t collected = engine->frameworkA->CollectedBlocksLowLatency();
    for (int n = 0; n < 300; ++n) Frame(false, 3.0f, 3.0f, 48000.0f, l, r);
    EXPECT_TRUE(engine->lowLatency->stopped);
    EXPECT_EQ(engine->frameworkA->CollectedBlocksLowLatency(), collected);
}

// A drop of queued input takes the partial block off framework A's pending count once, however
// often it is repeated before the next frame, and the next frame starts a fresh ring.
TEST_F(LowLatencyEngine, DropTakesThePartialBlockOffOnceAndStartsAFreshRing) {
    Build(0, 7, 0);
    float l, r;
    for (int n = 0; n < 1000; ++n) Frame(n == 0, 1.0f, 1.0f, 48000.0f, l, r);
    LowLatencyFeed& f = *engine->lowLatency;
    const int partial = f.framesSinceBlock.load();
    ASSERT_GT(partial, 0);
    Framework& a = *engine->frameworkA;
    a.AddPendingSamplesLowLatency(5000, true);  // 10000
    EXPECT_EQ(engine->SubPartialBlockLowLatency(), partial);
    EXPECT_EQ(a.PendingSamplesLowLatency(), 10000 - partial);
    EXPECT_EQ(f.restartPending.load(), 1);
    EXPECT_EQ(engine->SubPartialBlockLowLatency(), partial);
    EXPECT_EQ(a.PendingSamplesLowLatency(), 10000 - partial) << "a repeated drop takes nothing more off";
    Frame(false, 3.0f, 3.0f, 48000.0f, l, r);
    EXPECT_EQ(f.writeIndex, 1);
    EXPECT_EQ(f.framesSinceBlock.load(), 1);
    EXPECT_EQ(f.restartPending.load(), 0);
    // The next drop counts the frames of the new ring only.
    EXPECT_EQ(engine->SubPartialBlockLowLatency(), 1);
    EXPECT_EQ(a.PendingSamplesLowLatency(), 10000 - partial - 1);
    // Without the low-latency path there is nothing to drop.
    engine.reset(new ModelCommon(nullptr, nullptr));
    EXPECT_EQ(engine->lowLatency, nullptr);
    EXPECT_EQ(engine->SubPartialBlockLowLatency(), 0);
}

// A restart hands framework A what its collect loop needs to play the low-latency output: the
// route, the device output switch (the output's enable) and the two route descriptions (the
// requested and the applied choice of the low-latency output).
TEST_F(LowLatencyEngine, RestartHandsTheOutputRouteToTheFramework) {
    Build(0, 7, 0);
    IoSettings& io = *engine->ioSettings;
    io.lqllEnabled = 1;
    io.requested[1].kind = SC_DEVICE_JACK;
    io.requested[1].deviceIndex = 0;
    io.requested[1].channelA = 2;
    io.requested[1].channelB = 3;
    io.requestedEnabled[1] = true;
    io.applied[1].deviceIndex = 5;
    io.applied[1].channelA = 6;
    io.applied[1].channelB = -1;
    io.appliedEnabled[1] = false;
    engine->entry.outputGain.store(0.5f);
    float l, r;
    Frame(true, 0.0f, 0.0f, 48000.0f, l, r);
    Framework& a = *engine->frameworkA;
    EXPECT_EQ(a.deviceOutput, 1);
    EXPECT_EQ(a.route, io.route);
    EXPECT_EQ(a.outputMode, 2);
    EXPECT_FLOAT_EQ(a.outputGain, 0.5f);
    auto word = [&](int d, int k) {
        int32_t v;
        std::memcpy(&v, a.routeDescriptors[d] + 4 * k, sizeof v);
        return v;
    };
    EXPECT_EQ(word(0, 0), static_cast<int32_t>(SC_DEVICE_JACK));
    EXPECT_EQ(word(0, 1), 0);
    EXPECT_EQ(word(0, 2), 2);
    EXPECT_EQ(word(0, 3), 3);
    EXPECT_EQ(a.routeDescriptors[0][16], 1);
    EXPECT_EQ(word(1, 1), 5);
    EXPECT_EQ(word(1, 2), 6);
    EXPECT_EQ(word(1, 3), -1);
    EXPECT_EQ(a.routeDescriptors[1][16], 0);
    // Switched off, the collect loop no longer writes to the route.
    io.lqllEnabled = 0;
    Frame(true, 0.0f, 0.0f, 48000.0f, l, r);
    EXPECT_EQ(a.deviceOutput, 0);
}

// The engine's own chain A (its stages pass frames through) gives every input frame back once,
// at unit gain, whatever the overlap: the windowed frames overlap-add to unit weight.
TEST_F(LowLatencyEngine, OwnChainGivesEveryFrameOnceAtUnitGain) {
    for (const DelayCase c : {DelayCase{0, 7, 1}, DelayCase{1, 8, 2}, DelayCase{2, 7, 3}, DelayCase{1, 7, 0}}) {
        Build(c.threads, c.order, c.quality);
        engine->frameworkA->stageProbe = nullptr;
        const LowLatencyPlan p = plan_low_latency(48000.0f, c.order, c.quality);
        const int delay = p.frame - 1 + (c.threads > 1 ? c.threads - 1 : 0) * p.hop;
        for (int n = 0; n < 3000; ++n) {
            float l = 0.0f, r = 0.0f;
            Frame(n == 0, float(n + 1), -float(n + 1), 48000.0f, l, r);
            const float expected = n < delay ? 0.0f : float(n - delay + 1);
            // Windowed frames overlap-adding to unit weight: see IdentityChainDelaysInput.
            const float tolerance = 2e-6f * std::fabs(expected) + 1e-6f;
            ASSERT_NEAR(l, expected, tolerance) << "frame " << n << ", quality " << c.quality;
            ASSERT_NEAR(r, -expected, tolerance) << "frame " << n << ", quality " << c.quality;
        }
    }
}

}  // namespace
