#include "window/x_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool capture_x_window(unsigned long window, int64_t width, int64_t height, std::vector<uint32_t>& pixels) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    bool ok = false;
    if (image) {
        pixels.assign(size_t(width * height), 0);
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x)
                pixels[size_t(y * width + x)] = uint32_t(XGetPixel(image, int(x), int(y))) & 0xFFFFFFu;
        XDestroyImage(image);
        ok = true;
    }
    XCloseDisplay(display);
    return ok;
}
