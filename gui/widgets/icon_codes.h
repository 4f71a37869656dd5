#pragma once
// Code points of the icon glyphs that the widgets draw themselves (the layout documents name
// theirs through the icon name table). All of them lie in the solid icon face; the check-box
// squares are also in the regular face.
#include <cstdint>

constexpr int32_t ICON_SQUARE = 0xF0C8;          // check box, unchecked
constexpr int32_t ICON_SQUARE_CHECK = 0xF14A;    // check box, checked
constexpr int32_t ICON_SQUARE_MINUS = 0xF146;    // check box, partly checked
constexpr int32_t ICON_POWER_OFF = 0xF011;       // power switch; also the glyph that sizes title bars
constexpr int32_t ICON_CIRCLE_XMARK = 0xF057;    // status lamp, false
constexpr int32_t ICON_CIRCLE_CHECK = 0xF058;    // status lamp, true
constexpr int32_t ICON_CHEVRON_DOWN = 0xF078;    // tree row, expanded
constexpr int32_t ICON_CHEVRON_RIGHT = 0xF054;   // tree row, collapsed
constexpr int32_t ICON_CHEVRON_UP = 0xF077;
constexpr int32_t ICON_CARET_UP = 0xF0D8;
constexpr int32_t ICON_ROTATE_LEFT = 0xF0E2;     // reset; check box, checked in the other look
constexpr int32_t ICON_PEN = 0xF304;             // type a value
constexpr int32_t ICON_PASTE = 0xF0EA;
constexpr int32_t ICON_COPY = 0xF0C5;
constexpr int32_t ICON_CIRCLE_QUESTION = 0xF059; // what is this?
constexpr int32_t ICON_XMARK = 0xF00D;           // keypad cancel
constexpr int32_t ICON_DELETE_LEFT = 0xF55A;     // keypad backspace
constexpr int32_t ICON_CHECK = 0xF00C;           // keypad accept
constexpr int32_t ICON_MINUS = 0xF068;           // slider minus button
constexpr int32_t ICON_PLUS = 0x2B;              // slider plus button
constexpr int32_t ICON_ERASER = 0xF12D;

// All of the above, for walks over them.
inline constexpr int32_t kWidgetIconCodes[] = {
    ICON_SQUARE, ICON_SQUARE_CHECK, ICON_SQUARE_MINUS, ICON_POWER_OFF, ICON_CIRCLE_XMARK, ICON_CIRCLE_CHECK,
    ICON_CHEVRON_DOWN, ICON_CHEVRON_RIGHT, ICON_CHEVRON_UP, ICON_CARET_UP, ICON_ROTATE_LEFT, ICON_PEN,
    ICON_PASTE, ICON_COPY, ICON_CIRCLE_QUESTION, ICON_XMARK, ICON_DELETE_LEFT, ICON_CHECK, ICON_MINUS,
    ICON_PLUS, ICON_ERASER,
};
