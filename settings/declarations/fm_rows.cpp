// The FM builder's transmitter page. The switches and levels live in the audio settings object,
// which the sample-rate plan reads; the value-copying pass also hands FM on, pre-emphasis and the
// pilot and RDS levels to the engine's entry copies, which the per-sample entries and the block
// start read. The pre-emphasis time constant has only the entry copy.
#include "settings/declarations/fm_rows.h"

#include <atomic>

#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_enum.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kFmTransmitter = section_names(find_section_names("FM Transmitter", nullptr));

#define FM_FIELD(member) [](Common& c) -> void* { return &c.settings->fm.member; }

// After the audio settings object took the item's value, the entry copy takes it too.
void copy_to_entry(ParSet& set, Param& item, int, int) {
    Common* engine = set.GetEngine();
    if (!engine) return;
    Common::EntrySettings& e = engine->entry;
    constexpr auto r = std::memory_order_relaxed;
    switch (item.id) {
        case PARAM_FM_Enabled: e.fmEnabled.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_FM_PreemphasisEnabled: e.fmPreemphasisEnabled.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        case PARAM_FM_PilotVolume: e.pilotVolume.store(get_current_float_value(&item), r); break;
        case PARAM_FM_RdsVolume: e.rdsVolume.store(get_current_float_value(&item), r); break;
        default: break;
    }
}
constexpr uint32_t kOnStore = walk_mode_bit(kWalkStore);

// The FM transmitter page is open while the engine runs on the transmitter settings.
void transmitter_page_declared(ParSet& set, Param& item, int, int) {
    const Common* engine = set.GetEngine();
    item.SetEnabled(engine && engine->entry.usesTransmitterSettings.load(std::memory_order_relaxed) != 0);
}

const EnumOption kPreemphasisTimes[] = {{0, "50", "50 \xC2\xB5s"}, {1, "75", "75 \xC2\xB5s"}};

constexpr SectionRow kFmSignalRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SIGNAL, .labels = {"Broadcasting"},
     .payload = {.level = 0, .title = "Broadcasting"}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_FM, .labels = {"FM signal settings"},
     .payload = {.level = 1, .title = "FM transmitter"}, .hook = transmitter_page_declared,
     .hookModes = walk_mode_bit(kWalkDeclare), .section = &kFmTransmitter},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_FM_SIGNAL, .labels = {"FM signal"},
     .payload = {.level = 2, .title = "FM transmitter - FM signal"}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_FM_SIGNAL_LEVELS, .labels = {"Pilot and RDS"},
     .payload = {.level = 3, .title = "FM transmitter - FM signal - pilot and RDS"}},
    {.cls = RowClass::Heading, .id = ID_OPEN_FM_MAIN, .labels = {"Main"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_FM, .labels = {"General"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "FmEnab", .name = "Enabled", .labels = {"Enabled|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, .engine = FM_FIELD(enabled),
     .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Heading, .id = ID_OPEN_FMPREEMP, .labels = {"Pre-emp"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FM_PreemphasisEnabled, .key = "FmPreOn", .name = "Pre-emphasize",
     .labels = {"Pre-emphasis|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = FM_FIELD(preemphasisEnabled), .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Enum, .id = PARAM_FM_PreemphasisTime, .key = "FmPreTm", .name = "Pre-emphasis time",
     .labels = {"Pre-emphasis|%s"}, .payload = {.resolution = 1, .options = kPreemphasisTimes, .optionCount = 2},
     .init = InitSource::Engine, .engine = [](Common& c) -> void* { return &c.entry.fmPreemphasisTime; },
     .width = FieldWidth::AtomicFloat},
    {.cls = RowClass::Heading, .id = ID_OPEN_FMSTEREO, .labels = {"Stereo"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FM_StereoEncoder, .key = "FmEncSte", .name = "Stereo encoder enabled",
     .labels = {"Encode Stereo|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = FM_FIELD(stereoEncoder)},
    {.cls = RowClass::Float, .id = PARAM_FM_PilotVolume, .key = "FmPilVol", .name = "Pilot signal volume",
     .labels = {"Pilot injection level|%.1f%%"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 18, .resolution = 100}, .init = InitSource::Engine,
     .engine = FM_FIELD(pilotVolume), .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Heading, .id = ID_OPEN_FMRDS1, .labels = {"RDS"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS, .labels = {"Encode RDS"},
     .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FM_RdsEncoder, .key = "FmEncRds", .name = "RDS encoder enabled",
     .labels = {"Encode RDS|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = FM_FIELD(rdsEncoder)},
    {.cls = RowClass::Float, .id = PARAM_FM_RdsVolume, .key = "FmRdsVol", .name = "RDS signal volume",
     .labels = {"RDS injection level|%.1f%%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 9, .resolution = 100}, .init = InitSource::Engine,
     .engine = FM_FIELD(rdsVolume), .hook = copy_to_entry, .hookModes = kOnStore},
};
#undef FM_FIELD


// Saved items are distinct by their section and long name (the pair a settings file finds them by).
constexpr RowSpan kFmSpans[] = {{kFmSignalRows, std::size(kFmSignalRows)}};
static_assert(row_saved_names_unique(kFmSpans), "two saved FM items share section and long name");

}  // namespace

const SectionTable kFmSignalTable{"FM signal", kFmSignalRows, static_cast<int>(std::size(kFmSignalRows))};
