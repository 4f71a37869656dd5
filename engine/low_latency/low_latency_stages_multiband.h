#pragma once
// Stages 21 and 24 of the low-latency chain run: the old multiband compressor and multiband
// compressor 1 (stage 21), multiband compressor 2 (stage 24), each newer compressor inside its
// optional pre- and de-emphasis. When both run and compressor 2 combines its bands with
// compressor 1's, compressor 1 writes the link area of the block's stage slot and compressor 2
// reads it, and the signal stays emphasised between them.
#include <cstdint>

struct LowLatencyStageRun;
struct LowLatencyCall;
class ProcessingChain;

// Hear positions of the multiband compressors.
constexpr int kHearLowLatencyCompressor1 = 38;
constexpr int kHearLowLatencyOldCompressor = 39;
constexpr int kHearLowLatencyCompressor2 = 49;

// The switches and values of stages 21 and 24 a block runs with.
struct LowLatencyMultibandSwitches {
    uint8_t oldMultiband = 0;  // only while multiband compressor 1 is off
    uint8_t oldHear = 0;       // the old compressor's hear-difference byte
    uint8_t multiband1 = 0;
    uint8_t multiband2 = 0;
    uint8_t link = 0;  // combine with compressor 1; 0 unless both compressors are on
    // Each compressor's emphasis time constant (µs; no emphasis unless > 0) and the frequency
    // above which the emphasis curve stops (Hz).
    float emphasis1 = 0.0f, upto1 = 0.0f;
    float emphasis2 = 0.0f, upto2 = 0.0f;
    uint8_t startup = 0;  // the engine's start-up flag, handed to the compressors
};

// Run-local values of stages 21 and 24, fixed at the start of stage 21 for the pass.
struct LowLatencyMultibandRun {
    uint8_t linked = 0;
    float* linkArea = nullptr;  // the link area of the block's stage slot while linked
};

// Runs the work of stage s (21 or 24; other stages nothing).
void low_latency_multiband_stage(LowLatencyStageRun& run, int stage);
// The real blocks of stages 21 and 24 (called by low_latency_real_call).
void low_latency_multiband_real_call(LowLatencyStageRun& run, const LowLatencyCall& c);
// The switches of stages 21 and 24 of chain A (at each restart of the low-latency path).
void low_latency_take_multiband_switches(LowLatencyMultibandSwitches& switches, const ProcessingChain& chainA);
