#pragma once
// WidgetWindow: the window as the widget toolkit sees it. It holds the root box, the pointer
// state that routing reads and sets (hovered, cursor and grab boxes, the pointer and press
// positions, the cursor shown), the keyboard state the event loop keeps, and the draw buffer;
// it runs the window's side of each message (press bookkeeping before, cursor, grab and hover
// clean-up after). The calls that reach the X server (cursor shapes, expose requests, the
// clipboard, hiding and warping the pointer) are hooks that do nothing here; window/'s
// KZ_Window derives from this class and makes them real.
//
// One process-wide record belongs here as well: the scroll gesture that wheel consumers share.
// Everything runs on the window's event-loop thread.
#include <atomic>
#include <cstdint>
#include <ctime>

#include "gui/widgets/control_functions.h"
#include "gui/widgets/geometry.h"
#include "gui/widgets/gui_message.h"

class Box;
class GuiMetrics;
class IDrawBufferBase;
class Theme;
class TextEntryField;

// X11 names a size-query class CursorShape (a macro); the cursor table below keeps the name.
#ifdef CursorShape
#undef CursorShape
#endif
// The window's cursor table.
enum CursorShape : int32_t {
    CURSOR_POINTER = 0,
    CURSOR_CROSSHAIR = 1,
    CURSOR_HAND = 2,
    CURSOR_TEXT = 3,
    CURSOR_X = 4,
    CURSOR_VERTICAL_ARROWS = 5,
    CURSOR_HORIZONTAL_ARROWS = 6,
};

class WidgetWindow {
public:
    WidgetWindow();
    virtual ~WidgetWindow();
    WidgetWindow(const WidgetWindow&) = delete;
    WidgetWindow& operator=(const WidgetWindow&) = delete;

    // The window that the event loop serves: the newest one alive (null when none).
    static WidgetWindow* Current();
    // Clears every reference to box that a window or the scroll gesture holds; called by ~Box.
    static void ForgetBox(Box* box);

    // Sets the root box and installs the window's fixed MSG_CTRL_ALT_S handler on it.
    void SetRoot(Box* root);
    Box* Root() const { return root; }

    // Nothing when unchanged; else stores it and calls UpdateHover on the old box, then the new.
    void SetHoveredBox(Box* box);
    // The same for the cursor box; clearing it shows the default cursor again.
    void SetCursorBox(Box* box);
    // When the holder will not yield, whether box is the holder; otherwise box becomes it.
    bool GrabPointer(Box* box);
    void ReleasePointerGrab();
    // Defines the shape on the window when it differs from the one shown.
    void SetCursor(int32_t index);
    // Opens the window's context menu for box at the pointer (the menu comes with the controls).
    virtual void OpenContextMenu(Box* box);
    // Records rect in the draw buffer's dirty spans; when something was recorded and the window
    // is mapped, asks for an expose of it, unless the window is painting. Whether it recorded.
    bool InvalidateRect(const Rect& rect);
    // One input message: press bookkeeping, the root's routing, then (a) an unhandled pointer
    // move or Escape clears the cursor box, (b) the grab is dropped unless its holder refuses,
    // (c) the hovered box is cleared. Whether some handler took it.
    bool DispatchMessage(int message);
    // One wheel step (deltas of one notch, source 0), then steps (b) and (c).
    bool DispatchScroll(float dx, float dy);
    // The window's fixed handler of MSG_CTRL_ALT_S: does nothing, not handled.
    static bool IgnoreMessage(ControlFunctionBase* self, WidgetWindow* window);

    // ---- Hooks to the X server: nothing here ----
    // Shows cursor index of the table on the window.
    virtual void DefineCursor(int32_t index);
    // Asks the server for an Expose event of rect and flushes the connection.
    virtual void SendExpose(const Rect& rect);
    // Asks for the clipboard as UTF-8 text (arriving as MSG_PASTE_READY); false when it has no owner.
    virtual bool RequestPaste();
    // Inserts the received clipboard text into text at position while the position is below limit;
    // the count inserted.
    virtual int ReadPastedText(CodePoints& text, int64_t limit, int64_t position);
    // Takes the clipboard with text.
    virtual void CopyToClipboard(const CodePoints& text);
    // Message 48: enter or leave fullscreen (the X window switches through its settings).
    virtual void ToggleFullscreen() {}
    // Hides or shows the pointer on the screen.
    virtual void ShowPointer(bool shown);
    // Moves the pointer to a place in the window (a fine drag keeps it where it was hidden).
    virtual void WarpPointer(Point place);

    // ---- State ----
    Box* hoveredBox = nullptr;
    Box* cursorBox = nullptr;
    Box* grabBox = nullptr;
    int32_t cursorIndex = 0;
    Point pointerPosition = kNoPoint;  // window pixels, updated with every pointer event
    Point pressLeft = kNoPoint;        // press positions; (-1000, -1000) while the button is up
    Point pressMiddle = kNoPoint;
    Point pressRight = kNoPoint;
    // Where the pointer was hidden for a fine drag; (-1000, -1000) while it is not.
    Point hiddenPointerPlace = kNoPoint;
    // Where a pan gesture stands; the X window sends no pan messages and leaves it unset.
    Point panPosition = kNoPoint;
    std::atomic<bool> mapped{false};
    // True while the window's paint step runs (on its event thread): damage found then is drawn
    // by that paint or, when found after its drawing, by the next one, which the frame ticker
    // asks for; no expose is sent for it, or every paint that finds a live display changed
    // would ask for the next at once and the window would paint as fast as it can.
    bool painting = false;
    // A new window size waits for the next paint step (see paint_window).
    bool resizePending = false;
    Point windowSize;
    IDrawBufferBase* drawBuffer = nullptr;  // not owned
    // The window's styles (owned by the window); the paint step applies their marks first.
    GuiMetrics* metrics = nullptr;
    Theme* theme = nullptr;
    // Left Alt, right Alt, left Shift, right Shift, left Control, right Control held.
    uint8_t modifierState[6] = {};
    uint32_t typedCharacter = 0;  // the code point of the last MSG_CHARACTER
    // Boxes the routing walk entered for the last message (the root included).
    int64_t boxesVisited = 0;

    // Process-wide: the text entry field that last got a caret (cleared after a message once it
    // has none), whether the pointer is hidden for a fine drag, and how many windows have a
    // hovered box.
    static TextEntryField* editingField;
    static bool pointerHidden;
    static int hoveredBoxCount;

private:
    void AfterMessage();
    Box* root = nullptr;
    ControlFunctionS ignoreMessage{&WidgetWindow::IgnoreMessage};
};

// Hides or shows the pointer for a fine drag (nothing when the flag does not change).
void set_pointer_hidden(bool hidden);
// Unsets the drag anchor and shows the pointer again when it was hidden (it is not moved).
void end_hidden_pointer_drag(Point& anchor);
// Where a drag stands: the place where the pointer was hidden, else the last pointer position.
Point get_pointer_position(Point& out);
// Takes the clipboard with text.
void copy_to_clipboard(const CodePoints& text);

// The wheel-scroll gesture shared by the scroll consumers (one per process).
struct ScrollGesture {
    Point start = kNoPoint;               // where the gesture began
    timespec time[2] = {};                // the last scroll message, per axis
    Box* target[2] = {nullptr, nullptr};  // the box that took the gesture, per axis
    uint8_t source = 0;
    float delta[2] = {0.0f, 0.0f};  // x, y of the current message
    // The monotonic raw clock; tests put a clock of their own here.
    timespec (*clock)() = nullptr;
};
extern ScrollGesture scrollGesture;
timespec scroll_clock_now();

// Called by the window for every X event before it is handled: kind 0 (keys, crossing, focus,
// configure, client messages, presses of buttons other than the wheel's) ends the gesture, kind
// 1 (pointer motion) ends it after a move of more than 20 pixels, kind 2 nothing more; either
// way an axis not scrolled for 0.5 s loses its target.
void scroll_interrupt(int kind);
