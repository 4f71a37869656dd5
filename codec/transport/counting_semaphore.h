#pragma once
// Counting hand-off between codec threads: a count under a mutex with a condition variable, and
// an abort that releases every waiter for good (used when the owner shuts its threads down).
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CountingSemaphore {
public:
    CountingSemaphore() = default;
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // Count 0, not aborted.
    void Init();
    // Adds n to the count and wakes the waiters.
    void Post(int32_t n = 1);
    // Waits until the count reaches n, then takes n. Returns false, taking nothing, once Abort
    // was called (at once from then on).
    bool Wait(int32_t n = 1);
    int32_t Count() const;
    void Reset();
    // Sets the count to 0 and releases every present and future waiter.
    void Abort();
    bool Aborted() const;
    // Threads inside Wait now.
    int32_t Waiters() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    int32_t count_ = 0;
    int32_t waiters_ = 0;
    bool abort_ = false;
};
