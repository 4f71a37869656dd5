#pragma once
// TextEntryField, as far as the window uses it: the editing field keeps the window's
// editingField while it shows a caret.
#include <cstdint>

#include "gui/widgets/box.h"

class TextEntryField : public Box {
public:
    bool HasCaret() const { return caretIndex >= 0; }

    int32_t caretIndex = -1;  // -1: no caret
};
