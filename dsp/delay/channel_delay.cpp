#include "dsp/delay/channel_delay.h"

#include <cstring>

template <bool Output>
ChannelDelay<Output>::ChannelDelay(void* s) : settings(static_cast<ChannelDelaySettings*>(s)) {
    ChannelDelay::Reset();
}

template <bool Output>
void ChannelDelay<Output>::Reset() {
    Audio::Reset();
    std::memset(lines, 0, sizeof(lines));
    write_position = 0;
    std::memset(overlap_buffer, 0, sizeof(overlap_buffer));
    hop_cache[0] = hop_cache[1] = -1;
}

template class ChannelDelay<false>;
template class ChannelDelay<true>;
