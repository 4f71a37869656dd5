#pragma once
// A counting semaphore with waits bounded by a deadline on the realtime clock.
#include <semaphore.h>

class Semaphore {
public:
    explicit Semaphore(unsigned value = 0) { sem_init(&sem, 0, value); }
    ~Semaphore() { sem_destroy(&sem); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Post() { sem_post(&sem); }
    // Waits at most ms milliseconds (deadline taken now); true when the semaphore was taken.
    bool WaitFor(int ms);
    // Waits without a time limit (retrying after signals).
    void Wait();
    // One wait without a time limit: 0, or the error number of a failed wait.
    int WaitOnce();
    bool TryWait() { return sem_trywait(&sem) == 0; }
    // Puts the count back to zero.
    void Drain() {
        while (sem_trywait(&sem) == 0) {
        }
    }

private:
    sem_t sem;
};
