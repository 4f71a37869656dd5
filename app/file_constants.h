#pragma once
// Constant objects that the widget layer reads, set up before main: the unset point and its
// copies, the pointer-tracking state of the base widget, and the fixed texts that the controls
// draw, as code-point texts (Unicode code points decoded from UTF-8, the form in which the
// widget layer draws text).
#include <cstdint>
#include <string>
#include <string_view>

class Box;

// A point or size in widget coordinates.
struct UnsetPoint {
    int64_t x;
    int64_t y;
    bool operator==(const UnsetPoint&) const = default;
};

// -1000 marks a point or size that has not been given.
constexpr int64_t kUnsetCoordinate = -1000;
constexpr UnsetPoint kUnsetPoint{kUnsetCoordinate, kUnsetCoordinate};

// Copies of the unset point kept by the option lists, trees and caret navigation, and by the
// drawing layer's empty rectangle.
extern const UnsetPoint option_list_unset_point;
extern const UnsetPoint option_list_scroll_unset_point;
extern const UnsetPoint tree_unset_point;
extern const UnsetPoint caret_unset_point;
extern const UnsetPoint drawing_unset_point;

// Pointer handling of the base widget; the only one of these objects that changes after start,
// and only on the window's thread.
struct PointerTrackingState {
    int64_t last_press_time_ns = 0;   // raw monotonic clock
    int64_t last_move_time_ns = 0;    // raw monotonic clock
    Box* widgets[4] = {nullptr, nullptr, nullptr, nullptr};
    float last_x = 0.0f;
    float last_y = 0.0f;
    UnsetPoint anchor = kUnsetPoint;  // replaced by the first position seen
};
extern PointerTrackingState pointer_tracking;

// UTF-8 to code points; a byte that does not start a valid sequence becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view utf8);

const std::u32string& previous_page_tip();        // "Previous page (Alt + Left)"
const std::u32string& next_page_tip();            // "Next page (Alt + Right)"
const std::u32string& ellipsis_text();            // "..."
const std::u32string& dropdown_empty_entry_text();     // "-- nothing entered --"
const std::u32string& option_list_empty_entry_text();  // "-- nothing entered --"
