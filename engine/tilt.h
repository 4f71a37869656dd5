#pragma once
// Tilt-correction filter block: undoes the low-frequency sag of up to two RC high-pass
// stages in the analog path. The settings passes write the two time constants and the link
// flag; the processing thread and the tilt setting's label read the combined time constant
// that UpdateCoefficients derives from them, so those fields are atomics.
#include <atomic>

#include "engine/aligned.h"
#include "engine/audio.h"

class Tilt : public AlignedNew<Tilt>, public Audio {
public:
    Tilt() { Tilt::Reset(); }
    // Base reset, then the filter state (5.0, 5.0, 5.0, 0.5, 1.0).
    void Reset() override;

    float state[5] = {0, 0, 0, 0, 0};
    float timeConstant = 0.0f;  // the block's RC setting

    // Time constants in seconds, signed; a magnitude of 4.5 or more switches a stage off.
    std::atomic<float> rc{5.0f};
    std::atomic<float> combinedRc{5.0f};
    std::atomic<float> rc2{5.0f};
    // The second stage uses rc and rc2 is ignored.
    std::atomic<bool> link{true};

    // Derives the combined time constant of the first stage from rc and the second RC:
    // at most 5 s; -100000 when the two are equal or both off.
    void UpdateCoefficients();
};
