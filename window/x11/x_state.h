#pragma once
// The X state shared by every window of the process: the display connection, the atoms, the
// recursive message-loop mutex, the event-loop thread and the map from X window ids to windows.
// Only window/x11 reaches it.
#include "gui/widgets/widget_window.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>

class KZ_Window;
struct CpuAffinitySetting;

enum XAtomIndex {
    ATOM_NET_SUPPORTED,
    ATOM_NET_WM_STATE,
    ATOM_NET_WM_STATE_FOCUSED,
    ATOM_NET_WM_STATE_ABOVE,
    ATOM_NET_WM_STATE_HIDDEN,
    ATOM_NET_WM_STATE_FULLSCREEN,
    ATOM_NET_WM_STATE_MAXIMIZED_HORZ,
    ATOM_NET_WM_STATE_MAXIMIZED_VERT,
    ATOM_WM_TIMEDMESSAGE,
    ATOM_WM_SHOWDUPLICATE,
    ATOM_WM_DELETE_WINDOW,
    ATOM_OUR_CLIPBOARD,
    ATOM_CLIPBOARD,
    ATOM_UTF8_STRING,
    ATOM_COUNT
};

struct XState {
    Display* display = nullptr;
    int screen = -1;
    Atom atoms[ATOM_COUNT] = {};
    // "_NET_FRAME_EXTENTS", interned after the table with the display (the frame a window
    // manager puts around the window).
    Atom frameExtents = 0;
    XIM inputMethod = nullptr;
    Cursor cursors[7] = {};
    std::recursive_mutex mutex;
    std::thread loop;
    std::atomic<bool> loopRunning{false};
    // Guards the map against the owner's thread while it enters or removes a window.
    std::mutex mapMutex;
    std::unordered_map<Window, KZ_Window*> windows;
    std::atomic<int> windowCount{0};
    KZ_Window* cached = nullptr;  // the window the event loop found last
    pthread_t ticker = 0;
    // The GUI CPU-affinity setting; the event thread applies it again when affinityDue is set.
    std::atomic<CpuAffinitySetting*> guiAffinity{nullptr};
    std::atomic<bool> affinityDue{true};
    // What the window manager supports (from _NET_SUPPORTED, decided at the first start).
    bool supportDecided = false;
    bool stateTracking = false;
    bool fullscreenSupported = false;
    bool pointerWarping = false;
};

XState& x_state();
// The X11 protocol's name of an event type ("KeyPress" .. "GenericEvent").
const char* x_event_name(int type, char* scratch, int size);
// Sends a window the program's own client message (type _NET_WM_STATE, first word the atom
// what, second argument) and flushes; nothing without a display or window. Any thread.
void send_own_message(unsigned long window, int what, long argument);
// The event-loop thread body.
void message_loop_thread();
