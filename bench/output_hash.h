#pragma once
// A 64-bit FNV-1a hash of float arrays' bits, shown as a benchmark row's label ("out=<hex>"), so
// that two builds' rows show at a glance whether a change kept the computed output bit for bit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace benchrig {

class OutputHash {
public:
    void Add(const float* v, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint32_t bits;
            std::memcpy(&bits, v + i, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                h_ ^= (bits >> (8 * b)) & 0xffu;
                h_ *= 0x100000001b3ull;
            }
        }
    }
    uint64_t Value() const { return h_; }
    void Label(benchmark::State& state) const {
        char text[32];
        std::snprintf(text, sizeof text, "out=%016llx", static_cast<unsigned long long>(h_));
        state.SetLabel(text);
    }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace benchrig
