/*
 * Fills, clears and copies the settings of one compressor stage. The four variant bytes drive the
 * preset: they pick the record's values and, if a band record is attached, the values laid over
 * it. Both ApplyPreset and Clear assign plainly and open no write bracket, so they belong to the
 * time before blocks run. After that a run takes its copy through ReadConsistent, which compares
 * the sequence count before and after copying. How much is copied depends on where the sequence
 * member stands in the struct.
 */
#include "dsp/multiband/compressor2_settings.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/multiband/multiband_section.h"

// The variants are independent switches, so several can be on at once and each expression below
// tests the ones it needs. Fields declared after endPair are not assigned here and keep their
// earlier values. A caller that wants a known start runs Clear first and sets the variant bytes
// and the band pointer afterwards, because Clear resets those too.
void Compressor2Settings::ApplyPreset() {
    const bool v1 = variant1 != 0, v2 = variant2 != 0, v3 = variant3 != 0, v4 = variant4 != 0;
    attackResistance_AutoFix = 1;
    releaseResistance_AutoFix = 1;
    firstFlag = 1;
    feedback_pow2 = (v1 || v2 || v4) ? 1 : 0;
    ratio_progressive = 0;
    ratio_progressive_UPDATED = 1;
    switch7 = (v1 || v2) ? 1 : 0;
    switch8 = 0;
    switch9 = 0;
    allow_SPEEDUP = 1;
    switchAfterSpeedup = 0;
    symmetric_release_threshold_autopow2 = 1;
    symmetricSwitches[0] = 1;
    symmetricSwitches[1] = 0;
    gateSwitch = 1;
    max_gate_speed = 1;
    switches4[0] = 0;
    switches4[1] = v2 ? 0 : 1;
    switches4[2] = 0;
    switches4[3] = 0;
    word16 = 0;
    attackResistance = 1.0f;
    releaseResistance = 1.0f;
    releaseSpeedLetThrough = 0.0f;
    releaseSpeedThreshold = (v2 || v4) ? 45.0f : 50.0f;
    releaseSpeedThresholdIncreasesUpto = 0;
    attackSpeedLetThrough = 0.1f;
    attackSpeedThreshold = (v2 || v4) ? 6.0f : 50.0f;
    nonlinearRelease = 0.0f;
    peak_mode = 1.0f;
    peak_mode_attack_speedup = 1.0f;
    lookahead = (v1 || v2 || v4) ? 15.0f : 0.0f;
    lowpass_filter_start = 200.0f;
    attack_oil_temperature_rise_speed = 0.05f;
    release_oil_temperature_rise_speed = 0.025f;
    limit_speed = 4.0f;
    limit_speed_right = 1.0f;
    gate_speed = 4.0f;
    gate_threshold_hard = 0.0f;
    DensityDrive = 1.0f;
    densityPair[0] = 0.0f;
    densityPair[1] = 0.0f;
    legacy_limiter = 1;
    channel_linking = (v2 || v4) ? 2.0f : 32.0f;
    covfefe = (v2 || v4) ? 1.5f : 1.0f;
    ratio_max = 1.0f;
    ratio_max_at = 12.0f;
    // The symmetric pre-pass reads 130072 as no gain floor. The 2048 of variant 4 gives a floor of
    // 2048 * 7.68805e-06, about 0.0157.
    threshold_stop = v4 ? 2048.0f : 130072.0f;
    threshold_max_boost = v4 ? 4.0f : 0.0f;
    stopValues[0] = 20.0f;
    stopValues[1] = 12.5f;
    stopValues[2] = v2 ? 10.0f : 12.0f;
    stopValue4 = v2 ? 16.0f : 18.0f;
    stopValue5 = v1 ? 0.0f : 1.0f;
    stopValue6 = 0.5f;
    rms_allow_fast_s_db_band0 = v1 ? 6.0f : 12.0f;
    jump_protection_threshold = 2.0f;
    jumpValue = 30.0f;
    variant3Pair[0] = v3 ? 20.0f : 1.0f;
    variant3Pair[1] = v3 ? 4.0f : 1.0f;
    speedupPair[0] = 1.0f;
    speedupPair[1] = 0.7943282f;
    max_release_speedup = 0.125f;
    speedupValues[0] = 0.25f;
    speedupValues[1] = 1.0f;
    speedupValues[2] = 1.0f;
    matrix_threshold_relative = 1.0f;
    clip_instead = 2050000.0f;
    dynamicattackrelease_dynamic_speed_change = 1.0f;
    dynamicattackrelease_dynamic_speed_change_rel_fast = 1.0f;
    dynamicattackrelease_dynamic_speed_change_rel_slow = 1.0f;
    dynamicattackrelease_dynamic_threshold_fast = 1.5f;
    dynamicattackrelease_dynamic_threshold_slow = 0.5f;
    dynamicattackrelease_immediate_attack = 0;
    rms_size = 0;
    window = 100.0f;
    window_inside_halflife = 2.0f;
    window_inside_maxup = 2.0f;
    release_hold = 0.0f;
    sdp_threshold = 0.5f;
    // Variant 2 puts this end above sdp_threshold (1.0 against 0.5), which the pre-pass turns into
    // a near step at 1.0. The other presets get a ramp from 0.25 to 0.5.
    sdp_threshold_end = v2 ? 1.0f : 0.25f;
    sdp_speedup[0] = 2.5f;
    sdp_speedup[1] = 0.5f;
    gate_target_level = 0.5f;
    gate_target_dynamic_speed_part_per_second = 0.0f;
    gate_target_max_speed_db_per_second = 0.0f;
    gate_move_to_target_hold_speed_seconds = 0.0f;
    keep_sum_of_channels_constant = 0.0f;
    tailSwitch1 = 0;
    const float t1[4] = {0.0f, 4.0f, 25.0f, 1.2589f};
    const float t2[4] = {2.0f, 0.2512f, 0.0f, 0.0f};
    const float t4[4] = {1024.0f, 10.0f, 50.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        tailValues1[i] = t1[i];
        tailValues2[i] = t2[i];
        tailValues4[i] = t4[i];
    }
    tailWord1 = 0;
    tailSwitch2 = 0;
    tailValue3 = 2.5f;
    tailSwitch3 = 0;
    // At 1024 the pre-pass leaves out its extra fall boost; a smaller knee switches it on.
    tailPair[0] = 1024.0f;
    tailPair[1] = 5.0f;
    tailWord2 = 0;
    tailSwitches[0] = 1;
    tailSwitches[1] = 1;
    endPair[0] = 1.0f;
    endPair[1] = 1.0f;

    if (!band) return;
    // Band values: the rows apply in the order variant 1, 2, 4, each over the previous one.
    struct Row {
        bool on;
        bool setThreshold;
        float threshold, downspeed, upspeed;
        int32_t detectionType;
        float feedback, ratio, channelSeparation, clip, gate;
    };
    const Row rows[3] = {
        {v1, true, 32768.0f, 4.0f, 2.5f, 5, 1.0f, 1000.0f, 1.0f, 2050000.0f, 0.0f},
        {v2, true, 21344.451f, 1680.0f, 2625.0f, 9, 1.0f, 1000.0f, 1.0f, 2050000.0f, 512.0f},
        {v4, false, 0.0f, 1680.0f, 2625.0f, 9, 1.0f, 2.0f, 1.0f, 2050000.0f, 32.0f},
    };
    for (const Row& r : rows) {
        if (!r.on) continue;
        band->limit_before_compress = 0;
        band->knee = 0.0f;
        // Variant 4 has no threshold of its own. With variant 2 also on, 21344.451 stays while the
        // ratio becomes 2 and the gate 32; alone, it leaves the threshold the band already had.
        if (r.setThreshold) band->threshold = r.threshold;
        band->downspeed = r.downspeed;
        band->upspeed = r.upspeed;
        band->DetectionType = r.detectionType;
        band->feedback = r.feedback;
        band->ratio = r.ratio;
        band->channel_separation = r.channelSeparation;
        band->clip = r.clip;
        band->gate = r.gate;
    }
}

// Goes back to the in-class defaults, which are not all zero: StartupLevel returns to 1.0 and
// window_inside_maxdown to 2.0.
void Compressor2Settings::Clear() { *this = Compressor2Settings{}; }

// Measures the distance from the start of a default-built object to its sequence member, once, and
// keeps the result. A new field that runs must see has to be declared before sequence, or the copy
// leaves it out.
size_t Compressor2Settings::PublishedBytes() {
    static const size_t bytes = [] {
        Compressor2Settings probe;
        return static_cast<size_t>(reinterpret_cast<const char*>(&probe.sequence) -
                                   reinterpret_cast<const char*>(&probe));
    }();
    return bytes;
}

// The copy moves whole words, so the record must start on a word boundary.
static_assert(alignof(Compressor2Settings) >= alignof(uint32_t), "word copy of the settings record");

// One count covers both records, so a true result means the settings and band bytes belong
// together. The copied band pointer still points to the source's band record, not to bandOut.
// There is no retry here; the caller decides what to do on false.
bool Compressor2Settings::ReadConsistent(Compressor2Settings* out, const void* bandIn, void* bandOut,
                                         size_t bandBytes) const {
    const uint32_t before = sequence.value.load(std::memory_order_acquire);
    // An odd count means a write is in progress, so out is left untouched.
    if (before & 1u) return false;
    copy_published_words(static_cast<void*>(out), static_cast<const void*>(this), PublishedBytes());
    if (bandIn && bandOut && bandBytes) copy_published_words(bandOut, bandIn, bandBytes);
    // This load has to come after both copies. A count of 6 before and 7 now means a write began
    // meanwhile, and the copy may mix old and new values.
    return sequence.value.load(std::memory_order_relaxed) == before;
}
