// The X clipboard: the process owns "CLIPBOARD" through a small unmapped window of its own,
// answers other programs' requests for the text, asks the current owner for its text and reads
// that into a text field. Text only, in one transfer; the incremental protocol is refused. All of
// it runs on the event thread (inside message handlers and the event loop).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "window/x11/clipboard.h"
#include "window/x11/kz_window.h"
#include "window/x11/x_state.h"

namespace {

struct ClipboardState {
    Window window = 0;  // owner of "CLIPBOARD"; 0 until the first copy
    std::string text;   // UTF-8
};

ClipboardState& clipboard() {
    static ClipboardState state;
    return state;
}

void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

}  // namespace

std::string utf8_of_code_points(const CodePoints& text) {
    std::string out;
    for (uint32_t c : text) {
        // Surrogates and values past the last code point are no characters.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
        append_utf8(out, c);
    }
    return out;
}

CodePoints code_points_of_utf8(const unsigned char* s, size_t n) {
    CodePoints out;
    size_t i = 0;
    while (i < n && s[i] != 0) {
        const unsigned char b = s[i];
        const int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        uint32_t c = len == 1 ? b : len == 0 ? 0 : (b & (0x7F >> len));
        bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + static_cast<size_t>(k)] & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (s[i + static_cast<size_t>(k)] & 0x3F);
        }
        // A byte that starts no valid sequence is taken as the Latin-1 character it names.
        if (!ok) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(len);
    }
    return out;
}

int insert_pasted_text(CodePoints& text, const CodePoints& pasted, int64_t limit, int64_t position) {
    int inserted = 0;
    if (position >= limit) return 0;
    if (position < 0) position = 0;
    if (position > static_cast<int64_t>(text.size())) position = static_cast<int64_t>(text.size());
    bool breakPending = false;
    auto put = [&](uint32_t c) {
        text.insert(text.begin() + position, c);
        ++position;
        ++inserted;
    };
    for (uint32_t c : pasted) {
        if (c == '\r') {
            breakPending = true;
        } else if (c == '\n') {
            breakPending = false;
            put('\n');
        } else {
            if (breakPending) {
                breakPending = false;
                put('\n');
                // The break took the last place: the character after it stays out, so that the
                // field never holds more than it has room for.
                if (position >= limit) break;
            }
            put(c);
        }
        if (position >= limit) break;
    }
    return inserted;
}

void copy_to_x_clipboard(const CodePoints& text) {
    XState& xs = x_state();
    ClipboardState& cb = clipboard();
    cb.text = utf8_of_code_points(text);
    Display* d = xs.display;
    if (!d) return;
    if (cb.window == 0) cb.window = XCreateSimpleWindow(d, RootWindow(d, xs.screen), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, xs.atoms[ATOM_CLIPBOARD], cb.window, CurrentTime);
    XConvertSelection(d, xs.atoms[ATOM_CLIPBOARD], xs.atoms[ATOM_UTF8_STRING], xs.atoms[ATOM_OUR_CLIPBOARD], cb.window,
                      CurrentTime);
    XFlush(d);
}

bool clipboard_handles_event(XEvent& e) {
    XState& xs = x_state();
    ClipboardState& cb = clipboard();
    Display* d = xs.display;
    if (e.type == SelectionClear) {
        if (e.xselectionclear.window == cb.window) cb.text.clear();
        return true;
    }
    if (e.type == SelectionNotify && cb.window != 0 && e.xselection.requestor == cb.window) return true;
    if (e.type != SelectionRequest) return false;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    if (cb.window == 0 || r.owner != cb.window) return true;
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.requestor = r.requestor;
    answer.selection = r.selection;
    answer.target = r.target;
    answer.time = r.time;
    // An old requestor names no property: the target's name serves.
    const Atom property = r.property != None ? r.property : r.target;
    const Atom targets = atom(d, "TARGETS"), text = atom(d, "TEXT");
    const Atom utf8 = xs.atoms[ATOM_UTF8_STRING];
    if (r.target == targets) {
        const Atom offered[4] = {targets, utf8, XA_STRING, text};
        XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
        answer.property = property;
    } else if (r.target == utf8 || r.target == XA_STRING || r.target == text) {
        XChangeProperty(d, r.requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(cb.text.data()), static_cast<int>(cb.text.size()));
        answer.property = property;
    } else {
        answer.property = None;
    }
    XSendEvent(d, r.requestor, True, 0, reinterpret_cast<XEvent*>(&answer));
    XFlush(d);
    return true;
}

bool KZ_Window::RequestPaste() {
    XState& xs = x_state();
    Display* d = xs.display;
    const Window w = xWindow.load();
    if (!d || !w) return false;
    if (XGetSelectionOwner(d, xs.atoms[ATOM_CLIPBOARD]) == None) return false;
    XConvertSelection(d, xs.atoms[ATOM_CLIPBOARD], xs.atoms[ATOM_UTF8_STRING], xs.atoms[ATOM_OUR_CLIPBOARD], w,
                      CurrentTime);
    XFlush(d);
    return true;
}

int KZ_Window::ReadPastedText(CodePoints& text, int64_t limit, int64_t position) {
    XState& xs = x_state();
    Display* d = xs.display;
    const Window own = xWindow.load();
    if (!d || !own) return 0;
    const Atom property = xs.atoms[ATOM_OUR_CLIPBOARD];
    const Atom incr = atom(d, "INCR");
    // The type and the size of what the property holds, without reading it.
    auto probe = [&](Window w, unsigned long& remaining, bool& tooLarge) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned char* data = nullptr;
        remaining = 0;
        XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format, &items, &remaining, &data);
        if (data) XFree(data);
        tooLarge = type == incr;
    };
    unsigned long remaining = 0;
    bool tooLarge = false;
    Window from = own;
    probe(own, remaining, tooLarge);
    if (!tooLarge && remaining == 0 && clipboard().window != 0) {
        from = clipboard().window;
        probe(from, remaining, tooLarge);
    }
    if (tooLarge) {
        std::fputs("Clipboard too large and INCR mechanism not implemented\n", stderr);
        XDeleteProperty(d, own, property);
        return 0;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, from, property, 0, static_cast<long>((remaining + 3) / 4), False, AnyPropertyType, &type,
                       &format, &items, &left, &data);
    int inserted = 0;
    if (data && format == 8 && position < limit)
        inserted = insert_pasted_text(text, code_points_of_utf8(data, items), limit, position);
    if (data) XFree(data);
    XDeleteProperty(d, own, property);
    return inserted;
}

void KZ_Window::CopyToClipboard(const CodePoints& text) { copy_to_x_clipboard(text); }
