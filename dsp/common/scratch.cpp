#include "dsp/common/scratch.h"

#include <cstring>

#include "platform/assert_log.h"

namespace {
constexpr uintptr_t kBufferBytes = sizeof(float) * kScratchBufferFloats;
}

void ScratchPool::Reset() {
    top = -1;
    std::memset(in_use, 0, sizeof in_use);
    std::memset(free_stack, 0, sizeof free_stack);
}

float* claim_ss(ScratchPool* pool) {
    // Most recently released first. An index may have been taken meanwhile as part of a
    // big-float run; such an index is dropped here and found again by the scan once its run
    // is released.
    while (pool->top >= 0) {
        const int32_t index = pool->free_stack[pool->top--];
        if (index < 0 || index >= kScratchBufferCount || pool->in_use[index]) continue;
        pool->in_use[index] = 1;
        return pool->Buffer(index);
    }
    for (int i = 0; i < kScratchBufferCount; ++i) {
        if (!pool->in_use[i]) {
            pool->in_use[i] = 1;
            return pool->Buffer(i);
        }
    }
    assert_log(false, "claim_ss: result != NULL");
    return nullptr;
}

void release_ss(ScratchPool* pool, float* buffer) {
    // Computed on addresses so that a pointer from anywhere yields an index without undefined
    // pointer arithmetic; only an exact buffer start inside the pool is accepted.
    const auto base = reinterpret_cast<uintptr_t>(pool->buffers);
    const auto addr = reinterpret_cast<uintptr_t>(buffer);
    int64_t index = -1;
    if (addr >= base) {
        const uintptr_t distance = addr - base;
        if (distance / kBufferBytes < static_cast<uintptr_t>(kScratchBufferCount)) {
            index = static_cast<int64_t>(distance / kBufferBytes);
        }
    }
    if (index < 0 || pool->Buffer(static_cast<int>(index)) != buffer) {
        assert_log(false, "release_ss: index >= 0 && ss[index] == s");
        return;
    }
    if (!pool->in_use[index]) {
        assert_log(false, "release_ss: ss_inuse[index]");
        return;
    }
    if (pool->top + 1 >= kScratchBufferCount) {
        assert_log(false, "release_ss: ss_last_freed_index < max_ss");
        return;
    }
    pool->in_use[index] = 0;
    pool->free_stack[++pool->top] = static_cast<int32_t>(index);
}

float* claimbigf(ScratchPool* pool, int run) {
    if (run < 0 || run >= kBigfRunCount) {
        assert_log(false, "claimbigf: hard claiming out of pool size.");
        return nullptr;
    }
    const int first = run * kBigfRunBuffers;
    for (int i = first; i < first + kBigfRunBuffers; ++i) {
        assert_log(!pool->in_use[i], "claimbigf: in use!");
        pool->in_use[i] = 1;
    }
    float* start = pool->Buffer(first);
    start[kBigfRunFloats - 1] = kBigfGuard;
    return start;
}

void releasebigf(ScratchPool* pool, int run) {
    if (run < 0 || run >= kBigfRunCount) {
        assert_log(false, "releasebigf: hard releasing out of pool size.");
        return;
    }
    const int first = run * kBigfRunBuffers;
    // Exact comparison: any other value, NaN included, means the run was written past its end.
    assert_log(pool->Buffer(first)[kBigfRunFloats - 1] == kBigfGuard, "releasebigf: Data corrupted (0x4321)");
    for (int i = first; i < first + kBigfRunBuffers; ++i) {
        assert_log(pool->in_use[i] != 0, "releasebigf: not in use!");
        pool->in_use[i] = 0;
    }
}

bool ScratchClaim::TakeInto(float** const* slots, int n) {
    const int start = count_;
    bool ok = pool_ != nullptr && count_ + n <= kMaxBuffers;
    for (int i = 0; ok && i < n; ++i) {
        float* b = claim_ss(pool_);
        if (!b) ok = false;
        else held_[count_++] = b;
    }
    if (!ok) {
        // Back in the reverse order of the claims, so the pool's free stack is as it was.
        while (count_ > start) release_ss(pool_, held_[--count_]);
        for (int i = 0; i < n; ++i) *slots[i] = nullptr;
        return false;
    }
    for (int i = 0; i < n; ++i) *slots[i] = held_[start + i];
    return true;
}

void ScratchClaim::Release() {
    while (count_ > 0) release_ss(pool_, held_[--count_]);
}
