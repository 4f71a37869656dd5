/*
 * Keeps the pointer state of the toolkit's windows and routes input messages and wheel steps from
 * the root box, followed by a clean-up of grab, hover and editing field. Windows enter themselves
 * in a mutex-guarded list whose newest entry is mirrored in an atomic, so the clipboard and
 * hidden-pointer helpers find it without the lock. Boxes are held as plain pointers, so a dying
 * box has to pass through ForgetBox. The scroll gesture is shared by the whole process and ends by
 * message kind, distance or time.
 */
#include "gui/widgets/widget_window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "gui/controls/text_entry_field.h"
#include "gui/widgets/box.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/scrollable_box.h"

TextEntryField* WidgetWindow::editingField = nullptr;
bool WidgetWindow::pointerHidden = false;
int WidgetWindow::hoveredBoxCount = 0;

ScrollGesture scrollGesture;

namespace {

// The windows alive, oldest first, and the newest of them. Windows come and go on the thread
// that builds them; boxes are destroyed and hit-tested on the event-loop thread.
std::mutex windowsMutex;
std::vector<WidgetWindow*>& windows() {
    static std::vector<WidgetWindow*> list;
    return list;
}
std::atomic<WidgetWindow*> currentWindow{nullptr};

// Called with windowsMutex held, right after the list changed, so that the atomic and the list's
// last entry agree.
void update_current() { currentWindow.store(windows().empty() ? nullptr : windows().back()); }

}  // namespace

WidgetWindow::WidgetWindow() {
    std::lock_guard<std::mutex> lock(windowsMutex);
    windows().push_back(this);
    update_current();
}

WidgetWindow::~WidgetWindow() {
    // A window that dies with a hovered box would otherwise leave the process-wide count one too
    // high.
    if (hoveredBox) --hoveredBoxCount;
    std::lock_guard<std::mutex> lock(windowsMutex);
    auto& list = windows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    update_current();
}

WidgetWindow* WidgetWindow::Current() { return currentWindow.load(); }

void WidgetWindow::ForgetBox(Box* box) {
    // The list is copied under the lock and walked without it, so the virtual DefineCursor hook
    // behind SetCursor runs unlocked.
    std::vector<WidgetWindow*> list;
    {
        std::lock_guard<std::mutex> lock(windowsMutex);
        list = windows();
    }
    for (WidgetWindow* w : list) {
        if (w->hoveredBox == box) {
            // Written directly, because SetHoveredBox would call UpdateHover on the box being
            // forgotten.
            w->hoveredBox = nullptr;
            --hoveredBoxCount;
        }
        if (w->cursorBox == box) {
            w->cursorBox = nullptr;
            w->SetCursor(CURSOR_POINTER);
        }
        if (w->grabBox == box) w->grabBox = nullptr;
        if (w->root == box) w->root = nullptr;
    }
    if (editingField && static_cast<Box*>(editingField) == box) editingField = nullptr;
    for (Box*& target : scrollGesture.target)
        if (target == box) target = nullptr;
    ScrollableBox::ForgetTarget(box);
}

bool WidgetWindow::IgnoreMessage(ControlFunctionBase*, WidgetWindow*) { return false; }

void WidgetWindow::SetRoot(Box* box) {
    root = box;
    // The handler is a member of the window, so the pointer handed to the box is good only while
    // this window lives.
    if (root) root->SetMessageHandler(MSG_CTRL_ALT_S, &ignoreMessage);
}

void WidgetWindow::SetHoveredBox(Box* box) {
    if (box == hoveredBox) return;
    Box* old = hoveredBox;
    // Stored before the UpdateHover calls, which receive the window and must find the new state.
    // The count moves only between null and a box; going from one box to another leaves it alone.
    hoveredBox = box;
    if (!old && box) ++hoveredBoxCount;
    if (old && !box) --hoveredBoxCount;
    if (old) old->UpdateHover(this);
    if (box) box->UpdateHover(this);
}

void WidgetWindow::SetCursorBox(Box* box) {
    if (box == cursorBox) return;
    Box* old = cursorBox;
    cursorBox = box;
    if (old) old->UpdateHover(this);
    if (box) box->UpdateHover(this);
    if (!box && cursorIndex != CURSOR_POINTER) SetCursor(CURSOR_POINTER);
}

bool WidgetWindow::GrabPointer(Box* box) {
    // A holder that asks again and will not yield to itself still gets true.
    if (grabBox && !grabBox->YieldPointerGrab(box)) return box == grabBox;
    grabBox = box;
    return true;
}

void WidgetWindow::ReleasePointerGrab() { grabBox = nullptr; }

void WidgetWindow::SetCursor(int32_t index) {
    if (index == cursorIndex) return;
    cursorIndex = index;
    DefineCursor(index);
}

void WidgetWindow::OpenContextMenu(Box*) {}

bool WidgetWindow::InvalidateRect(const Rect& rect) {
    if (!drawBuffer) return false;
    const bool recorded = drawBuffer->MarkDirty(rect);
    if (recorded && mapped && !painting) SendExpose(rect);
    return recorded;
}

void WidgetWindow::AfterMessage() {
    if (grabBox && grabBox->YieldPointerGrab(nullptr)) grabBox = nullptr;
    // A box hovered during this message is told through UpdateHover here, and the next message
    // starts with no hovered box.
    SetHoveredBox(nullptr);
    if (editingField && !editingField->HasCaret()) editingField = nullptr;
}

bool WidgetWindow::DispatchMessage(int message) {
    switch (message) {
        // Recorded before the routing, so that the handlers of the press itself already see its
        // position.
        case MSG_LEFT_DOWN: pressLeft = pointerPosition; break;
        case MSG_MIDDLE_DOWN: pressMiddle = pointerPosition; break;
        case MSG_RIGHT_DOWN: pressRight = pointerPosition; break;
        default: break;
    }
    boxesVisited = 0;
    const bool handled = root ? root->DispatchMessage(message, this) : false;
    if (!handled && (message == MSG_POINTER_MOVE || message == MSG_ESCAPE)) SetCursorBox(nullptr);
    AfterMessage();
    // The release handlers still see where the press was.
    switch (message) {
        case MSG_LEFT_UP: pressLeft = kNoPoint; break;
        case MSG_MIDDLE_UP: pressMiddle = kNoPoint; break;
        case MSG_RIGHT_UP: pressRight = kNoPoint; break;
        default: break;
    }
    return handled;
}

bool WidgetWindow::DispatchScroll(float dx, float dy) {
    boxesVisited = 0;
    const bool handled = root ? root->DispatchScroll(this, dx, dy, 0) : false;
    AfterMessage();
    return handled;
}

void WidgetWindow::DefineCursor(int32_t) {}
void WidgetWindow::SendExpose(const Rect&) {}
bool WidgetWindow::RequestPaste() { return false; }
int WidgetWindow::ReadPastedText(CodePoints&, int64_t, int64_t) { return 0; }
void WidgetWindow::CopyToClipboard(const CodePoints&) {}
void WidgetWindow::ShowPointer(bool) {}
void WidgetWindow::WarpPointer(Point) {}

void set_pointer_hidden(bool hidden) {
    if (WidgetWindow::pointerHidden == hidden) return;
    WidgetWindow::pointerHidden = hidden;
    if (WidgetWindow* w = WidgetWindow::Current()) w->ShowPointer(!hidden);
}

void end_hidden_pointer_drag(Point& anchor) {
    // Unset before the test, so the drag ends even when the pointer was not hidden.
    anchor = kNoPoint;
    if (!WidgetWindow::pointerHidden) return;
    WidgetWindow::pointerHidden = false;
    if (WidgetWindow* w = WidgetWindow::Current()) {
        w->hiddenPointerPlace = kNoPoint;
        w->ShowPointer(true);
    }
}

Point get_pointer_position(Point& out) {
    WidgetWindow* w = WidgetWindow::Current();
    if (!w) out = kNoPoint;
    else out = point_is_set(w->hiddenPointerPlace) ? w->hiddenPointerPlace : w->pointerPosition;
    return out;
}

void copy_to_clipboard(const CodePoints& text) {
    if (WidgetWindow* w = WidgetWindow::Current()) w->CopyToClipboard(text);
}

timespec scroll_clock_now() {
    if (scrollGesture.clock) return scrollGesture.clock();
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return t;
}

namespace {

void end_gesture(ScrollGesture& g) {
    // The time stamps may stay: scroll_interrupt reads them only for an axis that has a target.
    g.delta[0] = g.delta[1] = 0.0f;
    g.target[0] = g.target[1] = nullptr;
    g.start = kNoPoint;
}

}  // namespace

void scroll_interrupt(int kind) {
    ScrollGesture& g = scrollGesture;
    if (kind < 0 || kind > 2) {
        std::fputs("Unknown ScrollInterrupt\n", stderr);
        return;
    }
    if (g.target[0] || g.target[1]) {
        const timespec now = scroll_clock_now();
        for (int axis = 0; axis < 2; ++axis) {
            if (!g.target[axis]) continue;
            // The two parts are subtracted separately and a negative nanosecond part is made up by
            // the seconds: from 10.9 s to 11.5 s gives -0.4 + 1 = 0.6, which drops the target.
            const float elapsed = static_cast<float>(now.tv_nsec - g.time[axis].tv_nsec) * 1e-9f +
                                  static_cast<float>(now.tv_sec - g.time[axis].tv_sec);
            if (elapsed > 0.5f) g.target[axis] = nullptr;
        }
    }
    if (kind == 0) {
        end_gesture(g);
    } else if (kind == 1) {
        if (g.start == kNoPoint) return;
        WidgetWindow* w = WidgetWindow::Current();
        if (!w) return;
        const int64_t dx = w->pointerPosition.x - g.start.x;
        const int64_t dy = w->pointerPosition.y - g.start.y;
        // Compares squares, so no root is needed: a move of 12 by 16 gives 400 and keeps the
        // gesture, 20 by 1 gives 401 and ends it.
        if (dx * dx + dy * dy < 401) return;
        end_gesture(g);
    }
}
