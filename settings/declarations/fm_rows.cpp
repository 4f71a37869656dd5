// The FM builder: the broadcasting pages, beginning with the FM transmitter and its FM signal
// page. The multiplex switches and levels live in the audio settings object, which the
// sample-rate plan reads; the value-copying pass also hands FM on, pre-emphasis, the pilot and
// RDS levels and the block-start switches to the engine's entry copies, which the per-sample
// entries and the block start read. The pre-emphasis time constant has only the entry copy.
#include "settings/declarations/fm_rows.h"

#include <atomic>

#include "dsp/stereo/stereo_settings.h"
#include "engine/analysis_block.h"
#include "engine/analysis_tracks.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/history.h"
#include "fmrds/rds_settings.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_graph.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "params/spectrum_displays.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/fm_section_rds.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kFmTransmitter = section_record("FM Transmitter");
const ParamNames kLossyFm = section_record("Streaming/DAB/HD", "Lossy compression output optimization");
const ParamNames kCompositeBs412 = section_record("Composite Clipper", "BS412");
const ParamNames kFmSca = section_record("FM SCA", "Side Channels");

#define FM_FIELD(member) [](Common& c) -> void* { return &c.settings->fm.member; }
#define SUB_FIELD(expr) [](Common& c) -> void* { return &c.settings->expr; }
#define COMMON_FIELD(expr) [](Common& c) -> void* { return &c.expr; }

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
        case PARAM_FM_NonLinearDeemphasis:
            e.fmNonLinearDeemphasis.store(get_current_bool_value(&item) ? 1 : 0, r);
            break;
        case PARAM_MultipathStereo_on: e.multipathStereoOn.store(get_current_bool_value(&item) ? 1 : 0, r); break;
        default: break;
    }
}
constexpr uint32_t kOnStore = walk_mode_bit(kWalkStore);
constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);

// The FM transmitter page is open while the engine runs on the transmitter settings.
void transmitter_page_declared(ParSet& set, Param& item, int, int) {
    const Common* engine = set.GetEngine();
    item.SetEnabled(engine && engine->entry.usesTransmitterSettings.load(std::memory_order_relaxed) != 0);
}

// A settings heading is open while the switch declared before it is on.
template <int32_t Switch>
void open_while_on(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, Switch));
}

void deprecated_declared(ParSet& set, Param& item, int, int) { deprecate(set, item); }

// The quadrature mode belongs to the stored RDS settings: the item starts from them and hands
// its value back to them.
void quadrature_hook(ParSet& set, Param& item, int mode, int) {
    Common* engine = set.GetEngine();
    RdsSettings* rds = engine ? engine->rdsSettings : nullptr;
    if (!rds) return;
    auto& flag = static_cast<PBool&>(item);
    if (mode == kWalkDeclare) {
        flag.SetValue(rds->GetQuadrature() != 0);
    } else if (mode == kWalkStore) {
        store_to_engine_fm_rds(rds, get_current_bool_value(&item) ? 1 : 0);
    } else if (mode == kWalkLoad) {
        flag.SetValue(rds->GetQuadrature() != 0);
    }
}
constexpr uint32_t kQuadratureModes =
    walk_mode_bit(kWalkDeclare) | walk_mode_bit(kWalkStore) | walk_mode_bit(kWalkLoad);

// The second input's mode that puts the subcarrier programme on the second input.
constexpr int64_t kInput2ModeSca = 4;
// The SCA page is open while the second input carries the subcarrier programme; without the
// second input's mode item it starts closed.
void sca_page_declared(ParSet& set, Param& item, int, int) {
    Param* mode = set.GetParam(PARAM_INPUT2_Mode);
    item.SetEnabled(mode && mode->shown[0].load(std::memory_order_relaxed) &&
                   current_int(set, PARAM_INPUT2_Mode) == kInput2ModeSca);
}

// The subcarrier page exists neither in PLM nor in VLK mode.
bool sca_exists(const StartupFlags& flags) { return !flags.plm && !flags.vlk; }

Param* make_rf(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    // The engine has no RF spectrum analyser of its own yet: the display shows none.
    return new PRf(set.GetModel(), set.TextPool(), id, nullptr, -1);
}
constexpr int kMpxSpan = 62000;
Param* make_mpx(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PMpx(set.GetModel(), set.TextPool(), id, nullptr, kMpxSpan, true);
}
Param* make_rds_status(ParSet& set, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    Common* engine = set.GetEngine();
    return new PRds(set.GetModel(), set.TextPool(), id, engine ? engine->rdsSettings : nullptr, 2);
}

const EnumOption kPreemphasisTimes[] = {{0, "50", "50 \xC2\xB5s"}, {1, "75", "75 \xC2\xB5s"}};
const EnumOption kMpxOversampling[] = {{0, "Never", "Never oversample (Non-compliant FM)"},
                                       {1, "Follow main Quality setting",
                                        "Depending on main Quality setting (Non-compliant FM)"},
                                       {2, "Always", "Always use oversampling"}};

constexpr SectionRow heading(int32_t id, const char* caption, int style = 1) {
    return {.cls = RowClass::Heading, .id = id, .labels = {caption}, .payload = {.style = style}};
}
constexpr SectionRow page(int32_t id, int level, const char* title, const char* label) {
    return {.cls = RowClass::Page, .id = id, .labels = {label}, .payload = {.level = level, .title = title}};
}

constexpr SectionRow kFmSignalRows[] = {
    page(ID_SUBLEVEL_SIGNAL, 0, "Broadcasting", "Broadcasting"),
    as_row(page(ID_SUBLEVEL_FM, 1, "FM transmitter", "FM signal settings"),
           [](SectionRow& r) {
               r.hook = transmitter_page_declared;
               r.hookModes = kDeclareOnly;
               r.section = &kFmTransmitter;
           }),
    page(ID_SUBLEVEL_FM_SIGNAL, 2, "FM transmitter - FM signal", "FM signal"),
    page(ID_SUBLEVEL_FM_SIGNAL_LEVELS, 3, "FM transmitter - FM signal - pilot and RDS", "Pilot and RDS"),
    {.cls = RowClass::Bool, .id = PARAM_SpikeProtection_preemphasize_on_FM, .key = "LoEnabFM", .name = "Enabled FM",
     .labels = {"Extra FM pre/de-emphasis (bad!)|%s", "Extra FM pre/de-emph|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = COMMON_FIELD(planSettings.spikePreemphOnFm),
     .section = &kLossyFm},
    {.cls = RowClass::Float, .id = PARAM_SpikeProtection_preemphasize_emphasis_FM, .key = "LoTimeFM",
     .name = "Spike Protation pre-emphasis time FM",
     .labels = {"Pre-emphasis time|%.1f \xC2\xB5s", "Pre-emphasis|%.1f \xC2\xB5s"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 40, .resolution = 100}, .init = InitSource::Engine,
     .engine = COMMON_FIELD(planSettings.spikePreemphEmphasisFm)},
    as_row(heading(ID_OPEN_FM_MAIN, "Main"), [](SectionRow& r) { r.section = &kFmTransmitter; }),
    heading(ID_OPEN_FM_AUDIO, "Audio settings"),
    heading(ID_OPEN_FM_EXTRA_AUDIO, "More audio settings"),
    heading(ID_OPEN_FM_STEREO, "Encode stereo"),
    heading(ID_OPEN_FM_STEREO_CARRIER, "Stereo carrier settings"),
    heading(ID_OPEN_FM_EXTRA_STEREO, "More stereo coder settings"),
    heading(ID_OPEN_FM_RDS, "RDS carrier settings"),
    heading(ID_OPEN_FM_EXTRA_RDS, "More carrier settings"),
    heading(ID_OPEN_FM, "General"),
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "FmEnab", .name = "Enabled", .labels = {"Enabled|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, .engine = FM_FIELD(enabled),
     .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_FM_LowpassFilterFrequency_Enabled, .key = "FmLowPEn",
     .name = "FM lowpass enabled", .labels = {"Lowpass|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = SUB_FIELD(filters.fmLowpassOn), .webWidth = 40},
    {.cls = RowClass::Float, .id = PARAM_FM_LowpassFilterFrequency, .key = "FmLowP", .name = "FM lowpass frequency",
     .labels = {"Lowpass filter|%.0f Hz", "Lowpass|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 16400, .resolution = 3840000},
     .init = InitSource::Engine, .engine = SUB_FIELD(filters.fmLowpassFrequency), .webWidth = 60},
    {.cls = RowClass::Bool, .id = PARAM_MultipathStereo_on, .key = "MPImagEn", .name = "Multipath Stereo Enabled",
     .labels = {"Mono reception compatibility|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = SUB_FIELD(multipathStereo.enabled), .hook = copy_to_entry,
     .hookModes = kOnStore, .section = &kCompositeBs412},
    {.cls = RowClass::Bool, .id = PARAM_MultipathStereo_diff, .key = "MPImDiff", .name = "Multipath Stereo Difference",
     .labels = {"Multipath Stereo Difference|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = SUB_FIELD(multipathStereo.diff), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_Filter1, .key = "MpImagF1",
     .name = "Normal phase difference below",
     .labels = {"Normal phase difference below|%.0f Hz", "Normal phase diff below|%.0f Hz", "Normal below|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 15000, .resolution = 3840000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(multipathStereo.filterStart)},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_Filter2, .key = "MpImagF2", .name = "No phase difference above",
     .labels = {"No phase difference above|%.0f Hz", "No phase diff below|%.0f Hz", "None below|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 15000, .resolution = 3840000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(multipathStereo.filterEnd)},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_MaxAngle, .key = "MpImagMA", .name = "Limit angle",
     .labels = {"Limit phase difference|%+4.f deg"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 180},
     .init = InitSource::Engine, .engine = SUB_FIELD(multipathStereo.maxAngle)},
    {.cls = RowClass::Bool, .id = PARAM_MultipathStereo_StereoCenterBass, .key = "MpImCBas", .name = "Mono bass",
     .labels = {"Center bass|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = SUB_FIELD(multipathStereo.centerBassAtFrequency), .webWidth = 100},
    {.cls = RowClass::Float, .id = PARAM_MultipathStereo_StereoCenterBass_Freq, .key = "MpImBasF",
     .name = "Mono bass upto frequency", .labels = {"Up to|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(multipathStereo.centerBassFrequency), .webWidth = 50},
    as_row(heading(ID_OPEN_MULTIPATH_STEREO2_MORE, "Mono reception compatibility settings"),
           [](SectionRow& r) {
               r.hook = open_while_on<PARAM_MultipathStereo_on>;
               r.hookModes = kDeclareOnly;
           }),
    heading(ID_OPEN_MULTIPATH_STEREO2_MORE_ALWAYS, "Mono reception compatibility settings"),
    as_row(heading(ID_OPEN_MULTIPATH_STEREO2_MORE_BASS, "Center bass settings"),
           [](SectionRow& r) {
               r.hook = open_while_on<PARAM_MultipathStereo_StereoCenterBass>;
               r.hookModes = kDeclareOnly;
           }),
    heading(ID_OPEN_MULTIPATH_STEREO2_MORE_BASS_ALWAYS, "Center bass settings"),
    as_row(heading(ID_OPEN_FMPREEMP, "Pre-emp"), [](SectionRow& r) { r.section = &kFmTransmitter; }),
    {.cls = RowClass::Bool, .id = PARAM_FM_PreemphasisEnabled, .key = "FmPreOn", .name = "Pre-emphasize",
     .labels = {"Pre-emphasis|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = FM_FIELD(preemphasisEnabled), .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Enum, .id = PARAM_FM_PreemphasisTime, .key = "FmPreTm", .name = "Pre-emphasis time",
     .labels = {"Pre-emphasis|%s"}, .payload = {.resolution = 1, .options = kPreemphasisTimes, .optionCount = 2},
     .init = InitSource::Engine, .engine = COMMON_FIELD(entry.fmPreemphasisTime), .width = FieldWidth::AtomicFloat},
    {.cls = RowClass::Bool, .id = PARAM_FM_PreemphasizeOutput, .key = "FmPreOut", .name = "Output is pre-emphasized",
     .labels = {"Pre-emphasize output|%s", "Pre-emph output|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = FM_FIELD(preemphasizeOutput), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_FM_NonLinearDeemphasis, .key = "FmDeNPL",
     .name = "Non-phase linear de-emphasis", .labels = {"Non-phase linear deemphasis|%s", "Non-phase linear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = FM_FIELD(nonLinearDeemphasis),
     .post = kPostEnabledFollowsShown, .hook = copy_to_entry, .hookModes = kOnStore},
    heading(ID_OPEN_RF1, "RF spectrum analyzer"),
    {.cls = RowClass::Built, .id = OUTPUT_FM_RF, .labels = {"|"}, .payload = {.make = make_rf},
     .post = kPostEnabledFollowsShown, .webHeight = 100},
    heading(ID_OPEN_FMSTEREO, "Stereo"),
    {.cls = RowClass::Bool, .id = PARAM_FM_StereoEncoder, .key = "FmEncSte", .name = "Stereo encoder enabled",
     .labels = {"Encode Stereo|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = FM_FIELD(stereoEncoder)},
    {.cls = RowClass::Float, .id = PARAM_FM_PilotVolume, .key = "FmPilVol", .name = "Pilot signal volume",
     .labels = {"Pilot injection level|%.1f%%"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 18, .resolution = 100}, .init = InitSource::Engine,
     .engine = FM_FIELD(pilotVolume), .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_FM_StereoEncoder_Polar, .key = "FmEncStP", .name = "Polar stereo",
     .labels = {"Polar stereo (Eastern Europe OIRT band stations, 64-73 MHz)|%s", "Polar stereo (Eastern Europe)|%s",
                "Polar stereo|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = FM_FIELD(stereoEncoderPolar)},
    heading(ID_OPEN_FMRDS1, "RDS"),
    heading(ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS, "Encode RDS"),
    {.cls = RowClass::Bool, .id = PARAM_FM_RdsEncoder, .key = "FmEncRds", .name = "RDS encoder enabled",
     .labels = {"Encode RDS|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = FM_FIELD(rdsEncoder)},
    {.cls = RowClass::Float, .id = PARAM_FM_RdsVolume, .key = "FmRdsVol", .name = "RDS signal volume",
     .labels = {"RDS injection level|%.1f%%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 9, .resolution = 100}, .init = InitSource::Engine,
     .engine = FM_FIELD(rdsVolume), .hook = copy_to_entry, .hookModes = kOnStore},
    {.cls = RowClass::Bool, .id = PARAM_FM_RdsEncoderQuadrature, .key = "FmEncRQm",
     .name = "RDS encoder quadrature mode",
     .labels = {"Use quadrature mode for slightly more audio loudness|%s", "Quadrature|%s"},
     .payload = {.style = 0, .flag = false}, .hook = quadrature_hook, .hookModes = kQuadratureModes},
    heading(ID_OPEN_FMDRIVE, "Drive"),
    {.cls = RowClass::Float, .id = PARAM_FM_overdrive_volume, .key = "FmOverdr", .name = "FM overdrive volume",
     .labels = {"FM composite limiter overdrive|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 1, .maximum = 1.2, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = COMMON_FIELD(entry.fmOverdriveVolume), .width = FieldWidth::AtomicFloat,
     .webWidth = 100, .hook = deprecated_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::DisplayOne, .id = ID_OVERDRIVE_bar, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 0, .peakMode = false, .color = 13, .extra = -1},
     .engine = [](Common& c) -> void* {
         return c.analysis ? &c.analysis->records[analysis_track::kOverdrive] : nullptr;
     },
     .post = kPostTrackBypass, .webWidth = 100},
    {.cls = RowClass::Enum, .id = PARAM_FM_MPX_oversampling, .key = "FmMpxOv", .name = "MPX Oversampling mode",
     .labels = {"MPX Oversampling mode|%s", "MPX Oversampling|%s"},
     .payload = {.resolution = 10, .options = kMpxOversampling, .optionCount = 3}, .initValue = 2,
     .post = kPostNotSaved},
    heading(ID_OPEN_FMOUTPUT, "Output signal"),
    {.cls = RowClass::Bool, .id = PARAM_always_encode_for_high_sample_rate, .key = "FmAlways",
     .name = "Calculate FM signal even if no FM high samplerate output is generated",
     .labels = {"Force generate Composite even if no output (for testing only, not saved)|%s",
                "Force generate Composite|%s", "Force Composite|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = COMMON_FIELD(engineSettings.alwaysEncodeForHighSampleRate),
     .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled},
    {.cls = RowClass::Built, .id = OUTPUT_FM_MPX, .payload = {.make = make_mpx}, .post = kPostEnabledFollowsShown,
     .webHeight = 200},
    {.cls = RowClass::Built, .id = OUTPUT_FM_RDS_BOTH, .labels = {"|"}, .payload = {.make = make_rds_status}},
    // The subcarrier page.
    as_row(page(ID_SUBLEVEL_FM_SCA, 3, "FM transmitter - FM signal - SCA", "SCA"),
           [](SectionRow& r) {
               r.exists = sca_exists;
               r.hook = sca_page_declared;
               r.hookModes = kDeclareOnly;
           }),
    as_row(heading(ID_OPEN_FMSCA, "SCA", 2), [](SectionRow& r) { r.exists = sca_exists; }),
    {.cls = RowClass::Bool, .id = PARAM_FM_Sca1On, .key = "FmSca1En", .name = "Channel 1 Enabled",
     .labels = {"SCA Channel 1 Enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = COMMON_FIELD(planSettings.sca1On), .exists = sca_exists, .section = &kFmSca},
    {.cls = RowClass::Bool, .id = PARAM_FM_Sca2On, .key = "FmSca2En", .name = "Channel 2 Enabled",
     .labels = {"SCA Channel 2 Enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = COMMON_FIELD(planSettings.sca2On), .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca1Volume, .key = "FmSca1Vo", .name = "Channel 1 Volume",
     .labels = {"SCA 1 injection|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 20, .resolution = 100},
     .init = InitSource::Engine, .engine = COMMON_FIELD(planSettings.sca1Volume), .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca2Volume, .key = "FmSca2Vo", .name = "Channel 2 Volume",
     .labels = {"SCA 2 injection|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 20, .resolution = 100},
     .init = InitSource::Engine, .engine = COMMON_FIELD(planSettings.sca2Volume), .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca1Frequency, .key = "FmSca1Fr", .name = "Channel 1 Frequency",
     .labels = {"SCA 1 frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 96000, .resolution = 192000}, .init = InitSource::Engine,
     .engine = COMMON_FIELD(planSettings.sca1Frequency), .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_Sca2Frequency, .key = "FmSca2Fr", .name = "Channel 2 Frequency",
     .labels = {"SCA 2 frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 96000, .resolution = 192000}, .init = InitSource::Engine,
     .engine = COMMON_FIELD(planSettings.sca2Frequency), .exists = sca_exists},
    {.cls = RowClass::Float, .id = PARAM_FM_ScaLowpass, .key = "FmScaLow", .name = "Lowpass frequency",
     .labels = {"SCA lowpass|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 22050, .resolution = 22050},
     .init = InitSource::Engine, .engine = COMMON_FIELD(planSettings.scaLowpass), .webWidth = 200,
     .exists = sca_exists},
};
#undef FM_FIELD
#undef SUB_FIELD
#undef COMMON_FIELD

// Saved items are distinct by their section and long name (the pair a settings file finds them by).
constexpr RowSpan kFmSpans[] = {{kFmSignalRows, std::size(kFmSignalRows)}};
static_assert(row_saved_names_unique(kFmSpans), "two saved FM items share section and long name");

}  // namespace

const SectionTable kFmTable{"FM transmitter", kFmSignalRows, static_cast<int>(std::size(kFmSignalRows))};
