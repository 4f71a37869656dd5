#pragma once
// The window's styles (metrics, theme) are recomputed on the painting thread only; other threads
// mark them dirty. A recomputation started anywhere else is a fault in the caller: it reports
// and aborts rather than racing the glyphs and colours being drawn.
#include <cstdio>
#include <cstdlib>
#include <thread>

inline void check_painting_thread(std::thread::id paintingThread, const char* what) {
    if (std::this_thread::get_id() == paintingThread) return;
    std::fprintf(stderr, "%s runs off the painting thread\n", what);
    std::fflush(stderr);
    std::abort();
}
