#pragma once
// Short direct-form FIR (up to 4,096 taps) over the chain's overlapping frames, filtering each
// frame in place as one continuous signal across frame boundaries. The owner (the low-latency
// phase rotator) writes the taps and the tap counts between frames.
//
// Tap convention: with T = pre_taps + post_taps, taps[j] weights the input T - j samples back, so
// taps[T] weights the newest sample; the filter has T + 1 taps.
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;

class ImpulseIIR : public AlignedNew<ImpulseIIR>, public Audio {
public:
    static constexpr int kTaps = 4096;  // ring length and tap capacity
    static constexpr int kMaxFrame = 4096;
    static constexpr int kChannels = 2;
    static constexpr int kRow = 4224;

    ImpulseIIR();
    // Clears the input stores; pre_taps = 20, post_taps = 112. The rings and taps stay.
    void Reset() override;

    // One direct-form step: ring[pos] = *sample; *sample = the T + 1 taps over the newest T + 1
    // inputs (0 when T < 0); pos advances modulo 4,096.
    void FirStep(float* sample, float* ringBase, int32_t* pos) const;
    // Filters the frame's F samples of `count` channels (rows kRow floats apart) in place, in the
    // order the caller's toggle byte selects (the byte is flipped). A frame outside the limits
    // (F above 4,096, no window set, T at or above 4,096, more than two channels) passes
    // unchanged; the toggle is still flipped.
    void FilterFrame(const ChainContext* context, float* channels, int count, uint8_t* toggle);

    int32_t pre_taps = 20;
    int32_t post_taps = 112;
    int32_t last_tap = 0;  // T of the current frame
    alignas(64) float taps[kTaps];
    alignas(64) float input_store[kChannels][kMaxFrame];
    alignas(64) float ring[kChannels][kTaps];
    alignas(64) float saved_ring[kChannels][kTaps];
    int32_t ring_pos[kChannels] = {};
    int32_t saved_pos[kChannels] = {};

private:
    void Save(int c);
    void Restore(int c);
};
