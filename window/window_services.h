#pragma once
// The window objects as the application shell uses them: state flags and root-box geometry
// that the frame ticker reads, the requests the application makes (layout, close, placement,
// raise), and the Expose request that makes the event-loop thread paint. Nothing here opens a
// display: a window without a display connection has no X window and receives no requests.
#include <atomic>
#include <cstdint>

struct WindowRect {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

class KZ_Window {
public:
    KZ_Window() = default;
    virtual ~KZ_Window() = default;
    KZ_Window(const KZ_Window&) = delete;
    KZ_Window& operator=(const KZ_Window&) = delete;

    // State flags written by the event-loop thread.
    std::atomic<bool> has_x_window{false};
    std::atomic<bool> mapped{false};
    std::atomic<bool> visible{false};
    std::atomic<bool> paint_pending{false};

    // The root box, as the event-loop thread last laid it out.
    WindowRect RootBox() const;
    void SetRootBox(const WindowRect& r);

    // Asks the X server to send the window an Expose event for rect and flushes the
    // connection. False when the window has no display connection.
    virtual bool SendExpose(const WindowRect& rect);

    // Applies the stored position and size (hint may be null).
    virtual void RestorePlacement(void* hint);
    // Makes the event-loop and timed-events threads apply the GUI CPU affinity again.
    virtual void ReapplyGuiAffinity();
    // Sends the window the client message that raises it.
    virtual void PostShowDuplicate();
    // Deletes the root box.
    virtual void DeleteInterface();

    int ShowDuplicateRequests() const { return show_duplicate_requests.load(); }
    // Expose requests asked for (also those that found no display connection).
    int ExposeRequests() const { return expose_requests.load(); }

protected:
    void* display = nullptr;  // X display connection; null until a window is opened
    unsigned long x_window = 0;
    std::atomic<int32_t> root_left{0}, root_right{0}, root_top{0}, root_bottom{0};
    std::atomic<int> show_duplicate_requests{0};
    std::atomic<int> expose_requests{0};
    std::atomic<bool> interface_built{false};
};

class MainWindow : public KZ_Window {
public:
    // Builds the interface from the layout document.
    virtual void LoadLayout(int variant);
    // Closes the window.
    virtual void Close();
    bool InterfaceBuilt() const { return interface_built.load(); }
};
