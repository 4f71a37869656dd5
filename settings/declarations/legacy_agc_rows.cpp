// The processing builder's remaining AGC pages as rows: the legacy AGC's general, bands and band
// links pages, the current AGC's voice-tracking pre-AGC, the AGC's side chain with its equalizer
// curve and parametric bands, the legacy AGC's "Power Bass" and "Power Highs" stages and the
// deprecated bass AGC (in a settings-file section of its own). Both generations' items are
// always declared; the AGC type selected at start-up decides which are available.
#include <algorithm>
#include <iterator>

#include "dsp/agc/agc_settings.h"
#include "dsp/equalizer/peq_data.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/agc_row_macros.h"
#include "settings/declarations/agc_rows.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kBassAgcSection = section_record("AGC Bass (DEPRECATED)", "Pre Compressor Bass");

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr uint32_t kPasses = walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore);
constexpr uint32_t kDeclareAndPasses = kDeclareOnly | kPasses;
constexpr uint32_t kDeclareAndStore = kDeclareOnly | walk_mode_bit(kWalkStore);

// Flags of the builder's context that these pages set before their rows read them.
constexpr uint32_t kMatrixBlocks = 1u << 19;    // legacy AGC without its matrix mode
constexpr uint32_t kBs412Prepare = 1u << 20;    // legacy AGC, BS412 on, matrix mode off

AudioSubchainSettings& sub(Common& c) { return *c.settings; }

#define LEGACY_FIELD(member) [](Common& c) -> void* { return &sub(c).agcMultiband.member; }
#define BASS_FIELD(member) [](Common& c) -> void* { return &sub(c).agcBass.member; }
#define EXTRA_FIELD(member) [](Common& c) -> void* { return &sub(c).extra.member; }
#define CURVE_FIELD(member)                                                   \
    [](Common& c) -> void* {                                                  \
        peq_data* peq = sub(c).agc.peq;                                       \
        return peq && peq->table ? static_cast<void*>(&peq->table->member) : nullptr; \
    }

// ---- declare-time conditions ----

constexpr bool agc1(const BuildContext& c, int, int) { return c.Flag(kBuildAgc1); }
constexpr bool agc2(const BuildContext& c, int, int) { return c.Flag(kBuildAgc2); }
constexpr bool matrix_blocks(const BuildContext& c, int, int) { return c.Flag(kMatrixBlocks); }
constexpr bool bs412_prepare(const BuildContext& c, int, int) { return c.Flag(kBs412Prepare); }
constexpr bool legacy_links(const BuildContext& c, int, int) {
    return c.Flag(kBuildAgc1) && c.counts[kBuildAgc1Bands] > 1;
}
// Legacy band k (1 or 3) is in use.
template <int K>
constexpr bool legacy_band(const BuildContext& c, int, int) {
    return c.Flag(kBuildAgc1) && c.counts[kBuildAgc1Bands] >= K;
}

// ---- declare-mode hooks ----

// The page's flags from the legacy matrix mode and the BS412 limiter's switch (the engine's copy
// where the switch is not declared).
void general_page_declared(ParSet& set, Param&, int, int) {
    const bool agc1 = set.build.Flag(kBuildAgc1);
    const bool matrix = permitted_and_on(set, PARAM_multibandAgc_matrix);
    bool bs412 = false;
    if (set.GetParam(PARAM_bs412_on))
        bs412 = permitted_and_on(set, PARAM_bs412_on);
    else if (Common* engine = set.GetEngine(); engine && engine->settings)
        bs412 = engine->settings->fm.bs412On != 0;
    set.build.SetFlag(kMatrixBlocks, agc1 && !matrix);
    set.build.SetFlag(kBs412Prepare, agc1 && bs412 && !matrix);
}
// Deprecated, and still shown while deprecated settings are shown.
void deprecated_kept(ParSet& set, Param& item, int, int) {
    Common* engine = set.GetEngine();
    const bool show = engine && engine->engineSettings.forceShowDeprecated != 0;
    item.SetDeprecated(!show, true);
}
// Passes 3 and 4: the compatibility heading stays visible while one of its settings is shown
// away from its usual value (the older release, or the block size following the latency).
void compatibility_heading_marked(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) {
        deprecated_kept(set, item, mode, 0);
        return;
    }
    const bool keep = (front_rules::shown(set, PARAM_AGC_improved_release) &&
                       !front_rules::value_on(set, PARAM_AGC_improved_release)) ||
                      (front_rules::shown(set, PARAM_AgcBlockLatencySize) &&
                       front_rules::value_int(set, PARAM_AgcBlockLatencySize) == 16384);
    Common* engine = set.GetEngine();
    item.SetDeprecated(!(engine && engine->engineSettings.forceShowDeprecated != 0), keep);
}
// Passes 3 and 4: the bass AGC's page stays visible while the bass AGC is on.
void bass_page_marked(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) {
        deprecated_kept(set, item, mode, 0);
        return;
    }
    Common* engine = set.GetEngine();
    item.SetDeprecated(!(engine && engine->engineSettings.forceShowDeprecated != 0),
                       front_rules::on(set, PARAM_PreCompBass_on));
}
// Band 1's text names the bands it stands for (pass 4 from the current band count).
void band12_text(ParSet& set, Param& item, int mode, int) {
    const int64_t n = mode == kWalkDeclare ? set.build.counts[kBuildAgc1Bands] : agc_pass_legacy_bands(set);
    static_cast<PDisplayText&>(item).SetValue(n < 2 ? "Band 1" : "Band 1 + 2");
}
void band3_text(ParSet&, Param& item, int, int) { static_cast<PDisplayText&>(item).SetValue("Band 3"); }
void parametric_on_declared(ParSet& set, Param& item, int, int) {
    include_curve_unless_parametric(set, item, PARAM_Dualband_peq);
}
void parametric_heading_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, PARAM_Dualband_peq_on) && current_int(set, PARAM_AGC2_PEQ_on) == 1);
}
// After the last setting that shapes the side-chain curve: when any of them (or the curve) was
// changed for scope 30, the curve is marked changed for every view and asks for a refresh.
void side_chain_change_report(ParSet& set, Param&, int, int) {
    report_curve_changes(set, PARAM_Dualband_peq,
                         {PARAM_AGC2_PEQ_legacy, PARAM_AGC2_PEQ_Gain_LF, PARAM_AGC2_PEQ_Frequency_LF,
                          PARAM_AGC2_PEQ_Q_LF, PARAM_AGC2_PEQ_Gain_HF, PARAM_AGC2_PEQ_Frequency_HF, PARAM_AGC2_PEQ_Q_HF,
                          PARAM_AGC2_PEQ_Gain_LF_SLOPE, PARAM_AGC2_PEQ_Frequency_LF_SLOPE, PARAM_AGC2_PEQ_Q_LF_SLOPE},
                         {PARAM_AGC2_PEQ_Gain_0, PARAM_AGC2_PEQ_Frequency_0, PARAM_AGC2_PEQ_Q_0}, 6,
                         set.agcSideChainRefresh);
}
// Kept out of files and the engine: always 0, never shown.
void ignored_side_chain_declared(ParSet&, Param& item, int, int) {
    item.SetVisible(false);
    item.SetEnabled(false);
    item.SetSaved(false);
}
// Pass 4, after the side-chain curve's copy: a pending curve change (2) counts as taken up (1).
void side_chain_taken_up(ParSet& set, Param&, int, int) {
    if (set.agcSideChainRefresh == 2) set.agcSideChainRefresh = 1;
}
// The side-chain equalizer's band settings are read whole by the curve updates.
PublishedSequence* side_chain_published(Common& c) {
    peq_data* peq = sub(c).agc.peq;
    return peq && peq->table ? &peq->table->sequence : nullptr;
}
void bass_agc_on_declared(ParSet& set, Param& item, int k, int n) {
    switch_loaded_at<false>(set, item, k, n);
}

const EnumOption kBlockSizes[] = {
    {512, "512", "512"}, {1024, "1024", "1024"}, {2048, "2048", "2048"}, {16384, "Follow latency", "Follow latency"}};
constexpr char kBassMeter[] = "ID_Agc_OutBass";

// The legacy speeds: attack in dB/s per 6 dB (x381735), decay (x37279.5625).
#define ATTACK_COLS AGC_COLS(0, 1, 1, 20, -1, 381735)
#define DECAY_COLS AGC_COLS(0, 1, 1, 10, 1, 37279.5625)

constexpr SectionRow kLegacyAgcRows[] = {
    // The legacy AGC's "General" page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_AGC_BEHAVIOR, .labels = {"General"}, .payload = {.level = 3},
     .declareAvailable = agc1, AGC_ON_DECLARE(general_page_declared)},
    AGC_HEAD_IF(ID_OPEN_AGCGATE, "Gate", declareAvailable, agc1),
    {AGC_SWITCH(PARAM_Agc_gating_no_preamp, "AgGateBf", "Gating based on volume before Pre Amp", 0,
            "Gating based on volume before Pre Amp|%s", "Gating Before Pre Amp|%s"),
     .engine = LEGACY_FIELD(gating_before_preamp), .declareAvailable = agc1},
    {AGC_FLOAT_DB(PARAM_Dualband_GatingLevel, "AgGate", "Gating level", "Gate slowdown|%5.1f dB"),
     AGC_DB_COLS(0, 87100, 1000000, 2, 87100, 2, 1), .engine = LEGACY_FIELD(gating_level), .declareAvailable = agc1},
    AGC_HEAD_IF(ID_OPEN_AGCSPIKES, "Sudden jump protection", declareAvailable, agc1),
    {AGC_FLOAT_DB(PARAM_agc_rms_jump_threshold, "AgJmpTr", "Level jump protection threshold", "Threshold|%.1f dB"),
     AGC_DB_COLS(0, 5, 10, 1, 1, 1, 1), .engine = LEGACY_FIELD(jump_threshold), .declareAvailable = agc1},
    {AGC_FLOAT_DB(PARAM_agc_rms_jump_steepness, "AgJmpSt", "Level jump protection threshold width", "Slope|%.1f dB"),
     AGC_DB_COLS(0, 2.5, 10, 1, 1, 1, 1), .engine = LEGACY_FIELD(jump_steepness), .declareAvailable = agc1},
    AGC_HEAD_IF(ID_OPEN_AGCSETT, "Behavior", declareAvailable, agc1),
    {AGC_FLOAT_DB(PARAM_agc_reduce_loud_freqs, "AgLoudVo", "Allow louder female voices",
              "Allow louder female voices|%4.2f dB", "Loud voices|%4.2f dB"),
     AGC_DB_COLS(0, 0.3, 1, 1, 1, 2, 1), .engine = LEGACY_FIELD(reduce_loud_frequencies), .declareAvailable = agc1},
    AGC_HEAD_IF(ID_OPEN_AGCBS412, "BS412", declareAvailable, agc1),
    {AGC_SWITCH(PARAM_agc_bs412_prepare_on, "AgBS412", "Prepare for BS412", 0,
            "Prepare for BS412 if BS412 limiter enabled|%s", "Prepare for BS412|%s"),
     .engine = LEGACY_FIELD(bs412_prepare), .declareAvailable = bs412_prepare},
    AGC_HEAD_IF(ID_OPEN_AGCSTART, "Misc", declareAvailable, agc1),
    {AGC_FLOAT(PARAM_agc_startup_input_level, "AgStart", "Startup input level", "Startup input level|%+3.f%%",
           "Start lvl|%3.f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = LEGACY_FIELD(startup_input_level), .declareAvailable = agc1},
    {AGC_FLOAT(PARAM_Dualband_UpPush, "AgUpPush", "Minimum attack speed near top",
           "Minimum attack speed when not compressing|x%3.1f", "Minimum attack|x%3.1f"),
     AGC_COLS(0, 10, 1, 1, 1, 1), .engine = LEGACY_FIELD(up_push), .declareAvailable = agc1},
    // The current AGC's voice-tracking pre-AGC.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_AGC_PRE, .labels = {"Pre-AGC"}, .payload = {.level = 3},
     .declareAvailable = agc2},
    AGC_HEAD_IF(ID_OPEN_AGC_PRE, "Voice tracking pre-AGC", declareAvailable, agc2),
    {AGC_SWITCH(PARAM_DualbandEnabled_PRE, "PAEnable", "Pre-AGC Enabled", 1, "Pre-AGC|%s"),
     .engine = EXTRA_FIELD(DualbandEnabled_PRE), .declareAvailable = agc2},
    {AGC_SWITCH(PARAM_DualbandHear_PRE, "PAHear", "Hear", 0, "Hear|%s"),
     .engine = [](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearPreAgc]; }, .post = kPostHear,
     .declareAvailable = agc2},
    AGC_HEAD_IF(ID_OPEN_AGC2_SPEEDS3_PRE, "Levels", declareAvailable, agc2),
    {AGC_FLOAT_DB(PARAM_DualbandVol1_PRE, "PATarget", "Pre-AGC relative threshold", "Relative threshold|%+4.1f dB"),
     AGC_DB_COLS(1, 36, 100, 2, 1, 1, 1), .engine = EXTRA_FIELD(DualbandVol1_PRE), .declareAvailable = agc2},
    AGC_HEAD_IF(ID_OPEN_AGC2_ATTACK3_PRE, "Attack", declareAvailable, agc2),
    {AGC_FLOAT(PARAM_AGC2_downspeed_PRE, "PAAttX", "Pre-AGC Attack speedup", "Attack speedup|x%.2f$"),
     AGC_COLS(1, 40, 1000, 1, 1, 1), .engine = EXTRA_FIELD(AGC2_downspeed_PRE), .declareAvailable = agc2},
    AGC_HEAD_IF(ID_OPEN_AGC2_RELEASE3_PRE, "Release", declareAvailable, agc2),
    {AGC_FLOAT(PARAM_AGC2_upspeed_PRE, "PARelX", "Pre-AGC Release speedup", "Release speedup|x%.2f$"),
     AGC_COLS(1, 20, 1000, 1, 1, 1), .engine = EXTRA_FIELD(AGC2_upspeed_PRE), .declareAvailable = agc2},
    // The legacy AGC's "Bands" page: bands 1 and 2 share their items, band 3 has its own.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_AGC_BANDS, .labels = {"Bands"}, .payload = {.level = 3},
     .declareAvailable = agc1},
    AGC_HEAD_IF(ID_OPEN_AGC_NOFBANDS, "Bands", declareAvailable, agc1),
    {.cls = RowClass::Heading, .id = ID_OPEN_AGC_BANDS, .labels = {"Band control"}, .payload = {.style = 4},
     .declareAvailable = agc1},
    AGC_HEAD_IF(ID_OPEN_DUALBAND_REMOVEREMAININGPEAKS, "Remaining peaks", declareAvailable, agc1),
    {AGC_FLOAT(PARAM_DualbandAtt1, "AgUp_B01", "Attack speed - Band 1", "Band 1+2 upspeed|%7.5f dB/sec/6 dB",
           "Up1+2|%5.7f dB/sec/6 dB"),
     ATTACK_COLS, .engine = LEGACY_FIELD(rise_speed[0]), .declareEnabled = legacy_band<1>},
    {AGC_FLOAT(PARAM_DualbandDec1, "AgDn_B01", "Decay speed - Band 1", "Band 1+2 downspeed|%7.5f dB/sec/6 dB",
           "Down1+2|%7.5f dB/sec/6 dB"),
     DECAY_COLS, .engine = LEGACY_FIELD(fall_speed[0]), .declareEnabled = legacy_band<1>},
    {AGC_FLOAT(PARAM_Dualband_RemoveRemainingPeaksAbove, "AgRmPA1",
           "Remove remaining peaks above (relative to maximum volume)", "Remove remaining peaks above|%3.f%%",
           "Remove above|%3.f%%"),
     AGC_COLS(1, 5, 10, 1, 0, 100), .engine = LEGACY_FIELD(peak_allowance[0]), .declareEnabled = legacy_band<1>},
    {.cls = RowClass::TextDisplay, .id = PARAM_DUALBAND_BANDLABEL12, .labels = {"%s|"},
     .payload = {.textLength = 32, .text = "", .textType = 46}, .declareEnabled = legacy_band<1>,
     .hook = band12_text, .hookModes = kDeclareAndStore},
    {AGC_FLOAT(PARAM_DualbandAtt2, "AgUp_B03", "Attack speed - Band 3", "Band 3 upspeed|%7.5f dB/sec/6 dB",
           "Up3|%5.7f dB/sec/6 dB"),
     ATTACK_COLS, .engine = LEGACY_FIELD(rise_speed[1]), .declareEnabled = legacy_band<3>},
    {AGC_FLOAT(PARAM_DualbandDec2, "AgDn_B03", "Decay speed - Band 3", "Band 3 downspeed|%7.5f dB/sec/6 dB",
           "Down3|%7.5f dB/sec/6 dB"),
     DECAY_COLS, .engine = LEGACY_FIELD(fall_speed[1]), .declareEnabled = legacy_band<3>},
    {AGC_FLOAT(PARAM_Dualband_RemoveRemainingPeaksAbove2, "AgRmPA2",
           "Remove remaining peaks above (relative to maximum volume) - band 2", "Remove remaining peaks above|%3.f%%",
           "Remove above|%3.f%%"),
     AGC_COLS(1, 5, 10, 1, 0, 100), .engine = LEGACY_FIELD(peak_allowance[1]), .declareEnabled = legacy_band<3>},
    {.cls = RowClass::TextDisplay, .id = PARAM_DUALBAND_BANDLABEL3, .labels = {"%s|"},
     .payload = {.textLength = 32, .text = "", .textType = 46}, .declareEnabled = legacy_band<3>,
     AGC_ON_DECLARE(band3_text)},
    {.cls = RowClass::Heading, .id = ID_OPEN_AGC_NEWSTYLE, .labels = {"Compatibility & behavior"},
     .payload = {.style = 1}, .declareEnabled = agc1, .declareVisible = agc1, .hook = compatibility_heading_marked,
     .hookModes = kDeclareAndPasses},
    {AGC_SWITCH(PARAM_AGC_improved_release, "AgImpRel", "Improved Release", 0, "Improved Release|%s"),
     .engine = LEGACY_FIELD(improved_release), .deprecated = true, .declareEnabled = agc1, .declareVisible = agc1,
     AGC_ON_DECLARE(switch_loaded_at<false>)},
    {.cls = RowClass::Enum, .id = PARAM_AgcBlockLatencySize, .key = "AgBLat", .name = "AGC block size",
     .labels = {"Block size|%s"}, .payload = {.resolution = 20, .options = kBlockSizes, .optionCount = 4},
     .init = InitSource::Engine, .engine = LEGACY_FIELD(block_size), .deprecated = true, .declareEnabled = agc1,
     .declareVisible = agc1},
    // The legacy AGC's "Band links" page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_AGC_LINKS, .labels = {"Band links"}, .payload = {.level = 3},
     .declareAvailable = agc1},
    AGC_HEAD_IF(ID_OPEN_AGCSTEREO, "Stereo", declareAvailable, agc1),
    {AGC_FLOAT(PARAM_Dualband_ChannelSeparation, "AgChSep", "Channel separation", "Channel separation|%+3.f%%",
           "Separation|%3.f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = LEGACY_FIELD(channel_separation), .declareEnabled = matrix_blocks,
     .declareVisible = agc1},
    {AGC_SWITCH(PARAM_Dualband_RemoveRemainingPeaksMono, "AgRmPMo", "Remove remaining peaks in mono", 0,
            "Combine remove remaining peaks channels|%s", "Remove peaks mono|%s"),
     .engine = LEGACY_FIELD(peaks_mono), .declareEnabled = matrix_blocks, .declareVisible = agc1},
    AGC_HEAD_IF(ID_OPEN_AGCMISC, "Band links", declareAvailable, legacy_links),
    {AGC_FLOAT(PARAM_Dualband_HighsRelativeVolume, "AgRelHi", "Relative expected volume of highs",
           "Raise band 2 output level above band 1 if its volume drops below|%3.f%%", "Raise 2|%3.f%%"),
     AGC_COLS(0.01, 1, 1, 1, 0, 100), .engine = LEGACY_FIELD(highs_relative_volume), .declareAvailable = agc1},
    {AGC_FLOAT(PARAM_Dualband_HighsMaxRelativeVolume, "AgRelMHi", "Relative maximum volume of highs",
           "But never raise band 2 more than this above band 1|%4.f%%", "Max raise 2|%4.f%%"),
     AGC_COLS(0.01, 10, 100, 1, 0, 100), .engine = LEGACY_FIELD(highs_max_relative_volume), .declareAvailable = agc1},
    {AGC_FLOAT(PARAM_Agc_Dualband_LockBassToBand2Strength, "AgBasLcS", "Lock bass to band 2 strength",
           "Keep band 1 at band 2 level if it stays less than this above band 2|%3.f%%", "Lock 2 to 1 below|%3.f%%"),
     AGC_COLS(0.01, 5, 10, 1, 0, 100), .engine = LEGACY_FIELD(lock_bass_to_band2), .declareAvailable = agc1},
    {AGC_FLOAT(PARAM_Dualband_VeryHighsMaxRelativeVolume, "AgReVHi", "Relative maximum volume of very highs",
           "Reduce band 3 further if its volume gets above|%3.f%%", "Reduce 3 above|%3.f%%"),
     AGC_COLS(0.01, 1, 1, 1, 0, 100), .engine = LEGACY_FIELD(very_highs_relative_volume), .declareAvailable = agc1},
    // The AGC's side chain: its equalizer curve, drawn by hand or from its parametric bands.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_AGC_SIDECHAIN, .labels = {"Side chain"}, .payload = {.level = 3}},
    {.cls = RowClass::Peq, .id = PARAM_Dualband_peq, .key = "AgPEQ", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = [](Common& c) -> void* { return sub(c).agc.peq; },
     .post = kPostTrackBypass, .hook = side_chain_taken_up, .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Heading, .id = ID_OPEN_AGC2_SIDECHAIN, .labels = {"Side chain"}, .payload = {.style = 4}},
    {AGC_SWITCH(PARAM_Dualband_peq_on, "AgPeqOn", "Peq On", 1, "Use sidechain|%s"),
     .engine = [](Common& c) -> void* { return &sub(c).agcCore.peq_on; }},
    {.cls = RowClass::Enum, .id = PARAM_AGC2_PEQ_on, .key = "AgPOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s"}, .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = CURVE_FIELD(mode), .hook = parametric_on_declared, .hookModes = kDeclareAndPasses, .published = side_chain_published},
    {.cls = RowClass::Heading, .id = ID_AGC2_PEQ, .labels = {"Parametric settings"}, .payload = {.style = 3},
     .hook = parametric_heading_declared, .hookModes = kDeclareAndPasses},
    {AGC_SWITCH(PARAM_AGC2_PEQ_legacy, "AgPLega", "Legacy parametric equalizer", 0, "Legacy mode (broken)|%s"),
     .engine = CURVE_FIELD(legacy), .post = kPostEnabledFollowsShown, .deprecated = true,
     AGC_ON_DECLARE(switch_loaded_at<true>), .published = side_chain_published},
    // The six parametric bands: identifiers 4915 + n, 4925 + n, 4935 + n for n = 1 to 6.
    {AGC_FLOAT(PARAM_AGC2_PEQ_Gain_0, "AgPGain%d", "Parametric equalizer gain %d", "Gain|%.1f dB"), .fixedLabels = true,
     .repeat = 6, AGC_COLS(-12, 12, 100, 1, 1, 1), .engine = CURVE_FIELD(gains[0]), .engineStep = sizeof(float), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Frequency_0, "AgPFrq%d", "Parametric equalizer frequency %d", "Frequency|%.0f Hz"),
     .fixedLabels = true, .repeat = 6, AGC_COLS(10, 24000, 100000, 2, -1, 1), .engine = CURVE_FIELD(frequencies[0]),
     .engineStep = sizeof(float), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Q_0, "AgPQ%d", "Parametric equalizer Q %d", "Q|%.2f"), .fixedLabels = true, .repeat = 6,
     AGC_COLS(0.125, 8, 100, 2, 2, 1), .engine = CURVE_FIELD(q[0]), .engineStep = sizeof(float), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Gain_LF, "AgLGain", "Parametric equalizer LF gain", "LF Gain|%.2f dB"),
     AGC_COLS(-12, 12, 100, 1, 2, 1), .engine = CURVE_FIELD(gains[10]), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Frequency_LF, "AgLFrq", "Parametric equalizer LF frequency", "LF Frequency|%.0f Hz"),
     AGC_COLS(10, 24000, 100000, 2, -1, 1), .engine = CURVE_FIELD(lowFrequency), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Q_LF, "AgLQ", "Parametric equalizer LF Q", "LF Q|%.2f"), AGC_COLS(0.125, 8, 100, 2, 2, 1),
     .engine = CURVE_FIELD(group[0]), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Gain_HF, "AgHGain", "Parametric equalizer HF gain", "HF Gain|%.2f dB"),
     AGC_COLS(-12, 12, 100, 1, 2, 1), .engine = CURVE_FIELD(gains[11]), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Frequency_HF, "AgHFrq", "Parametric equalizer HF frequency", "HF Frequency|%.0f Hz"),
     AGC_COLS(10, 24000, 100000, 2, -1, 1), .engine = CURVE_FIELD(highFrequency), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Q_HF, "AgHQ", "Parametric equalizer HF Q", "HF Q|%.2f"), AGC_COLS(0.125, 8, 100, 2, 2, 1),
     .engine = CURVE_FIELD(group[1]), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Gain_LF_SLOPE, "AgGainO", "Parametric equalizer LF slope gain", "LF Gain (slope)|%.2f dB"),
     AGC_COLS(-12, 12, 100, 1, 2, 1), .engine = CURVE_FIELD(gains[12]), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Frequency_LF_SLOPE, "AgFrqOR", "Parametric equalizer LF slope frequency",
           "LF Frequency|%.0f Hz"),
     AGC_COLS(10, 24000, 100000, 2, -1, 1), .engine = CURVE_FIELD(slopeFrequency), .published = side_chain_published},
    {AGC_FLOAT(PARAM_AGC2_PEQ_Q_LF_SLOPE, "AgQOR", "Parametric equalizer LF slope", "LF Slope|%.1f dB/oct"),
     AGC_COLS(3, 32, 100, 1, 1, 1), .engine = CURVE_FIELD(group[3]), .hook = side_chain_change_report, .hookModes = kDeclareAndPasses, .published = side_chain_published},
    // The legacy AGC's "Power Bass" and "Power Highs".
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NEW_AGC_BASS, .labels = {"Power Bass"}, .payload = {.level = 3},
     .declareAvailable = agc1},
    AGC_HEAD_IF(ID_OPEN_NEW_AGC_BASS, "Power Bass", declareAvailable, agc1),
    {AGC_SWITCH(PARAM_Dualband_SeparateBass, "AgSepBOn", "New style bass AGC", 1, "Power Bass|%s", "Bass|%s"),
     .engine = LEGACY_FIELD(separate_bass), .declareAvailable = agc1},
    {AGC_SWITCH(PARAM_Dualband_SeparateBass_diff, "AgSepBDf", "New style bass AGC - Difference", 0, "Difference|%s",
            "Diff|%s"),
     .engine = LEGACY_FIELD(separate_difference), .post = kPostEnabledFollowsShown, .declareVisible = agc1},
    {AGC_FLOAT_DB(PARAM_Dualband_SeparateBass_agcbass_offset, "AgSepOff", "New style bass AGC - extra bass offset",
              "Threshold|%.1f dB"),
     AGC_DB_COLS(0, 1, 10, 1, 1, 2, 100), .engine = LEGACY_FIELD(bass_offset), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT_DB(PARAM_Dualband_SeparateBass_agcbass_extra_loudness, "AgSepBXL", "New style bass AGC - maximum extra bass",
              "Maximum boost|%.1f dB"),
     AGC_DB_COLS(1, 8, 100, 1, 1, 1, 1), .engine = LEGACY_FIELD(bass_extra), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT(PARAM_Dualband_SeparateBass_freq, "AgSepBFr", "New style bass AGC - bass frequency", "Lowpass|%.0f Hz"),
     AGC_COLS(20, 200, 1000, 1, 0, 1), .engine = LEGACY_FIELD(bass_freq), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT(PARAM_Dualband_SeparateBass_freq_steepness, "AgSepBFS", "New style bass AGC - bass slope",
           "Slope (steepness)|%3.1f dB/oct", "Steepness|%3.1f dB/oct"),
     AGC_COLS(3, 24, 100, 1, 1, 1), .engine = LEGACY_FIELD(bass_steepness), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT(PARAM_DualBand_SeparateBass_increase_release, "AgSepBIR", "New style bass AGC - increase release speed",
           "Boost release|%.1f"),
     AGC_COLS(1, 100, 100, 3, 1, 1), .engine = LEGACY_FIELD(bass_release_boost), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {.cls = RowClass::Bool, .id = PARAM_Dualband_SeparateBass_aggressive_sc_mode, .key = "AgSepBAg",
     .name = "New style bass AGC - Ignore side chain", .labels = {"Ignore side chain|%s", "No side chain|%s"},
     .payload = {.style = 0, .flag = false}, .initValue = 0, .post = kPostNotSaved,
     AGC_ON_DECLARE(ignored_side_chain_declared)},
    AGC_HEAD_IF(ID_OPEN_NEW_AGC_HIGH, "Power Highs", declareAvailable, agc1),
    {AGC_SWITCH(PARAM_Dualband_SeparateHigh, "AHSepHOn", "New style highs AGC", 1, "Power Highs|%s", "Highs|%s"),
     .engine = LEGACY_FIELD(separate_highs), .declareAvailable = agc1},
    {AGC_FLOAT_DB(PARAM_Dualband_SeparateHigh_agchigh_offset, "AHSepOff", "New style highs AGC - extra highs offset",
              "Threshold|%.1f dB"),
     AGC_DB_COLS(0, 3, 10, 1, 1, 2, 100), .engine = LEGACY_FIELD(highs_offset), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT_DB(PARAM_Dualband_SeparateHigh_agchigh_extra_loudness, "AHSepHXL",
              "New style highs AGC - maximum extra highs", "Maximum boost|%.1f dB"),
     AGC_DB_COLS(1, 8, 100, 1, 1, 1, 1), .engine = LEGACY_FIELD(highs_extra), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT(PARAM_Dualband_SeparateHigh_freq, "AHSepHFr", "New style highs AGC - highs frequency", "Highpass|%.0f Hz"),
     AGC_COLS(1000, 20000, 1000, 1, 0, 1), .engine = LEGACY_FIELD(highs_freq), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT(PARAM_Dualband_SeparateHigh_freq_steepness, "AHSepHFS", "New style highs AGC - highs slope",
           "Slope (steepness)|%3.1f dB/oct", "Steepness|%3.1f dB/oct"),
     AGC_COLS(3, 24, 100, 1, 1, 1), .engine = LEGACY_FIELD(highs_steepness), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {AGC_FLOAT(PARAM_DualBand_SeparateHigh_increase_release, "AgSepHIR", "New style highs AGC - increase release speed",
           "Boost release|%.1f"),
     AGC_COLS(1, 100, 100, 3, 1, 1), .engine = LEGACY_FIELD(highs_release_boost), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    // The deprecated bass AGC, in a settings-file section of its own.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_AGC_BASS, .labels = {"Bass AGC (Deprecated)"}, .payload = {.level = 3},
     .declareEnabled = agc1, .declareVisible = agc1, .hook = bass_page_marked, .hookModes = kDeclareAndPasses,
     .section = &kBassAgcSection},
    AGC_HEAD_IF(ID_OPEN_BASSAGC, "General", declareAvailable, agc1),
    {AGC_SWITCH(PARAM_PreCompBass_on, "AbEnab", "Enabled", 1, "Bass AGC (Deprecated)|%s"), .engine = BASS_FIELD(on),
     .deprecated = true, .declareEnabled = agc1, .declareVisible = agc1, AGC_ON_DECLARE(bass_agc_on_declared)},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSAGC_TARGET, .labels = {"Target level"}, .payload = {.style = 1},
     .post = kPostEnabledFollowsShown, .declareVisible = agc1},
    {AGC_FLOAT_DB(PARAM_PreCompBass_MaxRelVolume, "AbRelMax", "Maximum relative volume",
              "Bass AGC target output level|%+4.2f dB (%.2fx)", "Bass AGC Target|%+4.2f dB"),
     AGC_DB_COLS(0, 2, 10, 1, 1, 2, 1), .engine = BASS_FIELD(max_relative_volume), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {.cls = RowClass::DisplayTwo, .id = ID_Agc_OutBass,
     .payload = {.secondAt = meter_record<kBassMeter, true>, .meter = {1, -36, 0, 6, 1}, .meterMode = 0,
                 .peakMode = false, .color = 9, .shortText = "", .extra = 4},
     .engineAt = meter_record<kBassMeter, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {.cls = RowClass::TextDisplay, .id = PARAM_PreCompBass_BANDLABEL, .labels = {"Bass AGC|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}, .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSAGC_COMP, .labels = {"Compression"}, .payload = {.style = 1},
     .post = kPostEnabledFollowsShown, .declareVisible = agc1},
    {AGC_FLOAT(PARAM_PreCompBass_UpSpeed, "AbUp", "Attack speed", "Upspeed|%7.5f"), ATTACK_COLS,
     .engine = BASS_FIELD(rise_speed), .post = kPostEnabledFollowsShown, .declareVisible = agc1},
    {AGC_FLOAT(PARAM_PreCompBass_DownSpeed, "AbDn", "Decay speed", "Downspeed|%7.5f"), DECAY_COLS,
     .engine = BASS_FIELD(fall_speed), .post = kPostEnabledFollowsShown, .declareVisible = agc1},
    {AGC_FLOAT(PARAM_PreCompBass_RemoveRemainingPeaksAbove, "AbRmPA",
           "Remove remaining peaks above (relative to maximum volume)", "Remove remaining peaks above|%3.f%%",
           "Remove above|%3.f%%"),
     AGC_COLS(1, 5, 10, 1, 0, 100), .engine = BASS_FIELD(peak_allowance), .post = kPostEnabledFollowsShown,
     .declareVisible = agc1},
};
#undef ATTACK_COLS
#undef DECAY_COLS
#undef LEGACY_FIELD
#undef BASS_FIELD
#undef EXTRA_FIELD
#undef CURVE_FIELD

// ---- passes 3 and 4 ----
// From current values and shown states (T the AGC type, N1 the legacy band count, PM the side
// chain's parametric bands in force); every item the rules do not name is shown while the AGC is
// on.
using front_rules::hear_buttons;
using front_rules::on;

bool t1(ParSet& set) { return agc_pass_type(set) == 1; }
bool p_t1(ParSet& set, Param& item) { return agc_type1_condition(set, item); }
bool p_t2(ParSet& set, Param& item) { return agc_type2_condition(set, item); }
template <int32_t Id>
bool p_on_is(ParSet& set, Param&) { return on(set, Id); }
// BS412 preparation: the BS412 limiter on and the legacy matrix mode not.
bool bs412_prepares(ParSet& set) { return on(set, PARAM_bs412_on) && !on(set, PARAM_multibandAgc_matrix); }
bool bs412_shown(ParSet& set, Param&) { return agc_pass_on(set) && bs412_prepares(set); }
bool bs412_available(ParSet& set, Param&) { return t1(set) && bs412_prepares(set); }
bool pre_switch_shown(ParSet& set, Param&) { return agc_pass_on(set) && front_rules::hear_gate_at(set, 21); }
bool p_hear(ParSet& set, Param&) { return hear_buttons(set); }
// Legacy band K (1 or 3) in use.
template <int K>
bool legacy_band_used(ParSet& set, Param&) { return t1(set) && agc_pass_legacy_bands(set) >= K; }
template <int K>
bool legacy_band_shown(ParSet& set, Param& item) { return agc_pass_on(set) && legacy_band_used<K>(set, item); }
bool stereo_shown(ParSet& set, Param&) { return agc_pass_on(set) && !on(set, PARAM_multibandAgc_matrix); }
bool stereo_enabled(ParSet& set, Param&) { return t1(set) && !on(set, PARAM_multibandAgc_matrix); }
template <int Above>
bool links_shown(ParSet& set, Param&) { return agc_pass_on(set) && agc_pass_legacy_bands(set) > Above; }
bool links_heading_available(ParSet& set, Param&) { return t1(set) && agc_pass_legacy_bands(set) > 1; }
bool side_chain_switch_shown(ParSet& set, Param&) { return on(set, PARAM_Dualband_peq_on); }
bool pm_shown(ParSet& set, Param& item) { return front_rules::parametric_shown<PARAM_AGC2_PEQ_on>(set, item); }
template <int32_t Gain>
bool pm_audible_shown(ParSet& set, Param&) {
    return front_rules::parametric(set, PARAM_AGC2_PEQ_on) && front_rules::audible(set, Gain);
}
bool slope_shown(ParSet& set, Param&) {
    return front_rules::parametric(set, PARAM_AGC2_PEQ_on) && !front_rules::value_on(set, PARAM_AGC2_PEQ_legacy);
}
bool slope_band_shown(ParSet& set, Param& item) {
    return slope_shown(set, item) && front_rules::audible(set, PARAM_AGC2_PEQ_Gain_LF_SLOPE);
}
bool power_bass_heading_shown(ParSet& set, Param&) { return front_rules::shown(set, PARAM_Dualband_SeparateBass); }
bool power_switch_shown(ParSet& set, Param&) { return agc_pass_on(set) && t1(set); }
bool power_bass_difference_shown(ParSet& set, Param&) { return on(set, PARAM_Dualband_SeparateBass) && hear_buttons(set); }

constexpr PassRule with_id(int32_t id, PassRule r) {
    r.id = id;
    return r;
}
#define RULES2(a, b, rule) with_id(a, rule), with_id(b, rule)
#define RULES3(a, b, c, rule) with_id(a, rule), with_id(b, rule), with_id(c, rule)
constexpr PassRule kLegacyOnly = {.id = 0, .available = p_t1};
constexpr PassRule kPreOnly = {.id = 0, .available = p_t2};
constexpr PassRule kPreItem = {.id = 0, .shown = p_on_is<PARAM_DualbandEnabled_PRE>, .available = p_t2};
constexpr PassRule kPowerBassItem = {.id = 0, .shown = p_on_is<PARAM_Dualband_SeparateBass>, .visible = p_t1};
constexpr PassRule kPowerHighsItem = {.id = 0, .shown = p_on_is<PARAM_Dualband_SeparateHigh>, .visible = p_t1};
constexpr PassRule kBassAgcItem = {.id = 0, .shown = p_on_is<PARAM_PreCompBass_on>, .visible = p_t1};
constexpr PassRule kPmItem = {.id = 0, .shown = pm_shown};
constexpr PassRule kBand1Item = {.id = 0, .shown = legacy_band_shown<1>, .enabled = legacy_band_used<1>};
constexpr PassRule kBand3Item = {.id = 0, .shown = legacy_band_shown<3>, .enabled = legacy_band_used<3>};
const PassRule kLegacyAgcPassRules[] = {
    // General.
    with_id(ID_SUBLEVEL_AGC_BEHAVIOR, kLegacyOnly),
    RULES3(ID_OPEN_AGCGATE, ID_OPEN_AGCSPIKES, ID_OPEN_AGCSETT, kLegacyOnly),
    RULES2(ID_OPEN_AGCBS412, ID_OPEN_AGCSTART, kLegacyOnly),
    RULES3(PARAM_Agc_gating_no_preamp, PARAM_Dualband_GatingLevel, PARAM_agc_rms_jump_threshold, kLegacyOnly),
    RULES3(PARAM_agc_rms_jump_steepness, PARAM_agc_reduce_loud_freqs, PARAM_agc_startup_input_level, kLegacyOnly),
    with_id(PARAM_Dualband_UpPush, kLegacyOnly),
    {.id = PARAM_agc_bs412_prepare_on, .shown = bs412_shown, .available = bs412_available},
    // Pre-AGC.
    with_id(ID_SUBLEVEL_AGC_PRE, kPreOnly),
    with_id(ID_OPEN_AGC_PRE, kPreOnly),
    {.id = PARAM_DualbandEnabled_PRE, .shown = pre_switch_shown, .available = p_t2},
    {.id = PARAM_DualbandHear_PRE, .shown = p_hear, .available = p_t2},
    RULES3(ID_OPEN_AGC2_SPEEDS3_PRE, ID_OPEN_AGC2_ATTACK3_PRE, ID_OPEN_AGC2_RELEASE3_PRE, kPreItem),
    RULES3(PARAM_DualbandVol1_PRE, PARAM_AGC2_downspeed_PRE, PARAM_AGC2_upspeed_PRE, kPreItem),
    // Bands.
    with_id(ID_SUBLEVEL_AGC_BANDS, kLegacyOnly),
    RULES3(ID_OPEN_AGC_NOFBANDS, ID_OPEN_AGC_BANDS, ID_OPEN_DUALBAND_REMOVEREMAININGPEAKS, kLegacyOnly),
    RULES2(PARAM_DualbandAtt1, PARAM_DualbandDec1, kBand1Item),
    RULES2(PARAM_Dualband_RemoveRemainingPeaksAbove, PARAM_DUALBAND_BANDLABEL12, kBand1Item),
    RULES2(PARAM_DualbandAtt2, PARAM_DualbandDec2, kBand3Item),
    RULES2(PARAM_Dualband_RemoveRemainingPeaksAbove2, PARAM_DUALBAND_BANDLABEL3, kBand3Item),
    {.id = ID_OPEN_AGC_NEWSTYLE, .visible = p_t1, .enabled = p_t1},
    {.id = PARAM_AGC_improved_release, .visible = p_t1, .enabled = p_t1},
    {.id = PARAM_AgcBlockLatencySize, .visible = p_t1, .enabled = p_t1},
    // Band links.
    with_id(ID_SUBLEVEL_AGC_LINKS, kLegacyOnly),
    with_id(ID_OPEN_AGCSTEREO, kLegacyOnly),
    RULES2(PARAM_Dualband_ChannelSeparation, PARAM_Dualband_RemoveRemainingPeaksMono,
           (PassRule{.id = 0, .shown = stereo_shown, .visible = p_t1, .enabled = stereo_enabled})),
    {.id = ID_OPEN_AGCMISC, .shown = links_shown<1>, .available = links_heading_available},
    RULES3(PARAM_Dualband_HighsRelativeVolume, PARAM_Dualband_HighsMaxRelativeVolume,
           PARAM_Agc_Dualband_LockBassToBand2Strength, (PassRule{.id = 0, .shown = links_shown<1>, .available = p_t1})),
    {.id = PARAM_Dualband_VeryHighsMaxRelativeVolume, .shown = links_shown<2>, .available = p_t1},
    // Side chain.
    {.id = PARAM_Dualband_peq, .shown = side_chain_switch_shown},
    {.id = PARAM_AGC2_PEQ_on, .shown = side_chain_switch_shown},
    RULES2(ID_AGC2_PEQ, PARAM_AGC2_PEQ_legacy, kPmItem),
    with_id(PARAM_AGC2_PEQ_Gain_0, kPmItem),
    RULES2(PARAM_AGC2_PEQ_Frequency_0, PARAM_AGC2_PEQ_Q_0,
           (PassRule{.id = 0, .shown = front_rules::parametric_band_shown<PARAM_AGC2_PEQ_on, PARAM_AGC2_PEQ_Gain_0>})),
    with_id(PARAM_AGC2_PEQ_Gain_LF, kPmItem),
    RULES2(PARAM_AGC2_PEQ_Frequency_LF, PARAM_AGC2_PEQ_Q_LF,
           (PassRule{.id = 0, .shown = pm_audible_shown<PARAM_AGC2_PEQ_Gain_LF>})),
    with_id(PARAM_AGC2_PEQ_Gain_HF, kPmItem),
    RULES2(PARAM_AGC2_PEQ_Frequency_HF, PARAM_AGC2_PEQ_Q_HF,
           (PassRule{.id = 0, .shown = pm_audible_shown<PARAM_AGC2_PEQ_Gain_HF>})),
    {.id = PARAM_AGC2_PEQ_Gain_LF_SLOPE, .shown = slope_shown},
    RULES2(PARAM_AGC2_PEQ_Frequency_LF_SLOPE, PARAM_AGC2_PEQ_Q_LF_SLOPE, (PassRule{.id = 0, .shown = slope_band_shown})),
    // Power Bass and Power Highs.
    with_id(ID_SUBLEVEL_NEW_AGC_BASS, kLegacyOnly),
    {.id = ID_OPEN_NEW_AGC_BASS, .shown = power_bass_heading_shown, .available = p_t1},
    {.id = PARAM_Dualband_SeparateBass, .shown = power_switch_shown, .available = p_t1},
    {.id = PARAM_Dualband_SeparateBass_diff, .shown = power_bass_difference_shown, .visible = p_t1},
    RULES3(PARAM_Dualband_SeparateBass_agcbass_offset, PARAM_Dualband_SeparateBass_agcbass_extra_loudness,
           PARAM_Dualband_SeparateBass_freq, kPowerBassItem),
    RULES2(PARAM_Dualband_SeparateBass_freq_steepness, PARAM_DualBand_SeparateBass_increase_release, kPowerBassItem),
    {.id = PARAM_Dualband_SeparateBass_aggressive_sc_mode, .shown = p_on_is<PARAM_Dualband_SeparateBass>},
    with_id(ID_OPEN_NEW_AGC_HIGH, kLegacyOnly),
    {.id = PARAM_Dualband_SeparateHigh, .shown = power_switch_shown, .available = p_t1},
    RULES3(PARAM_Dualband_SeparateHigh_agchigh_offset, PARAM_Dualband_SeparateHigh_agchigh_extra_loudness,
           PARAM_Dualband_SeparateHigh_freq, kPowerHighsItem),
    RULES2(PARAM_Dualband_SeparateHigh_freq_steepness, PARAM_DualBand_SeparateHigh_increase_release, kPowerHighsItem),
    // The deprecated bass AGC.
    {.id = ID_SUBLEVEL_AGC_BASS, .visible = p_t1, .enabled = p_t1},
    with_id(ID_OPEN_BASSAGC, kLegacyOnly),
    {.id = PARAM_PreCompBass_on, .visible = p_t1, .enabled = p_t1},
    RULES3(ID_OPEN_BASSAGC_TARGET, ID_Agc_OutBass, ID_OPEN_BASSAGC_COMP, kBassAgcItem),
    RULES2(PARAM_PreCompBass_MaxRelVolume, PARAM_PreCompBass_UpSpeed, kBassAgcItem),
    RULES2(PARAM_PreCompBass_DownSpeed, PARAM_PreCompBass_RemoveRemainingPeaksAbove, kBassAgcItem),
    {.id = PARAM_PreCompBass_BANDLABEL, .shown = p_on_is<PARAM_PreCompBass_on>},
};
#undef RULES2
#undef RULES3
const auto kLegacyAgcRowsWalked = with_pass_rules(kLegacyAgcRows, kLegacyAgcPassRules, agc_on_condition);

constexpr RowSpan kLegacyAgcSpans[] = {{kLegacyAgcRows, std::size(kLegacyAgcRows)}};
static_assert(row_ids_unique(kLegacyAgcSpans), "two legacy AGC rows declare one identifier");
static_assert(row_keys_unique(kLegacyAgcSpans), "two legacy AGC keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kLegacyAgcSpans), "two saved legacy AGC items share section and long name");
static_assert(row_hears_unsaved(kLegacyAgcSpans), "a Hear switch of the legacy AGC rows would be saved");

}  // namespace

const SectionTable kLegacyAgcTable{"legacy AGC", kLegacyAgcRowsWalked.data(),
                                   static_cast<int>(kLegacyAgcRowsWalked.size())};
