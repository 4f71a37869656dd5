#pragma once
// DrawBuffer: the window's draw buffer with the X image that sends it to the server. The image
// never owns its data: it points at the 32-bit pixels, or at the 16-bit copy on 15- and 16-bit
// displays, and its data pointer is cleared before it is destroyed.
#include "gui/widgets/widget_window.h"

#include <X11/Xlib.h>

#include "gui/widgets/draw_buffer.h"

class DrawBuffer : public DrawBufferBase {
public:
    DrawBuffer() = default;
    ~DrawBuffer() override;
    // The base's resize; then the 16-bit copy grows with the pixels (below depth 24) and the
    // image takes the new size.
    void Resize(Point size) override;
    void SetColorDepth(int32_t depth) override;
    void CreateImage(Display* display, Visual* visual, int depth);
    // Converts for the display's depth and sends the whole buffer with one XPutImage.
    void Present(Display* display, Drawable target, GC gc);
    XImage* image = nullptr;

private:
    void UpdateImageGeometry();
};
