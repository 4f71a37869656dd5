#pragma once
// The window's one context menu, as far as boxes register their actions with it.
#include <cstdint>

class Box;

class ContextMenu {
public:
    // Widens the entry of the kind to at least characters and records box as one that offers it.
    void SetItemWidth(int kind, Box* box, int32_t characters);
};
