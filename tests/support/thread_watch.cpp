// Linked into every test program. With ORLAVEX_THREADED_TESTS naming a file, each test appends
// one line to it: "T Suite.Case" when threads ran during the test (it started one, or others were
// running when it began or ended), "- Suite.Case" when none did. The test command writes the list
// in the address-checked run and gives the thread checker only the tests that had threads: in
// the others it has nothing to look at.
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

namespace {

std::atomic<unsigned long> threads_started{0};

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
        others_ = threads_running() > 1;
    }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const bool threads = others_ || threads_started.load(std::memory_order_relaxed) != started_ ||
                             threads_running() > 1;
        const std::string line =
            std::string(threads ? "T " : "- ") + info.test_suite_name() + "." + info.name() + "\n";
        // One write of one line: lines of processes that share the file do not interleave.
        if (write(fd_, line.data(), line.size()) < 0) {
        }
    }
    int fd_;
    unsigned long started_ = 0;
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

// Counts the threads the test program starts, then starts them as the next definition would
// (the sanitizer's or the C library's). The thread checker's build needs its own definition
// undisturbed and writes no list.
#if !defined(__SANITIZE_THREAD__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    threads_started.fetch_add(1, std::memory_order_relaxed);
    return next(thread, attr, start, arg);
}
#endif
