#include "engine/fft_bandpass_stream.h"

#include <cmath>

#include "platform/fft_table.h"
#include "engine/lowpass_stream.h"
#include "platform/fft.h"

// Layout on the stream: input holds the two input halves (H floats each) and the output half;
// bufferA and bufferB are the two frames, alternating so the previous one stays for the
// overlap-add; inputPos is the position in the current half and framePos the current half.
float fft_bandpass_stream(LowpassStream* s, float x) {
    const int n = LowpassStream::kSize;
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
    const FftSpec* fs = fft_specs[12];
    fft_forward_inplace(fs, setup, nullptr);
    const float rate = s->sampleRate;
    if (rate > 0.0f) {
        const double k = std::trunc(static_cast<double>(s->cutoff) * n / rate + 0.5);
        if (k >= 0.0 && 2.0 * k + 2.0 <= n)
            for (int i = static_cast<int>(2 * k + 2); i <= n; ++i) setup[i] = 0.0f;
        double j = std::trunc(static_cast<double>(n) * s->secondParam / rate + 0.5);
        if (j > h + 1) j = h + 1;
        for (int i = 0; i < 2 * static_cast<int>(j > 0 ? j : 0); ++i) setup[i] = 0.0f;
    }
    fft_inverse_inplace(fs, setup, nullptr);
    float* frame = frames[old];
    const float* previous = frames[current];
    for (int i = 0; i < n; ++i) frame[i] = setup[i];
    for (int i = 0; i < h; ++i) outputHalf[i] = previous[h + i] * s->window[h + i] + frame[i] * s->window[i];
    return result;
}
