#include <cstdlib>

#include "dsp/stereo/stereo_blocks.h"

Stereo::Stereo(void* s) : settings(s) {
    bandProcessor = new StereoBoost2();
    if (!bandProcessor) std::_Exit(1);  // the allocation message is out
    Stereo::Reset();
}

Stereo::~Stereo() {
    delete bandProcessor;
    bandProcessor = nullptr;
}

void Stereo::Reset() {
    Audio::Reset();
    phaseBefore.store(0.0f, std::memory_order_relaxed);
    phaseAfter.store(0.0f, std::memory_order_relaxed);
    widthBefore.store(0.0f, std::memory_order_relaxed);
    widthAfter.store(0.0f, std::memory_order_relaxed);
}
