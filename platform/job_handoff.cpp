#include "platform/job_handoff.h"

#include <immintrin.h>

#include <chrono>

bool job_look(sem_t* s) {
    using Clock = std::chrono::steady_clock;
    if (sem_trywait(s) == 0) return true;
    auto now = Clock::now();
    const auto until = now + std::chrono::nanoseconds(kJobLookNanoseconds);
    for (;;) {
        // Sixteen pauses (a fraction of a microsecond to two, by processor) between two looks at
        // the clock.
        for (int i = 0; i < 16; ++i) {
            _mm_pause();
            if (sem_trywait(s) == 0) return true;
        }
        const auto back = Clock::now();
        if (back >= until || back - now > std::chrono::nanoseconds(kJobLookGapNanoseconds)) return sem_trywait(s) == 0;
        now = back;
    }
}
