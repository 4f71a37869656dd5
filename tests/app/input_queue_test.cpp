// The input queue between one writer and the two workers: a stalled worker never loses a
// sample, both readers are respected, long blocks are split.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/input_queue.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

namespace {

// Holds a worker inside its call until opened.
class Gate {
public:
    // Holds only later calls of Pass; a worker already through it goes on.
    void Close() {
        std::lock_guard<std::mutex> l(m);
        open = false;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> l(m);
            open = true;
        }
        cv.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> l(m);
        // The predicate is tested before sleeping, so an open gate costs no wait and a spurious
        // wakeup does not let the worker through.
        cv.wait(l, [&] { return open; });
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
};

struct Block {
    int frames, channels, rate;
    bool has_second;
};

// Stands in for the engine and keeps what both workers deliver. Each processing callback passes
// its gate before it takes m; the other way round, a held worker would keep the lock, and
// MainCount or LowLatencyCount would block the test. Once Stop has returned, the tests read the
// vectors without the lock.
class RecordingClient : public InputQueueClient {
public:
    bool QueueHasEngine() override { return true; }
    void ProcessQueuedBlock(float* samples, int frames, int channels, int rate, float* second) override {
        main_gate.Pass();
        std::lock_guard<std::mutex> l(m);
        blocks.push_back({frames, channels, rate, second != nullptr});
        main.insert(main.end(), samples, samples + frames * channels);
        if (second) seconds.insert(seconds.end(), second, second + frames * channels);
    }
    void ProcessLowLatencySample(bool, float sample, float, float rate) override {
        low_latency_gate.Pass();
        std::lock_guard<std::mutex> l(m);
        low_latency.push_back(sample);
        last_rate = rate;
    }
    void DropPendingMain(int positions) override { dropped += positions; }
    // Differs from the 48000 that the tests queue, so last_rate shows which rate the low-latency
    // worker passes on.
    float QueueInputRate() override { return 44100.0f; }
    const CpuAffinitySetting* MainWorkerAffinity() override { return nullptr; }
    const CpuAffinitySetting* LowLatencyWorkerAffinity() override { return nullptr; }

    size_t MainCount() {
        std::lock_guard<std::mutex> l(m);
        return main.size();
    }
    size_t LowLatencyCount() {
        std::lock_guard<std::mutex> l(m);
        return low_latency.size();
    }

    Gate main_gate, low_latency_gate;
    std::mutex m;
    std::vector<Block> blocks;
    std::vector<float> main, seconds, low_latency;
    float last_rate = 0;
    std::atomic<int> dropped{0};
};

using testsupport::wait_until;

// Samples numbered from start (exact in float below 2^24).
std::vector<float> counting(int start, int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(start + i);
    return v;
}

// Expects 0, 1, 2 and so on, so a lost, repeated or swapped sample shows up at its index. FAIL
// leaves the function at the first mismatch, which keeps a shifted run from reporting each later
// sample.
void expect_counting(const std::vector<float>& v, size_t n) {
    ASSERT_EQ(v.size(), n);
    for (size_t i = 0; i < n; ++i)
        if (v[i] != static_cast<float>(i)) FAIL() << "sample " << i << " is " << v[i];
}

// Queue returns true for a stopped queue, and one that was never started counts as stopped.
TEST(InputQueue, StoppedQueueRefusesAndReportsStop) {
    InputQueue q;
    const std::vector<float> s(64, 1.0f);
    EXPECT_TRUE(q.Queue(s.data(), 32, 2, 48000, nullptr, false));
}

// The gate closes before the first block, so the 300000 samples cannot drain. The first timeout
// proves that the writer is waiting; only then is the error text read and the gate opened. The
// counting values then show that neither the wait nor the wrap lost anything.
ORLAVEX_LABELS("threads");
TEST(InputQueue, StalledWorkerBlocksTheWriterWithTimeoutTextAndLosesNothing) {
    RecordingClient client;
    InputQueue q;
    q.Start(&client, false);
    client.main_gate.Close();
    clear_last_error();
    // Blocks of 15000 stereo frames: the ring holds eight of them while the worker is held,
    // the ninth must wait; the tenth wraps past the ring's end.
    constexpr int kBlock = 30000;
    constexpr int kBlocks = 10;
    std::atomic<int> queued{0};
    std::thread writer([&] {
        for (int b = 0; b < kBlocks; ++b) {
            const auto s = counting(b * kBlock, kBlock);
            EXPECT_FALSE(q.Queue(s.data(), kBlock / 2, 2, 48000, nullptr, false));
            queued.fetch_add(1);
        }
    });
    ASSERT_TRUE(wait_until([&] { return q.SpaceTimeouts() >= 1; }));
    EXPECT_LT(queued.load(), kBlocks);
    char text[1024];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, InputQueue::kTimeoutText);
    client.main_gate.Open();
    writer.join();
    ASSERT_TRUE(wait_until([&] { return client.MainCount() == size_t(kBlock) * kBlocks; }));
    q.Stop();
    expect_counting(client.main, size_t(kBlock) * kBlocks);
    ASSERT_EQ(client.blocks.size(), size_t(kBlocks));
    for (const Block& b : client.blocks) {
        EXPECT_EQ(b.frames, kBlock / 2);
        EXPECT_EQ(b.channels, 2);
        EXPECT_EQ(b.rate, 48000);
        EXPECT_FALSE(b.has_second);
    }
}

// Nine blocks are 294912 samples. The main worker stays free, so the writer waits because of the
// held low-latency one. That worker hands over single samples, hence a count in samples and not in
// frames.
ORLAVEX_LABELS("threads");
TEST(InputQueue, WriterWaitsForTheLowLatencyReaderToo) {
    RecordingClient client;
    InputQueue q;
    q.Start(&client, true);
    ASSERT_TRUE(q.HasLowLatencyWorker());
    client.low_latency_gate.Close();
    constexpr int kBlock = 32768;
    constexpr int kBlocks = 9;  // more than the ring holds
    std::thread writer([&] {
        for (int b = 0; b < kBlocks; ++b) {
            const auto s = counting(b * kBlock, kBlock);
            q.Queue(s.data(), kBlock / 2, 2, 48000, nullptr, true);
        }
    });
    // The processing worker runs freely; the writer still waits for the held reader.
    ASSERT_TRUE(wait_until([&] { return q.SpaceTimeouts() >= 1; }));
    client.low_latency_gate.Open();
    writer.join();
    ASSERT_TRUE(wait_until([&] { return client.LowLatencyCount() == size_t(kBlock) * kBlocks; }));
    ASSERT_TRUE(wait_until([&] { return client.MainCount() == size_t(kBlock) * kBlocks; }));
    q.Stop();
    expect_counting(client.low_latency, size_t(kBlock) * kBlocks);
    expect_counting(client.main, size_t(kBlock) * kBlocks);
    EXPECT_EQ(client.last_rate, 44100.0f);
}

// The split falls at 32768 samples: 40000 stereo frames become 16384, 16384 and 7232, and 32769
// mono frames become 32768 and 1. The mono numbers go on from 80000, so main must form one
// unbroken run over both calls.
ORLAVEX_LABELS("threads");
TEST(InputQueue, LongBlocksAreSplitIntoWholeFrames) {
    RecordingClient client;
    InputQueue q;
    q.Start(&client, false);
    const auto stereo = counting(0, 80000);  // 40000 frames
    const auto side = counting(0, 80000);
    EXPECT_FALSE(q.Queue(stereo.data(), 40000, 2, 96000, side.data(), false));
    ASSERT_TRUE(wait_until([&] { return client.MainCount() == 80000u; }));
    const auto mono = counting(80000, 32769);
    EXPECT_FALSE(q.Queue(mono.data(), 32769, 1, 48000, nullptr, false));
    ASSERT_TRUE(wait_until([&] { return client.MainCount() == 80000u + 32769u; }));
    q.Stop();
    expect_counting(client.main, 80000u + 32769u);
    expect_counting(client.seconds, 80000u);
    ASSERT_EQ(client.blocks.size(), 5u);
    EXPECT_EQ(client.blocks[0].frames, 16384);
    EXPECT_EQ(client.blocks[1].frames, 16384);
    EXPECT_EQ(client.blocks[2].frames, 40000 - 2 * 16384);
    EXPECT_TRUE(client.blocks[2].has_second);
    EXPECT_EQ(client.blocks[3].frames, 32768);
    EXPECT_EQ(client.blocks[4].frames, 1);
    EXPECT_EQ(client.blocks[4].channels, 1);
}

// Counts are in frames, 200 stereo samples giving 100, and taking them sets both back to 0.
// Starting m and l at -1 shows that the first take writes them.
ORLAVEX_LABELS("threads");
TEST(InputQueue, QueuedCountsAreFramesSinceTheLastTake) {
    RecordingClient client;
    InputQueue q;
    q.Start(&client, true);
    int m = -1, l = -1;
    ASSERT_TRUE(q.TakeQueuedCounts(m, l));
    EXPECT_EQ(m, 0);
    EXPECT_EQ(l, 0);
    const auto s = counting(0, 200);
    q.Queue(s.data(), 100, 2, 48000, nullptr, true);
    ASSERT_TRUE(q.TakeQueuedCounts(m, l));
    EXPECT_EQ(m, 100);
    EXPECT_EQ(l, 100);
    ASSERT_TRUE(q.TakeQueuedCounts(m, l));
    EXPECT_EQ(m, 0);
    EXPECT_EQ(l, 0);
    q.WaitForProcessing();
    EXPECT_EQ(q.PendingMain(), 0);
    EXPECT_EQ(q.PendingLowLatency(), 0);
    q.Stop();
}

ORLAVEX_LABELS("threads");
TEST(InputQueue, FlushDropsWhatIsQueued) {
    RecordingClient client;
    InputQueue q;
    q.Start(&client, false);
    client.main_gate.Close();
    const auto s = counting(0, 1000);
    q.Queue(s.data(), 500, 2, 48000, nullptr, false);  // taken by the worker, which is held
    ASSERT_TRUE(wait_until([&] { return q.PendingMain() == 1000; }));
    // PendingMain does not tell whether the worker has already taken the block, so the pause gives
    // it time to reach the gate.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.Queue(s.data(), 300, 2, 48000, nullptr, false);
    // This thread is inside Flush while the worker is held, so another one has to open the gate.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        client.main_gate.Open();
    });
    EXPECT_TRUE(q.Flush(5000));
    opener.join();
    q.WaitForProcessing();
    q.Stop();
    // Each sample is either processed or dropped: 1000 from the first block and 600 from the
    // second make 1600. The second block was still queued, so at least its 600 must be dropped.
    EXPECT_EQ(client.dropped.load() + static_cast<int>(client.MainCount()), 1600);
    EXPECT_GE(client.dropped.load(), 600);
}

ORLAVEX_LABELS("threads");
TEST(InputQueue, StopReleasesAWaitingWriter) {
    RecordingClient client;
    InputQueue q;
    q.Start(&client, false);
    client.main_gate.Close();
    std::atomic<bool> stopped_seen{false};
    std::thread writer([&] {
        const auto s = counting(0, 32768);
        for (int b = 0; b < 12 && !stopped_seen; ++b)
            if (q.Queue(s.data(), 16384, 2, 48000, nullptr, false)) stopped_seen = true;
    });
    // Seven blocks of 32768 make 229376 and meet this, so the ring is nearly full and the writer
    // is waiting or close to it.
    ASSERT_TRUE(wait_until([&] { return q.PendingMain() > 200000; }));
    // Stop gets its own thread because this one must still open the gate for the held worker. The
    // writer learns of the stop when Queue returns true.
    std::thread stopper([&] { q.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    client.main_gate.Open();
    stopper.join();
    writer.join();
    EXPECT_TRUE(stopped_seen.load());
}

}  // namespace
