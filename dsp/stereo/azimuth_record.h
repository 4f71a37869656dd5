#pragma once
// The stereo azimuth analysis as the window shows it: per bin a valid flag and a value, the
// reference level by which the normalised view divides, and a change byte.
#include <atomic>
#include <cstdint>

struct AzimuthRecord {
    static constexpr int kBins = 512;
    std::atomic<uint8_t> changed{0};
    std::atomic<uint8_t> valid[kBins] = {};
    std::atomic<float> values[kBins] = {};
    std::atomic<float> referenceLevel{1.0f};
};
