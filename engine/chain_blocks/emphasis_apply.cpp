#include "engine/chain_blocks/emphasis_apply.h"

#include <algorithm>

#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {
constexpr int kStride = 4224;
constexpr int kMaxOrder = 12;
// The real gain table holds the bins of orders up to 14.
constexpr int kMaxCopyOrder = 14;
static_assert((1 << (kMaxCopyOrder - 1)) + 1 <= EmphasisResponse::kResponseFloats);

// Bins 0 .. n - 1 times the real gains; with the complex response, bins 0 .. complexBins times
// the complex factors.
void multiply_response(const EmphasisResponse& e, int n, int complexBins, float* x) {
    if (n > 0) spectrum_apply_gains(n - 1, e.gains, x);
    if (!e.complex_response) return;
    for (int b = 0; b <= complexBins; ++b) {
        const float re = x[2 * b], im = x[2 * b + 1];
        const float cr = e.response[2 * b], ci = e.response[2 * b + 1];
        x[2 * b] = re * cr - im * ci;
        x[2 * b + 1] = im * cr + re * ci;
    }
}
// Where the output weight is below this (in frames of 4,096 the 36 outermost samples of each
// edge, where window times weight is below 1e-5) the steady form divides by it instead: the outputs count those samples
// for next to nothing, and a smaller divisor would lift the filter's smear of the frame's inner
// samples there by up to 1 / weight.
constexpr float kWeightFloor = 0.01f;

// Every channel in place, in the given order: forward FFT, the response, inverse FFT. With a
// weight (the output weight of the frame's N samples), the steady form: the channel is weighed
// before the transform and divided by the weight (at least kWeightFloor) after it.
void apply_channels(const EmphasisResponse& e, const FftSpec* plan, int n, int complexBins, float* block,
                    int channels, bool backwards, const float* weight, int N) {
    channels = std::clamp(channels, 0, 2);
    for (int k = 0; k < channels; ++k) {
        float* x = block + size_t(backwards ? channels - 1 - k : k) * kStride;
        if (weight)
            for (int i = 0; i < N; ++i) x[i] *= weight[i];
        fft_forward_inplace(plan, x, e.fft_work);
        multiply_response(e, n, complexBins, x);
        fft_inverse_inplace(plan, x, e.fft_work);
        if (weight)
            for (int i = 0; i < N; ++i) x[i] /= std::max(weight[i], kWeightFloor);
    }
}
}  // namespace

void emphasis_apply(EmphasisResponse* e, const int32_t* mode, const ChainContext* main, void* arena, void* fftWork,
                    float* block, int channels, uint8_t& toggle) {
    const bool backwards = toggle != 0;
    toggle ^= 1;
    if (!e || !main || !block) return;
    const int order = main->fftOrder;
    if (order < 1 || order > kMaxOrder) return;
    e->sample_rate = main->sampleRate;
    e->SetFftOrder(order);
    if (mode) e->mode = *mode;
    e->AttachScratch(arena, fftWork);
    e->sample_rate = main->sampleRate;
    e->SetFftOrder(order);
    e->Design();
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    const int half = 1 << (order - 1);
    const int n = std::clamp(e->bin_count, 0, std::min(half + 1, int(EmphasisResponse::kMaxBins)));
    const int complexBins = std::min(n, half);  // the last complex bin: bin n, at most Nyquist
    // The frame carries the context's `window`, and the outputs weigh it by its `analysis` before
    // they overlap-add it (the two multiplied add up to 1 over the overlapping frames). A filter
    // applied between the two moves part of the frame to where the output weight differs, so the
    // overlap-added frames carry a term that repeats with every hop: a steady tone comes out with
    // lines at the hop rate (the 50 us pre-emphasis left them 77 dB under a 1 kHz tone). The steady
    // form filters the frame as the outputs will weigh it and divides that weight back out: the
    // outputs then overlap-add the filtered programme.
    const ChainWindows* windows = main->chainWindows;
    const int N = 1 << order;
    const float* weight = windows && windows->analysis && main->frameSize == N && windows->cached_n == N &&
                                  windows->capacity >= N
                              ? windows->analysis
                              : nullptr;
    apply_channels(*e, plan, n, complexBins, block, channels, backwards, weight, N);
}

void emphasis_apply_frame(EmphasisResponse* e, const ChainContext* context, void* work, void* fftWork,
                          float* buffers, int channels, uint8_t& direction) {
    const bool backwards = direction != 0;
    direction ^= 1;
    if (!e || !context || !buffers) return;
    const int order = context->fftOrder;
    if (order < 1 || order > kMaxOrder) return;
    e->AttachScratch(work, fftWork);
    e->sample_rate = context->sampleRate;
    e->SetFftOrder(order);
    e->Process();
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    const int half = 1 << (order - 1);
    apply_channels(*e, plan, half, half, buffers, channels, backwards, nullptr, 0);
}

bool emphasis_copy_apply(const EmphasisResponse* e, int order, const float* input, float* output, void* fftWork) {
    if (!e || !input || !output || order < 1 || order > kMaxCopyOrder) return false;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return false;
    const int half = 1 << (order - 1);
    const int n = std::clamp(e->bin_count, 0, half + 1);
    fft_forward(plan, input, output, fftWork);
    multiply_response(*e, n, std::min(n, half), output);
    fft_inverse_inplace(plan, output, fftWork);
    return true;
}
