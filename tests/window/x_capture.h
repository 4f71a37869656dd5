#pragma once
// A window's pixels read back from the X server (XGetImage), for the picture tests; kept apart
// from the test files so that Xlib's macros meet no other header.
#include <cstdint>
#include <vector>

namespace xtest {

// The top-left width x height pixels of the window as 0xFFRRGGBB words, row after row; empty
// when the display or the image cannot be had.
std::vector<uint32_t> capture_window(unsigned long window, int width, int height);

}  // namespace xtest
