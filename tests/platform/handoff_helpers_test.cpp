// The thread hand-off helpers: the semaphore's counts and its timed waits on both clocks, a
// single-producer single-consumer ring moved through RingPosition with plain elements, and a
// record published by a pointer swap. The two-thread cases carry their weight under the thread
// checker: an order missing from the helpers would be a reported race on the plain elements.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/published_pointer.h"
#include "platform/semaphore.h"
#include "platform/spsc_ring.h"
#include "support/test_labels.h"

namespace {

TEST(Semaphore, ResetDrainAndTryWaitKeepTheCount) {
    Semaphore s(2);
    EXPECT_EQ(s.Value(), 2);
    EXPECT_TRUE(s.TryWait());
    EXPECT_EQ(s.Value(), 1);
    s.Reset(3);
    EXPECT_EQ(s.Value(), 3);
    s.Drain();
    EXPECT_EQ(s.Value(), 0);
    EXPECT_FALSE(s.TryWait());
    EXPECT_TRUE(s.Post());
    EXPECT_EQ(s.WaitOnce(), 0);
    EXPECT_EQ(s.Value(), 0);
}

// A deadline already past: the wait returns at once, timed out, on either clock, and takes
// nothing; with a post there it takes the post.
TEST(Semaphore, TimedWaitsOnBothClocks) {
    for (const clockid_t clock : {CLOCK_REALTIME, CLOCK_MONOTONIC}) {
        Semaphore s;
        const timespec past = semaphore_deadline_in(0, clock);
        EXPECT_EQ(s.WaitUntil(past, clock), ETIMEDOUT) << clock;
        s.Post();
        EXPECT_EQ(s.WaitUntil(past, clock), 0) << clock;
        EXPECT_EQ(s.Value(), 0) << clock;
    }
    Semaphore s;
    EXPECT_FALSE(s.WaitFor(0));
    EXPECT_FALSE(s.WaitForNanoseconds(0));
    s.Post();
    EXPECT_TRUE(s.WaitForNanoseconds(0));
}

// The deadline's nanoseconds stay below one second whatever is added.
TEST(Semaphore, DeadlinesCarryIntoSeconds) {
    for (const long ns : {0L, 999999999L, 1000000000L, 2500000000L}) {
        const timespec now = semaphore_deadline_in(0, CLOCK_MONOTONIC);
        const timespec d = semaphore_deadline_in(ns, CLOCK_MONOTONIC);
        EXPECT_GE(d.tv_nsec, 0) << ns;
        EXPECT_LT(d.tv_nsec, 1000000000L) << ns;
        const long long diff = (d.tv_sec - now.tv_sec) * 1000000000LL + (d.tv_nsec - now.tv_nsec);
        EXPECT_GE(diff, ns) << ns;
    }
}

// Every post is taken exactly once across a ping-pong of two threads; the data written before
// each post is read after its wait.
ORLAVEX_LABELS("threads");
TEST(Semaphore, PingPongHandsOverWhatWasWrittenBeforeThePost) {
    Semaphore ping, pong;
    int64_t value = 0;  // plain: the semaphores order every access
    constexpr int kRounds = 2000;
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            ping.Wait();
            value = value * 3 + 1;
            pong.Post();
        }
    });
    int64_t expected = 0;
    for (int i = 0; i < kRounds; ++i) {
        value += 7;
        expected = (expected + 7) * 3 + 1;
        ping.Post();
        pong.Wait();
        ASSERT_EQ(value, expected);
    }
    other.join();
    EXPECT_EQ(ping.Value(), 0);
    EXPECT_EQ(pong.Value(), 0);
}

// A ring of plain elements: the producer writes, then publishes its position; the consumer
// observes it, reads, then publishes its own. Every value arrives once, in order.
ORLAVEX_LABELS("threads");
TEST(RingPosition, MovesEveryValueOnceInOrder) {
    constexpr uint32_t kSize = 64;  // a power of two: positions wrap by masking
    constexpr uint32_t kValues = 200000;
    uint32_t ring[kSize] = {};
    RingPosition<uint32_t> write, read;
    std::thread producer([&] {
        for (uint32_t v = 0; v < kValues; ++v) {
            const uint32_t w = write.Peek();
            while (w - read.Observe() == kSize) std::this_thread::yield();
            ring[w % kSize] = v * 2654435761u;
            write.Publish(w + 1);
        }
    });
    uint32_t bad = 0;
    for (uint32_t v = 0; v < kValues;) {
        const uint32_t r = read.Peek();
        const uint32_t w = write.Observe();
        if (w == r) {
            std::this_thread::yield();
            continue;
        }
        for (uint32_t i = r; i != w; ++i, ++v)
            if (ring[i % kSize] != v * 2654435761u) ++bad;
        read.Publish(w);
    }
    producer.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(write.Observe(), kValues);
    EXPECT_EQ(read.Observe(), kValues);
}

// Records built whole and published by a swap: a reader that gets a record sees both of its
// fields as written, and the retired record comes back through Exchange.
ORLAVEX_LABELS("threads");
TEST(PublishedPointer, AReaderSeesTheRecordAsItWasBuilt) {
    struct Record {
        int64_t a = 0;
        int64_t b = 0;
    };
    constexpr int kRecords = 4000;
    static Record records[kRecords];
    PublishedPointer<Record> current;
    std::thread publisher([&] {
        for (int i = 0; i < kRecords; ++i) {
            records[i].a = i;
            records[i].b = -3 * int64_t{i};
            current.Publish(&records[i]);
        }
    });
    int torn = 0;
    for (int seen = -1; seen < kRecords - 1;) {
        const Record* r = current.Get();
        if (!r) continue;
        if (r->b != -3 * r->a) ++torn;
        seen = static_cast<int>(r->a);
    }
    publisher.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(current.Exchange(nullptr), &records[kRecords - 1]);
    EXPECT_EQ(current.Peek(), nullptr);
}

}  // namespace
