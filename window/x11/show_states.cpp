// The window's show states: hidden, normal, maximised or fullscreen, kept in step with what the
// window manager reports through _NET_WM_STATE, restored at start and stored in the settings.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>

#include "params/p_bool.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "window/x11/kz_window.h"
#include "window/x11/x_state.h"

namespace {

// Gives null for a null model, and also when the parameter found is not a PBool, so callers must
// test the result. bool_setting turns that null into false.
PBool* bool_param(Model* model, int32_t id) { return model ? dynamic_cast<PBool*>(model->GetParam(id)) : nullptr; }

bool bool_setting(Model* model, int32_t id) {
    PBool* p = bool_param(model, id);
    return p && p->GetValue(kValueCurrent);
}

}  // namespace

// Asks the window manager to change one or two state atoms: action 1 adds them, 0 removes them,
// and second is 0 when a single atom is meant. The message goes to the root window because the
// manager listens there. The change takes effect when the manager acts on it, and its outcome is
// read in WindowStateChanged.
void KZ_Window::SendStateRequest(long action, unsigned long first, unsigned long second) {
    XState& xs = x_state();
    Display* d = xs.display;
    const Window w = xWindow.load();
    if (!d || !w) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = xs.atoms[ATOM_NET_WM_STATE];
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = 1;  // a normal application
    XSendEvent(d, RootWindow(d, xs.screen), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

// The query is made once per XState; later calls leave the flags as they are. Tracking needs the
// first four atoms, fullscreen just the first and the last, so a manager may offer one without the
// other.
void KZ_Window::DecideWindowManagerSupport() {
    XState& xs = x_state();
    Display* d = xs.display;
    if (xs.supportDecided) return;
    xs.supportDecided = true;
    bool found[5] = {};
    const Atom wanted[5] = {xs.atoms[ATOM_NET_WM_STATE], xs.atoms[ATOM_NET_WM_STATE_HIDDEN],
                            xs.atoms[ATOM_NET_WM_STATE_MAXIMIZED_HORZ], xs.atoms[ATOM_NET_WM_STATE_MAXIMIZED_VERT],
                            xs.atoms[ATOM_NET_WM_STATE_FULLSCREEN]};
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, RootWindow(d, xs.screen), xs.atoms[ATOM_NET_SUPPORTED], 0, 4096, False, XA_ATOM, &type,
                           &format, &items, &left, &data) == Success &&
        data && format == 32) {
        // Xlib delivers format 32 data as an array of long, which is 8 bytes wide on 64-bit Linux,
        // so a cast to a 32-bit type would misread the list.
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < items; ++i)
            for (int k = 0; k < 5; ++k)
                if (list[i] == wanted[k]) found[k] = true;
    }
    if (data) XFree(data);
    xs.stateTracking = found[0] && found[1] && found[2] && found[3];
    xs.fullscreenSupported = found[0] && found[4];
    xs.pointerWarping = xs.stateTracking;
    if (!(xs.stateTracking && xs.fullscreenSupported))
        std::fputs("Cannot track window state - don't know whether to start maximized or not...\n", stderr);
}

bool KZ_Window::StateTracking() const { return x_state().stateTracking; }

// IsGuiActive is reached after model has tested non-null, and callers then use the model on the
// strength of this result without testing it again.
bool KZ_Window::ModelActive() const { return started.load() && mainWindow && model && model->IsGuiActive(); }

// The codes are not the values of currentState: code 4 maximises, while currentState holds 3 for
// maximised. Code 5 merely maps the window and leaves the fullscreen request to the caller.
void KZ_Window::SetShowState(int code) {
    XState& xs = x_state();
    Display* d = xs.display;
    const Window w = xWindow.load();
    if (w != 0 && d) {
        // While this is set, JudgeStateAtConfigure passes events on unjudged, so a half-made
        // change is not taken for one made by the window manager.
        requestInProgress = true;
        switch (code) {
            case 0:
                if (mapped) {
                    mapped = false;
                    XUnmapWindow(d, w);
                }
                break;
            case 1: XIconifyWindow(d, w, xs.screen); break;
            case 2:
            case 4: {
                if (!mapped) {
                    mapped = true;
                    XMapWindow(d, w);
                }
                const bool add = code == 4;
                // Set ahead of the manager's answer: when WindowStateChanged then finds the atoms
                // as requested, it sees no new change and does not move the state slots a second
                // time.
                maxHorz = maxVert = add;
                SendStateRequest(add ? 1 : 0, xs.atoms[ATOM_NET_WM_STATE_MAXIMIZED_HORZ],
                                 xs.atoms[ATOM_NET_WM_STATE_MAXIMIZED_VERT]);
                break;
            }
            default:
                if (!mapped) {
                    mapped = true;
                    XMapWindow(d, w);
                }
        }
        XFlush(d);
        if (code > 1) {
            if (ownerless) XRaiseWindow(d, w);
            if (!painting && started.load() && mapped) SendExpose(RootBox());
            XFlush(d);
        }
        requestInProgress = false;
    }
    SetCursorBox(nullptr);
}

// Clearing notFullscreen makes a later Restore or ApplyStateRequests send the removal;
// ReleaseFullscreen sets it again, so the removal is not repeated. Neither method moves the state
// slots, which is left to the callers.
void KZ_Window::RequestFullscreen() {
    XState& xs = x_state();
    requestInProgress = true;
    notFullscreen = false;
    SendStateRequest(1, xs.atoms[ATOM_NET_WM_STATE_FULLSCREEN], 0);
    if (xs.display && xWindow.load() && ownerless) XRaiseWindow(xs.display, xWindow.load());
    if (xs.display) XFlush(xs.display);
    requestInProgress = false;
}

void KZ_Window::ReleaseFullscreen() {
    XState& xs = x_state();
    requestInProgress = true;
    SendStateRequest(0, xs.atoms[ATOM_NET_WM_STATE_FULLSCREEN], 0);
    if (xs.display) XFlush(xs.display);
    notFullscreen = true;
    requestInProgress = false;
}

void KZ_Window::Minimize(bool iconify, bool flag) {
    if (ModelActive()) model->ApplyPendingSettings();
    // The test for 0 keeps a repeated minimise from overwriting restoreState. State 3 gives
    // restoreState 3 and currentState 0, and a second call leaves both alone.
    if (StateTracking() && currentState != 0) {
        restoreState = currentState;
        currentState = 0;
    }
    if (iconify) SetShowState(1);
    OnMinimized(flag);
}

// The toggle's and the settings' way to the next state: n from the other or restore slot.
int KZ_Window::NextShownState() {
    // Without tracking the answer is 2, whatever the slots hold. With it, a visible window swaps
    // currentState and otherState, and a minimised one takes restoreState.
    int n = 2;
    if (StateTracking()) {
        if (currentState > 1) {
            n = otherState;
            otherState = currentState;
        } else {
            n = restoreState;
        }
    }
    currentState = n;
    // Normal and maximised become each other's counterpart, which also drops a fullscreen state
    // just left. From 5 with otherState 3, n is 3 and otherState becomes 5, then 2, so the next
    // toggle leads to normal and not back to fullscreen.
    if (n == 3) otherState = 2;
    else if (n == 2) otherState = 3;
    return n;
}

// Carries out a state that NextShownState has already chosen. State 4 matches no branch, so
// callers send its requests themselves.
void KZ_Window::RealiseShownState(int n, Point position, Point size) {
    if (n == 2) {
        SetShowState(2);
        // Without tracking, a remembered position of 0,0 is not applied; with tracking it is.
        if (StateTracking() || !(position.x == 0 && position.y == 0)) SetPlacement(position, size, true, false);
    } else if (n == 3) {
        SetShowState(4);
    } else if (n == 5) {
        // A minimised window is mapped again first: the fullscreen request alone leaves it
        // iconic.
        SetShowState(5);
        RequestFullscreen();
    }
}

// Toggles a visible window and brings back a minimised one. With realise false the manager has
// already made the change: slots and settings follow, but the window is neither mapped nor placed.
// One call too many would flip a visible window, so code undoing a minimise tests currentState < 2
// first.
void KZ_Window::Restore(bool realise) {
    if (ModelActive()) model->MarkEngineSettingsDirty();
    // Copied before any request goes out, so that the placement uses the values held before the
    // change.
    const Point position = rememberedPosition, size = rememberedSize;
    const int n = NextShownState();
    if (n == 4 && realise) {
        SetShowState(4);
        RequestFullscreen();
    } else {
        if (n != 4 && n != 5 && !notFullscreen) ReleaseFullscreen();
        if (realise) RealiseShownState(n, position, size);
    }
    OnRestored();
    if (n > 1) StoreState();
}

void KZ_Window::ToggleFullscreen() {
    if (!ModelActive()) return;
    if (!x_state().fullscreenSupported) {
        std::fputs("Fullscreen not supported\n", stderr);
        return;
    }
    model->ToggleFullscreen();
}

// In state 0 or 1 both settings would be stored as false, which is why Restore and
// ApplyStateRequests test n > 1 before calling. In state 5 the maximised setting is stored as
// false too.
void KZ_Window::StoreState() {
    if (!started.load() || !mainWindow || !model) return;
    bool changed = false;
    if (PBool* p = bool_param(model, PARAM_MainWindowPos_MAXIMIZED)) changed |= p->SetAndNotify(currentState == 3);
    if (PBool* p = bool_param(model, PARAM_fullscreen)) changed |= p->SetAndNotify(currentState == 5);
    if (changed) model->SetSettingsChanged();
}

void KZ_Window::ApplyStateRequests() {
    if (!ModelActive()) return;
    if (bool_setting(model, PARAM_fullscreen)) {
        if (!x_state().fullscreenSupported || currentState == 5) return;
        // A visible window gets 5 in otherState and NextShownState swaps to it at once: 3 becomes
        // currentState 5 with otherState 3. A minimised one gets it in restoreState and turns
        // fullscreen at its next Restore.
        int& slot = currentState > 1 ? otherState : restoreState;
        if (slot == 5) return;
        slot = 5;
        if (currentState <= 1) return;
    } else {
        // With the setting off, the fullscreen states must leave the slots before NextShownState
        // reads them, or the window would return to fullscreen. A window not in fullscreen now
        // needs nothing more.
        if (otherState == 5) otherState = 3;
        if (otherState == 4) otherState = 2;
        if (restoreState == 5) restoreState = 3;
        if (restoreState == 4) restoreState = 2;
        if (currentState != 4 && currentState != 5) return;
    }
    model->MarkEngineSettingsDirty();
    const Point position = rememberedPosition, size = rememberedSize;
    const int n = NextShownState();
    if (n == 4) {
        RequestFullscreen();
        StoreState();
        return;
    }
    if (n != 5 && !notFullscreen) ReleaseFullscreen();
    RealiseShownState(n, position, size);
    if (n > 1) StoreState();
}

void KZ_Window::DecideStartState() {
    // These values stand when there is no tracking, so such a window starts as normal whatever the
    // settings say.
    startState = currentState = otherState = restoreState = 2;
    if (!mainWindow || !model || !StateTracking()) return;
    const bool iconify = bool_setting(model, PARAM_IconifyAtStartup);
    const bool full = bool_setting(model, PARAM_fullscreen);
    const bool maximised = bool_setting(model, PARAM_MainWindowPos_MAXIMIZED);
    if (iconify) {
        startState = 1;
        if (full) currentState = 5;
        // With both settings on, currentState is 5 and otherState 3. Minimize then saves 5 in
        // restoreState, so the first Restore gives fullscreen and a toggle after it gives
        // maximised.
        if (maximised) (currentState == 5 ? otherState : currentState) = 3;
    } else if (full) {
        startState = 5;
        if (maximised) otherState = 3;
    } else if (maximised) {
        startState = 3;
    }
}

void KZ_Window::RealiseStartState() {
    switch (startState) {
        case 0: Minimize(true, false); break;
        case 1: Minimize(true, true); break;
        // DecideStartState left otherState at 2, so this toggle from 2 lands on 2 again, after
        // which otherState is 3.
        case 2: Restore(true); break;
        case 3:
            if (maxHorz && maxVert) break;
            if (StateTracking() && currentState != 3) {
                otherState = currentState;
                currentState = 3;
            }
            SetShowState(4);
            StoreState();
            break;
        default:
            if (StateTracking() && currentState != startState) {
                otherState = currentState;
                currentState = startState;
            }
            RequestFullscreen();
    }
}

void KZ_Window::WindowStateChanged() {
    XState& xs = x_state();
    Display* d = xs.display;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, xWindow.load(), xs.atoms[ATOM_NET_WM_STATE], 0, 1024, False, AnyPropertyType, &type, &format,
                       &items, &left, &data);
    focusedByManager = false;
    bool seenHidden = false, seenHorz = false, seenVert = false;
    // If the read delivers nothing, data is still null and the property counts as empty.
    const bool empty = data == nullptr || items == 0 || format != 32;
    if (!empty) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            if (list[i] == xs.atoms[ATOM_NET_WM_STATE_FOCUSED]) focusedByManager = true;
            else if (list[i] == xs.atoms[ATOM_NET_WM_STATE_HIDDEN]) seenHidden = true;
            else if (list[i] == xs.atoms[ATOM_NET_WM_STATE_MAXIMIZED_HORZ]) seenHorz = true;
            else if (list[i] == xs.atoms[ATOM_NET_WM_STATE_MAXIMIZED_VERT]) seenVert = true;
        }
    }
    if (data) XFree(data);
    // An empty property on a window not marked hidden can still mean that maximising has ended.
    // The state moves on just when both directions were set; a single one is cleared without a
    // restore.
    if (empty && !wmHidden) {
        if (maxHorz) {
            const bool wasVert = maxVert;
            maxHorz = maxVert = false;
            if (wasVert) {
                Restore(false);
                StoreState();
            }
        } else {
            maxVert = false;
        }
        return;
    }
    // Hidden gone: the remembered state comes back, unless the program restored the window
    // itself already (a second restore would toggle away from it).
    if (empty) {
        wmHidden = false;
        if (currentState < 2) Restore(false);
    } else if (seenHidden != wmHidden) {
        wmHidden = seenHidden;
        if (seenHidden) Minimize(false, false);
        else if (currentState < 2) Restore(false);
    }
    // Shown again: a show waiting for the unmap has been done.
    if (!wmHidden) showAfterUnmapUntil = 0;
    // The maximised rule. A window manager may drop the maximised states of a fullscreen
    // window; that leaves fullscreen as it is (it is left through the toggle or the setting).
    const bool full = currentState == 4 || currentState == 5;
    if (maxHorz && maxVert) {
        maxHorz = seenHorz;
        maxVert = seenVert;
        if ((!maxHorz || !maxVert) && !full) {
            Restore(false);
            StoreState();
        }
    } else {
        maxHorz = seenHorz;
        maxVert = seenVert;
        // Losing either direction ends the maximised state, but gaining it takes both. The slots
        // are set directly, since a toggle would go to whatever otherState holds: 2 becomes
        // currentState 3 with otherState 2.
        if (maxHorz && maxVert) {
            if (ModelActive()) model->MarkEngineSettingsDirty();
            if (StateTracking() && currentState != 3) {
                otherState = currentState;
                currentState = 3;
            }
            StoreState();
        }
    }
}

// ConfigureNotify's judgement of the state; false when the event's handling ends here.
bool KZ_Window::JudgeStateAtConfigure() {
    if (!started.load() || !ownerless || requestInProgress) return true;
    if (currentState == 0 || currentState == 1) return false;
    if (wmHidden) Minimize(false, false);
    // Where the slots and the maximised flags disagree, the flags win: state 3 without both flags
    // toggles to otherState, and state 2 with both becomes 3.
    if (currentState == 3 && !(maxHorz && maxVert)) {
        Restore(false);
    } else if (currentState != 3 && currentState != 5 && maxHorz && maxVert) {
        if (ModelActive()) model->MarkEngineSettingsDirty();
        if (StateTracking()) {
            otherState = currentState;
            currentState = 3;
        }
        StoreState();
    }
    return true;
}

namespace {

// The steady clock does not jump when the system time is changed, so a deadline built on it keeps
// its length.
int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long after a show the window manager's unmap of its minimising is still waited for.
constexpr int64_t kShowAfterUnmapNanoseconds = 1000000000;

}  // namespace

void KZ_Window::ShowDuplicate() {
    XState& xs = x_state();
    if (currentState < 2) {
        // A window manager that minimises marks the window hidden first and unmaps it after; a
        // show in between finds the window still mapped, and its map request would be lost.
        if (wmHidden && mapped) showAfterUnmapUntil = steady_nanoseconds() + kShowAfterUnmapNanoseconds;
        Restore(true);
    } else if (ownerless && xs.display && xWindow.load()) {
        XRaiseWindow(xs.display, xWindow.load());
    }
    if (xs.display) XFlush(xs.display);
}

void KZ_Window::UnmappedAfterShow() {
    if (showAfterUnmapUntil == 0) return;
    const bool due = steady_nanoseconds() < showAfterUnmapUntil;
    // Cleared before the tests, so that one show answers one unmap at most. A show at 5.0 s sets
    // 6.0 s: an unmap at 5.4 s maps the window again, one at 6.2 s does not.
    showAfterUnmapUntil = 0;
    XState& xs = x_state();
    if (!due || currentState < 2 || !xs.display || !xWindow.load()) return;
    // Set by hand because this map request bypasses SetShowState, which would otherwise keep the
    // flag in step.
    mapped = true;
    XMapWindow(xs.display, xWindow.load());
    if (ownerless) XRaiseWindow(xs.display, xWindow.load());
    XFlush(xs.display);
}
