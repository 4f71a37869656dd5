#pragma once
// State of the ten-band block Multiband2<11, true, true, true, true, true>, the old multiband
// compressor (bands 1 .. 10 in rows 0 .. 9): its band layout, the band gains with their ramps,
// the coupled and voice-protected gains, the stereo enhancer of bands 3 .. 10, the slope
// protection and the working equaliser curve, the start-of-frame snapshot of all per-sample
// state, the band frames and signals, and the figures the display threads read.
//
// The display threads read the peak trackers, the published gains and the histogram, and set
// the peak-reset requests, while the chain runs: these are relaxed atomics, and the chain takes a
// request with an exchange (the enhancer's display sums are the block's stereoSums, with their
// restart request). Everything else belongs to the one thread that processes the block.
#include <atomic>
#include <cstdint>

#include "dsp/multiband/multiband2_engine.h"
#include "dsp/multiband/multiband2_settings.h"

namespace multiband2_detail {

// The per-sample state that carries from frame to frame through the snapshot at the hop.
struct ElevenSampleState {
    static constexpr int kBands = 10;
    float gain[kBands][2];      // g
    float ramp[kBands][2];      // release ramp r
    float coupled[kBands][2];   // the smoothed gain g^ of the last sample
    float midGain[kBands], sideGain[kBands], midRamp[kBands], sideRamp[kBands];  // enhancer, bands 3 .. 10
    float follower[kBands];     // enhancer level follower m_b
    float chainF[kBands][2], chainS[kBands][2], chainE[kBands][2], chainD[kBands][2];  // slope chains
    float mu[kBands][2];        // slope multipliers
    float muStep[kBands][2];
    int32_t counter;            // the 16-sample counter of the slope protection
    void Reset();               // every gain and multiplier 1.0, ramps, steps and counter 0
};

template <bool Present>
struct ElevenState {
    void Reset() {}
};

template <>
struct ElevenState<true> {
    static constexpr int kBands = 10;
    static constexpr int kMaxOrder = 12;
    static constexpr int kPairs = kEnginePairs;
    static constexpr int kBins = kEngineBins;
    static constexpr int kHistogramBins = 128;

    // ---- layout (rebuilt when its keys change) -----------------------------------------------
    float layoutRate = -1.0f;  // -1: a new layout is due
    float layoutGain[kBands] = {};
    float layoutFreq[kBands] = {};
    uint8_t layoutFlat = 0;
    int32_t order = -1;
    int32_t edges[kBands][4] = {};
    int32_t aligned[kBands][4] = {};
    float riseStep[kBands] = {};
    float fallStep[kBands] = {};
    alignas(64) float windows[kBands][kBins] = {};
    alignas(64) float rebandWeights[kBands][kBins] = {};
    // ---- per-call values ----------------------------------------------------------------------
    float limits[kBands] = {};      // T'
    float finalLimit = 0.0f;        // Lambda
    float widths[kBands] = {};      // width normalisers n_b
    float curve[kBands] = {};       // the working equaliser curve W (not applied to the audio)
    int32_t clips[kBands] = {};

    // ---- per-sample state and its snapshot at the hop ----------------------------------------
    ElevenSampleState run{};
    ElevenSampleState start{};

    // ---- figures shared with the display threads ---------------------------------------------
    std::atomic<float> published[kBands][2] = {};    // g at the end of the last call
    std::atomic<float> peak1[kBands][2] = {};        // largest clip overshoot since the reset
    std::atomic<float> peak2[kBands][2] = {};        // the same since the last peak-reset request
    std::atomic<uint8_t> peakReset[kBands][2] = {};  // set by a reader: the next call clears peak2
    std::atomic<uint64_t> histogram[2 * kBands][kHistogramBins] = {};  // row 2b + c: gains of band b
    std::atomic<int32_t> snapshots{0};

    // ---- signals -------------------------------------------------------------------------------
    alignas(64) float fresh[kBands][kEngineRow] = {};
    alignas(64) float continuous[kBands][kEngineRow] = {};
    alignas(64) float output[kBands][kEngineRow] = {};
    alignas(64) float channelBins[2][2 * kBins] = {};
    alignas(64) float bandBins[2][2 * kBins] = {};
    alignas(64) float accumulators[2][2 * kBins] = {};
    alignas(64) float sums[2][kPairs] = {};
    Multiband2WideSettings copy;
    Multiband2WideSettings incoming;
    uint8_t hasRun = 0;

    ElevenState() {
        run.Reset();
        start.Reset();
    }
    // Gains limited to 1.0 and copied into the snapshot, multipliers 1.0, ramps, trackers and
    // signals cleared, every peak-reset request set, the layout marked stale.
    void Reset();
};

// The band layout of the ten bands for centres f (Hz, band b at f[b - 1]) at rate and N = 2^order:
// edges[b - 1] = (a, b, c, d) from lo_i = f_i + 0.2 (f_{i-1} - f_i), hi_i = f_i + 0.1 (f_{i+1} - f_i)
// (f_0 = 0, f_11 = rate / 2) with the N = 512 forms for the default centres. A rate of 0 or below
// clears the edges.
void eleven_band_edges(const float f[10], float rate, int order, int32_t edges[10][4]);
// Width normalisers of the ten bands from their edges.
void eleven_band_widths(const int32_t edges[10][4], int N, float widths[10]);
// The working equaliser curve W from the gains G, the normalisers n and the steepness s.
void eleven_working_curve(const float G[10], const float n[10], float s, float W[10]);

}  // namespace multiband2_detail
