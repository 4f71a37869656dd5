/*
 * Declares the whole parameter tree into a registry by calling one builder per section in a fixed
 * order, each advancing the shared index and passing on the current section record. The builders
 * hand tables of rows to ParSet::DeclareSection; marker rows after the audio sections and after
 * the FM section close the save scopes. The root then adds two shared items, declares the root
 * table and stores the block placements. Two smaller services stand beside it: start-up flags kept
 * under a mutex, to be set before an instance copies them, and a lookup from preset-section codes
 * to scope identifiers.
 */
#include "settings/declarations/parameter_tree.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/clipper_rows.h"
#include "settings/declarations/configuration_rows.h"
#include "settings/declarations/fm_rows.h"
#include "settings/declarations/input_cleaning_rows.h"
#include "settings/declarations/io_rows.h"
#include "settings/declarations/microphone_rows.h"
#include "settings/declarations/overview_rows.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/root_rows.h"
#include "settings/declarations/row_makers.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// Guards flags_settled. Setter and getter both copy the whole structure under it, so a reader on
// another thread gets one complete set of flags and not a mix of two.
std::mutex flags_mutex;
StartupFlags flags_settled;


// Declared between the bass, highs and clipping section and the FM section, so FM items fall
// behind the audio end. The row order closes the inner scope, processing, before the outer one,
// audio.
const SectionRow kAudioEndRows[] = {
    marker_row(ID_BEGIN_PROCESSING_END, "---PROCESSING END---").post(kPostNotSaved),
    marker_row(ID_BEGIN_AUDIO_END, "---AUDIO END---").post(kPostNotSaved),
};
const SectionRow kAllSettingsEndRows[] = {
    marker_row(ID_BEGIN_AUDIOFM_END, "---AUDIO/FM END---").post(kPostNotSaved),
    marker_row(ID_BEGIN_ALLSETTINGS_END, "---ALLSETTINGS END---").post(kPostNotSaved),
};

const SectionTable kAudioEnd = section_table("audio end markers", kAudioEndRows);
const SectionTable kAllSettingsEnd = section_table("all-settings end markers", kAllSettingsEndRows);

}  // namespace

void set_startup_flags(const StartupFlags& flags) {
    std::lock_guard<std::mutex> lock(flags_mutex);
    flags_settled = flags;
}

StartupFlags startup_flags() {
    std::lock_guard<std::mutex> lock(flags_mutex);
    return flags_settled;
}

void declare_section_table(ParSet& set, const SectionTable& table, uint32_t& index, ParamNames& group,
                           int32_t category) {
    set.DeclareSection(table, index, group, false, category);
}

// The table becomes a template argument, so it has to be an object with static storage and
// linkage; a table built at run time cannot be used here and needs a hand-written builder.
#define ORLAVEX_BUILDER(name, tableName)                                                              \
    void name(ParSet& set, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,       \
              const int32_t* viewRights, const int32_t* changeRights) {                             \
        build_section_table<tableName>(set, index, cursor, group, level, viewRights, changeRights); \
    }
ORLAVEX_BUILDER(build_params_overview, kOverviewTable)
ORLAVEX_BUILDER(build_params_input_cleaning, kInputCleaningTable)
#undef ORLAVEX_BUILDER
void build_params_fm(ParSet& set, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,
                     const int32_t* viewRights, const int32_t* changeRights) {
    build_section_table<kFmTable, kFmSectionRight>(set, index, cursor, group, level, viewRights, changeRights);
}

// The bass effects first, then the limiting and clipping pages; the bass tables share the
// builder's context (the Bass EQ's band count and matt mode).
void build_params_configuration(ParSet& set, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,
                                const int32_t* viewRights, const int32_t* changeRights) {
    // The CPU and language lists are filled before the tables below are declared. The language
    // list is built just once per registry: a list that already has entries is kept, and an empty
    // folder name falls back on the current directory.
    set.BuildCpuLists();
    if (set.LanguageList().empty()) set.BuildLanguageList(set.languageFolder.empty() ? "." : set.languageFolder);
    declare_section_table(set, kGeneralTable, index, group, kLoggedInSectionRight);
    declare_section_table(set, kLoginTable, index, group);
    declare_section_table(set, kSkinTable, index, group, kLoggedInSectionRight);
    declare_section_table(set, kCpuTable, index, group);
    // The preset, threads and core choices follow the CPU preference.
    set.ApplyCpuPreferences();
    // Without a scheduler the page is left out altogether, so the index does not advance for it
    // and the items of later sections get lower positions than on a system that has one.
    if (set.startup.scheduler_available)
        declare_section_table(set, kSchedulerTable, index, group, kLoggedInSectionRight);
    // The tables above change the record through the reference, so it is set after the last of
    // them. The next builder then starts from the configuration record.
    group = configuration_section_record();
    static_cast<void>(cursor);
    static_cast<void>(level);
    static_cast<void>(viewRights);
    static_cast<void>(changeRights);
}

// Without the microphone chain (VLK or PLM mode) the builder returns at once: no item, the index
// and the section record as they were.
void build_params_microphone(ParSet& set, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,
                             const int32_t* viewRights, const int32_t* changeRights) {
    if (!microphone_chain_offered(set.startup)) return;
    build_section_table<kMicrophoneTable>(set, index, cursor, group, level, viewRights, changeRights);
    build_section_table<kMicrophoneCompressorTable>(set, index, cursor, group, level, viewRights, changeRights);
}

void build_params_processing(ParSet& set, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,
                             const int32_t* viewRights, const int32_t* changeRights) {
    // A fresh context keeps flags and counts of an earlier section from reaching these tables. It
    // is reset once, before the loop, because later tables may read what earlier ones left in it.
    set.build = BuildContext{};
    for (const SectionTable* table : kProcessingTables)
        declare_section_table(set, *table, index, group, kProcessingSectionRight);
    static_cast<void>(cursor);
    static_cast<void>(level);
    static_cast<void>(viewRights);
    static_cast<void>(changeRights);
}

// The highs effects, limiting and clipping pages follow the bass effects' tables.
void build_params_bass_highs_clipping(ParSet& set, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,
                                      const int32_t* viewRights, const int32_t* changeRights) {
    set.build = BuildContext{};
    for (const SectionTable* table : kBassEffectsTables)
        declare_section_table(set, *table, index, group, kProcessingSectionRight);
    for (const SectionTable* table : kHighsClippingTables)
        declare_section_table(set, *table, index, group, kProcessingSectionRight);
    static_cast<void>(cursor);
    static_cast<void>(level);
    static_cast<void>(viewRights);
    static_cast<void>(changeRights);
}

void build_parameter_tree(ParSet& set) { build_parameter_tree(set, TreeBuilders{}); }

void build_parameter_tree(ParSet& set, const TreeBuilders& b) {
    // A registry that already holds items or a walk record is left untouched, which makes a second
    // call do nothing instead of declaring everything twice.
    if (!set.WalkRecord().empty() || !set.Params().empty()) return;
    ParamNames group;
    make_param_names(group, "FAKE DUMMY", nullptr);
    uint32_t index = 0;
    void* cursor = nullptr;
    int32_t level = set.level;
    int32_t viewRights[kScopeCount];
    int32_t changeRights[kScopeCount];
    // The builders get pointers to these local copies, which live until this function returns; a
    // builder must not keep them.
    for (int s = 0; s < kScopeCount; ++s) {
        viewRights[s] = set.rights[s];
        changeRights[s] = set.inclusion[s];
    }
    for (SectionBuilder builder : {b.overview, b.configuration, b.io, b.microphone, b.inputCleaning, b.processing,
                                   b.bassHighsClipping})
        builder(set, index, cursor, group, level, viewRights, changeRights);
    set.DeclareSection(kAudioEnd, index, group, true);
    set.ClearTranslations();
    set.ApplyLanguage();
    b.fm(set, index, cursor, group, level, viewRights, changeRights);
    // Taken after the FM section and before the closing markers: the bound is the number of items
    // so far. With 900 items it is 900, and whatever is appended to the list later lies at or
    // beyond it.
    set.autosaveEnd = static_cast<int>(set.Params().size());
    set.DeclareSection(kAllSettingsEnd, index, group, true);
    set.ClearTranslations();
    set.ApplyLanguage();
    // The shared copy item and line break stay outside the list; the sections' rules set their
    // state as they lay out their pages (the copy item's web box is half wide, shown with the bass
    // block's third place). No view lays them out, so the several settings of one walk re-lay none.
    auto* copy = new PCopy(set.GetModel(), set.TextPool());
    copy->layoutSilent = true;
    set.Own(copy);
    set.SetSharedCopy(copy);
    ParamLabels noLabel;
    auto* lineBreak = new PBr(set.GetModel(), set.TextPool(), -1, make_param_labels_cleared(noLabel, ""));
    lineBreak->layoutSilent = true;
    set.Own(lineBreak);
    set.SetSharedBreak(lineBreak);
    // The root's own items are kept under the global section.
    make_param_names(group, "Global processing settings", "Common");
    set.DeclareSection(kRootTable, index, group);
    // The chain's block placements from their items, as every pass 4 stores them again.
    set.StorePlacements();
}

int32_t preset_section_to_id(int32_t code) {
    // The position in the array is the code, so the order is part of the stored format: code 1
    // gives ID_SAVE_REPAIR, 13 ID_SUBLEVEL_AGC and 24 ID_SUBLEVEL_NCME. Append new scopes at the
    // end, since an entry put in between shifts the meaning of every code after it.
    static constexpr int32_t kScopes[] = {
        -1,
        ID_SAVE_REPAIR,
        ID_SAVE_PROCESSING,
        ID_SAVE_AUDIO,
        ID_SAVE_AUDIOFM,
        ID_SAVE_ALLSETTINGS,
        ID_SUBLEVEL_GLOBAL,
        ID_SUBLEVEL_PNR,
        ID_SUBLEVEL_ZIVIRAZID,
        ID_SUBLEVEL_DADIRUZADUD,
        ID_SUBLEVEL_NOISE,
        ID_SUBLEVEL_FMHISS,
        ID_SUBLEVEL_NATURALYDYNAMICS3,
        ID_SUBLEVEL_AGC,
        ID_SUBLEVEL_STEREO_AZIMUTH,
        ID_SUBLEVEL_STEREO,
        ID_SUBLEVEL_EQ,
        ID_SUBLEVEL_MULTIBAND3,
        ID_SUBLEVEL_MULTIBAND5,
        ID_SUBLEVEL_BANDPASS,
        ID_SUBLEVEL_PHASEROTATION,
        ID_SUBLEVEL_SINGLEBAND2,
        ID_SUBLEVEL_LIMITINGCLIPPING,
        ID_SAVE_REPAIR_NOPNR,
        ID_SUBLEVEL_NCME,
    };
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(kScopes) / sizeof(kScopes[0]));
    // The lower bound is tested too, so a negative code cannot index the array. With 25 entries,
    // 25 and 10000 both give -1, while 10001 comes back as it is.
    if (code >= 0 && code < kCount) return kScopes[code];
    return code > 10000 ? code : -1;
}
