#pragma once
// Outside meters of the end-to-end runs that judge the factory sound: loudness (libebur128) and
// the latency of a processed recording found from its envelope.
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

// Lag (0 to maxLag frames) at which the record's energy envelope (10 ms steps) best follows the
// signal's, refined to the frame by the waveforms' cross-correlation around it: processing that
// changes the waveform (filters, gain) still lines the two up.
int envelope_lag(const std::vector<float>& signal, const std::vector<float>& record, int maxLag, int rate);

}  // namespace e2e
