/*
 * Prepares the state of the streaming band filter: its order and size, the square-root Hann window
 * and silent frames. fft_bandpass_stream then reads and advances that state sample by sample. The
 * constructor settles the order first, because window length, half length and latency follow from
 * it.
 */
#include "engine/multiplex/lowpass_stream.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "platform/vecmath.h"

namespace {
constexpr double kTwoPi = 6.283185307179586476925;

// sqrt(x) as x times the reciprocal square root estimate refined by one Newton step; 0 gives 0.
__m128 sqrt_newton(__m128 x) {
    // With x = 4 and r = 0.5, xr is 2, t is -2 and y is 2. The mask at the end forces 0 for x = 0,
    // whatever the estimate gave there.
    const __m128 r = rsqrt_estimate_ps(x);
    const __m128 xr = _mm_mul_ps(x, r);
    const __m128 t = _mm_sub_ps(_mm_mul_ps(xr, r), _mm_set1_ps(3.0f));
    __m128 y = _mm_mul_ps(_mm_mul_ps(xr, _mm_set1_ps(-0.5f)), t);
    const __m128 zero = _mm_cmpeq_ps(x, _mm_setzero_ps());
    return _mm_andnot_ps(zero, y);
}
}  // namespace

void LowpassStream::FillWindow(float* w) {
    w[0] = 0.00017263349f;
    // Groups of four start at 1, 5 .. 8185 and so cover 1 .. 8188 exactly; the four remaining
    // entries are constants.
    for (int k = 1; k <= 8188; k += 4) {
        alignas(16) float x[4];
        for (int j = 0; j < 4; ++j) {
            const int kk = k + j;
            const float c = std::cos(static_cast<float>((kk + 0.5) * kTwoPi / 8192.0));
            x[j] = kk <= 8188 ? (1.0f - c) * 0.5f : 0.0f;
        }
        alignas(16) float y[4];
        _mm_store_ps(y, sqrt_newton(_mm_load_ps(x)));
        for (int j = 0; j < 4 && k + j <= 8188; ++j) w[k + j] = y[j];
    }
    w[8189] = 0.00096118258f;
    w[8190] = 0.00057256053f;
    w[8191] = 0.00017263349f;
}

void LowpassStream::FillWindow(float* w, int n) {
    if (n == kSize) {
        FillWindow(w);
        return;
    }
    // Squares of entries N/2 apart add up to 1, so windowing before and after the FFT restores the
    // level in the 50 % overlap-add.
    for (int i = 0; i < n; ++i)
        w[i] = std::sqrt(0.5f * (1.0f - std::cos(static_cast<float>(kTwoPi * (i + 0.5) / n))));
}

LowpassStream::LowpassStream(void* word0, void* word1, int streamOrder) {
    // Frame-streaming state as the block base sets it up.
    SetFftOrder(13);
    overlap = 1024;
    ring_length = 14338;
    frame_length = 14336;
    Audio::Reset();
    AttachScratch(word0, word1);
    order = streamOrder < kMinOrder ? kMinOrder : streamOrder > kMaxOrder ? kMaxOrder : streamOrder;
    size = 1 << order;
    halfFrames = size / 2;
    FillWindow(window, size);
    std::memset(bufferA, 0, sizeof(bufferA));
    std::memset(bufferB, 0, sizeof(bufferB));
    std::memset(input, 0, sizeof(input));
    cutoff = 0.0f;
    secondParam = 0.0f;
    // With a rate below 0 fft_bandpass_bins cuts nothing, so until a rate is set the signal passes
    // merely delayed.
    sampleRate = -1.0f;
    inputPos = 0;
    framePos = 0;
    outputIndex = ring_length - 1;
    latency = size;  // fft_bandpass_stream's output lags its input by one frame
}
