#pragma once
// Hear-the-difference helper of a chain worker: holds a copy of a block's input so that the
// listener can hear what the block changed (input minus output) instead of its output.
//
// Around a block that has a Difference switch the chain run calls Store (before the block,
// with the switch), the block's processing on the block buffer, then Apply (1.0). Buffers hold
// the channels one after another, kDifferenceStride floats apart.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ScratchPool;

constexpr int kDifferenceStride = 4224;

class Difference : public AlignedNew<Difference>, public Audio {
public:
    // Copies the buffer into a buffer claimed from pool when the switch and enabled are set and
    // no copy is held yet (the outer bracket wins). With the pool exhausted (the claim reports
    // it) no copy is taken and the block's output stays as the block produces it.
    void Store(const float* buffer, uint8_t differenceSwitch);
    // With a copy held: buffer = copy * x - buffer, then the copy goes back to the pool.
    // Without one: nothing.
    void Apply(float* buffer, float x);

    // Gives a held copy back to its pool.
    ~Difference() override;

    float* snapshot = nullptr;    // the claimed copy, null when none is held
    ScratchPool* pool = nullptr;  // the worker's pool, set by the chain run for every block
    int32_t frame_size = 0;       // samples per channel (the main context's frame size)
    int32_t channel_count = 0;    // channels of the block
    uint8_t enabled = 1;          // the chain's Hear-and-Difference flag; 0 takes no copy
};
