/*
 * Each call opens its own X connection, copies the image into a vector and disconnects, so callers
 * hold no Xlib resources.
 */
#include "window/x_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xtest {

std::vector<uint32_t> capture_window(unsigned long window, int width, int height) {
    std::vector<uint32_t> pixels;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return pixels;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (image) {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        // At width 4, x=1, y=2 lands at index 9; the top byte becomes FF whatever the server sent.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    0xFF000000u | static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu);
        // Frees the image's pixel data too, so it must follow the copy.
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return pixels;
}

}  // namespace xtest
