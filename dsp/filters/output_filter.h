#pragma once
// Output filter block of a given order.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class OutputFilter : public AlignedNew<OutputFilter>, public Audio {
public:
    OutputFilter(int order, int option);
    int32_t order = 0;
    int32_t option = 0;
    // Band-limit step (dft_block_process): runs while the count is at least 1; the spectrum
    // buffer holds the packed spectrum of the largest input order (not owned).
    int32_t cutBufferCount = 0;
    float* cutBuffer = nullptr;

    // Power-of-two rate change by zero-padding the spectrum. Row r's spectrum buffer starts
    // r x rowFloats floats into rowSpectrum (not owned) and holds rowFloats floats.
    int32_t rowCount = 0;
    int32_t rowFloats = 0;
    float* rowSpectrum = nullptr;
    // Attaches the arena; then, when row < rowCount and both spectra fit the row: forward real
    // FFT of 2^sourceOrder samples into the row, clears bins 2^sourceOrder / 2 - 1 up to
    // 2^destinationOrder / 2, inverse real FFT of 2^destinationOrder samples into destination
    // (scaled by 1 / 2^destinationOrder, so the level drops by the size ratio).
    void UpsampleByFft(void* arena, const float* source, int sourceOrder, float* destination, int destinationOrder,
                       int row);
};
