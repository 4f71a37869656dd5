#include "window/window_services.h"

#include <X11/Xlib.h>

WindowRect KZ_Window::RootBox() const {
    WindowRect r;
    r.left = root_left.load(std::memory_order_relaxed);
    r.right = root_right.load(std::memory_order_relaxed);
    r.top = root_top.load(std::memory_order_relaxed);
    r.bottom = root_bottom.load(std::memory_order_relaxed);
    return r;
}

void KZ_Window::SetRootBox(const WindowRect& r) {
    root_left.store(r.left, std::memory_order_relaxed);
    root_right.store(r.right, std::memory_order_relaxed);
    root_top.store(r.top, std::memory_order_relaxed);
    root_bottom.store(r.bottom, std::memory_order_relaxed);
}

bool KZ_Window::SendExpose(const WindowRect& rect) {
    expose_requests.fetch_add(1, std::memory_order_relaxed);
    if (display == nullptr || x_window == 0) return false;
    XEvent event{};
    event.type = Expose;
    event.xexpose.window = x_window;
    event.xexpose.x = rect.left;
    event.xexpose.y = rect.top;
    event.xexpose.width = rect.right - rect.left;
    event.xexpose.height = rect.bottom - rect.top;
    event.xexpose.count = 0;
    auto* d = static_cast<Display*>(display);
    XSendEvent(d, x_window, False, ExposureMask, &event);
    XFlush(d);
    return true;
}

void KZ_Window::RestorePlacement(void*) {}

void KZ_Window::ReapplyGuiAffinity() {}

void KZ_Window::PostShowDuplicate() { show_duplicate_requests.fetch_add(1); }

void KZ_Window::DeleteInterface() { interface_built.store(false); }

void MainWindow::LoadLayout(int) { interface_built.store(true); }

void MainWindow::Close() {
    mapped.store(false);
    visible.store(false);
}
