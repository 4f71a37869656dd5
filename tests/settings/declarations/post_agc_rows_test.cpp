// The post-AGC compressor's rows: the legacy AGC's page, whose items the compressor's engine
// divides between its digital and analog halves; the detection labels of the engine in use; the
// limiter's own items; the speeds shown against the aggressiveness and the times.
#include <gtest/gtest.h>

#include <string>

#include "dsp/multiband/compressor2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_states.h"
#include "support/declared_tree.h"

namespace {

using Registry = testsupport::DeclaredTree;

class PostAgcRows : public declared_states::TreeSuite {};
using declared_states::available;
using declared_states::enabled;
using declared_states::visible;

// The analog engine's items and the digital engine's are available with their engine only, and
// neither with the current AGC; the items both engines read follow the AGC type alone.
TEST_F(PostAgcRows, EachEngineHasItsOwnItemsAndTheCurrentAgcNone) {
    const int32_t analogItems[] = {PARAM_Singleband1A_threshold_stop, PARAM_Singleband1A_attackSpeedThreshold,
                                   PARAM_Singleband1A_attackResistance, PARAM_Singleband1A_legacy_limiter,
                                   PARAM_Singleband1A_nonlinearRelease, PARAM_Singleband1A_gate_threshold_hard,
                                   ID_OPEN_SINGLE1A_DYNAMIC, PARAM_Singleband1A_window,
                                   PARAM_Singleband1A_channel_linking, PARAM_Singleband1A_lookahead};
    const int32_t digitalItems[] = {PARAM_Singleband1_attack_gamma, PARAM_Singleband1_release_gamma,
                                    PARAM_Singleband1_up_travel_factor, PARAM_Singleband1_continuous_release,
                                    PARAM_Singleband1_limiter_attack_distortion, PARAM_Singleband1_clip_release,
                                    ID_OPEN_SINGLE1_NONSTANDARDATTACK, PARAM_Singleband1_dynamic_rise,
                                    PARAM_Singleband1_PEAK_bass_pow, PARAM_Singleband1_lookahead};
    const int32_t sharedItems[] = {ID_SUBLEVEL_SINGLEBAND1, PARAM_Singleband1_TotalMultiplier,
                                   PARAM_Singleband1_threshold, PARAM_Singleband1_downspeed, PARAM_Singleband1_ratio,
                                   PARAM_Singleband1_DetectionType, ID_SUBLEVEL_SINGLEBAND1_SIDECHAIN,
                                   PARAM_Singleband1_peq_on};
    for (int agc : {1, 2})
        for (int engine : {1, 2}) {
            SCOPED_TRACE("AGC type " + std::to_string(agc) + ", compressor type " + std::to_string(engine));
            Registry r([&](Common& c) {
                c.settings->agcCore.type = agc;
                c.settings->singleband1.kind = engine;
            });
            const bool legacy = agc == 1;
            for (int32_t id : analogItems) EXPECT_EQ(available(r, id), legacy && engine == 2) << param_id_name(id);
            for (int32_t id : digitalItems) EXPECT_EQ(available(r, id), legacy && engine != 2) << param_id_name(id);
            for (int32_t id : sharedItems) EXPECT_EQ(available(r, id), legacy) << param_id_name(id);
            // The switch and the unconditional headings stay as they were made.
            EXPECT_TRUE(available(r, PARAM_Singleband1_on));
            EXPECT_TRUE(available(r, ID_OPEN_SINGLE_RATIO));
        }
}

// The detection list is labelled for the engine in use; the stored option is the same.
TEST_F(PostAgcRows, DetectionLabelsFollowTheEngineAndTheValueStays) {
    std::string labels[2];
    for (int engine : {1, 2}) {
        Registry r([&](Common& c) {
            c.settings->agcCore.type = 1;
            c.settings->singleband1.kind = engine;
            c.settings->singleband1Band.DetectionType = 9;
        });
        auto* detection = dynamic_cast<PEnum*>(r.Item(PARAM_Singleband1_DetectionType));
        ASSERT_NE(detection, nullptr);
        EXPECT_EQ(get_current_int_value(detection), 9);
        labels[engine - 1] = detection->CaptionText();
        r.set.StoreToEngine();
        EXPECT_EQ(r.engine->settings->singleband1Band.DetectionType, 9);
    }
    EXPECT_EQ(labels[0], "RMS         (Symmetrical RMS in Analog mode)");
    EXPECT_EQ(labels[1], "Symmetric RMS");
}

// A limit at "off" leaves the limiter's own items unavailable; a level below it makes them
// available.
TEST_F(PostAgcRows, LimitOffDisablesTheLimitersItems) {
    for (float clip : {2050000.0f, 65536.0f}) {
        Registry r([&](Common& c) {
            c.settings->agcCore.type = 1;
            c.settings->singleband1.kind = 2;
            c.settings->singleband1Band.clip = clip;
        });
        const bool on = clip < 2050000.0f;
        EXPECT_EQ(available(r, PARAM_Singleband1A_limit_before_compress), on) << clip;
        EXPECT_EQ(enabled(r, ID_OPEN_SINGLEBAND1A_MORE_LIMITER), on) << clip;
    }
}

// The release time and the soft release start are shown against the aggressiveness, which keeps
// a floor of 0.01; the speed limits against the times, which keep floors too.
TEST_F(PostAgcRows, SpeedsAreShownAgainstAggressivenessAndTimes) {
    struct Case {
        float aggressiveness, attack, release, releaseScale, holdScale, attackLimitScale, releaseLimitScale;
    };
    for (const Case& k : {Case{2.0f, 30.0f, 126.0f, 0.2f, 0.5f, 250.0f, 10.0f},
                          Case{0.005f, 0.0f, 0.0f, 40.0f, 100.0f, 2500000.0f, 700000.0f}}) {
        Registry r([&](Common& c) {
            c.settings->agcCore.type = 1;
            c.settings->singleband1.kind = 2;
            c.settings->singleband1Band.gains[1] = k.aggressiveness;
            c.settings->singleband1Band.downspeed = k.attack;
            c.settings->singleband1Band.upspeed = k.release;
        });
        SCOPED_TRACE(k.aggressiveness);
        EXPECT_FLOAT_EQ(r.Float(PARAM_Singleband1_upspeed)->displayScale.load(), k.releaseScale);
        EXPECT_FLOAT_EQ(r.Float(PARAM_Singleband1_brake)->displayScale.load(), k.holdScale);
        EXPECT_FLOAT_EQ(r.Float(PARAM_Singleband1A_attackSpeedThreshold)->displayScale.load(), k.attackLimitScale);
        EXPECT_FLOAT_EQ(r.Float(PARAM_Singleband1A_releaseSpeedThreshold)->displayScale.load(), k.releaseLimitScale);
    }
    // Passes 3 and 4 follow a changed aggressiveness and attack time.
    Registry r([](Common& c) { c.settings->agcCore.type = 1; });
    ASSERT_TRUE(r.Float(PARAM_Singleband1_TotalMultiplier)->SetValue(2.0f));
    ASSERT_TRUE(r.Float(PARAM_Singleband1_downspeed)->SetValue(75.0f));
    r.set.StoreToEngine();
    EXPECT_FLOAT_EQ(r.Float(PARAM_Singleband1_upspeed)->displayScale.load(), 0.2f);
    EXPECT_FLOAT_EQ(r.Float(PARAM_Singleband1_brake)->displayScale.load(), 0.5f);
    EXPECT_FLOAT_EQ(r.Float(PARAM_Singleband1A_attackSpeedThreshold)->displayScale.load(), 100.0f);
}

// Detection 5 and 6 make the attack slow-down threshold available with either engine as the tree
// is built, and with the analog engine only (the engine that reads it, as the release
// compensation beside it) once the passes run.
TEST_F(PostAgcRows, RealRmsDetectionOffersTheAttackSlowdownToTheAnalogEngine) {
    for (int engine : {1, 2})
        for (int detection : {0, 5, 6, 9}) {
            Registry r([&](Common& c) {
                c.settings->agcCore.type = 1;
                c.settings->singleband1.kind = engine;
                c.settings->singleband1Band.DetectionType = detection;
            });
            const bool real = detection == 5 || detection == 6;
            EXPECT_EQ(available(r, PARAM_Singleband1A_rms_allow_fast_s_db_band0), real) << engine << " " << detection;
            EXPECT_EQ(available(r, PARAM_Singleband1A_covfefe), real && engine == 2) << engine << " " << detection;
            EXPECT_EQ(available(r, PARAM_Singleband1A_peak_mode), engine == 2 && detection != 0)
                << engine << " " << detection;
            r.set.UpdateVisibility();
            EXPECT_EQ(available(r, PARAM_Singleband1A_rms_allow_fast_s_db_band0), real && engine == 2)
                << engine << " " << detection;
        }
}

// Passes 3 and 4 follow the values as they change: the engine switch swaps the halves and the
// detection labels (the stored option stays), the limit level the limiter's items, the AGC type
// the whole page.
TEST_F(PostAgcRows, PassesFollowTheEngineTheLimitAndTheAgcType) {
    Registry r([](Common& c) {
        c.settings->agcCore.type = 1;
        c.settings->singleband1.kind = 1;
        c.settings->singleband1Band.DetectionType = 5;
        c.settings->singleband1Band.clip = 2050000.0f;
    });
    auto* type = dynamic_cast<PEnum*>(r.Item(PARAM_Singleband1_Type12));
    auto* detection = dynamic_cast<PEnum*>(r.Item(PARAM_Singleband1_DetectionType));
    ASSERT_TRUE(type && detection);
    EXPECT_FALSE(available(r, PARAM_Singleband1A_channel_linking));
    EXPECT_EQ(detection->CaptionText(), "Peak        (RMS in Analog mode)");

    type->SetValue(2);
    ASSERT_TRUE(r.Float(PARAM_Singleband1_clip)->SetValue(65536.0f));
    r.set.StoreToEngine();
    r.set.UpdateVisibility();
    EXPECT_TRUE(available(r, PARAM_Singleband1A_channel_linking));
    EXPECT_TRUE(available(r, PARAM_Singleband1A_covfefe));
    EXPECT_FALSE(available(r, PARAM_Singleband1_attack_gamma));
    EXPECT_TRUE(available(r, PARAM_Singleband1A_limit_before_compress));
    EXPECT_EQ(detection->CaptionText(), "  RMS (deprecated)");
    EXPECT_EQ(get_current_int_value(detection), 5);
    EXPECT_EQ(r.engine->settings->singleband1Band.DetectionType, 5);
    EXPECT_EQ(r.engine->settings->singleband1.kind, 2);

    auto* agcType = dynamic_cast<PEnum*>(r.Item(PARAM_Agc_Type12));
    ASSERT_NE(agcType, nullptr);
    agcType->SetValue(2);
    r.set.StoreToEngine();
    r.set.UpdateVisibility();
    for (int32_t id : {ID_SUBLEVEL_SINGLEBAND1, PARAM_Singleband1_threshold, PARAM_Singleband1A_channel_linking,
                       PARAM_Singleband1_clip, PARAM_Singleband1A_limit_before_compress, PARAM_Singleband1_peq_on})
        EXPECT_FALSE(available(r, id)) << param_id_name(id);
}

}  // namespace
