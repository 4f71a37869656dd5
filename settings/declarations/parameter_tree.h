#pragma once
// The root of the parameter tree: the section builders in their fixed order, the end markers
// that bound the save scopes, and the mapping from preset-section codes to scopes.
#include <cstdint>

#include "settings/declarations/section_rows.h"

class ParSet;
struct ParamNames;

// The start-up conditions the application settles before any instance is built; the tree of a
// new instance takes a copy.
void set_startup_flags(const StartupFlags& flags);
StartupFlags startup_flags();

// Declares the whole tree into an empty registry that has its engine attached, and records
// the autosave scope end. Runs once per registry.
void build_parameter_tree(ParSet& set);

// The section builders; each declares its table into the registry, advancing the index. The
// cursor and the rights tables are not read (the passes share the signature).
using SectionBuilder = void (*)(ParSet& set, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,
                                const int32_t* viewRights, const int32_t* changeRights);
void build_params_overview(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*);
void build_params_configuration(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*);
void build_params_io(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*);
void build_params_microphone(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*);
void build_params_input_cleaning(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*);
void build_params_processing(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*);
void build_params_bass_highs_clipping(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*,
                                      const int32_t*);
void build_params_fm(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*);

// A builder that declares one table (Category: as declare_section_table's, below).
template <const SectionTable& Table, int32_t Category = 0>
void build_section_table(ParSet& set, uint32_t& index, void*&, ParamNames& group, int32_t&, const int32_t*,
                         const int32_t*);

// The builders the root calls, in order; tests replace one to declare a table of their own.
struct TreeBuilders {
    SectionBuilder overview = build_params_overview;
    SectionBuilder configuration = build_params_configuration;
    SectionBuilder io = build_params_io;
    SectionBuilder microphone = build_params_microphone;
    SectionBuilder inputCleaning = build_params_input_cleaning;
    SectionBuilder processing = build_params_processing;
    SectionBuilder bassHighsClipping = build_params_bass_highs_clipping;
    SectionBuilder fm = build_params_fm;
};
void build_parameter_tree(ParSet& set, const TreeBuilders& builders);

// The scope of a preset-section code: 0 and unknown codes give -1, codes 1 to 24 their
// scope or page, any other code above 10000 is an identifier and is returned unchanged.
int32_t preset_section_to_id(int32_t code);

// ParSet::DeclareSection, reached without this header depending on the registry's. A category
// other than 0 is the rights category of the section's items whose rows give none (SectionSpan).
void declare_section_table(ParSet& set, const SectionTable& table, uint32_t& index, ParamNames& group,
                           int32_t category = 0);

// The rights categories of the sections whose rows name none of their own: the processing
// sections need the processing right, the FM transmitter's the FM right, and the general,
// skin and scheduler pages any right at all (a log-in); without a log-in a view sees only the
// items whose rows say so (the pages, the log-in forms, the start pages, the meters of the root).
constexpr int32_t kProcessingSectionRight = 8;
constexpr int32_t kFmSectionRight = 16;
constexpr int32_t kLoggedInSectionRight = 1024;

template <const SectionTable& Table, int32_t Category>
void build_section_table(ParSet& set, uint32_t& index, void*&, ParamNames& group, int32_t&, const int32_t*,
                         const int32_t*) {
    declare_section_table(set, Table, index, group, Category);
}
