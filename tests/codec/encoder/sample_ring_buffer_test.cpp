#include "codec/encoder/sample_ring_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "support/transport_rig.h"
#include "support/test_labels.h"

namespace {

using transportrig::LogCapture;

// A numbered record of the size of an input record of the encoding loop; every field follows
// from the number, so a torn or stale copy shows.
struct Record {
    uint64_t number;
    float values[5];
    uint32_t check;
};
Record record(uint64_t n) {
    Record r{n, {}, uint32_t(n * 2654435761u)};
    for (int i = 0; i < 5; ++i) r.values[i] = float(n % 1000003) + float(i);
    return r;
}
bool same(const Record& a, const Record& b) {
    if (a.number != b.number || a.check != b.check) return false;
    for (int i = 0; i < 5; ++i)
        if (a.values[i] != b.values[i]) return false;
    return true;
}

std::vector<float> ramp(size_t n, float from) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

ORLAVEX_LABELS("threads");
TEST(SampleRingBuffer, CutWriteStoresTheFreeSpaceAndSaysSo) {
    QuillexCore core(176400, 1764);
    LogCapture log(core);
    SampleRingBuffer<float, 16> ring(&core, "Test.Ring");
    EXPECT_EQ(ring.Write(ramp(13, 0).data(), 13), 13u);
    EXPECT_EQ(ring.Write(ramp(10, 100).data(), 10), 3u);
    EXPECT_EQ(ring.Held(), 16u);
    EXPECT_EQ(ring.Free(), 0u);
    EXPECT_EQ(ring.Write(ramp(2, 0).data(), 2), 0u);
    ASSERT_TRUE(log.WaitFor("Buffer too full: cannot write 10 samples @ Test.Ring (writing 3)"));
    ASSERT_TRUE(log.WaitFor("Buffer too full: cannot write 2 samples @ Test.Ring (writing 0)"));
    std::vector<float> out(16);
    EXPECT_EQ(ring.Read(out.data(), 100), 16u);
    std::vector<float> expected = ramp(13, 0);
    for (float v : {100.0f, 101.0f, 102.0f}) expected.push_back(v);
    EXPECT_EQ(out, expected);
    for (const auto& [level, text] : log.Lines()) EXPECT_EQ(level, QuillLogger::kError) << text;
}

ORLAVEX_LABELS("threads");
TEST(SampleRingBuffer, ShortSlidingReadClearsTheRestAndSaysSo) {
    QuillexCore core(176400, 1764);
    LogCapture log(core);
    SampleRingBuffer<float, 16> ring(&core, "Test.Ring");
    ring.Write(ramp(5, 1).data(), 5);
    std::vector<float> out(8, -7.0f);
    EXPECT_EQ(ring.SlidingRead(out.data(), 8, 3), 5u);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(ring.ReadCount(), 3u);
    ASSERT_TRUE(log.WaitFor("Buffer empty, but 8 samples requested @ Test.Ring (reading 5 instead, sliding size 3)"));
    // A slide beyond what came consumes only what came.
    EXPECT_EQ(ring.SlidingRead(out.data(), 2, 9), 2u);
    EXPECT_EQ(ring.ReadCount(), 5u);
    // Reading up to nothing changes nothing.
    EXPECT_EQ(ring.Read(out.data(), 0), 0u);
    EXPECT_EQ(ring.Read(out.data(), 4), 0u);
    EXPECT_EQ(ring.ReadCount(), 5u);
}

TEST(SampleRingBuffer, ChunksCrossTheEndInOrder) {
    // Chunk sizes of the writer and the reader, against a ring of 7.
    const std::vector<std::pair<size_t, size_t>> plans = {{3, 2}, {7, 7}, {5, 6}, {1, 4}, {6, 1}};
    for (const auto& [w, r] : plans) {
        SampleRingBuffer<uint64_t, 7> ring(nullptr, "Test.Ring");
        uint64_t next = 0, expected = 0;
        std::vector<uint64_t> chunk(w), got(r);
        for (int round = 0; round < 200; ++round) {
            for (size_t i = 0; i < w; ++i) chunk[i] = next + i;
            next += ring.Write(chunk.data(), std::min<size_t>(w, ring.Free()));
            const size_t n = ring.Read(got.data(), r);
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], expected++) << w << "/" << r;
        }
        EXPECT_GT(expected, 100u) << w << "/" << r;
    }
}

ORLAVEX_LABELS("threads");
TEST(SampleRingBuffer, OverlapAddWritesAddTheTailAndCommitTheHop) {
    QuillexCore core(176400, 1764);
    LogCapture log(core);
    SampleRingBuffer<float, 10> ring(&core, "Test.Window");
    const std::vector<float> block = {1, 2, 3, 4};  // overlap 1, hop 3
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    EXPECT_EQ(ring.WriteCount(), 6u);
    std::vector<float> out(6);
    ASSERT_EQ(ring.Read(out.data(), 6), 6u);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4 + 1, 2, 3}));
    // Across the end of the ring: committed 6, positions 6 .. 9 then 0.
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    ASSERT_EQ(ring.Read(out.data(), 6), 6u);
    EXPECT_EQ(out, (std::vector<float>{4 + 1, 2, 3, 4 + 1, 2, 3}));
    EXPECT_EQ(ring.Read(out.data(), 6), 3u);
    // Room for the whole block is needed, not only for the hop: with 7 held the hop would fit.
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    EXPECT_EQ(ring.Read(out.data(), 2), 2u);
    ASSERT_TRUE(ring.OverlapAddWrite(block.data(), 4, 3));
    EXPECT_EQ(ring.Held(), 7u);
    EXPECT_FALSE(ring.OverlapAddWrite(block.data(), 4, 3));
    EXPECT_EQ(ring.WriteCount(), 24u);  // unchanged by the refused block
    ASSERT_TRUE(log.WaitFor("Buffer too full: cannot write 4 samples in sliding window @ Test.Window"));
}

TEST(SampleRingBuffer, EmptyZeroesTheCountsAndKeepsTheElements) {
    SampleRingBuffer<float, 8> ring(nullptr, "Test.Ring");
    ring.Write(ramp(6, 10).data(), 6);
    std::vector<float> out(8);
    ring.Read(out.data(), 2);
    ring.Empty();
    EXPECT_EQ(ring.WriteCount(), 0u);
    EXPECT_EQ(ring.ReadCount(), 0u);
    EXPECT_EQ(ring.Held(), 0u);
    // The elements are still there: an overlap-add onto position 0 finds the old first sample.
    const std::vector<float> block = {1, 1};
    ring.OverlapAddWrite(block.data(), 2, 1);
    ring.OverlapAddWrite(block.data(), 2, 1);
    ASSERT_EQ(ring.Read(out.data(), 8), 2u);
    EXPECT_EQ(out[0], 11.0f);
    ring.Empty();
    ring.Clear();
    ring.OverlapAddWrite(block.data(), 2, 1);
    ASSERT_EQ(ring.Read(out.data(), 8), 1u);
    EXPECT_EQ(out[0], 1.0f);
}

// The writer drops what the ring holds: the reader's next read starts after it, the counts go on
// growing and the space is the writer's again at once.
TEST(SampleRingBuffer, DroppedElementsAreSkippedByTheNextRead) {
    SampleRingBuffer<float, 8> ring(nullptr, "Test.Ring");
    ring.Write(ramp(6, 10).data(), 6);
    std::vector<float> out(8);
    ASSERT_EQ(ring.Read(out.data(), 2), 2u);
    ring.DropHeld();
    EXPECT_EQ(ring.Held(), 0u);
    EXPECT_EQ(ring.Write(ramp(8, 20).data(), 8), 8u);  // the dropped four are free space
    EXPECT_EQ(ring.Held(), 8u);
    ASSERT_EQ(ring.Read(out.data(), 8), 8u);
    EXPECT_EQ(out, ramp(8, 20));
    EXPECT_EQ(ring.WriteCount(), 14u);
    EXPECT_EQ(ring.ReadCount(), 14u);
    // Dropping an empty ring changes nothing.
    ring.DropHeld();
    EXPECT_EQ(ring.Write(ramp(1, 30).data(), 1), 1u);
    ASSERT_EQ(ring.Read(out.data(), 8), 1u);
    EXPECT_EQ(out[0], 30.0f);
}

// A writer thread drops what the ring holds every few writes while a reader thread reads: every
// record the reader takes is whole and later than the one before, a run of records is skipped only
// up to a drop (the reader goes on from the first record written after one), and the last record
// written arrives. (Zeroing the counts from the writer's side, as Empty does, lets the reader's
// count land anywhere among the records written after it.)
ORLAVEX_LABELS("threads");
TEST(SampleRingBuffer, DropsWhileTheReaderReadsSkipOnlyTheDroppedRecords) {
    using Ring = SampleRingBuffer<Record, 4096>;
    auto ring = std::make_unique<Ring>(nullptr, "Test.Records");
    const uint64_t count = 300000;
    std::atomic<bool> done{false};
    std::vector<uint64_t> drops;  // the number of the first record written after each drop
    std::thread writer([&] {
        std::vector<Record> chunk(700);
        uint64_t next = 0, step = 0;
        while (next < count) {
            const uint64_t want = std::min<uint64_t>({1 + (step * 7919) % 700, count - next, ring->Free()});
            if (step++ % 5 == 4) {
                ring->DropHeld();
                drops.push_back(next);
            }
            if (want == 0) {
                std::this_thread::yield();
                continue;
            }
            for (uint64_t i = 0; i < want; ++i) chunk[i] = record(next + i);
            next += ring->Write(chunk.data(), want);
        }
        done.store(true);
    });
    std::vector<Record> got(512);
    std::vector<uint64_t> landings;  // the records taken after a skipped run
    uint64_t expected = 0;
    bool failed = false;
    for (uint64_t step = 0; !failed;) {
        const bool finished = done.load();
        const size_t n = ring->Read(got.data(), 1 + (step++ * 104729) % got.size());
        for (size_t i = 0; i < n && !failed; ++i) {
            if (!same(got[i], record(got[i].number)) || got[i].number < expected) {
                ADD_FAILURE() << "record " << got[i].number << " where " << expected << " or later was due";
                failed = true;
            }
            if (got[i].number != expected) landings.push_back(got[i].number);
            expected = got[i].number + 1;
        }
        if (n == 0 && finished) break;
        if (n == 0) std::this_thread::yield();
    }
    writer.join();
    EXPECT_EQ(expected, count);
    EXPECT_EQ(ring->Held(), 0u);
    for (uint64_t landing : landings)
        EXPECT_TRUE(std::binary_search(drops.begin(), drops.end(), landing)) << "skipped up to " << landing;
}

TEST(SampleRingBuffer, LongNamesAreCut) {
    const std::string name(200, 'n');
    SampleRingBuffer<float, 4> ring(nullptr, name.c_str());
    EXPECT_EQ(std::string(ring.Name()), name.substr(0, SampleRingBuffer<float, 4>::kNameChars - 1));
}

// A writer thread and a reader thread pass count numbered records through a ring of the encoding
// loop's size, in chunk sizes that keep moving against the ring's end.
void pass_records(uint64_t count) {
    using Ring = SampleRingBuffer<Record, 192000>;
    auto ring = std::make_unique<Ring>(nullptr, "Test.Records");
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        std::vector<Record> chunk(5000);
        uint64_t next = 0;
        uint64_t step = 0;
        while (next < count && !failed.load(std::memory_order_relaxed)) {
            const uint64_t want = std::min<uint64_t>({1 + (step++ * 7919) % 5000, count - next, ring->Free()});
            if (want == 0) {
                std::this_thread::yield();
                continue;
            }
            for (uint64_t i = 0; i < want; ++i) chunk[i] = record(next + i);
            next += ring->Write(chunk.data(), want);
        }
    });
    std::vector<Record> got(4096);
    uint64_t expected = 0;
    uint64_t step = 0;
    while (expected < count && !failed) {
        const size_t n = ring->Read(got.data(), 1 + (step++ * 104729) % got.size());
        if (n == 0) std::this_thread::yield();
        for (size_t i = 0; i < n; ++i)
            if (!same(got[i], record(expected++))) {
                ADD_FAILURE() << "record " << expected - 1 << " came as " << got[i].number;
                failed = true;
                break;
            }
    }
    writer.join();
    EXPECT_EQ(expected, count);
    EXPECT_EQ(ring->Held(), 0u);
    EXPECT_EQ(ring->WriteCount(), count);
}

ORLAVEX_LABELS("threads");
TEST(SampleRingBuffer, WriterAndReaderThreadsPassAMillionRecords) { pass_records(1000000); }

ORLAVEX_LABELS("long");
TEST(SampleRingBufferLong, WriterAndReaderThreadsPassAHundredMillionRecords) { pass_records(100000000); }

}  // namespace
