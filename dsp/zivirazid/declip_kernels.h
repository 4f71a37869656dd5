#pragma once
// Short-time spectral kernels and small numerical helpers of the zivirazid.
#include <cstdint>

// The two frame buffers of declip_fft_frames, each with room for an in-place order-8 transform.
struct DeclipFrameWork {
    alignas(16) float frameA[260];
    alignas(16) float frameB[260];
};

constexpr int kDeclipFrame = 256;
constexpr int kDeclipHop = 128;

// Limits the short-time spectrum of a to g times that of the reference b, frame by frame
// (256 samples, hop 128, the caller's 256-point window on analysis and synthesis, the outer
// halves of the first and the last frame unwindowed), and overlap-adds the result into out.
// n >= 256; out receives n samples and must not overlap a or b. Samples after the last whole
// frame (n - 256 not a multiple of 128) are set to 0. Without an order-8 transform the output
// is a copy of a. fft_work may be null.
void declip_fft_frames(DeclipFrameWork* work, int n, const float* a, const float* b, float* out,
                       const float* window, float g, void* fft_work);

// Packed spectra x and r of an n-point transform (n/2 + 1 complex bins). For bins 1 .. n/2:
//   m = |X| + 1e-10, r = max(|R| + 1e-10 - b, 0), X <- X * max(r, m - a) / m.
// Bin 0 is not changed.
void spectral_subtract_with_floor(float* x, int n, const float* r, float a, float b);

// Largest and smallest value of frame[32 .. L - 33], both starting from 0 (so maximum >= 0 >=
// minimum). Both are 0 when the range is too short: L <= 64 for the scalar form, L < 68 for the
// four-wide one. frame_extremes is the form used while the SSE2 switch is on.
void frame_extremes(int L, const float* frame, float* maximum, float* minimum);
void frame_extremes_scalar(int L, const float* frame, float* maximum, float* minimum);

constexpr int kClipHistogramBins = 640;

// Clipping spike of a 640-bin level histogram h of bin width a. r (640 ints) receives the residue:
// how far each bin stands above the lowest of the running 17-bin maxima seen so far (0 for the
// first 16 bins). level = a x H with H the lower edge of the largest residue spike (639 when there
// is none); refined = a x the spike's level refined from its residue mass (at least level).
void clip_histogram_level(const int32_t* h, int32_t* r, float a, float* level, float* refined);

// The first k' >= k below n with reliable[k'] == 0 and runLength[k'] > 0 (a run's first
// sample), or n.
int declip_next_run_start(const uint8_t* reliable, const int32_t* runLength, int k, int n);

// The largest of 1 and |x[k]| weights[k] over k < n (a NaN is never taken); copies x to copy.
float declip_weighted_peak(int n, const float* x, const float* weights, float* copy);

// The largest |v[k]| over from <= k < to, from 0 (a NaN passed over as std::fmax does).
float declip_peak_magnitude(const float* v, int from, int to);
