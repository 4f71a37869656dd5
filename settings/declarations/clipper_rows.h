#pragma once
// The bass, highs and clipping builder's section tables, in the order the builder declares them.
#include "settings/declarations/section_rows.h"

// The advanced clipper's main page: its enable switch, bound to the engine's loudness switch.
extern const SectionTable kAdvancedClipperTable;
