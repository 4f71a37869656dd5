#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "dsp/delay/channel_delay.h"
#include "dsp/multiband/multiband3.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

struct Rig {
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    std::unique_ptr<Framework> fw{new Framework()};
    explicit Rig(int threads) {
        chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
        fw->StartLowLatency(chain.get(), threads);
    }
    ~Rig() {
        fw.reset();  // stops and joins before the chain goes
        chain.reset();
    }
};

LowLatencyFrameSettings frame_of(int length) {
    LowLatencyFrameSettings f;
    f.inputFrame = f.frame = f.frame2 = length;
    f.inputOverlap = f.overlap = f.overlap2 = 0;
    f.mode = 1;
    return f;
}

struct CarryCase {
    int threads;
    int hop;
};

class LowLatencyCarry : public ::testing::TestWithParam<CarryCase> {};

// Identity stages: the output rings carry the input in block order, one input hop later per
// worker beyond the first (the feeder reads the block that the next slot took one rotation ago).
TEST_P(LowLatencyCarry, ThousandBlocksInBlockOrder) {
    const CarryCase c = GetParam();
    Rig rig(c.threads);
    const LowLatencyFrameSettings f = frame_of(c.hop);
    const int blocks = 1000;
    const int delay = (c.threads > 1 ? c.threads - 1 : 0) * c.hop;
    std::vector<float> in(size_t(2) * c.hop);
    std::vector<float> left, right;
    left.reserve(size_t(blocks) * c.hop);
    right.reserve(size_t(blocks) * c.hop);
    for (int k = 0; k < blocks; ++k) {
        for (int i = 0; i < c.hop; ++i) {
            in[i] = float(k * c.hop + i + 1);
            in[c.hop + i] = -float(k * c.hop + i + 1);
        }
        const int read = rig.fw->FeedBlockLowLatency(in.data(), nullptr, c.hop, f);
        ASSERT_GE(read, 0);
        ASSERT_LT(read, kLowLatencyRingFrames);
        const float* ring = rig.fw->RingLowLatency(3);
        if (k * c.hop < delay) {
            // First rotation: the next slot has never had a block; nothing to read yet.
            left.insert(left.end(), size_t(c.hop), 0.0f);
            right.insert(right.end(), size_t(c.hop), 0.0f);
            continue;
        }
        for (int i = 0; i < c.hop; ++i) {
            const float* fr = ring + 2 * ((read + i) % kLowLatencyRingFrames);
            left.push_back(fr[0]);
            right.push_back(fr[1]);
        }
    }
    for (int n = 0; n < blocks * c.hop; ++n) {
        const float expected = n < delay ? 0.0f : float(n - delay + 1);
        ASSERT_EQ(left[n], expected) << "frame " << n;
        ASSERT_EQ(right[n], -expected) << "frame " << n;
    }
    // Blocks still in flight on the other workers are the only ones not gathered yet.
    EXPECT_GE(rig.fw->CollectedBlocksLowLatency(), blocks - (c.threads > 1 ? c.threads - 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Workers, LowLatencyCarry,
                         ::testing::Values(CarryCase{0, 128}, CarryCase{1, 128}, CarryCase{2, 128},
                                           CarryCase{3, 128}, CarryCase{0, 100}, CarryCase{3, 100}));

// Overlapping frames: the first t frames of a block are added onto the previous block's tail,
// the rest is copied, and the write position moves by the hop only.
TEST(LowLatencyCollect, OverlapAddsHeadOntoPreviousTail) {
    Rig rig(0);
    LowLatencyFrameSettings f = frame_of(96);
    f.overlap = f.overlap2 = f.inputOverlap = 32;  // hop 64
    std::vector<float> in(2 * 96, 1.0f);
    int read = rig.fw->FeedBlockLowLatency(in.data(), nullptr, 96, f);
    ASSERT_EQ(read, 0);
    EXPECT_EQ(rig.fw->RingWritePositionLowLatency(3), 64);
    read = rig.fw->FeedBlockLowLatency(in.data(), nullptr, 96, f);
    EXPECT_EQ(read, 64);
    EXPECT_EQ(rig.fw->RingWritePositionLowLatency(3), 128);
    // The blocks are windowed: the weighted tail of block 0 plus the weighted head of block 1
    // give the input back over the overlap; block 1's own tail waits for the next block.
    const float* ring = rig.fw->RingLowLatency(3);
    EXPECT_NEAR(ring[2 * 63], 1.0f, 1e-5f);
    for (int i = 64; i < 128; ++i) EXPECT_NEAR(ring[2 * i], 1.0f, 1e-5f) << i;
    EXPECT_LT(ring[2 * 159], 0.5f);  // its tail, ready for the next block
    EXPECT_NEAR(ring[2 * 128] + ring[2 * 159], 1.0f, 0.02f);
}

TEST(LowLatencyCollect, WorkersStopPromptlyWhileIdleAndMidRotation) {
    for (int threads = 1; threads <= 3; ++threads) {
        Rig rig(threads);
        const LowLatencyFrameSettings f = frame_of(128);
        std::vector<float> in(256, 0.5f);
        for (int k = 0; k < threads + 1; ++k) ASSERT_GE(rig.fw->FeedBlockLowLatency(in.data(), nullptr, 128, f), 0);
        rig.fw->StopLowLatency();
        EXPECT_EQ(rig.fw->FeedBlockLowLatency(in.data(), nullptr, 128, f), -1);
        for (int w = 0; w < threads; ++w) EXPECT_EQ(rig.fw->WorkerLowLatency(w).thread, pthread_t(0));
    }
}

// Each pass records its duration and the gap before it; the ring index wraps after 256 passes.
TEST(LowLatencyTimingRing, RecordsEveryPassAndWraps) {
    Rig rig(0);
    const LowLatencyFrameSettings f = frame_of(64);
    std::vector<float> in(128, 0.0f);
    for (int k = 0; k < 300; ++k) ASSERT_GE(rig.fw->FeedBlockLowLatency(in.data(), nullptr, 64, f), 0);
    const LowLatencyTiming& t = rig.fw->WorkerLowLatency(0).timing;
    EXPECT_EQ(t.index, 300 % kLowLatencyTimingEntries);
    for (int i = 0; i < kLowLatencyTimingEntries; ++i) {
        EXPECT_GE(t.durations[i], 0.0f);
        EXPECT_GE(t.gaps[i], 0.0f);
        EXPECT_LT(t.durations[i], 1.0f);
    }
    EXPECT_EQ(rig.fw->CollectedBlocksLowLatency(), 300);
}

TEST(LowLatencyPending, RestartAndClamp) {
    Framework fw;
    fw.AddPendingSamplesLowLatency(1000, true);
    EXPECT_EQ(fw.PendingSamplesLowLatency(), 8192);
    fw.AddPendingSamplesLowLatency(5000, true);
    EXPECT_EQ(fw.PendingSamplesLowLatency(), 10000);
    fw.AddPendingSamplesLowLatency(5, false);
    EXPECT_EQ(fw.PendingSamplesLowLatency(), 10005);
    fw.SubPendingSamplesLowLatency(20000);
    EXPECT_EQ(fw.PendingSamplesLowLatency(), 0);
}

// The sound-card side fails to take the lock while the collect loop holds it; the next collect
// pass clears the failure and the block still reaches the rings.
TEST(LowLatencyCollect, LockFailureOfSoundCardSide) {
    Rig rig(1);
    int count = 0;
    ASSERT_TRUE(rig.fw->LockBlockCollectLowLatency(count));
    EXPECT_EQ(count, 0);
    std::atomic<bool> other{true};
    int otherCount = 0;
    std::thread t([&] { other = rig.fw->LockBlockCollectLowLatency(otherCount); });
    t.join();
    EXPECT_FALSE(other.load());
    EXPECT_EQ(otherCount, -1);
    EXPECT_EQ(rig.fw->lockFailed.load(), 1);
    rig.fw->ReleaseBlockCollectLowLatency();
    const LowLatencyFrameSettings f = frame_of(128);
    std::vector<float> in(256, 3.0f);
    testing::internal::CaptureStdout();
    const int read = rig.fw->FeedBlockLowLatency(in.data(), nullptr, 128, f);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(read, 0);
    EXPECT_EQ(rig.fw->RingLowLatency(3)[0], 3.0f);
    EXPECT_EQ(rig.fw->lockFailed.load(), 0);
    EXPECT_NE(said.find("Block collect thread lock was not yet released"), std::string::npos);
}

}  // namespace

namespace {

// Every stage is entered in block order on any number of workers, and a worker whose pass fails
// does not let a later block overtake an earlier one; the worker is started again at its next
// block and the blocks after the failed one come out in order.
struct StageLog {
    std::atomic<int> entries[40];
    std::atomic<int> outOfOrder{0};
    std::atomic<int> failAtEntry{-1};
    int lastBlock[40];
    StageLog() {
        for (auto& e : entries) e.store(0);
        for (int& b : lastBlock) b = -1;
    }
};

void probe(void* ctx, int, int stage) {
    auto* log = static_cast<StageLog*>(ctx);
    // Stages are entered in block order, so the n-th entry of a stage belongs to block n.
    const int n = log->entries[stage].fetch_add(1);
    if (n != log->lastBlock[stage] + 1) log->outOfOrder.fetch_add(1);
    log->lastBlock[stage] = n;
    if (stage == 10 && n == log->failAtEntry.load()) throw std::runtime_error("pass failed");
}

class LowLatencyFailure : public ::testing::TestWithParam<int> {};

TEST_P(LowLatencyFailure, FailedWorkerIsRestartedAndOrderHolds) {
    const int threads = GetParam();
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
    auto fw = std::make_unique<Framework>();
    StageLog log;
    log.failAtEntry.store(7);
    fw->stageProbe = &probe;
    fw->stageProbeContext = &log;
    fw->StartLowLatency(chain.get(), threads);
    const int hop = 128;
    const int blocks = 60;
    const int delay = (threads - 1) * hop;
    const LowLatencyFrameSettings f = frame_of(hop);
    std::vector<float> in(2 * hop);
    std::vector<float> out;
    for (int k = 0; k < blocks; ++k) {
        for (int i = 0; i < hop; ++i) in[i] = in[hop + i] = float(k * hop + i + 1);
        const int read = fw->FeedBlockLowLatency(in.data(), nullptr, hop, f);
        ASSERT_GE(read, 0);
        for (int i = 0; i < hop; ++i)
            out.push_back(k * hop < delay ? 0.0f : fw->RingLowLatency(3)[2 * ((read + i) % kLowLatencyRingFrames)]);
    }
    int failures = 0;
    for (int w = 0; w < threads; ++w) failures += fw->WorkerFailuresLowLatency(w);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(log.outOfOrder.load(), 0);
    // Blocks after the failed one run their stages again: every later stage saw them all.
    EXPECT_GE(log.entries[34].load(), blocks - threads - 1);
    const int failed = 7;
    for (int n = delay; n < blocks * hop - delay; ++n) {
        const int block = (n - delay) / hop;
        if (block == failed) continue;  // its output is whatever the worker held before
        ASSERT_EQ(out[n], float(n - delay + 1)) << "frame " << n;
    }
    fw.reset();
    chain.reset();
}

INSTANTIATE_TEST_SUITE_P(Workers, LowLatencyFailure, ::testing::Values(1, 2, 3));

}  // namespace

namespace {

// The output passes share their blocks across workers, so they are a waited stage: every block
// enters them, and in block order (the wait lets a block in only after its predecessor has moved
// on to the last stage).
class LowLatencyOutputStage : public ::testing::TestWithParam<int> {};

TEST_P(LowLatencyOutputStage, WaitedOneBlockAtATimeInOrder) {
    const int threads = GetParam();
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
    auto fw = std::make_unique<Framework>();
    StageLog log;
    fw->stageProbe = &probe;
    fw->stageProbeContext = &log;
    fw->StartLowLatency(chain.get(), threads);
    const int hop = 64;
    const LowLatencyFrameSettings f = frame_of(hop);
    std::vector<float> in(2 * hop, 0.25f);
    for (int k = 0; k < 40; ++k) ASSERT_GE(fw->FeedBlockLowLatency(in.data(), nullptr, hop, f), 0);
    fw.reset();
    EXPECT_GT(log.entries[30].load(), 0);
    EXPECT_EQ(log.entries[30].load(), log.entries[29].load());
    EXPECT_EQ(log.entries[30].load(), log.entries[34].load());
    EXPECT_EQ(log.outOfOrder.load(), 0);
    chain.reset();
}

INSTANTIATE_TEST_SUITE_P(Workers, LowLatencyOutputStage, ::testing::Values(1, 3));

}  // namespace

namespace {

// Every slot of the rotation has its block set (and job thread) when the path starts, before
// any block: no pass builds blocks on the audio path.
TEST(LowLatencyStart, EverySlotHasItsBlockSetBeforeTheFirstBlock) {
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        Rig rig(threads);
        for (int w = 0; w < kLowLatencyWorkers; ++w)
            EXPECT_EQ(rig.chain->WorkerSetCreated(w), w < std::max(threads, 1)) << "slot " << w;
    }
}

// The chain's output delay has every page of its lines mapped when the path starts: at the
// path's hop of a few samples its write position enters a new page every few dozen passes, and
// each first write was a page fault on that pass.
TEST(LowLatencyStart, TheOutputDelayLinesAreMappedBeforeTheFirstBlock) {
    const auto resident = [](const ChannelDelay<true>& d) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> in(ChannelDelay<true>::kLineBytes / page);
        if (mincore(d.lines[0], ChannelDelay<true>::kLineBytes, in.data()) != 0) return size_t(0);
        return size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return (c & 1) != 0; }));
    };
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
    const ChannelDelay<true>* d = chain->blocks.outputDelay;
    ASSERT_TRUE(d && d->lines[0]);
    const size_t pages = ChannelDelay<true>::kLineBytes / size_t(sysconf(_SC_PAGESIZE));
    EXPECT_LT(resident(*d), pages / 2) << "a chain that is only built maps few of them";
    std::unique_ptr<Framework> fw{new Framework()};
    fw->StartLowLatency(chain.get(), 1);
    EXPECT_EQ(resident(*d), pages);
    fw.reset();
    chain.reset();
}

// Where channel 1's band jobs run, by frame: on the worker itself up to the inline frame (the
// job thread is never posted; the block counts channel 1 as run by its caller), on the job
// thread beyond it. The processed frames are the same either way (the blocks' own tests and
// the output-comparing tests).
TEST(LowLatencyJobs, ChannelOneRunsOnTheWorkerUpToTheInlineFrame) {
    init_fft_specs();
    struct Case {
        int order;
        bool inlined;
    };
    for (const Case k : {Case{7, true}, Case{8, true}, Case{9, false}}) {
        SCOPED_TRACE(k.order);
        {
            auto settings = std::make_unique<AudioSubchainSettings>();
            settings->SetDefaults(true);
            auto chain = std::make_unique<ProcessingChain>();
            chain->Create(nullptr, 1, 0, settings.get(), nullptr, nullptr);
            auto fw = std::make_unique<Framework>();
            fw->lowLatencySwitches.multiband.multiband1 = 1;
            fw->StartLowLatency(chain.get(), 1);
            const int frame = 1 << k.order;
            LowLatencyFrameSettings f;
            f.fftOrder = k.order;
            f.inputFrame = f.frame = f.frame2 = frame;
            f.inputOverlap = f.overlap = f.overlap2 = frame - frame / 4;
            f.mode = 1;
            std::vector<float> in(size_t(2) * frame);
            uint32_t seed = 5;
            for (float& x : in) x = float(int((seed = seed * 1664525u + 1013904223u) >> 17) - 16384);
            for (int b = 0; b < 8; ++b) ASSERT_GE(fw->FeedBlockLowLatency(in.data(), nullptr, frame, f), 0);
            fw->StopLowLatency();
            Multiband3* m = chain->blocks.multibandCompressor1;
            ASSERT_NE(m, nullptr);
            const ChainJob& job = chain->Job(0, 1);
            if (k.inlined) {
                EXPECT_GT(m->jobFallbacks.load(), 0);
                EXPECT_EQ(job.jobCode.load(), 0) << "nothing was posted to the job thread";
            } else {
                EXPECT_EQ(m->jobFallbacks.load(), 0);
                EXPECT_EQ(job.jobCode.load() / 10 * 10, m->jobCodeBase);
            }
            fw.reset();
            chain.reset();
        }
    }
    release_fft_specs();
}

}  // namespace
