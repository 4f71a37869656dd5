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
