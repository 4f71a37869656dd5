// The counting hand-off: counts taken in units, waiters released by posts and by the abort.
#include "codec/transport/counting_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/test_support.h"

namespace {

TEST(CountingSemaphore, CountsInUnits) {
    CountingSemaphore s;
    s.Init();
    s.Post(3);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_TRUE(s.Wait(2));
    EXPECT_EQ(s.Count(), 1);
    s.Post(5);
    s.Reset();
    EXPECT_EQ(s.Count(), 0);
    s.Abort();
    EXPECT_FALSE(s.Wait(1));
    s.Post(2);
    EXPECT_FALSE(s.Wait(1));  // aborted for good until Init
    s.Init();
    EXPECT_EQ(s.Count(), 0);
    s.Post(1);
    EXPECT_TRUE(s.Wait(1));
}

// A waiter for two units stays until the second arrives; the abort releases every waiter at once.
ORLAVEX_LABELS("threads");
TEST(CountingSemaphore, WaitersReleasedByPostAndAbort) {
    CountingSemaphore s;
    s.Init();
    std::atomic<int> taken{0}, refused{0};
    std::thread two([&] { (s.Wait(2) ? taken : refused)++; });
    ASSERT_TRUE(testsupport::wait_until([&] { return s.Waiters() == 1; }));
    s.Post(1);
    EXPECT_EQ(taken.load(), 0);
    s.Post(1);
    two.join();
    EXPECT_EQ(taken.load(), 1);
    EXPECT_EQ(s.Count(), 0);
    std::thread a([&] { (s.Wait(1) ? taken : refused)++; });
    std::thread b([&] { (s.Wait(3) ? taken : refused)++; });
    ASSERT_TRUE(testsupport::wait_until([&] { return s.Waiters() == 2; }));
    s.Abort();
    a.join();
    b.join();
    EXPECT_EQ(refused.load(), 2);
    EXPECT_EQ(s.Waiters(), 0);
}

}  // namespace
