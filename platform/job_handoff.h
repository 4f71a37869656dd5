#pragma once
// The look before the sleep of a job hand-off over a semaphore. A thread that expects the other
// side's post soon (a job thread between the jobs of a block, a caller whose job share ends about
// when its own does) looks for the post a bounded while, yielding between looks so that the other
// side runs when both share a core, and sleeps on the semaphore only when no post came. Waking a
// sleeping thread takes tens to hundreds of microseconds on a loaded machine, on every hand-off
// it meets; a look about as long as such a wake-up costs at most what the sleep would have. A
// yield after which the thread got its processor back only late shows that other threads want
// that processor: the look ends there, so that looking never keeps a busy processor from them.
// The semaphore stays the only hand-off: every post is taken exactly once, by the look or by the
// sleeping wait.
#include <semaphore.h>

// How long a hand-off looks for a post before it sleeps (nanoseconds).
constexpr long kJobLookNanoseconds = 250000;
// A yield that kept the thread off its processor longer than this ends the look (nanoseconds).
constexpr long kJobLookYieldNanoseconds = 50000;

// Takes one post of s if one is there or comes within the look; false (nothing taken) otherwise.
bool job_look(sem_t* s);
