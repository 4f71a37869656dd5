#include "platform/thread_registry.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

ThreadWarnings thread_warnings;

namespace {

std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}

std::map<uint64_t, pid_t>& registry_map() {
    static std::map<uint64_t, pid_t> m;
    return m;
}

uint64_t key_of(pthread_t handle) { return static_cast<uint64_t>(handle); }

pid_t own_kernel_id() { return static_cast<pid_t>(gettid()); }

// The CPUs among 0..31 that the process was started with (taskset, a container's CPU set), read
// while the program loads, before any thread of ours has changed its own affinity. 0 when none.
uint32_t read_start_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    uint32_t mask = 0;
    for (int i = 0; i < 32; ++i)
        if (CPU_ISSET(i, &set)) mask |= 1u << i;
    return mask;
}

const uint32_t start_cpus = read_start_cpus();

// Formats into a bounded buffer and hands the text to print_once (no allocation).
template <class... Args>
void print_once_formatted(PrintOnce& record, const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    print_once(record, text);
}

// Reports a non-zero result of pthread_setschedparam, each kind once per process.
void report_sched_result(pthread_t handle, int result, int policy, int priority) {
    switch (result) {
        case 0:
            return;
        case EPERM:
            if (priority_warning_first(PriorityWarning::Permission)) {
                print_once(priority_warn_count,
                           "\nWarning: Cannot set realtime priority, run with sudo for realtime control.\n");
            }
            return;
        case ESRCH:
            if (priority_warning_first(PriorityWarning::NotFound)) {
                std::fprintf(stderr, "Thread ID %lu cannot be found\n", static_cast<unsigned long>(handle));
            }
            return;
        case EINVAL:
            if (priority_warning_first(PriorityWarning::Policy)) std::fprintf(stderr, "Policy %i unknown\n", policy);
            return;
        case ENOTSUP:
            if (priority_warning_first(PriorityWarning::PolicyOrPriority)) {
                std::fprintf(stderr, "Policy %i or priority %i unknown\n", policy, priority);
            }
            return;
        default:
            if (priority_warning_first(PriorityWarning::Other)) {
                char name[32] = {};
                pthread_getname_np(handle, name, sizeof name);
                name[sizeof name - 1] = '\0';
                std::fprintf(stderr,
                             "Error setting %s policy/priority to %d/%d - return code %d (might need sudo rights)\n",
                             name, policy, priority, result);
            }
            return;
    }
}

// The kernel id for a nice change; false after printing the missing-registration message.
bool find_kernel_id(pthread_t handle, pid_t& id) {
    if (ThreadRegistry::Lookup(handle, id)) return true;
    if (pthread_equal(handle, pthread_self())) {
        id = own_kernel_id();
        return true;
    }
    std::fputs("Programming error: Thread not found in list of threads, LinuxThreadAllowNice call missing?\n", stderr);
    id = 0;
    return false;
}

}  // namespace

void ThreadRegistry::Register(pthread_t handle, pid_t kernel_id) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry_map()[key_of(handle)] = kernel_id;
}

void ThreadRegistry::Forget(pthread_t handle) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry_map().erase(key_of(handle));
}

bool ThreadRegistry::Lookup(pthread_t handle, pid_t& kernel_id) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto it = registry_map().find(key_of(handle));
    if (it == registry_map().end()) return false;
    kernel_id = it->second;
    return true;
}

bool ThreadRegistry::Contains(pthread_t handle) {
    pid_t id = 0;
    return Lookup(handle, id);
}

void LinuxThreadAllowNice() { ThreadRegistry::Register(pthread_self(), own_kernel_id()); }

void LinuxThreadForget() { ThreadRegistry::Forget(pthread_self()); }

void forget_thread_registration(pthread_t handle) { ThreadRegistry::Forget(handle); }

bool wait_for_thread_registration(pthread_t handle) {
    for (int look = 0; look < 1000; ++look) {
        if (ThreadRegistry::Contains(handle)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fputs("Error: Wait for thread startup timed out (after 1 second), setting nice levels might fail.\n", stderr);
    return false;
}

pid_t thread_kernel_id(pthread_t handle) {
    pid_t id = 0;
    find_kernel_id(handle, id);
    return id;
}

PriorityRequest decode_priority_code(int32_t code) {
    PriorityRequest r;
    if (code == 0) return r;
    if (code > 0) {
        r.kind = PriorityRequest::Kind::RealTime;
        r.policy = SCHED_FIFO;
        r.priority = code;
        return r;
    }
    const uint32_t bits = static_cast<uint32_t>(code);
    const int policy = static_cast<int>((bits >> 8) & 0xFF);
    const int value = static_cast<int>(bits & 0xFF);
    r.policy = policy;
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        r.kind = PriorityRequest::Kind::RealTime;
        r.priority = value;
    } else {
        r.kind = PriorityRequest::Kind::Nice;
        r.priority = 0;
        r.nice = value - 20;
    }
    return r;
}

void set_thread_priority(pthread_t handle, int32_t code) {
    const PriorityRequest r = decode_priority_code(code);
    if (r.kind == PriorityRequest::Kind::Unchanged) return;
    if (r.kind == PriorityRequest::Kind::RealTime && !kRealTimePriorities) return;

    sched_param param{};
    param.sched_priority = r.priority;
    const int result = pthread_setschedparam(handle, r.policy, &param);
    report_sched_result(handle, result, r.policy, r.priority);
    if (r.kind == PriorityRequest::Kind::RealTime) return;

    // Nice branch: the policy change above may have failed; the nice level is set anyway.
    pid_t id = 0;
    if (!find_kernel_id(handle, id) || id == 0) return;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(id), r.nice) != 0) {
        const int e = errno;
        if (e == ESRCH) {
            print_once_formatted(thread_warnings.nice_not_found,
                                 "Error setting nice to %d: No PRIO_PROCESS with pid %i was located\n", r.nice,
                                 static_cast<int>(id));
        } else if (e == EACCES) {
            print_once_formatted(thread_warnings.nice_access,
                                 "Error setting nice to %d: missing privileges to set a lower process priority\n",
                                 r.nice);
        } else if (e == EPERM) {
            print_once_formatted(
                thread_warnings.nice_permission,
                "Error setting nice to %d: user ID does not match our user ID (might be missing privileges)\n", r.nice);
        }
    }
}

void copy_thread_priority(pthread_t from, pthread_t to) {
    int policy = 0;
    sched_param param{};
    const int result = pthread_getschedparam(from, &policy, &param);
    if (result != 0) {
        print_once_formatted(thread_warnings.priority_copy, "Prio copy from thread %lu to %lu failed with code %d\n",
                             static_cast<unsigned long>(from), static_cast<unsigned long>(to), result);
        return;
    }
    if (param.sched_priority == 0) return;
    // A target that already runs first-in-first-out at this priority keeps it without a system
    // call: the hand-offs that copy the priority before every job then cost only the wake-up.
    // The thread library keeps the values it last set, so reading them is not a system call.
    int targetPolicy = 0;
    sched_param target{};
    if (pthread_getschedparam(to, &targetPolicy, &target) == 0 && targetPolicy == SCHED_FIFO &&
        target.sched_priority == param.sched_priority)
        return;
    set_thread_priority(to, param.sched_priority);
}

void set_callback_thread_realtime(PrintOnce& refused, const char* message) {
    thread_local bool done = false;
    if (done || !kRealTimePriorities) return;
    done = true;
    sched_param p{};
    p.sched_priority = 13;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) != 0) print_once(refused, message);
}

void apply_cpu_affinity(pthread_t handle, const CpuAffinitySetting& setting, bool& restricted) {
    uint64_t mask = 0;
    if (setting.choice == CpuAffinitySetting::kAll) {
        mask = ~0ull;
    } else if (setting.choice == CpuAffinitySetting::kMask) {
        mask = setting.mask;
    } else if (setting.choice >= 0 && setting.choice < 64) {
        mask = 1ull << setting.choice;
    } else {
        // No CPU has this number: the same failure as a mask that names no usable CPU.
        restricted = true;
        print_once_formatted(thread_warnings.affinity, "Setting CPU affinity failed, mask 0x%x, error 0x%x.\n", 0u,
                             static_cast<unsigned>(EINVAL));
        return;
    }
    set_thread_affinity(handle, mask, restricted);
}

void name_current_thread(const char* name) {
    char kept[16] = {};
    std::snprintf(kept, sizeof kept, "%s", name ? name : "");
    pthread_setname_np(pthread_self(), kept);
}

void set_thread_affinity(pthread_t handle, uint64_t mask, bool& restricted) {
    restricted = restricted || (mask != ~0ull && mask != 0xFFFFFFFFull);
    if (!restricted) return;
    // "All CPUs" gives a thread back the CPUs it would have had if it had never been
    // restricted: those the process was started with. Widening to every CPU of the machine
    // would escape the CPU set the station gave the program. Named CPUs are taken as named.
    uint64_t cpus = mask;
    if ((mask & 0xFFFFFFFFull) == 0xFFFFFFFFull && start_cpus != 0) cpus = start_cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < 32; ++i) {
        if (cpus & (1ull << i)) CPU_SET(i, &set);
    }
    const int result = pthread_setaffinity_np(handle, sizeof set, &set);
    if (result != 0) {
        print_once_formatted(thread_warnings.affinity, "Setting CPU affinity failed, mask 0x%x, error 0x%x.\n",
                             static_cast<unsigned>(mask & 0xFFFFFFFFu), static_cast<unsigned>(result));
    }
}

void join_thread_timeout(pthread_t handle, int32_t budget_ms, bool& joined) {
    for (;;) {
        if (pthread_tryjoin_np(handle, nullptr) == 0) {
            forget_thread_registration(handle);
            joined = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        budget_ms -= 10;
        if (budget_ms < 0) {
            joined = false;
            return;
        }
    }
}
