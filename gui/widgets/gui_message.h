#pragma once
// The numbers of the input messages that the window sends into the box tree. Numbers 9, 13,
// 20 and 39 are never sent; the window layer never sends the pan messages; widgets send
// MSG_ACTIVATE to themselves.
enum GuiMessage : int {
    MSG_POINTER_MOVE = 0,  // pointer moved with no button held
    MSG_SCROLL = 1,        // wheel, through Box::DispatchScroll
    MSG_LEFT_DOWN = 2,
    MSG_LEFT_UP = 3,
    MSG_ACTIVATE = 4,
    MSG_LEFT_DRAG = 5,    // pointer moved with button 1 held
    MSG_LONG_PRESS = 6,   // button 1 held 1000 ms without moving
    MSG_RIGHT_DOWN = 7,
    MSG_RIGHT_UP = 8,
    MSG_RIGHT_DRAG = 10,
    MSG_MIDDLE_DOWN = 11,
    MSG_MIDDLE_UP = 12,
    MSG_MIDDLE_DRAG = 14,
    MSG_PAN_START = 15,
    MSG_PAN_END = 16,
    MSG_PAN_MOVE = 17,
    MSG_ALT_DOWN = 18,   // first Alt key pressed
    MSG_CTRL_DOWN = 21,  // first Control key pressed
    MSG_SELECT_ALL = 23,
    MSG_COPY = 24,
    MSG_CUT = 25,
    MSG_PASTE = 26,
    MSG_CTRL_ALT_S = 29,
    MSG_ESCAPE = 32,     // also sent by the toolkit to close popups
    MSG_MULTI_KEY = 33,  // the Compose key
    MSG_RETURN = 34,
    MSG_BACKSPACE = 35,
    MSG_DELETE = 36,
    MSG_HOME = 37,
    MSG_END = 38,
    MSG_PASTE_READY = 40,  // the requested clipboard data has arrived
    MSG_CHARACTER = 41,    // a printable key without Control (the code point in typedCharacter)
    MSG_KEY_LEFT = 42,
    MSG_KEY_RIGHT = 43,
    MSG_KEY_UP = 44,
    MSG_KEY_DOWN = 45,
    MSG_CTRL_D = 51,
};
constexpr int kGuiMessageCount = 52;  // 0 to 51

// "MSG_LEFT_DOWN" and the like; null for a number with no name.
const char* gui_message_name(int message);

// Routing classes: a broadcast message is offered to every child whatever the results, and a box
// asked to handle it may become the hovered box; a stop-first message (drags, long press, and
// every message from 18 up) ends at the first child that reports it handled.
constexpr bool is_broadcast_message(int m) {
    return m >= 0 && m <= 17 && m != MSG_LEFT_DRAG && m != MSG_LONG_PRESS && m != MSG_RIGHT_DRAG &&
           m != MSG_MIDDLE_DRAG;
}
constexpr bool is_hover_taking_message(int m) { return is_broadcast_message(m); }
