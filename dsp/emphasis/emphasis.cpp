#include "dsp/emphasis/emphasis.h"

#include "dsp/common/chain_context.h"

template <bool A, bool B>
void Emphasis<A, B>::ProcessBlock(const ScratchRecord* work, const ChainContext* context, float* spectrum,
                                  const float* input, float* output, const EmphasisSettings* settings) {
    if (work) AttachScratch(work);
    if (!context || !spectrum || !input || !output) return;
    sample_rate = context->sampleRate;
    SetFftOrder(context->fftOrder);
    if (!ForwardFftStereo(spectrum, fft_order, input)) return;
    Run(spectrum, settings);
    InverseFftStereo(spectrum, fft_order, output);
}

template <bool A, bool B>
void Emphasis<A, B>::Run(float* /*spectrum*/, const EmphasisSettings* /*settings*/) {
    // Stand-in until the emphasis curve is built: a unit curve.
}

template class Emphasis<false, false>;
template class Emphasis<false, true>;
template class Emphasis<true, false>;
template class Emphasis<true, true>;
