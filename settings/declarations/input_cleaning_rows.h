#pragma once
// The input-cleaning builder's rows: the home banners, the repair overview and its scope markers,
// the repair blocks' pages (dehummer, zivirazid, dequantizer, dadiruzadud, DeReverb, noise gate,
// FM hiss, phase issues), the end of the repair scope and the start of the processing scope, the
// amplifiers, Quick adjust, the loudness meters, the overview headings and speech detection.
#include "settings/declarations/section_rows.h"

extern const SectionTable kInputCleaningTable;
