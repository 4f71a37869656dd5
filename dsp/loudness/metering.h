#pragma once
// One-minute RMS meter of one signal (the transmitter's MPX power while the BS.412 measurement
// runs). The level is relative to 5,869.854, the engine's 0 dB reference.
//
// Threads: AddSample and Clear run on the collect thread, ReadLevel on the thread that feeds the
// framework; window_total, ring_fill and ring_size are relaxed atomics, so a reading may combine
// two consecutive updates but never a torn value.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class Metering : public AlignedNew<Metering>, public Audio {
public:
    static constexpr int kRingEntries = 11250;  // 60 s of 1,024-sample blocks at 192 kHz
    static constexpr float kReference = 5869.854f;

    Metering();
    ~Metering() override;
    // Base reset, then Clear.
    void Reset() override;
    // Empties the window (the ring's entries stay until the next resize).
    void Clear();
    // Adds one sample, clamped to -32,768..32,767; every 1,024 samples their sum of squares
    // enters the ring, which spans about 60 s of meter_rate.
    // (Inline: the collect loop calls it for every sample; the block end is out of line.)
    void AddSample(float x) {
        x = x >= -32768.0f ? (x <= 32767.0f ? x : 32767.0f) : (x != x ? 0.0f : -32768.0f);
        block_count = (block_count + 1) & 1023;
        block_sum += double(x) * double(x);
        if (block_count == 0) EndBlock();
    }
    // sqrt(window_total / (max(ring_fill, 1) x 1024)) / 5,869.854; *fill = ring_fill / ring_size.
    float ReadLevel(float* fill) const;

    float meter_rate = -1.0f;  // Hz of the metered signal; the collect loop writes the rate it feeds
    std::atomic<int64_t> window_total{0};
    int64_t ring[kRingEntries] = {};  // per entry, the squares of 1,024 samples (truncated)
    std::atomic<int32_t> ring_size{0};
    int32_t ring_pos = 0;
    int32_t block_count = 0;
    double block_sum = 0.0;
    std::atomic<int32_t> ring_fill{0};

private:
    void EndBlock();  // every 1,024 samples: sizes the ring and enters the block's sum
};
