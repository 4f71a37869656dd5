#pragma once
// Output filter block of a given order.
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

class OutputFilter : public AlignedNew<OutputFilter>, public Audio {
public:
    OutputFilter(int order, int option);
    int32_t order = 0;
    int32_t option = 0;
};
