/*
 * Blocks on a POSIX semaphore, which a signal handler can interrupt: WaitFor and Wait then wait
 * again, WaitOnce returns the error number.
 */
#include "app/semaphore.h"

#include <time.h>

#include <cerrno>

bool Semaphore::WaitFor(int ms) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // 2500 ms from 0.7 s gives 2 s and 1200000000 ns, carried to 3 s and 200000000 ns;
    // sem_timedwait rejects larger nanosecond parts.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (sem_timedwait(&sem, &deadline) == 0) return true;
        if (errno != EINTR) return false;
    }
}

int Semaphore::WaitOnce() { return sem_wait(&sem) == 0 ? 0 : errno; }

void Semaphore::Wait() {
    while (sem_wait(&sem) != 0 && errno == EINTR) {
    }
}
