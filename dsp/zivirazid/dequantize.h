#pragma once
// The dequantizer's channel: lowers the quantisation noise of one channel's frame by alternating
// projections. The estimate's spectrum is shrunk bin by bin towards sparsity, then every sample is
// put back into the quantisation cell of its input sample (at most half a step of the set bit
// depth, scaled by the frame window, away from it). The whole frame is treated first; then, as
// `sizes` asks, sub-frames of 1,024, 512 and 256 samples, whose results limit the whole-frame
// result bin by bin in short-time spectra.
//
// (The dequantizer's channel object is named DequantizerChannel here; the zivirazid's channel is
// Declip1Ch.)
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/zivirazid/declip_kernels.h"

constexpr int kDequantMaxOrder = 12;
constexpr int kDequantMaxLength = 1 << kDequantMaxOrder;
constexpr int kDequantSpectrumFloats = kDequantMaxLength + 16;  // 4,112: bins 0 .. N/2 + 1 and spare
constexpr int kDequantSegmentCache = 33;                        // segments per sub-frame size
constexpr int kDequantSubSizes = 3;                              // 256, 512, 1,024

// Spectral shrink of the estimate P towards the reference R over the bins 0 .. L/2 + 1 (one past
// Nyquist; both buffers hold L + 4 floats): the magnitude of each bin of P becomes
// max(0, |R| - o, |P| - d), its phase kept. Four-wide with reciprocal-square-root and reciprocal
// estimates (about 12 bits); on pass i = 0 the magnitudes of R are computed and stored into both
// floats of each bin of R, later passes read them from there.
void spectral_shrink(float* P, int L, int i, float* R, float d, float o);
// Scalar form: exact square roots, 1e-10 added to |P|, the DC bin left alone, bins 1 .. L/2; |R|
// recomputed from the complex reference on every call (R is not changed).
void spectral_shrink_scalar(float* P, int L, const float* R, float d, float o);

struct DequantizerChannel : AlignedNew<DequantizerChannel> {
    DequantizerChannel();
    // Frame of 2^order samples (1 .. kDequantMaxOrder).
    void SetFftOrder(int order);

    // The whole step for one frame: input and output hold fft_size samples; segment is a work
    // area of at least 4,224 floats and work one of fft_size floats. K: iteration count.
    void Dequantize(float* segment, const float* input, float* output, int K, float* work);
    // Alternating projections on one frame of L = 2^order samples: x in, y out, K + 1 passes,
    // B the sum of the weights w, Q the number of quantisation levels.
    void DequantizeFrame(int order, int L, const float* x, float* y, int K, float B, float Q, const float* w);

    int32_t fft_order = 12;
    int32_t fft_size = 4096;
    float sample_rate = 48000.0f;

    // Settings snapshot, written by the wrapper before every frame.
    const float* window = nullptr;  // frame window (fft_size values)
    float stepReduction = 0.71f;    // W
    float windowSum = 1.0f;
    float bits = 16.0f;
    float maxReduction = 2.0f;
    float startShare = 1.0f;        // reduction start / X
    int32_t sizes = 2;              // 0 big only, 1 big and intermediate, 2 all

    alignas(16) float reference_spectrum[kDequantSpectrumFloats];
    alignas(16) float estimate_spectrum[kDequantSpectrumFloats];
    alignas(16) float segment_output[4224];
    alignas(16) float sub_window256[256];
    alignas(16) float sub_window512[512];
    alignas(16) float sub_window1024[1024];
    float sub_window_sums[kDequantSubSizes];  // 256, 512, 1,024
    // Per sub-frame size (index order - 8), the weights and weight sums of each segment, and the
    // frame size and first window value they were made for (-1 and -1.0: not made).
    alignas(16) float segment_weights[kDequantSubSizes][kDequantSegmentCache][1024];
    float segment_sums[kDequantSubSizes][kDequantSegmentCache];
    int32_t cache_size[kDequantSubSizes];
    float cache_first[kDequantSubSizes];
    DeclipFrameWork frames;  // the short-time merge's frame buffers

private:
    // One sub-frame size; m is the merge factor, doubled after a merge.
    void Pass(int h, float* segment, const float* input, float* output, int K, float* work, float Q, float& m);
    const float* SubWindow(int h) const;
};
