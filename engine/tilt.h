#pragma once
// Tilt-correction filter of an input or of the FM output.
#include "engine/aligned.h"
#include "engine/audio.h"

class Tilt : public AlignedNew<Tilt>, public Audio {
public:
    Tilt() { Tilt::Reset(); }
    // Base reset, then the filter state (5.0, 5.0, 5.0, 0.5, 1.0).
    void Reset() override;

    float state[5] = {0, 0, 0, 0, 0};
    float timeConstant = 0.0f;  // the block's RC setting
};
