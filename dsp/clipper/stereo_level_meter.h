#pragma once
// The engine's sum/difference level accumulators: mean squares of (L + R) / 2 and (L - R) / 2 and
// the peaks of both, summed by one writer (the collect loop) and read and cleared by the
// display. Sums are whole 64-bit values: a reader may see two consecutive updates mixed.
#include <atomic>
#include <cstdint>

struct StereoLevelMeter {
    std::atomic<double> sum_square{0.0};
    std::atomic<double> difference_square{0.0};
    std::atomic<float> sum_peak{0.0f};
    std::atomic<float> difference_peak{0.0f};
    std::atomic<int64_t> count{0};
    std::atomic<uint8_t> clear_request{0};  // any thread: start the sums afresh

    // Mean squares of the sum and difference signals since the last clear (0 when empty).
    double SumMeanSquare() const;
    double DifferenceMeanSquare() const;
};

// Adds one sample pair (out-of-range or non-finite samples count as 0).
void level_meter_add_stereo(StereoLevelMeter* meter, float left, float right);
