#pragma once
// What the BS.412 limiter shows in the window: its two change bytes (the display parameters take
// the one their selector names) and the traces its renderer draws.
#include <atomic>
#include <cstdint>

struct Bs412Display {
    static constexpr int kTraces = 10;
    static constexpr int kTraceLength = 300;
    std::atomic<uint8_t> changed[2] = {};
    std::atomic<float> traces[kTraces][kTraceLength] = {};
    std::atomic<int32_t> writePosition{0};
    std::atomic<int32_t> dataWord{0};
};
