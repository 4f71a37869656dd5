
/*
 * Implements the semaphore's waits. WaitFor and WaitForNanoseconds fix an absolute deadline once
 * and retry against it, so signals do not lengthen the wait.
 */
#include <cerrno>

#include "platform/job_handoff.h"
#include "platform/semaphore.h"

timespec semaphore_deadline_in(long nanoseconds, clockid_t clock) {
    timespec deadline{};
    clock_gettime(clock, &deadline);
    deadline.tv_sec += nanoseconds / 1000000000L;
    deadline.tv_nsec += nanoseconds % 1000000000L;
    // The timed waits need tv_nsec below one second: 700000000 on the clock plus 500000000 gives
    // 1200000000, which becomes one more second and 200000000.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

int Semaphore::WaitOnce() { return sem_wait(&sem_) == 0 ? 0 : errno; }

void Semaphore::Wait() {
    while (sem_wait(&sem_) != 0 && errno == EINTR) {
    }
}

int Semaphore::WaitUntil(const timespec& deadline, clockid_t clock) {
    // sem_timedwait measures against CLOCK_REALTIME only, so another clock needs sem_clockwait.
    const int r = clock == CLOCK_REALTIME ? sem_timedwait(&sem_, &deadline) : sem_clockwait(&sem_, clock, &deadline);
    return r == 0 ? 0 : errno;
}

bool Semaphore::WaitForNanoseconds(long nanoseconds) {
    const timespec deadline = semaphore_deadline_in(nanoseconds);
    for (;;) {
        const int error = WaitUntil(deadline);
        if (error == 0) return true;
        if (error != EINTR) return false;
    }
}

bool Semaphore::WaitFor(int ms) { return WaitForNanoseconds(static_cast<long>(ms) * 1000000L); }

bool Semaphore::Look() { return job_look(*this); }

int Semaphore::Value() {
    int value = 0;
    sem_getvalue(&sem_, &value);
    return value;
}
