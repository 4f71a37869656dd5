#pragma once
// Calls after construction that the overview and configuration rows name beside their posts:
// translation, reset mode, optional presence in presets, masked texts, the text an item mirrors,
// a switch or heading shown inverted, and the changed mark taken right away.
#include <cstdint>

class Param;
class ParSet;

enum DeclareMark : uint32_t {
    kMarkNotTranslated = 1u << 0,     // labels kept as declared, not indexed by the search
    kMarkResetNever = 1u << 1,        // reset mode 0: no reset touches it
    kMarkOptionalInPresets = 1u << 2, // written to a preset only when optional items are asked for
    kMarkMasked = 1u << 3,            // a text shown as a row of "*", its own changed flag cleared
    kMarkNotSaved = 1u << 4,
    kMarkNotIncluded = 1u << 5,
    kMarkInverted = 1u << 6,          // a switch shown inverted
    kMarkTakeChanged = 1u << 7,       // the value-changed flag read and cleared
    kMarkDisabled = 1u << 8,
};

void apply_declare_marks(Param& item, uint32_t marks);
// The text item is cleared whenever the text of the item `source` is set, and hashes its typed
// text together with it (a password and its user name).
void mirror_text_of(ParSet& set, Param& item, int32_t source);
