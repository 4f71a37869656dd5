// The processing builder's last section as rows: the level-1 page "Stereo" with its master
// switches, overview headings and goniometers, then the stereo boost, stereo image, stereo delay
// ("ACR"), L-R stereo reverb (with its room information line and equalizer curve) and fake
// stereo (channel delay) pages. Settings-file sections "Stereo", "Stereo Delay", "Stereo L-R
// Reverb" and "Channel Delay"; "Stereo" is current again after the last item.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/stereo_rows.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/history.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "platform/published_record.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

void reverb_room_text(char* out, size_t size, int type, float x, float y, float z) {
    if (!out || size == 0) return;
    size_t used = 0;
    auto put = [&](const char* text, size_t n) {
        const size_t room = size - 1 - used;
        if (n > room) n = room;
        std::memcpy(out + used, text, n);
        used += n;
    };
    auto put_text = [&](const char* text) { put(text, std::strlen(text)); };
    // A float with one decimal, as "%.1f" prints it in the "C" locale (the widest float fits).
    auto put_size = [&](float v) {
        char digits[64];
        const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 1);
        put(digits, r.ec == std::errc() ? static_cast<size_t>(r.ptr - digits) : 0);
    };
    if (type == 0) {
        put_text("Room, ");
        put_size(x);
        put_text(" x ");
        put_size(y);
        put_text(" x ");
        put_size(z);
        put_text(" meters");
    } else if (type == 1) {
        put_text("Plate, ");
        put_size(x);
        put_text(" x ");
        put_size(y);
        put_text(" meters");
    } else {
        put_text("Error");
    }
    out[used] = '\0';
}

namespace {

const ParamNames kStereoSection = section_record("Stereo");
const ParamNames kStereoDelaySection = section_record("Stereo Delay");
const ParamNames kReverbSection = section_record("Stereo L-R Reverb");
const ParamNames kChannelDelaySection = section_record("Channel Delay");

constexpr uint32_t kStoreOnly = walk_mode_bit(kWalkStore);
// Passes 3 and 4: an effect of the group was on as the overview page found the switches.
constexpr uint32_t kEffectActive = 1u << 31;

PeqSettings& reverb_bands(Common& c) { return *sub(c).stereoReverb.peq.table; }
// The reverb equalizer's band settings are read whole by its curve updates.
PublishedSequence* reverb_bands_published(Common& c) { return &reverb_bands(c).sequence; }

template <auto... P>
constexpr EngineFieldFn reverb_bands_field = engine_field<pointee_of<settings_room,
&AudioSubchainSettings::stereoReverb, &ReverbSettings::peq, &peq_data::table>, P...>;

// The goniometer pairs of the engine's history: the unprocessed input, the repaired and the
// processed stereo signal.
template <int Pair, int Axis>
void* gonio_ring(Common& c) {
    return c.history ? c.history->gonio[Pair][Axis] : nullptr;
}

constexpr char kBoostMeter[] = "ID_StereoBoost_Output";
constexpr char kBoostMeterIn[] = "ID_StereoBoost_Output_IN";
constexpr char kBoostMeterOut[] = "ID_StereoBoost_Output_OUT";
constexpr char kPhaseMeter[] = "ID_StereoImage_PhaseOutput";
constexpr char kPhaseMeterIn[] = "ID_StereoImage_PhaseOutput_IN";
constexpr char kPhaseMeterOut[] = "ID_StereoImage_PhaseOutput_OUT";
constexpr char kWidthMeter[] = "ID_StereoImage_WidthOutput";
constexpr char kWidthMeterIn[] = "ID_StereoImage_WidthOutput_IN";
constexpr char kWidthMeterOut[] = "ID_StereoImage_WidthOutput_OUT";
constexpr char kDelayMeterIn[] = "ID_StereoDelay_In";
constexpr char kDelayMeterOut[] = "ID_StereoDelay_Out";

// ---- hooks ----

void loaded_on(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
// Pass 4: the delay's and the reverb's switches also go to the engine's entry copy, which the
// block start reads.
void stereo_delay_stored(ParSet& set, Param& item, int, int) {
    if (Common* engine = set.GetEngine())
        engine->entry.stereoDelayOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}
void stereo_reverb_stored(ParSet& set, Param& item, int, int) {
    if (Common* engine = set.GetEngine())
        engine->entry.stereoReverbOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}
// The phase flip means something only while the difference is delayed.
void flip_declared(ParSet& set, Param& item, int, int) {
    PFloat* delay = find_declared_float(set, PARAM_StereoDelay_Delay);
    item.SetEnabled(delay && delay->IsRegularValue());
    static_cast<PBool&>(item).SetLoadedValue(false);
}
bool flip_enabled(ParSet& set, Param&) {
    PFloat* delay = find_declared_float(set, PARAM_StereoDelay_Delay);
    return delay && delay->IsRegularValue();
}
// The Z items have no meaning for a plate (1).
bool not_plate(ParSet& set, Param&) { return current_int(set, PARAM_StereoReverb_plate) != 1; }
void z_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(not_plate(set, item)); }
// The room description, when the tree is built and by every pass 4 (the text changes only when
// it differs).
void room_text_declared(ParSet& set, Param& item, int, int) {
    char text[64];
    reverb_room_text(text, sizeof text, static_cast<int>(current_int(set, PARAM_StereoReverb_plate)),
                     current_float(set, PARAM_StereoReverb_size_room_x),
                     current_float(set, PARAM_StereoReverb_size_room_y),
                     current_float(set, PARAM_StereoReverb_size_room_z));
    static_cast<PDisplayText&>(item).SetValue(text);
}
// The wall roughness is a relative dispersion of the reflection paths, shown against the image
// distance the reverb's build last computed (100 times it); until the block has computed one,
// against the reverb's length factor of 10.
constexpr float kReverbLengthFactor = 10.0f;
void roughness_declared(ParSet& set, Param& item, int mode, int) {
    float distance = kReverbLengthFactor;
    const Common* engine = set.GetEngine();
    if (mode != kWalkDeclare && engine && engine->settings) {
        // Written by the reverb's build on its own thread.
        const float computed = PublishedAccess::Load(engine->settings->stereoReverb.computedDistance);
        if (computed > 0.0f) distance = computed;
    }
    static_cast<PFloat&>(item).SetDisplayScale(100.0f * distance);
}
// The hand-drawn curve counts in files and presets only while the parametric bands are not in
// force.
void reverb_parametric_declared(ParSet& set, Param& item, int, int) {
    include_curve_unless_parametric(set, item, PARAM_reverb_equalizer_peq);
}
bool reverb_parametric_heading(ParSet& set, Param&) {
    return current_on(set, PARAM_reverb_equalizer_on) && current_int(set, PARAM_REVERB_EQ_PEQ_on) == 1;
}
void reverb_parametric_heading_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(reverb_parametric_heading(set, item));
}
// After the last setting that shapes the reverb's equalizer curve.
void reverb_change_report(ParSet& set, Param&, int, int) {
    report_curve_changes(set, PARAM_reverb_equalizer_peq,
                         {PARAM_REVERB_EQ_PEQ_Gain_LF, PARAM_REVERB_EQ_PEQ_Frequency_LF, PARAM_REVERB_EQ_PEQ_Q_LF,
                          PARAM_REVERB_EQ_PEQ_Gain_HF, PARAM_REVERB_EQ_PEQ_Frequency_HF, PARAM_REVERB_EQ_PEQ_Q_HF,
                          PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE, PARAM_REVERB_EQ_PEQ_Frequency_LF_SLOPE,
                          PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE},
                         {PARAM_REVERB_EQ_PEQ_Gain_0, PARAM_REVERB_EQ_PEQ_Frequency_0, PARAM_REVERB_EQ_PEQ_Q_0}, 6,
                         set.reverbCurveRefresh);
}
void enabled_now(ParSet&, Param& item, int, int) { item.SetEnabled(true); }

// ---- passes 3 and 4 ----
// The stereo group switch and each effect's switch behind the hear gate before its block
// (stereo boost 8, image 9, L-R phase 10, delay 11, fake stereo 12, reverb 13).
bool stereo_on(ParSet& set) { return front_rules::on(set, PARAM_AllStereo_Enabled); }
template <int Gate>
bool effect_switch_shown(ParSet& set, Param&) { return stereo_on(set) && front_rules::hear_gate_at(set, Gate); }
bool always(ParSet&, Param&) { return true; }
// On the overview, before the effects' switches are refreshed: whether any of them was on.
void effects_taken(ParSet& set, Param&, int mode, int) {
    if (mode == kWalkDeclare) return;
    bool any = false;
    for (int32_t id : {PARAM_StereoBoost_Enabled, PARAM_StereoImage_Enabled, PARAM_StereoDelay_Enabled,
                       PARAM_stereo_reverb_on})
        any = front_rules::on(set, id) || any;
    set.build.SetFlag(kEffectActive, any);
}
bool effect_active(ParSet& set, Param&) { return set.build.Flag(kEffectActive); }
bool repair_active(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_StereoAzimuth_Enabled) || front_rules::on(set, PARAM_StereoFixPhase_on);
}
bool flip_shown(ParSet& set, Param&) {
    return front_rules::shown(set, PARAM_StereoDelay_Delay) && front_rules::regular(set, PARAM_StereoDelay_Delay);
}
// The delay's high-pass needs blocks longer than 256 samples (block size index above 8).
bool highpass_shown(ParSet& set, Param&) {
    return front_rules::on(set, PARAM_StereoDelay_Enabled) && current_int(set, PARAM_QualityLatency_BlockSize) > 8;
}
bool z_shown(ParSet& set, Param& item) { return front_rules::on(set, PARAM_stereo_reverb_on) && not_plate(set, item); }

const EnumOption kReverbTypes[] = {{0, "Room", "Room (3D)"}, {1, "Plate", "Plate (2D)"}};

// ---- column shorthands ----

// A level meter of the analysis block (style 7 on the boost and delay pages, 8 on the image page).

constexpr SectionRow kStereoRows[] = {
    // Page "Stereo".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO, .labels = {"Stereo"}, .payload = {.level = 1, .title = "Stereo"},
     .section = &kStereoSection},
    // On whatever the engine holds, and never saved.
    {.cls = RowClass::Bool, .id = PARAM_StereoEnabled, .key = "StEnable", .name = "Enabled",
     .labels = {"Stereo enhancements|%s"}, .payload = {.style = 1, .flag = false}, .initValue = 1,
     .post = kPostNotSaved},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_ALL, .labels = {"Stereo"}, .payload = {.style = 1},
     .hook = effects_taken, .hookModes = kPasses34},
    // The engine's stereo group switch (the block start reads it beside each block's own).
    {.cls = RowClass::Bool, .id = PARAM_AllStereo_Enabled, .key = "StEnablA", .name = "Enabled",
     .labels = {"Stereo enhancements|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.engineSettings.allStereoEnabled; }, .width = FieldWidth::Byte,
     .post = kPostNotSaved, .hook = loaded_on, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_GONIO1, .labels = {"Original stereo"}, .payload = {.style = 1}},
    {.cls = RowClass::Gonio, .id = OUTPUT_GONIO1, .payload = {.flag = true, .second = gonio_ring<0, 1>},
     .engine = gonio_ring<0, 0>, .webHeight = 500},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_AZIMUTHOVERVIEW, .labels = {"Azimuth"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_BOOSTOVERVIEW, .labels = {"Stereo Boost"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_BOOST_SHORT, .labels = {"Boost"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_IMAGEOVERVIEW, .labels = {"Stereo Image"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_IMAGEOVERVIEW_SHORT, .labels = {"Phase Width"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_DELAYOVERVIEW, .labels = {"ACR Stereo"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_DELAY_SHORT, .labels = {"Delay"}, .payload = {.style = 1}},
    // The record passes through "Stereo Delay" and back to "Stereo" here; no item lies between.
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERBOVERVIEW, .labels = {"L-R Reverb"}, .payload = {.style = 1},
     .section = &kStereoSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_GONIO2, .labels = {"Stereo after repair"}, .payload = {.style = 1},
     .enabledWhen = repair_active, .hook = enabled_now, .hookModes = kDeclareOnly},
    {.cls = RowClass::Gonio, .id = OUTPUT_GONIO2, .payload = {.flag = true, .second = gonio_ring<1, 1>},
     .engine = gonio_ring<1, 0>, .post = kPostTrackBypass, .webHeight = 500},
    // Page "Stereo Boost".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_BOOST, .labels = {"Stereo Boost", "St Boost"},
     .payload = {.level = 2, .title = "Stereo Boost"}, .section = &kStereoSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_BOOST, .labels = {"Stereo Boost"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_StereoBoost_Enabled, .key = "StBoosEn", .name = "Stereo Boost Enabled",
     .labels = {"Multiband Stereo Enhancer|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::boostEnabled>},
    {.cls = RowClass::Bool, .id = PARAM_StereoBoost_ExcessiveReverbProtection_Enabled, .key = "StBoRevb",
     .name = "Stereo Boost Excessive Reverb Protection Enabled", .labels = {"Protect against excessive reverb|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::reverbProtection>},
    {.cls = RowClass::Bool, .id = PARAM_StereoBoost_NotBelowOriginal, .key = "StBoAbov",
     .name = "Stereo Boost - Never reduce below original level",
     .labels = {"Never reduce stereo level below original|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::oldMultiband, &Multiband2WideSettings::enhancer_not_below_input>},
    {.cls = RowClass::Float, .id = PARAM_StereoBoost_Strength, .key = "StBoStr", .name = "Stereo Boost strength",
     .labels = {"Effect strength|%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::oldMultiband,
     &Multiband2WideSettings::enhancer_strength>},
    {.cls = RowClass::Float, .id = PARAM_StereoBoost_MaxIncrease, .key = "StBoMxIn",
     .name = "Stereo Boost maximum amplification", .labels = {"Maximum increase|%.2fx", "Max increase|%.2fx"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 10, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::oldMultiband,
     &Multiband2WideSettings::enhancer_max_increase>},
    {.cls = RowClass::Float, .id = PARAM_StereoBoost_Multiply, .key = "StBoMul", .name = "Stereo Boost multiplier",
     .labels = {"Reduce resulting stereo to|%.f%%", "Stereo mult|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::oldMultiband,
     &Multiband2WideSettings::enhancer_multiply>},
    {.cls = RowClass::DisplayOne, .id = ID_StereoBoost_Output, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 7, .extra = -1},
     .engineAt = meter_record<kBoostMeter, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown},
    {.cls = RowClass::DisplayOne, .id = ID_StereoBoost_Output_IN, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 7, .extra = -1},
     .engineAt = meter_record<kBoostMeterIn, false>, .post = kPostTrackBypass},
    {.cls = RowClass::DisplayOne, .id = ID_StereoBoost_Output_OUT, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 7, .extra = -1},
     .engineAt = meter_record<kBoostMeterOut, false>, .post = kPostTrackBypass},
    // Page "Stereo Image".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_IMAGE, .labels = {"Stereo Image", "St Image"},
     .payload = {.level = 2, .title = "Stereo Image"}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_STEREO_REPAIR, .labels = {"Stereo phase repair filters"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_IMAGE, .labels = {"Stereo Image"}, .payload = {.style = 2}},
    {.cls = RowClass::Bool, .id = PARAM_StereoImage_Enabled, .key = "StImagEn", .name = "Stereo Image Enabled",
     .labels = {"Stereo Image enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::enabled>},
    {.cls = RowClass::Bool, .id = PARAM_StereoDiff, .key = "StImDiff", .name = "Stereo Image Difference",
     .labels = {"Stereo Image Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::diff>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_STEREOIMAGE_BASS, .labels = {"Bass"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_STEREOIMAGE_PHASESHIFT, .labels = {"Phase shift"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_STEREOIMAGE_DYNAMIC, .labels = {"Dynamic effects"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_STEREOIMAGE_LIMIT, .labels = {"Limit phase differences"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_STEREOIMAGE_RESULT, .labels = {"Result"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_StereoCenterBass, .key = "StImCBas", .name = "Center bass",
     .labels = {"Center bass|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::centerBass>},
    {.cls = RowClass::Float, .id = PARAM_StereoPhaseShift, .key = "StImPhas", .name = "Extra phase shift",
     .labels = {"Phase shift|%+4.f deg"},
     .payload = {.decimals = 0, .minimum = -1, .maximum = 1, .resolution = 2, .curve = 1, .multiplier = 180},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::shift>},
    {.cls = RowClass::Float, .id = PARAM_StereoPhaseAmplifier, .key = "StImWidt", .name = "Image phase amplifier",
     .labels = {"Image phase amplifier|%4.f%%", "Phase|%4.f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 8, .resolution = 25, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoImage,
     &StereoSettings::amplifier>},
    {.cls = RowClass::DisplayOne, .id = ID_StereoImage_PhaseOutput, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 8, .extra = -1},
     .engineAt = meter_record<kPhaseMeter, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown},
    {.cls = RowClass::DisplayOne, .id = ID_StereoImage_PhaseOutput_IN, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 8, .extra = -1},
     .engineAt = meter_record<kPhaseMeterIn, false>, .post = kPostTrackBypass},
    {.cls = RowClass::DisplayOne, .id = ID_StereoImage_PhaseOutput_OUT, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 8, .extra = -1},
     .engineAt = meter_record<kPhaseMeterOut, false>, .post = kPostTrackBypass},
    {.cls = RowClass::Float, .id = PARAM_StereoPhaseWidth, .key = "StImSepa", .name = "Image width amplifier",
     .labels = {"Image width amplifier|%4.f%%", "Width|%4.f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 8, .resolution = 25, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::width>},
    {.cls = RowClass::DisplayOne, .id = ID_StereoImage_WidthOutput, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 8, .extra = -1},
     .engineAt = meter_record<kWidthMeter, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown},
    {.cls = RowClass::DisplayOne, .id = ID_StereoImage_WidthOutput_IN, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 8, .extra = -1},
     .engineAt = meter_record<kWidthMeterIn, false>, .post = kPostTrackBypass},
    {.cls = RowClass::DisplayOne, .id = ID_StereoImage_WidthOutput_OUT, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 8, .extra = -1},
     .engineAt = meter_record<kWidthMeterOut, false>, .post = kPostTrackBypass},
    // Starts at 0 whatever the engine holds, and is never saved.
    {.cls = RowClass::Float, .id = PARAM_StereoPhaseMaxStrength, .key = "StImMxPh",
     .name = "Image phase amplifier maximum separation strength (new)",
     .labels = {"Image phase amplifier maximum separation strength|%4.f%%", "Max separ|%4.f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .initValue = 0, .post = kPostNotSaved},
    {.cls = RowClass::Float, .id = PARAM_StereoPhaseMaxAngle, .key = "StImLim",
     .name = "Image phase amplifier maximum angle (new)",
     .labels = {"Limit phase difference|%+4.f deg", "Limit phase|%4.f deg"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 180},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoImage,
     &StereoSettings::maxAngle>},
    {.cls = RowClass::Float, .id = PARAM_StereoStereoOnly, .key = "StImStSt", .name = "Mono or stereo only",
     .labels = {"Keep only stereo sounds|%+3.f%%"},
     .payload = {.decimals = 0, .minimum = -1, .maximum = 1, .resolution = 2, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoImage,
     &StereoSettings::stereoOnly>},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_LMINR, .labels = {"Stereo Phase"}, .payload = {.style = 2}},
    {.cls = RowClass::Bool, .id = PARAM_StereoLminR_Enabled, .key = "StImLREn", .name = "Stereo L-R effects enabled",
     .labels = {"Stereo L-R effects enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::lminREnabled>},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_PHASE, .labels = {"Stereo Phase"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_StereoLminRPhase, .key = "StImLRDe", .name = "L-R Phase",
     .labels = {"L-R Phase|%+4.f deg"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 180},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::lminRPhase>},
    {.cls = RowClass::FloatDb, .id = PARAM_StereoLminRBoost, .key = "StImLRBo", .name = "L-R Boost",
     .labels = {"L-R Boost|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 10, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoImage, &StereoSettings::lminRBoost>},
    // Page "Stereo Delay".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_DELAY, .labels = {"Stereo Delay", "ACR"},
     .payload = {.level = 2, .title = "Stereo Delay"}, .section = &kStereoDelaySection},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_DELAY, .labels = {"ACR Stereo"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_StereoDelay_Enabled, .key = "StDlOn", .name = "Enabled",
     .labels = {"Wideband delayed stereo enhancer|%s"}, .payload = {.style = 1, .flag = false},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::on>,
     .hook = stereo_delay_stored, .hookModes = kStoreOnly},
    {.cls = RowClass::Bool, .id = PARAM_StereoDelay_Difference, .key = "StDlDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::diff>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_StereoDelay_hear, .key = "StDlHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearDelayedStereo>,
     .post = kPostHear},
    {.cls = RowClass::Heading, .id = ID_OPEN_ACR_BEHAVIOR, .labels = {"Behavior"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_Level, .key = "StDlLvl", .name = "Boost",
     .labels = {"L-R enhancement|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 3, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::level>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_Delay, .key = "StDlChan", .name = "Delay",
     .labels = {"L-R Delay|%.1f msec", "Delay|%.1f msec"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 20, .resolution = 1000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::delayMs>, .hook = (low_special<kOff, 0.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatDb, .id = PARAM_StereoDelay_Maximum, .key = "StDlMax", .name = "Limit below",
     .labels = {"Threshold|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.01, .maximum = 1, .resolution = 10, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::limitBelow>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_Maximum_Zero, .key = "StDlMaxZ",
     .name = "Do nothing if wider than",
     .labels = {"Stop all action if input is wider than|%.0f %%", "Stop if input wider than|%.0f %%",
         "Stop above|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0.01, .maximum = 2, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::stopIfWider>, .webWidth = 60},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_Minimum_Zero, .key = "StDlMinZ",
     .name = "Do nothing if smaller than", .labels = {"Or smaller than|%.0f %%", "Stop below|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 0.1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::nothingBelow>, .webWidth = 40},
    {.cls = RowClass::Bool, .id = PARAM_StereoDelay_flip_phase, .key = "StDlFlip", .name = "Flip phase",
     .labels = {"Flip phase|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoDelay, &StereoDelaySettings::flipPhase>,
     .enabledWhen = flip_enabled, .hook = flip_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_STEREODELAY_MORE, .labels = {"More Stereo Delay settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_DELAY_DISPLAY, .labels = {"Input, Extra Stereo & Limiter"},
     .payload = {.style = 1}},
    {.cls = RowClass::DisplayOne, .id = ID_StereoDelay_In, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 7, .extra = -1},
     .engineAt = meter_record<kDelayMeterIn, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown},
    {.cls = RowClass::DisplayOne, .id = ID_StereoDelay_Out, .labels = {"|"},
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = 7, .extra = -1},
     .engineAt = meter_record<kDelayMeterOut, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_DELAY_BANDPASS, .labels = {"Frequency range"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_highpass_start, .key = "StDlHipS",
     .name = "Highpass start frequency", .labels = {"Highpass from|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 192000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::highpassFrom>, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_highpass_end, .key = "StDlHipE", .name = "Highpass stop frequency",
     .labels = {"Highpass to|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 192000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::highpassTo>, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_lowpass_start, .key = "StDlLopS",
     .name = "Lowpass start frequency", .labels = {"Lowpass from|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 2500, .maximum = 24000, .resolution = 192000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::lowpassFrom>, .webWidth = 35},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_lowpass_end, .key = "StDlLopE", .name = "Lowpass stop frequency",
     .labels = {"Lowpass to|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 2500, .maximum = 24000, .resolution = 192000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::lowpassTo>, .webWidth = 35},
    {.cls = RowClass::FloatDb, .id = PARAM_StereoDelay_lowpass_end_level, .key = "StDlLopL",
     .name = "Lowpass end level", .labels = {"End level|%.0f dB (%.0f%%)", "End level|%.0f dB"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::lowpassEndLevel>, .webWidth = 30},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_DELAY_PUNCH_DETECTION, .labels = {"Punch detection"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_effect_strength, .key = "StDlPVES",
     .name = "Peak detection volume effect strength", .labels = {"Volume effect|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::volumeEffect>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_SPARTACUS_release_speed, .key = "StDlMETH",
     .name = "Peak detection method 1 release speed", .labels = {"Fadeout|%.7f"},
     .payload = {.decimals = 6, .minimum = 1e-07, .maximum = 0.001, .resolution = 1, .curve = 4, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::method1Release>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_contrast_lplusr, .key = "StDlPDCM",
     .name = "Peak detection contrast L+R", .labels = {"L+R Contrast|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 1, .maximum = 1.5, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::contrastSum>, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_contrast_lminr, .key = "StDlPDCS",
     .name = "Peak detection contrast L-R", .labels = {"L-R Contrast|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 1, .maximum = 5, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::contrastDiff>, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_attack_speed, .key = "StDlPDAS",
     .name = "Peak detection attack speed", .labels = {"Attack|%.5f"},
     .payload = {.decimals = 3, .minimum = 0.0001, .maximum = 1, .resolution = 1, .curve = 3, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::attack>, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_release_speed, .key = "StDlPDRS",
     .name = "Peak detection release speed", .labels = {"Release|%.6f"},
     .payload = {.decimals = 5, .minimum = 1e-06, .maximum = 0.01, .resolution = 1, .curve = 4, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::release>, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_release_speed_slow, .key = "StDlPDR2",
     .name = "Peak detection relative release speed for volume",
     .labels = {"Relative volume release|%.1f%%", "Rel. vol. release|%.1f%%"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 0.9, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::relativeRelease>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_follow_speed, .key = "StDlPDFS",
     .name = "Peak detection drop speed", .labels = {"Speedup drop speed|%.5f", "Speedup drop|%.5f"},
     .payload = {.decimals = 4, .minimum = 1e-05, .maximum = 0.1, .resolution = 1, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::peakDrop>, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_detection_speedup_multiplier, .key = "StDlPDSM",
     .name = "Peak detection response speedup multiplier", .labels = {"Relative speedup|x%.1f", "Speedup|x%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::speedUp>, .webWidth = 50},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_DELAY_SPEEDS, .labels = {"Response speeds"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_follow_attack_speed, .key = "StDlPFAS",
     .name = "Peak follow attack speed", .labels = {"Peak follow attack|%.7f", "Peak attack|%.7f"},
     .payload = {.decimals = 3, .minimum = 0.0001, .maximum = 1, .resolution = 1, .curve = 4, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::peakAttack>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_peak_follow_release_speed, .key = "StDlPFRS",
     .name = "Peak follow release speed", .labels = {"Peak follow release|%.7f", "Peak release|%.7f"},
     .payload = {.decimals = 6, .minimum = 1e-07, .maximum = 0.001, .resolution = 1, .curve = 4, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::peakRelease>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_secondary_speedup, .key = "StDl2nd",
     .name = "Secundary measurement speedup", .labels = {"Secondary tightness speedup|x%.1f", "Secondary|x%.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 50, .resolution = 1024, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::secondarySpeedUp>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_attenuation_attack_speed, .key = "StDlAtAS",
     .name = "Attenuation attack speed", .labels = {"Attenuation attack|%.7f", "Att. attack|%.7f"},
     .payload = {.decimals = 3, .minimum = 0.0001, .maximum = 1, .resolution = 1, .curve = 4, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::attenuationAttack>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_attenuation_release_speed, .key = "StDlAtRS",
     .name = "Attenuation release speed", .labels = {"Attenuation release|%.7f", "Att. release|%.7f"},
     .payload = {.decimals = 5, .minimum = 1e-06, .maximum = 0.01, .resolution = 1, .curve = 4, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::attenuationRelease>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_switch_off_if_too_much_stereo_speed, .key = "StDlSOIT",
     .name = "Switch off if too much stereo speed", .labels = {"Switch off speed|%.7f"},
     .payload = {.decimals = 6, .minimum = 1e-07, .maximum = 0.001, .resolution = 1, .curve = 4, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::switchOffSpeed>},
    {.cls = RowClass::Float, .id = PARAM_StereoDelay_lookahead, .key = "StDlLook", .name = "Lookahead time",
     .labels = {"Lookahead time|%.1f ms", "Lookahead|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoDelay,
     &StereoDelaySettings::lookAheadMs>},
    // Page "Stereo Reverb" (the record passes through "Stereo" on its way).
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_REVERB, .labels = {"Stereo Reverb", "Reverb"},
     .payload = {.level = 2, .title = "Stereo Reverb"}, .section = &kReverbSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB, .labels = {"L-R Stereo Reverb"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_stereo_reverb_on, .key = "StRvOn", .name = "Stereo Reverb Enabled",
     .labels = {"L-R Stereo Reverb enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::on>, .hook = stereo_reverb_stored,
     .hookModes = kStoreOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_CONFIG, .labels = {"Room/plate details"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_SPEAKER, .labels = {"Speaker placement"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_MICROPHONE,
     .labels = {"Microphone placement"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BLOCKING, .labels = {"Blocking"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_stereo_reverb_diff, .key = "StRvDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::diff>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_stereo_reverb_hear, .key = "StRvHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearLminRReverb>,
     .post = kPostHear},
    // Neither files nor presets carry it.
    {.cls = RowClass::Bool, .id = PARAM_stereo_reverb_collect_immediately, .key = "StRvBLOC",
     .name = "Block during calculation of room shape", .labels = {"Block on startup|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::collectImmediately>,
     .post = kPostNotSaved | kPostNotInPresets},
    {.cls = RowClass::FloatDb, .id = PARAM_stereo_reverb_wet, .key = "StRvWet", .name = "Wet",
     .labels = {"Effect strength|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.0625, .maximum = 1, .resolution = 16, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::wet>},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_SETTINGS, .labels = {"Settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BEHAVIOR_STRENGTH, .labels = {"Effect"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE, .labels = {"Room / Plate size"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BEHAVIOR_DIMMING, .labels = {"Fading"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERB_BEHAVIOR, .labels = {"Room / Plate properties"},
     .payload = {.style = 3}},
    {.cls = RowClass::Enum, .id = PARAM_StereoReverb_plate, .key = "StRvPlat", .name = "Reverb type",
     .labels = {"Type|%s"}, .payload = {.resolution = 16, .options = kReverbTypes, .optionCount = 2},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb,
     &ReverbSettings::shape>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_size_room_x, .key = "StRvSRX", .name = "Room size X",
     .labels = {"Room size X|%.2f m"},
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 50, .resolution = 1000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::room>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_size_room_y, .key = "StRvSRY", .name = "Room size Y",
     .labels = {"Room size Y|%.2f m"},
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 50, .resolution = 1000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::room,
     1>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_size_room_z, .key = "StRvSRZ", .name = "Room size Z",
     .labels = {"Room size Z|%.2f m"},
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 50, .resolution = 1000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::room,
     2>, .enabledWhen = not_plate,
     .hook = z_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_source_room_x, .key = "StRvSoX", .name = "Source X",
     .labels = {"Source X|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::source>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_source_room_y, .key = "StRvSoY", .name = "Source Y",
     .labels = {"Source Y|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::source, 1>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_source_room_z, .key = "StRvSoZ", .name = "Source Z",
     .labels = {"Source Z|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::source, 2>,
     .enabledWhen = not_plate, .hook = z_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_pos_room_x, .key = "StRvMiX", .name = "Microphone X",
     .labels = {"Microphone X|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb,
     &ReverbSettings::microphone>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_pos_room_y, .key = "StRvMiY", .name = "Microphone Y",
     .labels = {"Microphone Y|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb,
     &ReverbSettings::microphone, 1>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_pos_room_z, .key = "StRvMiZ", .name = "Microphone Z",
     .labels = {"Microphone Z|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb,
     &ReverbSettings::microphone, 2>, .enabledWhen = not_plate,
     .hook = z_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::TextDisplay, .id = ID_TEXT_ROOMINFO, .labels = {"%s|"},
     .payload = {.textLength = 63, .text = "", .textType = 46}, .hook = room_text_declared,
     .hookModes = kDeclareAndStore},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_distance_from_microphone, .key = "StRvDMic",
     .name = "Main microphone distance", .labels = {"Microphone distance|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 16, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb,
     &ReverbSettings::micDistance>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_wall_fade, .key = "StRvWFad", .name = "Wall reflectiveness",
     .labels = {"Wall reflectiveness|%.2f %%"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb,
     &ReverbSettings::wallReflectiveness>},
    {.cls = RowClass::Float, .id = PARAM_StereoReverb_wall_smoothness_errors, .key = "StRvWRou",
     .name = "Wall roughness", .labels = {"Wall roughness/dispersion|%.1f mm"},
     .payload = {.decimals = 5, .minimum = 0, .maximum = 0.005, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::stereoReverb,
     &ReverbSettings::wallRoughness>,
     .hook = roughness_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Peq, .id = PARAM_reverb_equalizer_peq, .key = "REqPeq", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::peq>,
     .post = kPostTrackBypass | kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_REVERB_EQ_MAIN, .labels = {"Equalizer"}, .payload = {.style = 2}},
    {.cls = RowClass::Bool, .id = PARAM_reverb_equalizer_on, .key = "REqOn", .name = "Enabled",
     .labels = {"Equalizer|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::stereoReverb, &ReverbSettings::equalizerOn>},
    {.cls = RowClass::Enum, .id = PARAM_REVERB_EQ_PEQ_on, .key = "REqPOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s"}, .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::mode>, .hook = reverb_parametric_declared,
     .hookModes = kDeclareAnd34, .published = reverb_bands_published},
    {.cls = RowClass::Heading, .id = ID_REVERB_EQ_POSTFILTER, .labels = {"Post filtering"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_REVERB_EQ_SETTINGS, .labels = {"Post filter settings"},
     .payload = {.style = 1}, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_REVERB_EQ, .labels = {"Parametric equalizer"}, .payload = {.style = 3}},
    {.cls = RowClass::Heading, .id = ID_REVERB_EQ_PEQ, .labels = {"Parametric equalizer"}, .payload = {.style = 3},
     .enabledWhen = reverb_parametric_heading, .hook = reverb_parametric_heading_declared, .hookModes = kDeclareOnly},
    // The six parametric bands: one loop over l = 1 to 6 (identifiers 6779 + l, 6789 + l, 6799 + l).
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Gain_0, .key = "RStPGai%d",
     .name = "Parametric equalizer gain %d", .labels = {"Gain|%.1f dB"},
     .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = 1, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::gains>,
     .engineStep = sizeof(float), .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Frequency_0, .key = "RStPFr%d",
     .name = "Parametric equalizer frequency %d", .labels = {"Frequency|%.0f Hz"},
     .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::frequencies>,
     .engineStep = sizeof(float), .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Q_0, .key = "RStPQ%d", .name = "Parametric equalizer Q %d",
     .labels = {"Q|%.2f"}, .fixedLabels = true,
     .repeat = 6,
     .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::q>, .engineStep = sizeof(float),
     .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Gain_LF, .key = "RStLGain",
     .name = "Parametric equalizer LF gain", .labels = {"LF Gain|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::gains, 10>,
     .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Frequency_LF, .key = "RStLFrq",
     .name = "Parametric equalizer LF frequency", .labels = {"LF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::lowFrequency>,
     .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Q_LF, .key = "RStLQ", .name = "Parametric equalizer LF Q",
     .labels = {"LF Q|%.2f"},
     .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = reverb_bands_field<&PeqSettings::group>, .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Gain_HF, .key = "RStHGain",
     .name = "Parametric equalizer HF gain", .labels = {"HF Gain|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::gains, 11>,
     .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Frequency_HF, .key = "RStHFrq",
     .name = "Parametric equalizer HF frequency", .labels = {"HF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::highFrequency>,
     .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Q_HF, .key = "RStHQ", .name = "Parametric equalizer HF Q",
     .labels = {"HF Q|%.2f"},
     .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = reverb_bands_field<&PeqSettings::group, 1>, .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE, .key = "RStLGaiO",
     .name = "Parametric equalizer LF slope gain", .labels = {"LF Gain (slope)|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::gains, 12>,
     .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Frequency_LF_SLOPE, .key = "RStLFrqO",
     .name = "Parametric equalizer LF slope frequency", .labels = {"LF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::slopeFrequency>,
     .published = reverb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE, .key = "RStLQOR",
     .name = "Parametric equalizer LF slope", .labels = {"LF Slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 3, .maximum = 32, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = reverb_bands_field<&PeqSettings::group, 3>, .hook = reverb_change_report,
     .hookModes = kDeclareAnd34, .published = reverb_bands_published},
    // Page "Fake Stereo".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_FAKE, .labels = {"Fake Stereo", "Fake"},
     .payload = {.level = 2, .title = "Fake Stereo"}, .section = &kChannelDelaySection},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_FAKE, .labels = {"Fake Stereo"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_stereo_channeldelay_on, .key = "StAzFake", .name = "Fake Stereo Enabled",
     .labels = {"Fake Stereo enabled|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::channelDelay,
     &decltype(AudioSubchainSettings::channelDelay)::on>},
    {.cls = RowClass::TextDisplay, .id = ID_NEEDS_NON_HQ_MODE,
     .labels = {"Fake Stereo currently does not work for Quality settings above 100%|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}},
    {.cls = RowClass::Float, .id = PARAM_ChannelDelayLeftDelay, .key = "StAzChan", .name = "Left Delay",
     .labels = {"Delay right channel by|%.3f msec"},
     .payload = {.decimals = 3, .minimum = -0.1, .maximum = 0.1, .resolution = 10, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::channelDelay,
     &decltype(AudioSubchainSettings::channelDelay)::leftDelay>},
    {.cls = RowClass::Heading, .id = ID_OPEN_GONIO2_2, .labels = {"Stereo after processing"}, .payload = {.style = 1},
     .enabledWhen = effect_active, .hook = enabled_now, .hookModes = kDeclareOnly, .section = &kStereoSection},
    {.cls = RowClass::Gonio, .id = OUTPUT_GONIO2_2, .payload = {.flag = true, .second = gonio_ring<2, 1>},
     .engine = gonio_ring<2, 0>, .webHeight = 500},
};

// The shown conditions the pages' own defaults do not give: each page's items are shown while its
// effect is on, the overview's always.
template <int32_t Id>
constexpr PassRule on_rule(int32_t id) {
    return {.id = id, .shown = front_rules::on_is<Id>};
}
constexpr PassRule always_rule(int32_t id) { return {.id = id, .shown = always}; }
constexpr PassRule parametric_rule(int32_t id) {
    return {.id = id, .shown = front_rules::parametric_shown<PARAM_REVERB_EQ_PEQ_on>};
}
template <int32_t Gain>
constexpr PassRule band_rule(int32_t id) {
    return {.id = id, .shown = front_rules::parametric_band_shown<PARAM_REVERB_EQ_PEQ_on, Gain>};
}
const PassRule kStereoPassRules[] = {
    {.id = PARAM_AllStereo_Enabled, .shown = front_rules::gate_at<7>},
    on_rule<PARAM_StereoBoost_Enabled>(ID_OPEN_STEREO_BOOST),
    {.id = PARAM_StereoBoost_Enabled, .shown = effect_switch_shown<7>},
    {.id = ID_SUBLEVEL_STEREO_REPAIR, .shown = front_rules::shown_is<PARAM_StereoImage_Enabled>},
    {.id = ID_OPEN_STEREO_IMAGE, .shown = front_rules::shown_is<PARAM_StereoImage_Enabled>},
    {.id = PARAM_StereoImage_Enabled, .shown = effect_switch_shown<8>},
    {.id = PARAM_StereoDiff, .shown = front_rules::on_with_hear<PARAM_StereoImage_Enabled>},
    {.id = ID_OPEN_STEREO_LMINR, .shown = front_rules::shown_is<PARAM_StereoLminR_Enabled>},
    {.id = PARAM_StereoLminR_Enabled, .shown = effect_switch_shown<9>},
    on_rule<PARAM_StereoLminR_Enabled>(ID_OPEN_STEREO_PHASE),
    on_rule<PARAM_StereoLminR_Enabled>(PARAM_StereoLminRPhase),
    on_rule<PARAM_StereoLminR_Enabled>(PARAM_StereoLminRBoost),
    always_rule(ID_OPEN_STEREO_DELAY),
    {.id = PARAM_StereoDelay_Enabled, .shown = effect_switch_shown<10>},
    {.id = PARAM_StereoDelay_Difference, .shown = front_rules::on_with_hear<PARAM_StereoDelay_Enabled>},
    {.id = PARAM_StereoDelay_hear, .shown = front_rules::hear_allowed},
    {.id = PARAM_StereoDelay_flip_phase, .shown = flip_shown},
    {.id = PARAM_StereoDelay_highpass_start, .shown = highpass_shown},
    {.id = PARAM_StereoDelay_highpass_end, .shown = highpass_shown},
    {.id = ID_OPEN_STEREO_REVERB, .shown = front_rules::shown_is<PARAM_stereo_reverb_on>},
    {.id = PARAM_stereo_reverb_on, .shown = effect_switch_shown<12>},
    {.id = PARAM_stereo_reverb_diff, .shown = front_rules::on_with_hear<PARAM_stereo_reverb_on>},
    {.id = PARAM_stereo_reverb_hear, .shown = front_rules::hear_allowed},
    {.id = PARAM_StereoReverb_size_room_z, .shown = z_shown},
    {.id = PARAM_StereoReverb_source_room_z, .shown = z_shown},
    {.id = PARAM_StereoReverb_pos_room_z, .shown = z_shown},
    on_rule<PARAM_reverb_equalizer_on>(PARAM_reverb_equalizer_peq),
    on_rule<PARAM_reverb_equalizer_on>(PARAM_REVERB_EQ_PEQ_on),
    on_rule<PARAM_reverb_equalizer_on>(ID_REVERB_EQ_POSTFILTER),
    on_rule<PARAM_reverb_equalizer_on>(ID_OPEN_REVERB_EQ_SETTINGS),
    on_rule<PARAM_reverb_equalizer_on>(ID_REVERB_EQ),
    parametric_rule(ID_REVERB_EQ_PEQ),
    parametric_rule(PARAM_REVERB_EQ_PEQ_Gain_0),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_0>(PARAM_REVERB_EQ_PEQ_Frequency_0),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_0>(PARAM_REVERB_EQ_PEQ_Q_0),
    parametric_rule(PARAM_REVERB_EQ_PEQ_Gain_LF),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_LF>(PARAM_REVERB_EQ_PEQ_Frequency_LF),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_LF>(PARAM_REVERB_EQ_PEQ_Q_LF),
    parametric_rule(PARAM_REVERB_EQ_PEQ_Gain_HF),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_HF>(PARAM_REVERB_EQ_PEQ_Frequency_HF),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_HF>(PARAM_REVERB_EQ_PEQ_Q_HF),
    parametric_rule(PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE>(PARAM_REVERB_EQ_PEQ_Frequency_LF_SLOPE),
    band_rule<PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE>(PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE),
    on_rule<PARAM_stereo_channeldelay_on>(ID_OPEN_STEREO_FAKE),
    {.id = PARAM_stereo_channeldelay_on, .shown = effect_switch_shown<11>},
    always_rule(ID_OPEN_GONIO2_2),
    always_rule(OUTPUT_GONIO2_2),
};
const PageShown kStereoPages[] = {
    {ID_SUBLEVEL_STEREO, always},
    {ID_SUBLEVEL_STEREO_BOOST, front_rules::on_is<PARAM_StereoBoost_Enabled>},
    {ID_SUBLEVEL_STEREO_IMAGE, front_rules::on_is<PARAM_StereoImage_Enabled>},
    {ID_SUBLEVEL_STEREO_DELAY, front_rules::on_is<PARAM_StereoDelay_Enabled>},
    {ID_SUBLEVEL_STEREO_REVERB, front_rules::on_is<PARAM_stereo_reverb_on>},
    {ID_SUBLEVEL_STEREO_FAKE, front_rules::on_is<PARAM_stereo_channeldelay_on>},
};
const auto kStereoRowsWalked = with_pass_rules_by_page(kStereoRows, kStereoPassRules, always, kStereoPages);

constexpr RowSpan kStereoSpans[] = {{kStereoRows, std::size(kStereoRows)}};
static_assert(row_ids_unique(kStereoSpans), "two stereo rows declare one identifier");
static_assert(row_keys_unique(kStereoSpans), "two stereo keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kStereoSpans), "two saved stereo items share section and long name");
static_assert(row_hears_unsaved(kStereoSpans), "a Hear switch of the stereo rows would be saved");

}  // namespace

const SectionTable kStereoTable{"stereo", kStereoRowsWalked.data(), static_cast<int>(kStereoRowsWalked.size())};
