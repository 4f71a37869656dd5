#pragma once
// Operations and predicates the section routines of the passes share.
#include <cstdint>

#include "engine/block_settings/tracked_float.h"

class Param;


// Stores x and counts the change unless x equals the stored value or either is NaN; true when
// it stored.
bool set_float_if_changed(TrackedFloat& record, float x);

// The current value of a switch (false for anything else, and for a missing item).
bool get_current_bool_value(Param* item);
// X is on: shown as in force and its current value is true; a missing item is off.
bool is_on(Param* item);
// Current values of float and integer-valued items; 0 for a missing item.
float get_current_float_value(Param* item);
int64_t get_current_int_value(Param* item);
// Below the floor: the current value of the item, or of the last display its source links
// lead to, is at most 0.0025025 or not a number; a missing item counts as below.
bool is_level_below_floor(Param* item);
// A frequency in Hz as a whole number: + 0.5, truncated; NaN and negatives give 0, and it is
// kept within an int.
int frequency_to_hz(float v);
