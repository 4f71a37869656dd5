#pragma once
// The process-wide thread registry (POSIX thread handle -> kernel thread id) and the functions
// that change a thread's scheduling and CPU affinity. Linux sets nice levels per kernel thread
// id, so every thread body registers itself first (LinuxThreadAllowNice) and whoever starts it
// then applies a priority code. Failures are printed once per process and never stop anything.
#include <pthread.h>
#include <sys/types.h>

#include <cstdint>

#include "platform/thread_failure.h"

// One per process: an ordered map from handle to kernel id under one mutex, held only for the
// map operation.
class ThreadRegistry {
public:
    // Inserts or overwrites the kernel id of handle.
    static void Register(pthread_t handle, pid_t kernel_id);
    // Removes handle; called once its thread has ended, so that a handle the thread library
    // hands out again never maps to a dead thread's id.
    static void Forget(pthread_t handle);
    // Whether handle is registered, and its kernel id.
    static bool Lookup(pthread_t handle, pid_t& kernel_id);
    static bool Contains(pthread_t handle);
};

// Registers the calling thread. Every long-lived thread body calls it first.
void LinuxThreadAllowNice();
// The calling thread's name as the system shows it (/proc/<pid>/task/<tid>/comm, top -H): the
// first 15 characters of name.
void name_current_thread(const char* name);
// Removes the calling thread's entry; for detached threads, as the last thing their body does.
void LinuxThreadForget();
// Removes the entry of a thread that has been joined.
void forget_thread_registration(pthread_t handle);

// Registers the calling thread for the lifetime of the object (for detached threads).
class ThreadRegistration {
public:
    ThreadRegistration() { LinuxThreadAllowNice(); }
    ~ThreadRegistration() { LinuxThreadForget(); }
    ThreadRegistration(const ThreadRegistration&) = delete;
    ThreadRegistration& operator=(const ThreadRegistration&) = delete;
};

// Waits until handle is registered: up to 1000 looks 1 ms apart, then prints the time-out
// message. Returns whether the handle was found.
bool wait_for_thread_registration(pthread_t handle);
// The kernel id of handle: registered id, the caller's own id when handle is the caller,
// else prints the missing-registration message and returns 0.
pid_t thread_kernel_id(pthread_t handle);

// Priority codes: 0 = unchanged; > 0 = SCHED_FIFO with that priority; negative: bits 8-15 the
// policy, bits 0-7 the priority (policies 1 and 2) or the nice level + 20 (other policies).
constexpr int32_t kPriorityUnchanged = 0;
constexpr int32_t kPriorityNice0 = static_cast<int32_t>(0x80000014u);
constexpr int32_t kPriorityNice5 = static_cast<int32_t>(0x80000019u);
constexpr int32_t kPriorityNice10 = static_cast<int32_t>(0x8000001Eu);
constexpr int32_t kPriorityNice15 = static_cast<int32_t>(0x80000023u);

struct PriorityRequest {
    enum class Kind { Unchanged, RealTime, Nice };
    Kind kind = Kind::Unchanged;
    int policy = 0;    // scheduling policy handed to the scheduler
    int priority = 0;  // scheduler priority
    int nice = 0;      // nice level (Kind::Nice only)
};
PriorityRequest decode_priority_code(int32_t code);

// False in the address- and thread-checked builds. The checkers' own spin locks (the thread
// checker's, the address checker's quarantine lock taken at thread exit) livelock between a
// first-in-first-out thread and a normal one sharing a core where real-time throttling is off:
// the spinner yields only to its own priority and the lock holder never runs. There real-time
// requests are dropped and every thread keeps the normal policy; nice levels still apply.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kRealTimePriorities = false;
#else
constexpr bool kRealTimePriorities = true;
#endif

// Applies a priority code to a thread (any thread, real-time threads included).
void set_thread_priority(pthread_t handle, int32_t code);
// Gives `to` the real-time priority of `from` (as SCHED_FIFO); nice levels are not copied.
void copy_thread_priority(pthread_t from, pthread_t to);

// Raises the calling thread to SCHED_FIFO 13, the priority of the sound callbacks and the
// audio-over-IP delivery, once per thread (later calls return at once); a refusal prints message
// once per record.
void set_callback_thread_realtime(PrintOnce& refused, const char* message);

// CPU choice of a thread: 1022 = all CPUs, 1023 = the CPUs in mask, 0..63 = that CPU alone.
struct CpuAffinitySetting {
    int32_t choice = kAll;
    uint64_t mask = ~0ull;
    static constexpr int32_t kAll = 1022;
    static constexpr int32_t kMask = 1023;
};

// Converts the setting to a mask and applies it with set_thread_affinity. A choice outside
// 0..63 (other than 1022 and 1023) names no CPU and is reported as a failed affinity change.
void apply_cpu_affinity(pthread_t handle, const CpuAffinitySetting& setting, bool& restricted);
// Restricts handle to the CPUs 0..31 of mask once any restricting mask was applied; a thread
// never restricted is left to the operating system. A mask of all CPUs (all 32 low bits) means
// the CPUs among 0..31 that the process was started with.
void set_thread_affinity(pthread_t handle, uint64_t mask, bool& restricted);

// Tries to join handle every 10 ms until budget_ms is used up; joined tells whether it ended.
void join_thread_timeout(pthread_t handle, int32_t budget_ms, bool& joined);

// Once-only records of the registry's own messages (count = how often each failure happened).
struct ThreadWarnings {
    PrintOnce nice_not_found;
    PrintOnce nice_access;
    PrintOnce nice_permission;
    PrintOnce priority_copy;
    PrintOnce affinity;
};
extern ThreadWarnings thread_warnings;
