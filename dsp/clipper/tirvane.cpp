// The stereo clipper's RF-mask limiter: the block's composite, made periodic from the overlap-add
// ring, frequency-modulates a carrier at sixteen times the block rate; short Gaussian-windowed
// transforms of the modulated signal are weighed against the emission mask, and wherever a window
// exceeds it both channels are lowered around that window's middle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/bin_limits.h"
#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/rf_analysis.h"
#include "dsp/clipper/rf_mask.h"
#include "dsp/clipper/stereo_clipper.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRing = 65536;
constexpr int kRingMask = kRing - 1;
constexpr int kChannelStride = 4224;
constexpr int kFade = 512;
constexpr int kWindow = 256;
constexpr int kHopOfWindows = 8;
constexpr float kGainSlope = 0.00005f;
constexpr float kSpreadShape[13] = {5.0f / 15, 7.0f / 15, 9.0f / 15, 11.0f / 15, 13.0f / 15, 1.0f, 1.0f,
                                    1.0f,      13.0f / 15, 11.0f / 15, 9.0f / 15, 7.0f / 15, 5.0f / 15};


}  // namespace

void Clip2Ch::Analyze(ChainContext* context, void* arena, void* fftWork, Clip2ChJobSlot* slot, float* channels,
                      CompositeLink* mpx, bool extra) {
    if (!context || !channels || !context->chainWindows || !store_) return;
    job = slot;
    composite = mpx;
    AttachScratch(arena, fftWork);
    const int N = context->frameSize;
    const int o = context->fftOrder;
    // The spread array holds min(N, 4096) + 16 entries and is indexed up to N - 2: larger frames
    // are refused (SetFrame takes none above 4,096).
    if (N < 4 || N != (1 << o) || !SetFrame(context->sampleRate, o) || !mpx || !mask) return;
    const ChainWindows& win = *context->chainWindows;
    if (!win.analysis || !win.inverse || N > win.capacity) return;
    const float r = context->sampleRate;
    const float K = 4.0f * r;
    const float reference = mask_lower ? mask_reference - 1.0f : mask_reference;
    mask->PrepareMask(K, o, mask_outer, reference);
    float* g = unity_table;
    if (fill_flag) {
        std::fill(g, g + 4 * kUnityRecords, 1.0f);
        fill_flag = 0;
    }

    // The composite at four times the rate: both channels interpolated, then combined.
    float* in[2] = {channels, channels + kChannelStride};
    PrepareInput(3, in, transform_buffers);
    mpx->CombineFrame(3, transform_buffers[0], transform_buffers[1], N, extra);
    const float* c = transform_buffers[0];

    // Overlap-add into ring A (the windowed composite) and ring B (the window product).
    float* A = rings[0];
    float* B = rings[1];
    const int e = 4 * N;
    int f = 4 * std::max(0, std::min(context->overlap, N));
    if (context->halfOverlap) f = std::max(f, e - f);
    const int h = ring_position & kRingMask;
    for (int j = 0; j < e; ++j) {
        const int k = (h + j) & kRingMask;
        const float w = win.inverse[j / 4];
        const float a = c[j] * w, b = win.analysis[j / 4] * w;
        if (j < f) {
            A[k] += a;
            B[k] += b;
        } else {
            A[k] = a;
            B[k] = b;
        }
    }
    ring_position = (h + 4 * std::max(context->hop, 0)) & kRingMask;

    // The analysis copy, its end faded into the samples before the window (periodic).
    float* copy = analysis_copy;
    for (int j = 0; j < e; ++j) copy[j] = A[(h + j) & kRingMask];
    const int fade = std::min(kFade, e);
    for (int k = 0; k < fade; ++k) {
        const float t = float(k) / float(fade);
        const int i = e - fade + k;
        copy[i] = t * A[(h - fade + k) & kRingMask] + (1.0f - t) * copy[i];
    }

    // Sixteen times the rate, then frequency modulation in place (the table entry at the phase
    // before each sample's step).
    float* x = modulated;
    InterpolateOutput(3, copy, x);
    const float* sine = mask->SineTable();
    const float scale = 18750.0f / K;
    const int F = 16 * N;
    uint32_t q = 0;
    for (int j = 0; j < F; ++j) {
        const float v = x[j];
        x[j] = sine[q];
        q = (q + rf_phase_step(g[j] * v * scale)) & 4095u;
    }

    // Mask excess per analysis window, spread over 13 block samples around its middle.
    float* M = spread;
    std::fill(M, M + std::min(N, kMaxFrame) + 16, 0.04f);
    const float* w = mask->MaskWindow();
    const float* W = mask->MaskWeights();
    const int32_t* ranges = mask->MaskRanges();
    int lo[2], hi[2];
    for (int i = 0; i < 2; ++i) {
        lo[i] = std::clamp(int(ranges[2 * i]), 0, 128);
        hi[i] = std::clamp(int(ranges[2 * i + 1]), lo[i], 128);
    }
    const FftSpec* plan256 = fft_specs[7];
    float* z = window_frame;
    for (int s = 0; s + kWindow <= F; s += kHopOfWindows) {
        for (int k = 0; k < kWindow; ++k) z[k] = x[s + k] * w[k];
        fft_forward_inplace(plan256, z, nullptr);
        float l = 0.0f;
        for (int i = 0; i < 2; ++i)
            for (int j = lo[i]; j < hi[i]; ++j) l = std::max(l, (z[2 * j] * z[2 * j] + z[2 * j + 1] * z[2 * j + 1]) * W[j]);
        if (l > 1.0f) {
            const float v = std::sqrt(l);
            const int m0 = s / 16 + 2;
            for (int t = 0; t < 13; ++t) M[m0 + t] = std::max(M[m0 + t], v * kSpreadShape[t]);
        }
    }

    // Gain curve: the fourth root of the excess, its rise and decay bounded.
    float* p = gain_curve;
    const int n = N - 48;
    if (n >= 1) {
        for (int k = 0; k < n; ++k) M[k] = std::max(M[k], 1.0f);
        if (sse2_enabled.load(std::memory_order_relaxed)) {
            fourth_root_clamped_fast(n, M, p);
            const int done = 4 * (n / 4);
            if (done < n) fourth_root_clamped(n - done, M + done, p + done);
        } else {
            fourth_root_clamped(n, M, p);
        }
        // The estimate of the fast kernel is not exactly 1 at 1: samples without excess keep 1.
        for (int k = 0; k < n; ++k)
            if (!(M[k] > 1.0f)) p[k] = 1.0f;
        float prev = 1.0f;
        for (int k = 0; k < n; ++k) prev = p[k] = std::max(p[k], prev - kGainSlope);
        for (int k = n - 2; k >= 0; --k) p[k] = std::max(p[k], p[k + 1] - kGainSlope);
    }
    const float last = n >= 1 ? p[n - 1] : 1.0f;
    for (int k = 0; k < N; ++k) {
        const float pk = k < n ? p[k] : last;
        if (pk == 1.0f) continue;
        const float d = std::pow(pk, std::min(1.0f / (win.analysis[k] * win.inverse[k]), 50.0f));
        in[0][k] /= d;
        in[1][k] /= d;
    }
}
