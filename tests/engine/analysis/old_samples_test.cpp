/*
 * Exercises a ring of float samples first from one thread and then from several at once. Push
 * stores at the write index and wraps at the end, while a ReadGuard pins the current array for one
 * numbered reader slot as long as the guard lives. Growing takes two steps: RequestGrow leaves the
 * length as it was, and CompleteGrow switches to the larger array and returns true only when no
 * guard still holds the old one. A completion that returned false must therefore be called again
 * after that guard is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "support/test_labels.h"

namespace {

// One constructor call with its expected results. The length is an eighth of the nominal rate, or
// a sixteenth when flag is set, plus 28672 samples: 44100 / 8 drops its fraction to 5512, and
// 48000 / 16 gives 3000.
struct LengthCase {
    const char* name;
    int kind;  // 0 fixed long, 1 by rate, 2 base rate
    bool flag;
    int rate;
    int nominal;
    int length;
};

TEST(OldSamples, LengthsOfEveryConstructor) {
    const LengthCase cases[] = {
        {"long", 0, false, 0, 768000, 96000 + 28672},
        {"long short", 0, true, 0, 768000, 48000 + 28672},
        {"19200", 1, false, 19200, 19200, 2400 + 28672},
        {"19200 quarter", 1, true, 19200, 19200, 1200 + 28672},
        {"44100", 1, false, 44100, 44100, 5512 + 28672},
        {"48000 quarter", 1, true, 48000, 48000, 3000 + 28672},
        {"192000", 1, false, 192000, 192000, 52672},
        {"192000 quarter", 1, true, 192000, 192000, 12000 + 28672},
        {"base", 2, false, 0, 48000, 6000 + 28672},
    };
    for (const auto& c : cases) {
        // Kind 2 uses neither rate nor flag, so the values in its row only fill the fields.
        OldSamples* r = c.kind == 0   ? new OldSamples(nullptr, nullptr, c.flag)
                        : c.kind == 1 ? new OldSamples(nullptr, nullptr, c.rate, c.flag)
                                      : new OldSamples(nullptr, nullptr);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->Length(), c.length) << c.name;
        EXPECT_EQ(r->ArraySize(), c.length) << c.name;
        EXPECT_EQ(r->NominalRate(), c.nominal) << c.name;
        // The object itself must start on a 64-byte boundary, which an ordinary heap allocation
        // does not promise.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 64, 0u) << c.name;
        EXPECT_FALSE(r->GrowPending()) << c.name;
        EXPECT_FALSE(r->HasPrevious()) << c.name;
        EXPECT_EQ(r->factor, 1) << c.name;
        EXPECT_EQ(r->workingRate.load(), 0.0f) << c.name;
        EXPECT_EQ(r->scopeMarkA[30].load(), -1) << c.name;
        EXPECT_EQ(r->scopeEnd[0].load(), 0) << c.name;
        delete r;
    }
}

TEST(OldSamples, NewRingReadsFillValueEverywhere) {
    OldSamples r(nullptr, nullptr, 192000, false);
    OldSamples::ReadGuard g(r, 0);
    ASSERT_EQ(g.length(), 52672);
    uint32_t bits = 0;
    float first = g.At(0);
    // Copying the bytes exposes the exact bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &first, 4);
    EXPECT_EQ(bits, 0x2D2FEBFFu);
    for (int i = 0; i < g.length(); ++i) ASSERT_EQ(g.At(i), 1e-11f) << i;
}

// The tables sample at half steps: taper[i] is sin((i + 0.5) * pi / 64), so entries 0 and 63
// mirror each other. The crossfade pair uses steps of pi / 256 and covers a quarter wave in 128
// entries.
TEST(OldSamples, WindowTables) {
    OldSamples r(nullptr, nullptr);
    EXPECT_NEAR(r.taper[0], std::sin(0.5 * M_PI / 64), 1e-7);
    EXPECT_NEAR(r.taper[31], std::sin(31.5 * M_PI / 64), 1e-7);
    EXPECT_FLOAT_EQ(r.taper[0], r.taper[63]);
    EXPECT_NEAR(r.crossfadeSin[127], std::sin(127.5 * M_PI / 256), 1e-7);
    EXPECT_NEAR(r.crossfadeCos[0], std::cos(0.5 * M_PI / 256), 1e-7);
}

TEST(OldSamples, PushWrapsAtLengthAndHoldDropsStores) {
    OldSamples r(nullptr, nullptr);
    const int len = r.Length();
    // Stops one short of the end, so the next push fills the last position and brings the index
    // back to 0.
    for (int i = 0; i < len - 1; ++i) r.Push(static_cast<float>(i));
    EXPECT_EQ(r.WriteIndex(), len - 1);
    EXPECT_EQ(r.WrapCount(), 0);
    r.Push(5.0f);
    EXPECT_EQ(r.WriteIndex(), 0);
    EXPECT_EQ(r.WrapCount(), 1);
    r.SetHold(true);
    // A held push loses its value but still moves the index from 0 to 1, so later samples keep
    // their place in time.
    r.Push(77.0f);
    r.SetHold(false);
    EXPECT_EQ(r.WriteIndex(), 1);
    OldSamples::ReadGuard g(r, 3);
    EXPECT_EQ(g.At(0), 0.0f);  // the held push left the old sample
    EXPECT_EQ(g.At(len - 1), 5.0f);
    EXPECT_EQ(r.scopeReaders[3].load(), 1);
}

TEST(OldSamples, GrowKeepsHistoryAndFillsTheRest) {
    OldSamples r(nullptr, nullptr);
    const int len = r.Length();
    for (int i = 0; i < 1000; ++i) r.Push(static_cast<float>(i + 1));
    ASSERT_TRUE(r.RequestGrow(100000));
    EXPECT_TRUE(r.GrowPending());
    EXPECT_EQ(r.Length(), len);  // the length changes at the completion
    EXPECT_FALSE(r.RequestGrow(200000));  // a second request while one is pending changes nothing
    EXPECT_EQ(r.PendingLength(), 100000 + 28672);
    EXPECT_TRUE(r.CompleteGrow());
    EXPECT_FALSE(r.GrowPending());
    EXPECT_FALSE(r.HasPrevious());
    EXPECT_EQ(r.Length(), 100000 + 28672);
    OldSamples::ReadGuard g(r, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(g.At(i), static_cast<float>(i + 1));
    // The untouched part of the old array must arrive as fill, and so must the added part, here
    // positions 34672 to 128671.
    for (int i = 1000; i < len; ++i) ASSERT_EQ(g.At(i), 1e-11f);
    for (int i = len; i < g.length(); ++i) ASSERT_EQ(g.At(i), 1e-11f);
}

TEST(OldSamples, GrowRefusesCountsBeyondAnArray) {
    OldSamples r(nullptr, nullptr);
    // Adding the 28672 margin to this count would overflow an int. Either refusal must leave no
    // grow pending.
    EXPECT_FALSE(r.RequestGrow(0x7FFFFFFF));
    EXPECT_FALSE(r.RequestGrow(-5));
    EXPECT_FALSE(r.GrowPending());
    // Already rounded down to a multiple of 16; another 16 on top would overflow.
    EXPECT_EQ(History::GrowCountFor(0x7FFFFFFF), 0x7FFFFFF0);
}

TEST(OldSamples, CompletionWaitsForReaderOfPreviousArray) {
    OldSamples r(nullptr, nullptr);
    r.Push(3.0f);
    // Kept on the heap so that the test can end this read between two completions.
    auto* guard = new OldSamples::ReadGuard(r, 1);
    const float* held = guard->samples();
    ASSERT_TRUE(r.RequestGrow(50000));
    // Returns false although the switch has happened: the old array stays as the previous one
    // until slot 1 lets go.
    EXPECT_FALSE(r.CompleteGrow());  // the reader still holds the old array
    EXPECT_TRUE(r.GrowPending());
    EXPECT_TRUE(r.HasPrevious());
    EXPECT_EQ(guard->At(0), 3.0f);  // still readable (ASan would catch a freed array)
    EXPECT_EQ(held[0], 3.0f);
    // A reader that arrives after the switch reads the new array and does not hold up the free.
    OldSamples::ReadGuard late(r, 2);
    EXPECT_EQ(late.At(0), 3.0f);
    EXPECT_NE(late.samples(), held);
    EXPECT_FALSE(r.CompleteGrow());
    delete guard;
    EXPECT_TRUE(r.CompleteGrow());
    EXPECT_FALSE(r.HasPrevious());
    EXPECT_EQ(r.Length(), 50000 + 28672);
    EXPECT_EQ(late.At(0), 3.0f);
}

// The count is cut to a multiple of 16 and then raised by 16, so 111 gives 96 + 16 = 112, while
// 112 itself moves on to 128.
TEST(History, GrowCountRoundsDown) {
    EXPECT_EQ(History::GrowCountFor(100), 112);
    EXPECT_EQ(History::GrowCountFor(96), 112);
    EXPECT_EQ(History::GrowCountFor(111), 112);
    EXPECT_EQ(History::GrowCountFor(112), 128);
}

// A writer pushes and several readers read while the collect side keeps growing the ring and
// a reading side completes the grows. Freed memory under a reader shows up under ASan; the
// unsynchronised accesses of a wrong protocol show up under TSan.
ORLAVEX_LABELS("threads");
TEST(OldSamplesStress, GrowWhileReadersRead) {
    OldSamples r(nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::thread writer([&] {
        float v = 0.0f;
        while (!stop.load()) {
            // A float stops growing at 16777216 when 1 is added, so the values stay finite however
            // long the writer runs.
            for (int i = 0; i < 256; ++i) r.Push(v += 1.0f);
        }
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            double sum = 0.0;
            while (!stop.load()) {
                // Each thread has its own slot, and the guard stays open across the yield, so
                // completions can meet a reader in the middle of a read.
                OldSamples::ReadGuard g(r, t);
                const int n = g.length();
                for (int i = 0; i < n; i += 97) sum += g.At(i);
                reads.fetch_add(1);
                std::this_thread::yield();
            }
            // Using the sum also keeps the reads from being optimised away.
            EXPECT_TRUE(std::isfinite(sum));
        });
    }
    std::thread completer([&] {
        while (!stop.load()) {
            r.CompleteGrow();
            std::this_thread::yield();
        }
    });
    // A grow is refused while the previous one is still pending, so keep asking until enough
    // went through; the deadline only bounds a machine that is badly overloaded.
    int grows = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (grows < 20 && std::chrono::steady_clock::now() < deadline) {
        // Asks for 28688 samples more than the length just read: 16 here plus the margin the ring
        // adds.
        if (r.RequestGrow(r.Length() + 16)) ++grows;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    writer.join();
    for (auto& t : readers) t.join();
    completer.join();
    // The last accepted grow may still be pending after the joins. If it is not, the call must
    // return true with nothing to do, or this loop would never end.
    while (!r.CompleteGrow()) {
    }
    EXPECT_EQ(grows, 20);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(r.ActiveReaders(), 0);
    EXPECT_FALSE(r.HasPrevious());
}

}  // namespace
