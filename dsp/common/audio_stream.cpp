// Frame streaming of the block base: the input frame, the output ring and the stereo transforms.
#include <cstdlib>
#include <cstring>

#include "dsp/common/audio.h"
#include "platform/fft_table.h"
#include "platform/fft.h"

namespace {
constexpr int kStreamMaxOrder = 14;
}

bool Audio::InitStreaming(int maxOrder) {
    if (maxOrder < 1 || maxOrder > kStreamMaxOrder) return false;
    const size_t n = size_t(1) << maxOrder;
    // window n, tail 2n, ring 2n + 2, frame work 2n, frame input 2n, scratch 2n + 4; each array
    // starts on a 16-float boundary.
    auto round16 = [](size_t f) { return (f + 15) / 16 * 16; };
    const size_t sizes[6] = {n, 2 * n, 2 * n + 2, 2 * n, 2 * n, 2 * n + 4};
    size_t total = 0;
    for (size_t s : sizes) total += round16(s);
    void* p = nullptr;
    if (posix_memalign(&p, 64, total * sizeof(float)) != 0) return false;
    std::free(streamStore);
    streamStore = static_cast<float*>(p);
    std::memset(streamStore, 0, total * sizeof(float));
    float* at = streamStore;
    float** slots[6] = {&overlapWindow, &crossfadeTail, &outRing, &frameWork, &frameInput, &fftScratch};
    for (int i = 0; i < 6; ++i) {
        *slots[i] = at;
        at += round16(sizes[i]);
    }
    streamMaxOrder = maxOrder;
    streaming = 0;
    return true;
}

float Audio::StreamSample(float x) {
    const int N = frameSize;
    const int n = frameSizeGroup[1];
    if (!streamStore || fftOrder > streamMaxOrder || n < 0 || n >= N || ringCapacity < frameLength ||
        frameLength != 2 * (N - n) || ringCapacity > 2 * N + 2)
        return 0.0f;
    if (!streaming) {
        // First use after a reset: empty frame (its overlap part is silence), empty ring and
        // tail; the ring is read frameLength samples behind its writer, so every frame's output
        // is read out while the next frame fills.
        std::memset(frameInput, 0, sizeof(float) * size_t(2 * N));
        std::memset(outRing, 0, sizeof(float) * size_t(ringCapacity));
        std::memset(crossfadeTail, 0, sizeof(float) * size_t(2 * N));
        framePos = 2 * n;
        ringWritePos = 0;
        ringReadPos = ringCapacity - frameLength;
        frameDc[0] = frameDc[1] = 0.0f;
        streaming = 1;
    }
    const float out = outRing[ringReadPos];
    if (++ringReadPos >= ringCapacity) ringReadPos = 0;
    frameInput[framePos++] = x;
    if (framePos >= 2 * N) {
        ProcessFrame();
        std::memmove(frameInput, frameInput + 2 * (N - n), sizeof(float) * size_t(2 * n));
        framePos = 2 * n;
    }
    return out;
}

void Audio::ForwardFftStereo(float* spectrum, int order, const float* input) {
    if (!spectrum || !input || order < kFftMinOrder || order > kFftMaxOrder) return;
    float* w = work0 ? work0 : (order <= streamMaxOrder ? fftScratch : nullptr);
    if (!w) return;
    const FftSpec* setup = fft_specs[order - 1];
    const int N = 1 << order;
    float* left = w;
    float* right = w + N + 2;
    for (int k = 0; k < N; ++k) {
        left[k] = input[2 * k];
        right[k] = input[2 * k + 1];
    }
    if (fft_forward_inplace(setup, left, nullptr) != kFftOk || fft_forward_inplace(setup, right, nullptr) != kFftOk) {
        std::memset(spectrum, 0, sizeof(float) * size_t(2 * N + 4));
        return;
    }
    for (int b = 0; b <= N / 2; ++b) {
        spectrum[4 * b] = left[2 * b];
        spectrum[4 * b + 1] = left[2 * b + 1];
        spectrum[4 * b + 2] = right[2 * b];
        spectrum[4 * b + 3] = right[2 * b + 1];
    }
}

void Audio::InverseFftStereo(const float* spectrum, int order, float* output, float scale) {
    if (!spectrum || !output || order < kFftMinOrder || order > kFftMaxOrder) return;
    float* w = work0 ? work0 : (order <= streamMaxOrder ? fftScratch : nullptr);
    if (!w) return;
    const FftSpec* setup = fft_specs[order - 1];
    const int N = 1 << order;
    float* left = w;
    float* right = w + N + 2;
    for (int b = 0; b <= N / 2; ++b) {
        left[2 * b] = spectrum[4 * b];
        left[2 * b + 1] = spectrum[4 * b + 1];
        right[2 * b] = spectrum[4 * b + 2];
        right[2 * b + 1] = spectrum[4 * b + 3];
    }
    if (fft_inverse_inplace(setup, left, nullptr) != kFftOk || fft_inverse_inplace(setup, right, nullptr) != kFftOk) {
        std::memset(output, 0, sizeof(float) * size_t(2 * N));
        return;
    }
    for (int k = 0; k < N; ++k) {
        output[2 * k] = left[k] * scale;
        output[2 * k + 1] = right[k] * scale;
    }
}
