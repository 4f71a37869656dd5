#include "platform/job_handoff.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>

namespace {

// The look's length on this thread for one semaphore: it doubles (up to kJobLookNanoseconds) each
// time a post came during the look and halves (down to kJobLookMinNanoseconds) each time none
// came, so that a hand-off whose other side is mostly slower than the look stops paying for it,
// and one that mostly catches the post keeps it. A few semaphores per thread; one that finds no
// entry of its own takes the oldest.
struct LookLength {
    const Semaphore* s = nullptr;
    long nanoseconds = kJobLookNanoseconds;
};
constexpr int kLookEntries = 8;
thread_local LookLength look_lengths[kLookEntries];
thread_local int next_look_entry = 0;

LookLength& look_length_of(const Semaphore* s) {
    for (LookLength& l : look_lengths)
        if (l.s == s) return l;
    LookLength& l = look_lengths[next_look_entry];
    next_look_entry = (next_look_entry + 1) % kLookEntries;
    l = LookLength{s, kJobLookNanoseconds};
    return l;
}

}  // namespace

bool job_look(Semaphore& s) {
    using Clock = std::chrono::steady_clock;
    if (s.TryWait()) return true;
    LookLength& length = look_length_of(&s);
    auto now = Clock::now();
    const auto until = now + std::chrono::nanoseconds(length.nanoseconds);
    for (;;) {
        // Sixteen pauses (a fraction of a microsecond to two, by processor) between two looks at
        // the clock.
        for (int i = 0; i < 16; ++i) {
            _mm_pause();
            if (s.TryWait()) {
                length.nanoseconds = std::min(2 * length.nanoseconds, kJobLookNanoseconds);
                return true;
            }
        }
        const auto back = Clock::now();
        if (back >= until || back - now > std::chrono::nanoseconds(kJobLookGapNanoseconds)) {
            const bool taken = s.TryWait();
            length.nanoseconds =
                taken ? std::min(2 * length.nanoseconds, kJobLookNanoseconds) : std::max(length.nanoseconds / 2, kJobLookMinNanoseconds);
            return taken;
        }
        now = back;
    }
}
