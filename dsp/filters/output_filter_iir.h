#pragma once
// Recursive (not phase-linear) high-pass of the processing chain: a cascade of one to four
// second-order high-pass sections designed for 44,100 Hz, held in tables for 45 frequencies and
// the orders 2, 4, 6 and 8 (scripts/iir_highpass_design.py), run sample by sample over the chain's
// overlapped frames. It adds no latency. The filter runs on the reconstructed (unwindowed) signal
// and writes windowed output, and its state is rewound at the end of each frame to the point where
// the next frame starts, so every sample is filtered once in the recursion.
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;

class OutputFilterIIR : public AlignedNew<OutputFilterIIR>, public Audio {
public:
    static constexpr int kFrequencies = 45;
    static constexpr int kMaxChannels = 2;
    static constexpr int kChannelStride = 4224;
    static constexpr int kDefaultOrder = 6;
    // Per order 2, 4, 6, 8 and tabulated frequency: gain, then (a2, a1) per section.
    static const double kSets[4][kFrequencies][9];

    // order_setting: the order setting (2, 4, 6 or 8), read on every call; null means 6.
    explicit OutputFilterIIR(const int32_t* order_setting);
    // Clears the cascade and the overlap buffers; the cascade length becomes 1.
    void Reset() override;

    // Filters count (at most 2) windowed frames of the chain in place; channel c starts 4,224
    // floats after channel c - 1. Channels run first to last when *toggle is 0, else last to
    // first; *toggle is flipped. Uses the context's frame size, overlap, rate and its full window
    // set. A call with more than 2 channels, no window set, a frame above 4,224 samples or a rate
    // that is not positive leaves the channels as they are (the first of each reported once).
    // Write `frequency` before the call.
    void Process(const ChainContext* context, float* channels, int count, uint8_t* toggle);

    // The tabulated frequency used for m Hz at 44,100 Hz: a multiple of 5 below 100, of 10 below
    // 200, of 20 below 400 and of 40 from 400, at least 5 and at most 600.
    static int TabulatedFrequency(float m);
    // Index 0 .. 44 of a tabulated frequency in the tables.
    static int TableIndex(int t);

    float frequency = 30.0f;            // Hz; written by the chain runs before every call
    double state[kMaxChannels][9] = {};  // per channel: (w[n-1], w[n-2]) per section
    double saved_state[kMaxChannels][9] = {};
    // Per channel: the weighted tail of the previous frame (running overlap sum when the overlap
    // exceeds half the frame).
    float overlap_buffer[kMaxChannels][kChannelStride] = {};
    int32_t state_length = 1;  // the filter order in use
    double gain = 1.0;         // input gain of the first section
    double section_coefficients[9] = {};  // (a2, a1) per section, then a spare
    const int32_t* settings = nullptr;

private:
    // One sample through the cascade of `sections` sections of channel c.
    float Step(int c, int sections, float x);
    // The overlap-sum normaliser for the context's geometry (frames overlapping by more than half).
    void BuildNormaliser(const float* window, const float* analysis, int frame, int hop);

    float normaliser_[kChannelStride] = {};
    const float* normaliser_window_ = nullptr;
    int32_t normaliser_frame_ = -1, normaliser_hop_ = -1;
};
