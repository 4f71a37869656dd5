#pragma once
// Real-input FFT and DFT in single precision.
//
// Layout: the forward transform of n reals gives the packed complex spectrum of n + 2 floats,
// bins 0 .. n/2 as (re, im) pairs; the imaginary parts of DC and (for even n) Nyquist are 0.
// The forward transform is unscaled; the inverse reads that layout (ignoring the imaginary parts
// of DC and Nyquist) and scales by 1/n, so forward then inverse gives the input back.
//
// A setup holds everything a transform of one length needs; it is made once (planning is
// serialised by one process-wide mutex and never belongs on a real-time thread) and is then
// read-only: any number of threads may transform with one setup at the same time.
// Buffers need no particular alignment; 16-byte aligned buffers take the fastest path.
#include <cstdint>

struct FftSpec;

enum FftStatus : int {
    kFftOk = 0,
    kFftNullSpec = -1,    // the setup is null: nothing was done
    kFftNullBuffer = -2,  // a source or destination is null: nothing was done
    kFftBadSize = -3,     // order or length out of range
};

constexpr int kFftMinOrder = 1;
constexpr int kFftMaxOrder = 16;
constexpr int32_t kDftMaxLength = 1 << 24;

// Sizes a setup needs: the setup itself, a set-up buffer while it is made (0 here) and the work
// buffer that callers bring to a transform (room for one packed spectrum; the transforms here
// do not need it, and null is always allowed). Returns
// kFftOk or kFftBadSize; the outputs are written only on success.
int fft_get_size(int order, int32_t* spec_bytes, int32_t* setup_bytes, int32_t* work_bytes);
int dft_get_size(int32_t length, int32_t* spec_bytes, int32_t* setup_bytes, int32_t* work_bytes);

// Makes the setup of the power-of-two transform of 2^order points (order 1 .. 16), or of the
// transform of any length 1 .. kDftMaxLength. Null on a bad size or when planning fails.
FftSpec* fft_spec_create(int order);
FftSpec* dft_spec_create(int32_t length);
// Frees a setup (null is allowed). No transform may be running with it.
void fft_spec_free(FftSpec* setup);
// The number of real points of a setup's transform (0 for null).
int32_t fft_spec_length(const FftSpec* setup);

// Forward: n reals from src to the packed spectrum in dst: 2 * (n/2 + 1) floats, which is n + 2
// for every even n. src is kept unless src == dst (in place: the buffer holds the spectrum's size).
int fft_forward(const FftSpec* setup, const float* src, float* dst, void* work);
int fft_forward_inplace(const FftSpec* setup, float* buf, void* work);
// Inverse: the packed spectrum from src to n reals in dst, scaled by 1/n. src is kept unless
// src == dst. The work buffer (fft_get_size's work_bytes, or null) is accepted and unused.
// Each transform returns kFftOk, or kFftNullSpec / kFftNullBuffer having done nothing.
int fft_inverse(const FftSpec* setup, const float* src, float* dst, void* work);
int fft_inverse_inplace(const FftSpec* setup, float* buf, void* work);
