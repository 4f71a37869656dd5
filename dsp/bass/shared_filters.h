#pragma once
// Filter stage that the bass blocks share: an Audio block without fields of its own. Its
// processing step comes with the bass blocks that embed it.
#include "dsp/common/audio.h"
#include "platform/aligned.h"

class SharedFilters : public AlignedNew<SharedFilters>, public Audio {
public:
    SharedFilters() = default;
    ~SharedFilters() override = default;
    // The base reset (not overridden).
};
