#pragma once
// Seeded Gaussian noise of a given standard deviation, for the clipper engine tests.
#include <cstdint>
#include <random>
#include <vector>

namespace cliptest {

inline std::vector<float> noise(uint32_t seed, int n, float level) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0.0f, level);
    std::vector<float> v(n);
    for (float& x : v) x = d(gen);
    return v;
}

}  // namespace cliptest
