#pragma once
// The short spin before the sleep of a job hand-off over a semaphore. A thread that expects the
// other side's post soon (a job thread between the jobs of a block, a caller whose job share ends
// about when its own does) looks for the post for a few microseconds, pausing the processor
// between looks, and then sleeps on the semaphore (a futex wait: the poster's sem_post wakes it).
// How long it looks adapts per thread and semaphore to how often looking caught the post.
// A post that comes within the spin costs no wake-up on either side; one that comes later costs
// the spin and an ordinary wake-up, never a timer. The spin also ends as soon as the thread finds
// it was taken off its processor between two looks: other threads want that processor.
// The semaphore stays the only hand-off: every post is taken exactly once, by the look or by the
// sleeping wait.
#include "platform/semaphore.h"

// How long a hand-off looks for a post before it sleeps (nanoseconds): a little more than the
// futex wake-up it saves on a loaded machine, far less than the steps between two jobs of a
// block that does not post at once.
constexpr long kJobLookNanoseconds = 10000;
// The shortest look: a thread learns per semaphore how long its looks catch posts (see
// job_handoff.cpp) and looks at least this long.
constexpr long kJobLookMinNanoseconds = 500;
// A gap between two looks longer than this shows the thread was descheduled: the look ends.
constexpr long kJobLookGapNanoseconds = 5000;

// Takes one post of s if one is there or comes within the look; false (nothing taken) otherwise.
bool job_look(Semaphore& s);
