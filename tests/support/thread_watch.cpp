// Linked into every test program. With ORLAVEX_THREADED_TESTS naming a file, each test appends
// one line to it: "T Suite.Case" when threads ran during the test (it started one, or others were
// running when it began or ended), "- Suite.Case" when none did. The test command writes the list
// in the address-checked run and gives the thread checker only the tests that had threads: in
// the others it has nothing to look at.
//
// An engine a test builds only to declare, load and walk settings against starts its threads (the
// framework's worker and collect thread, the chain's job thread, the RDS threads), which then wait
// for blocks that never come: the thread checker would have nothing to look at there. Threads
// started while such an engine is built (support/test_engine.h) count as the engine's, and when it
// is freed having fed no block they do not make the test threaded; any other thread does.
//
// This file also makes the test programs' one precompiled GoogleTest header (tests/CMakeLists.txt).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "thread_watch.h"

namespace {

std::atomic<unsigned long> threads_started{0};
// Threads started while an engine was being built, engines built, and those freed idle.
std::atomic<unsigned long> engine_threads_started{0};
std::atomic<int> engine_building{0};
std::atomic<unsigned long> engines_built{0};
std::atomic<unsigned long> engines_idle{0};

// Threads of this process now (the entries of /proc/self/task).
int threads_running() {
    DIR* d = opendir("/proc/self/task");
    if (!d) return 1;
    int n = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

class ThreadWatch : public ::testing::EmptyTestEventListener {
public:
    explicit ThreadWatch(int fd) : fd_(fd) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        started_ = threads_started.load(std::memory_order_relaxed);
        engine_started_ = engine_threads_started.load(std::memory_order_relaxed);
        built_ = engines_built.load(std::memory_order_relaxed);
        idle_ = engines_idle.load(std::memory_order_relaxed);
        others_ = threads_running() > 1;
    }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const unsigned long started = threads_started.load(std::memory_order_relaxed) - started_;
        const unsigned long engines = engine_threads_started.load(std::memory_order_relaxed) - engine_started_;
        const bool all_engines_idle = engines_built.load(std::memory_order_relaxed) - built_ ==
                                      engines_idle.load(std::memory_order_relaxed) - idle_;
        const bool threads = others_ || started != engines || (engines != 0 && !all_engines_idle) ||
                             threads_running() > 1;
        const std::string line =
            std::string(threads ? "T " : "- ") + info.test_suite_name() + "." + info.name() + "\n";
        // One write of one line: lines of processes that share the file do not interleave.
        if (write(fd_, line.data(), line.size()) < 0) {
        }
    }
    int fd_;
    unsigned long started_ = 0, engine_started_ = 0, built_ = 0, idle_ = 0;
    bool others_ = false;
};

struct Install {
    Install() {
        const char* path = std::getenv("ORLAVEX_THREADED_TESTS");
        if (!path || !*path) return;
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        ::testing::UnitTest::GetInstance()->listeners().Append(new ThreadWatch(fd));
    }
} install;

}  // namespace

namespace testsupport {

void engine_build_begins() { engine_building.fetch_add(1, std::memory_order_relaxed); }

void engine_build_ends() {
    engine_building.fetch_sub(1, std::memory_order_relaxed);
    engines_built.fetch_add(1, std::memory_order_relaxed);
}

void engine_freed_idle() { engines_idle.fetch_add(1, std::memory_order_relaxed); }

}  // namespace testsupport

// Counts the threads the test program starts, then starts them as the next definition would
// (the sanitizer's or the C library's). The thread checker's build needs its own definition
// undisturbed and writes no list.
#if !defined(__SANITIZE_THREAD__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    threads_started.fetch_add(1, std::memory_order_relaxed);
    if (engine_building.load(std::memory_order_relaxed) > 0) engine_threads_started.fetch_add(1, std::memory_order_relaxed);
    return next(thread, attr, start, arg);
}
#endif
