// The AGC page's rows: which generation's items the AGC type and the band counts leave
// available, the current AGC's band count handed to its section, the values raised or fixed
// when the tree is built, and the AGC's switch from a settings file to the record its block reads.
#include <gtest/gtest.h>

#include <string>

#include "dsp/multiband/compressor2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "settings/files/settings_file.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_states.h"
#include "support/declared_tree.h"
#include "support/test_support.h"

namespace {

using Registry = testsupport::DeclaredTree;

class AgcRows : public declared_states::TreeSuite {};
using declared_states::available;
using declared_states::enabled;
using declared_states::visible;

// Over both types and every band count: the other generation's items are neither visible nor
// enabled, the "Level" heading needs two current-AGC bands, the legacy meters follow the counts.
TEST_F(AgcRows, TypeAndBandCountsDecideTheAvailableItems) {
    for (int type : {1, 2})
        for (int current = 1; current <= 4; ++current)
            for (int legacy = 1; legacy <= 3; ++legacy) {
                SCOPED_TRACE("type " + std::to_string(type) + ", bands " + std::to_string(current) + " and " +
                             std::to_string(legacy));
                Registry r([&](Common& c) {
                    c.settings->agcCore.type = type;
                    c.settings->dualbandAgc.UseTwoBands = current;
                    c.settings->agcMultiband.band_count = legacy;
                });
                const bool one = type == 1, two = type == 2;
                for (int32_t id : {PARAM_AGC2_UseTwoBands, PARAM_AGC2_StartupLevel, ID_OPEN_AGC2_SPEECH,
                                   PARAM_Agc2_matrix, PARAM_AGC2_sudden_jump_protection_on, PARAM_AGC2_gate,
                                   PARAM_AGC2_rms_size, PARAM_AGC2_ratio_progressive, ID_OPEN_AGC2_SPEEDUP_EXTRA})
                    EXPECT_EQ(available(r, id), two) << param_id_name(id);
                for (int32_t id : {PARAM_Dualband_UseTwoBands, ID_OPEN_AGCMATRIX, PARAM_multibandAgc_matrix,
                                   PARAM_Dualband_RatioType})
                    EXPECT_EQ(available(r, id), one) << param_id_name(id);
                // Made visible by their generation only, their enabled state left as it was.
                for (int32_t id : {ID_OPEN_AGC2_MATRIX_SETTINGS, PARAM_Agc2_matrix_threshold, ID_OPEN_AGC2_OUT2,
                                   ID_OPEN_AGC2_RELEASE3})
                    EXPECT_EQ(visible(r, id), two) << param_id_name(id);
                for (int32_t id : {PARAM_multibandAgc_matrix_reducestereo, ID_OPEN_AGC_OUT, ID_Agc_OutBarX_Pre,
                                   ID_Agc_OutBarX_1, ID_Agc_OutBarX_4, ID_Agc_OutBar_S})
                    EXPECT_EQ(visible(r, id), one) << param_id_name(id);
                EXPECT_EQ(available(r, ID_OPEN_AGC2_LEVELS3), two && current > 1);
                // The legacy meters count the legacy bands while the legacy AGC is selected.
                const int bands = one ? legacy : current, last = one ? legacy - 1 : current;
                EXPECT_EQ(enabled(r, ID_Agc_OutBarX_1), bands > 1);
                EXPECT_EQ(enabled(r, ID_Agc_OutBarX_2), !one || bands > 2);
                EXPECT_EQ(enabled(r, ID_Agc_OutBarX_3), last > 2);
                EXPECT_EQ(enabled(r, ID_Agc_OutBarX_4), last > 3);
                EXPECT_FALSE(enabled(r, ID_Agc_OutBar_S));
                // The block runs with the selected count from its first block of audio.
                EXPECT_EQ(r.engine->settings->dualbandAgc.Bands, current);
                // The "Bands" page: the bands in use, the last one without a right slope.
                const int32_t frequencies[] = {PARAM_AGC2_Freq_band0, PARAM_AGC2_Freq_band1, PARAM_AGC2_Freq_band2,
                                               PARAM_AGC2_Freq_band3};
                const int32_t rights[] = {PARAM_AGC2_steepness_right_band0, PARAM_AGC2_steepness_right_band1,
                                          PARAM_AGC2_steepness_right_band2};
                for (int b = 0; b < 4; ++b) EXPECT_EQ(enabled(r, frequencies[b]), two && b < current) << b;
                for (int b = 0; b < 3; ++b) EXPECT_EQ(enabled(r, rights[b]), two && b < current - 1) << b;
                EXPECT_EQ(enabled(r, PARAM_AGC2_steepness_left_band1), two && current > 1);
                EXPECT_EQ(enabled(r, ID_AGC2_GRAPH), current > 1);
                EXPECT_EQ(available(r, ID_SUBLEVEL_AGC2_BANDS), two);
                // The "Band behavior" page: band 0 (bass) needs two bands, band 1 (main) one, bands 2
                // and 3 three and four; the main band's relative threshold is the bass band's.
                EXPECT_EQ(available(r, ID_SUBLEVEL_AGC2_BANDS_BEHAVIOR), two);
                const bool used[4] = {two && current > 1, two, two && current > 2, two && current > 3};
                const int32_t behaviour[4][5] = {
                    {PARAM_AGC2BASS_DualbandVol0, PARAM_AGC2BASS_downspeed, PARAM_AGC2BASS_Dualband_Window,
                     PARAM_AGC2BASS_link_max_all_bass, PARAM_AGC2_sdp_speedup_band0},
                    {PARAM_AGC2_releaseSpeedThreshold, PARAM_AGC2_monitor_band1, PARAM_Dualband_Window,
                     PARAM_AGC2BASS_link_min_all_high, PARAM_AGC2_sdp_speedup_band1},
                    {PARAM_AGC2_DualbandVol2, PARAM_AGC2_upspeed2, PARAM_Dualband_Window_band2,
                     PARAM_AGC2BASS_link_max_all_high_band2, PARAM_AGC2_sdp_speedup_band2},
                    {PARAM_AGC2_monitor_band3, PARAM_AGC2_attackSpeedThreshold3,
                     PARAM_AGC2_window_inside_maxdown_band3, PARAM_AGC2BASS_link_min_all_high_band3,
                     PARAM_AGC2_sudden_drop_protection_band3}};
                for (int b = 0; b < 4; ++b)
                    for (int32_t id : behaviour[b]) EXPECT_EQ(enabled(r, id), used[b]) << param_id_name(id);
                EXPECT_EQ(enabled(r, PARAM_AGC2BASS_DualbandVol1), used[0]);
                EXPECT_EQ(enabled(r, PARAM_AGC2BASS_link_1_0), used[0]);
                EXPECT_EQ(enabled(r, ID_OPEN_AGC2_WINDOW_INSIDE_MAXUP), two);
                // Kept for settings files, never available.
                for (int32_t id : {PARAM_AGC2_max_gate_speed, PARAM_AGC2_gate_speed, PARAM_AGC2_max_release_speedup,
                                   PARAM_AGC2_covfefe, PARAM_AGC2_rms_allow_fast_s_db})
                    EXPECT_FALSE(available(r, id)) << param_id_name(id);
            }
}

// The fourth band's items carry their own numbers and the band's number in key and name; the
// flat-top values follow the "Flat band tops" switch.
TEST_F(AgcRows, FourthBandIsNumberedByItsOwnIdentifiers) {
    for (uint8_t flat : {0, 1}) {
        Registry r([&](Common& c) {
            c.settings->agcCore.type = 2;
            c.settings->dualbandAgc.UseTwoBands = 4;
            c.settings->dualbandAgc.wavessquared = flat;
            c.settings->dualbandAgc.Freq_band[3] = 5000.0f;
        });
        Param* f = r.Item(7412);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->id, PARAM_AGC2_Freq_band3);
        EXPECT_STREQ(f->GetSettingName(0), "Center frequency band 4");
        EXPECT_STREQ(f->GetKey(), "AG2Frq04");
        EXPECT_FLOAT_EQ(get_current_float_value(f), 5000.0f);
        EXPECT_EQ(r.Item(PARAM_AGC2_Label_band3)->GetDisplayText(), "5000 Hz");
        EXPECT_STREQ(r.Item(7415)->GetSettingName(0), "Steepness left band 4");
        for (int32_t id : {PARAM_AGC2_wavessquaredvalue_band0, PARAM_AGC2_wavessquaredvalue_band3})
            EXPECT_EQ(enabled(r, id), flat != 0) << param_id_name(id);
    }
}

// The bands beyond the main band are numbered item by item: their identifiers, keys and long
// names (the window's long name counts one further than its key); their values come from the
// band's own records and a change goes back there; the monitors are never written to files.
TEST_F(AgcRows, UpperBandBehaviourItemsAreNumberedAndBoundBandByBand) {
    Registry r([](Common& c) {
        c.settings->agcCore.type = 2;
        c.settings->dualbandAgc.UseTwoBands = 4;
        c.settings->dualbandAgc.bands[3]->downspeed = 123.0f;
        c.settings->dualbandAgc.link_min_upper[1] = 2.0f;
        c.settings->dualbandAgc.compressors[2]->sdp_speedup[0] = 3.5f;
    });
    struct Case {
        int32_t number, id;
        const char *key, *name;
    };
    for (const Case& k : {Case{7428, PARAM_AGC2_DualbandVol3, "AgBRTar4", "Relative threshold - Band 4"},
                          Case{7432, PARAM_AGC2_downspeed3, "Ag2Dwn4", "Attack - Band 4"},
                          Case{6653, PARAM_AGC2_monitor_band2, "AG2Mon3", "Monitor"},
                          Case{7448, PARAM_Dualband_Window_band3, "AgWin4", "Window - band 5"},
                          Case{8257, PARAM_AGC2BASS_matrix_threshold_relative_band2, "AG2BMTh3",
                               "Band matrix L-R relative threshold - band 4"},
                          Case{7464, PARAM_AGC2_channel_linking_band3, "A2ChLi4", "Channel linking - band 4"},
                          Case{8014, PARAM_AGC2BASS_link_min_all_high_band3, "AG2BLMI4",
                               "Singleband link below - band 4"},
                          Case{7748, PARAM_AGC2_sdp_speedup_band2, "Ag2SDPS3",
                               "Sudden Drop Protection - Speedup - band 3"}}) {
        Param* item = r.Item(k.number);
        ASSERT_NE(item, nullptr) << k.number;
        EXPECT_EQ(item->id, k.id) << k.number;
        EXPECT_STREQ(item->GetKey(), k.key) << k.number;
        EXPECT_STREQ(item->GetSettingName(0), k.name) << k.number;
    }
    EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_AGC2_downspeed3)), 123.0f);
    EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_AGC2BASS_link_min_all_high_band3)), 2.0f);
    EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_AGC2_sdp_speedup_band2)), 3.5f);

    ASSERT_TRUE(r.Float(PARAM_AGC2_upspeed3)->SetValue(500.0f));
    ASSERT_TRUE(r.Float(PARAM_AGC2BASS_link_max_all_high_band2)->SetValue(0.5f));
    ASSERT_TRUE(r.Float(PARAM_AGC2_window_inside_maxdown)->SetValue(8.0f));
    r.set.StoreToEngine();
    const MultibandSection& agc = r.engine->settings->dualbandAgc;
    EXPECT_FLOAT_EQ(agc.bands[3]->upspeed, 500.0f);
    EXPECT_FLOAT_EQ(agc.link_max_upper[0], 0.5f);
    EXPECT_FLOAT_EQ(agc.compressors[1]->window_inside_maxdown, 8.0f);

    for (int32_t id : {PARAM_AGC2_monitor_band0, PARAM_AGC2_monitor_band3}) {
        auto* monitor = dynamic_cast<PBool*>(r.Item(id));
        ASSERT_NE(monitor, nullptr);
        monitor->SetValue(true);
    }
    testsupport::TempDir dir;
    const std::string saved = dir.file("monitors.kzs");
    ASSERT_EQ(save_settings_file(&r.set, saved.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    const std::string text = testsupport::read_file(saved);
    EXPECT_EQ(text.find("\nMonitor="), std::string::npos);
    EXPECT_NE(text.find("\nAttack - Band 4=123\n"), std::string::npos);
}

// A speed limit is shown against its band's time; a time below its floor (0.003 for an attack,
// 0.0018 for a release) shows the floor's scale instead of an infinite one.
TEST_F(AgcRows, SpeedLimitsAreShownAgainstTheirBandsTimes) {
    struct Case {
        float attack, release, attackScale, releaseScale;
    };
    for (const Case& k : {Case{0.0f, 0.001f, 2500000.0f, 700000.0f}, Case{30.0f, 126.0f, 250.0f, 10.0f}}) {
        Registry r([&](Common& c) {
            c.settings->agcCore.type = 2;
            for (int b : {0, 3}) {
                c.settings->dualbandAgc.bands[b]->downspeed = k.attack;
                c.settings->dualbandAgc.bands[b]->upspeed = k.release;
            }
        });
        for (int32_t id : {PARAM_AGC2BASS_attackSpeedThreshold, PARAM_AGC2_attackSpeedThreshold3})
            EXPECT_FLOAT_EQ(r.Float(id)->displayScale.load(), k.attackScale) << param_id_name(id);
        for (int32_t id : {PARAM_AGC2BASS_releaseSpeedThreshold, PARAM_AGC2_releaseSpeedThreshold3})
            EXPECT_FLOAT_EQ(r.Float(id)->displayScale.load(), k.releaseScale) << param_id_name(id);
        EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_downspeed3)->displayScale.load(), 0.25f);
        EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2BASS_upspeed)->displayScale.load(), 0.4f);
    }
    // Passes 3 and 4 follow a changed time.
    Registry r([](Common& c) { c.settings->agcCore.type = 2; });
    ASSERT_TRUE(r.Float(PARAM_AGC2_downspeed)->SetValue(75.0f));
    ASSERT_TRUE(r.Float(PARAM_AGC2_upspeed2)->SetValue(12.6f));
    r.set.UpdateVisibility();
    EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_attackSpeedThreshold)->displayScale.load(), 100.0f);
    EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_releaseSpeedThreshold2)->displayScale.load(), 100.0f);
}

// The dynamic attack/release items need the adjustment to hold a value; at "off" (1) they are
// unavailable even with the current AGC.
TEST_F(AgcRows, DynamicItemsNeedTheAdjustmentOn) {
    for (float change : {1.0f, 2.0f}) {
        Registry r([&](Common& c) {
            c.settings->agcCore.type = 2;
            c.settings->dualbandAgc.compressors[1]->dynamicattackrelease_dynamic_speed_change = change;
        });
        for (int32_t id : {PARAM_AGC2_dynamicattackrelease_dynamic_threshold_fast,
                           PARAM_AGC2_dynamicattackrelease_dynamic_threshold_slow,
                           PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_fast,
                           PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_slow,
                           PARAM_AGC2_dynamicattackrelease_immediate_attack})
            EXPECT_EQ(available(r, id), change > 1.0f) << param_id_name(id) << " at " << change;
    }
}

// A full jump threshold below the minimum starts at the minimum, a gate level below the gate
// stop at the stop; values above them are kept.
TEST_F(AgcRows, FullThresholdAndGateNeverStartBelowTheirFloors) {
    struct Case {
        float minimum, full, stop, gate, fullAfter, gateAfter;
    };
    for (const Case& k : {Case{12, 6, 1000, 500, 12, 1000}, Case{6, 12, 500, 1000, 12, 1000}}) {
        Registry r([&](Common& c) {
            Compressor2Settings& m = *c.settings->dualbandAgc.compressors[1];
            m.sudden_jump_minimum_detection_threshold = k.minimum;
            m.sudden_jump_full_detection_threshold = k.full;
            m.gate_threshold_hard = k.stop;
            c.settings->agcCore.gate = k.gate;
        });
        EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_AGC2_sudden_jump_full_detection_threshold)), k.fullAfter);
        EXPECT_FLOAT_EQ(get_current_float_value(r.Item(PARAM_AGC2_gate)), k.gateAfter);
    }
}

// "Compatibility" shows only when a compatibility switch differs from its default (the switches
// are deprecated and hidden otherwise); the last switch takes no part.
TEST_F(AgcRows, CompatibilityHeadingShowsForASwitchOffItsDefault) {
    struct Case {
        int32_t changed;
        bool shown;
    };
    for (const Case& k : {Case{-1, false}, Case{PARAM_AGC2_agc_band_link_legacy_mode, true},
                          Case{PARAM_AGC2_no_symmetry, true},
                          Case{PARAM_AGC2_legacy_window_dynamicspeedmultiplication, false}}) {
        Registry r([](Common& c) { c.settings->agcCore.type = 2; });
        EXPECT_FALSE(visible(r, ID_OPEN_AGC2_SPEEDUP));
        if (k.changed >= 0) {
            auto* item = dynamic_cast<PBool*>(r.Item(k.changed));
            ASSERT_NE(item, nullptr);
            item->SetValue(!get_current_bool_value(item));
        }
        r.Redeclare(PARAM_AGC2_legacy_window_dynamicspeedmultiplication);
        EXPECT_EQ(visible(r, ID_OPEN_AGC2_SPEEDUP), k.shown) << (k.changed >= 0 ? param_id_name(k.changed) : "none");
    }
}

// The AGC's switch of a settings file reaches the core record the block start reads; the
// Difference switch starts at 0 whatever the engine holds and is never written; the Hear switch
// is never written either; the never-available items load and save.
TEST_F(AgcRows, SettingsFileSwitchesTheAgcAndKeepsItsHiddenItems) {
    testsupport::TempDir dir;
    const std::string path = dir.file("agc.kzs");
    testsupport::write_file(path, "[Pre Compressor]\nEnabled=1\nRelease Gate Speed=7\nRMS^2 release compensation=2\n");
    Registry r;
    ASSERT_EQ(LoadKzs(&r.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    r.set.StoreToEngine();
    EXPECT_EQ(r.engine->settings->agcCore.enabled, 1);
    EXPECT_FLOAT_EQ(r.engine->settings->dualbandAgc.compressors[1]->gate_speed, 7.0f);
    EXPECT_FLOAT_EQ(r.engine->settings->dualbandAgc.compressors[1]->covfefe, 2.0f);
    // A change of an item reaches the record the legacy AGC reads.
    ASSERT_TRUE(r.Float(PARAM_DualbandDrive)->SetValue(4.0f));
    r.set.StoreToEngine();
    EXPECT_FLOAT_EQ(r.engine->settings->agcCore.drive, 4.0f);

    Registry diff([](Common& c) { c.settings->singleChoice.flags[kHearAgcMultiband] = 1; });
    EXPECT_FALSE(get_current_bool_value(diff.Item(PARAM_DualbandDiff)));
    EXPECT_FALSE(visible(diff, PARAM_DualbandDiff));
    const std::string saved = dir.file("saved.kzs");
    ASSERT_EQ(save_settings_file(&r.set, saved.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    const std::string text = testsupport::read_file(saved);
    const size_t from = text.find("[Pre Compressor]\n");
    ASSERT_NE(from, std::string::npos) << text;
    const std::string section = text.substr(from, text.find("\n[", from + 1) - from) + "\n";
    EXPECT_NE(section.find("\nEnabled=1\n"), std::string::npos) << section;
    EXPECT_NE(section.find("\nRelease Gate Speed=7\n"), std::string::npos) << section;
    EXPECT_NE(section.find("\nRMS^2 release compensation=2\n"), std::string::npos) << section;
    EXPECT_EQ(section.find("\nDifference="), std::string::npos) << section;
    EXPECT_EQ(section.find("\nHear="), std::string::npos) << section;
}

// Counts and sizes of a damaged file never reach the engine outside their ranges: a band count
// or block size that is no option falls back to the factory option, an RMS size is held within
// 0 to 40 ms.
TEST_F(AgcRows, CountsAndSizesReachTheEngineInRange) {
    Registry r;
    auto* current = dynamic_cast<PEnum*>(r.Item(PARAM_AGC2_UseTwoBands));
    auto* legacy = dynamic_cast<PEnum*>(r.Item(PARAM_Dualband_UseTwoBands));
    auto* block = dynamic_cast<PEnum*>(r.Item(PARAM_AgcBlockLatencySize));
    ASSERT_TRUE(current && legacy && block);
    current->SetValue(12);
    legacy->SetValue(0);
    block->SetValue(4096);
    for (int32_t id : {PARAM_AGC2_rms_size, PARAM_Singleband1A_rms_size})
        dynamic_cast<PInt*>(r.Item(id))->SetValue(id == PARAM_AGC2_rms_size ? 400 : -3);
    r.set.StoreToEngine();
    const AudioSubchainSettings& s = *r.engine->settings;
    EXPECT_GE(s.dualbandAgc.UseTwoBands, 1);
    EXPECT_LE(s.dualbandAgc.UseTwoBands, 4);
    EXPECT_GE(s.agcMultiband.band_count, 1);
    EXPECT_LE(s.agcMultiband.band_count, 3);
    EXPECT_TRUE(s.agcMultiband.block_size == 512 || s.agcMultiband.block_size == 1024 ||
                s.agcMultiband.block_size == 2048 || s.agcMultiband.block_size == 16384);
    EXPECT_EQ(s.dualbandAgc.compressors[1]->rms_size, 40);
    EXPECT_EQ(s.singleband1A.rms_size, 0);
}

// A reset that covers the AGC re-seeds the AGC's level once, as reading a settings file does; a
// reset that resets nothing does not. (The processing settings: the configuration's core choices
// follow the CPU preference after every reset, so a reset of all settings always moves them.)
TEST_F(AgcRows, AResetOfTheAgcReseedsItsLevel) {
    Registry r;
    Common& c = *r.engine;
    c.outputGainTracking = true;
    c.agcTarget = 1000.0f;
    r.set.ResetScope(ID_SAVE_PROCESSING, kValueFactory, false);
    for (bool modified : {true, false}) {
        SCOPED_TRACE(modified ? "modified" : "at defaults");
        if (modified) {
            ASSERT_TRUE(r.Float(PARAM_DualbandDrive)->SetValue(4.0f));
        }
        c.presetGain = -1.0f;
        EXPECT_EQ(r.set.ResetScope(ID_SAVE_PROCESSING, kValueFactory, false), modified);
        EXPECT_EQ(c.presetGain != -1.0f, modified);
        EXPECT_FALSE(r.set.relevelRequested);
    }
}

}  // namespace
