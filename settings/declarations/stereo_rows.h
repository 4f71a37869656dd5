#pragma once
// The stereo pages' room information line of the L-R reverb.
#include <cstddef>

// The reverb's room text: "Room, X x Y x Z meters" (type 0) or "Plate, X x Y meters" (type 1),
// sizes with one decimal in the "C" locale; any other type gives "Error". The text is cut to
// fit `size` bytes with its terminator (the display holds 63 characters and the terminator).
void reverb_room_text(char* out, size_t size, int type, float x, float y, float z);
