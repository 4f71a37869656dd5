#pragma once
// The hard limiter that removes the peaks remaining after the clipper on an output: per sample of
// a windowed frame the gain that keeps the sample (or its four-times neighbourhood, or the stereo
// multiplex made of the frame) inside the ceiling, smoothed with a bounded rise in both
// directions and applied in place.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;
class CompositeLink;
class OutputFilter;

// The multiplex mode's gains of n samples from the 16 x composite up (16 n floats): with top and
// bottom the largest and smallest of a sample's 16 values and 0, hi = top o W[j] and
// lo = bottom u W[j], A = 8 hi where hi >= 4096 (else 32768), D = A + (-32768 - 8 lo) where
// lo <= -4096 (else A), gain[j] = ek / D. Four samples at a time; the same bits as sample by
// sample, a value that is not a number passed over as the running maximum passes it.
void hard_limit_composite_gains(const float* up, const float* W, int n, float o, float u, float ek, float* gain);

class HardLimit : public AlignedNew<HardLimit>, public Audio {
public:
    static constexpr int kHistoryFloats = 65568;
    static constexpr int kMaxFrame = 4096;
    // The second oversampling buffer starts this far into the first.
    static constexpr int kSecondBuffer = 16896;

    // settings: the hard limiters' shared record (switch, difference switch, limit time).
    explicit HardLimit(void* settings);
    void Reset() override;

    // One frame of count (1 or 2) channels, 4,224 floats apart, windowed by the chain's analysis
    // window, limited in place. arena: the worker's scratch arena (attached first). upsampler:
    // its UpsampleByFft does the oversampling (row 0). composite: limit the stereo multiplex made
    // through mpx instead of the channels (without an mpx the channels are limited). direction:
    // the caller's channel-order byte. A frame larger than kMaxFrame samples, a context without
    // window set or scratch pool, or a failed scratch claim leaves the frame unchanged.
    void Process(void* arena, ChainContext* context, float* channels, OutputFilter* upsampler, int count,
                 bool composite, CompositeLink* mpx, uint8_t* direction);

    uint8_t mode[2] = {0, 0};          // written by the chain before each call
    float drive = 0.0f;                // written by the chain before each call
    uint8_t chain_byte = 0;            // written by the chain
    // The ceilings, relative to full scale and used as at least 0.5; set by the caller before
    // each call, 1.0 after reset.
    float positive_ceiling = 1.0f;
    float negative_ceiling = 1.0f;
    uint8_t call_byte = 0;             // written by the chain before each call
    int32_t counter = 0;
    float gain = 1.0f;
    float state_a[4];
    // The oversampling buffers: the first holds the 16x composite of a frame (16 n floats), the
    // second starts kSecondBuffer floats in and is overwritten by that composite once used.
    alignas(16) float history[kHistoryFloats];
    float state_b[3];
    void* settings;

    float rate = 0.0f;           // Hz, copied from the context on every call
    uint8_t oversample = 0;      // channel mode: peaks of a four-times oversampled copy
    uint8_t use_extra = 0;       // multiplex mode: pass the extra-signal request on
    // The values release_step was built from (frame size included).
    float cached_release = -1.0f;
    float cached_analysis0 = -1.0f, cached_analysis1 = -1.0f, cached_reciprocal0 = -1.0f;
    int32_t cached_frame = -1;
    float release_step[kMaxFrame];  // per-sample rise limit of the gain
    // The peak hold: each gain is first the smallest of the gains within half a millisecond of
    // it, so that the curve stays flat across the crests of a tone above about 1 kHz instead of
    // rising between them (a gain that follows the waveform modulates it: products under the tone
    // at the rate of its crests). kMaxHold bounds the half-width at any rate.
    static constexpr int kMaxHold = 128;
    float hold_source[kMaxFrame + 2 * kMaxHold];
};
