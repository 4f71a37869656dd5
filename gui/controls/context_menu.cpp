#include "gui/controls/context_menu.h"

void ContextMenu::SetItemWidth(int, Box*, int32_t) {}
