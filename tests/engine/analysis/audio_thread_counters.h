#pragma once
// The engine test program's counters of what the audio threads (platform/audio_thread.h) do:
// its replacement of operator new and, in the plain build, of pthread_mutex_lock and the
// read-write locks, and the aligned allocation probe, count the calls those threads make while a
// Counting object is live (other threads are never counted).
namespace audio_counters {

// The sanitizers intercept the locks themselves: only the plain build counts them.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLocksCounted = false;
#else
inline constexpr bool kLocksCounted = true;
#endif

class Counting {
public:
    Counting();  // starts counting from zero (one at a time)
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
    void Stop();
    void Restart();  // counts from zero again
    long Allocations() const;
    long Locks() const;
};

}  // namespace audio_counters
