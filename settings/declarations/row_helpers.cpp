/*
 * Gives section tables their shared lookups, option lists and two curve rules. The lookups pass
 * the result of FindDeclared straight to a getter, while the functions that write to an item test
 * it for null first and skip it. Items are reached by number, often as a base plus a band index,
 * so identifiers must stay evenly spaced. The matrix copy and the curve report meet in the
 * scope-30 changed flag: the first clears it after an engine write, the second collects it.
 */
#include "settings/declarations/row_helpers.h"

#include "dsp/multiband/multiband_section.h"
#include "engine/instance/common.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

ParamNames section_record(const char* name, const char* alternative) {
    ParamNames n;
    make_param_names(n, name, alternative);
    return n;
}

bool current_on(ParSet& set, int32_t id) { return get_current_bool_value(set.FindDeclared(id)); }
int64_t current_int(ParSet& set, int32_t id) { return get_current_int_value(set.FindDeclared(id)); }
float current_float(ParSet& set, int32_t id) { return get_current_float_value(set.FindDeclared(id)); }
bool permitted_and_on(ParSet& set, int32_t id) { return is_on(set.FindDeclared(id)); }

void take_matrix_row(ParSet& set, const MultibandSection& section, int r, int32_t firstCell) {
    for (int k = 0; k < MultibandSection::kBands; ++k) {
        // Rows lie 10 identifiers apart: with firstCell 1000, row 2 and column 3 is item 1023.
        // More than 10 bands would run into the next row's cells.
        PFloat* cell = find_declared_float(set, firstCell + 10 * r + k);
        if (!cell) continue;
        const float v = section.MatrixCell(r, k);
        cell->SetValue(v);
        cell->SetFactoryDefault(v);
        // Comes after both setters, so that a mark they leave is taken here and the engine's own
        // write does not count as an edit.
        cell->TakeChanged(30);
    }
}

float band_display_factor(const MultibandSection* section, int k, bool density) {
    // The range test must precede the array access below; 1 leaves a multiplied value unchanged.
    if (!section || k < 0 || k >= MultibandSection::kBands) return 1.0f;
    // The block writes them every block while a builder or pass reads them.
    return PublishedAccess::Load(density ? section->tiltGainA[k] : section->tiltGainB[k]);
}

PFloat* find_declared_float(ParSet& set, int32_t id) {
    Param* p = set.FindDeclared(id);
    // An item of another class also yields null, so callers need only one test.
    return p ? dynamic_cast<PFloat*>(p) : nullptr;
}

const EnumOption kParametricOptions[2] = {{0, "0", "Draw by hand"}, {1, "1", "Use parametric settings"}};
const EnumOption kBandCountOptions[9] = {{1, "1", "1"}, {2, "2", "2"}, {3, "3", "3"}, {4, "4", "4"}, {5, "5", "5"},
                                  {6, "6", "6"}, {7, "7", "7"}, {8, "8", "8"}, {9, "9", "9"}};
// The number identifies the choice, not its position: value 1 stands last. Numbers and middle
// texts must stay equal to those in kDigitalDetectionTypes; only the labels differ.
const EnumOption kDetectionTypes[7] = {{0, "Peak", "Peak"},
                                      {9, "Symmetrical RMS", "Symmetric RMS"},
                                      {10, "Symmetrical peak", "Symmetric Peak"},
                                      {5, "RMS (real RMS)", "  RMS (deprecated)"},
                                      {6, "RMS (real RMS white noise compensated)",
                                       "  RMS (deprecated, +1.75 dB, white noise matches Averaging)"},
                                      {4, "RMS (improved)", "  Averaging (deprecated, compatibility)"},
                                      {1, "RMS", "  Averaging (deprecated, compatibility +2.3 dB)"}};
const EnumOption kDigitalDetectionTypes[7] = {
    {0, "Peak", "Peak"},
    {9, "Symmetrical RMS", "RMS         (Symmetrical RMS in Analog mode)"},
    {10, "Symmetrical peak", "Peak        (Symmetric Peak in Analog mode)"},
    {5, "RMS (real RMS)", "Peak        (RMS in Analog mode)"},
    {6, "RMS (real RMS white noise compensated)",
     "Peak        (RMS +1.75 dB, white noise matches Averaging in Analog mode)"},
    {4, "RMS (improved)", "RMS         (Averaging in Analog mode)"},
    {1, "RMS", "RMS (compatibility +2.3 dB) (Averaging +2.3 dB in Analog mode)"}};

void include_curve_unless_parametric(ParSet& set, Param& list, int32_t curve) {
    // A disabled list at 1 still leaves the hand-drawn curve included.
    const bool parametric = list.enabled.load() && get_current_int_value(&list) == 1;
    if (Param* c = set.FindDeclared(curve)) c->SetIncluded(!parametric);
}

void report_curve_changes(ParSet& set, int32_t curve, std::initializer_list<int32_t> ids,
                          std::initializer_list<int32_t> bandBases, int bands, int32_t& refresh) {
    bool changed = false;
    const auto take = [&](int32_t id) {
        // TakeChanged stands left of || so that it runs for each item. The other way round, the
        // first hit would skip the rest and leave their flags to trigger another report later.
        if (Param* p = set.FindDeclared(id)) changed = p->TakeChanged(30) || changed;
    };
    take(curve);
    for (int32_t id : ids) take(id);
    // With base 100 and 3 bands this takes 100, 101 and 102.
    for (int n = 0; n < bands; ++n)
        for (int32_t base : bandBases) take(base + n);
    // Leaves refresh as the caller set it.
    if (!changed) return;
    refresh = 2;
    if (Param* c = set.FindDeclared(curve)) c->MarkAllChanged();
}
