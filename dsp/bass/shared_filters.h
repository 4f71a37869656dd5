#pragma once
// Filter stage that the bass blocks share: an Audio block without fields of its own, embedded in
// Vudadororeza, whose harmonic-removal kernel uses it as its framing (order, rate, scratch views).
#include "dsp/common/audio.h"
#include "platform/aligned.h"

class SharedFilters : public AlignedNew<SharedFilters>, public Audio {
public:
    SharedFilters() = default;
    ~SharedFilters() override = default;
    // The base reset (not overridden).
};
