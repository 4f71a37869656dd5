#include "dsp/delay/channel_delay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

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

template <bool Output>
bool ChannelDelay<Output>::Populate() {
    if (!line_storage_) return false;
#ifdef MADV_POPULATE_WRITE
    if (madvise(line_storage_, kLineBytes, MADV_POPULATE_WRITE) == 0) return true;
#endif
    // A kernel before 5.14: one write of its own value to every page (no frame step runs now).
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return false;
    auto* bytes = static_cast<volatile unsigned char*>(line_storage_);
    for (size_t at = 0; at < kLineBytes; at += size_t(page)) bytes[at] = bytes[at];
    return true;
}

template class ChannelDelay<false>;
template class ChannelDelay<true>;
