// Linked into every test program: it counts the threads the program starts, so that a test that
// starts threads without the label `threads` fails (support/test_labels.cpp), and it installs
// those label checks before the tests run.
//
// An engine a test builds only to declare, load and walk settings against starts its threads (the
// framework's worker and collect thread, the chain's job thread, the RDS threads), which then wait
// for blocks that never come: the thread checker would have nothing to look at there. Threads
// started while such an engine is built (support/test_engine.h) count as the engine's, and when it
// is freed having fed no block they do not make the test threaded; any other thread does.
//
// This file also makes the test programs' one precompiled GoogleTest header (tests/CMakeLists.txt).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "test_labels.h"
#include "thread_watch.h"

namespace {

std::atomic<unsigned long> threads_started{0};
// Threads started while an engine was being built, engines built, and those freed idle.
std::atomic<unsigned long> engine_threads_started{0};
std::atomic<int> engine_building{0};
std::atomic<unsigned long> engines_built{0};
std::atomic<unsigned long> engines_idle{0};

struct Install {
    Install() { testsupport::install_label_checks(); }
} install;

}  // namespace

namespace testsupport {

void engine_build_begins() { engine_building.fetch_add(1, std::memory_order_relaxed); }

void engine_build_ends() {
    engine_building.fetch_sub(1, std::memory_order_relaxed);
    engines_built.fetch_add(1, std::memory_order_relaxed);
}

void engine_freed_idle() { engines_idle.fetch_add(1, std::memory_order_relaxed); }

ThreadMark thread_mark() {
    return {threads_started.load(std::memory_order_relaxed), engine_threads_started.load(std::memory_order_relaxed),
            engines_built.load(std::memory_order_relaxed), engines_idle.load(std::memory_order_relaxed)};
}

bool threads_ran_since(const ThreadMark& mark) {
    const ThreadMark now = thread_mark();
    const unsigned long started = now.started - mark.started;
    const unsigned long engines = now.engineStarted - mark.engineStarted;
    const bool allEnginesIdle = now.built - mark.built == now.idle - mark.idle;
    return started != engines || (engines != 0 && !allEnginesIdle);
}

}  // namespace testsupport

// Counts the threads the test program starts, then starts them as the next definition would
// (the sanitizer's or the C library's). The thread checker's build needs its own definition
// undisturbed and counts none.
#if !defined(__SANITIZE_THREAD__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    threads_started.fetch_add(1, std::memory_order_relaxed);
    if (engine_building.load(std::memory_order_relaxed) > 0) engine_threads_started.fetch_add(1, std::memory_order_relaxed);
    return next(thread, attr, start, arg);
}
#endif
