#pragma once
// The processing builder's section tables, in the order the builder declares them.
#include "settings/declarations/section_rows.h"

extern const SectionTable kPhaseEffectsTable;
extern const SectionTable kBandpassEqualizerTable;
// The banded sections: the auto EQ (frequency control), the natural dynamics and the low level
// boost (the "Dynamics" page, which the natural dynamics table opens).
extern const SectionTable kAutoEqTable;
extern const SectionTable kNaturalDynamicsTable;
extern const SectionTable kLowLevelBoostTable;
// The AGC page (both AGC generations).
extern const SectionTable kAgcTable;
extern const SectionTable kLegacyAgcTable;
extern const SectionTable kPostAgcCompressorTable;
extern const SectionTable kWidebandCompressorTable;
// The stereo pages (stereo boost, image, delay, reverb and fake stereo); the builder's last.
extern const SectionTable kStereoTable;
// Every table of the processing builder, in declaration order.
extern const SectionTable* const kProcessingTables[13];
