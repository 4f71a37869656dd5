/*
 * Semaphore waits that carry on after an interruption, and a thread join that reports an overrun
 * time budget and then waits without limit.
 */
#include "engine/frameworks/framework_threads.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/thread_registry.h"

void framework_wait_retrying(Semaphore* s) {
    while (s->WaitOnce() != 0) std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
}

bool framework_wait_for(Semaphore* s, long nanoseconds) {
    // Taken once, outside the loop: a wait resumed after EINTR uses up the time that is left
    // instead of starting a fresh period.
    const timespec deadline = semaphore_deadline_in(nanoseconds);
    for (;;) {
        const int error = s->WaitUntil(deadline);
        if (error == 0) return true;
        if (error == ETIMEDOUT) return false;
        if (error != EINTR) {
            std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", error);
            return false;
        }
    }
}

void framework_join_thread(pthread_t& t, int budgetMs) {
    if (t == 0) return;
    bool joined = false;
    join_thread_timeout(t, budgetMs, joined);
    if (!joined) {
        // A thread still running uses the framework's memory: never leave it behind.
        std::fprintf(stderr, "Framework thread did not end within %d ms; waiting for it.\n", budgetMs);
        pthread_join(t, nullptr);
    }
    forget_thread_registration(t);
    // Cleared last, since the calls above need the handle; a second call then returns at once.
    t = 0;
}
