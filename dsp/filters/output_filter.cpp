#include "dsp/filters/output_filter.h"

#include <cstring>

#include "platform/fft_table.h"
#include "platform/fft.h"

OutputFilter::OutputFilter(int o, int opt) : order(o), option(opt) {}

void OutputFilter::UpsampleByFft(void* arena, const float* source, int sourceOrder, float* destination,
                                 int destinationOrder, int row) {
    AttachScratch(arena, fft_work);
    if (row < 0 || row >= rowCount || !rowSpectrum || !source || !destination) return;
    if (sourceOrder < kFftMinOrder || sourceOrder > kFftMaxOrder || destinationOrder < kFftMinOrder ||
        destinationOrder > kFftMaxOrder)
        return;
    const int64_t sourceFloats = (int64_t(1) << sourceOrder) + 2;
    const int64_t destinationFloats = (int64_t(1) << destinationOrder) + 2;
    if (sourceFloats > rowFloats || destinationFloats > rowFloats) return;
    float* spectrum = rowSpectrum + int64_t(row) * rowFloats;
    fft_forward(fft_specs[sourceOrder - 1], source, spectrum, fft_work);
    const int from = (1 << sourceOrder) / 2 - 1;
    const int to = (1 << destinationOrder) / 2;
    if (to >= from) std::memset(spectrum + 2 * from, 0, sizeof(float) * size_t(2 * (to - from + 1)));
    fft_inverse(fft_specs[destinationOrder - 1], spectrum, destination, fft_work);
}
