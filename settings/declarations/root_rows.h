#pragma once
// The root's own items: preset buttons and links, the meter bar, popups and messages.
#include "settings/declarations/section_rows.h"

extern const SectionTable kRootTable;
