// The event-loop thread: reads every X event of every window, turns keys, buttons, motion and
// focus into GUI messages, paints on Expose and keeps the geometry in step with the server.
#include "window/x11/kz_window.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/XF86keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "gui/widgets/box.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "platform/thread_failure.h"
#include "platform/thread_registry.h"
#include "window/x11/clipboard.h"
#include "window/x11/kz_window.h"
#include "window/x11/x_state.h"

namespace {

// Indexed by type - KeyPress, so the order must follow the numbering of the X event types without
// a gap up to GenericEvent.
constexpr const char* kEventNames[] = {
    "KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease", "MotionNotify", "EnterNotify", "LeaveNotify",
    "FocusIn", "FocusOut", "KeymapNotify", "Expose", "GraphicsExpose", "NoExpose", "VisibilityNotify",
    "CreateNotify", "DestroyNotify", "UnmapNotify", "MapNotify", "MapRequest", "ReparentNotify",
    "ConfigureNotify", "ConfigureRequest", "GravityNotify", "ResizeRequest", "CirculateNotify",
    "CirculateRequest", "PropertyNotify", "SelectionClear", "SelectionRequest", "SelectionNotify",
    "ColormapNotify", "ClientMessage", "MappingNotify", "GenericEvent"};

// The values are the slots of modifierState, and the key codes in FocusArrived are listed in the
// same order; change them together.
enum Modifier { ALT_L, ALT_R, SHIFT_L, SHIFT_R, CONTROL_L, CONTROL_R };

// The modifierState slot of a modifier keysym, or -1 for other keys; callers test for >= 0 before
// indexing.
int modifier_of(KeySym k) {
    switch (k) {
        case XK_Alt_L: return ALT_L;
        case XK_Alt_R: return ALT_R;
        case XK_Shift_L: return SHIFT_L;
        case XK_Shift_R: return SHIFT_R;
        case XK_Control_L: return CONTROL_L;
        case XK_Control_R: return CONTROL_R;
        default: return -1;
    }
}

struct ModifierGroups {
    bool alt, shift, control;
};
// Left and right keys count as one group. Callers compare the groups before and after a change, so
// pressing the right Shift while the left one is held sends no second message.
ModifierGroups groups(const uint8_t m[6]) { return {m[ALT_L] || m[ALT_R], m[SHIFT_L] || m[SHIFT_R], m[CONTROL_L] || m[CONTROL_R]}; }

// The code point of a keysym that names one (Latin-1, or the Unicode keysym range).
uint32_t keysym_code_point(KeySym k) {
    // In Latin-1 the keysym equals the code point. The control ranges, 0 to 0x1F and 0x7F to 0x9F,
    // are left out and end as 0, which callers read as no character.
    if ((k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF)) return static_cast<uint32_t>(k);
    // Unicode keysyms are the code point plus 0x01000000: 0x010003B1 gives 0x3B1.
    if ((k & 0xFF000000u) == 0x01000000u) return static_cast<uint32_t>(k & 0x00FFFFFFu);
    if (k == XK_EuroSign) return 0x20AC;
    return 0;
}

// The first code point of a UTF-8 text; 0 when there is none.
uint32_t first_code_point(const char* s, int n) {
    if (n <= 0) return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    if (u[0] < 0x80) return u[0];
    // The lead byte tells the length; a stray continuation byte gives 0, as does a sequence longer
    // than the n bytes at hand.
    int len = (u[0] & 0xE0) == 0xC0 ? 2 : (u[0] & 0xF0) == 0xE0 ? 3 : (u[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || len > n) return 0;
    // The shifted mask keeps the payload of the lead byte. For E2 82 AC the length is 3 and the
    // mask 0x0F: c goes 0x2, 0x82, 0x20AC.
    uint32_t c = u[0] & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if ((u[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (u[i] & 0x3F);
    }
    return c;
}

// Called from inside catch blocks, while the exception is still the current one.
void record_failure(const char* where) {
    record_last_error(where);
    on_thread_exception();
}

}  // namespace

// Returns either a static name or scratch, so the result must not outlive the caller's buffer.
// Types past GenericEvent, such as those of X extensions, get the numbered text.
const char* x_event_name(int type, char* scratch, int size) {
    if (type >= KeyPress && type <= GenericEvent) return kEventNames[type - KeyPress];
    std::snprintf(scratch, static_cast<size_t>(size), "Unknown event (%d)", type);
    return scratch;
}

// The translation of one event, with access to the window's own state.
struct WindowEventLoop {
    // Runs on the event thread with the state mutex held by message_loop_thread. An event passes
    // the clipboard, the window lookup and the started and destroying checks before the window's
    // own HandleEvent sees it.
    static void Handle(XEvent& e) {
        XState& xs = x_state();
        if (clipboard_handles_event(e)) return;
        KZ_Window* w = nullptr;
        {
            // mapMutex covers the lookup alone and is released before the handler runs. The cached
            // window spares the map search when events for one window come in a row; a failed
            // search leaves the cache as it was.
            std::lock_guard<std::mutex> lock(xs.mapMutex);
            if (xs.cached && xs.cached->xWindow.load() == e.xany.window) {
                w = xs.cached;
            } else {
                auto it = xs.windows.find(e.xany.window);
                if (it != xs.windows.end()) w = xs.cached = it->second;
            }
        }
        char scratch[40];
        if (!w) {
            std::fprintf(stderr, "Ignored message: %s\n", x_event_name(e.type, scratch, sizeof scratch));
            return;
        }
        if (xs.ticker != 0) copy_priority_once(xs.ticker);
        // Comes before the checks below, so an event that is then dropped for an unstarted or
        // closing window still counts here.
        scroll_interrupt(interrupt_kind(e));
        // DestroyNotify passes both checks, since OnDestroyed depends on it even when the window
        // never started or is already closing.
        if (!w->started.load() && e.type != DestroyNotify) return;
        if (w->destroying.load() && e.type != DestroyNotify) {
            std::fprintf(stderr, "Ignoring %s message for window \"%s\" since we're destroying that window.\n",
                         x_event_name(e.type, scratch, sizeof scratch), w->Title().c_str());
            return;
        }
        w->HandleEvent(e);
        // The type is tested first, so after DestroyNotify the window is not read again here.
        if (e.type != DestroyNotify && w->started.load()) w->ApplyStateRequests();
    }

    // Despite the name this runs for each event that finds a window while a ticker exists. Once
    // this thread has SCHED_FIFO at the ticker's priority, the comparison at the end stops further
    // copying.
    static void copy_priority_once(pthread_t ticker) {
        // The ticker's real-time priority, when it has one (a nice level is not copied).
        int policy = 0;
        sched_param p{};
        // Priority 0 means ordinary scheduling, so there is nothing to copy.
        if (pthread_getschedparam(ticker, &policy, &p) != 0 || p.sched_priority == 0) return;
        int own = 0;
        sched_param mine{};
        pthread_getschedparam(pthread_self(), &own, &mine);
        if (own == SCHED_FIFO && mine.sched_priority == p.sched_priority) return;
        copy_thread_priority(ticker, pthread_self());
    }

    // Sorts events into the classes passed to scroll_interrupt: 0 for keys, focus, crossing,
    // configure, client messages and ordinary buttons, 1 for motion, 2 for the rest. Buttons 4 to
    // 7 are scroll notches, so they fall into class 2 and not with the clicks.
    static int interrupt_kind(const XEvent& e) {
        switch (e.type) {
            case KeyPress: case KeyRelease: case EnterNotify: case LeaveNotify: case FocusIn: case FocusOut:
            case ConfigureNotify: case ClientMessage: return 0;
            case MotionNotify: return 1;
            case ButtonPress: case ButtonRelease: {
                const unsigned b = e.xbutton.button;
                return (b >= 4 && b <= 7) ? 2 : 0;
            }
            default: return 2;
        }
    }
};

void message_loop_thread() {
    XState& xs = x_state();
    // Waits for the first window. Clearing loopRunning ends this wait, but once a window exists
    // the main loop goes by windowCount alone.
    while (xs.windowCount.load() == 0 && xs.loopRunning.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool restricted = false;
    while (xs.windowCount.load() > 0) {
        // The GUI affinity is applied at the start, on a reapply request and again at every event,
        // so a setting changed while the program runs reaches this thread (a thread never
        // restricted is left alone while the setting means all CPUs).
        if (xs.affinityDue.exchange(false)) {
            if (CpuAffinitySetting* a = xs.guiAffinity.load()) apply_cpu_affinity(pthread_self(), *a, restricted);
        }
        // Stays true when there is no display or no event, and also when the lock or XPending
        // throws, so a repeating failure sleeps between rounds instead of spinning.
        bool idle = true;
        try {
            std::lock_guard<std::recursive_mutex> lock(xs.mutex);
            // XNextEvent blocks on an empty queue, which would hold the mutex indefinitely;
            // XPending first makes sure an event is there. One event is handled per lock, so other
            // threads can get in between two events.
            if (xs.display && XPending(xs.display) > 0) {
                idle = false;
                XEvent e;
                XNextEvent(xs.display, &e);
                if (CpuAffinitySetting* a = xs.guiAffinity.load()) apply_cpu_affinity(pthread_self(), *a, restricted);
                // A throwing handler costs its own event; the loop records the failure and goes on
                // with the next.
                try {
                    WindowEventLoop::Handle(e);
                } catch (...) {
                    record_failure("Window event handler");
                }
            }
        } catch (...) {
            record_failure("Local window message loop");
        }
        // The idle wait is taken outside the mutex so that a closer gets it.
        if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    xs.loopRunning.store(false);
}

void KZ_Window::HandleEvent(XEvent& e) {
    XState& xs = x_state();
    Display* d = xs.display;
    const Window w = xWindow.load();
    switch (e.type) {
        case KeyPress:
        case KeyRelease: {
            const bool press = e.type == KeyPress;
            // The press puts a passive grab for this key code on the window, under any modifiers,
            // and the release removes it, so the two calls must stay matched.
            if (press) XGrabKey(d, static_cast<int>(e.xkey.keycode), AnyModifier, w, True, GrabModeAsync, GrabModeAsync);
            else XUngrabKey(d, static_cast<int>(e.xkey.keycode), AnyModifier, w);
            // Control and Alt select the second level just as Shift does. Control with the C key
            // therefore arrives as XK_C, which is why the Control shortcuts in KeyPressed test
            // capital letters.
            const int level = (e.xkey.state & (ShiftMask | ControlMask | Mod1Mask)) ? 1 : 0;
            KeySym k = XkbKeycodeToKeysym(d, static_cast<KeyCode>(e.xkey.keycode), 0, level);
            // A modifier key is known by its first level: with Alt held, the second level of
            // Alt_L is Meta_L, and its release would leave the flag set.
            const KeySym plain = XkbKeycodeToKeysym(d, static_cast<KeyCode>(e.xkey.keycode), 0, 0);
            if (modifier_of(plain) >= 0) k = plain;
            // Pending motion is delivered first, so the key acts on what lies under the pointer
            // now.
            ProcessPointerMotion();
            if (press) {
                // The typed text, through the input method when there is one.
                char text[16] = {};
                int n = 0;
                KeySym looked = NoSymbol;
                Status status = 0;
                if (inputContext)
                    n = Xutf8LookupString(static_cast<XIC>(inputContext), &e.xkey, text, sizeof text - 1, &looked, &status);
                else
                    n = XLookupString(&e.xkey, text, sizeof text - 1, &looked, nullptr);
                // Without an input method the text is in the locale's coding: the keysym says it.
                uint32_t cp = inputContext ? first_code_point(text, n) : 0;
                // No text came, or it could not be read as UTF-8: the keysym found by the lookup
                // may still name a character.
                if (cp == 0) cp = keysym_code_point(looked);
                // Control characters are not typed text: Control with A yields 1 and Return yields
                // 13, and both become 0. KeyPressed handles such keys by their keysym.
                if (cp < 0x20 || cp == 0x7F) cp = 0;
                KeyPressed(k, cp);
            } else {
                KeyReleased(k);
            }
            break;
        }
        case ButtonPress: {
            const unsigned b = e.xbutton.button;
            // A notch goes to what lies under the pointer: motion taken before it and not yet
            // delivered (no paint came between) moves the pointer there first, as for a press.
            if (b >= 4 && b <= 7) ProcessPointerMotion();
            switch (b) {
                case 1: DispatchMessage(MSG_LEFT_DOWN); break;
                case 2: DispatchMessage(MSG_MIDDLE_DOWN); break;
                case 3: DispatchMessage(MSG_RIGHT_DOWN); break;
                case 4: DispatchScroll(0.0f, -1.0f); break;
                case 5: DispatchScroll(0.0f, 1.0f); break;
                case 6: DispatchScroll(1.0f, 0.0f); break;
                case 7: DispatchScroll(-1.0f, 0.0f); break;
                // Buttons 8 and 9 send the same messages as Alt with Left and Alt with Right.
                case 8: DispatchMessage(46); break;
                case 9: DispatchMessage(47); break;
                default: std::fprintf(stderr, "Unexpected button %u was pressed.\n", b);
            }
            break;
        }
        case ButtonRelease: {
            const unsigned b = e.xbutton.button;
            // Releases of buttons 4 to 9 pass silently, because their press already did the whole
            // work.
            if (b == 1) DispatchMessage(MSG_LEFT_UP);
            else if (b == 2) DispatchMessage(MSG_MIDDLE_UP);
            else if (b == 3) DispatchMessage(MSG_RIGHT_UP);
            else if (b < 4 || b > 9) std::fprintf(stderr, "Unexpected button %u was released.\n", b);
            break;
        }
        case MotionNotify: {
            // Only the motion that directly follows in the queue is folded into this one: a
            // motion queued behind a button event happened after it, and taking it now would
            // deliver the press or release at a place the pointer reached only later.
            XEvent last = e;
            XEvent next;
            // Checks what has already arrived without waiting; with at least one event queued,
            // XPeekEvent cannot block.
            while (XEventsQueued(d, QueuedAfterReading) > 0) {
                XPeekEvent(d, &next);
                if (next.type != MotionNotify || next.xany.window != w) break;
                XNextEvent(d, &last);
            }
            // This only notes the place. Delivery waits for the next ProcessPointerMotion, so many
            // motions between two deliveries reach the widgets as one step.
            TakePointer(Point{last.xmotion.x, last.xmotion.y});
            break;
        }
        case EnterNotify: case LeaveNotify: case ReparentNotify: break;
        case FocusIn: FocusArrived(); break;
        case FocusOut: focused.store(false); break;
        case Expose: {
            XEvent more;
            // Takes the waiting Expose events of this window out of the queue, so a burst of five
            // leads to one Paint.
            while (XCheckTypedWindowEvent(d, w, Expose, &more)) {
            }
            // A changed title goes to the server here, on the event thread, with the next Expose.
            if (titleChanged) {
                titleChanged = false;
                const std::string t = Title();
                XStoreName(d, w, t.c_str());
            }
            paint_pending.store(true);
            Paint();
            paint_pending.store(false);
            break;
        }
        case DestroyNotify:
            // The event may report the end of another window, such as a child; only the window's
            // own end counts.
            if (e.xdestroywindow.window != w) break;
            started.store(false);
            clientSize = Point{0, 0};
            paintedOnce = false;
            OnDestroyed();
            return;
        case UnmapNotify:
            // The flag is expected to be down before this event arrives, and up before MapNotify.
            // A mismatch is reported and the flag is set to what the server says.
            if (mapped) {
                std::fputs("Window was still mapped\n", stderr);
                mapped = false;
            }
            UnmappedAfterShow();
            break;
        case MapNotify:
            if (!mapped) {
                std::fputs("Window was not mapped yet\n", stderr);
                mapped = true;
            }
            break;
        case ConfigureNotify:
            if (JudgeStateAtConfigure()) Configured(e);
            break;
        case PropertyNotify:
            if (e.xproperty.atom == xs.atoms[ATOM_NET_WM_STATE]) WindowStateChanged();
            break;
        case SelectionNotify:
            // A property of None means the selection's owner could not deliver, so there is
            // nothing to paste.
            if (e.xselection.property != None) DispatchMessage(MSG_PASTE_READY);
            break;
        case ClientMessage: {
            // The first data word names the request. For the timed message the second word must be
            // 0, which matches the long-press timer, number 0 in SetLongPressTimer.
            const Atom what = static_cast<Atom>(e.xclient.data.l[0]);
            if (what == xs.atoms[ATOM_WM_DELETE_WINDOW]) CloseRequested();
            else if (what == xs.atoms[ATOM_WM_TIMEDMESSAGE] && e.xclient.data.l[1] == 0) DispatchMessage(MSG_LONG_PRESS);
            else if (what == xs.atoms[ATOM_WM_SHOWDUPLICATE]) ShowDuplicate();
            break;
        }
        default: std::fprintf(stderr, "Unhandled Event %d\n", e.type);
    }
}

void KZ_Window::TakePointer(Point p) {
    if (p == pointerPosition) return;
    // With the pointer hidden, the place before its first move is kept, and must be taken before
    // pointerPosition changes. Hidden at (100, 50) and moved to (103, 50), it keeps (100, 50);
    // ProcessPointerMotion can warp back there, and it ignores the motion that ends at that place.
    if (pointerHidden && !point_is_set(hiddenPointerPlace)) hiddenPointerPlace = pointerPosition;
    motionPending = true;
    pointerPosition = p;
}

void KZ_Window::KeyPressed(unsigned long k, uint32_t typed) {
    // A modifier key updates its slot and sends a message when its group goes down. Other keys are
    // tried as Control with Alt, then Control, then Alt, then as plain keys, and last as typed
    // text.
    const ModifierGroups before = groups(modifierState);
    const int mod = modifier_of(k);
    if (mod >= 0) {
        modifierState[mod] = 1;
        const ModifierGroups now = groups(modifierState);
        if (!before.alt && now.alt) DispatchMessage(MSG_ALT_DOWN);
        if (!before.shift && now.shift) DispatchMessage(30);
        if (!before.control && now.control) DispatchMessage(MSG_CTRL_DOWN);
        return;
    }
    const ModifierGroups g = before;
    // Both held: keys other than P and S end here without effect, so they cannot trigger the
    // Control or Alt shortcuts below.
    if (g.control && g.alt) {
        if (k == XK_P || k == XK_p) DispatchMessage(28);
        else if (k == XK_S || k == XK_s) DispatchMessage(MSG_CTRL_ALT_S);
        return;
    }
    // There is no return in this branch. Control with Left finds no match here and still sends
    // MSG_KEY_LEFT from the switch below; letters are stopped at the end by the test of g.control.
    if (g.control) {
        if (g.shift && (k == XK_plus || k == XK_equal || k == XK_KP_Add || k == XF86XK_Next_VMode)) DispatchMessage(50);
        else if (g.shift && (k == XK_minus || k == XK_underscore || k == XK_KP_Subtract || k == XF86XK_Prev_VMode))
            DispatchMessage(49);
        else if (k == XK_A) DispatchMessage(MSG_SELECT_ALL);
        else if (k == XK_C) DispatchMessage(MSG_COPY);
        else if (k == XK_X) DispatchMessage(MSG_CUT);
        else if (k == XK_V) DispatchMessage(MSG_PASTE);
        else if (k == XK_Z) DispatchMessage(27);
        else if (k == XK_D) DispatchMessage(MSG_CTRL_D);
    }
    if (g.alt) {
        if (k == XK_Left) DispatchMessage(46);
        else if (k == XK_Right) DispatchMessage(47);
        else if (k == XK_Return) DispatchMessage(48);
        // With Alt held, keys without a shortcut do nothing and type nothing.
        return;
    }
    switch (k) {
        case XK_BackSpace: DispatchMessage(MSG_BACKSPACE); return;
        case XK_Return: DispatchMessage(MSG_RETURN); return;
        case XK_Escape: DispatchMessage(MSG_ESCAPE); return;
        case XK_Home: DispatchMessage(MSG_HOME); return;
        case XK_Left: DispatchMessage(MSG_KEY_LEFT); return;
        case XK_Up: DispatchMessage(MSG_KEY_UP); return;
        case XK_Right: DispatchMessage(MSG_KEY_RIGHT); return;
        case XK_Down: DispatchMessage(MSG_KEY_DOWN); return;
        case XK_End: DispatchMessage(MSG_END); return;
        case XK_Delete: DispatchMessage(MSG_DELETE); return;
        case XK_F11: DispatchMessage(48); return;
        case XK_Multi_key:
            // When no one handles the message, the key goes on to the typed-text step.
            if (DispatchMessage(MSG_MULTI_KEY)) return;
            break;
        default: break;
    }
    // Typed: the character the input method made of the key (none for keys without one).
    if (k > 0x1F && !g.control && typed != 0) {
        // The message carries no argument, so the character must be stored before it is sent.
        typedCharacter = typed;
        DispatchMessage(MSG_CHARACTER);
    }
}

void KZ_Window::KeyReleased(unsigned long k) {
    const ModifierGroups before = groups(modifierState);
    const int mod = modifier_of(k);
    // Clears one slot; the messages below go out when the last key of a group is up. With both
    // Shift keys held, releasing one sends nothing and releasing the other sends 31. Other keys
    // send nothing on release.
    if (mod >= 0) modifierState[mod] = 0;
    const ModifierGroups now = groups(modifierState);
    if (before.alt && !now.alt) DispatchMessage(19);
    if (before.shift && !now.shift) DispatchMessage(31);
    if (before.control && !now.control) DispatchMessage(22);
}

// Brings the window's idea of modifiers, buttons and pointer back in step with the server, since
// keys and buttons may have changed while the focus was elsewhere. Motion still pending is
// delivered first, under the old modifier state.
void KZ_Window::FocusArrived() {
    XState& xs = x_state();
    Display* d = xs.display;
    focused.store(true);
    ProcessPointerMotion();
    char keys[32] = {};
    XQueryKeymap(d, keys);
    const ModifierGroups before = groups(modifierState);
    static const int kCodes[6] = {64, 113, 50, 62, 37, 109};
    // The key map holds one bit per key code: code 50 is bit 2 of byte 6. The codes are fixed, so
    // this does not follow the keyboard mapping as modifier_of does.
    for (int i = 0; i < 6; ++i) modifierState[i] = (keys[kCodes[i] / 8] >> (kCodes[i] % 8)) & 1;
    const ModifierGroups now = groups(modifierState);
    // Messages go out for changed groups alone, in either direction, so handlers see no repeated
    // down or up.
    if (before.alt != now.alt) DispatchMessage(now.alt ? MSG_ALT_DOWN : 19);
    if (before.shift != now.shift) DispatchMessage(now.shift ? 30 : 31);
    if (before.control != now.control) DispatchMessage(now.control ? MSG_CTRL_DOWN : 22);
    struct {
        unsigned mask;
        Point* press;
        int release;
    } buttons[3] = {{Button1Mask, &pressLeft, MSG_LEFT_UP}, {Button3Mask, &pressRight, MSG_RIGHT_UP},
                    {Button2Mask, &pressMiddle, MSG_MIDDLE_UP}};
    for (auto& b : buttons) {
        XkbStateRec state{};
        XkbGetState(d, XkbUseCoreKbd, &state);
        const bool held = (state.ptr_buttons & b.mask) != 0;
        // A press is on record but the button is up: its release was missed. Because the record is
        // cleared first, DispatchMessage does not pass the release itself on; if no other press
        // remains, it shows a hidden pointer again and sends MSG_POINTER_MOVE.
        if (!held && point_is_set(*b.press)) {
            *b.press = kNoPoint;
            DispatchMessage(b.release);
        }
    }
    Point p{0, 0};
    if (mapped) {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(d, xWindow.load(), &rootReturn, &child, &rx, &ry, &x, &y, &mask);
        p = Point{x, y};
    }
    const Rect box = Root() ? Root()->outerRect : Rect{0, clientSize.x, 0, clientSize.y};
    // Right and bottom are exclusive: in a box from 0 to 300, x = 299 is inside and 300 is not.
    // Outside, the pointer counts as nowhere.
    if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom) p = kNoPoint;
    TakePointer(p);
    if (!painting && started.load() && mapped) SendExpose(RootBox());
}

void KZ_Window::Configured(XEvent& e) {
    XState& xs = x_state();
    Display* d = xs.display;
    const Window w = xWindow.load();
    XEvent last = e;
    // Later ConfigureNotify events replace this one, so a drag of the frame is worked off with its
    // newest geometry.
    while (XCheckTypedWindowEvent(d, w, ConfigureNotify, &last)) {
    }
    const XConfigureEvent& c = last.xconfigure;
    if (c.x == kUnsetWindowCoordinate || c.y == kUnsetWindowCoordinate) {
        std::fputs("Got bogus ConfigureNotify (wrong location)\n", stderr);
        return;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, w, &attributes);
    // The dpi is read again when the window's y within its parent has changed, not at each
    // configure event.
    if (attributes.y != lastY) {
        lastY = attributes.y;
        int32_t dpi = 0;
        if (metrics && ReadDpi(dpi)) {
            metrics->SetPaintingThread(std::this_thread::get_id());
            metrics->SetDpi(dpi);
        }
    }
    // After a change of dpi or scale the remembered placement is applied and the rest is skipped,
    // so size and position from before the change are not stored.
    if (metrics && (metrics->dpi != rememberedDpi || metrics->pixelScale != rememberedScale)) {
        OnDpiChanged(true);
        SetPlacement(rememberedPosition, rememberedSize, false, false);
        return;
    }
    if (c.width <= 0 && c.height <= 0) return;
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned gw = 600, gh = 400, border = 0, depth = 0;
    // Asks for the size the server has now, which may be newer than the one in the event.
    if (!XGetGeometry(d, w, &root, &gx, &gy, &gw, &gh, &border, &depth)) {
        std::fputs("XGetGeometry did not work.\n", stderr);
        gw = 600;
        gh = 400;
    }
    const Point g{static_cast<int64_t>(gw), static_cast<int64_t>(gh)};
    // A size is taken once the event is at least as large as the server's answer. Growing, an
    // event of 500x400 against a server at 640x480 is passed over until the 640x480 event comes.
    // Shrinking, the smaller size is taken at once, and its own event then finds clientSize equal.
    if (!(g.x == 0 && g.y == 0) && c.width >= g.x && c.height >= g.y && g != clientSize) {
        relayoutNeeded = true;
        clientSize = g;
        // A failure to present is recorded here, so the size change below still reaches the
        // window.
        try {
            PresentBuffer();
        } catch (...) {
            record_failure("Drawing buffer to screen");
        }
        ClientSizeChanged();
    }
    // Reached without a size change too, so a plain move is also stored.
    StoreSize();
    StorePosition();
    KeepFrameOnScreen();
}
