#pragma once
// The hard limiter that removes the peaks remaining after the clipper on an output: its object,
// construction and reset. Its frame processing is not built yet (frames pass unchanged).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class HardLimit : public AlignedNew<HardLimit>, public Audio {
public:
    static constexpr int kHistoryFloats = 65568;

    // settings: the hard limiters' shared record (switch, difference switch, limit time).
    explicit HardLimit(void* settings);
    void Reset() override;
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}

    uint8_t mode[2] = {0, 0};          // written by the chain before each call
    float drive = 0.0f;                // written by the chain before each call
    uint8_t chain_byte = 0;            // written by the chain
    float peak_limit_positive = 1.0f;  // relative to full scale, used as at least 0.5
    float peak_limit_negative = 1.0f;
    uint8_t call_byte = 0;             // written by the chain before each call
    int32_t counter = 0;
    float gain = 1.0f;
    float state_a[4];
    float history[kHistoryFloats];     // oversampled history (-1: empty)
    float state_b[3];
    void* settings;
};
