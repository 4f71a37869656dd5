#pragma once
// Hear-the-difference helper of a chain worker: holds a copy of a block's input so that the
// listener can hear what the block changed.
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ScratchPool;

class Difference : public AlignedNew<Difference>, public Audio {
public:
    ScratchPool* pool = nullptr;
    int32_t frameLength = 0;
    int32_t channels = 0;
    uint8_t enabled = 0;
    float* copy = nullptr;
};
