// The highs effects, limiting and clipping pages of the bass, highs and clipping builder: their
// counts and order, sections, the values worked out while declaring (gate levels, drive scales,
// interval texts, harmonic offsets, the distortion curve offset), deprecated marks, and settings
// changed through their items reaching the engine's records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/equalizer/peq_data.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/clipper_rows.h"
#include "settings/sync/clipper_levels.h"
#include "settings/sync/section_walk.h"
#include "settings/files/settings_file.h"
#include "support/declared_tree.h"
#include "support/test_support.h"

namespace {

using Registry = testsupport::DeclaredTree;

// Declares complete parameter trees, often after a callback has prepared the engine, and checks
// what the declaration produced and what then moves between items and engine. The set holds the
// items in declaration order and the engine holds the settings records. StoreToEngine copies item
// values into the records and LoadFromEngine goes the other way, so a test that changes an item
// has to store before it reads a record. Processor detection and the FFT tables are set up once
// for the whole suite; apart from them the tests share no state, since each one declares its own
// trees.
class HighsClipping : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    // Runs after the last test of the suite. Every Registry is local to a test, so no tree is left
    // when the tables are released.
    static void TearDownTestSuite() { release_fft_specs(); }
};

// The first and last identifier of each page group, and its item count.
struct PartCase {
    const SectionTable* table;
    int32_t first;
    // Together with first it fixes the size of the part: the distance between the two positions
    // plus one must equal count.
    int32_t last;
    int count;
};
// The order of the rows matters, because each part must start directly after the one before it.
// Together they cover 428 consecutive items, so an item added to a page changes that page's count
// and, if it becomes the first or last of its part, the identifier at that end.
const PartCase kParts[] = {
    {&kHighsEffectsTable, ID_SUBLEVEL_HIGHSEFFECTS, ID_OPEN_HE_INSANE_SETTINGS, 47},
    {&kLimitingBs412Table, ID_SUBLEVEL_LIMITINGCLIPPING, PARAM_bs412_TEST_forced_drop_on_high_output_levels, 45},
    {&kBs412PagesTable, ID_SUBLEVEL_TIME_LEVELS_412, PARAM_Singleband3_ratio_progressive_412, 59},
    {&kClipperPagesTable, ID_SUBLEVEL_BASSCLIPPER, PARAM_FinalLimiterPreLimitVolume, 57},
    {&kAdvancedClipperTable, ID_SUBLEVEL_LOUDNESS, OUTPUT_PRECLIP, 49},
    {&kClipperBassHighsTable, ID_SUBLEVEL_LOUDNESS_BASS, PARAM_clipper_quality_reps_medium_size, 50},
    {&kClipperDistortionTable, ID_SUBLEVEL_LOUDNESS_DISTORTION, PARAM_clipper_bass_high_imd_reduction_start, 64},
    {&kClipperSoundTable, ID_SUBLEVEL_LOUDNESS_OPEN, ID_OPEN_RF3, 57},
};

TEST_F(HighsClipping, PagesFollowOneAnotherWithTheirCountsUpToTheRfHeading) {
    Registry r;
    // -1 means that no part has been seen yet, which skips the adjacency check for the first row.
    int previousLast = -1;
    for (const PartCase& c : kParts) {
        SCOPED_TRACE(c.table->name);
        // The size is checked in two independent ways: here from the table's own rows, and below
        // from the positions the items took in the declared tree.
        EXPECT_EQ(table_item_count(*c.table, r.set.startup), c.count);
        const int first = r.set.GetIndex(c.first);
        const int last = r.set.GetIndex(c.last);
        // Stops the test before positions are calculated from an identifier that has no place in
        // the tree.
        ASSERT_GE(first, 0);
        EXPECT_EQ(last - first + 1, c.count);
        // If a part of 47 items starts at position 100, its last item is at 146 and the next part
        // must start at 147. A gap or an overlap shifts that number.
        if (previousLast >= 0) {
            EXPECT_EQ(first, previousLast + 1);
        }
        previousLast = last;
    }
    // The builder's last item is the RF heading; the root's end markers follow it.
    EXPECT_EQ(r.set.Params()[previousLast + 1]->id, ID_BEGIN_PROCESSING_END);
    // Numbers the interval rule skips, and the two beyond the eighth interval, stay undeclared.
    for (int32_t id : {13302, 13303, 13312, 13313, 8133, 8134}) EXPECT_EQ(r.Item(id), nullptr) << id;
    // The interval triples run meter, weight, meter.
    const int loop = r.set.GetIndex(ID_OPEN_TIME_LEVELS_412) + 1;
    // Three items per interval: for k = 2 the positions loop + 6 to loop + 8 hold the ids 13296,
    // 8127 and 13306. The last round, k = 7, ends at 13301, 8132 and 13311, just below the numbers
    // required to be undeclared above.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(r.set.Params()[loop + 3 * k]->id, 13294 + k);
        EXPECT_EQ(r.set.Params()[loop + 3 * k + 1]->id, 8125 + k);
        EXPECT_EQ(r.set.Params()[loop + 3 * k + 2]->id, 13304 + k);
        // The first meter of each triple has the same label whatever its interval.
        EXPECT_STREQ(r.Item(13294 + k)->GetLabelText(0, 0), "1 sec|");
    }
}

TEST_F(HighsClipping, ItemsCarryTheSectionInForceWhenDeclared) {
    Registry r;
    struct Case {
        int32_t id;
        // Compared with the first of the item's alternative names.
        const char* section;
        // nullptr means that the second name must be the empty string; the comparison below turns
        // it into "".
        const char* alternative;
    };
    const Case cases[] = {
        {ID_SUBLEVEL_HIGHSEFFECTS, "Bass Exciter", nullptr},
        {PARAM_hiyf_NoiseLevel, "Dezedere Rediv", nullptr},
        {PARAM_HE_oversample, "Highs Exciter", nullptr},
        {ID_SUBLEVEL_LIMITINGCLIPPING, "Global processing settings", "Common"},
        {PARAM_HardLimit, "Clipper", "Common"},
        {PARAM_StreamingOutput_deemphasize_emphasis, "Clipper", "Lossy compression output optimization"},
        {ID_SUBLEVEL_FM_BS412_SETTINGS, "FM Transmitter", "BS412"},
        {PARAM_bs412_amplification, "BS412", nullptr},
        {PARAM_bs412_compr_upspeed, "BS412", "Singleband Compressor"},
        {PARAM_bs412_headroom, "FM Transmitter", "BS412"},
        {PARAM_bs412_interval_level_band0 + 7, "BS412", nullptr},
        {PARAM_Singleband3_ratio_progressive_412, "BS412", nullptr},
        {PARAM_BASSCLIPPER_remove_specific_harmonic_x19, "Bass Clipper", nullptr},
        {PARAM_FinalLimiterPreLimitVolume, "Final Limiter", nullptr},
        {PARAM_Loudness, "Clipper", "Common"},
        {PARAM_Loudness_Normal, "Global processing settings", "Common"},
        {PARAM_clipper_run_as_limiter, "Clipper", "Common"},
        {PARAM_clipper_tirvane_amplification, "Clipper", "Common"},
    };
    for (const Case& c : cases) {
        const ParamNames* names = r.Item(c.id)->GetAltNames();
        // Ends the test before a null pointer is read by the two comparisons that follow.
        ASSERT_NE(names, nullptr) << c.id;
        EXPECT_STREQ(names->names[0], c.section) << c.id;
        EXPECT_STREQ(names->names[1], c.alternative ? c.alternative : "") << c.id;
    }
    // Only the odd harmonics have an item, so their ids advance by one while h advances by two: h
    // = 11 is the item four after x3, with the key "BcCl11". The key always has two digits, so h =
    // 3 gives "BcCl03".
    for (int h = 3; h <= 19; h += 2) {
        char key[16];
        std::snprintf(key, sizeof key, "BcCl%02d", h);
        EXPECT_STREQ(r.Item(PARAM_BASSCLIPPER_remove_specific_harmonic_x3 + (h - 3) / 2)->GetKey(), key) << h;
    }
    EXPECT_STREQ(r.Item(PARAM_LoudnessOn)->GetKey(), "LdEnab");
    EXPECT_STREQ(r.Item(PARAM_LoudnessOn)->GetLongNames()->Chosen(), "Extra loudness - Enabled");
}

// The derived engine values, one computation each (single precision, no fused multiply-add).
TEST_F(HighsClipping, GateLevelsAndDistortionOffsetFollowTheirFormulas) {
    // The comparison is exact on purpose: a change in the order of the operations or in their
    // precision can move the last bit and fail here.
    EXPECT_EQ(highs_gate_level(1.0f, 1.0f), 409.6f);
    // A zero level does not give zero but the lower bound of 0.1.
    EXPECT_EQ(highs_gate_level(0.0f, 1.0f), 0.1f);
    // Ordinary comparisons with NaN are false, so a clamp written the wrong way round would let it
    // through. It has to end at the lower bound as well.
    EXPECT_EQ(highs_gate_level(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.1f);
    // Infinity times zero is NaN, so this passes NaN as the second argument.
    EXPECT_EQ(highs_gate_level(1.0f, std::numeric_limits<float>::infinity() * 0.0f), 0.1f);
    // Zero and negative input both give an offset of exactly zero, never a negative one.
    EXPECT_EQ(distortion_offset_db(0.0f), 0.0f);
    EXPECT_EQ(distortion_offset_db(-3.0f), 0.0f);
    // 20 log10 2 in single precision: the float nearest 6.0206.
    EXPECT_EQ(distortion_offset_db(1.0f), 6.0206f);

    // The values are put into the engine before the items are declared, so what the checks below
    // find was worked out during the declaration; nothing has been stored yet.
    Registry r([](Common& c) {
        c.settings->extra.hiyf_NoiseLevel = 1.0f;
        c.settings->extra.hiyfBandWeight[3] = 0.5f;
        c.settings->extra.ControlledDistortion_lowerlimit = 1.0f;
    });
    AudioSubchainExtra& x = r.engine->settings->extra;
    EXPECT_EQ(x.hiyfGateLevel[0], 409.6f);
    // Band 3 was given the weight 0.5, so its level must come from its own weight and not from the
    // full one that band 0 shows.
    EXPECT_EQ(x.hiyfGateLevel[3], highs_gate_level(1.0f, 0.5f));
    // The offset is the floor of the clipper's distortion curve.
    const peq_data& curve = r.engine->settings->clipperPeq;
    // The lower limit of 1.0 set above becomes 6.0206 dB, the same number
    // distortion_offset_db(1.0f) gives.
    EXPECT_EQ(curve.floorLevel, 6.0206f);
    // After the first transfer (which copies the curve's points): an unchanged pass counts no
    // change; a changed base counts one.
    r.set.StoreToEngine();
    // Taken after the first store, so that what that pass itself counts stays out of the
    // comparison.
    const int32_t counted = curve.changeCounter;
    r.set.StoreToEngine();
    EXPECT_EQ(curve.changeCounter, counted);
    r.Float(PARAM_ControlledDistortion_lowerlimit)->SetValue(0.0f);
    r.set.StoreToEngine();
    EXPECT_EQ(curve.floorLevel, 0.0f);
    // Exactly one step: the base went from 6.0206 to 0 in a single pass, and a reader of the
    // counter should see one change for it.
    EXPECT_EQ(curve.changeCounter, counted + 1);
    // A moved threshold gives the same levels as a declaration with it.
    r.Float(PARAM_hiyf_NoiseLevel)->SetValue(0.0f);
    r.set.StoreToEngine();
    // With the noise level at 0 every band falls to the lower bound, including band 3 with its
    // weight of 0.5.
    for (float level : x.hiyfGateLevel) EXPECT_EQ(level, 0.1f);
}

// The expected texts fit lengths that halve from 60 seconds. For k = 4 that is 3.75, printed as
// 3.8 in the name and as 4 in the label; for k = 6 it is 0.9375, printed as 0.9 and 1; for k = 7
// it is 0.46875, printed as 0.5 in both. The cases therefore cover lengths the label shows with a
// decimal and lengths it rounds to a whole number.
TEST_F(HighsClipping, IntervalTextsArePrintedFromTheIntervalLengths) {
    Registry r;
    struct Case {
        // Offset from band 0. The number in the key is one higher: k = 3 has the key "B412MB4".
        int k;
        const char* key;
        const char* name;
        // Only the beginning of the label, up to "by "; the value printed after it is not
        // compared.
        const char* label;
    };
    const Case cases[] = {
        {0, "B412MB1", "Multiply 60.0 sec by", "Adjust weight of latest 60 seconds|by "},
        {3, "B412MB4", "Multiply 7.5 sec by", "Adjust weight of latest 7.5 seconds|by "},
        {4, "B412MB5", "Multiply 3.8 sec by", "Adjust weight of latest 4 seconds|by "},
        {6, "B412MB7", "Multiply 0.9 sec by", "Adjust weight of latest 1 seconds|by "},
        {7, "B412MB8", "Multiply 0.5 sec by", "Adjust weight of latest 0.5 seconds|by "},
    };
    for (const Case& c : cases) {
        Param* weight = r.Item(PARAM_bs412_interval_level_band0 + c.k);
        // The item is used directly below, so a missing one must end the test here.
        ASSERT_NE(weight, nullptr) << c.k;
        EXPECT_STREQ(weight->GetKey(), c.key);
        // The long name always shows one decimal, even for a whole number such as 60.0, while the
        // label drops it.
        EXPECT_STREQ(weight->GetLongNames()->Chosen(), c.name);
        // The label's value part is printed with the item's own format.
        EXPECT_EQ(std::string(weight->GetLabelText(0, 0)).rfind(c.label, 0), 0u) << weight->GetLabelText(0, 0);
    }
}

// Enabled states decided while declaring, from the engine values the items start from.
TEST_F(HighsClipping, BuildTimeConditionsFollowTheEngineValues) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything. It runs
        // on the engine before the items are declared.
        void (*prepare)(Common&);
        int32_t id;
        bool enabled;
    };
    // The hole filler and peak remover cases read one item with the switch off and then on, so a
    // fixed state would fail one of each pair. The gap protection runs the other way: the "always"
    // switch is enabled with 0 stages and disabled with 2. For the bass clipper's shape 0, the
    // softness alone decides whether the post-clip items are enabled.
    const Case cases[] = {
        {"hole filler off", [](Common& c) { c.settings->spectralHoleFiller.on = 0; },
         PARAM_hiyf_highpass_detection_dadiruzadud, false},
        {"hole filler on", [](Common& c) { c.settings->spectralHoleFiller.on = 1; },
         PARAM_hiyf_highpass_detection_dadiruzadud, true},
        {"peak remover off", [](Common& c) { c.settings->hardLimit.on = 0; }, ID_OPEN_GENCOM_HARDLIMIT_MORE, false},
        {"peak remover on", [](Common& c) { c.settings->hardLimit.on = 1; }, ID_OPEN_GENCOM_HARDLIMIT_MORE, true},
        {"shape 3", [](Common& c) { c.settings->bassClipper.mode = 3; c.settings->bassClipper.softness = 0; },
         PARAM_BASSCLIPPER_mode_3_deform_factor, true},
        {"shape 0, no softness", [](Common& c) { c.settings->bassClipper.mode = 0; c.settings->bassClipper.softness = 0; },
         PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on, false},
        {"shape 0, softness", [](Common& c) { c.settings->bassClipper.mode = 0; c.settings->bassClipper.softness = 0.5f; },
         PARAM_BASSCLIPPER_extra_soft_mode_post_clip_level, true},
        {"harmonics type 0", [](Common& c) { c.settings->bassClipper.removeHarmonicsType = 0; },
         PARAM_BASSCLIPPER_remove_specific_harmonic_x11, false},
        {"harmonics type 1", [](Common& c) { c.settings->bassClipper.removeHarmonicsType = 1; },
         PARAM_BASSCLIPPER_remove_all_harmonics_offset, true},
        {"no gap stages", [](Common& c) { c.settings->clipper.clipper_new_highs_gap_protection = 0; },
         PARAM_clipper_highs_gap_protection_always, true},
        {"gap stages", [](Common& c) { c.settings->clipper.clipper_new_highs_gap_protection = 2; },
         PARAM_clipper_highs_gap_protection_always, false},
        {"legacy gap method", [](Common& c) { c.settings->clipper.clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod = 0; },
         PARAM_loudHighsGapProtection_highs_offset, false},
        {"no dirty sound", [](Common&) {}, PARAM_disable_distortion_on_tones, false},
        {"dirty mids", [](Common& c) { c.settings->clipper.Loudness_allow_more_distortion = 0.5f; },
         PARAM_disable_distortion_on_little_highs, true},
    };
    // Each case needs a tree of its own, because the state is decided once while declaring;
    // changing the engine afterwards would not show that decision.
    for (const Case& c : cases) {
        Registry r(c.prepare);
        EXPECT_EQ(r.Item(c.id)->active.load(), c.enabled) << c.name;
    }
    // The stage-1 clipper's settings follow its switch, not the stage-3 clipper's.
    Registry stages([](Common& c) {
        // The two switches are set to opposite values, so a rule that reads the wrong one turns
        // both results round and fails.
        c.settings->clipper.stage1_clipper_lowbass_on = 0;
        c.settings->clipper.stage3_clipper_lowbass_on = 1;
    });
    EXPECT_FALSE(stages.Item(PARAM_stage1_lowbass_clip_level)->active.load());
    EXPECT_TRUE(stages.Item(PARAM_stage3_lowbass_clip_level)->active.load());
}

// Covers how the loudness items relate to the engine: the item value is the engine's offset plus
// one, while the display scale is a separate factor that depends on the simple clipper and on
// quick loudness.
TEST_F(HighsClipping, DriveScalesHarmonicOffsetsAndSpecialValues) {
    // Simple clipper off: the drive shows quick loudness alone; on at 1.5: 1.5 times it.
    for (bool simpleOn : {false, true}) {
        // The drive of 1.5 is set in both rounds and only the switch differs, so the first round
        // also shows that the drive of a switched-off clipper is ignored.
        Registry r([simpleOn](Common& c) {
            c.settings->simpleClipper.enabled = simpleOn ? 1 : 0;
            c.settings->simpleClipper.drive = 1.5f;
            c.quickAdjust.extraLoudness = 1.25f;
            c.loudnessOffset = 0.0f;
        });
        PFloat* drive = r.Float(PARAM_Loudness);
        // An engine offset of 0 appears as an item value of 1.
        EXPECT_EQ(drive->GetValue(kValueCurrent), 1.0f);
        // Declaring the item must leave the engine's own value as it was.
        EXPECT_EQ(r.engine->loudnessOffset, 0.0f);
        // Read back from the quick item instead of repeating 1.25, so the expectation follows the
        // value that item really holds.
        const float quick = get_current_float_value(r.Item(PARAM_QUICK_ExtraLoudness));
        // If the quick item reads 1.25, the scale is 1.25 with the clipper off and 1.25 * 1.5 =
        // 1.875 with it on.
        EXPECT_FLOAT_EQ(drive->displayScale.load(), quick * (simpleOn ? 1.5f : 1.0f)) << simpleOn;
        // This item's scale takes the clipper's drive but not quick loudness.
        EXPECT_FLOAT_EQ(r.Float(PARAM_Loudness_Normal)->displayScale.load(), simpleOn ? 1.5f : 1.0f);
        // The drive the engine keeps less one.
        drive->SetValue(2.0f);
        r.set.StoreToEngine();
        // The way back: an item value of 2 is stored as 2 - 1 = 1.
        EXPECT_EQ(r.engine->loudnessOffset, 1.0f);
    }
    Registry r([](Common& c) {
        // The levels are indexed by the harmonic's own number, so element 7 belongs to x7. The
        // offset applies to the displayed text: -20 + 3 is shown as "-17.0".
        c.settings->bassClipper.harmonicsOffset = 3.0f;
        c.settings->bassClipper.harmonicLevels[7] = -20.0f;
    });
    EXPECT_EQ(r.Float(PARAM_BASSCLIPPER_remove_specific_harmonic_x7)->GetDisplayText(), "-17.0");
    PFloat* asymptotic = r.Float(PARAM_asymptotic_clipper);
    asymptotic->SetValue(3.91f);
    // 3.91 counts as one of the special values of this setting and 2.0 as an ordinary one. Setting
    // them in this order shows that the item leaves the special state again.
    EXPECT_FALSE(asymptotic->IsRegularValue());
    asymptotic->SetValue(2.0f);
    EXPECT_TRUE(asymptotic->IsRegularValue());
}

// Forcing deprecated items to show changes only their deprecated mark. The disabled page and the
// last-loaded values must be the same in both rounds.
TEST_F(HighsClipping, Bs412PageStartsDisabledAndOldSwitchesAreDeprecatedUnlessForced) {
    for (bool force : {false, true}) {
        Registry r([force](Common& c) { c.engineSettings.forceShowDeprecated = force ? 1 : 0; });
        EXPECT_FALSE(r.Item(ID_SUBLEVEL_FM_BS412_SETTINGS)->active.load());
        for (int32_t id : {PARAM_bs412_amplification_autoadjust, PARAM_bs412_compatibility_no_itu1770_for_bass,
                           PARAM_bs412_legacy_mode})
            EXPECT_EQ(r.Item(id)->deprecated.load(), !force) << id;
        // The last-loaded values the old switches count as.
        EXPECT_FALSE(static_cast<PBool*>(r.Item(PARAM_bs412_amplification_autoadjust))->GetValue(kValueLoaded));
        // kValueLoaded asks for the last-loaded value instead of the current one. The old switches
        // do not share a default there: auto-adjust counts as off, legacy mode as on.
        EXPECT_TRUE(static_cast<PBool*>(r.Item(PARAM_bs412_legacy_mode))->GetValue(kValueLoaded));
    }
    // Items kept out of files whatever the engine holds.
    Registry r;
    for (int32_t id : {PARAM_HardLimit_Headroom_UNUSED, PARAM_hiyf_shape_collect_immediately, PARAM_HE_use_climbing_offset,
                       PARAM_BASSCLIPPER_bypass_artifact_cleanup_filter, PARAM_new_highs_gap_protection_bass_priority,
                       PARAM_clipper_quality_reps_medium_size, PARAM_tirvan_skip_smoothing, PARAM_hiyf_hear,
                       PARAM_HE_hear, PARAM_BassClipper_Hear})
        EXPECT_FALSE(r.Item(id)->IsSaved()) << id;
}

// Settings changed through their items reach the engine's records with the next value-copying
// pass, and the engine-reading pass brings them back.
TEST_F(HighsClipping, BoundSettingsReachTheEngineRecords) {
    Registry r;
    // A reference into the live engine, so the reads after StoreToEngine see the new values
    // without fetching the record again.
    AudioSubchainSettings& s = *r.engine->settings;
    struct Case {
        int32_t id;
        // A double holds every value in the table exactly, whatever the type of the item it is
        // meant for.
        double value;
        // Converts the field to double, so that integer, switch and float fields can stand in one
        // table and be compared in one loop.
        double (*read)(const AudioSubchainSettings&);
    };
    // Each row ties one item to the one field it must reach, so two swapped bindings show up as
    // two failures. The singleband switch is read from the low byte of ints[0], so the other bits
    // of that word do not affect the result. The interval weight at band0 + 5 must land in
    // window_weights[5], which checks the index as well as the array.
    const Case cases[] = {
        {PARAM_BassClipper_Enabled, 1, [](const AudioSubchainSettings& x) -> double { return x.bassClipper.enabled; }},
        {PARAM_BASSCLIPPER_threshold, 0.5, [](const AudioSubchainSettings& x) -> double { return x.bassClipper.threshold; }},
        {PARAM_BASSCLIPPER_clipper_mode, 2, [](const AudioSubchainSettings& x) -> double { return x.bassClipper.mode; }},
        {PARAM_FinalLimiterEnabled, 1, [](const AudioSubchainSettings& x) -> double { return x.simpleClipper.enabled; }},
        {PARAM_FinalLimiterPreAmp, 1.25, [](const AudioSubchainSettings& x) -> double { return x.simpleClipper.drive; }},
        {PARAM_HE_on, 1, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.on; }},
        {PARAM_HE_diff, 1, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.difference; }},
        {PARAM_HE_place, 2, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.place; }},
        {PARAM_HE_start_freq, 4000, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.start_freq; }},
        {PARAM_HE_end_freq, 12000, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.end_freq; }},
        {PARAM_HE_invert, 1, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.invert; }},
        {PARAM_HE_swap_channels, 1, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.swap_channels; }},
        {PARAM_HE_effectStrength, 2, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.effect_strength; }},
        {PARAM_HE_percentage_of_peak, 0.5, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.percentage_of_peak; }},
        {PARAM_HE_percentage_of_adjustment, 0.0625, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.percentage_of_adjustment; }},
        {PARAM_HE_use_climbing_offset, 1, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.use_climbing_offset; }},
        {PARAM_HE_oversample, 1, [](const AudioSubchainSettings& x) -> double { return x.highsExciter.oversample; }},
        {PARAM_hiyf_shape_width, 64, [](const AudioSubchainSettings& x) -> double { return x.highsEnhancer.shape_width; }},
        {PARAM_hiyf_diff, 1, [](const AudioSubchainSettings& x) -> double { return x.highsEnhancer.difference; }},
        {PARAM_hiyf_before_mb, 1, [](const AudioSubchainSettings& x) -> double { return x.highsEnhancer.place; }},
        {PARAM_hiyf_on_beta008_one_band, 1, [](const AudioSubchainSettings& x) -> double { return x.highsEnhancer.wideband; }},
        {PARAM_hiyf_start_at_freq_1, 4000, [](const AudioSubchainSettings& x) -> double { return x.highsEnhancer.start_at_freq_1; }},
        {PARAM_hiyf_start_at_freq_2, 12000, [](const AudioSubchainSettings& x) -> double { return x.highsEnhancer.start_at_freq_2; }},
        {PARAM_bs412_amplification, 1.5, [](const AudioSubchainSettings& x) -> double { return x.bs412.input_amplification; }},
        {PARAM_bs412_legacy_mode, 1, [](const AudioSubchainSettings& x) -> double { return x.bs412.legacy_mode; }},
        {PARAM_bs412_TEST_linear_rise_speed, 1, [](const AudioSubchainSettings& x) -> double { return x.bs412.test_linear_rise_speed; }},
        {PARAM_Singleband2_412_extra_dynamics, 1.5, [](const AudioSubchainSettings& x) -> double { return x.bs412.hot_extra_dynamics; }},
        {PARAM_Singleband2_on_412, 1, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->band->ints[0] & 0xff; }},
        {PARAM_Singleband2_threshold_412, 8192, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->band->threshold; }},
        {PARAM_Singleband2_DensityDrive_412, 2, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->band->gains[0]; }},
        {PARAM_Singleband2_amplification_412, 1.5, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->band->gains[4]; }},
        {PARAM_Singleband2_ratio_412, 8, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->band->ratio; }},
        {PARAM_Singleband2_upspeed_412, 250, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->band->upspeed; }},
        {PARAM_Singleband3_limit_speed_412, 8, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->limit_speed; }},
        {PARAM_Singleband3_ratio_progressive_412, 1, [](const AudioSubchainSettings& x) -> double { return x.bs412.compressor->ratio_progressive; }},
        {PARAM_bs412_drop_power, 2.5, [](const AudioSubchainSettings& x) -> double { return x.bs412.drop_power; }},
        {PARAM_bs412_interval_level_band0 + 5, 1.5, [](const AudioSubchainSettings& x) -> double { return x.bs412.window_weights[5]; }},
        {PARAM_clipper_quality, 9, [](const AudioSubchainSettings& x) -> double { return x.clipper.clipper_quality; }},
        {PARAM_Clipper_even_limit, 3, [](const AudioSubchainSettings& x) -> double { return x.clipper.Clipper_even_limit; }},
    };
    // All items are set before the single store below, so a setting that overwrites the field of
    // another one is noticed too.
    for (const Case& c : cases) {
        Param* item = r.Item(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        // The value is converted to what the item's class accepts: non-zero means on for a switch,
        // and enums and integers take the whole number. An item of another class would be left
        // unset, and the comparison after the store would then normally fail.
        if (auto* b = dynamic_cast<PBool*>(item)) b->SetValue(c.value != 0);
        else if (auto* f = dynamic_cast<PFloat*>(item)) f->SetValue(static_cast<float>(c.value));
        else if (auto* e = dynamic_cast<PEnum*>(item)) e->SetValue(static_cast<int32_t>(c.value));
        else if (auto* i = dynamic_cast<PInt*>(item)) i->SetValue(static_cast<int64_t>(c.value));
    }
    // Until this pass the new values exist only in the items; the records still hold the old ones.
    r.set.StoreToEngine();
    // Every value is a small integer or a binary fraction a float holds exactly, and pass 4 copies
    // it unchanged: the record holds exactly the value set.
    for (const Case& c : cases) EXPECT_EQ(c.read(s), c.value) << c.id;
    // The highs exciter's place reaches the chain's placement (which the chain runs read) too.
    EXPECT_EQ(s.singleChoice.Placement(SingleChoiceFlags::kHePlace), 2);
    // The streaming outputs' de-emphasis goes to the engine's own copies, which the output
    // stages read.
    static_cast<PBool*>(r.Item(PARAM_StreamingOutput_deemphasize_on))->SetValue(true);
    // 12.5 is a binary fraction, so the exact comparison after the store is valid.
    r.Float(PARAM_StreamingOutput_deemphasize_emphasis)->SetValue(12.5f);
    r.set.StoreToEngine();
    // These fields are in r.engine->engineSettings, not in the settings record s that the table
    // above reads.
    EXPECT_EQ(r.engine->engineSettings.streamingDeemphasizeOn, 1);
    EXPECT_EQ(r.engine->engineSettings.streamingDeemphasizeTime, 12.5f);
    // The table above left this item at 1.25. The record is now changed behind its back, so
    // reading 0.5 afterwards proves that LoadFromEngine fetched the value.
    s.simpleClipper.drive = 0.5f;
    r.set.LoadFromEngine();
    EXPECT_EQ(r.Float(PARAM_FinalLimiterPreAmp)->GetValue(kValueCurrent), 0.5f);
}

}  // namespace

namespace {

// A settings file that switches the bass clipper on reaches its record through the value-copying
// pass: the switch, the shape by its option text, the threshold and the filters.
TEST_F(HighsClipping, BassClipperFileReachesItsRecord) {
    // Has to live until the file has been loaded, since the path points into this directory.
    testsupport::TempDir dir;
    const std::string path = dir.file("bass.kzs");
    // The shape is given by its option text and not by a number, so the load has to translate
    // "Hard" into the mode 0 that is expected below.
    testsupport::write_file(path, "[Preset info]\n[Bass Clipper]\nEnabled=1\nMode=Hard\nThreshold=0.5\n"
                                  "Input lowpass frequency=150\n");
    Registry r;
    // Loading fills the items; the bass clipper's record is reached by the store that follows. A
    // failed load ends the test here, because the later comparisons would then only show default
    // values.
    ASSERT_EQ(LoadKzs(&r.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    r.set.StoreToEngine();
    const BassClipperSettings& b = r.engine->settings->bassClipper;
    EXPECT_EQ(b.enabled, 1);
    EXPECT_EQ(b.mode, 0);
    // 0.5 and 150 are exact in a float, so no tolerance is needed after the text has been parsed.
    EXPECT_EQ(b.threshold, 0.5f);
    EXPECT_EQ(b.lowpassFreq, 150.0f);
}

}  // namespace
