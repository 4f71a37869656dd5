#pragma once
// Settings of one compressor stage of the Compressor2 kind. Named fields carry the suffix of
// the parameter that addresses them (PARAM_Singleband3_<name> for the single-band record);
// fields that no parameter shows are named after their place.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/published_record.h"

struct BandRecord;

// The sequence count of a settings record (platform/published_record.h).
using SettingsSequence = PublishedSequence;

struct Compressor2Settings : AlignedNew<Compressor2Settings> {
    uint8_t attackResistance_AutoFix = 0;
    uint8_t releaseResistance_AutoFix = 0;
    uint8_t firstFlag = 0;
    uint8_t feedback_pow2 = 0;
    uint8_t switch4 = 0;  // not written by the preset
    uint8_t ratio_progressive = 0;
    uint8_t ratio_progressive_UPDATED = 0;
    uint8_t switch7 = 0;
    uint8_t switch8 = 0;
    uint8_t switch9 = 0;
    // Preset selectors, set by the owner before ApplyPreset: variant1 equaliser stage, variant2
    // single-band AGC stage, variant3 second pre-AGC set-up, variant4 low-level boost.
    uint8_t variant1 = 0;
    uint8_t variant2 = 0;
    uint8_t variant3 = 0;
    uint8_t variant4 = 0;
    uint8_t flagAfter = 0;  // not written by the preset
    uint8_t allow_SPEEDUP = 0;
    uint8_t switchAfterSpeedup = 0;
    uint8_t symmetric_release_threshold_autopow2 = 0;
    uint8_t symmetricSwitches[2] = {0, 0};
    uint8_t gateSwitch = 0;
    uint8_t max_gate_speed = 0;
    uint8_t switches4[4] = {0, 0, 0, 0};
    uint16_t word16 = 0;
    float attackResistance = 0.0f;
    float releaseResistance = 0.0f;
    float releaseSpeedLetThrough = 0.0f;
    float releaseSpeedThreshold = 0.0f;
    int32_t releaseSpeedThresholdIncreasesUpto = 0;
    float attackSpeedLetThrough = 0.0f;
    float attackSpeedThreshold = 0.0f;  // the maximum attack speed; 50 means unlimited
    float nonlinearRelease = 0.0f;
    float peak_mode = 0.0f;
    float peak_mode_attack_speedup = 0.0f;
    float lookahead = 0.0f;
    float lowpass_filter_start = 0.0f;
    float attack_oil_temperature_rise_speed = 0.0f;
    float release_oil_temperature_rise_speed = 0.0f;
    float limit_speed = 0.0f;
    float limit_speed_right = 0.0f;
    float gate_speed = 0.0f;
    float gate_threshold_hard = 0.0f;
    float DensityDrive = 0.0f;
    float densityPair[2] = {0.0f, 0.0f};
    int32_t legacy_limiter = 0;
    float channel_linking = 0.0f;
    float covfefe = 0.0f;
    float ratio_max = 0.0f;
    float ratio_max_at = 0.0f;
    float threshold_stop = 0.0f;
    float threshold_max_boost = 0.0f;
    float stopValues[3] = {0.0f, 0.0f, 0.0f};
    float stopValue4 = 0.0f;
    float stopValue5 = 0.0f;
    float stopValue6 = 0.0f;
    float rms_allow_fast_s_db_band0 = 0.0f;
    float jump_protection_threshold = 0.0f;
    float jumpValue = 0.0f;
    float variant3Pair[2] = {0.0f, 0.0f};
    float speedupPair[2] = {0.0f, 0.0f};
    float max_release_speedup = 0.0f;
    float speedupValues[3] = {0.0f, 0.0f, 0.0f};
    float matrix_threshold_relative = 0.0f;
    float clip_instead = 0.0f;
    float dynamicattackrelease_dynamic_speed_change = 0.0f;
    float dynamicattackrelease_dynamic_speed_change_rel_fast = 0.0f;
    float dynamicattackrelease_dynamic_speed_change_rel_slow = 0.0f;
    float dynamicattackrelease_dynamic_threshold_fast = 0.0f;
    float dynamicattackrelease_dynamic_threshold_slow = 0.0f;
    uint8_t dynamicattackrelease_immediate_attack = 0;
    int32_t rms_size = 0;
    float window = 0.0f;
    float window_inside_halflife = 0.0f;
    float window_inside_maxup = 0.0f;
    float release_hold = 0.0f;
    float sdp_threshold = 0.0f;
    float sdp_threshold_end = 0.0f;
    float sdp_speedup[2] = {0.0f, 0.0f};  // the AGC 2 record's, then the general one
    float gate_target_level = 0.0f;
    float gate_target_dynamic_speed_part_per_second = 0.0f;
    float gate_target_max_speed_db_per_second = 0.0f;
    float gate_move_to_target_hold_speed_seconds = 0.0f;
    float keep_sum_of_channels_constant = 0.0f;
    uint8_t tailSwitch1 = 0;
    float tailValues1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t tailWord1 = 0;
    uint8_t tailSwitch2 = 0;
    float tailValues2[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float tailValue3 = 0.0f;
    uint8_t tailSwitch3 = 0;
    float tailPair[2] = {0.0f, 0.0f};
    uint16_t tailWord2 = 0;
    float tailValues4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t tailSwitches[2] = {0, 0};
    BandRecord* band = nullptr;
    float endPair[2] = {0.0f, 0.0f};
    // The band loop caps its written gain at 1.0 when set, else at the band's gain window.
    uint8_t unityGainCeiling = 0;
    // Detector weighting switches of the settings analysis: presence lift, low-frequency
    // roll-off and the band record's PEQ curve; the default byte stands for the presence and
    // low-frequency switches while they are 0.
    uint8_t weightDefault = 0;
    uint8_t weightPresence = 0;
    uint8_t weightLowFrequency = 0;
    uint8_t weightPeq = 0;
    // Curve resolution: the fold preference (fold for detector modes 1, 4, 5, 6, 8 and 9) and two
    // bytes that keep the forced symmetric mode at full resolution.
    uint8_t foldPreference = 0;
    uint8_t foldBlock[2] = {0, 0};
    // The current AGC's settings of its main band record that no other stage has: the startup
    // level and the speech threshold reduction (linear factors), sudden jump protection (its
    // switch, the minimum and full detection thresholds and the level boost, dB), the matrix
    // stereo mode (switch, L+R into L-R mix, L-R boost and threshold, linear), the release hold
    // switch and the compatibility switches (no symmetry, legacy windowing in the jump
    // protection and in the level calculations). Stages that do not name them keep the defaults.
    uint8_t sudden_jump_protection_on = 0;
    uint8_t matrix = 0;
    uint8_t releaseHold_On = 0;
    uint8_t no_symmetry = 0;
    uint8_t legacy_window_sjp = 0;
    uint8_t legacy_window_dynamicspeedmultiplication = 0;
    float StartupLevel = 1.0f;
    float VoiceDetectionThresholdReduction = 1.0f;
    float sudden_jump_minimum_detection_threshold = 0.0f;
    float sudden_jump_full_detection_threshold = 0.0f;
    float sudden_jump_level_boost = 0.0f;
    float matrix_reducestereo_channelmix = 0.5f;
    float matrix_lminr_boost = 1.0f;
    float matrix_threshold = 1.0f;
    // The current AGC's per-band window fall limit (dB/s) and sudden drop protection switch.
    float window_inside_maxdown = 2.0f;
    uint8_t sudden_drop_protection = 0;

    // Publication to the block's run. Anyone who writes this record or its band record while
    // blocks run brackets the writes with BeginWrite and EndWrite and makes each write with Store;
    // the run takes its copy with ReadConsistent. Every access to a published field that may
    // overlap another thread's is atomic: a torn copy is detected by the count and thrown away,
    // never read as a data race. Writers before processing starts (presets, construction) may
    // assign the fields plainly.
    SettingsSequence sequence;
    void BeginWrite() { sequence.Begin(); }
    void EndWrite() { sequence.End(); }
    // One write of a field (of this record or of its band record) between BeginWrite and
    // EndWrite. The release order keeps the odd count before the new value: a copy that reads
    // the value also reads the count change.
    template <class T>
    static void Store(T& field, T value) {
        PublishedAccess::Store(field, value);
    }
    // Bytes of the record before the sequence count: what a run copies and compares.
    static size_t PublishedBytes();
    // Copies the published bytes into out (and, with band and bandOut, bandBytes bytes of the
    // band record) when no write overlapped; false (out left partly written) otherwise. Both
    // records are read word by word with atomic loads, so the copy keeps the records' layout.
    bool ReadConsistent(Compressor2Settings* out, const void* band, void* bandOut, size_t bandBytes) const;

    // Fills the preset that the four variant bytes select and, for variants 1, 2 and 4, the
    // band record's values. Keeps the variant bytes, switch4, flagAfter and the band pointer.
    void ApplyPreset();
    // Clears every field, the band pointer included.
    void Clear();
};
