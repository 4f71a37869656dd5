// Factory state of the seven multiband sections.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"

namespace {

// Builds each kind of multiband section through its own Init call and compares the resulting
// fields with tables of expected numbers. The enumerators double as column indices into the name
// list and the expected arrays, so their order is part of the data, and the last one serves as the
// count. Tests go from the section's own fields down to its band, compressor and dynamics records,
// and the final test alters a section and checks that SetDefaults brings it back.
enum Family { kAutoEq, kBassEq, kAgc2, kMultiband, kMultiband2, kVizuror, kMic, kFamilies };

// Owns the section on the heap and allocates it at once, so s is never null when build starts its
// switch. Returning the struct moves the pointer, and the section stays at its address.
struct Built {
    std::unique_ptr<MultibandSection> s{new MultibandSection()};
};

// The flags passed to Init are what tell the families apart: Auto EQ and Bass EQ share the first
// four arguments and differ in the fifth alone, while the microphone section is the 2, 2 call with
// every flag off. A new family needs a case here, a name in kNames and a column in each row of the
// section table.
Built build(Family f) {
    Built b;
    switch (f) {
        case kAutoEq: b.s->Init(2, 2, false, true, false, false); break;
        case kBassEq: b.s->Init(2, 2, false, true, true, false); break;
        case kAgc2: b.s->Init(2, 2, false, false, false, true); break;
        case kMultiband: b.s->Init(1, 3, false, false, false, false); break;
        case kMultiband2: b.s->Init(2, 2, true, false, false, false); break;
        case kVizuror: b.s->InitVizuror(); break;
        case kMic: b.s->Init(2, 2, false, false, false, false); break;
        // A value without a case, such as kFamilies, gives back a section on which no Init has
        // run.
        default: break;
    }
    return b;
}

// Indexed by Family, so the order must match the enum. A family added to the enum alone leaves a
// null pointer at the end of this array.
const char* kNames[kFamilies] = {"AutoEq", "BassEq", "Agc2", "Multiband", "Multiband2", "Vizuror", "Mic"};

struct LayoutCase {
    Family f;
    int bands;
    // All nine slots are compared, also those above the band count. Auto EQ has 5 bands, yet its
    // slots 5 to 8 must still hold 12000, 15000, 20000 and 22000, so raising the count later finds
    // frequencies in place.
    float freqs[9];
};

TEST(MultibandDefaults, BandCountsAndFrequencies) {
    const LayoutCase cases[] = {
        {kAutoEq, 5, {68, 350, 1410, 4530, 10000, 12000, 15000, 20000, 22000}},
        {kBassEq, 3, {59, 96, 250, 500, 750, 1000, 1250, 1500, 1750}},
        {kAgc2, 1, {30, 2000, 0, 0, 0, 0, 0, 0, 0}},
        {kMultiband, 5, {60, 150, 500, 2000, 10000, 12000, 15000, 20000, 22000}},
        {kMultiband2, 7, {40, 130, 330, 860, 2240, 5800, 15000, 20000, 22000}},
        {kVizuror, 9, {26, 59, 131, 296, 677, 1575, 3471, 7388, 14765}},
        {kMic, 5, {60, 150, 500, 2000, 10000, 12000, 15000, 20000, 22000}},
    };
    for (const auto& c : cases) {
        Built b = build(c.f);
        EXPECT_EQ(b.s->Bands, c.bands) << kNames[c.f];
        // Exact comparison works because the expected frequencies are whole numbers that a float
        // holds without rounding.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(b.s->Freq_band[i], c.freqs[i]) << kNames[c.f] << " band " << i;
    }
}

// Section-level values per family, in the order of kNames.
struct SectionRow {
    const char* name;
    // A pointer to member, so one loop can read a different field for each row.
    float MultibandSection::*field;
    // One column per Family value. A row with too few numbers still compiles and is filled up with
    // zeros, so a forgotten column shows up as an expected 0.
    float expected[kFamilies];
};

TEST(MultibandDefaults, SectionFields) {
    using M = MultibandSection;
    // Auto EQ and Bass EQ stand apart in Drive and Amplification: 0.000244140625 is 1/4096, and
    // 16384 times that is 4, where the other families have 1 times 1.
    const SectionRow rows[] = {
        //                                              AutoEq  BassEq  Agc2  Mb   Mb2  Viz  Mic
        {"Drive", &M::Drive, {16384, 16384, 1, 1, 1, 1, 1}},
        {"DensityDrive", &M::DensityDrive, {1, 1, 1, 1, 1, 1, 1}},
        {"Amplification", &M::Amplification, {0.000244140625f, 0.000244140625f, 1, 1, 1, 1, 1}},
        {"flat_frequency_response", &M::flat_frequency_response, {0, 0, 0, 0.54f, 0.54f, 0.44f, 0.54f}},
        {"TotalMultiplier", &M::TotalMultiplier, {1, 1, 1, 1, 1, 1, 1}},
        {"AttackMultiplier", &M::AttackMultiplier, {1, 1, 1, 1, 1, 1, 1}},
        {"ReleaseMultiplier", &M::ReleaseMultiplier, {1000, 1000, 1, 1, 1, 1, 1}},
        {"ReleaseHoldMultiplier", &M::ReleaseHoldMultiplier, {1, 1, 1, 1, 1, 1, 1}},
        {"band_coupling", &M::band_coupling, {0.4f, 0.4f, 0, 0.4f, 0.4f, 0.2f, 0.4f}},
        {"loosen_lowest", &M::loosen_lowest, {0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.61f, 0.71f}},
        {"loosen_highest", &M::loosen_highest, {0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.61f, 0.71f}},
        {"link_1_0", &M::link_1_0, {0, 0, 2.81f, 0, 0, 0, 0}},
        {"voice_link", &M::voice_link, {0, 0, 1, 0, 0, 0, 0}},
        {"link_2_1", &M::link_2_1, {0, 0, 0, 0, 0, 0, 0}},
        {"link_Nm2_Nm1", &M::link_Nm2_Nm1, {0, 0, 0, 0, 0, 0, 0}},
        {"link_Nm1_N", &M::link_Nm1_N, {0, 0, 0, 0, 0, 0, 0}},
        {"voice_effect_allbands", &M::voice_effect_allbands, {0, 1, 1, 1, 1, 1, 1}},
        {"sudden_jump_level_boost", &M::sudden_jump_level_boost, {3, 3, 3, 3, 3, 3, 3}},
        {"Preemphasis_upto", &M::Preemphasis_upto, {15000, 15000, 15000, 15000, 15000, 15000, 15000}},
        {"DualbandVol0", &M::DualbandVol0, {0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f}},
        {"DualbandVol1", &M::DualbandVol1, {0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f}},
        {"gate_speed", &M::gate_speed, {0, 0, 4, 4, 4, 4, 4}},
        {"gate_threshold_hard", &M::gate_threshold_hard, {0, 0, 0, 0, 0, 0, 0}},
        {"gate", &M::gate, {0, 0, 0, 512, 512, 512, 512}},
    };
    for (int f = 0; f < kFamilies; ++f) {
        Built b = build(static_cast<Family>(f));
        const M& s = *b.s;
        // The comparison allows a few units in the last place, which suits decimal values such as
        // 0.54 that a float can't hold exactly.
        for (const SectionRow& r : rows) EXPECT_FLOAT_EQ(s.*r.field, r.expected[f]) << kNames[f] << " " << r.name;
        // The two equaliser families are the only ones expected to have wavessquared set.
        const bool eq = f == kAutoEq || f == kBassEq;
        EXPECT_EQ(s.on, 0);
        EXPECT_EQ(s.Diff, 0);
        EXPECT_EQ(s.compensate_for_band_distance, 0);
        EXPECT_EQ(s.UseTwoBands, 1);
        // Type12 is 1 for Vizuror and 2 for the remaining families.
        EXPECT_EQ(s.Type12, f == kVizuror ? 1 : 2) << kNames[f];
        EXPECT_EQ(s.wavessquared, eq ? 1 : 0) << kNames[f];
        EXPECT_EQ(s.protect_weird_shapes, 1);
        EXPECT_EQ(s.bass_mode, 1);
        EXPECT_EQ(s.after_mb1, 0);
        EXPECT_EQ(s.no_symmetry, 0);
        EXPECT_EQ(s.rms_size, 20);
        EXPECT_EQ(s.band_coupling_only_pull_down, 0);
        EXPECT_EQ(s.link_method, 0);
        EXPECT_EQ(s.bass_link_max[0], 0.25f);
        EXPECT_EQ(s.bass_link_max[1], 0.25f);
        EXPECT_EQ(s.bass_link_min[0], 4.0f);
        EXPECT_EQ(s.bass_link_min[1], 4.0f);
        EXPECT_EQ(s.skip_flat_frequency, 0);
        EXPECT_EQ(s.spectral_balance_on, 0);
        EXPECT_EQ(s.smooth_start, 1);
        EXPECT_EQ(s.sudden_jump_protection_on, 1);
        EXPECT_EQ(s.allow_SPEEDUP, 1);
        EXPECT_EQ(s.Preemphasis, 0);
        EXPECT_EQ(s.symmetric_release_threshold_autopow2, 1);
        EXPECT_EQ(s.immediate_attack, 1);
        EXPECT_EQ(s.agc_band_link_legacy_mode, 0);
        for (uint8_t m : s.monitor) EXPECT_EQ(m, 0);
        // The loop takes the array's own length, so every element of perBand must hold the
        // family's value, with 6 for AGC 2 and 12 elsewhere.
        for (float v : s.perBand) EXPECT_EQ(v, f == kAgc2 ? 6.0f : 12.0f) << kNames[f];
    }
}

TEST(MultibandDefaults, BandThresholdsAndSpeeds) {
    // Auto EQ: the equaliser stage values with its own thresholds.
    Built eq = build(kAutoEq);
    // One threshold for each of the five bands that Auto EQ has in its factory layout. Slots 5 to
    // 8 lie above the band count and are expected at a plain 32768.
    const float thresholds[5] = {33140, 32768, 27260, 14980, 8520};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(eq.s->bands[i]->threshold, thresholds[i]) << i;
    for (int i = 5; i < 9; ++i) EXPECT_EQ(eq.s->bands[i]->threshold, 32768.0f) << i;
    for (int i = 0; i < 9; ++i) {
        // The speeds, ratio and detector type are the same in all nine records, so only the
        // thresholds vary by band.
        const BandRecord& b = *eq.s->bands[i];
        EXPECT_EQ(b.knee, 0.0f);
        EXPECT_EQ(b.downspeed, 4.0f);
        EXPECT_EQ(b.upspeed, 2.5f);
        EXPECT_EQ(b.DetectionType, 5);
        EXPECT_EQ(b.ratio, 1000.0f);
        EXPECT_EQ(b.gate, 0.0f);
        EXPECT_EQ(eq.s->compressors[i]->lookahead, 15.0f);
        EXPECT_EQ(eq.s->compressors[i]->rms_allow_fast_s_db_band0, 6.0f);
    }
    // Limit speeds of the first three bands of every section with compressor records.
    for (Family f : {kAutoEq, kBassEq, kAgc2, kMultiband, kMultiband2, kMic}) {
        Built b = build(f);
        // The speeds fall from 16 over 8 and 6 to 4, and from the fourth band on they stay at 4.
        // The families are listed by hand in the loop, so a new one isn't covered until it is
        // added there.
        const float expected[9] = {16, 8, 6, 4, 4, 4, 4, 4, 4};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(b.s->compressors[i]->limit_speed, expected[i]) << kNames[f] << i;
    }
    // Bass EQ: thresholds of bands 0 and 1.
    Built bass = build(kBassEq);
    EXPECT_EQ(bass.s->bands[0]->threshold, 33140.0f);
    EXPECT_EQ(bass.s->bands[1]->threshold, 32768.0f);
    // AGC 2: the single-band stage.
    Built agc = build(kAgc2);
    // This threshold has a fraction that a float rounds, hence the tolerant comparison. The
    // numbers after it are whole or simple binary fractions and are compared exactly.
    EXPECT_FLOAT_EQ(agc.s->bands[0]->threshold, 21344.451f);
    EXPECT_EQ(agc.s->bands[0]->gate, 512.0f);
    EXPECT_EQ(agc.s->compressors[0]->attackSpeedThreshold, 6.0f);
    EXPECT_EQ(agc.s->compressors[0]->releaseSpeedThreshold, 45.0f);
    EXPECT_EQ(agc.s->compressors[0]->channel_linking, 2.0f);
    EXPECT_EQ(agc.s->compressors[0]->covfefe, 1.5f);
    EXPECT_EQ(agc.s->compressors[0]->sdp_threshold_end, 1.0f);
    EXPECT_EQ(agc.s->compressors[0]->sdp_speedup[0], 2.5f);
    // Multiband compressor: detector kind 2 everywhere.
    Built mb = build(kMultiband);
    // The multiband compressor has one set of values for all nine slots, although its factory band
    // count is 5.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(mb.s->bands[i]->threshold, 8192.0f);
        EXPECT_EQ(mb.s->bands[i]->ratio, 3.0f);
        EXPECT_EQ(mb.s->bands[i]->upspeed, 250.0f);
        EXPECT_EQ(mb.s->compressors[i]->lookahead, 0.0f);
        EXPECT_EQ(mb.s->compressors[i]->attackSpeedThreshold, 50.0f);
        EXPECT_EQ(mb.s->dynamics[i]->brake, 25.0f);
    }
    // Multiband 2: the wide layout's speeds.
    Built wide = build(kMultiband2);
    for (int i = 0; i < 9; ++i) {
        const BandRecord& b = *wide.s->bands[i];
        EXPECT_EQ(b.ratio, 1000.0f);
        EXPECT_EQ(b.channel_separation, 1.0f);
        EXPECT_EQ(b.feedback, 1.0f);
        // Only the two lowest bands are faster: 1.8 for band 0, 1.2 for band 1 and 1.0 from band 2
        // on.
        EXPECT_EQ(b.downspeed, i == 0 ? 1.8f : i == 1 ? 1.2f : 1.0f) << i;
        // The same pattern upwards: bands 0 and 1 run at three and two times the 1.875 of the
        // rest, which gives 5.625 and 3.75.
        EXPECT_EQ(b.upspeed, i == 0 ? 5.625f : i == 1 ? 3.75f : 1.875f) << i;
    }
}

TEST(MultibandDefaults, NaturalTable) {
    Built b = build(kVizuror);
    // Exact comparison against float literals also holds for values such as 0.88 that have no
    // exact binary form, as long as the defaults come from the same literals. A default worked out
    // by arithmetic could miss by one rounding step.
    const float multiplier[9] = {0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.86f, 0.84f, 0.82f, 0.80f};
    const float rise[9] = {0.0157f, 0.0078f, 0.0062f, 0.0044f, 0.004f, 0.0032f, 0.0028f, 0.0024f, 0.0018f};
    const float spread[9] = {2.5f, 2.6f, 2.7f, 2.5f, 2.4f, 2.3f, 2.1f, 1.9f, 1.7f};
    const float newSub[9] = {0.15f, 0.15f, 0.13f, 0.1f, 0.1f, 0.1f, 0.13f, 0.33f, 0.5f};
    const float left[9] = {0.15f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.85f, 0.9f};
    const float right[9] = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.09f};
    const float lookahead[9] = {4.0f, 3.0f, 2.5f, 2.0f, 1.5f, 1.2f, 0.9f, 0.7f, 0.5f};
    EXPECT_EQ(b.s->Expander_Multiplier_total, 1.0f);
    for (int i = 0; i < 9; ++i) {
        // This family is built with InitVizuror, and its per-band numbers sit in the dynamics
        // records, not in the compressor records the other families are checked on.
        const BandDynamicsSettings& d = *b.s->dynamics[i];
        EXPECT_EQ(d.Multiplier, multiplier[i]) << i;
        EXPECT_EQ(d.PunchRiseTime, rise[i]) << i;
        EXPECT_EQ(d.PunchSpreadTime, spread[i]) << i;
        EXPECT_EQ(d.NewSub, newSub[i]) << i;
        EXPECT_EQ(d.SmoothLeft, left[i]) << i;
        EXPECT_EQ(d.SmoothRight, right[i]) << i;
        EXPECT_EQ(d.lookahead, lookahead[i]) << i;
        EXPECT_EQ(d.DynamicsDetection, 0.2f) << i;
        EXPECT_EQ(d.PunchSubtract, 0.0f) << i;
        EXPECT_EQ(b.s->bands[i]->DetectionType, 0) << i;
        EXPECT_EQ(b.s->bands[i]->channel_separation, 0.0f) << i;
        EXPECT_EQ(b.s->bands[i]->threshold, 16384.0f) << i;
    }
}

TEST(MultibandDefaults, SetDefaultsRestoresChangedValues) {
    Built b = build(kMultiband);
    // One value is altered on each level, namely the section, its frequencies, a band record, a
    // compressor record and a dynamics record, so a reset that skips one of the nested records is
    // noticed.
    b.s->Drive = 9.0f;
    b.s->Freq_band[3] = 1.0f;
    b.s->bands[2]->threshold = 1.0f;
    b.s->compressors[1]->limit_speed = 99.0f;
    b.s->dynamics[0]->brake = 0.0f;
    // SetDefaults takes no family, so the section has to remember how Init was called. Falling
    // back to another layout would show below: the fourth frequency is 2000 here but 4530 for Auto
    // EQ and 860 for Multiband 2.
    b.s->SetDefaults();
    EXPECT_EQ(b.s->Drive, 1.0f);
    EXPECT_EQ(b.s->Freq_band[3], 2000.0f);
    EXPECT_EQ(b.s->bands[2]->threshold, 8192.0f);
    // Band 1 has its own speed of 8, so a reset that wrote the common value 4 to all bands would
    // fail here.
    EXPECT_EQ(b.s->compressors[1]->limit_speed, 8.0f);
    EXPECT_EQ(b.s->dynamics[0]->brake, 25.0f);
}

}  // namespace
