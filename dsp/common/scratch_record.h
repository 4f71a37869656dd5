#pragma once
// The four words a worker slot hands to every block it runs: the scratch arena and the FFT work
// buffers. One record per worker slot and one per output set.
#include <cstdint>

// The arena: interleaved stereo samples or a stereo spectrum at its start, then two channel
// buffers with 16 floats of slack each (65,536 samples at most).
constexpr int kScratchArenaFloats = 263200;  // 1,052,800 bytes
constexpr int kScratchPairsFloats = 132096;
constexpr int kScratchChannelFloats = 65552;
constexpr int kScratchLeftOffset = kScratchPairsFloats;                            // 132,096
constexpr int kScratchRightOffset = kScratchPairsFloats + kScratchChannelFloats;  // 197,648

struct ScratchRecord {
    float* arena = nullptr;      // word 0: kScratchArenaFloats floats, zeroed at allocation, or null
    void* fft_work = nullptr;    // word 1: work buffer of the largest transform of the FFT table
    float* arena_b = nullptr;    // word 2: null (no second arena)
    void* fft_work_b = nullptr;  // word 3: a second FFT work buffer
};
