#pragma once
// The fixed widget constructor library that opens the classic pages' widget script; it ends by
// opening the block that the generated constructor calls fill.
extern const char* const kWidgetLibraryText;
