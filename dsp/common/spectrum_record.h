#pragma once
// The spectrum history that an analysing block (the highs block, the hole filler, the
// dehummer) writes and the spectrum displays read without locks: four rings of 1024 frames of
// 528 floats (ring = group x 2 + member; group 0 the block's input, 1 its output, member the
// channel; float 527 of a frame holds its counter), per group a ring of 1024 frame peaks, and the
// frame counter, one up per frame. The rings are a zeroed mapping of their own (8.6 MB, which the
// record owns), so a record that no block writes costs no more than its mapping; the displays
// leave their mark in `watch` when they read it.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/display_watch.h"

struct SpectrumRecord {
    static constexpr int kFrames = 1024;
    static constexpr int kFrameFloats = 528;
    static constexpr int kRings = 4;
    static constexpr int kGroups = 2;
    using Ring = float[kFrames][kFrameFloats];

    SpectrumRecord() : frames(static_cast<Ring*>(aligned_alloc_zeroed(sizeof(Ring) * kRings, 64))) {}
    ~SpectrumRecord() { aligned_free(frames); }
    SpectrumRecord(const SpectrumRecord&) = delete;
    SpectrumRecord& operator=(const SpectrumRecord&) = delete;

    // frames[ring][frame][i]; null when the mapping failed (the record then holds nothing).
    Ring* const frames;
    float peaks[kGroups][kFrames] = {};
    std::atomic<int32_t> frameCounter{0};
    DisplayWatch watch;

    // Writer: stores one frame of each ring and the group peaks at the counter's slot, then
    // advances the counter. A null ring row stores silence. No lock, no allocation.
    void WriteFrame(const float* const data[kRings], const float peak[kGroups]) {
        if (!frames) return;
        const int32_t n = frameCounter.load(std::memory_order_relaxed);
        const int slot = n & (kFrames - 1);
        for (int r = 0; r < kRings; ++r) {
            for (int i = 0; i < kFrameFloats - 1; ++i)
                std::atomic_ref<float>(frames[r][slot][i]).store(data[r] ? data[r][i] : 0.0f, std::memory_order_relaxed);
            std::atomic_ref<float>(frames[r][slot][kFrameFloats - 1]).store(static_cast<float>(n),
                                                                           std::memory_order_relaxed);
        }
        for (int g = 0; g < kGroups; ++g)
            std::atomic_ref<float>(peaks[g][slot]).store(peak[g], std::memory_order_relaxed);
        frameCounter.store(n + 1, std::memory_order_release);
    }
    float FrameValue(int ring, int frame, int i) const {
        if (!frames) return 0.0f;
        return std::atomic_ref<float>(const_cast<float&>(frames[ring][frame][i])).load(std::memory_order_relaxed);
    }
    float Peak(int group, int frame) const {
        return std::atomic_ref<float>(const_cast<float&>(peaks[group][frame])).load(std::memory_order_relaxed);
    }
};
