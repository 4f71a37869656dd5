#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dsp/loudness/r128.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "engine/frameworks/framework_test_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

// Holds the process-wide FFT table for the life of a rig.
// Block geometry of one input rate: ring factor 1 below 63 kHz, 2 up to 126 kHz, 4 above.
struct Rig {
    FftUser fft;
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    std::unique_ptr<Framework> fw{new Framework()};
    Rig(const BlockParams& p, int workers, bool withChain = true) {
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        if (withChain) fw->chain = chain.get();
    }
    ~Rig() {
        fw.reset();
        chain.reset();
    }
    float Feed(float l, float r) {
        float frame[2] = {l, r};
        const float aux[2] = {0.0f, 0.0f};
        fw->FeedSample(frame, aux);
        return frame[0];
    }
};

// Runs f on another thread and fails instead of hanging when it does not end in time.
// ---- Hand-out cadence and ring indices --------------------------------------------------------

struct SeenBlock {
    int64_t serial;
    int worker;
    int start;
    bool contentOk;
};

struct Recorder {
    Framework* fw = nullptr;
    int ringBlock = 0;
    std::mutex m;
    std::vector<SeenBlock> seen;
    static void Probe(void* ctx, int worker, int stage, int64_t block) {
        auto* r = static_cast<Recorder*>(ctx);
        if (stage != 2) return;
        MainWorker& wk = r->fw->MainWorkerAt(worker);
        // Frame t was fed as t + 1 (left) and -(t + 1) (right); frames before the first are 0.
        const int start = wk.block_start_of;
        const int64_t firstFrame = (block + 1) * int64_t(wk.params.ring_block - wk.params.ring_overlap) -
                                   wk.params.ring_block;
        bool ok = true;
        for (int i = 0; i < wk.params.ring_block; i += 7) {
            const int64_t t = firstFrame + i;
            const float want = t < 0 ? 0.0f : float(t % kMainRingFrames + 1);
            ok &= wk.main_planes[i] == want && wk.main_planes[kMainPlaneFrames + i] == -want;
        }
        std::lock_guard<std::mutex> g(r->m);
        r->seen.push_back({block, worker, start, ok});
    }
};

class FeedCadence : public ::testing::TestWithParam<int> {};

TEST_P(FeedCadence, BlockEveryHopWithRingIndicesAcrossTheWrap) {
    const int workers = GetParam();
    BlockParams p = params_for(48000.0f, 9, false);
    const int hop = p.ring_block - p.ring_overlap;
    Rig rig(p, workers);
    Recorder rec;
    rec.fw = rig.fw.get();
    rig.fw->mainStageProbeContext = &rec;
    rig.fw->mainStageProbe = &Recorder::Probe;
    // Stage 2 (where the probe reads the block's raw planes) is entered while a self-test measures.
    ASSERT_TRUE(rig.fw->CreateSelfTest());
    rig.fw->self_test_settings.check = 1;
    const int frames = kMainRingFrames + 5 * hop + 17;
    with_watchdog([&] {
        for (int t = 0; t < frames; ++t) {
            const float v = float(t % kMainRingFrames + 1);
            rig.Feed(v, -v);
            ASSERT_EQ(rig.fw->blocks_fed.load(), (t + 1) / hop) << "frame " << t;
        }
    });
    rig.fw->Stop();
    const int blocks = frames / hop;
    std::lock_guard<std::mutex> g(rec.m);
    ASSERT_EQ(int(rec.seen.size()), blocks);
    const int cycle = workers < 1 ? 1 : workers;
    for (const SeenBlock& b : rec.seen) {
        EXPECT_EQ(b.worker, int(b.serial % cycle)) << "block " << b.serial;
        int start = int(((b.serial + 1) * hop - p.ring_block) % kMainRingFrames);
        if (start < 0) start += kMainRingFrames;
        EXPECT_EQ(b.start, start) << "block " << b.serial;
        EXPECT_TRUE(b.contentOk) << "block " << b.serial;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, FeedCadence, ::testing::Values(0, 1, 2, 3));

// The engine's once-per-block work sees every finished block through block_finished.
TEST(FrameworkMain, FinishedBlocksAreMarkedForTheEngine) {
    Rig rig(params_for(48000.0f, 9, false), 0);
    int seen = 0;
    for (int t = 0; t < 10 * 256; ++t) {
        rig.Feed(1.0f, 1.0f);
        const int w = rig.fw->last_finished.load();
        if (rig.fw->block_finished[w].exchange(0)) ++seen;
    }
    EXPECT_EQ(seen, 10);
    // The chain knows the worker's frame geometry and context.
    const ChainGeometry& g = rig.chain->geometry;
    EXPECT_EQ(g.n[0], 512);
    EXPECT_EQ(g.overlap[0], 256);
    EXPECT_EQ(g.hop[0], 256);
    EXPECT_EQ(g.fft_order[0], 9);
    EXPECT_EQ(g.chain_context[0], &rig.fw->MainWorkerAt(0).contexts[0]);
    EXPECT_EQ(g.chain_pool[0], rig.fw->MainWorkerAt(0).pool);
    EXPECT_EQ(g.overlap_mismatch[0], 0);
    EXPECT_EQ(g.chain_channels[0], 2);
    // The framework owns the output's loudness meter, starting with nothing measured.
    ASSERT_NE(rig.fw->loudness, nullptr);
    EXPECT_EQ(rig.fw->loudness->UpdateIntegrated(kR128Bins), kR128NoMeasurement);
}

// ---- Output modes -----------------------------------------------------------------------------

TEST(FrameworkMain, OutputModesAndGain) {
    BlockParams p = params_for(48000.0f, 9, false);
    Rig rig(p, 1);
    with_watchdog([&] {
        rig.fw->output_mode = 1;
        for (int t = 0; t < 1000; ++t) ASSERT_EQ(rig.Feed(1000.0f + t, 5.0f), 0.0f);
        rig.fw->output_mode = 0;
        for (int t = 0; t < 1000; ++t) ASSERT_EQ(rig.Feed(1000.0f + t, 5.0f), 1000.0f + t);
        rig.fw->output_mode = 3;
        for (int t = 0; t < 10; ++t) ASSERT_EQ(rig.Feed(-3.0f, 5.0f), -3.0f);
        rig.fw->output_mode = 2;
        rig.fw->output_gain = 0.0f;
        for (int t = 0; t < 2000; ++t) ASSERT_EQ(rig.Feed(1000.0f, 5.0f), 0.0f);
    });
}

// The collect loop appends what the feed plays (times the output gain) to the output histories,
// and ring 2 to the transmitter histories.
TEST(FrameworkMain, OutputHistoriesGetThePlayedAudio) {
    BlockParams p = params_for(48000.0f, 9, false);
    const int hop = 256;
    Rig rig(p, 1);
    OldSamples outL(nullptr, nullptr), outR(nullptr, nullptr), tx(nullptr, nullptr);
    rig.fw->output_history[0] = &outL;
    rig.fw->output_history[1] = &outR;
    rig.fw->transmitter_history[0] = &tx;
    rig.fw->output_gain = 0.5f;
    std::vector<float> played, playedR;
    with_watchdog([&] {
        for (int t = 0; t < 20 * hop; ++t) {
            const float v = float(1000.0 * std::sin(0.01 * t));
            float frame[2] = {v, -v};
            rig.fw->FeedSample(frame, nullptr);
            played.push_back(frame[0]);
            playedR.push_back(frame[1]);
        }
    });
    rig.fw->Stop();
    ASSERT_EQ(outL.WriteIndex(), 20 * hop);
    OldSamples::ReadGuard gl(outL, 0), gr(outR, 0), gt(tx, 0);
    for (int m = 0; m + hop - 1 < int(played.size()); ++m) {
        ASSERT_EQ(gl.At(m), played[size_t(m + hop - 1)]) << m;
        ASSERT_EQ(gr.At(m), playedR[size_t(m + hop - 1)]) << m;
        ASSERT_FLOAT_EQ(gt.At(m), 2.0f * played[size_t(m + hop - 1)]) << m;
    }
}

// ---- Pending counter, lock, partial block, stop -----------------------------------------------

TEST(FrameworkMain, PendingCounter) {
    Framework fw;
    struct Case {
        int n;
        int want;
    };
    for (const Case c : {Case{4095, 8192}, Case{4096, 8192}, Case{5000, 10000}}) {
        fw.AddPendingSamples(c.n, true);
        EXPECT_EQ(fw.PendingSamples(), c.want) << c.n;
    }
    fw.AddPendingSamples(5, false);
    EXPECT_EQ(fw.PendingSamples(), 10005);
    fw.SubPendingSamples(20000);
    EXPECT_EQ(fw.PendingSamples(), 0);
}

TEST(FrameworkMain, PartialBlockIsSubtractedOnceAndRestartsTheRing) {
    Rig rig(params_for(48000.0f, 9, false), 1);
    rig.fw->AddPendingSamples(1000, false);
    for (int t = 0; t < 100; ++t) rig.Feed(1.0f, 1.0f);
    EXPECT_EQ(rig.fw->SubPartialBlock(), 100);
    EXPECT_EQ(rig.fw->PendingSamples(), 900);
    EXPECT_EQ(rig.fw->SubPartialBlock(), 100);
    EXPECT_EQ(rig.fw->PendingSamples(), 900);
    rig.Feed(7.0f, 8.0f);
    EXPECT_EQ(rig.fw->InputRing()[0], 7.0f);
    EXPECT_EQ(rig.fw->InputRing()[1], 8.0f);
    EXPECT_EQ(rig.fw->WriteIndex(), 1);
    EXPECT_EQ(rig.fw->FramesSinceBlock(), 1);
}

TEST(FrameworkMain, BlockCollectLockFromAnotherThread) {
    Framework fw;
    fw.AddPendingSamples(77, false);
    int32_t count = 0;
    ASSERT_TRUE(fw.LockBlockCollect(&count));
    EXPECT_EQ(count, 77);
    std::thread other([&] {
        int32_t c = 0;
        EXPECT_FALSE(fw.LockBlockCollect(&c));
        EXPECT_EQ(c, -1);
    });
    other.join();
    EXPECT_EQ(fw.lock_failed.load(), 1);
    fw.ReleaseBlockCollect();
}

TEST(FrameworkMain, BadParametersAreClampedToThePlanes) {
    BlockParams p;
    p.fft_order = 15;
    p.ring_block = 1 << 17;
    p.ring_overlap = 1 << 18;
    p.block = 32768;
    p.channels = 7;
    p.ring_rate = std::nanf("");
    sanitize_block_params(p);
    EXPECT_LE(p.ring_block, kMainPlaneFrames);
    EXPECT_LT(p.ring_overlap, p.ring_block);
    EXPECT_EQ(p.fft_order, kMainMaxOrder);
    EXPECT_LE(p.block, 2 * kMainMaxFrame);  // a block at the block rate may exceed the frame
    EXPECT_EQ(p.channels, 2);
    EXPECT_TRUE(std::isfinite(p.ring_rate));
    // The engine may write while the feed reads: every read is one whole write.
    Framework fw;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            BlockParams q = params_for(i % 2 ? 48000.0f : 192000.0f, i % 2 ? 9 : 11, false);
            fw.pending_params = q;
        }
        done = true;
    });
    while (!done) {
        const BlockParams r = fw.pending_params;
        ASSERT_EQ(r.ring_block, r.block * r.ring_factor);
        ASSERT_EQ(r.fft_order == 9, r.ring_rate == 48000.0f);
    }
    writer.join();
}

// A worker stuck in a stage and others waiting on it do not hold Stop.
TEST(FrameworkMain, StopEndsEveryThreadAlsoWithABlockedWorker) {
    BlockParams p = params_for(48000.0f, 9, false);
    Rig rig(p, 3);
    // The held worker runs at real-time priority where the process may set it: it sleeps
    // between its looks at the stop, so it never keeps the CPU from the thread that stops.
    struct Hold {
        Framework* fw;
        std::binary_semaphore held{0};
        static void Probe(void* ctx, int, int stage, int64_t block) {
            auto* h = static_cast<Hold*>(ctx);
            if (block == 4 && stage == 20) {
                h->held.release();
                testsupport::wait_until([h] { return h->fw->stopping.load() != 0; }, std::chrono::seconds(60));
            }
        }
    } hold{rig.fw.get()};
    rig.fw->mainStageProbeContext = &hold;
    rig.fw->mainStageProbe = &Hold::Probe;
    std::thread feeder([&] {
        for (int t = 0; t < 40 * 256 && !rig.fw->stop.load(); ++t) rig.Feed(1.0f, 1.0f);
    });
    // Stopped either way, so that the feeder ends and is joined.
    EXPECT_TRUE(hold.held.try_acquire_for(std::chrono::seconds(60))) << "no worker reached the held stage";
    with_watchdog([&] { rig.fw->Stop(); });
    feeder.join();
    for (int w = 0; w < kMainWorkers; ++w) EXPECT_EQ(rig.fw->MainWorkerAt(w).thread, pthread_t(0)) << w;
    EXPECT_EQ(rig.fw->exit_flags[7].load(), 1);
    for (int w = 0; w < 3; ++w) EXPECT_EQ(rig.fw->MainWorkerAt(w).thread_live.load(), 0) << w;
}

}  // namespace
