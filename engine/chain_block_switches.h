#pragma once
// The per-block switches of a processing chain, written by the engine at each block start on the
// feeding thread and read by the chain's workers at their next block. Plain values: a worker
// reads them once per block, and the block-start hand-off writes them only between blocks of
// the feed (the atomics keep the hand-over free of data races).
#include <atomic>
#include <cstdint>

struct ChainBlockSwitches {
    std::atomic<uint8_t> bypass{0};
    std::atomic<int32_t> oversampling{1};
    std::atomic<uint8_t> streamDeemphasis{0};
    std::atomic<float> streamDeemphasisTime{0.0f};
    std::atomic<uint8_t> codecDeemphasis{0};
    std::atomic<float> codecDeemphasisTime{0.0f};
    std::atomic<uint8_t> hearAndDifference{0};
    std::atomic<uint8_t> amPreemphasis[2] = {0, 0};
    std::atomic<uint8_t> fmPreemphasis{0};
    std::atomic<float> subcarrierLevel{0.0f};
    std::atomic<float> amGains[3] = {1.0f, 1.0f, 1.0f};
    std::atomic<uint8_t> oversampledProcessing{0};
    std::atomic<uint8_t> transmitter{0};
    std::atomic<uint8_t> secondaryOutput{0};
    std::atomic<uint8_t> queueBelowCeiling{1};
    std::atomic<float> outputMixComplement{0.0f};
    std::atomic<uint8_t> cleared[3] = {0, 0, 0};
};
