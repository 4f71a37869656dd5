/*
 * Sets up the post-process state; Reset runs before mode and windowsPending are set to 1, because
 * it clears both.
 */
#include "dsp/stereo/stereo_boost2.h"

#include <cstring>

StereoBoost2::StereoBoost2() {
    overlap_shift = 0;
    SetFftOrderStreaming(kOrder);
    StereoBoost2::Reset();
    std::memset(windows, 0, sizeof(windows));
    std::memset(bandState, 0, sizeof(bandState));
    windowsPending = 1;
    mode = 1;
}

void StereoBoost2::Reset() {
    Audio::Reset();
    mode = 0;
    boost = 0;
    windowsPending = 0;
    spareFlag = 0;
    spareWord = 0;
}
