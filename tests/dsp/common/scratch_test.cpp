/*
 * Exercises a fixed pool of float buffers: single claims and releases, fixed runs of several
 * buffers ending in a guard value, and the scoped claim that gives its buffers back. Claims first
 * pop a stack of released indices and, once it is empty, take the lowest buffer not in use. A
 * refused call shows up as a line in the assert log, so most tests check both the pointers
 * returned and the exact number of log lines. Each test works in a temporary directory, which
 * keeps its log apart from the others'.
 */
#include "dsp/common/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/assert_log.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

namespace {

using testsupport::count_occurrences;

const std::string kPrefix = "Varnok Orlavex: ASSERT failed: ";

class ScratchPoolTest : public testing::Test {
protected:
    // Must stay declared before chdir, whose initialiser reads its path. Members are destroyed in
    // reverse order, so the pool and chdir go before the directory object does.
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.path()};
    std::unique_ptr<ScratchPool> pool{new ScratchPool};

    std::string Log() const { return testsupport::read_file(dir.file(kAssertLogFileName)); }
    // The prefix in front and the newline behind pin the whole message, so a longer message that
    // merely begins the same way is not counted. AllLines is the companion check that nothing else
    // was logged.
    int Lines(const std::string& message) const { return count_occurrences(Log(), kPrefix + message + "\n"); }
    int AllLines() const { return count_occurrences(Log(), "\n"); }
    float* B(int i) { return pool->Buffer(i); }

    // A snapshot of the bookkeeping, to show that a refused release changes nothing.
    struct State {
        int32_t top;
        std::vector<int32_t> stack;
        std::vector<uint8_t> in_use;
        // Compares top, every stack slot and every in-use flag. Snapshot copies the slots above
        // top too, so a refused release that wrote a stale slot would be noticed as well.
        bool operator==(const State&) const = default;
    };
    State Snapshot() const {
        return {pool->top, std::vector<int32_t>(pool->free_stack, pool->free_stack + kScratchBufferCount),
                std::vector<uint8_t>(pool->in_use, pool->in_use + kScratchBufferCount)};
    }
};

TEST_F(ScratchPoolTest, FreshPoolHandsOutBuffersInOrderThenNullWithOneLogLine) {
    ASSERT_NE(pool.get(), nullptr);
    for (int i = 0; i < kScratchBufferCount; ++i) {
        float* b = claim_ss(pool.get());
        ASSERT_EQ(b, B(i)) << "claim " << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
        // The first floats are read again at the end: a later claim, or the failing one, that
        // wrote into an earlier buffer would show there.
        b[0] = b[kScratchBufferFloats - 1] = static_cast<float>(i);  // whole buffer is ours
    }
    EXPECT_EQ(AllLines(), 0);
    // Taken as a starting value so that only the increase counts, whatever errors were recorded
    // earlier in the process.
    const int32_t before = error_count();
    EXPECT_EQ(claim_ss(pool.get()), nullptr);
    EXPECT_EQ(Log(), kPrefix + "claim_ss: result != NULL\n");
    EXPECT_EQ(error_count(), before + 1);
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "claim_ss: result != NULL");
    for (int i = 0; i < kScratchBufferCount; ++i) EXPECT_EQ(B(i)[0], static_cast<float>(i));
}

TEST_F(ScratchPoolTest, ReleasedBuffersComeBackLastInFirstOut) {
    float* a = claim_ss(pool.get());
    float* b = claim_ss(pool.get());
    float* c = claim_ss(pool.get());
    release_ss(pool.get(), a);
    EXPECT_EQ(claim_ss(pool.get()), a);  // the stack first, though nothing lower is free
    // From bottom to top the stack becomes c, a, b, hence the claims below return b, a, c.
    release_ss(pool.get(), c);
    release_ss(pool.get(), a);
    release_ss(pool.get(), b);
    EXPECT_EQ(claim_ss(pool.get()), b);
    EXPECT_EQ(claim_ss(pool.get()), a);
    EXPECT_EQ(claim_ss(pool.get()), c);
    EXPECT_EQ(claim_ss(pool.get()), B(3));  // stack empty: lowest free buffer
    EXPECT_EQ(AllLines(), 0);
}

TEST_F(ScratchPoolTest, DoubleReleaseIsReportedOnceAndHarmless) {
    float* a = claim_ss(pool.get());
    release_ss(pool.get(), a);
    const State after_first = Snapshot();
    // The first release already cleared the in-use flag, which is what gets this one refused. A
    // second push would put the index on the stack twice and hand one buffer to two owners.
    release_ss(pool.get(), a);
    EXPECT_EQ(Lines("release_ss: ss_inuse[index]"), 1);
    EXPECT_EQ(AllLines(), 1);
    EXPECT_TRUE(Snapshot() == after_first);
    // The buffer is on the free stack once: two claims give two different buffers.
    float* x = claim_ss(pool.get());
    float* y = claim_ss(pool.get());
    EXPECT_EQ(x, a);
    EXPECT_NE(y, a);
}

TEST_F(ScratchPoolTest, ForeignPointersAreReportedAndChangeNothing) {
    float* a = claim_ss(pool.get());
    // Keeps buffer 1 claimed, so the list below has a pointer into a claimed buffer as well as one
    // into a free buffer.
    claim_ss(pool.get());
    release_ss(pool.get(), a);
    const State before = Snapshot();
    float outside[4] = {};
    const std::vector<float*> foreign = {
        outside,
        B(1) + 1,                                                    // inside a claimed buffer
        B(5) + kScratchBufferFloats / 2,                             // inside a free buffer
        B(kScratchBufferCount - 1) + kScratchBufferFloats,           // just past the pool
        reinterpret_cast<float*>(reinterpret_cast<uintptr_t>(B(0)) - 4),  // just before it
        nullptr,
    };
    // Only the exact start address of a buffer is accepted; one float further in is as foreign as
    // an address outside the pool.
    for (float* p : foreign) release_ss(pool.get(), p);
    EXPECT_EQ(Lines("release_ss: index >= 0 && ss[index] == s"), static_cast<int>(foreign.size()));
    EXPECT_EQ(AllLines(), static_cast<int>(foreign.size()));
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_EQ(claim_ss(pool.get()), a);
}

TEST_F(ScratchPoolTest, OverFullStackIsReportedWithoutWritingPastIt) {
    // A full free stack can only come from releases of buffers that were never handed out
    // (a buffer taken by a big-float run and released again by hand): build that state.
    pool->top = kScratchBufferCount - 1;
    for (int i = 0; i < kScratchBufferCount; ++i) pool->free_stack[i] = i;
    // Marked in use so that the release gets past the in-use check and reaches the one for a full
    // stack. The snapshot then also requires the flag to stay set after the refusal.
    pool->in_use[5] = 1;
    const State before = Snapshot();
    release_ss(pool.get(), B(5));
    EXPECT_EQ(Lines("release_ss: ss_last_freed_index < max_ss"), 1);
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(ScratchPoolTest, ClaimedRunIsSkippedByFreshClaims) {
    float* run = claimbigf(pool.get(), 0);
    ASSERT_EQ(run, B(0));
    EXPECT_EQ(run[kBigfRunFloats - 1], kBigfGuard);
    // Run 0 covers buffers 0 to 5, so the lowest free one is 6.
    EXPECT_EQ(claim_ss(pool.get()), B(6));
    EXPECT_EQ(claim_ss(pool.get()), B(7));
    releasebigf(pool.get(), 0);
    EXPECT_EQ(claim_ss(pool.get()), B(0));
    EXPECT_EQ(AllLines(), 0);
}

TEST_F(ScratchPoolTest, StackedIndicesTakenByARunAreNotHandedOutTwice) {
    float* b0 = claim_ss(pool.get());
    float* b1 = claim_ss(pool.get());
    release_ss(pool.get(), b1);
    release_ss(pool.get(), b0);  // stack: 1, 0 (0 on top)
    float* run = claimbigf(pool.get(), 0);
    EXPECT_EQ(AllLines(), 0);
    // Both stacked indices now belong to the run; the claim must go past them.
    EXPECT_EQ(claim_ss(pool.get()), B(6));
    // The two stale entries were dropped from the stack, not just passed over; left there, they
    // could be handed out later.
    EXPECT_EQ(pool->top, -1);
    // The guard has to be intact at release, or a corruption line would spoil the count of zero
    // below.
    run[kBigfRunFloats - 1] = kBigfGuard;
    releasebigf(pool.get(), 0);
    EXPECT_EQ(claim_ss(pool.get()), B(0));
    EXPECT_EQ(claim_ss(pool.get()), B(1));
    EXPECT_EQ(AllLines(), 0);
}

class CorruptedGuard : public ScratchPoolTest, public testing::WithParamInterface<float> {};

TEST_P(CorruptedGuard, IsReportedAndTheRunIsStillReleased) {
    float* run = claimbigf(pool.get(), 1);
    ASSERT_EQ(run, B(6));
    run[kBigfRunFloats - 1] = GetParam();
    releasebigf(pool.get(), 1);
    // The text is the same for every parameter: it does not print the value found.
    EXPECT_EQ(Log(), kPrefix + "releasebigf: Data corrupted (0x4321)\n");
    for (int i = 6; i < 12; ++i) EXPECT_EQ(pool->in_use[i], 0);
}

// The neighbouring float demands an exact comparison, and -17185 is the message's 0x4321 with its
// sign flipped. NaN compares unequal to everything, itself included, so the check must count that
// as a mismatch.
INSTANTIATE_TEST_SUITE_P(Values, CorruptedGuard,
                         testing::Values(0.0f, std::nextafter(kBigfGuard, 20000.0f), -17185.0f, std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity()));

TEST_F(ScratchPoolTest, IntactGuardReleasesSilently) {
    for (int run = 0; run < kBigfRunCount; ++run) {
        float* p = claimbigf(pool.get(), run);
        ASSERT_EQ(p, B(run * kBigfRunBuffers));
        // Stops one float short of the end, where the guard sits.
        std::memset(p, 0, sizeof(float) * (kBigfRunFloats - 1));  // the whole run is writable
    }
    for (int run = kBigfRunCount - 1; run >= 0; --run) releasebigf(pool.get(), run);
    EXPECT_EQ(AllLines(), 0);
    EXPECT_EQ(claim_ss(pool.get()), B(0));
}

TEST_F(ScratchPoolTest, RunMisuseIsReported) {
    float* b7 = nullptr;
    for (int i = 0; i < 8; ++i) b7 = claim_ss(pool.get());
    ASSERT_EQ(b7, B(7));
    claimbigf(pool.get(), 1);  // buffers 6 and 7 are claimed already
    // One line per buffer already taken: run 1 spans 6 to 11, and the eight single claims hold 0
    // to 7, so 6 and 7 collide.
    EXPECT_EQ(Lines("claimbigf: in use!"), 2);
    releasebigf(pool.get(), 1);
    B(6)[kBigfRunFloats - 1] = kBigfGuard;
    releasebigf(pool.get(), 1);  // second release of the same run
    // The first release cleared all six flags, including those of the two buffers claimed singly,
    // so the second one complains six times.
    EXPECT_EQ(Lines("releasebigf: not in use!"), 6);
    EXPECT_EQ(claimbigf(pool.get(), 3), nullptr);
    EXPECT_EQ(claimbigf(pool.get(), -1), nullptr);
    releasebigf(pool.get(), 3);
    EXPECT_EQ(Lines("claimbigf: hard claiming out of pool size."), 2);
    EXPECT_EQ(Lines("releasebigf: hard releasing out of pool size."), 1);
}

TEST_F(ScratchPoolTest, ResetFreesEverything) {
    for (int i = 0; i < 10; ++i) claim_ss(pool.get());
    // Leaves index 4 on the free stack. If Reset kept it, the first claim afterwards would return
    // buffer 4 instead of 0.
    release_ss(pool.get(), B(4));
    pool->Reset();
    EXPECT_EQ(pool->top, -1);
    for (int i = 0; i < kScratchBufferCount; ++i) ASSERT_EQ(claim_ss(pool.get()), B(i));
}

}  // namespace

namespace {

// A block that needs three pool buffers: it negates its channel through them, or passes the
// channel through unchanged when the pool cannot give it all three.
struct ThreeBufferBlock {
    // The channel is written only in the last loop, after all three buffers are held, so a failed
    // claim leaves it as it came. n must not exceed the size of one pool buffer.
    bool Process(ScratchPool* pool, float* channel, int n) {
        ScratchClaim claim(pool);
        float *a, *b, *c;
        if (!claim.Take(a, b, c)) return false;
        for (int i = 0; i < n; ++i) a[i] = channel[i];
        for (int i = 0; i < n; ++i) b[i] = -a[i];
        for (int i = 0; i < n; ++i) c[i] = b[i];
        for (int i = 0; i < n; ++i) channel[i] = c[i];
        return true;
    }
};

TEST(ScratchClaimTest, FailedClaimGivesEverythingBackAndTheBlockPassesItsInput) {
    testsupport::TempDir dir;  // the failed claims are logged there
    testsupport::ScopedChdir cd(dir.path());
    struct Case {
        int taken;  // buffers claimed elsewhere before the block runs
        bool runs;
    } cases[] = {{0, true}, {91, true}, {92, false}, {93, false}, {94, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.taken);
        auto pool = std::make_unique<ScratchPool>();
        std::vector<float*> held;
        for (int i = 0; i < k.taken; ++i) held.push_back(claim_ss(pool.get()));
        // Only the flags are compared, because a successful run pushes its buffers on the free
        // stack and so changes the stack and top.
        std::vector<uint8_t> before(pool->in_use, pool->in_use + kScratchBufferCount);
        std::vector<float> channel(256);
        for (int i = 0; i < 256; ++i) channel[i] = float(i) - 100.0f;
        const auto input = channel;
        ThreeBufferBlock block;
        EXPECT_EQ(block.Process(pool.get(), channel.data(), 256), k.runs);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(channel[i], k.runs ? -input[i] : input[i]) << i;
        EXPECT_EQ(std::vector<uint8_t>(pool->in_use, pool->in_use + kScratchBufferCount), before)
            << "the pool's buffers are as the block found them";
        // Every buffer that was free is free again.
        int free = 0;
        while (claim_ss(pool.get())) ++free;
        // Counted by draining the pool until a claim returns null; with 91 taken, three claims
        // must succeed.
        EXPECT_EQ(free, kScratchBufferCount - k.taken);
    }
}

TEST(ScratchClaimTest, TakesInStepsAndRefusesANullPool) {
    auto pool = std::make_unique<ScratchPool>();
    {
        ScratchClaim claim(pool.get());
        float *a, *b;
        ASSERT_TRUE(claim.Take(a));
        ASSERT_TRUE(claim.Take(b));
        EXPECT_NE(a, b);
        EXPECT_EQ(claim.Held(), 2);
    }
    // Leaving the scope above destroyed the claim, which must have returned the buffers of both
    // Take calls.
    for (int i = 0; i < kScratchBufferCount; ++i) ASSERT_EQ(pool->in_use[i], 0) << i;
    ScratchClaim none(nullptr);
    // Starts as some non-null address, so the null seen afterwards can only have been stored by
    // Take.
    float* a = reinterpret_cast<float*>(&none);
    EXPECT_FALSE(none.Take(a));
    EXPECT_EQ(a, nullptr);
}

}  // namespace
