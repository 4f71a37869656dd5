#pragma once
// The old ten-band multiband compressor (two deprecated pages inside the first compressor's
// section) and the second multiband compressor's section table.
#include <cstdint>

#include "settings/declarations/section_rows.h"

class Param;

extern const SectionTable kOldMultibandTable;
extern const SectionTable kMultiband2Table;

// The start of an old band's clip position: the engine value, or 20 (clipping off) when an item
// registered earlier under the same identifier holds a negative value.
float old_clip_start(const Param* earlier, float engineValue);

// A row of the second compressor made from a row of the first: class, names, labels, class values,
// flags and deprecation stay; identifier, key, engine field, section switch and every condition and
// hook are its own (id, key; the rest cleared for the row's own columns to set).
SectionRow multiband2_mirror(const SectionRow& base, int32_t id, const char* key);

// Every row of the second compressor that is made from a row of the first, with that row.
struct MirroredRow {
    const SectionRow* row;
    const SectionRow* base;
};
struct MirroredRows {
    const MirroredRow* pairs;
    int count;
};
MirroredRows multiband2_mirrored_rows();
