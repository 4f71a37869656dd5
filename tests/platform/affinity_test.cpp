#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "platform/thread_registry.h"
#include "support/test_support.h"
#include "thread_test_support.h"

namespace {

using testsupport::count_occurrences;
using threadtest::LoopThread;
using threadtest::wait_until;

cpu_set_t affinity_of(pthread_t h) {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(h, sizeof set, &set);
    return set;
}

// The CPUs this process may use among 0..31 (a container may offer fewer).
cpu_set_t usable_low_cpus() {
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t low;
    CPU_ZERO(&low);
    for (int i = 0; i < 32; ++i)
        if (CPU_ISSET(i, &all)) CPU_SET(i, &low);
    return low;
}

int first_usable_cpu() {
    cpu_set_t low = usable_low_cpus();
    for (int i = 0; i < 32; ++i)
        if (CPU_ISSET(i, &low)) return i;
    return -1;
}

TEST(Affinity, AllCpusOnANeverRestrictedThreadMakesNoChange) {
    LoopThread t("Free");
    t.Start(kPriorityUnchanged);
    const cpu_set_t before = affinity_of(t.Handle());
    bool restricted = false;
    apply_cpu_affinity(t.Handle(), CpuAffinitySetting{CpuAffinitySetting::kAll, 0}, restricted);
    EXPECT_FALSE(restricted);
    const cpu_set_t after = affinity_of(t.Handle());
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(Affinity, SingleCpuThenAllCpusGivesTheLowCpus) {
    const int cpu = first_usable_cpu();
    if (cpu < 0) GTEST_SKIP() << "no usable CPU below 32";
    LoopThread t("Pinned");
    t.Start(kPriorityUnchanged);
    bool restricted = false;
    apply_cpu_affinity(t.Handle(), CpuAffinitySetting{cpu, 0}, restricted);
    EXPECT_TRUE(restricted);
    cpu_set_t set = affinity_of(t.Handle());
    EXPECT_EQ(CPU_COUNT(&set), 1);
    EXPECT_TRUE(CPU_ISSET(cpu, &set));

    apply_cpu_affinity(t.Handle(), CpuAffinitySetting{CpuAffinitySetting::kAll, 0}, restricted);
    EXPECT_TRUE(restricted);
    set = affinity_of(t.Handle());
    cpu_set_t low = usable_low_cpus();
    EXPECT_TRUE(CPU_EQUAL(&set, &low));
}

TEST(Affinity, ExplicitMask) {
    const int cpu = first_usable_cpu();
    if (cpu < 0) GTEST_SKIP() << "no usable CPU below 32";
    LoopThread t("Masked");
    t.Start(kPriorityUnchanged);
    bool restricted = false;
    apply_cpu_affinity(t.Handle(), CpuAffinitySetting{CpuAffinitySetting::kMask, 1ull << cpu}, restricted);
    const cpu_set_t set = affinity_of(t.Handle());
    EXPECT_EQ(CPU_COUNT(&set), 1);
    EXPECT_TRUE(CPU_ISSET(cpu, &set));
}

// Choices that name no usable CPU fail like any other affinity change: one line per process,
// every failure counted, the thread keeps its CPUs.
TEST(Affinity, ChoicesWithoutACpuAreReportedOnce) {
    LoopThread t("Nowhere");
    t.Start(kPriorityUnchanged);
    const cpu_set_t before = affinity_of(t.Handle());
    const int32_t count_before = thread_warnings.affinity.count.load();
    testing::internal::CaptureStderr();
    bool restricted = false;
    for (int32_t choice : {40, 64, 1000, -3}) apply_cpu_affinity(t.Handle(), CpuAffinitySetting{choice, 0}, restricted);
    set_thread_affinity(t.Handle(), 0xF00000000ull, restricted);  // no bit among 0..31
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_occurrences(err, "Setting CPU affinity failed, mask 0x0, error 0x16.\n"), count_before == 0 ? 1 : 0);
    EXPECT_EQ(count_occurrences(err, "\n"), count_before == 0 ? 1 : 0);
    EXPECT_EQ(thread_warnings.affinity.count.load(), count_before + 5);
    EXPECT_TRUE(restricted);
    const cpu_set_t after = affinity_of(t.Handle());
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(Affinity, ThreadAppliesItsSettingFromItsBody) {
    const int cpu = first_usable_cpu();
    if (cpu < 0) GTEST_SKIP() << "no usable CPU below 32";
    CpuAffinitySetting setting{cpu, 0};
    LoopThread t("SelfPinned");
    t.SetAffinity(&setting);
    t.Start(kPriorityUnchanged);
    const int passes = t.passes.load();
    wait_until([&] { return t.passes.load() > passes + 1; });  // a full pass after Start
    const cpu_set_t set = affinity_of(t.Handle());
    EXPECT_EQ(CPU_COUNT(&set), 1);
    EXPECT_TRUE(CPU_ISSET(cpu, &set));
    t.Stop();
    EXPECT_TRUE(t.Restricted());
}

}  // namespace
