#pragma once
// The first multiband compressor's section table (its section page and level-3 pages).
#include <cstdint>

#include "settings/declarations/section_rows.h"

extern const SectionTable kMultiband1Table;

// A band's drop speedup from its dynamic adjustment, maximum slowdown and relative speedup.
float drop_speedup_factor(float adjustment, float slowdown, float speedup);

// The row of the first compressor's table (a family member for band items) whose first item has
// the identifier id; null when there is none. The second compressor's rows are made from these.
const SectionRow* multiband1_row(int32_t id);
