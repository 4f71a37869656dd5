#include "dsp/stereo/stereo_delay.h"

#include <cstring>

StereoDelay::StereoDelay(void* s) : settings(s) {
    std::memset(frame, 0, sizeof(frame));
    std::memset(delayLine, 0, sizeof(delayLine));
    std::memset(sideA, 0, sizeof(sideA));
    std::memset(sideB, 0, sizeof(sideB));
    flag = 0;
    for (float& c : cached) c = -1.0f;
    StereoDelay::Reset();
}

void StereoDelay::Reset() {
    Audio::Reset();
    for (float& f : followers) f = 1.0f;
    followers[6] = 2.0f;
    followers[7] = 0.0f;
    for (float& g : gains) g = 1.0f;
}
