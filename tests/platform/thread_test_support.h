#pragma once
// Helpers of the thread tests: kernel-side view of a thread and small thread objects.
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kz_thread.h"

namespace threadtest {

// Field 19 (nice) of /proc/self/task/<tid>/stat.
inline int nice_of(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));  // fields from 3 on
    std::string field;
    for (int i = 3; i <= 19; ++i) rest >> field;
    return std::stoi(field);
}

inline int policy_of(pid_t tid) { return sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK; }

// Waits (without a time limit of its own; CTest bounds the test) until pred holds.
inline void wait_until(const std::function<bool()>& pred) {
    while (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A thread object whose body registers (unless told not to), publishes its kernel id, and
// loops until asked to stop, applying its affinity once per pass.
class LoopThread : public KZ_Thread {
public:
    explicit LoopThread(const char* name = "LoopThread", bool register_first = true)
        : KZ_Thread(0, name), register_first_(register_first) {}
    ~LoopThread() override { LoopThread::Stop(); }

    void Stop() override {
        RequestStop();
        KZ_Thread::Stop();
    }
    void LocalThreadFunction() override {
        // The id is published before registering: Start returns once the thread is registered,
        // and the tests read the id right after.
        tid.store(gettid());
        if (register_first_) LinuxThreadAllowNice();
        while (!StopRequested()) {
            ApplyAffinity();
            passes.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void SetAffinity(CpuAffinitySetting* setting) { affinity = setting; }
    bool Restricted() const { return affinity_restricted; }

    std::atomic<pid_t> tid{0};
    std::atomic<int> passes{0};

private:
    bool register_first_;
};

}  // namespace threadtest
