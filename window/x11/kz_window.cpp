/*
 * Opens, places, resizes and destroys top-level X11 windows that share one display connection, one
 * window map and one event thread, held together in x_state(). RestorePlacement scales the stored
 * geometry to the current DPI, has CreateXWindow open the display and start the event thread when
 * needed, and then lets Start fit the window to the screen. Requests from other threads travel as
 * X events sent to the window itself. Close asks the server to destroy the window and waits for
 * the event thread to run OnDestroyed; when no window is left it also joins the thread and closes
 * the display.
 */
#include "window/x11/kz_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/xpm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gui/widgets/box.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/split_controller.h"
#include "gui/widgets/theme.h"
#include "platform/thread_failure.h"
#include "window/x11/draw_buffer_x11.h"
#include "window/x11/timed_events.h"
#include "window/x11/x_state.h"

namespace {

// The order must match the ATOM_ indices: CreateXWindow interns entry i into atoms[i], and the
// rest of the code looks atoms up by index. A name put in the wrong place would silently send or
// compare the wrong atom.
constexpr const char* kAtomNames[ATOM_COUNT] = {
    "_NET_SUPPORTED", "_NET_WM_STATE", "_NET_WM_STATE_FOCUSED", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT",
    "WM_TIMEDMESSAGE", "WM_SHOWDUPLICATE", "WM_DELETE_WINDOW", "OUR_CLIPBOARD", "CLIPBOARD", "UTF8_STRING"};

// A failed request of the program's connection (typically a send to a window torn down between a
// thread's look-up of its id and the send) is said and the program goes on. Xlib's own handler
// ends the process from whichever thread read the error, with the display locked while the other
// threads still use it: the exit then waits on that lock for ever.
int say_x_error(Display* d, XErrorEvent* e) {
    char text[128] = {};
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, static_cast<int>(e->request_code),
                 static_cast<int>(e->minor_code), static_cast<unsigned long>(e->resourceid));
    // Xlib ignores the value; returning at all is what lets the program carry on.
    return 0;
}

// The built-in icon: a 32 x 32 picture in XPM form (two characters per pixel).
std::vector<std::string> icon_rows() {
    std::vector<std::string> rows;
    // The XPM header: width, height, number of colours, characters per pixel. The count of 3 must
    // match the colour lines that follow, and each pixel row must be 64 characters long.
    rows.push_back("32 32 3 2");
    rows.push_back("   c None");
    rows.push_back("aa c #2F7FD8");
    rows.push_back("bb c #E8A33C");
    for (int y = 0; y < 32; ++y) {
        std::string row;
        for (int x = 0; x < 32; ++x) {
            // A blue disc with an orange level bar across it.
            const int dx = x - 16, dy = y - 16;
            // The radius is 15 with the edge left out: at x = 16, y = 1 the sum is 0 + 225, so the
            // pixel stays transparent, while y = 2 gives 196 and is blue.
            const bool disc = dx * dx + dy * dy < 225;
            const bool bar = y >= 14 && y < 18 && x >= 6 && x < 26;
            row += bar ? "bb" : (disc ? "aa" : "  ");
        }
        rows.push_back(row);
    }
    return rows;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The geometry of w: width and height, or 600 x 400 and the message when the query fails.
Point window_geometry(Display* d, Window w) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth)) {
        std::fputs("XGetGeometry did not work.\n", stderr);
        return Point{600, 400};
    }
    return Point{static_cast<int64_t>(width), static_cast<int64_t>(height)};
}

// The window's rectangle in root coordinates (twice the border width included).
Rect window_root_rect(Display* d, Window w, bool& ok) {
    // The size comes from XGetGeometry and the place from XTranslateCoordinates. A 300 x 200
    // window with border 1 whose origin is at (50, 40) gives left 50, right 352, top 40, bottom
    // 242. When the query fails, ok is false and the rectangle has the same 600 x 400 size that
    // window_geometry falls back to.
    Window root = 0, child = 0;
    int x = 0, y = 0, rx = 0, ry = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ok = XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth) != 0;
    if (!ok) {
        std::fputs("XGetGeometry did not work.\n", stderr);
        return Rect{0, 600, 0, 400};
    }
    // XGetGeometry gives a position relative to the parent, which is a frame under a reparenting
    // window manager, so the root position has to be asked for separately.
    XTranslateCoordinates(d, w, root, 0, 0, &rx, &ry, &child);
    const int64_t wide = width + 2 * border, high = height + 2 * border;
    return Rect{rx, rx + wide, ry, ry + high};
}

Point root_minimum(Box* root) { return root ? root->minSize : Point{0, 0}; }

}  // namespace

// Built at the first call and shared by every window of the process.
XState& x_state() {
    static XState state;
    return state;
}

int64_t to_96dpi_units(int64_t pixels, int32_t dpi) {
    // 150 pixels at 144 dpi give 100 units; at a DPI of 0 the value comes back unchanged. The
    // conversion to double comes first so that the division keeps its fraction for the rounding.
    return round_half_away(static_cast<double>(pixels) * 96.0 / (dpi < 1 ? 96.0 : dpi));
}

// Base 0 makes strtol choose the base from the prefix: "120" and "0x78" both give 120, and "120.5"
// stops at the point. Text without digits gives 0, which ReadDpi turns into 96. The text must not
// be null.
int64_t parse_resource_integer(const char* text) { return std::strtol(text, nullptr, 0); }

KZ_Window::KZ_Window(Model* model_, bool mainWindow_)
    : model(model_), mainWindow(mainWindow_), timedEvents(std::make_unique<TimedEvents>(this)) {}

// The derived part of the object is already gone here, so Close() means KZ_Window::Close and not
// an override. Owners therefore close the window before deleting it.
KZ_Window::~KZ_Window() {
    if (xWindow.load() != 0) {
        std::fputs("Window destroy/cleanup should have happened earlier\n", stderr);
        Close();
    }
    // The timer thread is stopped before the root box goes. OnDestroyed stops it too, but a window
    // that never got an X window does not pass through there.
    timedEvents->Stop();
    // The toolkit's pointer is cleared before the box is freed, so that it never refers to a
    // deleted root.
    SetRoot(nullptr);
    ownedRoot.reset();
    delete theme;
    delete metrics;
    theme = nullptr;
    metrics = nullptr;
}

void KZ_Window::TakeRoot(std::unique_ptr<Box> root) {
    // The old root is detached first because the assignment below deletes it.
    SetRoot(nullptr);
    ownedRoot = std::move(root);
    SetRoot(ownedRoot.get());
}

void KZ_Window::DeleteInterface() {
    // The event thread holds this mutex while it handles an event, so the boxes cannot vanish in
    // the middle of a paint or a dispatch. It is recursive, so code already running under it may
    // call this as well.
    std::lock_guard<std::recursive_mutex> lock(x_state().mutex);
    SetRoot(nullptr);
    ownedRoot.reset();
}

WindowRect KZ_Window::RootBox() const {
    // Each edge is loaded on its own, so a call made during SetRootBox can mix old and new edges.
    // Use the result as an area to expose, not as a consistent snapshot for layout.
    return WindowRect{root_left.load(std::memory_order_relaxed), root_right.load(std::memory_order_relaxed),
                      root_top.load(std::memory_order_relaxed), root_bottom.load(std::memory_order_relaxed)};
}

void KZ_Window::SetRootBox(const WindowRect& r) {
    root_left.store(r.left, std::memory_order_relaxed);
    root_right.store(r.right, std::memory_order_relaxed);
    root_top.store(r.top, std::memory_order_relaxed);
    root_bottom.store(r.bottom, std::memory_order_relaxed);
}

void KZ_Window::SetFrameTicker(pthread_t ticker) { x_state().ticker = ticker; }

bool KZ_Window::SendExpose(const WindowRect& rect) {
    // Counted before the checks, so ExposeRequests() also includes requests made without a window.
    expose_requests.fetch_add(1, std::memory_order_relaxed);
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (xs.display == nullptr || w == 0) return false;
    XEvent event{};
    event.type = Expose;
    event.xexpose.window = w;
    event.xexpose.x = rect.left;
    event.xexpose.y = rect.top;
    // At least one pixel each way: a rectangle with left = right = 10 still asks for width 1 and
    // so still leads to an Expose with an area.
    event.xexpose.width = std::max(1, rect.right - rect.left);
    event.xexpose.height = std::max(1, rect.bottom - rect.top);
    event.xexpose.count = 0;
    XSendEvent(xs.display, w, False, ExposureMask, &event);
    // Xlib buffers requests; without the flush the event could wait until some other call empties
    // the buffer.
    XFlush(xs.display);
    return true;
}

void KZ_Window::SendExpose(const Rect& rect) {
    // The coordinates are narrowed to 32 bits, so they must fit, and the result of the other
    // overload is dropped.
    SendExpose(WindowRect{static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.right),
                          static_cast<int32_t>(rect.top), static_cast<int32_t>(rect.bottom)});
}

void KZ_Window::SetTitle(const char* text) {
    // A spin lock: whoever changes the flag from false to true owns the title. The critical
    // section is only a short copy. Acquire here and release at the end make the text visible to
    // the next holder.
    while (titleLock.exchange(true, std::memory_order_acquire)) {
    }
    // Text beyond 255 bytes is cut off, and null becomes an empty title. Only the stored copy
    // changes here; titleChanged marks that the X window has still to be told.
    std::snprintf(title, sizeof title, "%s", text ? text : "");
    titleChanged = true;
    titleLock.store(false, std::memory_order_release);
}

std::string KZ_Window::Title() const {
    while (titleLock.exchange(true, std::memory_order_acquire)) {
    }
    // Copied while the lock is held, so the caller never sees a half-written title.
    std::string t = title;
    titleLock.store(false, std::memory_order_release);
    return t;
}

void KZ_Window::ReapplyGuiAffinity() { x_state().affinityDue.store(true); }

void KZ_Window::SetGuiAffinity(CpuAffinitySetting* setting) {
    // The pointer is stored before the flag is raised, so a thread that sees the flag and then
    // loads the setting gets the new one. Only the pointer is kept: the setting must outlive its
    // use here.
    x_state().guiAffinity.store(setting);
    x_state().affinityDue.store(true);
}

CpuAffinitySetting* KZ_Window::GuiAffinity() { return x_state().guiAffinity.load(); }

void KZ_Window::PostShowDuplicate() {
    show_duplicate_requests.fetch_add(1);
    send_own_message(xWindow.load(), ATOM_WM_SHOWDUPLICATE, 0);
}

void send_own_message(unsigned long window, int what, long argument) {
    XState& xs = x_state();
    if (xs.display == nullptr || window == 0) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // Every message of this kind carries the type _NET_WM_STATE; the atom that tells them apart
    // travels in data.l[0] and the argument in data.l[1]. The index what is not checked, so it
    // must be below ATOM_COUNT.
    event.xclient.message_type = xs.atoms[ATOM_NET_WM_STATE];
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(xs.atoms[what]);
    event.xclient.data.l[1] = argument;
    // With an event mask of 0 the server delivers the event to the client that created the window,
    // whatever events that client selected.
    XSendEvent(xs.display, window, False, 0, &event);
    XFlush(xs.display);
}

// Runs in a fixed order: display, cursors, depth check, event thread, image, window, registration,
// map. The display part is skipped while a connection is open, so later windows share it. False
// means that no X window was made; the connection may still be open then.
bool KZ_Window::CreateXWindow() {
    XState& xs = x_state();
    buffer = std::make_unique<DrawBuffer>();
    drawBuffer = buffer.get();
    if (xs.display == nullptr) {
        // XInitThreads has to come before the other Xlib calls because several threads use the
        // connection. The static runs it once per process, even if the display is closed and
        // opened again later.
        static const bool threads = XInitThreads() != 0;
        (void)threads;
        XSetErrorHandler(say_x_error);
        for (int attempt = 0; attempt < 3 && xs.display == nullptr; ++attempt) {
            // Three attempts with 100 ms before the second and the third, so a missing display
            // costs about 200 ms of waiting.
            if (attempt > 0) sleep_ms(100);
            xs.display = XOpenDisplay(nullptr);
        }
        if (xs.display == nullptr) {
            std::fputs("Cannot open display. Running without GUI.\n", stderr);
            return false;
        }
        xs.screen = DefaultScreen(xs.display);
        for (int i = 0; i < ATOM_COUNT; ++i) xs.atoms[i] = XInternAtom(xs.display, kAtomNames[i], False);
        xs.frameExtents = XInternAtom(xs.display, "_NET_FRAME_EXTENTS", False);
        // The modifiers take part in choosing the input method, so they are set before XOpenIM.
        // Failing to open one is accepted: the windows then have no input context.
        XSetLocaleModifiers("");
        xs.inputMethod = XOpenIM(xs.display, nullptr, nullptr, nullptr);
    }
    if (xs.screen == -1) {
        std::fputs("Display has no default screen. Running without GUI.\n", stderr);
        return false;
    }
    Display* d = xs.display;
    // The position in this table is the cursor index that DefineCursor takes, 0 to 6. The cursors
    // belong to the connection and are shared, so they are made only where the slot is still 0.
    static const unsigned kShapes[7] = {XC_left_ptr, XC_crosshair, XC_hand2, XC_xterm, XC_X_cursor,
                                        XC_sb_v_double_arrow, XC_sb_h_double_arrow};
    for (int i = 0; i < 7; ++i)
        if (xs.cursors[i] == 0) xs.cursors[i] = XCreateFontCursor(d, kShapes[i]);
    const int depth = DefaultDepth(d, xs.screen);
    buffer->SetColorDepth(depth);
    if (depth < 15) {
        std::fputs("Displays with less than 15 bit color depth not supported. Running without GUI.\n", stderr);
        return false;
    }
    if (!xs.loopRunning.load()) {
        // A loop that ended by itself leaves a joinable thread object, and assigning a new thread
        // over it would terminate the program. The running flag is set before the thread starts so
        // that a further window does not start a second one.
        if (xs.loop.joinable()) xs.loop.join();
        xs.loopRunning.store(true);
        xs.loop = std::thread(message_loop_thread);
    }
    buffer->CreateImage(d, DefaultVisual(d, xs.screen), depth);
    XSetWindowAttributes attributes{};
    attributes.border_pixel = WhitePixel(d, xs.screen);
    attributes.colormap = CopyFromParent;
    // Other code depends on these masks: ExposureMask lets SendExpose's events through, and
    // StructureNotifyMask brings the ConfigureNotify and the DestroyNotify that Close waits for.
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                            LeaveWindowMask | PointerMotionMask | ExposureMask | StructureNotifyMask |
                            FocusChangeMask | PropertyChangeMask;
    // X refuses a window of zero width or height, hence the minimum of 1. The place is
    // provisional; Start moves the window.
    const Window w = XCreateWindow(d, RootWindow(d, xs.screen), 0, 0, static_cast<unsigned>(std::max<int64_t>(1, width)),
                                   static_cast<unsigned>(std::max<int64_t>(1, height)), 0, depth, InputOutput,
                                   DefaultVisual(d, xs.screen), CWBorderPixel | CWEventMask | CWColormap, &attributes);
    {
        // Entered in the map before XMapWindow, so that events caused by the mapping can already
        // be matched to this object by window id.
        std::lock_guard<std::mutex> lock(xs.mapMutex);
        xs.windows[w] = this;
        xs.windowCount.store(static_cast<int>(xs.windows.size()));
        if (xs.cached == nullptr) xs.cached = this;
    }
    if (xs.inputMethod)
        inputContext = XCreateIC(xs.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w,
                                 XNFocusWindow, w, nullptr);
    // The id is published before the flag, so a thread that sees has_x_window also finds a usable
    // id.
    xWindow.store(w);
    has_x_window.store(true);
    // With this protocol announced, the window manager sends a message when the user closes the
    // window instead of cutting the connection.
    Atom protocols[1] = {xs.atoms[ATOM_WM_DELETE_WINDOW]};
    XSetWMProtocols(d, w, protocols, 1);
    if (!mapped) {
        mapped = true;
        XMapWindow(d, w);
    }
    return true;
}

bool KZ_Window::ReadDpi(int32_t& dpi) {
    // Xlib takes the resource string when a connection is opened, so a fresh connection sees a DPI
    // changed since the shared one was made.
    Display* second = XOpenDisplay(nullptr);
    const char* value = second ? XGetDefault(second, "Xft", "dpi") : nullptr;
    const bool found = value != nullptr;
    if (found) {
        // Parsed before the connection closes, because the string belongs to that connection's
        // resource database. Values below 1 become 96 and values above 100000 are cut to that; dpi
        // is left untouched when nothing was found.
        const int64_t v = parse_resource_integer(value);
        dpi = v < 1 ? 96 : static_cast<int32_t>(std::min<int64_t>(v, 100000));
    }
    if (second) XCloseDisplay(second);
    if (!found) std::fputs("Couldn't request DPI\n", stderr);
    return found;
}

// Must follow a successful CreateXWindow: the display and the window are used here without a
// check.
void KZ_Window::Start() {
    XState& xs = x_state();
    Display* d = xs.display;
    const Window w = xWindow.load();
    int32_t dpi = 0;
    // RestorePlacement scaled the remembered geometry with metrics->dpi. If the resource says
    // otherwise, the metrics change first and OnDpiChanged then rescales that geometry, before it
    // is fitted to the screen below.
    if (ReadDpi(dpi) && metrics && dpi != metrics->dpi) {
        metrics->SetPaintingThread(std::this_thread::get_id());
        metrics->SetDpi(dpi);
        OnDpiChanged(true);
    }
    {
        const int64_t screenW = DisplayWidth(d, xs.screen), screenH = DisplayHeight(d, xs.screen);
        bool ok = true;
        const Rect r = window_root_rect(d, w, ok);
        const Point geometry = ok ? window_geometry(d, w) : Point{600, 400};
        // What the border adds to the client size. After a failed query both sizes are 600 x 400,
        // so this is 0.
        const int64_t extraW = (r.right - r.left) - geometry.x, extraH = (r.bottom - r.top) - geometry.y;
        Point laid{geometry.x, geometry.y};
        Point minimum{0, 0};
        if (Box* root = Root()) {
            laid = root->ApplySize(geometry, false);
            minimum = root->minSize;
        }
        // Never more than the screen, not even for a root whose minimum is larger: the pages
        // scroll in what the window gets.
        int64_t wide = rememberedSize.x != kUnsetWindowCoordinate ? rememberedSize.x : extraW + laid.x;
        // The order decides: minimum first, screen last. With 500 remembered and a screen of 1920,
        // a minimum of 800 gives 800, and a minimum of 2500 gives 1920.
        wide = std::max(wide, extraW + minimum.x);
        wide = std::min(wide, screenW);
        int64_t high = rememberedSize.y != kUnsetWindowCoordinate ? rememberedSize.y : extraH + laid.y;
        high = std::max(high, extraH + minimum.y);
        high = std::min(high, screenH);
        int64_t x = rememberedPosition.x != kUnsetWindowCoordinate ? rememberedPosition.x : r.left;
        // Keeps the window on the screen: with a screen of 1920, a width of 800 and no extra, 1500
        // becomes 1120 and -50 becomes 0. The width was limited to the screen above, so the upper
        // bound cannot fall below the lower one.
        x = std::max(std::min(x, extraW + screenW - wide), -extraW);
        int64_t y = rememberedPosition.y != kUnsetWindowCoordinate ? rememberedPosition.y : r.top;
        y = std::max(std::min(y, extraH + screenH - high), -extraH);
        rememberedPosition = Point{x, y};
        rememberedSize = Point{wide, high};
    }
    DecideWindowManagerSupport();
    DecideStartState();
    relayoutNeeded = true;
    SetPlacement(rememberedPosition, rememberedSize, false, false);
    timedEvents->Begin(GuiAffinity());
    started.store(true);
    SetMinSizeHints();
    RealiseStartState();
    // The event thread ignored what the server said of the window while it was not started
    // (without a window manager the move and resize above are all it says): the window tells
    // itself its geometry once more, so that the interface is laid out at its real size.
    SendConfigure();
    if (mapped) SendExpose(RootBox());
}

void KZ_Window::SendConfigure() {
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (!xs.display || !w) return;
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // A failed query sends nothing, so no made-up size reaches the layout.
    if (!XGetGeometry(xs.display, w, &root, &x, &y, &width, &height, &border, &depth)) return;
    XEvent event{};
    event.type = ConfigureNotify;
    event.xconfigure.event = w;
    event.xconfigure.window = w;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = static_cast<int>(width);
    event.xconfigure.height = static_cast<int>(height);
    event.xconfigure.border_width = static_cast<int>(border);
    // Reaches the window only because CreateXWindow selected StructureNotifyMask.
    XSendEvent(xs.display, w, False, StructureNotifyMask, &event);
    XFlush(xs.display);
}

void KZ_Window::RestorePlacement(void*) {
    if (!metrics) metrics = new GuiMetrics(true);
    if (!theme) theme = new Theme();
    XState& xs = x_state();
    Box* root = Root();
    if (root) root->ComputeSizes();
    const Point minimum = root ? root->minSize : Point{0, 0};
    // A second call on an open window only recomputes the box sizes and leaves its placement
    // alone.
    if (started.load() || xWindow.load() != 0) return;
    // The stored geometry, 96-dpi units; the main window reads it from its settings.
    Point pos{kUnsetWindowCoordinate, kUnsetWindowCoordinate}, size{kUnsetWindowCoordinate, kUnsetWindowCoordinate};
    StoredGeometry(pos, size);
    const double factor = metrics->dpi > 0 ? metrics->dpi / 96.0 : 1.0;
    // The unset mark is tested before scaling: at 144 dpi the factor is 1.5, and -1000 would turn
    // into -1500 and pass for a real coordinate. One unset coordinate discards the pair. A stored
    // 640 x 480 becomes 960 x 720.
    if (pos.x == kUnsetWindowCoordinate || pos.y == kUnsetWindowCoordinate) pos = Point{0, 0};
    else pos = Point{round_half_away(pos.x * factor), round_half_away(pos.y * factor)};
    if (size.x != kUnsetWindowCoordinate && size.y != kUnsetWindowCoordinate)
        size = Point{round_half_away(size.x * factor), round_half_away(size.y * factor)};
    else size = Point{kUnsetWindowCoordinate, kUnsetWindowCoordinate};
    rememberedPosition = pos;
    rememberedSize = size;
    // The DPI that the remembered values are now in; OnDpiChanged scales from it.
    rememberedDpi = metrics->dpi;
    rememberedScale = metrics->pixelScale;
    // An unset size is -1000, so the root's minimum wins here, and without a root the next lines
    // make it 1. rememberedSize stays unset, which tells Start to take the laid-out size.
    width = std::max(size.x, minimum.x);
    height = std::max(size.y, minimum.y);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    ownerless = true;
    paintedOnce = false;
    if (CreateXWindow()) Start();
    // Both are tested because CreateXWindow can fail with the display open, for example at too
    // small a colour depth.
    if (xs.display != nullptr && xWindow.load() != 0) {
        Display* d = xs.display;
        std::vector<std::string> rows = icon_rows();
        std::vector<char*> data;
        // The pointers refer into rows, which must stay unchanged until the pixmap is made.
        for (auto& r : rows) data.push_back(r.data());
        Pixmap icon = 0, mask = 0;
        // Without a pixmap the window still gets its title below and only the icon hints are
        // skipped. The mask comes from the transparent "None" colour.
        if (XpmCreatePixmapFromData(d, xWindow.load(), data.data(), &icon, &mask, nullptr) != XpmSuccess) icon = 0;
        const std::string t = Title();
        XSetStandardProperties(d, xWindow.load(), t.c_str(), t.c_str(), icon, nullptr, 0, nullptr);
        XWMHints* hints = XAllocWMHints();
        if (hints && icon) {
            hints->flags = IconPixmapHint | (mask ? IconMaskHint : 0);
            hints->icon_pixmap = icon;
            hints->icon_mask = mask;
            XSetWMHints(d, xWindow.load(), hints);
        }
        if (hints) XFree(hints);
        XFlush(d);
    }
}

// Leaves both values unset, so a plain window opens at (0, 0) in its laid-out size. MainWindow
// overrides this.
void KZ_Window::StoredGeometry(Point&, Point&) {}

void KZ_Window::SetMinSizeHints() {
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (!xs.display || !w) return;
    if (!sizeHints) {
        auto* h = XAllocSizeHints();
        h->flags = PMinSize;
        // No real minimum is -1, so the first comparison below differs and the hints are sent at
        // least once, even for a minimum of 0 x 0.
        h->min_width = h->min_height = -1;
        sizeHints = h;
    }
    auto* h = static_cast<XSizeHints*>(sizeHints);
    // Limited to the room on the screen; a larger minimum would stop the window manager from
    // making the window fit.
    const Point minimum = WithinScreen(root_minimum(Root()));
    // The structure doubles as a record of what was last sent, so an unchanged minimum costs no
    // request.
    if (h->min_width != minimum.x || h->min_height != minimum.y) {
        h->min_width = static_cast<int>(minimum.x);
        h->min_height = static_cast<int>(minimum.y);
        XSetWMNormalHints(xs.display, w, h);
    }
}

bool KZ_Window::GuardedResize(int64_t w, int64_t h) {
    // Tested before the casts to unsigned, where -1 would become a huge size. True means that the
    // size was acceptable, not that a request went out: without a window it is returned as well.
    if (w < 1 || w > 38400 || h < 1 || h > 21600) {
        std::fprintf(stderr, "Ignored resize to empty or insane dimensions (%lld,%lld)\n", static_cast<long long>(w),
                     static_cast<long long>(h));
        return false;
    }
    XState& xs = x_state();
    if (xs.display && xWindow.load())
        XResizeWindow(xs.display, xWindow.load(), static_cast<unsigned>(w), static_cast<unsigned>(h));
    return true;
}

void KZ_Window::SetPlacement(Point position, Point size, bool raise, bool) {
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (!xs.display || !w) return;
    // The move goes out even when the resize after it is refused; the window then changes place
    // and keeps its size.
    XMoveWindow(xs.display, w, static_cast<int>(position.x), static_cast<int>(position.y));
    GuardedResize(size.x, size.y);
    if (raise && ownerless) XRaiseWindow(xs.display, w);
    XFlush(xs.display);
}

void KZ_Window::SetClientSize(Point size) {
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (!xs.display || !w) return;
    bool ok = true;
    const Rect r = window_root_rect(xs.display, w, ok);
    const Point g = window_geometry(xs.display, w);
    // CreateXWindow makes windows with border 0, for which this is 0 and the wanted size is passed
    // on as it is.
    const int64_t border = ((r.right - r.left) - g.x) / 2;
    GuardedResize(size.x + 2 * border, size.y + 2 * border);
    XFlush(xs.display);
}

void KZ_Window::OnDpiChanged(bool rescale) {
    const int32_t newDpi = metrics ? (metrics->dpi < 1 ? 96 : metrics->dpi) : 96;
    if (rescale) {
        // Computed before rememberedDpi is overwritten below. Going from 96 to 144 gives 1.5, so a
        // position of (200, 100) becomes (300, 150). Pairs with an unset coordinate are left alone
        // to keep the mark recognisable. Without rescale the new DPI is only recorded.
        const double f = static_cast<double>(newDpi) / (rememberedDpi < 1 ? 96 : rememberedDpi);
        if (rememberedPosition.x != kUnsetWindowCoordinate && rememberedPosition.y != kUnsetWindowCoordinate)
            rememberedPosition = Point{round_half_away(rememberedPosition.x * f), round_half_away(rememberedPosition.y * f)};
        if (rememberedSize.x != kUnsetWindowCoordinate && rememberedSize.y != kUnsetWindowCoordinate)
            rememberedSize = Point{round_half_away(rememberedSize.x * f), round_half_away(rememberedSize.y * f)};
    }
    if (metrics) {
        rememberedDpi = metrics->dpi;
        rememberedScale = metrics->pixelScale;
    }
    StoreDpi();
}

void KZ_Window::DefineCursor(int32_t index) {
    XState& xs = x_state();
    if (!xs.display || !xWindow.load() || index < 0 || index > 6) return;
    XDefineCursor(xs.display, xWindow.load(), xs.cursors[index]);
}

void KZ_Window::ShowPointer(bool shown) {
    XState& xs = x_state();
    if (!xs.display) return;
    // XFixes hides the pointer over the given window and those inside it; with the root window
    // that means the whole screen, not just this window.
    const Window root = RootWindow(xs.display, xs.screen);
    if (shown) XFixesShowCursor(xs.display, root);
    else XFixesHideCursor(xs.display, root);
    XFlush(xs.display);
}

void KZ_Window::WarpPointer(Point place) {
    XState& xs = x_state();
    if (!xs.display || !xWindow.load()) return;
    // With this window as the source and a zero size, X moves the pointer only if it is inside the
    // window now, so it is not pulled away from another program.
    XWarpPointer(xs.display, xWindow.load(), xWindow.load(), 0, 0, 0, 0, static_cast<int>(place.x),
                 static_cast<int>(place.y));
}

void KZ_Window::Close() {
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (w == 0 || !xs.display) return;
    // The event thread does the release that this method waits for, so there it would only wait
    // for itself until the time ran out.
    if (std::this_thread::get_id() == xs.loop.get_id()) {
        std::fputs("A window cannot be closed on its event thread\n", stderr);
        return;
    }
    visible.store(false);
    // Marked before the lock is taken: the event thread takes the display's lock for every event
    // and paints on each expose, so a window that repaints steadily on a slow X server could hold
    // the lock for seconds at a time. Marked, its events but the destroy are left alone, so the
    // lock comes free after the event in hand.
    destroying.store(true);
    {
        std::lock_guard<std::recursive_mutex> lock(xs.mutex);
        // The next show comes back to the state the window had.
        if (StateTracking() && currentState > 1) {
            // States above 1 are the shown ones, 2 to 5. A fullscreen window, for instance, leaves
            // restoreState 5 and currentState 0.
            restoreState = currentState;
            currentState = 0;
        }
        XDestroyWindow(xs.display, w);
        XFlush(xs.display);
    }
    // The event thread releases the window on DestroyNotify; 2 s at most, then it is done here.
    for (int i = 0; i < 200 && xWindow.load() != 0; ++i) sleep_ms(10);
    if (xWindow.load() != 0) {
        std::fputs("The window was not released within 2 s of its destroy request; cleaning up\n", stderr);
        std::lock_guard<std::recursive_mutex> lock(xs.mutex);
        // Tested again under the lock, since the event thread may have finished the release
        // between the first test and the locking; the clean-up must not run twice.
        if (xWindow.load() != 0) {
            started.store(false);
            clientSize = Point{0, 0};
            paintedOnce = false;
            OnDestroyed();
        }
    }
    // The last window gone: the event loop ends by itself; the display closes after it.
    if (xs.windowCount.load() == 0 && xs.loop.joinable()) {
        for (int i = 0; i < 100 && xs.loopRunning.load(); ++i) sleep_ms(10);
        if (xs.loopRunning.load()) {
            std::fputs("The window event loop did not end within 1 s; the display stays open\n", stderr);
            // The loop may still be reading from the connection, so closing it now would free it
            // while in use.
            return;
        }
        xs.loop.join();
        // The input method and the cursors belong to the connection and go before it. Their slots
        // are reset, as are display and screen, so that a later CreateXWindow opens everything
        // anew.
        if (xs.inputMethod) XCloseIM(xs.inputMethod);
        xs.inputMethod = nullptr;
        for (Cursor& c : xs.cursors) {
            if (c) XFreeCursor(xs.display, c);
            c = 0;
        }
        XCloseDisplay(xs.display);
        xs.display = nullptr;
        xs.screen = -1;
    }
}

// Runs on the event thread, or in Close once the wait has run out. The window leaves the map and
// its resources are freed before xWindow becomes 0, because Close takes that 0 as the sign that
// the release is done and then reads windowCount.
void KZ_Window::OnDestroyed() {
    timedEvents->Stop();
    XState& xs = x_state();
    const Window w = xWindow.load();
    {
        std::lock_guard<std::mutex> lock(xs.mapMutex);
        xs.windows.erase(w);
        if (xs.cached == this) xs.cached = nullptr;
        xs.windowCount.store(static_cast<int>(xs.windows.size()));
    }
    if (sizeHints) XFree(sizeHints);
    sizeHints = nullptr;
    if (inputContext) XDestroyIC(static_cast<XIC>(inputContext));
    inputContext = nullptr;
    // drawBuffer is a plain pointer to what buffer owns, so it is cleared first.
    drawBuffer = nullptr;
    buffer.reset();
    mapped = false;
    has_x_window.store(false);
    xWindow.store(0);
    destroying.store(false);
}

Point KZ_Window::CurrentFrameOrigin() {
    XState& xs = x_state();
    Window w = xWindow.load();
    if (!xs.display || !w) return kNoPoint;
    const Window root = RootWindow(xs.display, xs.screen);
    // Up to the child of the root: a reparenting window manager puts the window in a frame.
    for (int depth = 0; depth < 16; ++depth) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(xs.display, w, &rootReturn, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == 0 || parent == root) break;
        w = parent;
    }
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // The window reached is normally a child of the root, so its position relative to its parent
    // is a screen position.
    if (!XGetGeometry(xs.display, w, &rootReturn, &x, &y, &width, &height, &border, &depth)) return kNoPoint;
    return Point{x, y};
}

Point KZ_Window::ScreenSize() const {
    XState& xs = x_state();
    // Without a display this is the largest size that GuardedResize accepts.
    if (!xs.display || xs.screen < 0) return Point{38400, 21600};
    return Point{DisplayWidth(xs.display, xs.screen), DisplayHeight(xs.display, xs.screen)};
}

namespace {

// The frame the window manager puts around the window (_NET_FRAME_EXTENTS: left, right, top,
// bottom), zero while it has said nothing of one.
Rect frame_extents(Display* d, Window w) {
    const Atom extents = x_state().frameExtents;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Rect r{0, 0, 0, 0};
    if (XGetWindowProperty(d, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count == 4) {
        // Xlib hands over format 32 data as an array of long, even where long has 64 bits. The
        // property's order, left, right, top, bottom, is also that of Rect. A missing or
        // incomplete property leaves the zeros.
        const auto* v = reinterpret_cast<const long*>(data);
        r = Rect{v[0], v[1], v[2], v[3]};
    }
    if (data) XFree(data);
    return r;
}

}  // namespace

Point KZ_Window::WithinScreen(Point size) const {
    const Point screen = ScreenSize();
    const Rect& e = frameExtents;
    // On a 1920 x 1080 screen with a frame of 1, 1, 30, 1 the room is 1918 x 1049, so 2000 x 900
    // becomes 1918 x 900. Smaller sizes pass unchanged.
    const Point room{screen.x - e.left - e.right, screen.y - e.top - e.bottom};
    return Point{std::min(size.x, room.x), std::min(size.y, room.y)};
}

void KZ_Window::KeepFrameOnScreen() {
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (!xs.display || !w) return;
    // Read before the early returns, because WithinScreen also uses the frame for the minimum size
    // hints, whatever the state.
    frameExtents = frame_extents(xs.display, w);
    // Only the normal state, 2, is corrected; the other states have sizes of their own.
    if (!started.load() || currentState != 2 || requestInProgress) return;
    const Point size = clientSize;
    if (size.x <= 0 || size.y <= 0) return;
    const Point fitted = WithinScreen(size);
    const Rect& e = frameExtents;
    const Point screen = ScreenSize();
    const Point origin = CurrentFrameOrigin();
    if (!point_is_set(origin)) return;
    // The frame's far edges within the screen, its near ones not before the screen's start.
    const Point at{std::max<int64_t>(0, std::min(origin.x, screen.x - (fitted.x + e.left + e.right))),
                   std::max<int64_t>(0, std::min(origin.y, screen.y - (fitted.y + e.top + e.bottom)))};
    // Moving or resizing brings another ConfigureNotify and so another call; this test ends the
    // cycle once the frame fits. With the frame 1, 1, 30, 1 on 1920 x 1080, a 1000 x 700 window at
    // (1200, 500) goes to (918, 349).
    if (fitted == size && at == origin) return;
    SetPlacement(at, fitted, false, false);
}

Rect KZ_Window::CurrentRootRect() {
    XState& xs = x_state();
    bool ok = true;
    // Without a window the rectangle is empty, but a failed query gives the 600 x 400 fallback,
    // and the caller is not told which it got.
    if (!xs.display || !xWindow.load()) return Rect{0, 0, 0, 0};
    return window_root_rect(xs.display, xWindow.load(), ok);
}
