#include "engine/multiplex/fft_bandpass_stream.h"

#include <cmath>

#include "platform/fft_table.h"
#include "engine/multiplex/lowpass_stream.h"
#include "platform/fft.h"

// Layout on the stream: input holds the two input halves (H floats each) and the output half;
// bufferA and bufferB are the two frames, alternating so the previous one stays for the
// overlap-add; inputPos is the position in the current half and framePos the current half.
void fft_bandpass_bins(const LowpassStream* s, int* first, int* last) {
    const int n = s->size;
    const int h = n / 2;
    const float rate = s->sampleRate;
    if (!(rate > 0.0f)) {
        *first = 0;
        *last = h;
        return;
    }
    // Upper cut k in [-1, N/2]: bins k + 1 .. N/2 are zeroed. Lower cut j in [0, N/2 + 1]: bins
    // 0 .. j - 1 are zeroed. A cut that is not a number cuts nothing.
    double k = std::trunc(static_cast<double>(s->cutoff) * n / rate + 0.5);
    if (std::isnan(k) || k > h) k = h;
    if (k < -1) k = -1;
    double j = std::trunc(static_cast<double>(n) * s->secondParam / rate + 0.5);
    if (std::isnan(j) || j < 0) j = 0;
    if (j > h + 1) j = h + 1;
    *first = static_cast<int>(j);
    *last = static_cast<int>(k);
}

float fft_bandpass_stream(LowpassStream* s, float x) {
    const int n = s->size;
    if (n < (1 << LowpassStream::kMinOrder) || n > LowpassStream::kSize) return x;
    const int h = n / 2;
    float* halves[2] = {s->input, s->input + h};
    float* outputHalf = s->input + 2 * h;
    float* frames[2] = {s->bufferA, s->bufferB};
    int pos = s->inputPos;
    if (pos < 0 || pos >= h) pos = 0;
    const int current = s->framePos & 1;
    const float result = outputHalf[pos];
    halves[current][pos] = x;
    if (++pos < h) {
        s->inputPos = pos;
        return result;
    }
    s->inputPos = 0;
    const int old = current ^ 1;  // the older half: refilled next, and its frame buffer is used
    s->framePos = old;
    const float* oldHalf = halves[old];
    const float* newHalf = halves[current];
    // The spectrum needs N + 2 floats; the frame buffers keep only the N time samples.
    alignas(64) float setup[LowpassStream::kSize + 8];
    for (int i = 0; i < h; ++i) {
        setup[i] = oldHalf[i] * s->window[i];
        setup[h + i] = newHalf[i] * s->window[h + i];
    }
    const FftSpec* fs = fft_specs[s->order - 1];
    if (!fs) return result;
    fft_forward_inplace(fs, setup, s->fft_work);
    int first, last;
    fft_bandpass_bins(s, &first, &last);
    for (int i = 2 * last + 2; i <= n; ++i) setup[i] = 0.0f;
    for (int i = 0; i < 2 * first && i <= n + 1; ++i) setup[i] = 0.0f;
    fft_inverse_inplace(fs, setup, s->fft_work);
    float* frame = frames[old];
    const float* previous = frames[current];
    for (int i = 0; i < n; ++i) frame[i] = setup[i];
    for (int i = 0; i < h; ++i) outputHalf[i] = previous[h + i] * s->window[h + i] + frame[i] * s->window[i];
    return result;
}
