/*
 * Turns a message number into the spelling of its enumerator. The switch returns string literals,
 * so nothing is allocated and a returned name stays valid for the whole run.
 */
#include "gui/widgets/gui_message.h"

// Takes a plain int, so a number outside GuiMessage can be passed too. A new enumerator needs its
// own case here, because the default branch would otherwise quietly give null for it.
const char* gui_message_name(int message) {
    switch (message) {
        case MSG_POINTER_MOVE: return "MSG_POINTER_MOVE";
        case MSG_SCROLL: return "MSG_SCROLL";
        case MSG_LEFT_DOWN: return "MSG_LEFT_DOWN";
        case MSG_LEFT_UP: return "MSG_LEFT_UP";
        case MSG_ACTIVATE: return "MSG_ACTIVATE";
        case MSG_LEFT_DRAG: return "MSG_LEFT_DRAG";
        case MSG_LONG_PRESS: return "MSG_LONG_PRESS";
        case MSG_RIGHT_DOWN: return "MSG_RIGHT_DOWN";
        case MSG_RIGHT_UP: return "MSG_RIGHT_UP";
        case MSG_RIGHT_DRAG: return "MSG_RIGHT_DRAG";
        case MSG_MIDDLE_DOWN: return "MSG_MIDDLE_DOWN";
        case MSG_MIDDLE_UP: return "MSG_MIDDLE_UP";
        case MSG_MIDDLE_DRAG: return "MSG_MIDDLE_DRAG";
        case MSG_PAN_START: return "MSG_PAN_START";
        case MSG_PAN_END: return "MSG_PAN_END";
        case MSG_PAN_MOVE: return "MSG_PAN_MOVE";
        case MSG_ALT_DOWN: return "MSG_ALT_DOWN";
        case MSG_CTRL_DOWN: return "MSG_CTRL_DOWN";
        case MSG_SELECT_ALL: return "MSG_SELECT_ALL";
        case MSG_COPY: return "MSG_COPY";
        case MSG_CUT: return "MSG_CUT";
        case MSG_PASTE: return "MSG_PASTE";
        case MSG_CTRL_ALT_S: return "MSG_CTRL_ALT_S";
        case MSG_ESCAPE: return "MSG_ESCAPE";
        case MSG_MULTI_KEY: return "MSG_MULTI_KEY";
        case MSG_RETURN: return "MSG_RETURN";
        case MSG_BACKSPACE: return "MSG_BACKSPACE";
        case MSG_DELETE: return "MSG_DELETE";
        case MSG_HOME: return "MSG_HOME";
        case MSG_END: return "MSG_END";
        case MSG_PASTE_READY: return "MSG_PASTE_READY";
        case MSG_CHARACTER: return "MSG_CHARACTER";
        case MSG_KEY_LEFT: return "MSG_KEY_LEFT";
        case MSG_KEY_RIGHT: return "MSG_KEY_RIGHT";
        case MSG_KEY_UP: return "MSG_KEY_UP";
        case MSG_KEY_DOWN: return "MSG_KEY_DOWN";
        case MSG_CTRL_D: return "MSG_CTRL_D";
        // Reached by the gaps in the numbering, such as 9 or 22, by negative numbers and by those
        // from 52 up. A caller must test for null before printing the result.
        default: return nullptr;
    }
}
