#pragma once
// Circular delay line of one output channel of the collect loop (route slot 4): up to 383,999
// samples of delay, with optional polarity inversion.
#include <cstdint>

#include "platform/aligned.h"

struct CollectDelayLine : AlignedNew<CollectDelayLine> {
    static constexpr int32_t kLength = 384000;
    float samples[kLength] = {};
    int32_t index = 0;

    // L = delay + 0.5, truncated. For each of the n samples: the stored value at the index comes
    // out, the input (negated with polarity) is stored in its place and the index advances,
    // returning to 0 once it reaches L. 1 <= L <= 383,999 delays by L samples; L = 0 with
    // polarity negates with a delay of one sample; L = 0 without polarity, L < 0 or L > 383,999
    // leave the channel as it is. An index left beyond a shortened L starts again at 0.
    void Process(float* x, int32_t n, float delay, bool polarity);
};
