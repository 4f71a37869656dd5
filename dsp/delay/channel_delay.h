#pragma once
// Channel delays of the processing chains, run on the chain's overlapping frames.
// ChannelDelay<false> delays one channel against the other (the fake-stereo effect; at most
// 12,288 samples; a positive delay delays the right channel, a negative one the left).
// ChannelDelay<true> delays both channels by the output delay (at most 1,044,480 samples); its two
// 4 MB rings are part of the object, allocated with it at construction.
// The objects, their construction and reset are built; the frame step is not yet (frames pass
// unchanged).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

// Settings of a channel delay: switch, then the delay in seconds (-0.1 .. 0.1 for the one-channel
// variant; the magnitude is used by the two-channel one).
struct ChannelDelaySettings {
    uint8_t on = 0;
    float delay = 0.0f;
};

template <bool Output>
class ChannelDelay : public AlignedNew<ChannelDelay<Output>>, public Audio {
public:
    static constexpr int kLines = Output ? 2 : 1;
    static constexpr int kLineLength = Output ? 1048576 : 16384;  // a power of two
    static constexpr int kMask = kLineLength - 1;
    static constexpr int kMaxDelay = Output ? 1044480 : 12288;
    static constexpr int kOverlapFloats = 4224;

    // settings: a ChannelDelaySettings (not owned) or null.
    explicit ChannelDelay(void* settings);
    // Base reset; every line and overlap buffer cleared, write position 0, both hop caches -1 (the
    // next frame starts from a cleared overlap).
    void Reset() override;
    // One frame over the planar channel buffers (channel c at 4,224 x c floats); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}

    alignas(64) float lines[kLines][kLineLength];
    int32_t write_position = 0;
    alignas(64) float overlap_buffer[kLines][kOverlapFloats];
    int32_t hop_cache[2] = {-1, -1};
    ChannelDelaySettings* settings = nullptr;
};

extern template class ChannelDelay<false>;
extern template class ChannelDelay<true>;
