#include "platform/job_handoff.h"

#include <sched.h>

#include <chrono>

bool job_look(sem_t* s) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kJobLookNanoseconds);
    for (;;) {
        if (sem_trywait(s) == 0) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        sched_yield();
    }
}
