#pragma once
// Semaphore waits and thread joins shared by both processing frameworks and their chain runs.
#include <pthread.h>

#include "platform/semaphore.h"

// Waits on s until taken; an interrupted or failed wait is reported and tried again.
void framework_wait_retrying(Semaphore* s);
// Waits on s for at most the given time (real-time clock); interrupted waits go on.
// True when taken; a failure other than the time-out is reported and counts as not taken.
bool framework_wait_for(Semaphore* s, long nanoseconds);
// Joins t; a thread that does not end within budgetMs is reported and then waited for, so the
// caller may free what the thread used. Its registration is dropped and t is cleared. A zero t is
// left alone.
void framework_join_thread(pthread_t& t, int budgetMs);
