#pragma once
// The FM builder's section tables.
#include "settings/declarations/section_rows.h"

// The broadcasting and FM transmitter pages with the transmitter's switches and levels: FM on,
// pre-emphasis and its time constant, the stereo encoder with its pilot level and the RDS
// encoder with its level.
extern const SectionTable kFmTable;
