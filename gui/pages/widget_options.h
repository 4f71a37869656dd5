#pragma once
// The two records the layout reader hands through the widget factory with a parameter:
// - WidgetPlacement: where the widget sits and what it follows (filled by every caller, read and
//   partly written by the factory).
// - WidgetOptions: the layout's "widgetOptions" object (icons, flat buttons, mono meters).
#include <cstdint>

class Box;
class Param;

struct WidgetPlacement {
    Box* popupHost = nullptr;  // the layer in which the widget opens floating lists; not owned
    bool vertical = false;     // meters upright, the band-pass read-out in its vertical form
    bool noLabel = false;      // no name label of its own (a column header names it)
    // 0 pages and the main column, 1 the mini info box, 2 the top bar, 3 and 4 page titles.
    int16_t placement = 0;
    Param* watched = nullptr;  // a second parameter the widget follows; not owned
    float stretch = -1.0f;     // the widget's weight; -1: the default of its type
};

// An icon of the layout document: the font slot, whether one was asked for, and the glyphs of
// its two states (-1: none).
struct IconSpec {
    int32_t fontSlot = 14;
    bool hasIcon = false;
    int32_t firstGlyph = -1;
    int32_t secondGlyph = -1;
};

struct WidgetOptions {
    IconSpec iconSpec;
    int32_t sizePolicy = 0;  // 0 not given, 1 "fixed", 2 any other text
    bool mono = false;       // a two-channel meter shows one bar
    bool flat = false;       // a button is drawn flat
};

// A page's "navigationOptions": its icon, whether its title shows as text, and the top bar it is
// placed in (0 inherit, 1 none, 2 left, 3 right).
struct NavigationOptions {
    IconSpec icon;
    bool renderAsText = true;
    int32_t topBarPlacement = 0;
};
