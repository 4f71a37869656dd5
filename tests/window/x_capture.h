#pragma once
// What the X server holds of a window, read with XGetImage over a connection of its own (kept
// apart from the test files, whose batches must not see the X headers' macros).
#include <cstdint>
#include <vector>

// The window's top-left width x height pixels as 0xRRGGBB words, row by row; false when the
// server gave no image.
bool capture_x_window(unsigned long window, int64_t width, int64_t height, std::vector<uint32_t>& pixels);
