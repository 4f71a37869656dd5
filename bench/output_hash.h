#pragma once
// A 64-bit FNV-1a hash of float arrays' bits, shown as a benchmark row's label ("out=<hex>"), so
// that two builds' rows show at a glance whether a change kept the computed output bit for bit.
// With ORLAVEX_BENCH_OUTPUTS naming a folder, each labelled row also writes the floats it hashed
// there (<row>.f32, native byte order): bench/tools/output_difference.py gives the level of the
// difference between two builds' outputs where their hashes differ.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace benchrig {

class OutputHash {
public:
    void Add(const float* v, size_t n) {
        if (keep_) kept_.insert(kept_.end(), v, v + n);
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
    // row: the file name of the row's outputs (letters, digits, '_' and '-').
    void Label(benchmark::State& state, const std::string& row) const {
        char text[32];
        std::snprintf(text, sizeof text, "out=%016llx", static_cast<unsigned long long>(h_));
        state.SetLabel(text);
        if (!keep_) return;
        const std::string path = std::string(keep_) + "/" + row + ".f32";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(kept_.data(), sizeof(float), kept_.size(), f) != kept_.size())
            std::fprintf(stderr, "cannot write the outputs to %s\n", path.c_str());
        if (f) std::fclose(f);
    }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
    const char* keep_ = std::getenv("ORLAVEX_BENCH_OUTPUTS");
    std::vector<float> kept_;
};

}  // namespace benchrig
