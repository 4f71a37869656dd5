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
    // Band-limit step (dft_block_process): runs while the count is at least 1; the spectrum
    // buffer holds the packed spectrum of the largest input order (not owned).
    int32_t cutBufferCount = 0;
    float* cutBuffer = nullptr;
};
