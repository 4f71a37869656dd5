#pragma once
// The per-block switches of a processing chain, written by the engine at each block start on the
// feeding thread and read by the chain's workers at their next block. Plain values: a worker
// reads them once per block, and the block-start hand-off writes them only between blocks of
// the feed (the atomics keep the hand-over free of data races).
#include <atomic>
#include <cstdint>

#include "engine/main_chain/stage_output_path.h"
#include "engine/main_chain/stage_output_prep.h"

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
    // Phase group: the phase equalizer runs with all phase effects on and its own switch; the
    // late phase rotator also needs the early placement off and blocks above 1024 samples.
    std::atomic<uint8_t> phaseEqualizer{0}, phaseRotator{0};
    // The early rotator: the FFT form above 1024-sample blocks, the low-latency (FIR) form at
    // and below them.
    std::atomic<uint8_t> phaseRotatorFft{0}, phaseRotatorIir{0};
    // The output high-pass runs as the recursive filter: high-pass active and not phase-linear.
    std::atomic<uint8_t> iirHighpass{0};
    // Bass and highs group, each only with all bass/highs effects on: Voza Ziri's two wideband
    // stages and its sub-bass equalizer, the highs enhancer, the bass boost in its legacy and
    // its current form, and Vidodevez Eded.
    std::atomic<uint8_t> wideband1{0}, wideband2{0}, subBass{0}, highsEnhancer{0};
    std::atomic<uint8_t> legacyBassBoost{0}, bassBoost{0}, vidodevezEded{0};
    std::atomic<uint8_t> bassEq{0};  // the bass EQ multiband's switch
    // Frame-size dependent repair switches: the dadiruzadud needs frames of 4096 samples, the
    // spectral hole filler 2048.
    std::atomic<uint8_t> dadiruzadud{0}, holeFillerPermission{0};
    // The hole filler's second condition (an engine state; on unless the engine holds it off).
    std::atomic<uint8_t> holeFillerEngine{1};
    // The dequantizer and the detail byte it is given.
    std::atomic<uint8_t> dequantizer{0}, dequantizerDetail{0};
    // Stage 11: the FM hiss remover and the input noise gate (their parameter switches).
    std::atomic<uint8_t> fmHiss{0}, noiseGate{0};
    // The repair blocks and the hole filler may hand work to the worker's job thread.
    std::atomic<uint8_t> jobThreads{0};
    // Engine values copied one to one.
    std::atomic<uint8_t> loudness{0};            // the advanced clipper (loudness) is on
    std::atomic<int32_t> heavyProcessingLimit{0};
    std::atomic<uint8_t> startup{0};             // the engine is still in its start-up period
    std::atomic<float> inputGain{1.0f};          // the engine's pre-amplifier gain
    // Stereo section (stage 14): the band limit before processing, the azimuth repair, the stereo
    // boost, the stereo image and the fake-stereo channel delay (the stereo group's switch in each).
    std::atomic<uint8_t> bandLimit{0}, azimuth{0}, stereoBoost{0}, stereoImage{0}, channelDelay{0};
    // Stages 15 to 18: the auto EQ, the microphone chain (its blocks and Difference switches), the
    // low-level boost, the pre-AGC and the AGC group; the immersive-bass placement; the output
    // high-pass as the dynamics side chains see it (active, phase-linear, its frequency).
    std::atomic<uint8_t> autoEq{0}, microphone{0};
    std::atomic<uint8_t> micPnr{0}, micPnrDifference{0}, micDeReverb{0}, micGate{0}, micGateDifference{0};
    std::atomic<uint8_t> micCompressor{0}, micMultiband{0}, micCompressor2{0};
    std::atomic<uint8_t> lowLevelBoost{0}, preAgc{0}, agc{0}, agcAlternate{0}, bassAgc{0}, postAgc1{0}, postAgc2{0};
    std::atomic<int32_t> bassQuendelPlace{1};
    std::atomic<uint8_t> highpassActive{0}, highpassPhaseLinear{0};
    std::atomic<float> highpassFrequency{0.0f};
    // Stages 21 and 24: the old multiband compressor (its switch without multiband compressor 1)
    // and the two multiband compressors.
    std::atomic<uint8_t> oldMultiband{0}, multibandCompressor1{0}, multibandCompressor2{0};
    // Stages 26 to 29 (engine/main_chain/stage_output_prep.h).
    OutputPrepBlockSwitches outputPrep;
    // Stages 30 to 34 (engine/main_chain/stage_output_path.h).
    OutputPathBlockSwitches outputPath;
};
