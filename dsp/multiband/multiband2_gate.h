#pragma once
// State of the eight-band block Multiband2<8, false, true, true, false, true>, the seven-band
// band limiter that the noise gates run (bands 1 .. 7 in rows 0 .. 6): its band layout, the band
// gains and their release ramps with the start-of-frame snapshot, the band frames and signals,
// the bins, and the figures the display threads read.
//
// The display threads read the peak trackers, the published gains and the histogram, and set
// the peak-reset requests, while the chain runs: these are relaxed atomics, and the chain takes a
// request with an exchange. Everything else belongs to the one thread that processes the block.
#include <atomic>
#include <cstdint>

#include "dsp/multiband/multiband2_engine.h"
#include "dsp/multiband/multiband2_settings.h"

namespace multiband2_detail {

template <bool Present>
struct GateState {
    void Reset() {}
};

template <>
struct GateState<true> {
    static constexpr int kBands = 7;
    static constexpr int kMaxOrder = 12;
    static constexpr int kPairs = kEnginePairs;  // frames of up to 2^12 samples
    // Bins a band window or bin row holds: N/2 + 1 bins of the largest transform, the four-wide
    // products' overrun past an edge aligned up to 8 (N/2 + 9 bins at least), rounded up.
    static constexpr int kBins = kEngineBins;
    static_assert(kBins >= (1 << kMaxOrder) / 2 + 9, "band rows hold the four-wide overrun past bin N/2");
    static constexpr int kHistogramBins = 128;

    // ---- layout (rebuilt when its keys change) -----------------------------------------------
    float layoutRate = -1.0f;  // -1: a new layout is due
    float layoutGain[kBands] = {};
    float layoutLabel[kBands] = {};
    uint8_t layoutFlat = 0;
    int32_t order = -1;  // the order of the last call
    // Layouts built so far (a relaxed atomic: a probe may read it while the chain runs).
    std::atomic<int32_t> layoutBuilds{0};
    // Per band: rise start a, rise end b, fall start c, fall end d (bins, at most N/2 + 1).
    int32_t edges[kBands][4] = {};
    // The same widened to the four-wide groups: a and c down, b and d up to multiples of 8.
    int32_t aligned[kBands][4] = {};
    float riseStep[kBands] = {};
    float fallStep[kBands] = {};
    alignas(64) float windows[kBands][kBins] = {};
    // Weights of the flat response's re-band-limiting (the other three quarters of the cosine).
    alignas(64) float rebandWeights[kBands][kBins] = {};
    // The limits T' of the call.
    float limits[kBands] = {};

    // ---- gain computer -------------------------------------------------------------------------
    float gain[kBands][2] = {};        // g, running through a call
    float ramp[kBands][2] = {};        // release ramp r
    float gainStart[kBands][2] = {};   // g and r where the next frame starts
    float rampStart[kBands][2] = {};
    float outputFactor[kBands][2] = {};
    int32_t clips[kBands] = {};        // hard clips of the band in the current frame

    // ---- figures shared with the display threads ---------------------------------------------
    std::atomic<float> published[kBands][2] = {};  // g at the end of the last call
    std::atomic<float> peak1[kBands][2] = {};      // largest clip overshoot since the reset
    std::atomic<float> peak2[kBands][2] = {};      // the same since the last peak-reset request
    std::atomic<uint8_t> peakReset[kBands][2] = {};  // set by a reader: the next call clears peak2
    std::atomic<uint64_t> histogram[2 * kBands][kHistogramBins] = {};  // row 2l + c: gains of band l
    std::atomic<int32_t> snapshots{0};  // snapshots taken into the histogram

    // ---- signals -------------------------------------------------------------------------------
    // Per band: the fresh band frame F, the overlap-added band signal C, the limited output O
    // (interleaved stereo pairs).
    alignas(64) float fresh[kBands][kEngineRow] = {};
    alignas(64) float continuous[kBands][kEngineRow] = {};
    alignas(64) float output[kBands][kEngineRow] = {};
    // Channel bins, band bins and the accumulators of the re-band-limited bands (kBins complex
    // bins each).
    alignas(64) float channelBins[2][2 * kBins] = {};
    alignas(64) float bandBins[2][2 * kBins] = {};
    alignas(64) float accumulators[2][2 * kBins] = {};
    alignas(64) float sums[2][kPairs] = {};
    // The settings the call works with: one consistent copy of the record per call.
    Multiband2Settings copy;
    Multiband2Settings incoming;  // the copy being taken
    uint8_t hasRun = 0;

    GateState() {
        for (auto& g : gain) g[0] = g[1] = 1.0f;
    }
    // Gains limited to 1.0 and copied into the snapshot, output factors 1.0, ramps, trackers and
    // signals cleared, every peak-reset request set, the layout marked stale.
    void Reset();
};

}  // namespace multiband2_detail
