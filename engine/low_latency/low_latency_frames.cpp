/*
 * Gives a low-latency worker its window sets and the converters between blocks and chain frames.
 * The constructor allocates everything, Attach lends the window sets to the five contexts, and
 * Configure must have prepared them before Input and Output convert with them. The three
 * converters share one arena and one FFT work buffer, so conversions on the same object must not
 * overlap.
 */
#include "engine/low_latency/low_latency_frames.h"

#include "dsp/common/chain_context.h"
#include "dsp/common/context_windows.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/resampler/downsample_block.h"
#include "engine/chain_blocks/dft_block.h"
#include "platform/aligned.h"
#include "platform/fft_table.h"

namespace {
// The converters' shared arena (the same size as a main worker's).
constexpr size_t kArenaBytes = 1052800;
// Context 0 takes the chain windows and contexts 1 to 4 the spectral sets, so this stays one above
// the length of the spectral array.
constexpr int kContexts = 5;
}  // namespace

LowLatencyFrames::LowLatencyFrames(int32_t maxFrame, int32_t maxBlock) {
    windows = alloc_chain_windows(maxFrame);
    for (SpectralContext*& s : spectral) s = alloc_spectral_context(maxBlock);
    arena = static_cast<float*>(aligned_alloc_zeroed(kArenaBytes, 64));
    fftWork = alloc_fft_work_buffer();
    for (DownsampleBlock*& d : converters) {
        d = new DownsampleBlock();
        if (!d) continue;
        d->AttachScratch(arena, fftWork);
        d->AttachWorkerContext(arena);
    }
}

LowLatencyFrames::~LowLatencyFrames() {
    // The converters go first, since they were given pointers to the buffers released after them.
    for (DownsampleBlock*& d : converters) delete d, d = nullptr;
    free_fft_work_buffer(fftWork);
    aligned_free(arena);
    for (SpectralContext*& s : spectral) free_spectral_context(s), s = nullptr;
    free_chain_windows(windows);
}

// The contexts receive borrowed pointers, which become invalid once this object is destroyed.
void LowLatencyFrames::Attach(ChainContext* c) const {
    c[0].chainWindows = windows;
    for (int i = 1; i < kContexts; ++i) c[i].spectral = spectral[i - 1];
}

void LowLatencyFrames::Configure(ChainContext* c) {
    for (int i = 0; i < kContexts; ++i) {
        ChainContext& x = c[i];
        if (i == 0) {
            // A frame longer than the allocated capacity is skipped, which leaves the window set
            // as it was.
            if (x.chainWindows && x.frameSize <= x.chainWindows->capacity) ChainContext::Configure(x.chainWindows, &x, false);
        } else if (x.spectral && x.frameSize <= x.spectral->capacity) {
            SpectralContext::Configure(x.spectral, &x, false);
        }
    }
}

void LowLatencyFrames::Input(ChainContext* c, float* input, float* input2, int channels, float* buffers,
                             float* buffers2) const {
    // Main and second input go through separate converters; an input without its buffers is
    // skipped.
    if (input && buffers) dft_block_run(converters[0], &c[2], &c[1], &c[0], input, channels, buffers);
    if (input2 && buffers2) dft_block_run(converters[1], &c[2], &c[1], &c[0], input2, channels, buffers2);
}

void LowLatencyFrames::Output(ChainContext* c, const float* buffers, float* output, int channels) const {
    // The contexts go in the reverse order of Input, from the processing side to the input rate.
    if (converters[2] && buffers && output) converters[2]->Setup(&c[0], &c[1], &c[2], buffers, output, channels);
}

int32_t LowLatencyFrames::Weights(const ChainContext* c, float* weight, int32_t capacity) {
    const ChainContext& x = c[2];
    // The returned length is capped at capacity too, and a null weight asks for that length alone.
    int32_t n = x.frameSize < capacity ? x.frameSize : capacity;
    if (n < 0) n = 0;
    if (!weight) return n;
    const float* w = context_window(&x);
    const float* a = context_analysis(&x);
    for (int32_t i = 0; i < n; ++i) weight[i] = (w ? w[i] : 1.0f) * (a ? a[i] : 1.0f);
    return n;
}
