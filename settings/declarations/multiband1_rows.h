#pragma once
// The first multiband compressor's section table (its section page and level-3 pages).
#include "settings/declarations/section_rows.h"

extern const SectionTable kMultiband1Table;

// A band's drop speedup from its dynamic adjustment, maximum slowdown and relative speedup.
float drop_speedup_factor(float adjustment, float slowdown, float speedup);
