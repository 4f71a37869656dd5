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
    std::atomic<uint8_t> spikePreemphasis{0};
    std::atomic<float> spikePreemphasisTime{0.0f};
    std::atomic<uint8_t> lowpassFilter{0};
    std::atomic<uint8_t> highpassPrecise{0}, highpassInSideChains{0}, highpassForcePostFilter{0};
    std::atomic<float> highpassSidechainOffset{0.0f}, highpassSidechainOffsetBigstep{0.0f};
    std::atomic<int32_t> singlebandAgcStyle{0};
    std::atomic<float> fmOverdrive{1.0f};
    std::atomic<uint8_t> stereoDelay{0}, naturalDynamics{0}, preCompBass{0}, stereoReverb{0};
    std::atomic<uint8_t> amDownmix{0}, fmNonLinearDeemphasis{0}, multipathStereo{0}, streamingStereo{0};
    std::atomic<uint8_t> multiband5Combine{0};
    // Composite stage.
    std::atomic<uint8_t> compositeClipperMask{0};
    std::atomic<uint8_t> fmPreemphasisStage{0};
    std::atomic<float> stageGain{1.0f};
    std::atomic<float> stageGainInverse{1.0f};
};
