#pragma once
// The look before the sleep of a job hand-off over a semaphore. A thread that expects the other
// side's post within microseconds (a job thread between the steps of one block, a caller whose
// job share ends about when its own does) looks for the post a short, bounded while, yielding
// between looks so that the other side runs when both share a core, and sleeps on the semaphore
// only when no post came: a hand-off that meets within the look costs no wake-up. The semaphore
// stays the only hand-off: every post is taken exactly once, by the look or by the sleeping wait.
#include <semaphore.h>

// How long a hand-off looks for a post before it sleeps (nanoseconds).
constexpr long kJobLookNanoseconds = 30000;

// Takes one post of s if one is there or comes within the look; false (nothing taken) otherwise.
bool job_look(sem_t* s);
