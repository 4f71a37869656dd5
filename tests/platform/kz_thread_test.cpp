/*
 * Starts real threads and checks what the priority, registration, start, stop and join calls did
 * to them, mostly through the kernel's own view of the thread. A test body publishes its kernel
 * thread id in an atomic, and the test thread hands that id to nice_of and policy_of. Where two
 * threads must take turns, an atomic step or flag polled with wait_until sets the order. The
 * registry that leads from a pthread handle to a kernel id is shared by the process, as are the
 * flags for warnings that print once, so tests read such state before they judge the output.
 * Real-time cases probe for permission first and skip without it.
 */
#include "platform/kz_thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/thread_failure.h"
#include "support/test_support.h"
#include "thread_test_support.h"

namespace {

using testsupport::count_occurrences;
using threadtest::LoopThread;
using threadtest::nice_of;
using threadtest::policy_of;
using threadtest::wait_until;

// The return type turns the local buffer into a std::string, so the text outlives the array it was
// read into.
std::string last_error() {
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    return text;
}

// ---- priority codes ------------------------------------------------------------------------

struct CodeCase {
    // Unsigned, so that codes with the top bit set can stand in the table without a narrowing
    // error; the test casts to the int32_t that the decoder takes.
    uint32_t code;
    PriorityRequest::Kind kind;
    int policy;
    int priority;
    // Compared for Nice rows alone; the 0 in the RealTime rows is a filler.
    int nice;
};

class PriorityCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(PriorityCodes, DecodeAsDocumented) {
    const CodeCase c = GetParam();
    const PriorityRequest r = decode_priority_code(static_cast<int32_t>(c.code));
    EXPECT_EQ(r.kind, c.kind);
    // For an unchanged request the other fields are not looked at, so the decoder is free to leave
    // anything in them.
    if (c.kind == PriorityRequest::Kind::Unchanged) return;
    EXPECT_EQ(r.policy, c.policy);
    EXPECT_EQ(r.priority, c.priority);
    if (c.kind == PriorityRequest::Kind::Nice) {
        EXPECT_EQ(r.nice, c.nice);
    }
}

using K = PriorityRequest::Kind;
// A small positive code is a FIFO priority as it stands. With the top bit set, bits 8-15 give the
// policy and the low byte the level. 0x8000010A has policy 1 (SCHED_FIFO) and 0x0A, so priority
// 10. For policies without a real-time priority the low byte is the nice level plus 20: 0x8000031B
// has policy 3 (SCHED_BATCH) and 0x1B = 27, so nice 7, and 0x80000000 gives 0 - 20 = -20.
INSTANTIATE_TEST_SUITE_P(
    Table, PriorityCodes,
    testing::Values(CodeCase{0, K::Unchanged, 0, 0, 0},              //
                    CodeCase{7, K::RealTime, SCHED_FIFO, 7, 0},      // audio workers
                    CodeCase{9, K::RealTime, SCHED_FIFO, 9, 0},      // collect thread
                    CodeCase{13, K::RealTime, SCHED_FIFO, 13, 0},    //
                    CodeCase{0x80000014u, K::Nice, SCHED_OTHER, 0, 0},
                    CodeCase{0x80000019u, K::Nice, SCHED_OTHER, 0, 5},
                    CodeCase{0x8000001Eu, K::Nice, SCHED_OTHER, 0, 10},
                    CodeCase{0x80000023u, K::Nice, SCHED_OTHER, 0, 15},
                    CodeCase{0x8000010Au, K::RealTime, SCHED_FIFO, 10, 0},
                    CodeCase{0x80000232u, K::RealTime, SCHED_RR, 50, 0},
                    CodeCase{0x8000031Bu, K::Nice, SCHED_BATCH, 0, 7},
                    CodeCase{0x80000519u, K::Nice, SCHED_IDLE, 0, 5},
                    CodeCase{0x80000000u, K::Nice, SCHED_OTHER, 0, -20},
                    CodeCase{0xFFFF0019u, K::Nice, SCHED_OTHER, 0, 5},  // bits 16-30 ignored
                    CodeCase{0x807F0119u, K::RealTime, SCHED_FIFO, 25, 0}));

// Ties the named constants to the decoder: a change to either one that shifts a level fails here.
// The parameterised tests run under the name Table/PriorityCodes, so this plain test can share the
// suite name.
TEST(PriorityCodes, NamedCodes) {
    EXPECT_EQ(decode_priority_code(kPriorityNice0).nice, 0);
    EXPECT_EQ(decode_priority_code(kPriorityNice5).nice, 5);
    EXPECT_EQ(decode_priority_code(kPriorityNice10).nice, 10);
    EXPECT_EQ(decode_priority_code(kPriorityNice15).nice, 15);
}

// ---- nice levels ---------------------------------------------------------------------------

class NiceCode : public testing::TestWithParam<std::pair<int32_t, int>> {};

// The level is checked by the published kernel id, and thread_kernel_id must lead from the handle
// to that same id. Stop then has to clear both the handle and the applied flag, so that the object
// shows nothing of the finished run.
ORLAVEX_LABELS("threads");
TEST_P(NiceCode, StartedThreadShowsTheNiceLevel) {
    const auto [code, nice] = GetParam();
    LoopThread t("NiceThread");
    t.Start(code);
    // A zero handle means that no thread runs, and the checks below would then look at nothing.
    ASSERT_NE(t.Handle(), 0u);
    EXPECT_TRUE(t.PriorityApplied());
    const pid_t tid = t.tid.load();
    ASSERT_NE(tid, 0);  // registered, so its id was published before Start returned
    EXPECT_EQ(nice_of(tid), nice);
    EXPECT_EQ(policy_of(tid), SCHED_OTHER);
    EXPECT_EQ(thread_kernel_id(t.Handle()), tid);
    t.Stop();
    EXPECT_EQ(t.Handle(), 0u);
    EXPECT_FALSE(t.PriorityApplied());
}

INSTANTIATE_TEST_SUITE_P(Levels, NiceCode,
                         testing::Values(std::make_pair(kPriorityNice5, 5), std::make_pair(kPriorityNice10, 10),
                                         std::make_pair(kPriorityNice15, 15)));

// StartNoWait returns without waiting for the thread: a body that never registers itself still
// runs registered, with its level, because the thread applied both before the body began (Start
// would wait a second for it and print the time-out).
ORLAVEX_LABELS("threads");
TEST(NiceCodes, StartNoWaitLeavesRegistrationAndLevelToTheThread) {
    LoopThread t("NoWaitThread", /*register_first=*/false);
    testing::internal::CaptureStderr();
    t.StartNoWait(kPriorityNice15);
    ASSERT_NE(t.Handle(), 0u);
    // Nothing says that the body has begun when StartNoWait returns, so the id has to be polled
    // for; a direct read could still give 0.
    wait_until([&] { return t.tid.load() != 0; });
    const pid_t tid = t.tid.load();
    EXPECT_TRUE(t.PriorityApplied());
    EXPECT_EQ(nice_of(tid), 15);
    EXPECT_EQ(thread_kernel_id(t.Handle()), tid);
    // The thread is stopped before the capture is read, so the empty text covers its whole run and
    // not just its beginning.
    t.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(t.PriorityApplied());
    // A later blocking start applies its own code again.
    LoopThread u("NoWaitThen");
    // Stop may arrive before this first thread has got anywhere, so nothing of that run is
    // checked. What counts is that its level 5 does not stick to the object when the next start
    // asks for 10.
    u.StartNoWait(kPriorityNice5);
    u.Stop();
    u.Start(kPriorityNice10);
    EXPECT_EQ(nice_of(u.tid.load()), 10);
}

// Linux keeps a nice value for SCHED_BATCH threads too, so one code has to bring about both
// changes, and a policy switch that lost the level would show here.
ORLAVEX_LABELS("threads");
TEST(NiceCodes, BatchPolicyThenNice) {
    LoopThread t("BatchThread");
    t.Start(static_cast<int32_t>(0x8000031Bu));  // SCHED_BATCH, nice +7
    const pid_t tid = t.tid.load();
    EXPECT_EQ(policy_of(tid), SCHED_BATCH);
    EXPECT_EQ(nice_of(tid), 7);
}

// The levels go upwards, from the inherited one to 10 and then 15. That order matters, because an
// unprivileged process may raise a nice value but in general may not lower it again.
ORLAVEX_LABELS("threads");
TEST(NiceCodes, SetPriorityLaterChangesTheLevel) {
    LoopThread t("LaterNice");
    t.Start(kPriorityUnchanged);
    t.SetPriority(kPriorityNice10, true);
    EXPECT_EQ(nice_of(t.tid.load()), 10);
    t.SetPriority(kPriorityNice15, false);
    EXPECT_EQ(nice_of(t.tid.load()), 15);
}

ORLAVEX_LABELS("threads");
TEST(NiceCodes, CodeZeroChangesNothingAndPrintsNothing) {
    // Read and not taken to be 0, since the tests may themselves be run at a raised nice level.
    const int own_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    LoopThread t("Unchanged");
    testing::internal::CaptureStderr();
    t.Start(kPriorityUnchanged);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(nice_of(t.tid.load()), own_nice);  // inherited from the starting thread
    EXPECT_EQ(policy_of(t.tid.load()), SCHED_OTHER);
    // The flag is true although code 0 set nothing: it tells that the start has dealt with the
    // priority, not that a level changed.
    EXPECT_TRUE(t.PriorityApplied());
}

// A thread outside the registry: a nice code from another thread cannot find its kernel id;
// from the thread itself it can.
ORLAVEX_LABELS("threads");
TEST(NiceCodes, UnregisteredHandleIsReportedAndTheThreadCanSetItsOwnLevel) {
    // The steps in order: 1, the thread has published its id; 2, the checks from outside are done;
    // 3, the thread has set its own level; 4, it may end. It must stay alive until 4, because its
    // nice value is read through its kernel id.
    std::atomic<int> step{0};
    std::atomic<pid_t> tid{0};
    std::thread other([&] {
        tid.store(gettid());
        step.store(1);
        wait_until([&] { return step.load() == 2; });
        set_thread_priority(pthread_self(), kPriorityNice10);
        step.store(3);
        wait_until([&] { return step.load() == 4; });
    });
    wait_until([&] { return step.load() == 1; });
    const pthread_t h = other.native_handle();
    const int nice_before = nice_of(tid.load());
    testing::internal::CaptureStderr();
    EXPECT_EQ(thread_kernel_id(h), 0);
    set_thread_priority(h, kPriorityNice5);
    const std::string err = testing::internal::GetCapturedStderr();
    // One message comes from the direct thread_kernel_id call and one from set_thread_priority,
    // which needs the same id to set a nice level.
    EXPECT_EQ(count_occurrences(
                  err, "Programming error: Thread not found in list of threads, LinuxThreadAllowNice call missing?\n"),
              2);
    EXPECT_EQ(nice_of(tid.load()), nice_before);
    step.store(2);
    wait_until([&] { return step.load() == 3; });
    EXPECT_EQ(nice_of(tid.load()), 10);
    step.store(4);
    other.join();
}

// ---- real-time priority --------------------------------------------------------------------

// Whether this process may give a thread SCHED_FIFO, tried on a scratch thread; refused in
// thread-checked builds, where the platform applies no real-time priority.
int fifo_result() {
    if (!kRealTimePriorities) return EPERM;
    int result = -1;
    std::thread probe([&] {
        sched_param p{};
        p.sched_priority = 1;
        // pthread_setschedparam returns its error number directly and leaves errno out of it, so 0
        // means permitted and EPERM refused. Only the scratch thread changes its policy, so the
        // caller keeps its own.
        result = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    });
    // The join orders the probe's write to result before the read in the return.
    probe.join();
    return result;
}

// Codes 7 and 9 are plain FIFO priorities. The empty stderr shows that no refusal was reported,
// and the last wait shows that both loops still make progress under the new policy.
ORLAVEX_LABELS("realtime threads");
TEST(RealTime, FifoPriorityIsAppliedWhenPermitted) {
    if (fifo_result() != 0) GTEST_SKIP() << "no real-time scheduling for this process";
    LoopThread a("RtWorker");
    LoopThread b("RtCollect");
    testing::internal::CaptureStderr();
    a.Start(7);
    b.Start(9);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    sched_param p{};
    EXPECT_EQ(policy_of(a.tid.load()), SCHED_FIFO);
    // On Linux this call accepts a thread id, so it reads the parameters of that one thread and
    // not of the process.
    sched_getparam(a.tid.load(), &p);
    EXPECT_EQ(p.sched_priority, 7);
    EXPECT_EQ(policy_of(b.tid.load()), SCHED_FIFO);
    sched_getparam(b.tid.load(), &p);
    EXPECT_EQ(p.sched_priority, 9);
    wait_until([&] { return a.passes.load() > 2 && b.passes.load() > 2; });
}

// Takes away this process's right to real-time scheduling (the capability and the resource
// limit); false when that is not possible.
bool drop_realtime_permission() {
    // Version 3 of the capability interface spreads the 64-bit sets over two 32-bit structs, hence
    // the array of two. The 0 stands for the calling thread. CAP_SYS_NICE is bit 23, so it lies in
    // the first struct.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    if (syscall(SYS_capset, &header, data) != 0) return false;
    // Both rights have to go: even without the capability, a non-zero RLIMIT_RTPRIO would still
    // allow FIFO priorities up to that limit.
    rlimit limit{0, 0};
    if (setrlimit(RLIMIT_RTPRIO, &limit) != 0) return false;
    // The outcome is tried out and not assumed; any result other than EPERM counts as not taken
    // away.
    return fifo_result() == EPERM;
}

// Exit codes by which the child tells the parent how it went. kChildNoRefusal makes the parent
// skip the test, while the other non-zero codes fail it and show what the child printed.
enum ChildResult { kChildPassed = 0, kChildNoRefusal = 2, kChildWrongMessages = 3, kChildNotRunning = 4, kChildPolicy = 5 };

// Runs in a child process without real-time permission: two threads with codes 7 and 9.
int refused_priority_child(const std::string& stderr_path) {
    // This comes before any thread is started: capabilities belong to each thread, and a new
    // thread inherits them from its creator, so both workers start without the right.
    if (!drop_realtime_permission()) return kChildNoRefusal;
    // The printed-once flag came along with the fork. If a test in the parent had already caused
    // the warning, this child prints nothing, and the expected count below is 0 instead of 1.
    const bool printed_before = priority_warning_printed(PriorityWarning::Permission);
    const int fd = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now leads to the file, which the child reads back for its own check and the
    // parent reads for its failure message.
    if (fd < 0 || dup2(fd, 2) < 0) return kChildNoRefusal;
    LoopThread a("RtWorker");
    LoopThread b("RtCollect");
    a.Start(7);
    b.Start(9);
    wait_until([&] { return a.passes.load() > 2 && b.passes.load() > 2; });
    // A refused priority still counts as dealt with, so the flag must be true here even though the
    // threads stay at SCHED_OTHER.
    if (!a.PriorityApplied() || !b.PriorityApplied()) return kChildNotRunning;
    if (policy_of(a.tid.load()) != SCHED_OTHER || policy_of(b.tid.load()) != SCHED_OTHER) return kChildPolicy;
    a.Stop();
    b.Stop();
    const std::string err = testsupport::read_file(stderr_path);
    const std::string warning = "\nWarning: Cannot set realtime priority, run with sudo for realtime control.\n";
    const int expected = printed_before ? 0 : 1;
    // The size is compared as well as the count, so that no other text slips by: with one warning
    // expected the file must hold exactly that text, and with none it must be empty.
    if (count_occurrences(err, warning) != expected || err.size() != expected * warning.size())
        return kChildWrongMessages;
    return kChildPassed;
}

// Giving up the permission would outlast the test and make the later FIFO tests skip, so it
// happens in a forked child. The parent judges by the child's exit code.
ORLAVEX_LABELS("realtime");
TEST(RealTime, RefusedPriorityIsPrintedOnceAndThreadsRun) {
    if (!kRealTimePriorities) GTEST_SKIP() << "real-time priorities are not applied in this build";
    testsupport::TempDir dir;
    const std::string path = dir.file("stderr.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
    // parent, and the child never gets back into the test runner.
    if (child == 0) _exit(refused_priority_child(path));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal ended the child; there would be no exit code to read then.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kChildNoRefusal) GTEST_SKIP() << "real-time permission cannot be taken away here";
    EXPECT_EQ(WEXITSTATUS(status), kChildPassed) << "child output:\n" << testsupport::read_file(path);
}

// FIFO priority 0 is outside the policy's range: the scheduler rejects it as an unknown policy;
// the message comes once however often it happens, and the thread carries on.
ORLAVEX_LABELS("realtime threads");
TEST(RealTime, RejectedPolicyIsPrintedOnce) {
    if (!kRealTimePriorities) GTEST_SKIP() << "real-time priorities are not applied in this build";
    const bool printed_before = priority_warning_printed(PriorityWarning::Policy);
    LoopThread t("PolicyThread");
    testing::internal::CaptureStderr();
    // Policy byte 1 is SCHED_FIFO and the low byte asks for priority 0, while Linux accepts 1 to
    // 99 for that policy.
    t.Start(static_cast<int32_t>(0x80000100u));
    t.SetPriority(static_cast<int32_t>(0x80000100u), false);
    const std::string err = testing::internal::GetCapturedStderr();
    // Start and SetPriority are both rejected, yet one line at most appears, and none if an
    // earlier test in this process already had it printed.
    EXPECT_EQ(count_occurrences(err, "Policy 1 unknown\n"), printed_before ? 0 : 1);
    EXPECT_TRUE(priority_warning_printed(PriorityWarning::Policy));
    wait_until([&] { return t.passes.load() > 2; });
    EXPECT_EQ(policy_of(t.tid.load()), SCHED_OTHER);
}

// The source has no real-time priority to give, so the copy must leave the target's nice level of
// 5 as it is and print nothing.
ORLAVEX_LABELS("realtime threads");
TEST(RealTime, CopyFromANormalThreadChangesNothing) {
    LoopThread from("From");
    LoopThread to("To");
    from.Start(kPriorityUnchanged);
    to.Start(kPriorityNice5);
    testing::internal::CaptureStderr();
    copy_thread_priority(from.Handle(), to.Handle());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(policy_of(to.tid.load()), SCHED_OTHER);
    EXPECT_EQ(nice_of(to.tid.load()), 5);
}

// The copy carries over the priority number and not the policy: the source runs round robin at 3,
// and the target ends up FIFO at 3.
ORLAVEX_LABELS("realtime threads");
TEST(RealTime, CopyGivesTheSameFifoPriority) {
    if (fifo_result() != 0) GTEST_SKIP() << "no real-time scheduling for this process";
    LoopThread from("From");
    LoopThread to("To");
    from.Start(static_cast<int32_t>(0x80000203u));  // SCHED_RR 3
    to.Start(kPriorityUnchanged);
    copy_thread_priority(from.Handle(), to.Handle());
    sched_param p{};
    sched_getparam(to.tid.load(), &p);
    EXPECT_EQ(policy_of(to.tid.load()), SCHED_FIFO);
    EXPECT_EQ(p.sched_priority, 3);
}

// Repeated copies before every hand-off: a target that already holds the source's priority is
// left alone, but every change of either thread in between is followed, checked against the
// kernel's own view of the target.
ORLAVEX_LABELS("realtime threads");
TEST(RealTime, RepeatedCopiesFollowEveryChange) {
    if (fifo_result() != 0) GTEST_SKIP() << "no real-time scheduling for this process";
    LoopThread from("From");
    LoopThread to("To");
    from.Start(4);
    to.Start(kPriorityUnchanged);
    struct Step {
        const char* what;
        bool source;  // the change goes to the source thread, else to the target
        int32_t code;  // 0: no change before the copy
        int priority;  // the target's FIFO priority after the copy
    };
    // Each row starts from the state the row before left behind. After "source raised" both
    // threads stand at 6, the next three rows disturb the target alone, and each copy must bring
    // it back to FIFO 6. In the round robin row 0x80000206 means policy 2 at priority 6, so a
    // check that compared just the numbers would wrongly leave the target alone.
    const Step steps[] = {
        {"first copy", true, 0, 4},
        {"same again", true, 0, 4},
        {"source raised", true, 6, 6},
        {"target set nice", false, kPriorityNice5, 6},
        {"target set lower FIFO", false, 2, 6},
        {"target set round robin at the same priority", false, static_cast<int32_t>(0x80000206u), 6},
        {"source lowered", true, 3, 3},
        {"same again", true, 0, 3},
    };
    for (const Step& s : steps) {
        if (s.code != 0) set_thread_priority(s.source ? from.Handle() : to.Handle(), s.code);
        copy_thread_priority(from.Handle(), to.Handle());
        sched_param p{};
        sched_getparam(to.tid.load(), &p);
        EXPECT_EQ(policy_of(to.tid.load()), SCHED_FIFO) << s.what;
        EXPECT_EQ(p.sched_priority, s.priority) << s.what;
    }
}

// ---- thread object -------------------------------------------------------------------------

class Thrower : public KZ_Thread {
public:
    Thrower() : KZ_Thread(0, "Thrower of a very long name that is cut at sixty-three characters, the rest is gone") {}
    // Stopping here joins the thread while the atomics and overrides of this class still exist;
    // once the base destructor runs they are gone.
    ~Thrower() override { Stop(); }
    void LocalThreadFunction() override {
        LinuxThreadAllowNice();
        body_tid.store(gettid());
        throw std::runtime_error("body failed");
    }
    void OnException() override { exception_tid.store(gettid()); }
    std::atomic<pid_t> body_tid{0};
    std::atomic<pid_t> exception_tid{0};
};

// A throwing body has three visible effects: the thread's name becomes the last error, OnException
// runs on the thread that threw, and the error counter stays put.
ORLAVEX_LABELS("threads");
TEST(KZThread, ThrowingBodyLeavesItsNameAndRunsOnExceptionOnItsThread) {
    clear_last_error();
    const int32_t errors = error_count();
    Thrower t;
    // The literal here has 65 characters, so the cut to 63 drops its last two and the name ends in
    // "characte".
    EXPECT_EQ(std::string(t.Name()), std::string("Thrower of a very long name that is cut at sixty-three characters").substr(0, 63));
    t.Start(kPriorityUnchanged);
    // Nothing is read before this join, since the handler may still be running until then.
    t.Stop();
    EXPECT_EQ(last_error(), std::string(t.Name()));
    EXPECT_NE(t.body_tid.load(), 0);
    EXPECT_EQ(t.exception_tid.load(), t.body_tid.load());
    EXPECT_EQ(error_count(), errors);  // the counter belongs to the processing threads
}

// Counts the OnJoined calls and passes each one on, so the handling in the base class still takes
// place.
class Observed : public KZ_Thread {
public:
    Observed() : KZ_Thread(0, "Observed") {}
    ~Observed() override { Stop(); }
    void LocalThreadFunction() override { LinuxThreadAllowNice(); }
    void OnJoined() override {
        joined_calls++;
        KZ_Thread::OnJoined();
    }
    // A plain int will do, because the test that reads it never starts a thread.
    int joined_calls = 0;
};

// Stop has to run its closing step even when there was no thread to join. The destructor calls
// Stop once more, but only after the count has been checked.
TEST(KZThread, StopOnANeverStartedObjectCallsOnJoined) {
    Observed t;
    EXPECT_TRUE(t.StopRequested());  // never ran: counts as stopped
    t.Stop();
    EXPECT_EQ(t.joined_calls, 1);
    EXPECT_EQ(t.Handle(), 0u);
}

ORLAVEX_LABELS("threads");
TEST(KZThread, ObjectCanRunAgainAfterStop) {
    LoopThread t("Again");
    t.Start(kPriorityUnchanged);
    EXPECT_FALSE(t.StopRequested());
    t.Stop();
    EXPECT_TRUE(t.StopRequested());
    // Cleared so that a non-zero id further down can only come from the second run.
    t.tid.store(0);
    t.Start(kPriorityNice5);
    EXPECT_NE(t.tid.load(), 0);
    EXPECT_EQ(nice_of(t.tid.load()), 5);
}

// A body that only polls the stop request: destroying the running object ends and joins it.
class Poller : public KZ_Thread {
public:
    // The class declares no destructor, so the stop and the join must come from the base class
    // when the object is deleted.
    Poller() : KZ_Thread(0, "Poller") {}
    void LocalThreadFunction() override {
        LinuxThreadAllowNice();
        while (!StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

ORLAVEX_LABELS("threads");
TEST(KZThread, DestructorStopsAndJoinsARunningThread) {
    auto* t = new Poller;
    t->Start(kPriorityUnchanged);
    // Copied out because the object is gone by the time the registry is asked; from then on the
    // value serves only as a key to look up.
    const pthread_t h = t->Handle();
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(ThreadRegistry::Contains(h));
    delete t;
    EXPECT_FALSE(ThreadRegistry::Contains(h));
}

// A body that never registers: Start waits its one second, says so, and goes on.
ORLAVEX_LABELS("threads");
TEST(KZThread, StartWithoutRegistrationTimesOutOnceAndGoesOn) {
    LoopThread t("Unregistered", false);
    testing::internal::CaptureStderr();
    t.Start(kPriorityUnchanged);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: Wait for thread startup timed out (after 1 second), setting nice levels might fail.\n");
    EXPECT_TRUE(t.PriorityApplied());
    // The time-out does not cancel the start: the loop runs although it never registered.
    wait_until([&] { return t.passes.load() > 0; });
}

// ---- registry ------------------------------------------------------------------------------

ORLAVEX_LABELS("threads");
TEST(Registry, EntryGoesWhenTheThreadIsJoined) {
    LoopThread first("First");
    first.Start(kPriorityUnchanged);
    const pthread_t h = first.Handle();
    const pid_t dead_tid = first.tid.load();
    EXPECT_TRUE(ThreadRegistry::Contains(h));
    first.Stop();
    EXPECT_FALSE(ThreadRegistry::Contains(h));

    // The thread library usually hands the same handle to the next thread. An unregistered
    // thread under that handle must not be taken for the dead one.
    std::atomic<bool> release{false};
    std::thread second([&] { wait_until([&] { return release.load(); }); });
    testing::internal::CaptureStderr();
    const pid_t id = thread_kernel_id(second.native_handle());
    // Ends the capture, which is there to keep the expected not-found message out of the test
    // output; its text is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_NE(id, dead_tid);
    EXPECT_EQ(id, 0);
    release.store(true);
    second.join();
}

// A thread can always ask the kernel for its own id, so a lookup of itself must work without an
// entry and without the message that another thread's handle would cause.
ORLAVEX_LABELS("threads");
TEST(Registry, OwnHandleWithoutRegistrationGivesOwnId) {
    std::thread t([] {
        testing::internal::CaptureStderr();
        const pid_t id = thread_kernel_id(pthread_self());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(id, gettid());
        EXPECT_EQ(err, "");
    });
    t.join();
}

ORLAVEX_LABELS("threads");
TEST(Registry, GuardRegistersForItsLifetime) {
    // The steps in order: 1, the guard has registered the thread; 2, the entry has been seen; 3,
    // the guard's scope has ended; 4, the thread may end. The thread is still alive at 3, so the
    // missing entry is the guard's doing and not that of a join.
    std::atomic<int> step{0};
    pthread_t h{};
    std::thread t([&] {
        {
            ThreadRegistration registration;
            step.store(1);
            wait_until([&] { return step.load() == 2; });
        }
        step.store(3);
        wait_until([&] { return step.load() == 4; });
    });
    h = t.native_handle();
    wait_until([&] { return step.load() == 1; });
    EXPECT_TRUE(ThreadRegistry::Contains(h));
    step.store(2);
    wait_until([&] { return step.load() == 3; });
    EXPECT_FALSE(ThreadRegistry::Contains(h));
    step.store(4);
    t.join();
}

ORLAVEX_LABELS("threads");
// The go flag is set just before the wait, so the thread may register before or during it, and the
// wait must succeed either way.
TEST(Registry, WaitForRegistrationFindsALateRegistrant) {
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::thread t([&] {
        wait_until([&] { return go.load(); });
        LinuxThreadAllowNice();
        wait_until([&] { return done.load(); });
        // std::thread::join knows nothing of the registry, so the thread takes its own entry out;
        // a left-over one could be matched to a later thread with the same handle.
        LinuxThreadForget();
    });
    go.store(true);
    EXPECT_TRUE(wait_for_thread_registration(t.native_handle()));
    done.store(true);
    t.join();
}

// ---- joining with a budget -----------------------------------------------------------------

ORLAVEX_LABELS("threads");
TEST(JoinTimeout, GivesUpAfterTheBudgetThenJoins) {
    std::atomic<bool> release{false};
    pthread_t h{};
    // Has no captures, as pthread_create needs a plain function pointer; the release flag
    // therefore comes in through arg.
    auto body = [](void* arg) -> void* {
        LinuxThreadAllowNice();
        auto* flag = static_cast<std::atomic<bool>*>(arg);
        wait_until([&] { return flag->load(); });
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&h, nullptr, body, &release), 0);
    ASSERT_TRUE(wait_for_thread_registration(h));
    // Preset to the opposite of what is expected, so the call has to write the result itself.
    bool joined = true;
    join_thread_timeout(h, 50, joined);
    EXPECT_FALSE(joined);
    EXPECT_TRUE(ThreadRegistry::Contains(h));
    release.store(true);
    join_thread_timeout(h, 5000, joined);
    EXPECT_TRUE(joined);
    // The body never removes its entry, so the successful join must have done it.
    EXPECT_FALSE(ThreadRegistry::Contains(h));
}

ORLAVEX_LABELS("threads");
TEST(JoinTimeout, AThreadObjectThatMissesItsBoundKeepsItsHandleForALaterJoin) {
    // A body that ends only when released, whatever stop was asked.
    struct Holding : KZ_Thread {
        Holding() : KZ_Thread(0, "Holding") {}
        ~Holding() override { Stop(); }
        void LocalThreadFunction() override {
            LinuxThreadAllowNice();
            wait_until([&] { return release.load(); });
        }
        std::atomic<bool> release{false};
    } t;
    t.Start(kPriorityUnchanged);
    const pthread_t h = t.Handle();
    t.RequestStop();
    // The body does not look at the stop request, so this budget is bound to run out.
    EXPECT_FALSE(t.JoinWithin(30));
    // The kept handle is what makes the second join possible; losing it would leave a running
    // thread that nobody can join.
    EXPECT_EQ(t.Handle(), h);
    t.release.store(true);
    EXPECT_TRUE(t.JoinWithin(5000));
    EXPECT_EQ(t.Handle(), pthread_t{});
    EXPECT_FALSE(ThreadRegistry::Contains(h));
    EXPECT_TRUE(t.JoinWithin(0));  // none runs
}

ORLAVEX_LABELS("threads");
TEST(JoinTimeout, EndedThreadIsJoinedWithinAZeroBudget) {
    // Budget 0 still makes two tries 10 ms apart; a thread that has ended is joined.
    pthread_t h{};
    std::atomic<bool> ended{false};
    auto body = [](void* arg) -> void* {
        static_cast<std::atomic<bool>*>(arg)->store(true);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&h, nullptr, body, &ended), 0);
    wait_until([&] { return ended.load(); });
    bool joined = false;
    // The flag is set before the body returns, so the thread may still be ending during the first
    // tries, hence the repeats. The loop must stop at the first success, because joining the same
    // handle twice is undefined.
    for (int i = 0; i < 200 && !joined; ++i) join_thread_timeout(h, 0, joined);
    EXPECT_TRUE(joined);
}

}  // namespace
