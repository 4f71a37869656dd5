/*
 * Band-limits a block by clearing the upper part of its spectrum between a forward and an inverse
 * FFT, the inverse being shorter when the rate is reduced.
 */
#include "engine/dft_block.h"

#include <cstring>


#include "dsp/filters/output_filter.h"
#include "engine/chain_context.h"
#include "engine/fft_table.h"
#include "platform/fft.h"

void dft_block_process(OutputFilter* block, ChainContext* context, const float* input, int in_order,
                       float* output, int out_order, float cutoff, float rate) {
    if (!block) return;
    if (context) block->AttachScratch(context->scratchWords[0], context->scratchWords[1]);
    if (block->cutBufferCount < 1) return;
    if (in_order < kFftMinOrder || in_order > kFftMaxOrder || out_order < kFftMinOrder || out_order > in_order)
        return;
    float* spectrum = block->cutBuffer;
    if (!spectrum || !input || !output) return;
    fft_forward(fft_specs[in_order - 1], input, spectrum, block->work0);
    const int half = (1 << out_order) / 2;
    // Worked in double and bounded before the conversion, so that any rate or cut-off (zero,
    // negative, NaN) gives a bin inside the spectrum.
    const double bin = double(1 << in_order) * double(cutoff) / double(rate);
    // NaN fails every comparison below and so keeps this top bin. At order 12, 15000 of 48000
    // gives bin 1280 and cut 1292; with output order 11 it also stays at 1023.
    int cut = half - 1;
    if (bin >= 0.0 && bin < double(half)) cut = int(bin) + 12;
    if (cut > half - 1) cut = half - 1;
    if (bin < 0.0) cut = bin > -12.0 ? int(bin) + 12 : 0;
    if (cut > half - 1) cut = half - 1;
    // The extra one includes the last bin, at index half.
    std::memset(spectrum + 2 * cut, 0, sizeof(float) * size_t(2 * (half - cut + 1)));
    fft_inverse(fft_specs[out_order - 1], spectrum, output, block->work0);
}
