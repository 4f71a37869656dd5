// The history writes of the chain run (overlapping blocks, per-sample indicators) and of the
// collect loop (sample streams), and the wake-up of readers waiting for new samples.
#include <cerrno>
#include <ctime>

#include "engine/analysis/old_samples.h"

void OldSamples::WriteBlock(const float* b, int n, int overlap, const float* w, int slot) {
    const int hop = n - overlap;
    if (!b || !w || n <= 0 || overlap < 0 || hop <= 0 || Idle()) {
        MarkBlock(slot);
        return;
    }
    const int fade = hop < overlap ? hop : overlap;
    const int s = Enter(writerBusy_);
    const int len = length_.load(std::memory_order_seq_cst);
    OldSamplesRecord* rec = records_[s].load(std::memory_order_seq_cst);
    if (hold_.load(std::memory_order_seq_cst) || !rec || len <= 0) {
        // Held (or empty): nothing written, the index stays where it is.
        writerBusy_[s].fetch_sub(1, std::memory_order_seq_cst);
        MarkBlock(slot);
        return;
    }
    float* ring = rec->samples;
    int idx = writeIndex_.Peek();
    if (idx < 0 || idx >= len) idx = 0;
    int wraps = 0;
    auto advance = [&](int& i) {
        if (++i >= len) {
            i = 0;
            ++wraps;
        }
    };
    // Cross-fade from what the previous block left ahead of the index into this block's head.
    for (int i = 0; i < fade; ++i) {
        const float t = (float(i) + 0.5f) / float(fade);
        std::atomic_ref<float> cell(ring[idx]);
        const float before = cell.load(std::memory_order_relaxed);
        cell.store((1.0f - t) * before + t * w[i] * b[i], std::memory_order_relaxed);
        advance(idx);
    }
    // The rest of the hop, as it is.
    for (int i = fade; i < hop; ++i) {
        std::atomic_ref<float>(ring[idx]).store(b[i], std::memory_order_relaxed);
        advance(idx);
    }
    // The shared part, provisional until the next block fades over it.
    int q = idx;
    for (int i = hop; i < n; ++i) {
        std::atomic_ref<float>(ring[q]).store(w[i] * b[i], std::memory_order_relaxed);
        if (++q >= len) q = 0;
    }
    writerBusy_[s].fetch_sub(1, std::memory_order_seq_cst);
    if (wraps) wrapCount_.fetch_add(wraps, std::memory_order_release);
    writeIndex_.Publish(idx);
    MarkBlock(slot);
}

void OldSamples::Append(const float* src, int count, int slot) {
    if (src && count > 0 && !Idle()) {
        if (factor >= 2) {
            for (int i = 0; i < count; ++i) PushOversampled(src[i]);
        } else {
            PushRun(src, count);
        }
    }
    MarkBlock(slot);
    if (wake.load(std::memory_order_acquire))
        for (Semaphore& s : wakeSemaphores_) s.Post();
}

void OldSamples::WriteIndicatorRun(float value, int n) {
    // In pieces, so that the run needs no buffer of its own.
    float run[64];
    for (float& v : run) v = value;
    while (n > 0) {
        const int k = n < 64 ? n : 64;
        PushRun(run, k);
        n -= k;
    }
}

bool OldSamples::WaitForData(int scope, long timeoutNs) {
    if (scope < 0 || scope >= kOldSamplesScopes) return false;
    return wakeSemaphores_[scope].WaitForNanoseconds(timeoutNs < 0 ? 0 : timeoutNs);
}
