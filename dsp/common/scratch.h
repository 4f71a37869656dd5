#pragma once
// Scratch buffers of one chain context: 94 equal work buffers that blocks claim and release
// while they process one frame, without touching the system allocator. Three fixed runs of
// six adjacent buffers can be claimed as one contiguous array by spectral set-up code.
// A pool belongs to one chain context and is never used by two threads at once.
#include <cstdint>

#include "platform/aligned.h"

constexpr int kScratchBufferCount = 94;
constexpr int kScratchBufferFloats = 8768;
constexpr int kBigfRunBuffers = 6;
constexpr int kBigfRunCount = 3;
constexpr int kBigfRunFloats = kBigfRunBuffers * kScratchBufferFloats;  // 52,608
constexpr float kBigfGuard = 17185.0f;                                 // 0x4321

struct ScratchPool : AlignedNew<ScratchPool> {
    // Buffer i begins kScratchBufferFloats * i floats after buffer 0; every buffer starts on a
    // 64-byte boundary.
    alignas(64) float buffers[kScratchBufferCount * kScratchBufferFloats];
    int32_t free_stack[kScratchBufferCount];  // released indices, most recent on top
    uint8_t in_use[kScratchBufferCount];      // 1 while buffer i is claimed
    int32_t top;                              // top entry of free_stack; -1 = empty

    ScratchPool() { Reset(); }
    // Empties the free stack and marks every buffer free. Buffer contents are left as they are.
    void Reset();
    float* Buffer(int index) { return buffers + static_cast<int64_t>(index) * kScratchBufferFloats; }
};

// A buffer of kScratchBufferFloats floats (previous contents), or null when all are claimed.
float* claim_ss(ScratchPool* pool);
// Gives back a buffer that claim_ss returned on the same pool. A foreign pointer, a buffer that
// is not claimed or an over-full free stack is reported and the pool is left unchanged.
void release_ss(ScratchPool* pool, float* buffer);
// Claims run 0, 1 or 2 (buffers 6 x run .. 6 x run + 5) and marks its last float with the guard.
// Returns the start of the run, or null for a run number outside the pool.
float* claimbigf(ScratchPool* pool, int run);
// Releases a run; a changed guard is reported as corrupted data.
void releasebigf(ScratchPool* pool, int run);

// All-or-nothing claim of a block's scratch buffers, given back when the claim goes out of scope.
// A block claims everything it needs at its start; when the pool cannot supply every buffer the
// ones already taken go back at once, every output pointer is null and the block passes its audio
// through unchanged:
//     ScratchClaim claim(pool);
//     float *a, *b;
//     if (!claim.Take(a, b)) return;  // input left as it is
class ScratchClaim {
public:
    static constexpr int kMaxBuffers = 16;
    explicit ScratchClaim(ScratchPool* pool) : pool_(pool) {}
    ~ScratchClaim() { Release(); }
    ScratchClaim(const ScratchClaim&) = delete;
    ScratchClaim& operator=(const ScratchClaim&) = delete;

    // Claims one buffer per argument. False (all arguments null, nothing held from this call)
    // when the pool is null, runs out, or more than kMaxBuffers would be held.
    template <class... Buffers>
    bool Take(Buffers*&... out) {
        float** slots[] = {&out...};
        return TakeInto(slots, int(sizeof...(out)));
    }
    // Gives back every buffer held.
    void Release();
    int Held() const { return count_; }

private:
    bool TakeInto(float** const* slots, int n);
    ScratchPool* pool_;
    float* held_[kMaxBuffers] = {};
    int count_ = 0;
};
