// Delivery of GUI messages into a window's tree: press bookkeeping, the all-released step and
// pointer motion, on the event thread.
#include "gui/widgets/box.h"
#include "gui/widgets/gui_message.h"
#include "window/x11/kz_window.h"
#include "window/x11/timed_events.h"
#include "window/x11/x_state.h"

bool KZ_Window::DispatchMessage(int m) {
    if (m == MSG_LEFT_DOWN) {
        if (point_is_set(pressLeft)) return false;
        ProcessPointerMotion();
        SetLongPressTimer(1000);
        leftPressOrigin = pointerPosition;
    } else if (m == MSG_MIDDLE_DOWN || m == MSG_RIGHT_DOWN) {
        if (point_is_set(m == MSG_MIDDLE_DOWN ? pressMiddle : pressRight)) return false;
        ProcessPointerMotion();
    } else if (m == MSG_LEFT_UP || m == MSG_MIDDLE_UP || m == MSG_RIGHT_UP) {
        // Motion that came before the release and is not delivered yet is the end of the drag:
        // it reaches the dragging widget while the press is still recorded, else a quick
        // release would drop the drag's last step (or the whole drag, when no paint came
        // between the press and the release).
        ProcessPointerMotion();
        Point& press = m == MSG_LEFT_UP ? pressLeft : m == MSG_MIDDLE_UP ? pressMiddle : pressRight;
        const bool recorded = point_is_set(press);
        // The release handlers still see where the press was (the toolkit clears it after them).
        const Point kept = press;
        press = kNoPoint;
        if (!point_is_set(pressLeft) && !point_is_set(pressMiddle) && !point_is_set(pressRight)) {
            if (pointerHidden) {
                pointerHidden = false;
                ShowPointer(true);
            }
            WidgetWindow::DispatchMessage(MSG_POINTER_MOVE);
        }
        if (!recorded) return false;
        press = kept;
    }
    return WidgetWindow::DispatchMessage(m);
}

void KZ_Window::ProcessPointerMotion() {
    // Only motion that is delivered stops the long-press timer: the paints of the frame ticker
    // and other events pass through here too.
    if (!motionPending) return;
    SetLongPressTimer(-1);
    motionPending = false;
    if (point_is_set(hiddenPointerPlace) && pointerPosition == hiddenPointerPlace) return;
    bool handled = false;
    const bool pressed = point_is_set(pressLeft) || point_is_set(pressRight) || point_is_set(pressMiddle);
    if (point_is_set(pressLeft)) handled = WidgetWindow::DispatchMessage(MSG_LEFT_DRAG);
    else if (point_is_set(pressRight)) handled = DispatchMessage(MSG_RIGHT_DRAG);
    else if (point_is_set(pressMiddle)) handled = DispatchMessage(MSG_MIDDLE_DRAG);
    if (!pressed || !handled) DispatchMessage(MSG_POINTER_MOVE);
    if (point_is_set(hiddenPointerPlace)) {
        if (!pointerHidden) hiddenPointerPlace = kNoPoint;
        else if (x_state().pointerWarping) WarpPointer(hiddenPointerPlace);
    }
}

int32_t KZ_Window::LongPressTimer() const { return timedEvents ? timedEvents->Timer(0) : -1; }

void KZ_Window::SetLongPressTimer(int32_t ms) {
    if (timedEvents) timedEvents->SetTimer(0, ms);
}
