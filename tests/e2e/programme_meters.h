#pragma once
// The loudness meter (libebur128) of the end-to-end runs that judge the factory sound.
#include <cmath>
#include <cstddef>
#include <vector>

namespace e2e {

struct Loudness {
    double integrated = -HUGE_VAL;  // LUFS
    double range = 0.0;             // LU
    std::vector<double> shortTerm;  // every 100 ms, LUFS
    std::vector<double> momentary;  // every 100 ms, LUFS
};

// The loudness of frames [from, to) of a stereo pair at rate, fed to the meter 100 ms at a time.
Loudness measure_loudness(const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to,
                          int rate);

}  // namespace e2e
