#pragma once
// State object of the stereo band post-process (stereo_band_process): window tables and band
// state that the post-process fills, its mode and boost flags. It has no process step of its
// own; a Stereo block and a StereoBoostWrapper each own one.
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

class StereoBoost2 : public AlignedNew<StereoBoost2>, public Audio {
public:
    static constexpr int kOrder = 8;
    static constexpr int kWindowTables = 12;
    static constexpr int kWindowLength = 2048;

    // Streaming order 8, reset, then windows pending and mode flag set, window tables cleared.
    StereoBoost2();
    ~StereoBoost2() override = default;
    // Base reset; clears the mode, boost and windows-pending flags and the words beside them.
    void Reset() override;

    uint8_t mode = 0;            // processing variant of the post-process; 1 after construction
    uint8_t boost = 0;           // set by the owner for the duration of one post-process
    uint8_t windowsPending = 0;  // the next post-process builds the window tables
    uint8_t spareFlag = 0;
    int32_t spareWord = 0;
    alignas(64) float windows[kWindowTables][kWindowLength];
    float bandState[kWindowLength];
};
