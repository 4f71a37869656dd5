// Meter-history records of the analysis block: empty state, wrap, and the reader's collection.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/analysis/analysis_block.h"
#include "support/test_labels.h"

namespace {

// Checks the meter-history records of a heap-allocated block: what Init clears, how the circular
// write index wraps, and what readers get back. Append advances a record's write index; Collect
// returns how many entries are new to one reader slot, gives each column's extreme over them and
// moves that slot's own position. The last test lets one writer and two readers share a record,
// each reader with its own slot.
TEST(AnalysisBlock, InitEmptiesEveryRecordAndLeavesHeaderAndTail) {
    std::unique_ptr<AnalysisBlock> a(new AnalysisBlock());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.get()) % 64, 0u);
    // Dirty everything, then Init.
    a->header.frameDivisor = 77;
    a->tail.pendingFrames = 300;
    for (auto& r : a->records) {
        std::memset(r.history, 0x55, sizeof r.history);
        r.writeIndex.Move(9);
        r.readPositions[30].Move(4);
        r.entryInterval = 0.5f;
        r.displayValue = 3.0f;
        r.flag = 1;
    }
    a->Init();
    for (const auto& r : a->records) {
        for (const auto& h : r.history)
            for (float v : h) ASSERT_EQ(v, 0.0f);
        EXPECT_EQ(r.writeIndex.Observe(), 0);
        for (const auto& p : r.readPositions) EXPECT_EQ(p.Observe(), 0);
        EXPECT_EQ(r.entryInterval.load(), 0.0f);
        EXPECT_EQ(r.displayValue.load(), -1.0f);
        EXPECT_EQ(r.flag.load(), 0);
    }
    EXPECT_EQ(a->header.frameDivisor, 77);
    EXPECT_EQ(a->tail.pendingFrames.load(), 300);
    a->ResetHeaderAndTail();
    EXPECT_EQ(a->header.sampleRate, -1.0f);
    EXPECT_EQ(a->tail.pendingFrames.load(), 0);
    EXPECT_EQ(a->tail.running[0][1], 2.0f);
}

TEST(AnalysisBlock, WriteIndexWrapsAfter1500AndReadersCollect) {
    std::unique_ptr<AnalysisBlock> a(new AnalysisBlock());
    a->Init();
    MeterHistory& r = a->records[85];
    float out[4] = {};
    EXPECT_EQ(r.Collect(0, true, out), 0);
    for (int i = 0; i < 10; ++i) r.Append(static_cast<float>(i), -static_cast<float>(i), 0.0f, 0.0f, 0.01f);
    // With true the columns come back as maxima over the new entries, with false as minima. Column
    // B runs from 0 down to -9, so slot 0 sees 0 there and slot 1 sees -9.
    EXPECT_EQ(r.Collect(0, true, out), 10);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(r.Collect(1, false, out), 10);  // slots read independently
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -9.0f);
    EXPECT_EQ(r.Collect(0, true, out), 0);  // nothing new for slot 0
    for (int i = 10; i < 1500; ++i) r.Append(static_cast<float>(i % 100), 0.0f, 0.0f, 0.0f, 0.01f);
    // 10 + 1490 appends make exactly 1500, which brings the index back to 0.
    EXPECT_EQ(r.writeIndex.Observe(), 0);
    // A slot that has not read for more than 1500 entries covers only the last 1500.
    r.Collect(2, true, out);
    for (int i = 0; i < 1700; ++i) r.Append(i == 1650 ? 500.0f : 1.0f, 0.0f, 0.0f, 0.0f, 0.01f);
    EXPECT_EQ(r.writeIndex.Observe(), 200);
    EXPECT_EQ(r.Collect(2, true, out), 200);  // 1700 mod 1500 entries seen as new
    // Negative interval: the newest entry only.
    r.Append(7.0f, 8.0f, 9.0f, 10.0f, -1.0f);
    // Slot 3 has never collected, so 201 entries lie between its position and the write index, yet
    // the interval of -1 cuts the answer to one.
    EXPECT_EQ(r.Collect(3, true, out), 1);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[3], 10.0f);
}

ORLAVEX_LABELS("threads");
TEST(AnalysisBlock, OneWriterManyReadersWithoutLocks) {
    std::unique_ptr<AnalysisBlock> a(new AnalysisBlock());
    a->Init();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) a->records[3].Append(1.0f, 2.0f, 3.0f, 4.0f, 0.02f);
        stop = true;
    });
    std::thread readers[2];
    for (int s = 0; s < 2; ++s)
        readers[s] = std::thread([&, s] {
            float out[4];
            // The writer raises stop after its last append, which is what ends this loop; the main
            // thread can therefore join the writer first and the readers after it.
            while (!stop.load())
                if (a->records[3].Collect(s, true, out) > 0 && (out[0] != 1.0f || out[2] != 3.0f)) bad.fetch_add(1);
        });
    writer.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
