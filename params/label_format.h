#pragma once
// printf-style formatting of label formats without trusting the format: each conversion
// takes the next argument of its own kind (integer conversions and %c the next integer,
// floating conversions the next floating value, %s the next text), so a label or a
// translation whose conversions do not match what the class passes prints zeros or empty
// texts instead of reading arguments that were never passed. %n and %p print nothing.
#include <cstddef>
#include <initializer_list>

struct LabelArgs {
    std::initializer_list<long long> ints = {};
    std::initializer_list<double> floats = {};
    std::initializer_list<const char*> texts = {};
    // A text item's label: its value is its text, whatever conversion the label names (a label
    // "Active repair preset|%d" shows the preset's name, not a 0).
    bool textValue = false;
};

// Writes at most capacity - 1 characters and a terminator; returns the length written.
int format_label(char* out, size_t capacity, const char* format, const LabelArgs& args);
