#pragma once
// WidgetOptions: what the layout reader hands through the widget factory to a control beside
// its parameter: where floating parts go, whether the control is drawn compact, its style
// variant and the second parameter it watches.
#include <cstdint>

class Box;
class Param;

struct WidgetOptions {
    Box* floaterHost = nullptr;  // the interface's layer of floating parts; not owned
    uint8_t compact = 0;
    int16_t styleVariant = 0;    // 0 to 4
    Param* secondary = nullptr;  // not owned
};

// An icon of the layout document: the font slot, whether one was asked for, and the glyphs of
// its two states (-1: none).
struct IconSpec {
    int32_t fontSlot = 14;
    bool hasIcon = false;
    int32_t firstGlyph = -1;
    int32_t secondGlyph = -1;
};

// A page's "navigationOptions": its icon, whether its title shows as text, and the top bar it is
// placed in (0 inherit, 1 none, 2 left, 3 right).
struct NavigationOptions {
    IconSpec icon;
    bool renderAsText = true;
    int32_t topBarPlacement = 0;
};
