#pragma once
// Channel delays of the processing chains, run on the chain's overlapping frames.
// ChannelDelay<false> delays one channel against the other (the fake-stereo effect; at most
// 12,288 samples; a positive delay delays the right channel, a negative one the left).
// ChannelDelay<true> delays both channels by the output delay (at most 1,044,480 samples); its two
// 4 MB rings are mapped at construction, zero pages, so that building a chain
// touches none of their pages; a reset clears them only after the frame step has written them.
// ChannelDelay<false>'s frame step is in channel_delay_stereo.cpp.
#include <cstddef>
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
    static constexpr size_t kLineBytes = sizeof(float) * size_t(kLines) * size_t(kLineLength);

    // settings: a ChannelDelaySettings (not owned) or null.
    // A failed allocation of the lines prints the message and leaves them null (frames pass).
    explicit ChannelDelay(void* settings);
    ~ChannelDelay() override;
    // Base reset; every line (when written since the last clear) and overlap buffer cleared, write
    // position 0, both hop caches -1 (the next frame starts from a cleared overlap).
    void Reset() override;
    // One frame over the planar channel buffers (channel c at 4,224 x c floats); both instances
    // have their own frame step, declared below.
    void Process(ChainContext* context, float* frame, int channels, uint8_t& toggle);
    // Off the audio path, while no frame step runs: maps every page of the lines now, writable
    // and zero where untouched (their contents stay), so that the frame step meets no first write
    // to a page as its position moves on: a short frame step (a hop of 32) enters a new page of
    // each line every 32nd frame, and that frame carried the page faults. False without lines.
    bool Populate();

    float* lines[kLines] = {};  // kLineLength floats each, 64-byte aligned
    uint8_t lines_written = 0;  // set by the frame step when it writes a line
    int32_t write_position = 0;
    alignas(64) float overlap_buffer[kLines][kOverlapFloats];
    int32_t hop_cache[2] = {-1, -1};
    ChannelDelaySettings* settings = nullptr;

private:
    void* line_storage_ = nullptr;
};

// The one-channel delay's frame step: rebuilds the continuous signal of the delayed channel from
// the overlapping frames into the line, and writes the frame back read d samples earlier,
// windowed again. channels and toggle are not used (the frame holds two channels).
template <>
void ChannelDelay<false>::Process(ChainContext* context, float* frame, int channels, uint8_t& toggle);
// The output delay's frame step (channel_delay_wide.cpp): every channel (at most two) delayed by
// |delay| seconds, truncated to samples and capped at kMaxDelay, in place. The line keeps the
// overlap-added signal: the samples the frame completes are written whole, the later ones as the
// estimate the frame gives (the next frame rewrites them), and the delayed signal is cut back into
// frame form with the frame window, so the chain's overlap-add gives the input D samples late.
// A hop change clears the overlap once; the line keeps its contents. The flag is not used.
template <>
void ChannelDelay<true>::Process(ChainContext* context, float* samples, int channels, uint8_t& flag);

extern template class ChannelDelay<false>;
extern template class ChannelDelay<true>;
