#pragma once
// The one counting semaphore of the program: a POSIX semaphore that lives in this object.
//
// Memory order: a Post and the wait that takes that post are a release-acquire pair (POSIX
// semaphores synchronise memory), so everything the posting thread wrote before Post is seen by
// the thread whose wait returned with it, without any other fence. A TryWait that fails orders
// nothing. This is the whole of the ordering every hand-off over a semaphore relies on: a block
// or job written before Post, read after the wait.
//
// Post is async-signal-safe (a signal handler may post); the waits retry or report interruptions
// as each form says. Every form that can fail leaves errno as the underlying call set it, so a
// caller may print it.
#include <semaphore.h>
#include <time.h>

class Semaphore {
public:
    explicit Semaphore(unsigned value = 0) { sem_init(&sem_, 0, value); }
    ~Semaphore() { sem_destroy(&sem_); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // One post; false only when the count would overflow.
    bool Post() { return sem_post(&sem_) == 0; }
    // Takes one post if one is there, without waiting.
    bool TryWait() { return sem_trywait(&sem_) == 0; }
    // One wait without a time limit: 0, or the error number of a failed (interrupted) wait.
    int WaitOnce();
    // Waits without a time limit, retrying after signals.
    void Wait();
    // One wait until an absolute deadline on the given clock (CLOCK_REALTIME or CLOCK_MONOTONIC):
    // 0, or the error number (ETIMEDOUT, EINTR, ...).
    int WaitUntil(const timespec& deadline, clockid_t clock = CLOCK_REALTIME);
    // Waits at most ms milliseconds (deadline taken now, retrying after signals); true when a
    // post was taken.
    bool WaitFor(int ms);
    // Waits at most the given nanoseconds (deadline taken now, retrying after signals).
    bool WaitForNanoseconds(long nanoseconds);
    // Takes one post if one is there or comes within a job hand-off's short look (see
    // platform/job_handoff.h); false, nothing taken, otherwise.
    bool Look();
    // The current count (0 while threads wait).
    int Value();
    // Puts the count back to zero.
    void Drain() {
        while (TryWait()) {
        }
    }
    // Puts the count back to zero, then to value: the state of a new semaphore, for a hand-off
    // that is rebuilt while no thread waits on it.
    void Reset(unsigned value) {
        Drain();
        for (unsigned i = 0; i < value; ++i) Post();
    }

private:
    sem_t sem_;
};

// Posts each semaphore once, in the order given (a stop that releases every waiter of a record).
template <class... Semaphores>
void post_each(Semaphores&... semaphores) {
    (semaphores.Post(), ...);
}

// The absolute time nanoseconds from now on the clock, as the timed waits take it.
timespec semaphore_deadline_in(long nanoseconds, clockid_t clock = CLOCK_REALTIME);
