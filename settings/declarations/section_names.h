#pragma once
// The section-name records: each names one section of the settings and preset files. The
// builders copy one into their current record before they declare a group of items; the
// written title is the record's second name when it has one, else its first. Several
// records share a title, and their items share one file section.
#include "params/param_records.h"

constexpr int kSectionNameCount = 87;

// Fills the records once, in their fixed order (later calls do nothing).
void build_section_names();

// The record at the index (0 .. kSectionNameCount - 1).
const ParamNames& section_names(int index);
// The title the record's items are written under.
const char* section_title(int index);
// The index of the record with these names (second may be null: a record without one);
// -1 when none has them.
int find_section_names(const char* first, const char* second);
