/*
 * Store parks a block's input in a claimed pool buffer, and Apply replaces the processed buffer
 * with the difference and returns the claim. A non-null snapshot links the two calls, so
 * frame_size, channel_count and pool must not change between them.
 */
#include "engine/chain_blocks/difference.h"

#include <cstring>

#include "dsp/common/scratch.h"

namespace {

// A pool buffer holds two channels at the block stride; frame sizes and channel counts beyond
// that are cut so that neither the copy nor the difference leaves the buffers.
int copy_frames(int32_t frames) {
    if (frames < 0) return 0;
    return frames > kDifferenceStride ? kDifferenceStride : frames;
}

int copy_channels(int32_t channels) {
    // The division rounds down, so a partial channel at the end is not counted: 8448 to 12671
    // floats all give 2.
    constexpr int kMaxChannels = (kScratchBufferFloats - kDifferenceStride) / kDifferenceStride + 1;  // 2
    if (channels < 0) return 0;
    return channels > kMaxChannels ? kMaxChannels : channels;
}

}  // namespace

void Difference::Store(const float* buffer, uint8_t differenceSwitch) {
    if (!differenceSwitch || !enabled || snapshot) return;
    if (!pool || !buffer) return;
    float* copy = claim_ss(pool);
    if (!copy) return;
    snapshot = copy;
    const int n = copy_frames(frame_size);
    const int c = copy_channels(channel_count);
    for (int ch = 0; ch < c; ++ch)
        std::memcpy(copy + size_t(kDifferenceStride) * ch, buffer + size_t(kDifferenceStride) * ch,
                    sizeof(float) * size_t(n));
}

void Difference::Apply(float* buffer, float x) {
    if (!snapshot) return;
    if (buffer) {
        const int n = copy_frames(frame_size);
        const int c = copy_channels(channel_count);
        for (int ch = 0; ch < c; ++ch) {
            const float* s = snapshot + size_t(kDifferenceStride) * ch;
            float* b = buffer + size_t(kDifferenceStride) * ch;
            // With x = 1, an input of 0.5 and an output of 0.3 leave 0.2.
            for (int i = 0; i < n; ++i) b[i] = s[i] * x - b[i];
        }
    }
    // Runs even when buffer is null, since a kept claim would drain the pool and block the next
    // Store.
    if (pool) release_ss(pool, snapshot);
    snapshot = nullptr;
}

Difference::~Difference() {
    if (snapshot && pool) release_ss(pool, snapshot);
    snapshot = nullptr;
}
