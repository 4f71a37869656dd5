#pragma once
// The generator of the packets' random counter starts: the C library's generator kind (random_r
// on a state of its own, range 0 to 2147483647) so that drawing a counter never moves the
// process-wide rand() sequence. Any thread may draw.
#include <stdlib.h>

#include <cstdint>
#include <mutex>

class CounterRandom {
public:
    // Seeded with the current time in seconds.
    CounterRandom();
    explicit CounterRandom(unsigned seed);
    CounterRandom(const CounterRandom&) = delete;
    CounterRandom& operator=(const CounterRandom&) = delete;

    // The next value, 0 to 2147483647.
    int32_t Next();
    // A counter start: truncate(2^32 * r / 2147483647) in double precision (may be exactly 2^32).
    uint64_t CounterStart();

private:
    std::mutex mutex_;
    random_data data_{};
    char state_[128] = {};
};
