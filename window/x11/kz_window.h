#pragma once
// KZ_Window: the program's X11 top-level window over the widget toolkit's WidgetWindow. All
// windows of the process share one display connection, one recursive message-loop mutex and one
// event-loop thread; everything that touches widgets runs on that thread. The thread that builds
// a window creates, starts and closes its X window; other threads only send it X events.
//
// The frame ticker of the application reads the flags below and asks visible windows for an
// Expose event at the frame rate; each Expose makes the event thread paint (Paint).
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "gui/widgets/widget_window.h"

class Model;
class DrawBuffer;
class TimedEvents;
struct CpuAffinitySetting;
union _XEvent;

struct WindowRect {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// The coordinates of an unset point or stored window coordinate.
constexpr int64_t kUnsetWindowCoordinate = -1000;

// pixels x 96 / dpi (96 taken for a DPI below 1), rounded to the nearest integer, halves away from
// zero: the stored 96-dpi units.
int64_t to_96dpi_units(int64_t pixels, int32_t dpi);

// Reads an X resource value as an integer the way the DPI resource is read: decimal,
// hexadecimal after 0x, octal after a leading 0; reading stops at the first other character.
int64_t parse_resource_integer(const char* text);

// The 5-5-5 and 5-6-5 forms of a 0x00RRGGBB pixel, one pixel at a time.
constexpr uint16_t to_rgb555(uint32_t p) {
    return static_cast<uint16_t>(((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu));
}
constexpr uint16_t to_rgb565(uint32_t p) {
    return static_cast<uint16_t>(((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu));
}
// Converts n pixels to the 15-bit (depth 15) or 16-bit form, eight at a time with vector
// instructions and the rest one by one.
void convert_pixels_16(const uint32_t* in, uint16_t* out, int64_t n, int depth);

class KZ_Window : public WidgetWindow {
public:
    explicit KZ_Window(Model* model = nullptr, bool mainWindow = false);
    ~KZ_Window() override;

    // ---- The frame ticker's view (any thread) ----
    std::atomic<bool> has_x_window{false};
    std::atomic<bool> visible{false};
    std::atomic<bool> paint_pending{false};
    // The root box, as last laid out (what the ticker asks to have exposed).
    WindowRect RootBox() const;
    void SetRootBox(const WindowRect& r);
    // An Expose event for rect, flushed; false without an X window (the request is counted).
    bool SendExpose(const WindowRect& rect);
    int ExposeRequests() const { return expose_requests.load(); }
    int ShowDuplicateRequests() const { return show_duplicate_requests.load(); }
    // The frame ticker's thread, whose real-time priority the event thread copies.
    static void SetFrameTicker(pthread_t ticker);

    // ---- The owner's thread ----
    // Reads the stored geometry, creates and starts the X window, sets title and icon.
    virtual void RestorePlacement(void* hint = nullptr);
    // Hides and destroys the X window and waits (at most 2 s) until the event thread released
    // it; nothing without an X window. Never on the event thread.
    virtual void Close();
    // Clears the affinity flags of the event thread (it applies the GUI setting again).
    void ReapplyGuiAffinity();
    // The engine's GUI CPU-affinity setting, which the event thread, the timer threads and the
    // modal thread follow (null: left to the system). Set before the first window opens.
    static void SetGuiAffinity(CpuAffinitySetting* setting);
    static CpuAffinitySetting* GuiAffinity();
    // Sends the window the client message that shows a running instance (any thread).
    void PostShowDuplicate();
    // Deletes the root box.
    void DeleteInterface();
    void SetTitle(const char* text);
    std::string Title() const;
    unsigned long XWindowId() const { return xWindow.load(); }
    bool Started() const { return started.load(); }
    bool Destroying() const { return destroying.load(); }
    bool Focused() const { return focused.load(); }

    // ---- The event thread ----
    // The window's side of one GUI message (press bookkeeping, the all-released step), then
    // the tree's routing. Whether some handler took it.
    bool DispatchMessage(int message);
    void ProcessPointerMotion();
    // Polls the model, lays out, draws and presents the buffer (one Expose).
    virtual void Paint();
    void PresentBuffer();
    // Moves and resizes (through the guarded resize), raises when asked.
    void SetPlacement(Point position, Point size, bool raise, bool focused);
    // XResizeWindow for 1..38400 x 1..21600; otherwise the message and nothing.
    bool GuardedResize(int64_t width, int64_t height);
    // Resizes the X window so that its client area is size.
    void SetClientSize(Point size);
    void SetMinSizeHints();
    void OnDpiChanged(bool rescale);
    virtual void StorePosition() {}
    virtual void StoreSize() {}
    virtual void StoreDpi() {}
    void HandleEvent(_XEvent& event);
    // The message-loop mutex (the event thread holds it for each event).
    static std::recursive_mutex& MessageLoopMutex();
    // WM_DELETE_WINDOW: the main window asks through the model's close warning.
    virtual void CloseRequested() {}
    // The client size changed (ConfigureNotify): the main window tells the model.
    virtual void ClientSizeChanged() {}

    // Hooks of the widget toolkit.
    void SendExpose(const Rect& rect) override;
    void DefineCursor(int32_t index) override;
    void ShowPointer(bool shown) override;
    void WarpPointer(Point place) override;
    // The clipboard (window/x11/clipboard.cpp): false when "CLIPBOARD" has no owner, else the
    // request went out and MSG_PASTE_READY follows when the text has arrived.
    bool RequestPaste() override;
    int ReadPastedText(CodePoints& text, int64_t limit, int64_t position) override;
    void CopyToClipboard(const CodePoints& text) override;

    // ---- Show states (window/x11/show_states.cpp; event thread, or the owner's before start) ----
    // 0 not shown, 1 minimised (a start state), 2 normal, 3 maximised, 4 full height, 5 fullscreen.
    void SetShowState(int code);
    void RequestFullscreen();
    void ReleaseFullscreen();
    void Minimize(bool iconify, bool flag);
    void Restore(bool realise);
    // Message 48: flips the fullscreen setting (ApplyStateRequests makes the switch).
    void ToggleFullscreen() override;
    // The main window's state into its settings.
    void StoreState();
    // After every X event: enters or leaves fullscreen as the setting asks.
    void ApplyStateRequests();
    // WM_SHOWDUPLICATE: a hidden window is restored, a shown one raised.
    void ShowDuplicate();
    // UnmapNotify: maps the window again when a show came between the window manager's hiding
    // and its unmap.
    void UnmappedAfterShow();
    bool StateTracking() const;
    int CurrentState() const { return currentState; }
    int OtherState() const { return otherState; }
    int RestoreState() const { return restoreState; }
    int StartState() const { return startState; }
    virtual void OnMinimized(bool) {}
    virtual void OnRestored() {}

    // ---- State (event thread unless noted) ----
    Model* model;
    const bool mainWindow;
    Point rememberedPosition{kUnsetWindowCoordinate, kUnsetWindowCoordinate};
    Point rememberedSize{kUnsetWindowCoordinate, kUnsetWindowCoordinate};
    int32_t rememberedDpi = 96;
    float rememberedScale = 1.0f;
    Point clientSize;
    int64_t width = 0, height = 0;  // the size the X window is created with
    Point minHints{0, 0};
    bool relayoutNeeded = false;
    bool paintedOnce = false;
    bool motionPending = false;
    bool titleChanged = false;
    int64_t lastY = kUnsetWindowCoordinate;
    Point leftPressOrigin = kNoPoint;
    // The window's timer thread; timer 0 is the long-press timer (1000 ms after a left press,
    // off at delivered motion), its expiry message becomes the long press.
    std::unique_ptr<TimedEvents> timedEvents;
    int32_t LongPressTimer() const;
    void SetLongPressTimer(int32_t ms);
    std::unique_ptr<DrawBuffer> buffer;
    // The root box that the window owns (the interface); SetRoot is called with it.
    std::unique_ptr<Box> ownedRoot;
    void TakeRoot(std::unique_ptr<Box> root);

protected:
    void TakePointer(Point p);
    void KeyPressed(unsigned long keysym, uint32_t typed);
    void KeyReleased(unsigned long keysym);
    void FocusArrived();
    void Configured(_XEvent& event);
    // Creates the X window (display, depth, image, window, protocols, map); false when the
    // program runs without a GUI.
    bool CreateXWindow();
    void Start();
    // Sends the window a ConfigureNotify with its current geometry (handled like the server's).
    void SendConfigure();
    // DestroyNotify's clean-up on the event thread.
    void OnDestroyed();
    // Reads "Xft.dpi" over a second connection; false (and the message) when it is not set.
    bool ReadDpi(int32_t& dpi);
    // The stored position and size in 96-dpi units (-1000: unset); the main window's settings.
    virtual void StoredGeometry(Point& position, Point& size);
    // The X window's rectangle in root coordinates (its border included).
    Rect CurrentRootRect();
    // Where the window's frame begins on the screen: the top-left corner of its outermost
    // ancestor below the root window (the window manager's frame with its title bar), or of the
    // window itself without a reparenting window manager. A move request places the frame there,
    // so this is the position that brings the window back to where it was.
    Point CurrentFrameOrigin();
    // The size of the screen the window is on (the root window's).
    Point ScreenSize() const;
    // A size the window asks for, at most the room the screen has for it (the screen less the
    // frame the window manager has announced): the pages scroll in whatever is left.
    Point WithinScreen(Point size) const;
    // Reads the frame the window manager announced; then, in the normal state, a window whose
    // frame reaches beyond the screen is made smaller and moved so that the frame lies on the
    // screen (after every ConfigureNotify).
    void KeepFrameOnScreen();
    // The frame last read (left, right, top, bottom; zero without a window manager's word).
    Rect frameExtents{0, 0, 0, 0};
    void* inputContext = nullptr;  // XIC of the process's input method
    void SendStateRequest(long action, unsigned long first, unsigned long second);
    void DecideWindowManagerSupport();
    bool ModelActive() const;
    int NextShownState();
    void RealiseShownState(int n, Point position, Point size);
    void DecideStartState();
    void RealiseStartState();
    // PropertyNotify of _NET_WM_STATE.
    void WindowStateChanged();
    bool JudgeStateAtConfigure();
    int startState = 2, currentState = 2, otherState = 2, restoreState = 2;
    bool notFullscreen = true;
    bool requestInProgress = false;
    bool wmHidden = false, focusedByManager = false, maxHorz = false, maxVert = false;
    // A show asked while the window manager had hidden the window and not yet unmapped it: the
    // map request is lost with the unmap that follows, so the unmap maps the window again, once,
    // up to this time (steady clock, nanoseconds; 0 none).
    int64_t showAfterUnmapUntil = 0;

    std::atomic<unsigned long> xWindow{0};
    std::atomic<bool> started{false};
    std::atomic<bool> destroying{false};
    std::atomic<bool> focused{false};
    std::atomic<int> expose_requests{0};
    std::atomic<int> show_duplicate_requests{0};
    std::atomic<int32_t> root_left{0}, root_right{0}, root_top{0}, root_bottom{0};
    mutable std::atomic<bool> titleLock{false};
    char title[256] = "Orlavex";
    void* sizeHints = nullptr;  // XSizeHints
    bool ownerless = true;
    friend struct WindowEventLoop;
};

// The paint timing of the main window: the last 256 paint durations and the gaps between
// paints, in seconds.
struct PaintTiming {
    float durations[256] = {};
    float gaps[256] = {};
    int index = 0;
};

// The application's main window: its geometry and DPI reach the settings, it times its
// paints, and LoadLayout builds its interface from the layout document.
class MainWindow : public KZ_Window {
public:
    explicit MainWindow(Model* model = nullptr) : KZ_Window(model, true) {}
    // Chooses the layout document ("layout.json" in the working folder, else the built-in
    // "SA.json"), builds the interface from it and opens the start page.
    void LoadLayout(int edition);
    bool InterfaceBuilt() const { return Root() != nullptr; }
    void Close() override;
    void Paint() override;
    void StorePosition() override;
    void StoreSize() override;
    void StoreDpi() override;
    void CloseRequested() override;
    void ClientSizeChanged() override;
    // Binds the window to a model after construction (the application makes its model later).
    void AttachModel(Model* m);
    PaintTiming timing;

protected:
    void StoredGeometry(Point& position, Point& size) override;

private:
    bool StoredRect(Rect& r);
    double lastPaintEnd = 0;
};
