// The interpolating push of the oversampling rings: frames of 256 samples overlapping by 32 are
// tapered, transformed (order 8), band-limited to the lowest 127 bins of a 1024-point spectrum
// and transformed back (order 10), giving 1024 samples at four times the rate; consecutive
// outputs are crossfaded over 128 samples.
#include <xmmintrin.h>

#include <cstring>

#include "engine/analysis/append_floats.h"
#include "platform/fft_table.h"
#include "engine/analysis/old_samples.h"
#include "platform/fft.h"

namespace {
constexpr int kFrame = 256;
constexpr int kOverlap = 32;
constexpr int kOut = 1024;
constexpr int kFade = 128;
constexpr int kKeepBins = 127;
}  // namespace

void OldSamples::PushRun(const float* src, int n) {
    if (n <= 0 || Idle()) return;
    const int slot = Enter(writerBusy_);
    const int len = length_.load(std::memory_order_seq_cst);
    OldSamplesRecord* rec = records_[slot].load(std::memory_order_seq_cst);
    int idx = writeIndex_.Peek();
    const bool held = hold_.load(std::memory_order_seq_cst) != 0;
    int wraps = 0;
    for (int i = 0; i < n; ++i) {
        if (!held && rec && idx < len) std::atomic_ref<float>(rec->samples[idx]).store(src[i], std::memory_order_relaxed);
        if (++idx >= len) {
            idx = 0;
            ++wraps;
        }
    }
    writerBusy_[slot].fetch_sub(1, std::memory_order_seq_cst);
    if (wraps) wrapCount_.fetch_add(wraps, std::memory_order_release);
    writeIndex_.Publish(idx);
}

void OldSamples::PushOversampled(float x) {
    if (Idle()) return;
    const FftSpec* forward = fft_specs[7];   // order 8
    const FftSpec* inverse = fft_specs[9];   // order 10
    if (factor <= 1 || !overFrames[0] || !overFrames[1] || !overFrames[2] || !overFrames[3] || !forward ||
        !inverse) {
        Push(x);
        return;
    }
    inRangeRun = (x <= -32769.0f || x >= 32768.0f) ? 1 : inRangeRun + 1;
    const int cur = frameIndex & 1;
    float* frame = overFrames[cur];
    int pos = frameFill.load(std::memory_order_relaxed);
    if (pos < 0 || pos >= kFrame) pos = 0;
    frame[pos++] = x;
    frameFill.store(pos, std::memory_order_relaxed);
    if (pos < kFrame) return;

    // The overlap goes to the other frame before the taper changes it.
    float* other = overFrames[cur ^ 1];
    std::memcpy(other, frame + kFrame - kOverlap, kOverlap * sizeof(float));
    for (int i = 0; i < kOverlap; i += 4) {
        _mm_storeu_ps(frame + i, _mm_mul_ps(_mm_loadu_ps(frame + i), _mm_loadu_ps(taper + i)));
        float* tail = frame + kFrame - kOverlap + i;
        _mm_storeu_ps(tail, _mm_mul_ps(_mm_loadu_ps(tail), _mm_loadu_ps(taper + kOverlap + i)));
    }
    float* out = overFrames[2 + cur];
    const float* previous = overFrames[2 + (cur ^ 1)];
    fft_forward(forward, frame, out, nullptr);
    // Bins 127..512 of the 1024-point spectrum (the forward filled 0..128).
    std::memset(out + 2 * kKeepBins, 0, static_cast<size_t>(kOut + 2 - 2 * kKeepBins) * sizeof(float));
    fft_inverse_inplace(inverse, out, nullptr);

    alignas(16) float run[kOut - kFade];
    for (int m = 0; m < kFade; m += 4) {
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(out + m), _mm_loadu_ps(crossfadeSin + m));
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(previous + kOut - kFade + m), _mm_loadu_ps(crossfadeCos + m));
        _mm_store_ps(run + m, _mm_add_ps(a, b));
    }
    int position = kFade;
    append_floats_aligned(kOut - 2 * kFade, kFade, &position, out, run);
    PushRun(run, kOut - kFade);

    frameIndex = cur ^ 1;
    frameFill.store(kOverlap, std::memory_order_relaxed);
}
