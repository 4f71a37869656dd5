#include "dsp/common/audio.h"

#include <cstdlib>

Audio::Audio() {
    Audio::Reset();
    ringWritePos = 0;
    ringReadPos = 0;
    framePos = 0;
}

Audio::~Audio() { std::free(streamStore); }

void Audio::Reset() {
    crossfadeCount = 0;
    streaming = 0;
    stateWords[0] = 0;
    stateWords[1] = 0;
}

void Audio::EmptyHook() {}

void Audio::ProcessFrame() {}

void Audio::AttachScratch(void* word0, void* word1) {
    spectrum = word0;
    work0 = static_cast<float*>(word1);
    work1 = work0 ? work0 + (1 << 13) : nullptr;
}

void Audio::SetFftOrder(int order) {
    if (order < 1) order = 1;
    if (order > 16) order = 16;
    fftOrder = order;
    frameSize = 1 << order;
    frameSizeGroup[0] = frameSize;
    frameSizeGroup[1] = frameSize / 8;
    frameSizeGroup[2] = frameSize - 1;
    frameSizeGroup[3] = frameSize / 2;
    frameLength = frameSize + frameSize * 3 / 4;
    ringCapacity = frameLength + 2;
}
