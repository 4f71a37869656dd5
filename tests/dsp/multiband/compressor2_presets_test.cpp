// Presets of the compressor-stage and detector records, field by field.
#include <gtest/gtest.h>

#include <string>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"

namespace {

// Checks the values that ApplyPreset writes into a compressor-stage record, a detector record and
// the band record either one may point to. Expected values sit in tables, and each test fills in
// the selectors, applies the preset once and compares the fields with a row or a literal.
// Selectors and the band pointer have to be set before ApplyPreset, since the results depend on
// them. Band fields that a preset should leave alone are seeded with marker values first, so an
// unwanted write shows up. The enumerator order matters: kNone to kV4 are 0 to 4 and index the
// expected columns.
enum Variant { kNone, kV1, kV2, kV3, kV4 };

// Returns a heap record that the caller must delete. The band is only borrowed, so it has to
// outlive every use of the record.
Compressor2Settings* make_stage(Variant v, BandRecord* band) {
    auto* cs = new Compressor2Settings();
    cs->band = band;
    // Each comparison gives 0 or 1, so at most one variant flag ends up set, and kNone leaves all
    // four clear.
    cs->variant1 = v == kV1;
    cs->variant2 = v == kV2;
    cs->variant3 = v == kV3;
    cs->variant4 = v == kV4;
    // Has to come last: the flags and the band pointer above decide what the preset writes and
    // where.
    cs->ApplyPreset();
    return cs;
}

// One expected value per variant: none, V1, V2, V3, V4.
struct StageRow {
    const char* name;
    // A pointer to member lets one loop read any field by name. Its type admits float members
    // only, which is why integers, switches and array elements are checked one by one after the
    // loop.
    float Compressor2Settings::*field;
    // Indexed by the Variant value, so a new enumerator needs a new column here and in each row.
    float expected[5];
};

// Rows with the same value in all five columns still earn their place: they fail if some variant
// starts to override a shared default.
TEST(Compressor2Presets, FloatFieldsByVariant) {
    using C = Compressor2Settings;
    // To read a row, take releaseSpeedThreshold with {50, 50, 45, 50, 45}: the base value is 50,
    // and V2 and V4 (columns 2 and 4) lower it to 45.
    const StageRow rows[] = {
        {"attackResistance", &C::attackResistance, {1, 1, 1, 1, 1}},
        {"releaseResistance", &C::releaseResistance, {1, 1, 1, 1, 1}},
        {"releaseSpeedLetThrough", &C::releaseSpeedLetThrough, {0, 0, 0, 0, 0}},
        {"releaseSpeedThreshold", &C::releaseSpeedThreshold, {50, 50, 45, 50, 45}},
        {"attackSpeedLetThrough", &C::attackSpeedLetThrough, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
        {"attackSpeedThreshold", &C::attackSpeedThreshold, {50, 50, 6, 50, 6}},
        {"nonlinearRelease", &C::nonlinearRelease, {0, 0, 0, 0, 0}},
        {"peak_mode", &C::peak_mode, {1, 1, 1, 1, 1}},
        {"peak_mode_attack_speedup", &C::peak_mode_attack_speedup, {1, 1, 1, 1, 1}},
        {"lookahead", &C::lookahead, {0, 15, 15, 0, 15}},
        {"lowpass_filter_start", &C::lowpass_filter_start, {200, 200, 200, 200, 200}},
        {"attack_oil", &C::attack_oil_temperature_rise_speed, {0.05f, 0.05f, 0.05f, 0.05f, 0.05f}},
        {"release_oil", &C::release_oil_temperature_rise_speed, {0.025f, 0.025f, 0.025f, 0.025f, 0.025f}},
        {"limit_speed", &C::limit_speed, {4, 4, 4, 4, 4}},
        {"limit_speed_right", &C::limit_speed_right, {1, 1, 1, 1, 1}},
        {"gate_speed", &C::gate_speed, {4, 4, 4, 4, 4}},
        {"gate_threshold_hard", &C::gate_threshold_hard, {0, 0, 0, 0, 0}},
        {"DensityDrive", &C::DensityDrive, {1, 1, 1, 1, 1}},
        {"channel_linking", &C::channel_linking, {32, 32, 2, 32, 2}},
        {"covfefe", &C::covfefe, {1, 1, 1.5f, 1, 1.5f}},
        {"ratio_max", &C::ratio_max, {1, 1, 1, 1, 1}},
        {"ratio_max_at", &C::ratio_max_at, {12, 12, 12, 12, 12}},
        {"threshold_stop", &C::threshold_stop, {130072, 130072, 130072, 130072, 2048}},
        {"threshold_max_boost", &C::threshold_max_boost, {0, 0, 0, 0, 4}},
        {"stopValue4", &C::stopValue4, {18, 18, 16, 18, 18}},
        {"stopValue5", &C::stopValue5, {1, 0, 1, 1, 1}},
        {"rms_allow_fast_s_db_band0", &C::rms_allow_fast_s_db_band0, {12, 6, 12, 12, 12}},
        {"jump_protection_threshold", &C::jump_protection_threshold, {2, 2, 2, 2, 2}},
        {"jumpValue", &C::jumpValue, {30, 30, 30, 30, 30}},
        {"max_release_speedup", &C::max_release_speedup, {0.125f, 0.125f, 0.125f, 0.125f, 0.125f}},
        {"matrix_threshold_relative", &C::matrix_threshold_relative, {1, 1, 1, 1, 1}},
        {"clip_instead", &C::clip_instead, {2050000, 2050000, 2050000, 2050000, 2050000}},
        {"dar_speed_change", &C::dynamicattackrelease_dynamic_speed_change, {1, 1, 1, 1, 1}},
        {"dar_rel_fast", &C::dynamicattackrelease_dynamic_speed_change_rel_fast, {1, 1, 1, 1, 1}},
        {"dar_rel_slow", &C::dynamicattackrelease_dynamic_speed_change_rel_slow, {1, 1, 1, 1, 1}},
        {"dar_threshold_fast", &C::dynamicattackrelease_dynamic_threshold_fast, {1.5f, 1.5f, 1.5f, 1.5f, 1.5f}},
        {"dar_threshold_slow", &C::dynamicattackrelease_dynamic_threshold_slow, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"window", &C::window, {100, 100, 100, 100, 100}},
        {"window_inside_halflife", &C::window_inside_halflife, {2, 2, 2, 2, 2}},
        {"window_inside_maxup", &C::window_inside_maxup, {2, 2, 2, 2, 2}},
        {"release_hold", &C::release_hold, {0, 0, 0, 0, 0}},
        {"sdp_threshold", &C::sdp_threshold, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"sdp_threshold_end", &C::sdp_threshold_end, {0.25f, 0.25f, 1, 0.25f, 0.25f}},
        {"gate_target_level", &C::gate_target_level, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"gate_target_dynamic", &C::gate_target_dynamic_speed_part_per_second, {0, 0, 0, 0, 0}},
        {"gate_target_max_speed", &C::gate_target_max_speed_db_per_second, {0, 0, 0, 0, 0}},
        {"gate_move_hold", &C::gate_move_to_target_hold_speed_seconds, {0, 0, 0, 0, 0}},
        {"keep_sum_of_channels_constant", &C::keep_sum_of_channels_constant, {0, 0, 0, 0, 0}},
        {"tailValue3", &C::tailValue3, {2.5f, 2.5f, 2.5f, 2.5f, 2.5f}},
    };
    // The counter is an int because a plain enum has no ++ operator; it is cast back to Variant
    // for make_stage and also picks the column.
    for (int v = kNone; v <= kV4; ++v) {
        // A fresh band in each pass keeps one variant's writes from reaching the next.
        BandRecord band;
        Compressor2Settings* cs = make_stage(static_cast<Variant>(v), &band);
        // The member access r.field binds tighter than ->*, so the field pointer is fetched first
        // and then applied to cs. The comparison allows a few units of float rounding, and the
        // message names both the field and the variant.
        for (const StageRow& r : rows) EXPECT_FLOAT_EQ(cs->*r.field, r.expected[v]) << r.name << " variant " << v;
        // Arrays and integers.
        EXPECT_EQ(cs->stopValues[2], v == kV2 ? 10.0f : 12.0f) << v;
        EXPECT_EQ(cs->stopValues[0], 20.0f);
        EXPECT_EQ(cs->stopValues[1], 12.5f);
        // V3 alone changes this pair, to 20 and 4; with any other selection both entries stay at
        // 1.
        EXPECT_EQ(cs->variant3Pair[0], v == kV3 ? 20.0f : 1.0f) << v;
        EXPECT_EQ(cs->variant3Pair[1], v == kV3 ? 4.0f : 1.0f) << v;
        EXPECT_FLOAT_EQ(cs->speedupPair[1], 0.7943282f);
        EXPECT_EQ(cs->sdp_speedup[0], 2.5f);
        EXPECT_EQ(cs->sdp_speedup[1], 0.5f);
        EXPECT_EQ(cs->legacy_limiter, 1);
        EXPECT_EQ(cs->rms_size, 0);
        EXPECT_EQ(cs->releaseSpeedThresholdIncreasesUpto, 0);
        EXPECT_EQ(cs->dynamicattackrelease_immediate_attack, 0);
        // Switches.
        EXPECT_EQ(cs->attackResistance_AutoFix, 1);
        EXPECT_EQ(cs->releaseResistance_AutoFix, 1);
        // V3 goes with the no-variant case here: both leave the switch at 0 while V1, V2 and V4
        // set it.
        EXPECT_EQ(cs->feedback_pow2, (v == kV1 || v == kV2 || v == kV4) ? 1 : 0) << v;
        EXPECT_EQ(cs->ratio_progressive, 0);
        EXPECT_EQ(cs->ratio_progressive_UPDATED, 1);
        // Differs from feedback_pow2 for V4, which sets that switch but not this one, so the two
        // conditions can't be merged.
        EXPECT_EQ(cs->switch7, (v == kV1 || v == kV2) ? 1 : 0) << v;
        EXPECT_EQ(cs->allow_SPEEDUP, 1);
        EXPECT_EQ(cs->symmetric_release_threshold_autopow2, 1);
        EXPECT_EQ(cs->max_gate_speed, 1);
        // Inverted compared with the switches above: V2 clears this entry and every other
        // selection leaves it at 1.
        EXPECT_EQ(cs->switches4[1], v == kV2 ? 0 : 1) << v;
        EXPECT_EQ(cs->tailSwitches[0], 1);
        // An exact comparison, so the preset has to store the same float that this literal rounds
        // to.
        EXPECT_EQ(cs->tailValues1[3], 1.2589f);
        EXPECT_EQ(cs->tailValues4[0], 1024.0f);
        EXPECT_EQ(cs->endPair[1], 1.0f);
        // The preset keeps its selectors and the band pointer.
        EXPECT_EQ(cs->band, &band);
        // The flag is an input to the preset. If ApplyPreset reset it, a second call on the same
        // record would take a different path.
        EXPECT_EQ(cs->variant4, v == kV4);
        delete cs;
    }
}

// Covers fields the preset must not touch. They are given values beforehand and must read the same
// afterwards.
TEST(Compressor2Presets, KeptFieldsStay) {
    Compressor2Settings cs;
    cs.switch4 = 7;
    cs.flagAfter = 1;
    // V4 is one of the variants that write band values, so with a null band this call really
    // exercises the path that has to skip those writes.
    cs.variant4 = 1;
    cs.ApplyPreset();
    EXPECT_EQ(cs.switch4, 7);
    EXPECT_EQ(cs.flagAfter, 1);
    EXPECT_EQ(cs.variant4, 1);
    EXPECT_EQ(cs.band, nullptr);  // no band record: nothing written through it
}

struct BandRowCase {
    Variant v;
    // The cases are filled by position, so the member order has to match the columns of the table
    // in the test below.
    float threshold, downspeed, upspeed;
    int32_t detection;
    float feedback, ratio, separation, clip, gate;
};

TEST(Compressor2Presets, BandValuesByVariant) {
    // V2 and V4 agree on speeds and detection but differ in ratio (1000 against 2) and gate (512
    // against 32), which shows that V4 has a row of its own.
    const BandRowCase cases[] = {
        {kV1, 32768, 4, 2.5f, 5, 1, 1000, 1, 2050000, 0},
        {kV2, 21344.451f, 1680, 2625, 9, 1, 1000, 1, 2050000, 512},
        // V4 keeps the threshold (marker 777 below).
        {kV4, 777, 1680, 2625, 9, 1, 2, 1, 2050000, 32},
    };
    for (const auto& c : cases) {
        BandRecord band;
        // The markers differ from what the preset writes: knee 5 and limit_before_compress 1 must
        // both become 0, while 777 survives only where the threshold is not written.
        band.threshold = 777.0f;
        band.knee = 5.0f;
        band.limit_before_compress = 1;
        Compressor2Settings* cs = make_stage(c.v, &band);
        EXPECT_FLOAT_EQ(band.threshold, c.threshold) << c.v;
        EXPECT_FLOAT_EQ(band.downspeed, c.downspeed) << c.v;
        EXPECT_FLOAT_EQ(band.upspeed, c.upspeed) << c.v;
        EXPECT_EQ(band.DetectionType, c.detection) << c.v;
        EXPECT_FLOAT_EQ(band.feedback, c.feedback) << c.v;
        EXPECT_FLOAT_EQ(band.ratio, c.ratio) << c.v;
        EXPECT_FLOAT_EQ(band.channel_separation, c.separation) << c.v;
        EXPECT_FLOAT_EQ(band.clip, c.clip) << c.v;
        EXPECT_FLOAT_EQ(band.gate, c.gate) << c.v;
        EXPECT_EQ(band.knee, 0.0f) << c.v;
        EXPECT_EQ(band.limit_before_compress, 0) << c.v;
        delete cs;
    }
    // No variant and V3 leave the band record alone.
    for (Variant v : {kNone, kV3}) {
        BandRecord band;
        band.threshold = 777.0f;
        band.knee = 5.0f;
        Compressor2Settings* cs = make_stage(v, &band);
        EXPECT_EQ(band.threshold, 777.0f);
        EXPECT_EQ(band.knee, 5.0f);
        // No marker was placed in ratio, so it is compared with a newly built record, which keeps
        // the check valid if the default changes.
        EXPECT_EQ(band.ratio, BandRecord{}.ratio);
        delete cs;
    }
    // Several variants: later rows overwrite earlier ones (V1 then V2 then V4).
    BandRecord band;
    Compressor2Settings cs;
    cs.band = &band;
    // Two flags at once test the order of the writes. V1 gives threshold 32768, ratio 1000 and
    // gate 0; V4 then replaces ratio with 2 and gate with 32. Applied the other way round, ratio
    // would end at 1000 and gate at 0.
    cs.variant1 = 1;
    cs.variant4 = 1;
    cs.ApplyPreset();
    EXPECT_FLOAT_EQ(band.threshold, 32768.0f);  // V4 keeps V1's threshold
    EXPECT_FLOAT_EQ(band.ratio, 2.0f);
    EXPECT_FLOAT_EQ(band.gate, 32.0f);
}

// One expected result per pair of kind and alternative. The last member, lookahead, is read from
// the detector record, the others from the band.
struct DetectorCase {
    int32_t kind;
    bool alt;
    float threshold, ratio, upspeed, clip;
    int32_t detection;
    float feedback, separation, lookahead;
};

TEST(DetectorPresets, BandValuesByKindAndAlternative) {
    // Within a kind, threshold, ratio, upspeed and clip are the same with and without the
    // alternative. The alternative turns lookahead to 1 and, except for kind 3, sets detection 1
    // and separation 0.5. Kinds 7 and -1 lie outside 0 to 3 and must both fall back to 16384,
    // ratio 3 and upspeed 250.
    const DetectorCase cases[] = {
        {0, false, 16384, 6, 250, 2050000, 0, 1, 0, 0},   {0, true, 16384, 6, 250, 2050000, 1, 0, 0.5f, 1},
        {1, false, 1.5f, 3, 50, 2050000, 0, 0, 0, 0},     {1, true, 1.5f, 3, 50, 2050000, 1, 0, 0.5f, 1},
        {2, false, 8192, 3, 250, 2050000, 0, 1, 0, 0},    {2, true, 8192, 3, 250, 2050000, 1, 0, 0.5f, 1},
        {3, false, 16384, 1, 250, 24525, 0, 1, 0, 0},     {3, true, 16384, 1, 250, 24525, 0, 0, 0, 1},
        {7, false, 16384, 3, 250, 2050000, 0, 1, 0, 0},   {-1, true, 16384, 3, 250, 2050000, 1, 0, 0.5f, 1},
    };
    for (const auto& c : cases) {
        BandRecord band;
        BandDynamicsSettings d;
        d.band = &band;
        // Both selectors are set before the preset runs, because they choose the row it writes.
        d.kind = c.kind;
        d.alternative = c.alt;
        d.ApplyPreset();
        // Names the case in failure messages, for example "kind 3 alt", since all cases share the
        // same assertion lines.
        const std::string tag = "kind " + std::to_string(c.kind) + (c.alt ? " alt" : "");
        EXPECT_FLOAT_EQ(band.threshold, c.threshold) << tag;
        EXPECT_FLOAT_EQ(band.ratio, c.ratio) << tag;
        EXPECT_FLOAT_EQ(band.upspeed, c.upspeed) << tag;
        EXPECT_FLOAT_EQ(band.clip, c.clip) << tag;
        EXPECT_EQ(band.DetectionType, c.detection) << tag;
        EXPECT_FLOAT_EQ(band.feedback, c.feedback) << tag;
        EXPECT_FLOAT_EQ(band.channel_separation, c.separation) << tag;
        // This value, knee and downspeed do not depend on kind or alternative, so they are
        // literals here and not table columns.
        EXPECT_FLOAT_EQ(band.amplification_out, 1.0f) << tag;
        EXPECT_FLOAT_EQ(band.knee, 1.0f) << tag;
        EXPECT_FLOAT_EQ(band.downspeed, 10.0f) << tag;
        EXPECT_FLOAT_EQ(d.lookahead, c.lookahead) << tag;
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.alternative, c.alt);
    }
}

// Checks the detector's own fields for one selection, kind 2 without setting the alternative, so
// each row needs a single expected value.
TEST(DetectorPresets, DetectorFields) {
    using D = BandDynamicsSettings;
    struct Row {
        const char* name;
        float D::*field;
        float expected;
    };
    const Row rows[] = {
        {"brake", &D::brake, 25},
        {"dynamic_rise", &D::dynamic_rise, 1},
        {"constant_to_1", &D::constant_to_1, 0},
        {"fast_attack_ratio", &D::fast_attack_ratio, 2},
        {"fast_attack_faster", &D::fast_attack_faster, 1.5f},
        {"fast_release_faster", &D::fast_release_faster, 1},
        {"fast_enable_minimum_drop", &D::fast_enable_minimum_drop, 4},
        {"attack_gamma", &D::attack_gamma, 1},
        {"release_gamma", &D::release_gamma, 1},
        {"up_travel_factor", &D::up_travel_factor, 0},
        {"limiter_attack_distortion", &D::limiter_attack_distortion, 0.03f},
        {"RMS_block_size", &D::RMS_block_size, 10},
        {"PEAK_base_value", &D::PEAK_base_value, 1.5678f},
        {"PEAK_bass_sensitivity", &D::PEAK_bass_sensitivity, 160},
        {"clip_release", &D::clip_release, 70},
        {"continuous_release", &D::continuous_release, 0},
        {"DynamicsDetection", &D::DynamicsDetection, 0},
        {"Multiplier", &D::Multiplier, 1},
        {"PunchMultiply", &D::PunchMultiply, 1},
        {"PunchSubtract", &D::PunchSubtract, 0.5f},
        {"PunchRiseTime", &D::PunchRiseTime, 0.0166f},
        {"PunchSpreadTime", &D::PunchSpreadTime, 2},
        {"SmoothLeft", &D::SmoothLeft, 1},
        {"SmoothRight", &D::SmoothRight, 0.05f},
        {"NewMul", &D::NewMul, 0.4f},
        {"NewSub", &D::NewSub, 0.1f},
        {"NewMax", &D::NewMax, 1},
        {"FollowSpeed", &D::FollowSpeed, 0.00001f},
        {"BigSpikeRemoval", &D::BigSpikeRemoval, 1},
        {"lastValue", &D::lastValue, 1},
    };
    // The band pointer is left at its default, so the preset must fill these fields without
    // writing through it.
    D d;  // no band record: only the record's own fields
    d.kind = 2;
    d.ApplyPreset();
    for (const Row& r : rows) EXPECT_FLOAT_EQ(d.*r.field, r.expected) << r.name;
    // Integer fields and array elements don't fit the float member pointers of the table, so they
    // are compared directly.
    EXPECT_EQ(d.PEAK_bass_pow, 3);
    EXPECT_EQ(d.fast_attack_on, 0);
    EXPECT_EQ(d.PunchOn, 1);
    EXPECT_EQ(d.releaseSwitch, 1);
    // 1.25 and 1.5 have exact binary forms, so a comparison without tolerance is enough.
    EXPECT_EQ(d.detectionPair[0], 1.25f);
    EXPECT_EQ(d.detectionPair[1], 1.5f);
}

}  // namespace
