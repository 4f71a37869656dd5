/*
 * Semaphore waits with and without a time limit, and a thread join that reports an overrun budget
 * but still waits for the end.
 */
#include "engine/framework_threads.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/thread_registry.h"

void framework_wait_retrying(sem_t* s) {
    while (sem_wait(s) != 0) std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
}

bool framework_wait_for(sem_t* s, long nanoseconds) {
    timespec deadline{};
    // sem_timedwait takes an absolute time on this clock, so a wait resumed after a signal keeps
    // its original deadline.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += nanoseconds % 1000000000L;
    deadline.tv_sec += nanoseconds / 1000000000L;
    // Carries into the seconds: 700000000 plus 500000000 becomes one second and 200000000.
    if (deadline.tv_nsec > 999999999L) {
        deadline.tv_nsec -= 1000000000L;
        deadline.tv_sec += 1;
    }
    for (;;) {
        if (sem_timedwait(s, &deadline) == 0) return true;
        if (errno == ETIMEDOUT) return false;
        if (errno != EINTR) {
            std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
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
    // Zero marks the thread as joined, so a repeated call returns at once.
    t = 0;
}
