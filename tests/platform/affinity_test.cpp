/*
 * Pins running threads through apply_cpu_affinity and set_thread_affinity, then asks the system
 * which CPUs each thread really has. The `restricted` flag goes by reference from call to call: it
 * starts false, turns true with the first restriction asked for, and stays true afterwards.
 * Expected sets come from the calling thread's own affinity, cut to CPUs 0 to 31, so the tests
 * adapt to the machine and skip where it offers too few. One test starts the executable again to
 * get a process with a narrower starting set.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/thread_registry.h"
#include "support/test_support.h"
#include "thread_test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::count_occurrences;
using threadtest::LoopThread;
using threadtest::wait_until;

// The set is cleared before the query, so a failed query leaves it empty and the checks for a
// given CPU fail.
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
    // Pid 0 means the calling thread, so this gives the CPUs of the test's own thread, not of the
    // thread under test.
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t low;
    CPU_ZERO(&low);
    for (int i = 0; i < 32; ++i)
        if (CPU_ISSET(i, &all)) CPU_SET(i, &low);
    return low;
}

// Gives the lowest usable CPU, or -1 when none lies below 32, which callers turn into a skip.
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
    // The flag tells that the thread was restricted at some time, not that it still is: going back
    // to all CPUs leaves it set.
    EXPECT_TRUE(restricted);
    set = affinity_of(t.Handle());
    cpu_set_t low = usable_low_cpus();
    EXPECT_TRUE(CPU_EQUAL(&set, &low));
}

// A process started on fewer CPUs (taskset, a container's CPU set) keeps to them: "all CPUs"
// after a pin gives the thread the process's CPUs back, not every CPU of the machine. The test
// starts its own executable again on one CPU and checks there; the child part pins a thread to a
// CPU outside that set first (a named CPU is taken as named).
TEST(Affinity, AllCpusKeepsTheCpusTheProcessStartedWith) {
    // The variable is added to the child's environment further down. This branch has to come first
    // and return, or the child would go on to start a child of its own.
    if (const char* child = std::getenv("ORLAVEX_AFFINITY_START_CPU")) {
        const int start = std::atoi(child);
        const int other = std::atoi(std::getenv("ORLAVEX_AFFINITY_OTHER_CPU"));
        LoopThread t("Narrow");
        t.Start(kPriorityUnchanged);
        bool restricted = false;
        apply_cpu_affinity(t.Handle(), CpuAffinitySetting{other, 0}, restricted);
        cpu_set_t set = affinity_of(t.Handle());
        // The pin must really have moved the thread off the starting CPU, otherwise finding it
        // there after "all CPUs" would prove nothing.
        ASSERT_TRUE(CPU_ISSET(other, &set));
        apply_cpu_affinity(t.Handle(), CpuAffinitySetting{CpuAffinitySetting::kAll, 0}, restricted);
        set = affinity_of(t.Handle());
        EXPECT_EQ(CPU_COUNT(&set), 1);
        EXPECT_TRUE(CPU_ISSET(start, &set));
        return;
    }
    const cpu_set_t low = usable_low_cpus();
    std::vector<int> cpus;
    for (int i = 0; i < 32; ++i)
        if (CPU_ISSET(i, &low)) cpus.push_back(i);
    if (cpus.size() < 2) GTEST_SKIP() << "needs two usable CPUs below 32";
    // With at least two entries the last and the first differ: usable CPUs 0 to 3 give start 3 and
    // other 0, and the child's thread should go to CPU 0 and then back to CPU 3 alone.
    const int start = cpus.back();
    const int other = cpus.front();
    // The child inherits the affinity of the thread that starts it.
    cpu_set_t own;
    CPU_ZERO(&own);
    // The whole set is saved, not just the CPUs below 32, so that restoring it gives back the
    // higher ones too.
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(start, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    env_text.push_back("ORLAVEX_AFFINITY_START_CPU=" + std::to_string(start));
    env_text.push_back("ORLAVEX_AFFINITY_OTHER_CPU=" + std::to_string(other));
    std::vector<char*> env;
    // Pointers are taken only after the last string was added: growing env_text moves its strings
    // and would leave earlier pointers dangling.
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    // The child runs this one test, so its exit status is the result of the checks in the branch
    // above.
    std::string filter = "--gtest_filter=Affinity.AllCpusKeepsTheCpusTheProcessStartedWith";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, env.data());
    // Restored before the result is asserted, because a failing ASSERT returns at once and would
    // leave the following tests on a single CPU.
    sched_setaffinity(0, sizeof own, &own);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Affinity, ExplicitMask) {
    const int cpu = first_usable_cpu();
    if (cpu < 0) GTEST_SKIP() << "no usable CPU below 32";
    LoopThread t("Masked");
    t.Start(kPriorityUnchanged);
    bool restricted = false;
    // Bit n of the mask stands for CPU n: CPU 3 gives 0x8.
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
    // The count belongs to the process and may already include failures of earlier tests, so only
    // the difference is checked.
    const int32_t count_before = thread_warnings.affinity.count.load();
    testing::internal::CaptureStderr();
    bool restricted = false;
    for (int32_t choice : {40, 64, 1000, -3}) apply_cpu_affinity(t.Handle(), CpuAffinitySetting{choice, 0}, restricted);
    set_thread_affinity(t.Handle(), 0xF00000000ull, restricted);  // no bit among 0..31
    const std::string err = testing::internal::GetCapturedStderr();
    // The line appears only for the first failure in the process, so none is expected when the
    // count was already above zero. Error 0x16 is 22, EINVAL.
    EXPECT_EQ(count_occurrences(err, "Setting CPU affinity failed, mask 0x0, error 0x16.\n"), count_before == 0 ? 1 : 0);
    EXPECT_EQ(count_occurrences(err, "\n"), count_before == 0 ? 1 : 0);
    // Four choices and one mask make five failures, each counted although at most one is printed.
    EXPECT_EQ(thread_warnings.affinity.count.load(), count_before + 5);
    EXPECT_TRUE(restricted);
    const cpu_set_t after = affinity_of(t.Handle());
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(Affinity, ThreadAppliesItsSettingFromItsBody) {
    const int cpu = first_usable_cpu();
    if (cpu < 0) GTEST_SKIP() << "no usable CPU below 32";
    // Declared before the thread, which is handed its address: locals are destroyed in reverse
    // order, so the setting outlives the thread object.
    CpuAffinitySetting setting{cpu, 0};
    LoopThread t("SelfPinned");
    t.SetAffinity(&setting);
    t.Start(kPriorityUnchanged);
    const int passes = t.passes.load();
    // Two more counts are needed because the pass under way may have begun before the reading:
    // after reading 5, the pass that brings the count to 7 began later.
    wait_until([&] { return t.passes.load() > passes + 1; });  // a full pass after Start
    const cpu_set_t set = affinity_of(t.Handle());
    EXPECT_EQ(CPU_COUNT(&set), 1);
    EXPECT_TRUE(CPU_ISSET(cpu, &set));
    t.Stop();
    EXPECT_TRUE(t.Restricted());
}

}  // namespace
