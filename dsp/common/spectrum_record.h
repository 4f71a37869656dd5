#pragma once
// The spectrum history that an analysing block (the highs block, the hole detector, the
// dehummer) writes and the spectrum displays read without locks: four rings of 1024 frames of
// 528 floats (ring = group x 2 + member; float 527 of a frame holds its counter), per group a
// ring of 1024 frame peaks, and the frame counter, one up per frame.
#include <atomic>
#include <cstdint>

struct SpectrumRecord {
    static constexpr int kFrames = 1024;
    static constexpr int kFrameFloats = 528;
    static constexpr int kRings = 4;
    static constexpr int kGroups = 2;

    float frames[kRings][kFrames][kFrameFloats] = {};
    float peaks[kGroups][kFrames] = {};
    std::atomic<int32_t> frameCounter{0};

    // Writer: stores one frame of each ring and the group peaks at the counter's slot, then
    // advances the counter.
    void WriteFrame(const float* const data[kRings], const float peak[kGroups]) {
        const int32_t n = frameCounter.load(std::memory_order_relaxed);
        const int slot = n & (kFrames - 1);
        for (int r = 0; r < kRings; ++r) {
            for (int i = 0; i < kFrameFloats - 1; ++i)
                std::atomic_ref<float>(frames[r][slot][i]).store(data[r][i], std::memory_order_relaxed);
            std::atomic_ref<float>(frames[r][slot][kFrameFloats - 1]).store(static_cast<float>(n),
                                                                           std::memory_order_relaxed);
        }
        for (int g = 0; g < kGroups; ++g)
            std::atomic_ref<float>(peaks[g][slot]).store(peak[g], std::memory_order_relaxed);
        frameCounter.store(n + 1, std::memory_order_release);
    }
    float FrameValue(int ring, int frame, int i) const {
        return std::atomic_ref<float>(const_cast<float&>(frames[ring][frame][i])).load(std::memory_order_relaxed);
    }
    float Peak(int group, int frame) const {
        return std::atomic_ref<float>(const_cast<float&>(peaks[group][frame])).load(std::memory_order_relaxed);
    }
};
