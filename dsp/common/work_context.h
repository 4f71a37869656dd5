#pragma once
// The engine's work context: a scratch arena and FFT work buffers that every engine-level block
// attaches to.
#include <cstdint>

constexpr int kWorkArenaBytes = 1052800;

struct WorkContext {
    void* arena = nullptr;
    struct Pair {
        float* buffer = nullptr;
        intptr_t word = 0;
    } pairs[6];
    float* seventh = nullptr;

    // The context as a run of words: arena, then buffer/word pairs, then the seventh buffer.
    void* Word(int i) {
        if (i == 0) return arena;
        if (i >= 1 && i <= 12) {
            Pair& p = pairs[(i - 1) / 2];
            return (i - 1) % 2 == 0 ? static_cast<void*>(p.buffer) : static_cast<void*>(&p.word);
        }
        if (i == 13) return seventh;
        return nullptr;
    }
};
