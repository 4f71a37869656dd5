#pragma once
// The processing builder's section tables, in the order the builder declares them.
#include "settings/declarations/section_rows.h"

extern const SectionTable kPhaseEffectsTable;
