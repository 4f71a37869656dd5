#include "dsp/delay/channel_delay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/mman.h>

template <bool Output>
ChannelDelay<Output>::ChannelDelay(void* s) : settings(static_cast<ChannelDelaySettings*>(s)) {
    // Pages of their own: zero and untouched until the frame step writes them (a heap block may be
    // reused memory that would have to be cleared, and after a fork copied, page by page).
    void* p = mmap(nullptr, kLineBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        line_storage_ = p;
        auto* base = static_cast<float*>(p);
        for (int c = 0; c < kLines; ++c) lines[c] = base + size_t(c) * kLineLength;
    } else {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", int(kLineBytes));
    }
    ChannelDelay::Reset();
}

template <bool Output>
ChannelDelay<Output>::~ChannelDelay() {
    if (line_storage_) munmap(line_storage_, kLineBytes);
}

template <bool Output>
void ChannelDelay<Output>::Reset() {
    Audio::Reset();
    if (lines_written && lines[0]) std::memset(lines[0], 0, sizeof(float) * size_t(kLines) * size_t(kLineLength));
    lines_written = 0;
    write_position = 0;
    std::memset(overlap_buffer, 0, sizeof(overlap_buffer));
    hop_cache[0] = hop_cache[1] = -1;
}

template class ChannelDelay<false>;
template class ChannelDelay<true>;
