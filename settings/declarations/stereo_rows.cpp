// The processing builder's last section as rows: the level-1 page "Stereo" with its master
// switches, overview headings and goniometers, then the stereo boost, stereo image, stereo delay
// ("ACR"), L-R stereo reverb (with its room information line and equalizer curve) and fake
// stereo (channel delay) pages. Settings-file sections "Stereo", "Stereo Delay", "Stereo L-R
// Reverb" and "Channel Delay"; "Stereo" is current again after the last item.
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

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr uint32_t kDeclareAndStore = kDeclareOnly | walk_mode_bit(kWalkStore);
constexpr uint32_t kStoreOnly = walk_mode_bit(kWalkStore);
constexpr uint32_t kDeclareAndPasses = kDeclareOnly | front_rules::kPasses34;
// Passes 3 and 4: an effect of the group was on as the overview page found the switches.
constexpr uint32_t kEffectActive = 1u << 31;

AudioSubchainSettings& sub(Common& c) { return *c.settings; }
PeqSettings& reverb_bands(Common& c) { return *sub(c).stereoReverb.peq.table; }
// The reverb equalizer's band settings are read whole by its curve updates.
PublishedSequence* reverb_bands_published(Common& c) { return &reverb_bands(c).sequence; }

#define SUB_FIELD(expr) [](Common& c) -> void* { return &sub(c).expr; }
#define BANDS_FIELD(expr) [](Common& c) -> void* { return &reverb_bands(c).expr; }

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
                     current_float(set, PARAM_StereoReverb_size_room_x), current_float(set, PARAM_StereoReverb_size_room_y),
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

#define HEAD(ident, caption, st) {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = st}}
#define SWITCH(ident, k, n, st, ...)                                                           \
    .cls = RowClass::Bool, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__},          \
    .payload = {.style = st, .flag = false}, .init = InitSource::Engine
#define NUMBER(ident, k, n, ...) .cls = RowClass::Float, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}
#define NUMBER_DB(ident, k, n, ...) .cls = RowClass::FloatDb, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}
#define COLS(lo, hi, div, crv, dec, mul)                                                                           \
    .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = div, .curve = crv, .multiplier = mul}, \
    .init = InitSource::Engine
#define DB_COLS(lo, hi, div, crv, ref, dec, mul)                                                                    \
    .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = div, .curve = crv, .reference = ref,  \
                .multiplier = mul},                                                                                 \
    .init = InitSource::Engine
#define ON_DECLARE(h) .hook = h, .hookModes = kDeclareOnly
// A level meter of the analysis block (style 7 on the boost and delay pages, 8 on the image page).
#define METER(ident, name, style)                                                                               \
    {.cls = RowClass::DisplayOne, .id = ident, .labels = {"|"},                                                \
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = style, .extra = -1},    \
     .engineAt = meter_record<name, false>, .post = kPostTrackBypass}
#define METER_RIGHTS(ident, name, style)                                                                        \
    {.cls = RowClass::DisplayOne, .id = ident, .labels = {"|"},                                                \
     .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = true, .color = style, .extra = -1},    \
     .engineAt = meter_record<name, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown}
#define GONIO(ident, pair)                                                                               \
    .cls = RowClass::Gonio, .id = ident, .payload = {.flag = true, .second = gonio_ring<pair, 1>},       \
    .engine = gonio_ring<pair, 0>

constexpr SectionRow kStereoRows[] = {
    // Page "Stereo".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO, .labels = {"Stereo"}, .payload = {.level = 1, .title = "Stereo"},
     .section = &kStereoSection},
    // On whatever the engine holds, and never saved.
    {.cls = RowClass::Bool, .id = PARAM_StereoEnabled, .key = "StEnable", .name = "Enabled",
     .labels = {"Stereo enhancements|%s"}, .payload = {.style = 1, .flag = false}, .initValue = 1,
     .post = kPostNotSaved},
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_ALL, .labels = {"Stereo"}, .payload = {.style = 1},
     .hook = effects_taken, .hookModes = front_rules::kPasses34},
    // The engine's stereo group switch (the block start reads it beside each block's own).
    {SWITCH(PARAM_AllStereo_Enabled, "StEnablA", "Enabled", 1, "Stereo enhancements|%s"),
     .engine = [](Common& c) -> void* { return &c.engineSettings.allStereoEnabled; }, .width = FieldWidth::Byte,
     .post = kPostNotSaved, ON_DECLARE(loaded_on)},
    HEAD(ID_OPEN_GONIO1, "Original stereo", 1),
    {GONIO(OUTPUT_GONIO1, 0), .webHeight = 500},
    HEAD(ID_OPEN_STEREO_AZIMUTHOVERVIEW, "Azimuth", 1),
    HEAD(ID_OPEN_STEREO_BOOSTOVERVIEW, "Stereo Boost", 1),
    HEAD(ID_OPEN_STEREO_BOOST_SHORT, "Boost", 1),
    HEAD(ID_OPEN_STEREO_IMAGEOVERVIEW, "Stereo Image", 1),
    HEAD(ID_OPEN_STEREO_IMAGEOVERVIEW_SHORT, "Phase Width", 1),
    HEAD(ID_OPEN_STEREO_DELAYOVERVIEW, "ACR Stereo", 1),
    HEAD(ID_OPEN_STEREO_DELAY_SHORT, "Delay", 1),
    // The record passes through "Stereo Delay" and back to "Stereo" here; no item lies between.
    {.cls = RowClass::Heading, .id = ID_OPEN_STEREO_REVERBOVERVIEW, .labels = {"L-R Reverb"}, .payload = {.style = 1},
     .section = &kStereoSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_GONIO2, .labels = {"Stereo after repair"}, .payload = {.style = 1},
     .enabledWhen = repair_active, ON_DECLARE(enabled_now)},
    {GONIO(OUTPUT_GONIO2, 1), .post = kPostTrackBypass, .webHeight = 500},
    // Page "Stereo Boost".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_BOOST, .labels = {"Stereo Boost", "St Boost"},
     .payload = {.level = 2, .title = "Stereo Boost"}, .section = &kStereoSection},
    HEAD(ID_OPEN_STEREO_BOOST, "Stereo Boost", 1),
    {SWITCH(PARAM_StereoBoost_Enabled, "StBoosEn", "Stereo Boost Enabled", 1, "Multiband Stereo Enhancer|%s"),
     .engine = SUB_FIELD(stereoImage.boostEnabled)},
    {SWITCH(PARAM_StereoBoost_ExcessiveReverbProtection_Enabled, "StBoRevb",
            "Stereo Boost Excessive Reverb Protection Enabled", 0, "Protect against excessive reverb|%s"),
     .engine = SUB_FIELD(reverbProtection)},
    {SWITCH(PARAM_StereoBoost_NotBelowOriginal, "StBoAbov", "Stereo Boost - Never reduce below original level", 0,
            "Never reduce stereo level below original|%s"),
     .engine = SUB_FIELD(oldMultiband.enhancer_not_below_input)},
    {NUMBER(PARAM_StereoBoost_Strength, "StBoStr", "Stereo Boost strength", "Effect strength|%.1f"),
     COLS(0, 10, 100, 1, 1, 1), .engine = SUB_FIELD(oldMultiband.enhancer_strength)},
    {NUMBER(PARAM_StereoBoost_MaxIncrease, "StBoMxIn", "Stereo Boost maximum amplification", "Maximum increase|%.2fx",
            "Max increase|%.2fx"),
     COLS(0, 10, 100, 1, 2, 1), .engine = SUB_FIELD(oldMultiband.enhancer_max_increase)},
    {NUMBER(PARAM_StereoBoost_Multiply, "StBoMul", "Stereo Boost multiplier", "Reduce resulting stereo to|%.f%%",
            "Stereo mult|%.0f%%"),
     COLS(0, 1, 10, 1, 0, 100), .engine = SUB_FIELD(oldMultiband.enhancer_multiply)},
    METER_RIGHTS(ID_StereoBoost_Output, kBoostMeter, 7),
    METER(ID_StereoBoost_Output_IN, kBoostMeterIn, 7),
    METER(ID_StereoBoost_Output_OUT, kBoostMeterOut, 7),
    // Page "Stereo Image".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_IMAGE, .labels = {"Stereo Image", "St Image"},
     .payload = {.level = 2, .title = "Stereo Image"}},
    HEAD(ID_SUBLEVEL_STEREO_REPAIR, "Stereo phase repair filters", 1),
    HEAD(ID_OPEN_STEREO_IMAGE, "Stereo Image", 2),
    {SWITCH(PARAM_StereoImage_Enabled, "StImagEn", "Stereo Image Enabled", 1, "Stereo Image enabled|%s"),
     .engine = SUB_FIELD(stereoImage.enabled)},
    {SWITCH(PARAM_StereoDiff, "StImDiff", "Stereo Image Difference", 0, "Stereo Image Difference|%s"),
     .engine = SUB_FIELD(stereoImage.diff), .post = kPostEnabledFollowsShown},
    HEAD(ID_STEREOIMAGE_BASS, "Bass", 1),
    HEAD(ID_STEREOIMAGE_PHASESHIFT, "Phase shift", 1),
    HEAD(ID_STEREOIMAGE_DYNAMIC, "Dynamic effects", 1),
    HEAD(ID_STEREOIMAGE_LIMIT, "Limit phase differences", 1),
    HEAD(ID_STEREOIMAGE_RESULT, "Result", 1),
    {SWITCH(PARAM_StereoCenterBass, "StImCBas", "Center bass", 0, "Center bass|%s"),
     .engine = SUB_FIELD(stereoImage.centerBass)},
    {NUMBER(PARAM_StereoPhaseShift, "StImPhas", "Extra phase shift", "Phase shift|%+4.f deg"),
     COLS(-1, 1, 2, 1, 0, 180), .engine = SUB_FIELD(stereoImage.shift)},
    {NUMBER(PARAM_StereoPhaseAmplifier, "StImWidt", "Image phase amplifier", "Image phase amplifier|%4.f%%",
            "Phase|%4.f%%"),
     COLS(0, 8, 25, 1, 0, 100), .engine = SUB_FIELD(stereoImage.amplifier)},
    METER_RIGHTS(ID_StereoImage_PhaseOutput, kPhaseMeter, 8),
    METER(ID_StereoImage_PhaseOutput_IN, kPhaseMeterIn, 8),
    METER(ID_StereoImage_PhaseOutput_OUT, kPhaseMeterOut, 8),
    {NUMBER(PARAM_StereoPhaseWidth, "StImSepa", "Image width amplifier", "Image width amplifier|%4.f%%",
            "Width|%4.f%%"),
     COLS(0, 8, 25, 1, 0, 100), .engine = SUB_FIELD(stereoImage.width)},
    METER_RIGHTS(ID_StereoImage_WidthOutput, kWidthMeter, 8),
    METER(ID_StereoImage_WidthOutput_IN, kWidthMeterIn, 8),
    METER(ID_StereoImage_WidthOutput_OUT, kWidthMeterOut, 8),
    // Starts at 0 whatever the engine holds, and is never saved.
    {NUMBER(PARAM_StereoPhaseMaxStrength, "StImMxPh", "Image phase amplifier maximum separation strength (new)",
            "Image phase amplifier maximum separation strength|%4.f%%", "Max separ|%4.f%%"),
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .initValue = 0, .post = kPostNotSaved},
    {NUMBER(PARAM_StereoPhaseMaxAngle, "StImLim", "Image phase amplifier maximum angle (new)",
            "Limit phase difference|%+4.f deg", "Limit phase|%4.f deg"),
     COLS(0, 1, 1, 1, 0, 180), .engine = SUB_FIELD(stereoImage.maxAngle)},
    {NUMBER(PARAM_StereoStereoOnly, "StImStSt", "Mono or stereo only", "Keep only stereo sounds|%+3.f%%"),
     COLS(-1, 1, 2, 1, 0, 100), .engine = SUB_FIELD(stereoImage.stereoOnly)},
    HEAD(ID_OPEN_STEREO_LMINR, "Stereo Phase", 2),
    {SWITCH(PARAM_StereoLminR_Enabled, "StImLREn", "Stereo L-R effects enabled", 1, "Stereo L-R effects enabled|%s"),
     .engine = SUB_FIELD(stereoImage.lminREnabled)},
    HEAD(ID_OPEN_STEREO_PHASE, "Stereo Phase", 1),
    {NUMBER(PARAM_StereoLminRPhase, "StImLRDe", "L-R Phase", "L-R Phase|%+4.f deg"), COLS(0, 1, 1, 1, 0, 180),
     .engine = SUB_FIELD(stereoImage.lminRPhase)},
    {NUMBER_DB(PARAM_StereoLminRBoost, "StImLRBo", "L-R Boost", "L-R Boost|%+.1f dB"), DB_COLS(0.5, 2, 10, 1, 1, 1, 100),
     .engine = SUB_FIELD(stereoImage.lminRBoost)},
    // Page "Stereo Delay".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_DELAY, .labels = {"Stereo Delay", "ACR"},
     .payload = {.level = 2, .title = "Stereo Delay"}, .section = &kStereoDelaySection},
    HEAD(ID_OPEN_STEREO_DELAY, "ACR Stereo", 1),
    {SWITCH(PARAM_StereoDelay_Enabled, "StDlOn", "Enabled", 1, "Wideband delayed stereo enhancer|%s"),
     .engine = SUB_FIELD(stereoDelay.on), .hook = stereo_delay_stored, .hookModes = kStoreOnly},
    {SWITCH(PARAM_StereoDelay_Difference, "StDlDiff", "Difference", 0, "Difference|%s"),
     .engine = SUB_FIELD(stereoDelay.diff), .post = kPostEnabledFollowsShown},
    {SWITCH(PARAM_StereoDelay_hear, "StDlHear", "Hear", 0, "Hear|%s"),
     .engine = SUB_FIELD(singleChoice.flags[kHearDelayedStereo]), .post = kPostHear},
    HEAD(ID_OPEN_ACR_BEHAVIOR, "Behavior", 1),
    {NUMBER(PARAM_StereoDelay_Level, "StDlLvl", "Boost", "L-R enhancement|%.0f %%"), COLS(0, 3, 10, 1, 0, 100),
     .engine = SUB_FIELD(stereoDelay.level)},
    {NUMBER(PARAM_StereoDelay_Delay, "StDlChan", "Delay", "L-R Delay|%.1f msec", "Delay|%.1f msec"),
     COLS(0, 20, 1000, 1, 1, 1), .engine = SUB_FIELD(stereoDelay.delayMs), ON_DECLARE((low_special<kOff, 0.0f>))},
    {NUMBER_DB(PARAM_StereoDelay_Maximum, "StDlMax", "Limit below", "Threshold|%+.1f dB"),
     DB_COLS(0.01, 1, 10, 1, 1, 1, 100), .engine = SUB_FIELD(stereoDelay.limitBelow)},
    {NUMBER(PARAM_StereoDelay_Maximum_Zero, "StDlMaxZ", "Do nothing if wider than",
            "Stop all action if input is wider than|%.0f %%", "Stop if input wider than|%.0f %%", "Stop above|%.0f %%"),
     COLS(0.01, 2, 10, 1, 0, 100), .engine = SUB_FIELD(stereoDelay.stopIfWider), .webWidth = 60},
    {NUMBER(PARAM_StereoDelay_Minimum_Zero, "StDlMinZ", "Do nothing if smaller than", "Or smaller than|%.0f %%",
            "Stop below|%.0f %%"),
     COLS(0, 0.1, 1, 1, 0, 100), .engine = SUB_FIELD(stereoDelay.nothingBelow), .webWidth = 40},
    {SWITCH(PARAM_StereoDelay_flip_phase, "StDlFlip", "Flip phase", 0, "Flip phase|%s"),
     .engine = SUB_FIELD(stereoDelay.flipPhase), .enabledWhen = flip_enabled, ON_DECLARE(flip_declared)},
    HEAD(ID_STEREODELAY_MORE, "More Stereo Delay settings", 1),
    HEAD(ID_OPEN_STEREO_DELAY_DISPLAY, "Input, Extra Stereo & Limiter", 1),
    METER_RIGHTS(ID_StereoDelay_In, kDelayMeterIn, 7),
    METER_RIGHTS(ID_StereoDelay_Out, kDelayMeterOut, 7),
    HEAD(ID_OPEN_STEREO_DELAY_BANDPASS, "Frequency range", 1),
    {NUMBER(PARAM_StereoDelay_highpass_start, "StDlHipS", "Highpass start frequency", "Highpass from|%.0f Hz"),
     COLS(0, 1000, 192000, 1, 0, 1), .engine = SUB_FIELD(stereoDelay.highpassFrom), .webWidth = 50},
    {NUMBER(PARAM_StereoDelay_highpass_end, "StDlHipE", "Highpass stop frequency", "Highpass to|%.0f Hz"),
     COLS(0, 1000, 192000, 1, 0, 1), .engine = SUB_FIELD(stereoDelay.highpassTo), .webWidth = 50},
    {NUMBER(PARAM_StereoDelay_lowpass_start, "StDlLopS", "Lowpass start frequency", "Lowpass from|%.0f Hz"),
     COLS(2500, 24000, 192000, 1, 0, 1), .engine = SUB_FIELD(stereoDelay.lowpassFrom), .webWidth = 35},
    {NUMBER(PARAM_StereoDelay_lowpass_end, "StDlLopE", "Lowpass stop frequency", "Lowpass to|%.0f Hz"),
     COLS(2500, 24000, 192000, 1, 0, 1), .engine = SUB_FIELD(stereoDelay.lowpassTo), .webWidth = 35},
    {NUMBER_DB(PARAM_StereoDelay_lowpass_end_level, "StDlLopL", "Lowpass end level", "End level|%.0f dB (%.0f%%)",
               "End level|%.0f dB"),
     DB_COLS(0, 1, 1, 1, 1, 0, 100), .engine = SUB_FIELD(stereoDelay.lowpassEndLevel), .webWidth = 30},
    HEAD(ID_OPEN_STEREO_DELAY_PUNCH_DETECTION, "Punch detection", 1),
    {NUMBER(PARAM_StereoDelay_peak_detection_effect_strength, "StDlPVES", "Peak detection volume effect strength",
            "Volume effect|%.0f%%"),
     COLS(0, 1, 1, 1, 0, 100), .engine = SUB_FIELD(stereoDelay.volumeEffect)},
    {NUMBER(PARAM_StereoDelay_SPARTACUS_release_speed, "StDlMETH", "Peak detection method 1 release speed",
            "Fadeout|%.7f"),
     COLS(1e-07, 0.001, 1, 4, 6, 1), .engine = SUB_FIELD(stereoDelay.method1Release)},
    {NUMBER(PARAM_StereoDelay_peak_detection_contrast_lplusr, "StDlPDCM", "Peak detection contrast L+R",
            "L+R Contrast|%.0f%%"),
     COLS(1, 1.5, 10, 1, 0, 100), .engine = SUB_FIELD(stereoDelay.contrastSum), .webWidth = 50},
    {NUMBER(PARAM_StereoDelay_peak_detection_contrast_lminr, "StDlPDCS", "Peak detection contrast L-R",
            "L-R Contrast|%.0f%%"),
     COLS(1, 5, 10, 1, 0, 100), .engine = SUB_FIELD(stereoDelay.contrastDiff), .webWidth = 50},
    {NUMBER(PARAM_StereoDelay_peak_detection_attack_speed, "StDlPDAS", "Peak detection attack speed", "Attack|%.5f"),
     COLS(0.0001, 1, 1, 3, 3, 1), .engine = SUB_FIELD(stereoDelay.attack), .webWidth = 50},
    {NUMBER(PARAM_StereoDelay_peak_detection_release_speed, "StDlPDRS", "Peak detection release speed",
            "Release|%.6f"),
     COLS(1e-06, 0.01, 1, 4, 5, 1), .engine = SUB_FIELD(stereoDelay.release), .webWidth = 50},
    {NUMBER(PARAM_StereoDelay_peak_detection_release_speed_slow, "StDlPDR2",
            "Peak detection relative release speed for volume", "Relative volume release|%.1f%%",
            "Rel. vol. release|%.1f%%"),
     COLS(0.1, 0.9, 1, 1, 1, 100), .engine = SUB_FIELD(stereoDelay.relativeRelease)},
    {NUMBER(PARAM_StereoDelay_peak_detection_follow_speed, "StDlPDFS", "Peak detection drop speed",
            "Speedup drop speed|%.5f", "Speedup drop|%.5f"),
     COLS(1e-05, 0.1, 1, 2, 4, 1), .engine = SUB_FIELD(stereoDelay.peakDrop), .webWidth = 50},
    {NUMBER(PARAM_StereoDelay_peak_detection_speedup_multiplier, "StDlPDSM", "Peak detection response speedup multiplier",
            "Relative speedup|x%.1f", "Speedup|x%.1f"),
     COLS(0, 10, 100, 1, 1, 1), .engine = SUB_FIELD(stereoDelay.speedUp), .webWidth = 50},
    HEAD(ID_OPEN_STEREO_DELAY_SPEEDS, "Response speeds", 1),
    {NUMBER(PARAM_StereoDelay_peak_follow_attack_speed, "StDlPFAS", "Peak follow attack speed",
            "Peak follow attack|%.7f", "Peak attack|%.7f"),
     COLS(0.0001, 1, 1, 4, 3, 1), .engine = SUB_FIELD(stereoDelay.peakAttack)},
    {NUMBER(PARAM_StereoDelay_peak_follow_release_speed, "StDlPFRS", "Peak follow release speed",
            "Peak follow release|%.7f", "Peak release|%.7f"),
     COLS(1e-07, 0.001, 1, 4, 6, 1), .engine = SUB_FIELD(stereoDelay.peakRelease)},
    {NUMBER(PARAM_StereoDelay_secondary_speedup, "StDl2nd", "Secundary measurement speedup",
            "Secondary tightness speedup|x%.1f", "Secondary|x%.1f"),
     COLS(1, 50, 1024, 1, 1, 1), .engine = SUB_FIELD(stereoDelay.secondarySpeedUp)},
    {NUMBER(PARAM_StereoDelay_attenuation_attack_speed, "StDlAtAS", "Attenuation attack speed",
            "Attenuation attack|%.7f", "Att. attack|%.7f"),
     COLS(0.0001, 1, 1, 4, 3, 1), .engine = SUB_FIELD(stereoDelay.attenuationAttack)},
    {NUMBER(PARAM_StereoDelay_attenuation_release_speed, "StDlAtRS", "Attenuation release speed",
            "Attenuation release|%.7f", "Att. release|%.7f"),
     COLS(1e-06, 0.01, 1, 4, 5, 1), .engine = SUB_FIELD(stereoDelay.attenuationRelease)},
    {NUMBER(PARAM_StereoDelay_switch_off_if_too_much_stereo_speed, "StDlSOIT", "Switch off if too much stereo speed",
            "Switch off speed|%.7f"),
     COLS(1e-07, 0.001, 1, 4, 6, 1), .engine = SUB_FIELD(stereoDelay.switchOffSpeed)},
    {NUMBER(PARAM_StereoDelay_lookahead, "StDlLook", "Lookahead time", "Lookahead time|%.1f ms", "Lookahead|%.1f ms"),
     COLS(0, 4, 100, 1, 1, 1), .engine = SUB_FIELD(stereoDelay.lookAheadMs)},
    // Page "Stereo Reverb" (the record passes through "Stereo" on its way).
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_REVERB, .labels = {"Stereo Reverb", "Reverb"},
     .payload = {.level = 2, .title = "Stereo Reverb"}, .section = &kReverbSection},
    HEAD(ID_OPEN_STEREO_REVERB, "L-R Stereo Reverb", 1),
    {SWITCH(PARAM_stereo_reverb_on, "StRvOn", "Stereo Reverb Enabled", 1, "L-R Stereo Reverb enabled|%s"),
     .engine = SUB_FIELD(stereoReverb.on), .hook = stereo_reverb_stored, .hookModes = kStoreOnly},
    HEAD(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_CONFIG, "Room/plate details", 1),
    HEAD(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_SPEAKER, "Speaker placement", 1),
    HEAD(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE_MICROPHONE, "Microphone placement", 1),
    HEAD(ID_OPEN_STEREO_REVERB_BLOCKING, "Blocking", 1),
    {SWITCH(PARAM_stereo_reverb_diff, "StRvDiff", "Difference", 0, "Difference|%s"),
     .engine = SUB_FIELD(stereoReverb.diff), .post = kPostEnabledFollowsShown},
    {SWITCH(PARAM_stereo_reverb_hear, "StRvHear", "Hear", 0, "Hear|%s"),
     .engine = SUB_FIELD(singleChoice.flags[kHearLminRReverb]), .post = kPostHear},
    // Neither files nor presets carry it.
    {SWITCH(PARAM_stereo_reverb_collect_immediately, "StRvBLOC", "Block during calculation of room shape", 0,
            "Block on startup|%s"),
     .engine = SUB_FIELD(stereoReverb.collectImmediately), .post = kPostNotSaved | kPostNotInPresets},
    {NUMBER_DB(PARAM_stereo_reverb_wet, "StRvWet", "Wet", "Effect strength|%+.1f dB"),
     DB_COLS(0.0625, 1, 16, 1, 1, 1, 100), .engine = SUB_FIELD(stereoReverb.wet)},
    HEAD(ID_OPEN_STEREO_REVERB_SETTINGS, "Settings", 1),
    HEAD(ID_OPEN_STEREO_REVERB_BEHAVIOR_STRENGTH, "Effect", 1),
    HEAD(ID_OPEN_STEREO_REVERB_BEHAVIOR_ROOMSIZE, "Room / Plate size", 1),
    HEAD(ID_OPEN_STEREO_REVERB_BEHAVIOR_DIMMING, "Fading", 1),
    HEAD(ID_OPEN_STEREO_REVERB_BEHAVIOR, "Room / Plate properties", 3),
    {.cls = RowClass::Enum, .id = PARAM_StereoReverb_plate, .key = "StRvPlat", .name = "Reverb type",
     .labels = {"Type|%s"}, .payload = {.resolution = 16, .options = kReverbTypes, .optionCount = 2},
     .init = InitSource::Engine, .engine = SUB_FIELD(stereoReverb.shape)},
    {NUMBER(PARAM_StereoReverb_size_room_x, "StRvSRX", "Room size X", "Room size X|%.2f m"),
     COLS(0.5, 50, 1000, 1, 2, 1), .engine = SUB_FIELD(stereoReverb.room[0])},
    {NUMBER(PARAM_StereoReverb_size_room_y, "StRvSRY", "Room size Y", "Room size Y|%.2f m"),
     COLS(0.5, 50, 1000, 1, 2, 1), .engine = SUB_FIELD(stereoReverb.room[1])},
    {NUMBER(PARAM_StereoReverb_size_room_z, "StRvSRZ", "Room size Z", "Room size Z|%.2f m"),
     COLS(0.5, 50, 1000, 1, 2, 1), .engine = SUB_FIELD(stereoReverb.room[2]), .enabledWhen = not_plate,
     ON_DECLARE(z_declared)},
    {NUMBER(PARAM_StereoReverb_source_room_x, "StRvSoX", "Source X", "Source X|%.1f %%"), COLS(0, 1, 1, 1, 1, 100),
     .engine = SUB_FIELD(stereoReverb.source[0])},
    {NUMBER(PARAM_StereoReverb_source_room_y, "StRvSoY", "Source Y", "Source Y|%.1f %%"), COLS(0, 1, 1, 1, 1, 100),
     .engine = SUB_FIELD(stereoReverb.source[1])},
    {NUMBER(PARAM_StereoReverb_source_room_z, "StRvSoZ", "Source Z", "Source Z|%.1f %%"), COLS(0, 1, 1, 1, 1, 100),
     .engine = SUB_FIELD(stereoReverb.source[2]), .enabledWhen = not_plate, ON_DECLARE(z_declared)},
    {NUMBER(PARAM_StereoReverb_pos_room_x, "StRvMiX", "Microphone X", "Microphone X|%.1f %%"),
     COLS(0, 1, 1, 1, 1, 100), .engine = SUB_FIELD(stereoReverb.microphone[0])},
    {NUMBER(PARAM_StereoReverb_pos_room_y, "StRvMiY", "Microphone Y", "Microphone Y|%.1f %%"),
     COLS(0, 1, 1, 1, 1, 100), .engine = SUB_FIELD(stereoReverb.microphone[1])},
    {NUMBER(PARAM_StereoReverb_pos_room_z, "StRvMiZ", "Microphone Z", "Microphone Z|%.1f %%"),
     COLS(0, 1, 1, 1, 1, 100), .engine = SUB_FIELD(stereoReverb.microphone[2]), .enabledWhen = not_plate,
     ON_DECLARE(z_declared)},
    {.cls = RowClass::TextDisplay, .id = ID_TEXT_ROOMINFO, .labels = {"%s|"},
     .payload = {.textLength = 63, .text = "", .textType = 46}, .hook = room_text_declared,
     .hookModes = kDeclareAndStore},
    {NUMBER(PARAM_StereoReverb_distance_from_microphone, "StRvDMic", "Main microphone distance",
            "Microphone distance|%.1f %%"),
     COLS(0, 1, 16, 1, 1, 100), .engine = SUB_FIELD(stereoReverb.micDistance)},
    {NUMBER(PARAM_StereoReverb_wall_fade, "StRvWFad", "Wall reflectiveness", "Wall reflectiveness|%.2f %%"),
     COLS(0, 1, 1, 1, 2, 100), .engine = SUB_FIELD(stereoReverb.wallReflectiveness)},
    {NUMBER(PARAM_StereoReverb_wall_smoothness_errors, "StRvWRou", "Wall roughness",
            "Wall roughness/dispersion|%.1f mm"),
     COLS(0, 0.005, 1, 1, 5, 1), .engine = SUB_FIELD(stereoReverb.wallRoughness),
     .hook = roughness_declared, .hookModes = kDeclareAndPasses},
    {.cls = RowClass::Peq, .id = PARAM_reverb_equalizer_peq, .key = "REqPeq", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = SUB_FIELD(stereoReverb.peq),
     .post = kPostTrackBypass | kPostEnabledFollowsShown},
    HEAD(ID_REVERB_EQ_MAIN, "Equalizer", 2),
    {SWITCH(PARAM_reverb_equalizer_on, "REqOn", "Enabled", 1, "Equalizer|%s"),
     .engine = SUB_FIELD(stereoReverb.equalizerOn)},
    {.cls = RowClass::Enum, .id = PARAM_REVERB_EQ_PEQ_on, .key = "REqPOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s"}, .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = BANDS_FIELD(mode), .hook = reverb_parametric_declared,
     .hookModes = kDeclareAndPasses, .published = reverb_bands_published},
    HEAD(ID_REVERB_EQ_POSTFILTER, "Post filtering", 1),
    {.cls = RowClass::Heading, .id = ID_OPEN_REVERB_EQ_SETTINGS, .labels = {"Post filter settings"},
     .payload = {.style = 1}, .post = kPostEnabledFollowsShown},
    HEAD(ID_REVERB_EQ, "Parametric equalizer", 3),
    {.cls = RowClass::Heading, .id = ID_REVERB_EQ_PEQ, .labels = {"Parametric equalizer"}, .payload = {.style = 3},
     .enabledWhen = reverb_parametric_heading, ON_DECLARE(reverb_parametric_heading_declared)},
    // The six parametric bands: one loop over l = 1 to 6 (identifiers 6779 + l, 6789 + l, 6799 + l).
    {NUMBER(PARAM_REVERB_EQ_PEQ_Gain_0, "RStPGai%d", "Parametric equalizer gain %d", "Gain|%.1f dB"),
     .fixedLabels = true, .repeat = 6, COLS(-12, 12, 100, 1, 1, 1), .engine = BANDS_FIELD(gains[0]),
     .engineStep = sizeof(float), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Frequency_0, "RStPFr%d", "Parametric equalizer frequency %d", "Frequency|%.0f Hz"),
     .fixedLabels = true, .repeat = 6, COLS(10, 24000, 100000, 2, -1, 1), .engine = BANDS_FIELD(frequencies[0]),
     .engineStep = sizeof(float), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Q_0, "RStPQ%d", "Parametric equalizer Q %d", "Q|%.2f"), .fixedLabels = true,
     .repeat = 6, COLS(0.125, 8, 100, 2, 2, 1), .engine = BANDS_FIELD(q[0]), .engineStep = sizeof(float),
     .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Gain_LF, "RStLGain", "Parametric equalizer LF gain", "LF Gain|%.2f dB"),
     COLS(-12, 12, 100, 1, 2, 1), .engine = BANDS_FIELD(gains[10]), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Frequency_LF, "RStLFrq", "Parametric equalizer LF frequency", "LF Frequency|%.0f Hz"),
     COLS(10, 24000, 100000, 2, -1, 1), .engine = BANDS_FIELD(lowFrequency), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Q_LF, "RStLQ", "Parametric equalizer LF Q", "LF Q|%.2f"), COLS(0.125, 8, 100, 2, 2, 1),
     .engine = BANDS_FIELD(group[0]), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Gain_HF, "RStHGain", "Parametric equalizer HF gain", "HF Gain|%.2f dB"),
     COLS(-12, 12, 100, 1, 2, 1), .engine = BANDS_FIELD(gains[11]), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Frequency_HF, "RStHFrq", "Parametric equalizer HF frequency", "HF Frequency|%.0f Hz"),
     COLS(10, 24000, 100000, 2, -1, 1), .engine = BANDS_FIELD(highFrequency), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Q_HF, "RStHQ", "Parametric equalizer HF Q", "HF Q|%.2f"), COLS(0.125, 8, 100, 2, 2, 1),
     .engine = BANDS_FIELD(group[1]), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Gain_LF_SLOPE, "RStLGaiO", "Parametric equalizer LF slope gain",
            "LF Gain (slope)|%.2f dB"),
     COLS(-12, 12, 100, 1, 2, 1), .engine = BANDS_FIELD(gains[12]), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Frequency_LF_SLOPE, "RStLFrqO", "Parametric equalizer LF slope frequency",
            "LF Frequency|%.0f Hz"),
     COLS(10, 24000, 100000, 2, -1, 1), .engine = BANDS_FIELD(slopeFrequency), .published = reverb_bands_published},
    {NUMBER(PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE, "RStLQOR", "Parametric equalizer LF slope", "LF Slope|%.1f dB/oct"),
     COLS(3, 32, 100, 1, 1, 1), .engine = BANDS_FIELD(group[3]), .hook = reverb_change_report,
     .hookModes = kDeclareAndPasses, .published = reverb_bands_published},
    // Page "Fake Stereo".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_STEREO_FAKE, .labels = {"Fake Stereo", "Fake"},
     .payload = {.level = 2, .title = "Fake Stereo"}, .section = &kChannelDelaySection},
    HEAD(ID_OPEN_STEREO_FAKE, "Fake Stereo", 1),
    {SWITCH(PARAM_stereo_channeldelay_on, "StAzFake", "Fake Stereo Enabled", 1, "Fake Stereo enabled|%s"),
     .engine = SUB_FIELD(channelDelay.on)},
    {.cls = RowClass::TextDisplay, .id = ID_NEEDS_NON_HQ_MODE,
     .labels = {"Fake Stereo currently does not work for Quality settings above 100%|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}},
    {NUMBER(PARAM_ChannelDelayLeftDelay, "StAzChan", "Left Delay", "Delay right channel by|%.3f msec"),
     COLS(-0.1, 0.1, 10, 1, 3, 1), .engine = SUB_FIELD(channelDelay.leftDelay)},
    {.cls = RowClass::Heading, .id = ID_OPEN_GONIO2_2, .labels = {"Stereo after processing"}, .payload = {.style = 1},
     .enabledWhen = effect_active, ON_DECLARE(enabled_now), .section = &kStereoSection},
    {GONIO(OUTPUT_GONIO2_2, 2), .webHeight = 500},
};
#undef HEAD
#undef SWITCH
#undef NUMBER
#undef NUMBER_DB
#undef COLS
#undef DB_COLS
#undef ON_DECLARE
#undef METER
#undef METER_RIGHTS
#undef GONIO
#undef SUB_FIELD
#undef BANDS_FIELD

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
