#pragma once
// The interface override file ".kz.gui_override": one line per parameter, the identifier as a
// decimal number at the start, then the words "hide" (not shown in any interface) and/or
// "block" (shown but not changeable). A line with neither word makes the parameter shown and
// changeable again; a later line for the same identifier wins.
#include <cstdint>
#include <string>

constexpr const char* kGuiOverrideFile = ".kz.gui_override";

// Where the override lines go: the parameter set, or a stand-in in tests.
class GuiOverrideTarget {
public:
    virtual ~GuiOverrideTarget() = default;
    // False when no parameter has the identifier.
    virtual bool SetOverride(int32_t id, bool mayBeShown, bool editable) = 0;
};

// One line (without its line end): true with the identifier and the two words when the line
// starts with an identifier of 1 or more.
bool parse_gui_override_line(const std::string& line, int32_t* id, bool* hidden, bool* blocked);

// Applies every line of the file at path; a missing file applies nothing. Lines are read
// whole, however long. Returns the number of lines applied.
int apply_gui_override_file(const char* path, GuiOverrideTarget& target);
