#pragma once
// One level table of a codec quantizer: entry i of `levels` is the magnitude, in quantizer steps,
// that magnitude index i stands for. Indices up to `geometricStart` stand for themselves; above
// it every level is the one below times the table's ratio, up to `levelCount` - 1. Table t of a
// quantizer has 32 * 2^t levels (5 + t bits). Only table 7 uses all 4096 entries; the entries
// from `levelCount` on are never written nor read.
#include <cstdint>

template <class T>
struct alignas(64) QuantizerLevelTable {
    T levels[4096];
    int32_t levelCount;
    int32_t bits;
    int32_t geometricStart;
};

// The number of level tables of a quantizer.
inline constexpr int kQuantizerTableCount = 8;
