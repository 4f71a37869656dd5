#pragma once
// Short-time spectral kernels of the zivirazid.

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
