// Conversion of the chain's frames to the geometry of a secondary context.
#include <cstring>

#include "dsp/common/context_windows.h"
#include "dsp/filters/output_filter.h"
#include "dsp/resampler/downsample_block.h"
#include "dsp/common/chain_context.h"
#include "platform/fft_table.h"
#include "platform/fft.h"

namespace {

// output[i] *= w[i] * gain for i < n (no window: the gain alone).
void weight(float* out, const float* w, float gain, int n) {
    if (w) {
        for (int i = 0; i < n; ++i) out[i] = out[i] * w[i] * gain;
    } else {
        for (int i = 0; i < n; ++i) out[i] *= gain;
    }
}

}  // namespace

void DownsampleBlock::Setup(const ChainContext* source, const ChainContext* reference, const ChainContext* target,
                            const float* input, float* output, int channels) {
    if (!source || !reference || !target || !input || !output || channels < 1) return;
    const int32_t Na = source->frameSize;
    const int a = source->fftOrder;
    const int32_t Nb = target->frameSize;
    const int b = target->fftOrder;
    const int32_t Nc = reference->frameSize;
    // Frames must fit the strides of the buffers they are read from and written to; the inverse
    // DFT in place needs two floats beyond the frame.
    if (Na < 1 || Na > kDownsampleBlockStride || Nb < 1 || Nb > kDownsamplePlaneStride - 2) return;
    const float* w = context_analysis(target);
    const float gain = float(Nb) / float(Na);

    if (Na == Nb && Nb == Nc) {
        for (int c = 0; c < channels; ++c) {
            const float* in = input + size_t(kDownsampleBlockStride) * c;
            float* out = output + size_t(kDownsamplePlaneStride) * c;
            for (int i = 0; i < Nb; ++i) out[i] = in[i] * gain * (w ? w[i] : 1.0f);
        }
        return;
    }

    if (Na == Nc) {
        // Power-of-two upsampling by zero-padding the spectrum.
        if (!upsampler || a < kFftMinOrder || b < kFftMinOrder || b > kDownsampleRowOrder ||
            (1 << a) > kDownsampleBlockStride || (1 << b) < Nb) {
            for (int c = 0; c < channels; ++c)
                std::memset(output + size_t(kDownsamplePlaneStride) * c, 0, sizeof(float) * size_t(Nb));
            return;
        }
        for (int c = 0; c < channels; ++c)
            upsampler->UpsampleByFft(upsampler_scratch, input + size_t(kDownsampleBlockStride) * c, a,
                                     output + size_t(kDownsamplePlaneStride) * c, b, 0);
        for (int c = channels - 1; c >= 0; --c) weight(output + size_t(kDownsamplePlaneStride) * c, w, gain, Nb);
        return;
    }

    // Forward FFT at the source order, inverse real DFT of the target length.
    const bool orderFits = a >= kFftMinOrder && a <= kFftMaxOrder && (1 << a) <= kDownsampleBlockStride;
    FftSpec* dft = orderFits ? PrepareDft(Nb) : nullptr;
    const FftSpec* forward = orderFits ? fft_specs[a - 1] : nullptr;
    for (int c = 0; c < channels; ++c) {
        float* out = output + size_t(kDownsamplePlaneStride) * c;
        if (!dft || !forward) {
            // No transform: silence rather than a spectrum read as samples.
            std::memset(out, 0, sizeof(float) * size_t(Nb));
            continue;
        }
        fft_forward(forward, input + size_t(kDownsampleBlockStride) * c, out, fft_work);
        // The source's Nyquist bin and everything above it, up to float Nb.
        const int32_t from = int32_t(1) << a;
        if (from <= Nb) std::memset(out + from, 0, sizeof(float) * size_t(Nb - from + 1));
        fft_inverse(dft, out, out, dft_work);
    }
    for (int c = 0; c < channels; ++c) weight(output + size_t(kDownsamplePlaneStride) * c, w, gain, Nb);
}
