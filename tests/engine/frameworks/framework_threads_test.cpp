#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/frameworks/framework_threads.h"
#include "support/test_labels.h"

namespace {

std::atomic<bool> g_ended{false};

void* slow_thread(void*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    g_ended.store(true);
    return nullptr;
}

// A framework is freed right after its threads are joined; a worker that outlasts the join's
// budget (a starved machine, a long block) must still have ended when the join returns.
ORLAVEX_LABELS("threads");
TEST(FrameworkJoin, AThreadPastTheBudgetIsWaitedFor) {
    g_ended.store(false);
    pthread_t t{};
    ASSERT_EQ(pthread_create(&t, nullptr, slow_thread, nullptr), 0);
    framework_join_thread(t, 10);
    EXPECT_TRUE(g_ended.load());
    EXPECT_EQ(t, pthread_t{});
}

TEST(FrameworkJoin, AZeroHandleIsLeftAlone) {
    pthread_t t{};
    framework_join_thread(t, 10);
    EXPECT_EQ(t, pthread_t{});
}

}  // namespace
