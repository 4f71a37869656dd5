#include "platform/job_handoff.h"

#include <sched.h>

#include <chrono>

bool job_look(sem_t* s) {
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    const auto until = now + std::chrono::nanoseconds(kJobLookNanoseconds);
    for (;;) {
        if (sem_trywait(s) == 0) return true;
        if (now >= until) return false;
        sched_yield();
        const auto back = Clock::now();
        if (back - now > std::chrono::nanoseconds(kJobLookYieldNanoseconds)) return sem_trywait(s) == 0;
        now = back;
    }
}
