#include "codec/transport/counter_random.h"

#include <ctime>

CounterRandom::CounterRandom() : CounterRandom(unsigned(std::time(nullptr))) {}

CounterRandom::CounterRandom(unsigned seed) { initstate_r(seed, state_, sizeof state_, &data_); }

int32_t CounterRandom::Next() {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t r = 0;
    random_r(&data_, &r);
    return r;
}

uint64_t CounterRandom::CounterStart() { return uint64_t(4294967296.0 * double(Next()) / 2147483647.0); }
