#include "engine/chain_blocks/dft_block.h"

#include <cstring>

#include "dsp/common/context_windows.h"
#include "dsp/filters/output_filter.h"
#include "dsp/resampler/downsample_block.h"
#include "dsp/common/chain_context.h"
#include "platform/fft_table.h"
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
    fft_forward(fft_specs[in_order - 1], input, spectrum, block->fft_work);
    const int half = (1 << out_order) / 2;
    // Worked in double and bounded before the conversion, so that any rate or cut-off (zero,
    // negative, NaN) gives a bin inside the spectrum.
    const double bin = double(1 << in_order) * double(cutoff) / double(rate);
    int cut = half - 1;
    if (bin >= 0.0 && bin < double(half)) cut = int(bin) + 12;
    if (cut > half - 1) cut = half - 1;
    if (bin < 0.0) cut = bin > -12.0 ? int(bin) + 12 : 0;
    if (cut > half - 1) cut = half - 1;
    std::memset(spectrum + 2 * cut, 0, sizeof(float) * size_t(2 * (half - cut + 1)));
    fft_inverse(fft_specs[out_order - 1], spectrum, output, block->fft_work);
}

namespace {

constexpr float kDecimationCutoff = 0.4875f;

bool fits(int32_t n, int32_t limit) { return n >= 1 && n <= limit; }

}  // namespace

void dft_block_run(DownsampleBlock* block, ChainContext* input, ChainContext* resampling, ChainContext* chain,
                   float* planes, int channels, float* output) {
    if (!block || !input || !resampling || !chain || !planes || !output || channels < 1) return;
    const int32_t c = input->frameSize;
    const int m = input->fftOrder;
    const float rateIn = input->sampleRate;
    const int32_t d = resampling->frameSize;
    const int32_t t = chain->frameSize;
    const int h = chain->fftOrder;
    const float rateOut = chain->sampleRate;

    // Every step stays inside the planes (25,088 floats), the pad buffer and the filter's cut
    // buffer (orders up to 15), and the output channels (4,224 floats).
    if (!fits(c, kDownsamplePlaneStride) || !fits(t, kDownsampleBlockStride)) return;
    if (h < kFftMinOrder || (int64_t(1) << h) + 2 > kDownsamplePlaneStride) return;
    const bool decimate = m != h;
    const bool powerOfTwo = m >= 0 && m < 31 && c == (int32_t(1) << m);
    if (decimate) {
        if (m < kFftMinOrder || m + 1 > kDownsampleCutOrder) return;
        if (powerOfTwo ? m > kDownsampleCutOrder
                       : (c > (int32_t(1) << (m + 1)) || (int64_t(2) << h) > kDownsamplePlaneStride))
            return;
        if (!block->upsampler || block->upsampler->cutBufferCount < 1) return;
    }
    const bool resample = d != t;
    if (resample && !fits(d, kDownsamplePlaneStride - 2)) return;

    // 1. Frame window.
    if (const float* w = context_window(input)) {
        for (int ch = 0; ch < channels; ++ch) {
            float* x = planes + size_t(kDownsamplePlaneStride) * ch;
            for (int32_t i = 0; i < c; ++i) x[i] *= w[i];
        }
    }

    // 2. Decimation.
    if (decimate) {
        ChainContext scratch;
        scratch.scratchWords[0] = block->upsampler_scratch;
        scratch.scratchWords[1] = block->fft_work;
        for (int ch = 0; ch < channels; ++ch) {
            float* x = planes + size_t(kDownsamplePlaneStride) * ch;
            if (powerOfTwo) {
                dft_block_process(block->upsampler.get(), &scratch, x, m, x, h, kDecimationCutoff * rateOut, rateIn);
            } else {
                const int32_t padded = int32_t(1) << (m + 1);
                std::memcpy(block->pad, x, sizeof(float) * size_t(c));
                std::memset(block->pad + c, 0, sizeof(float) * size_t(padded - c));
                dft_block_process(block->upsampler.get(), &scratch, block->pad, m + 1, x, h + 1, kDecimationCutoff * rateOut,
                                  rateIn);
            }
        }
    }

    // 3. Resampling from d to 2^h samples.
    if (resample) {
        FftSpec* dft = block->PrepareDft(d);
        const FftSpec* inverse = fft_specs[h - 1];
        // The packed spectrum of d points ends before float 2 x (d / 2 + 1); an even d's Nyquist
        // bin has no partner at the larger size. Both are cleared up to the chain's Nyquist bin,
        // where the plane still holds samples.
        const int32_t keep = (d % 2 == 0) ? d : d + 1;
        const int32_t spectrumEnd = (int32_t(1) << h) + 2;
        for (int ch = 0; ch < channels; ++ch) {
            float* x = planes + size_t(kDownsamplePlaneStride) * ch;
            if (!dft || !inverse) {
                std::memset(x, 0, sizeof(float) * size_t(t));  // silence rather than a spectrum read as samples
                continue;
            }
            fft_forward(dft, x, x, block->dft_work);
            if (keep < spectrumEnd) std::memset(x + keep, 0, sizeof(float) * size_t(spectrumEnd - keep));
            fft_inverse(inverse, x, x, block->fft_work);
        }
    }

    // 4. Output.
    const float o = float(t) / float(c);
    for (int ch = 0; ch < channels; ++ch) {
        const float* x = planes + size_t(kDownsamplePlaneStride) * ch;
        float* y = output + size_t(kDownsampleBlockStride) * ch;
        for (int32_t i = 0; i < t; ++i) y[i] = x[i] * o;
    }
}
