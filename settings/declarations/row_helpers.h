#pragma once
// Pieces the processing builder's section tables share: section records, lookups of items
// declared earlier, the deprecation mark, the switch between a hand-drawn curve and its
// parametric bands, and the change report of a curve's shaping settings.
#include <cstdint>
#include <initializer_list>

#include "params/param_records.h"

class Param;
class PFloat;
struct MultibandSection;
class ParSet;
struct EnumOption;

ParamNames section_record(const char* name, const char* alternative = nullptr);

// Lookups of items declared earlier; a missing one counts as off and not permitted.
bool current_on(ParSet& set, int32_t id);
int64_t current_int(ParSet& set, int32_t id);
float current_float(ParSet& set, int32_t id);
bool permitted_and_on(ParSet& set, int32_t id);
// A band's density display factor (density) or band-mix display factor, which the section's block
// computes and keeps current; 1 without a section or outside its bands.
float band_display_factor(const MultibandSection* section, int k, bool density);
// A coupling matrix row that the section's block computed, copied into the row's cells (item
// firstCell + 10 r + k for column k): value and factory default, as an engine refresh (the cells
// keep no operator's change mark).
void take_matrix_row(ParSet& set, const MultibandSection& section, int r, int32_t firstCell);
// A number item declared earlier; null when there is none.
PFloat* find_declared_float(ParSet& set, int32_t id);

// The list that chooses between drawing a curve by hand (0) and its parametric bands (1).
extern const EnumOption kParametricOptions[2];
// A banded section's band counts, 1 to 9.
extern const EnumOption kBandCountOptions[9];
// The band compressors' level detection types (the same values and texts in every section).
extern const EnumOption kDetectionTypes[7];
// The same values and settings texts labelled for the digital (old) engine.
extern const EnumOption kDigitalDetectionTypes[7];

// After the list that chooses between drawing a curve by hand and its parametric bands: the
// hand-drawn curve counts in files and presets only while the parametric bands are not in force
// (the list permitted and at 1).
void include_curve_unless_parametric(ParSet& set, Param& list, int32_t curve);

// The change report after the last setting that shapes a curve: the scope-30 changed flags of
// the curve and of every listed item are taken (bandBases: bands items from each base); when
// any was set, the curve is marked changed for every view and refresh becomes 2.
void report_curve_changes(ParSet& set, int32_t curve, std::initializer_list<int32_t> ids,
                          std::initializer_list<int32_t> bandBases, int bands, int32_t& refresh);
