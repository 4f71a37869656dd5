#pragma once
// Numbers of the display read-outs, written in the "C" form whatever the process locale (a '.'
// before the decimals), into fixed buffers that are always terminated.
#include <cstddef>

namespace readout_text {

// value with the given count of decimals (0 to 9); with plusSign a '+' before values that are
// not negative (a negative value that rounds to 0 keeps its '-', as printf's "%+.1f" does).
// Returns the length written (the text is cut to size - 1 characters).
size_t fixed(char* out, size_t size, double value, int decimals, bool plusSign = false);

// prefix, the number and suffix, cut to size - 1 characters.
size_t compose(char* out, size_t size, const char* prefix, double value, int decimals, bool plusSign,
               const char* suffix);

// Checks a text as UTF-8 and copies it with each byte that does not belong to a well-formed
// sequence (stray continuation bytes, overlong forms, surrogates, code points above U+10FFFF,
// sequences cut short) replaced by U+FFFD; cut to size - 1 bytes at a character boundary.
size_t sanitize_utf8(char* out, size_t size, const char* text);

}  // namespace readout_text
