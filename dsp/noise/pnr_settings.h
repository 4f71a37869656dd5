#pragma once
// Settings record of the noise-print reduction, as the engine's settings object holds it (one for
// the main chain, one for the microphone chain). The two framework instances of a chain and the
// settings layer share it: the bytes that more than one side writes are atomics, and the learned
// print of each framework is published through `printReady` (release after the print is whole).
#include <atomic>
#include <cstdint>

// The largest frame the block serves and the floats of one channel row of the print.
constexpr int kPnrMaxFrame = 4096;
constexpr int kPnrRowFloats = 4224;

// The print that one framework learned: its framing, a match flag for the status texts, and per
// channel and bin the low percentile, the trimmed mean and the deviation around it.
struct PnrPrint {
    std::atomic<int32_t> frameSize{0};
    std::atomic<int32_t> overlap{0};
    std::atomic<int32_t> channels{0};
    std::atomic<int32_t> rate{0};  // Hz rounded; 0 matches any rate
    std::atomic<uint8_t> match{0};  // the print's framing is the current one
    float minimum[2][kPnrRowFloats] = {};
    float mean[2][kPnrRowFloats] = {};
    float deviation[2][kPnrRowFloats] = {};
};

struct PnrSettings {
    uint8_t on = 0;
    uint8_t diff = 0;
    // Set by the settings layer while the operator lets the block learn; cleared by the main
    // framework's block when its learning buffer is full.
    std::atomic<uint8_t> learningRequest{0};
    float medianPosition = 0.1f;  // position of the minimum in the sorted values, 0 .. 1
    float ignoreLowest = 0.1f;    // 0 .. 0.5
    float ignoreHighest = 0.1f;   // 0 .. 0.5
    float minimumWeight = 1.0f;
    float meanWeight = 1.0f;
    float sigmaMultiplier = 3.0f;  // 0 .. 5
    float sigmaSteepness = 0.5f;   // 0 .. 1
    uint8_t continuousLearning = 0;
    float learningTime = 0.3f;  // seconds of continuous learning, 0.1 .. 0.5
    // Per framework (0 main, 1 low latency): learning starts again (framing changed, or "Clear
    // training data").
    std::atomic<uint8_t> restart[2] = {};
    PnrPrint print[2];
    std::atomic<uint8_t> printReady{0};
    // Per framework: the next block adopts the stored print's framing and restarts its counters.
    std::atomic<uint8_t> reload[2] = {};

    // The "Clear training data" command of the settings layer.
    void ClearTrainingData() {
        printReady.store(0, std::memory_order_release);
        restart[0].store(1, std::memory_order_release);
        restart[1].store(1, std::memory_order_release);
    }
};
