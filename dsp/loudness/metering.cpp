/*
 * Keeps a moving sum of squares over about a minute, so that reading the level needs no pass over
 * the ring. EndBlock swaps the oldest block's sum for the newest in window_total, and ReadLevel
 * turns that total into an RMS relative to kReference.
 */
#include "dsp/loudness/metering.h"

#include <cmath>

Metering::Metering() { Metering::Reset(); }

Metering::~Metering() = default;

void Metering::Reset() {
    Audio::Reset();
    Clear();
}

void Metering::Clear() {
    window_total.store(0, std::memory_order_relaxed);
    ring_fill.store(0, std::memory_order_relaxed);
    ring_pos = 0;
    // Size 0 makes the next EndBlock resize and zero the ring; otherwise it would subtract old
    // sums that the cleared total no longer contains.
    ring_size.store(0, std::memory_order_relaxed);
    block_count = 0;
    block_sum = 0.0;
}

void Metering::EndBlock() {
    // Rounds to whole blocks: 48 kHz gives 2812.5, so 2813 entries.
    int n = static_cast<int>((60.0f * meter_rate + 512.0f) * (1.0f / 1024.0f));
    if (n > kRingEntries) n = kRingEntries;
    if (n < 0) n = 0;
    if (n != ring_size.load(std::memory_order_relaxed)) {
        // A new rate restarts the window; the sum of the block in progress goes with it.
        Clear();
        ring_size.store(n, std::memory_order_relaxed);
        for (int i = 0; i < n; ++i) ring[i] = 0;
    }
    // The same integer is added now and subtracted a lap later, so the total cannot drift.
    const int64_t v = static_cast<int64_t>(block_sum);
    block_sum = 0.0;
    window_total.store(window_total.load(std::memory_order_relaxed) - ring[ring_pos] + v, std::memory_order_relaxed);
    ring[ring_pos] = v;
    if (++ring_pos >= n) ring_pos = 0;
    const int fill = ring_fill.load(std::memory_order_relaxed) + 1;
    ring_fill.store(fill < n ? fill : n, std::memory_order_relaxed);
}

float Metering::ReadLevel(float* fill) const {
    const int64_t total = window_total.load(std::memory_order_relaxed);
    const int32_t entries = ring_fill.load(std::memory_order_relaxed);
    const int32_t size = ring_size.load(std::memory_order_relaxed);
    const double blocks = entries > 1 ? entries : 1;
    const float rms = static_cast<float>(std::sqrt(double(total > 0 ? total : 0) / (blocks * 1024.0)));
    if (fill) *fill = static_cast<float>(entries) / static_cast<float>(size > 1 ? size : 1);
    return rms / kReference;
}
