#pragma once
// Stages 27 and 28 of the low-latency chain run: the low-pass half of the band-pass filter, and
// the wideband dynamics (the old wideband compressor as a gain rider or in its RMS style, the
// wideband Compressor or Compressor2) with the main equalizer at its last placement.
#include <cstdint>

struct LowLatencyStageRun;
struct LowLatencyCall;
class ProcessingChain;

// Hear positions of the band-pass low-pass, the wideband dynamics and the last equalizer placement.
constexpr int kHearLowLatencyBandpass = 56;
constexpr int kHearLowLatencyWideband = 59;
constexpr int kHearLowLatencyLastEqualizer = 60;

// The switches and values of stages 27 and 28 a block runs with. At most one of the three
// wideband forms is on (they come from one wideband compressor setting).
struct LowLatencyWidebandSwitches {
    uint8_t outputHighpass = 0;  // the band-pass filter's own output high-pass byte
    uint8_t oldWideband = 0;     // the old wideband compressor (while the wideband compressor is off)
    uint8_t rmsStyle = 0;        // the old compressor in its RMS style (the Agc of the final AGC block)
    uint8_t compressor = 0;      // the wideband Compressor
    uint8_t compressor2 = 0;     // the wideband Compressor2
    uint8_t oldHear = 0;         // the old compressor's difference byte
    uint8_t compressorHear = 0;  // the Compressor's and Compressor2's difference byte
    float maxVolume = 1.5f;      // the gain rider's maximum volume
    // The RMS style's attack and decay speeds, target RMS level and peak-removal threshold.
    float agcRise = 7e-6f, agcFall = 0.000241506f, agcTarget = 25000.0f, agcPeaks = 1.5f;
};

// What stage 27 writes into the band-pass filter's settings before it runs.
struct LowLatencyBandpassWrite {
    bool runs = false;
    uint8_t hear = 0;  // the difference capture's hear byte
    float lowpass = 100000.0f, highpass = 30.0f;
    uint8_t highpassOn = 0, precise = 0;
};
LowLatencyBandpassWrite low_latency_bandpass_write(const LowLatencyStageRun& run);

// Run-local values: the gain the difference after a wideband form is applied with (written by
// the block's call).
struct LowLatencyWidebandRun {
    float gain = 1.0f;
};

// Runs the work of stage s (27 or 28; other stages nothing).
void low_latency_wideband_stage(LowLatencyStageRun& run, int stage);
// The real blocks of stages 27 and 28 (called by low_latency_real_call).
void low_latency_wideband_real_call(LowLatencyStageRun& run, const LowLatencyCall& c);
// The switches of stages 27 and 28 of chain A (at each restart of the low-latency path).
void low_latency_take_wideband_switches(LowLatencyWidebandSwitches& switches, const ProcessingChain& chainA);
