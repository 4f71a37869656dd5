// The clipper block's construction and its simple path: a frame limited bin by bin against a
// reference frame, in 256-sample slices and as a whole.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/clipper/clean_channel.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/hann_window.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kStride = 4224;     // floats per channel of the block buffers
constexpr int kSlice = 256;       // slice length of the slice passes
constexpr int kSliceOrder = 8;
constexpr int kSliceHop = 128;
constexpr int kMaxOrder = 12;     // frames of up to 4,096 samples fit the channel stride
constexpr int kLongFromOrder = 10;
constexpr float kEpsilon = 1e-8f;
constexpr float kRunaway = 4e8f;

// Samples driven out of range or to a non-finite value become 0.
void clear_runaway(float* x, int n) {
    for (int i = 0; i < n; ++i)
        if (!(x[i] > -kRunaway && x[i] < kRunaway)) x[i] = 0.0f;
}

// Bin k (packed layout) scaled by min(1, amount x (|reference| + 1e-8) / (|bin| + 1e-8)).
inline void limit_bin(float* x, const float* r, float amount) {
    const float mx = std::sqrt(x[0] * x[0] + x[1] * x[1]) + kEpsilon;
    const float mr = std::sqrt(r[0] * r[0] + r[1] * r[1]) + kEpsilon;
    const float g = std::min(1.0f, amount * mr / mx);
    x[0] *= g;
    x[1] *= g;
}

}  // namespace

Clip::Clip(void* settings, int jobBase, int stereoEngine, int cleanChannel)
    : settings(settings), jobBase(jobBase), optionA(stereoEngine), optionB(cleanChannel) {
    q24 = 0;
    attached = nullptr;
    Clip::Reset();
    q25 = q26 = -1;
    q31 = -1.0f;
    q32 = q33 = q34 = -1;
    q22 = 0;
    q23 = 0;
    // Every part below prints its message when memory is short and then stays null.
    for (auto& e : emphasis) e = std::make_unique<Emphasis<false, false>>(true, nullptr);
    if (stereoEngine) {
        stereo_engine = std::make_unique<Clip2Ch>(settings, jobBase >= 0 ? jobBase + 1 : -1);
    }
    if (cleanChannel) {
        clean_channel = std::make_unique<Clean1Ch>();
    } else {
        for (auto& c : channel_engines) c = std::make_unique<Clip1Ch>();
    }
}

void Clip::ShareImdCarry(ImdCarry* shared) {
    for (int c = 0; c < 2; ++c)
        if (channel_engines[c]) channel_engines[c]->ShareImdCarry(shared ? &shared[c] : nullptr);
}

Clip::~Clip() {
    stereo_engine.reset();
    for (auto& c : channel_engines) c.reset();
    clean_channel.reset();
    for (int i = 0; i < 2; ++i) {
        emphasis[i].reset();
        std::free(emphasis_settings[i]);
        emphasis_settings[i] = nullptr;
    }
}

void Clip::Reset() {
    Audio::Reset();
    chain_flag = 1;
    q0 = 0;
    q1 = 0.0f;
    q2 = 0;
    q3 = q4 = 1.0f;
    q5 = q6 = q7 = 0;
    q8 = q9 = 2.0f;
    q10 = q11 = 1.0f;
    q12 = 1;
    q13 = 0;
    q14 = 1.0f;
    q15 = q16 = q17 = 0;
    q18 = q19 = 1.0f;
    q20 = 0;
    q21 = 0;
    q24 = 0;
    q27 = q28 = 1.0f;
    q29 = q30 = 1;
    meters.restart[0].store(1, std::memory_order_relaxed);
    meters.restart[1].store(1, std::memory_order_relaxed);
}

void Clip::SetFftOrder(int order) {
    Audio::SetFftOrder(order);
    if (clean_channel) {
        clean_channel->fft_order = fft_order;
        clean_channel->frame_length = fft_size;
    }
}

// One pass of windowed slices from source into destination (frame_length samples): each slice's
// bins are limited against the reference row of the same slice, its DC kept but held within
// twice the reference slice's DC magnitude, and the slices overlap-add back through the same
// square-root window, so that unchanged slices give back the source.
void Clip::SlicePass(float* slice, const float* source, float* destination, float amount) {
    Clean1Ch& cl = *clean_channel;
    const FftSpec* plan = fft_specs[kSliceOrder - 1];
    const int N = cl.frame_length;
    int row = 0;
    for (int s = 0; s <= N - kSlice; s += kSliceHop, ++row) {
        const bool head = s > 0, tail = s < N - kSlice;
        windowed_copy(slice, source + s, kSlice, kSliceHop, head, tail, cl.block_window);
        fft_forward_inplace(plan, slice, cl.fft_work);
        const float dc = slice[0];
        band_limit_bins_select(kSlice, slice, cl.block_envelopes + size_t(row) * Clean1Ch::kBlockRowFloats, amount);
        const float dcLimit = 2.0f * cl.block_dc[row];
        slice[0] = std::clamp(dc, -dcLimit, dcLimit);
        slice[1] = 0.0f;
        fft_inverse_inplace(plan, slice, cl.fft_work);
        overlap_add_copy(slice, destination + s, kSlice, kSliceHop, head, tail, cl.block_window);
    }
}

void Clip::ProcessSimple(void* arena, void* fftWork, void* dataPointer, ChainContext* context, float* slice,
                         float* buffers, float a, float b, float c, const float* reference, int singlePass,
                         int channels, int shortFrame) {
    data = dataPointer;
    if (!context || !buffers || !reference) return;
    const int order = context->fftOrder;
    if (order < 1 || order > kMaxOrder) return;
    if (order != fft_order) SetFftOrder(order);
    Clean1Ch* cl = clean_channel.get();
    if (!cl) return;
    cl->fft_work = fftWork;
    AttachScratch(arena, fftWork);
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    const int N = 1 << order;
    channels = std::clamp(channels, 0, 2);

    if (order >= kLongFromOrder) {
        if (!slice || !fft_specs[kSliceOrder - 1]) return;
        if (window_slice != kSlice || window_hop != kSliceHop) {
            // Analysis and synthesis both take the square root: their product is the Hann
            // window, whose slices at hop 128 add up to one.
            make_hann_window(cl->block_window, kSlice, kSliceHop, false);
            for (float& v : cl->block_window) v = std::sqrt(std::max(v, 0.0f));
            window_slice = kSlice;
            window_hop = kSliceHop;
        }
        for (int ch = 0; ch < channels; ++ch) {
            float* x = buffers + size_t(ch) * kStride;
            const float* r = reference + size_t(ch) * kStride;
            if (cl->BlockEnvelopes(slice, kSliceOrder, kSlice, kSliceHop, r, !singlePass) <= 0) continue;
            float* out = cl->clean_output;
            SlicePass(slice, x, out, a);
            if (singlePass) {
                std::memcpy(x, out, sizeof(float) * size_t(N));
            } else {
                // The whole frame against the whole reference (the reference stays as given),
                // Nyquist value included, then the slices once more from the output.
                float* R = cl->clean_reference;
                fft_forward_inplace(plan, out, fftWork);
                fft_forward(plan, r, R, fftWork);
                band_limit_reference_select(N, out, R, b);
                const float nx = std::fabs(out[N]) + kEpsilon, nr = std::fabs(R[N]) + kEpsilon;
                out[N] *= std::min(1.0f, b * nr / nx);
                out[N + 1] = 0.0f;
                fft_inverse_inplace(plan, out, fftWork);
                SlicePass(slice, out, x, c);
            }
            clear_runaway(x, N);
        }
    } else if (shortFrame) {
        // The whole frame against the reference with amount a; the Nyquist value stays.
        for (int ch = 0; ch < channels; ++ch) {
            float* x = buffers + size_t(ch) * kStride;
            float* R = cl->clean_reference;
            fft_forward_inplace(plan, x, fftWork);
            fft_forward(plan, reference + size_t(ch) * kStride, R, fftWork);
            for (int k = 0; k < N / 2; ++k) limit_bin(x + 2 * k, R + 2 * k, a);
            fft_inverse_inplace(plan, x, fftWork);
            clear_runaway(x, N);
        }
    }
}
