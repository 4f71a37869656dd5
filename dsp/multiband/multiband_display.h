#pragma once
// What a multiband processor shows in its band graph: the band layout with a changed byte the
// display takes, per-band curves, and the scale, mode and one setting the renderer reads. The
// engine thread writes them; the display reads them without locks.
#include <atomic>
#include <cstdint>

struct MultibandDisplay {
    static constexpr int kMaxBands = 9;
    static constexpr int kCurveStride = 2144;
    std::atomic<uint8_t> changed{0};
    std::atomic<int32_t> bandCount{0};
    std::atomic<uint8_t> bandFlags[kMaxBands] = {};
    std::atomic<float> curveA[kMaxBands * kCurveStride] = {};
    std::atomic<float> curveB[kMaxBands * kCurveStride] = {};
    std::atomic<float> scale{1.0f};
    std::atomic<int32_t> mode{0};
    std::atomic<float> floatSetting{0.0f};
};
