// Processing entry of the FM-hiss block on one chain block.
#include <cstring>

#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"

void FmHiss::Process(void* word0, void* word1, float* differenceOut, ChainContext* context, float* spectrum,
                     float*& samples, bool difference) {
    differenceOutput = differenceOut;
    AttachScratch(word0, word1);
    if (!context || !samples) return;
    chainValue = context->hissCopy;
    const int order = context->fftOrder;
    if (order < 1) return;

    if (order <= 9) {
        // The whole chain block in the frequency domain at the chain's order.
        if (!spectrum) return;
        SetFftOrder(order);
        const int count = 2 * context->stereoFrames;
        ForwardFftStereo(spectrum, order, samples);
        const float scale = Analyse(spectrum);
        float* target = difference ? differenceOutput : samples;
        if (!target) return;
        InverseFftStereo(spectrum, order, target);
        if (scale != 1.0f)
            for (int k = 0; k < count; ++k) target[k] *= scale;
        if (!difference) return;
        for (int k = 0; k < count; ++k) samples[k] -= differenceOutput[k];
        return;
    }

    // Streaming at order 10 through a pool buffer. A chain block longer than a pool buffer, or
    // an empty pool, leaves the block as it is.
    const int E = 2 << order;
    if (E > kScratchBufferFloats || !context->scratchPool) return;
    SetFftOrder(kStreamOrder);
    spectrumBuffer = spectrum;
    auto* pool = static_cast<ScratchPool*>(context->scratchPool);
    float* out = claim_ss(pool);
    if (!out) return;
    const float* win = context->windows[1];
    const float* wout = context->windows[2];
    const int L = latency;
    const int mask = E - 1;
    for (int i = -L; i < E; ++i) {
        const int src = (L + i) & mask;
        const float x = win ? samples[src] * win[src] : samples[src];
        float y = x;
        StreamSample(&y);
        const int dst = i & mask;
        out[dst] = wout ? y * wout[dst] : y;
    }
    if (!difference) {
        release_ss(pool, samples);
        samples = out;
        return;
    }
    for (int k = 0; k < E; ++k) samples[k] -= out[k];
    release_ss(pool, out);
}
