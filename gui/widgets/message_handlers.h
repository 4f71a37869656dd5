#pragma once
// The two tables a box creates on first use: its message handlers with their presence mask and
// cursor shape, and its context-menu actions with the right-press handler that opens the menu.
#include <cstdint>

#include "gui/widgets/box.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/gui_message.h"

class ContextMenu;

struct MessageHandlerMap {
    // Stores the handler for the message (replacing an earlier one) and sets its bit; whether the
    // bit was clear before. Messages outside 0..51 are refused.
    bool Insert(int message, ControlFunctionBase* handler);
    ControlFunctionBase* Find(int message) const;
    bool Has(int message) const { return message >= 0 && message < kGuiMessageCount && ((mask >> message) & 1); }

    ControlFunctionBase* entries[kGuiMessageCount] = {};  // not owned
    uint64_t mask = 0;
    int32_t cursorShape = 0;  // index into the window's cursor table
};

struct ContextActionTable {
    explicit ContextActionTable(Box* box) : rightPress(box, &Box::OpenContextMenu) {}

    struct Entry {
        ControlFunctionBase* action = nullptr;
        const ContextLabel* label = nullptr;
        const ContextAvailability* availability = nullptr;
    };

    bool installed = false;
    // The menu the box registered with; it forgets the box when the box goes, and clears this
    // link when it goes first.
    ContextMenu* menu = nullptr;
    ControlFunctionW<Box> rightPress;
    Entry entries[kContextActionKinds];  // none of the pointers is owned
};
