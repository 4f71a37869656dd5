#pragma once
// Long-term level metering block.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class Metering : public AlignedNew<Metering>, public Audio {
public:
    static constexpr int kSums = 60;
    Metering() { Metering::Reset(); }
    // Base reset, then the sums and counters cleared.
    void Reset() override;
    // RMS over the ring of one-minute power sums: sqrt(total / (n x 1024)) / 5869.854 with n the
    // sums held; stores the ring's fill fraction through fill (left as it is while the ring is
    // empty, when the result is 0).
    float ReadLevel(float* fill) const;

    // Collect loop: adds one sample (limited to -32,768..32,767); every 1,024 samples their sum
    // of squares enters the ring of sums. Clear empties the ring and the current sum.
    void AddSample(float x);
    void Clear();

    float level = -1.0f;
    double sums[kSums] = {};
    int32_t sumIndex = 0;
    int32_t sumCount = 0;
    int32_t sampleCount = 0;
    double blockSum = 0.0;  // squares of the current 1,024 samples
};
