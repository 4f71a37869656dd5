#pragma once
// The processing builder's section tables, in the order the builder declares them.
#include "settings/declarations/section_rows.h"

extern const SectionTable kPhaseEffectsTable;
extern const SectionTable kBandpassEqualizerTable;
extern const SectionTable kWidebandCompressorTable;
// Every table of the processing builder, in declaration order.
extern const SectionTable* const kProcessingTables[3];
