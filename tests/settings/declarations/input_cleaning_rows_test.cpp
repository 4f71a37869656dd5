// The input-cleaning builder's rows: the registration order and the scopes its markers cut, the
// rules the walks repeat (status texts, training switches, spectra headings, block-size
// conditions, the noise gate's derived levels and captions, the phase status, the post amplifier
// limit, the Quick adjust hand-over), and the transfer of every bound item to and from the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/multiband/multiband2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_dc_wave.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/input_cleaning_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_tree.h"
#include "support/settings_round_trip.h"
#include "support/test_engine.h"

namespace {

using Registry = testsupport::DeclaredTree;

// The CPU detection and the FFT tables are process-wide state that the engines built in the tests
// share, so they are set up once for the suite and not once per test.
class InputCleaningRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    // Runs after the last test of the suite. The registries and engines are locals of the test
    // bodies, so they are gone before the FFT tables are released.
    static void TearDownTestSuite() { release_fft_specs(); }
};

// Returns the 0-based position in the set's Params(), so that positions can be compared with scope
// bounds and used as indexes into that list.
int at(Registry& r, int32_t id) { return r.set.GetIndex(id); }
std::string text(Registry& r, int32_t id) { return r.Item(id)->GetDisplayText(); }
bool value(Registry& r, int32_t id) { return get_current_bool_value(r.Item(id)); }
// The id must belong to a switch: the cast result is dereferenced at once, so an id of another
// item type would crash the test instead of failing an expectation.
PBool& sw(Registry& r, int32_t id) { return *dynamic_cast<PBool*>(r.Item(id)); }

// Registration numbers of the builder (1-based) at the first item of each page group.
TEST_F(InputCleaningRows, ItemsLieInTheirPlacesAndTheMarkersCutTheScopes) {
    Registry r;
    // Positions are taken relative to this item, so rows that other builders register earlier do
    // not disturb the numbers below.
    const int first = at(r, ID_OPEN_KZX_HOME_NAME);
    // The gap between two neighbouring numbers is the size of a page, its heading included: 57 -
    // 20 = 37 items from ID_SUBLEVEL_PNR up to the next heading. A row added to a page moves the
    // start of each later page, so those numbers and the two uses of 355 below must grow with it.
    const std::pair<int32_t, int> starts[] = {
        {ID_OPEN_KZX_HOME_NAME, 1},       {ID_SUBLEVEL_PNR, 20},        {ID_SUBLEVEL_ZIVIRAZID, 57},
        {ID_SUBLEVEL_DEQUANTIZER, 141},   {ID_SUBLEVEL_DADIRUZADUD, 156}, {ID_SUBLEVEL_DEREVERB, 192},
        {ID_SUBLEVEL_STEREO_PHASEERRORS, 241}, {PARAM_PreAmp, 265},    {ID_SUBLEVEL_VOICEDETECTION, 315},
        {ID_VOICEDETECTION_BE, 355},
    };
    for (const auto& [id, number] : starts) EXPECT_EQ(at(r, id) - first + 1, number) << param_id_name(id);
    // The processing builder continues right after the last heading.
    EXPECT_EQ(static_cast<int>(r.set.Params().size()) > first + 355, true);
    // Item number 355 counts from 1 while the list counts from 0, hence the -1: number 1 lies at
    // first, number 355 at first + 354.
    EXPECT_EQ(r.set.Params()[first + 355 - 1]->id, ID_VOICEDETECTION_BE);
    // The three begin markers lie side by side in the order audio FM, audio, repair. The scope
    // starts checked further down are the positions of these markers, so an item slipped between
    // them would change what a scope holds.
    EXPECT_EQ(at(r, ID_BEGIN_AUDIO_START), at(r, ID_BEGIN_AUDIOFM_START) + 1);
    EXPECT_EQ(at(r, ID_BEGIN_REPAIR_START), at(r, ID_BEGIN_AUDIO_START) + 1);
    EXPECT_EQ(at(r, ID_BEGIN_PROCESSING_START), at(r, ID_BEGIN_REPAIR_END) + 1);
    // The noise gate's bands, band after band.
    for (int b = 0; b < 7; ++b) {
        // Each band takes three places: slider, label, output bar. For b = 2 the slider of band 3
        // lies 1 + 3 * 2 = 7 places after the heading. The ids of each kind must be consecutive
        // too, since the band is reached by adding b to the id of band 1.
        EXPECT_EQ(at(r, PARAM_NoiseGate_Band1 + b), at(r, ID_OPEN_NOISEGATELEVELBAND) + 1 + 3 * b);
        EXPECT_EQ(at(r, PARAM_NoiseGate_Label_Band1 + b), at(r, PARAM_NoiseGate_Band1 + b) + 1);
        EXPECT_EQ(at(r, PARAM_NoiseGate_OutBar_Band1 + b), at(r, PARAM_NoiseGate_Band1 + b) + 2);
    }
    EXPECT_STREQ(r.Item(PARAM_NoiseGate_Band1)->GetKey(), "NoisLvl1");
    EXPECT_STREQ(r.Item(PARAM_NoiseGate_Band7)->GetSettingName(0), "Relative noise gate level - Band 7");
    // The left waveforms keep two followers each, the output display one.
    EXPECT_EQ(dynamic_cast<PDcWave*>(r.Item(PARAM_DCWAVE_IN))->FollowerCount(), 2);
    EXPECT_EQ(dynamic_cast<PDcWave*>(r.Item(PARAM_DCWAVE_VEIL))->FollowerCount(), 2);
    EXPECT_EQ(dynamic_cast<PDcWave*>(r.Item(PARAM_DCWAVE_OUT))->FollowerCount(), 1);
    EXPECT_EQ(dynamic_cast<PDcWave*>(r.Item(PARAM_DCWAVE_IN_R))->FollowerCount(), 0);
    // The written key of the dehummer's difference switch.
    EXPECT_STREQ(r.Item(PARAM_pnr_diff)->GetSettingName(0), "Differenec");

    // Scopes from the real markers.
    EXPECT_EQ(r.set.GetScopeRange(ID_SAVE_AUDIO).first, at(r, ID_BEGIN_AUDIO_START));
    EXPECT_EQ(r.set.GetScopeRange(ID_SAVE_AUDIOFM).first, at(r, ID_BEGIN_AUDIOFM_START));
    const ScopeRange repair = r.set.GetScopeRange(ID_SAVE_REPAIR);
    EXPECT_EQ(repair.first, at(r, ID_BEGIN_REPAIR_START));
    EXPECT_EQ(repair.end, at(r, ID_BEGIN_REPAIR_END));
    const ScopeRange noPnr = r.set.GetScopeRange(ID_SAVE_REPAIR_NOPNR);
    // It starts with the zivirazid page's items.
    EXPECT_EQ(noPnr.first, at(r, ID_SUBLEVEL_ZIVIRAZID) + 1);
    EXPECT_EQ(noPnr.end, repair.end);
    // These dehummer items lie inside the repair scope but before the start of the narrower one.
    // Both scopes end at the same place, so the narrower scope is the repair scope with its front
    // part cut off.
    for (int32_t id : {PARAM_pnr_on, PARAM_pnr_diff, PARAM_pnr_continuous_learning_time, INPUT_DEVOVODI_OUTPUT}) {
        EXPECT_LT(at(r, id), noPnr.first) << param_id_name(id);
        EXPECT_GE(at(r, id), repair.first) << param_id_name(id);
    }
    // The home page, the output waveform and the overview headings must come before the start of
    // each of these scopes. Moving one of them behind a begin marker would pull it into the scope.
    for (int32_t scope : {ID_SAVE_AUDIO, ID_SAVE_AUDIOFM, ID_SAVE_REPAIR})
        for (int32_t id : {ID_OPEN_KZX_HOME_NAME, PARAM_DCWAVE_OUT, ID_SUBLEVEL_TOP1, ID_OPEN_NOISEGATEMAIN_OVERVIEW})
            EXPECT_LT(at(r, id), r.set.GetScopeRange(scope).first) << param_id_name(scope) << " " << param_id_name(id);
    // The processing scope holds the amplifiers and speech detection, not the phase repair.
    const ScopeRange processing = r.set.GetScopeRange(ID_SAVE_PROCESSING);
    // Position against the start of the scope decides here: the azimuth hear switch belongs to the
    // stereo page, which is registered before the processing marker and so stays out.
    EXPECT_GT(at(r, PARAM_PreAmp), processing.first);
    EXPECT_GT(at(r, PARAM_VoiceDetection_On), processing.first);
    EXPECT_LT(at(r, PARAM_StereoAzimuth_hear), processing.first);
}

// The rules of the section, each case set up in the engine or on the items and walked once.
struct RuleCase {
    // One row of the rule table. prepare changes the engine as the registry is being constructed,
    // act works on the finished registry, and check holds the expectations. prepare and act may be
    // null; check must be set, as it is called without a test. A null act means that building the
    // registry alone must already have applied the rule.
    const char* name;
    void (*prepare)(Common&);
    void (*act)(Registry&);
    void (*check)(Registry&);
};

// The store comes first, so that the visibility walk judges an engine which already holds the
// items' values.
void pass_all(Registry& r) {
    r.set.StoreToEngine();
    r.set.UpdateVisibility();
}
// Switches on both the block and its hole filler, so that in the three block-size cases the size
// is what decides whether the stages are enabled.
void dadiruzadud_on(Common& c) {
    c.settings->dadiruzadud.enabled = 1;
    c.settings->spectralHoleFiller.on = 1;
}
// ASSERT_NE leaves this helper alone, not the calling case: with an id that is no float item the
// value stays unset and the caller goes on to its next statement.
void set_float(Registry& r, int32_t id, float v) {
    ASSERT_NE(r.Float(id), nullptr) << id;
    r.Float(id)->SetValue(v);
}
// The index is the band number as the items count it: entry 1 belongs to PARAM_NoiseGate_Band1,
// and entry 0 has no item.
float threshold(Registry& r, int b) { return r.engine->settings->noiseGate.max_volume[b]; }

const RuleCase kRules[] = {
    {"placement 0 enables the first spectra heading", [](Common& c) { c.planSettings.pnrAfterZivirazid = 0; },
     pass_all, [](Registry& r) {
         EXPECT_TRUE(r.Active(ID_OPEN_DEVOVODI_SPECTRA_0));
         EXPECT_FALSE(r.Active(ID_OPEN_DEVOVODI_SPECTRA_1));
     }},
    {"placement 1 enables the second", [](Common& c) { c.planSettings.pnrAfterZivirazid = 1; }, pass_all,
     [](Registry& r) {
         EXPECT_FALSE(r.Active(ID_OPEN_DEVOVODI_SPECTRA_0));
         EXPECT_TRUE(r.Active(ID_OPEN_DEVOVODI_SPECTRA_1));
     }},
    {"1024-sample blocks keep both repair stages inactive",
     [](Common& c) {
         dadiruzadud_on(c);
         // The block size is held as a power of two: 10 means 2^10 = 1024 samples, and the next
         // two cases use 11 for 2048 and 12 for 4096.
         c.planSettings.blockSize = 10;
     },
     pass_all,
     [](Registry& r) {
         EXPECT_FALSE(r.Item(PARAM_Dadiruzadud_SpectralHole_On)->enabled.load());
         EXPECT_FALSE(r.Item(PARAM_Dadiruzadud_PreringingKiller_Enabled)->enabled.load());
     }},
    {"2048-sample blocks allow the hole filler only",
     [](Common& c) {
         dadiruzadud_on(c);
         c.planSettings.blockSize = 11;
     },
     pass_all,
     [](Registry& r) {
         EXPECT_TRUE(r.Item(PARAM_Dadiruzadud_SpectralHole_On)->enabled.load());
         EXPECT_FALSE(r.Item(PARAM_Dadiruzadud_PreringingKiller_Enabled)->enabled.load());
     }},
    {"4096-sample blocks allow both",
     [](Common& c) {
         dadiruzadud_on(c);
         c.planSettings.blockSize = 12;
     },
     pass_all,
     [](Registry& r) {
         EXPECT_TRUE(r.Item(PARAM_Dadiruzadud_SpectralHole_On)->enabled.load());
         EXPECT_TRUE(r.Item(PARAM_Dadiruzadud_PreringingKiller_Enabled)->enabled.load());
     }},
    {"hearing the dequantizer leaves the blocks before it active",
     [](Common& c) {
         // With the block on and 4096-sample blocks the size rule would enable the hole filler.
         // That it ends up disabled must therefore come from the hear position.
         dadiruzadud_on(c);
         c.planSettings.blockSize = 12;
         c.entry.hearAndDifference = 1;
         c.settings->singleChoice.hear_position = 2;
     },
     [](Registry& r) { r.set.UpdateVisibility(); },
     [](Registry& r) {
         for (int32_t id : {PARAM_pnr_on, PARAM_zivirazid_on, PARAM_dequantizer_on})
             EXPECT_TRUE(r.Item(id)->enabled.load()) << param_id_name(id);
         // These items belong to stages after the one being heard, so they are disabled, including
         // the two whose engine switches were set on above.
         for (int32_t id : {PARAM_DadiruzadudEnabled, PARAM_Dadiruzadud_SpectralHole_On, PARAM_StereoAzimuth_Enabled,
                            PARAM_StereoFixPhase_on, PARAM_StereoImage_PhaseFix_Enabled, PARAM_NoiseEnabled})
             EXPECT_FALSE(r.Item(id)->enabled.load()) << param_id_name(id);
     }},
    {"band thresholds have a floor of 0.1",
     [](Common& c) {
         c.settings->noiseGate.noise_level = 1.0f;
         c.settings->noiseGate.noise_band[1] = 0.001f;
         c.settings->noiseGate.noise_band[2] = 1.0f;
         c.settings->noiseGate.noise_band[0] = 0.77f;
         // The two frequencies lie on either side of a rounding step. Rounding to nearest gives
         // 1000 and 999, whereas cutting off the fraction would give 999 for both.
         c.settings->noiseGate.band_label_hz[1] = 999.6f;
         c.settings->noiseGate.band_label_hz[2] = 999.4f;
     },
     [](Registry& r) { r.set.StoreToEngine(); },
     [](Registry& r) {
         // A threshold is 327.68 * noise level * band value * a band factor. With the factor 0.125
         // that bands 2 and 3 show, band 1 would come to 327.68 * 1 * 0.001 * 0.125 = 0.041, so
         // the floor of 0.1 applies. Band 2 gives 327.68 * 0.125 = 40.96 and is left as it is.
         EXPECT_FLOAT_EQ(threshold(r, 1), 0.1f);
         EXPECT_FLOAT_EQ(threshold(r, 2), 40.96f);
         // Band 0 is not a band of the gate: its entry keeps what the engine holds.
         EXPECT_FLOAT_EQ(r.engine->settings->noiseGate.noise_band[0], 0.77f);
         EXPECT_EQ(dynamic_cast<PDisplayTwo*>(r.Item(PARAM_NoiseGate_OutBar_Band1))->UnitText(), "1000 Hz");
         EXPECT_EQ(dynamic_cast<PDisplayTwo*>(r.Item(PARAM_NoiseGate_OutBar_Band2))->UnitText(), "999 Hz");
         // rfind with start position 0 can match at the very beginning alone, so this is a prefix
         // test: the caption opens with the frequency and a bar, and what follows the bar is not
         // checked.
         EXPECT_EQ(std::string(r.Item(PARAM_NoiseGate_Label_Band1)->GetLabelText(0, 0)).rfind("1000 Hz|", 0), 0u);
         EXPECT_FLOAT_EQ(r.Float(PARAM_NoiseGate_Band1)->displayScale.load(), 1.0f);
     }},
    {"a changed noise level is stored before the band thresholds",
     [](Common& c) {
         c.settings->noiseGate.noise_level = 1.0f;
         c.settings->noiseGate.noise_band[3] = 1.0f;
     },
     [](Registry& r) {
         // The new level is set on the item while the engine still holds 1.0, so a single store
         // has to write the level and then work out the thresholds from it.
         set_float(r, PARAM_NoiseLevel, 2.0f);
         r.set.StoreToEngine();
     },
     [](Registry& r) {
         EXPECT_FLOAT_EQ(r.engine->settings->noiseGate.noise_level, 2.0f);
         // The new level gives 327.68 * 2 * 0.125 = 81.92. Thresholds worked out before the level
         // was stored would still read 40.96. The slider's display scale follows the level in the
         // same store.
         EXPECT_FLOAT_EQ(threshold(r, 3), 327.68f * 2.0f * 1.0f * 0.125f);
         EXPECT_FLOAT_EQ(r.Float(PARAM_NoiseGate_Band3)->displayScale.load(), 2.0f);
     }},
    {"phase shift 0.0005 is a good phase",
     [](Common& c) {
         c.settings->azimuth.phaseFixEnabled = 1;
         // The shift is a fraction of half a turn: 0 is in phase, 0.5 is 90 degrees, 1 is
         // anti-phase. The values 0.0005 and 0.9995 check that a small deviation from either end
         // still counts as that end. The repair must be on, or the status reads "Off." whatever
         // the shift.
         c.chainB->inputPhaseShift = 0.0005f;
     },
     pass_all, [](Registry& r) { EXPECT_EQ(text(r, NOSAVEPARAM_stereo_phase_inversion), "Input phase ok."); }},
    {"phase shift 0.5 is 90 degrees",
     [](Common& c) {
         c.settings->azimuth.phaseFixEnabled = 1;
         c.chainB->inputPhaseShift = 0.5f;
     },
     pass_all,
     [](Registry& r) { EXPECT_EQ(text(r, NOSAVEPARAM_stereo_phase_inversion), "SHIFTING INPUT PHASE BY 90 DEGREES."); }},
    {"phase shift 0.9995 is anti-phase",
     [](Common& c) {
         c.settings->azimuth.phaseFixEnabled = 1;
         c.chainB->inputPhaseShift = 0.9995f;
     },
     pass_all,
     [](Registry& r) { EXPECT_EQ(text(r, NOSAVEPARAM_stereo_phase_inversion), "INPUT IS IN ANTI-PHASE, INVERTING."); }},
    {"the phase repair off reads Off.",
     [](Common& c) { c.chainB->inputPhaseShift = 0.5f; }, pass_all,
     [](Registry& r) { EXPECT_EQ(text(r, NOSAVEPARAM_stereo_phase_inversion), "Off."); }},
    {"a post amplifier of 2.0 switches the limit off",
     [](Common& c) {
         // The gain is a linear factor, so 2.0 is about +6 dB and lies above the 1.0 at which the
         // limited slider ends. The load gives way on the limit rather than on the gain: the
         // switch goes off and the slider reaches up to 10.0, which is +20 dB.
         c.entry.outputGain = 2.0f;
         c.history->postAmpLimit = 1;
     },
     [](Registry& r) { r.set.LoadFromEngine(); },
     [](Registry& r) {
         EXPECT_FALSE(value(r, PARAM_PostAmpLimit));
         EXPECT_FLOAT_EQ(r.Float(PARAM_PostAmp)->maximum.load(), 10.0f);
         // The engine keeps the limit until the next store.
         EXPECT_EQ(r.engine->history->postAmpLimit, 1);
     }},
    {"the limit on at 0.5 ends the slider at 0 dB",
     [](Common& c) {
         // A gain of 0.5 fits under the limit, so the switch stays on and the slider's maximum is
         // 1.0, which is 0 dB.
         c.entry.outputGain = 0.5f;
         c.history->postAmpLimit = 1;
     },
     nullptr,
     [](Registry& r) {
         EXPECT_TRUE(value(r, PARAM_PostAmpLimit));
         EXPECT_FLOAT_EQ(r.Float(PARAM_PostAmp)->maximum.load(), 1.0f);
     }},
    {"aggressiveness 0 gives speed 100, density 4 stays 4 with one multiband",
     [](Common& c) {
         c.quickAdjust.aggressiveness = 0.0f;
         c.quickAdjust.density = 4.0f;
         c.quickAdjust.biyf = 1.5f;
         c.quickAdjust.bb = 0.75f;
         c.settings->multiband1.on = 1;
     },
     nullptr,
     [](Registry& r) {
         // Multiband 2 is off here, yet it receives the same full factors as multiband 1. How many
         // of the two are on decides the size of the factor, not which of them gets it.
         for (MultibandSection* m : {&r.engine->settings->multiband1, &r.engine->settings->multiband2}) {
             EXPECT_FLOAT_EQ(m->quick.aggressiveness, 100.0f);
             EXPECT_FLOAT_EQ(m->quick.density, 4.0f);
         }
         // One Quick adjust value feeds two places: biyf goes to both vozaZiri fields, bb to the
         // bass boost and to vudadororeza. The values 1.5 and 0.75 differ, so a mix-up between the
         // two would show.
         EXPECT_FLOAT_EQ(r.engine->settings->vozaZiri.band1_settings.quick_amount, 1.5f);
         EXPECT_FLOAT_EQ(r.engine->settings->vozaZiri.equalizerQuick, 1.5f);
         EXPECT_FLOAT_EQ(r.engine->settings->bassBoost.quick_amount, 0.75f);
         EXPECT_FLOAT_EQ(r.engine->settings->vudadororeza.quick_amount, 0.75f);
     }},
    {"the dehummer off reads Off. even while training",
     [](Common& c) { c.settings->dehummer.learningRequest = 1; }, pass_all,
     [](Registry& r) { EXPECT_EQ(text(r, NOSAVEPARAM_devovodi_status), "Off."); }},
    {"training reads Training...",
     [](Common& c) {
         c.settings->dehummer.on = 1;
         c.settings->dehummer.learningRequest = 1;
     },
     pass_all, [](Registry& r) { EXPECT_EQ(text(r, NOSAVEPARAM_devovodi_status), "Training..."); }},
    {"no print asks for training and offers the plain switch",
     [](Common& c) { c.settings->dehummer.on = 1; }, pass_all,
     [](Registry& r) {
         EXPECT_EQ(text(r, NOSAVEPARAM_devovodi_status),
                   "No filter data, please train based on silence with ONLY the disturbing tones present.");
         // The two training switches take turns: without a print the plain one is shown, and with
         // a ready print the "add" one replaces it, as the next case checks. The minimum
         // multiplier stays disabled here although the dehummer is on.
         EXPECT_TRUE(r.Item(PARAM_analysis_collect_data)->visible.load());
         EXPECT_FALSE(r.Item(PARAM_analysis_collect_data_add)->visible.load());
         EXPECT_FALSE(r.Active(PARAM_analysis_collect_data_add));
         EXPECT_FALSE(r.Item(PARAM_pnr_min_multiplier)->enabled.load());
     }},
    // A ready dehummer while the tree is built: the status takes the continuous learning switch
    // from the engine (the switch is declared after the status).
    {"a ready dehummer with continuous learning",
     [](Common& c) {
         PnrSettings& p = c.settings->dehummer;
         p.on = 1;
         // This flag is the one engine setting that differs from the next case, and it alone
         // decides between the two "Filtering based on" texts.
         p.continuousLearning = 1;
         p.printReady = 1;
         p.print[0].match = 1;
     },
     nullptr,
     [](Registry& r) {
         EXPECT_EQ(text(r, NOSAVEPARAM_devovodi_status), "Filtering based on continuous learning.");
         EXPECT_FALSE(r.Item(PARAM_analysis_collect_data)->visible.load());
         EXPECT_TRUE(r.Item(PARAM_analysis_collect_data_add)->visible.load());
     }},
    {"a ready dehummer filtering from its training",
     [](Common& c) {
         PnrSettings& p = c.settings->dehummer;
         p.on = 1;
         p.printReady = 1;
         p.print[0].match = 1;
     },
     pass_all, [](Registry& r) { EXPECT_EQ(text(r, NOSAVEPARAM_devovodi_status), "Filtering based on previous training."); }},
    {"the SD heading follows speech detection", [](Common& c) { c.settings->voiceDetection.on = 1; }, nullptr,
     [](Registry& r) { EXPECT_TRUE(r.Active(ID_OPEN_SPEECHDETECTION_OUT3)); }},
    {"speech detection off greys the SD heading", nullptr, nullptr,
     [](Registry& r) { EXPECT_FALSE(r.Active(ID_OPEN_SPEECHDETECTION_OUT3)); }},
    {"the loudness switch follows the CPU-heavy display setting",
     [](Common& c) {
         c.engineSettings.itu1770Display = 1;
         c.engineSettings.outputFmRfOn = 0;
     },
     [](Registry& r) {
         // Both the engine flag and the item are set to on, so the zero found afterwards can come
         // from the rule alone. The store clears the engine field, and the load then brings the
         // cleared value back into the switch.
         sw(r, PARAM_itu1770_Display).SetValue(true);
         r.set.StoreToEngine();
         r.set.LoadFromEngine();
     },
     [](Registry& r) {
         EXPECT_EQ(r.engine->engineSettings.itu1770Display, 0);
         EXPECT_FALSE(value(r, PARAM_itu1770_Display));
         EXPECT_FALSE(r.Item(PARAM_itu1770_Display)->IsSaved());
     }},
};

TEST_F(InputCleaningRows, RulesOfTheSection) {
    for (const RuleCase& c : kRules) {
        SCOPED_TRACE(c.name);
        // Each case gets a registry and an engine of its own, so no case sees what an earlier one
        // changed. The lambda is there to let a case leave prepare null.
        Registry r([&](Common& e) {
            if (c.prepare) c.prepare(e);
        });
        if (c.act) c.act(r);
        c.check(r);
    }
}

// Both multiband compressors on: each gets the square root, so the two in series give the factor.
TEST_F(InputCleaningRows, BothMultibandsShareTheQuickFactors) {
    Model model;
    ParSet& set = *model.GetParSet();
    testsupport::TestEngine engine = testsupport::make_test_engine();
    engine->quickAdjust.aggressiveness = 0.0f;
    engine->quickAdjust.density = 4.0f;
    engine->settings->multiband1.on = 1;
    engine->settings->multiband2.on = 1;
    // The engine is prepared and attached before the tree is built, so that the items can take
    // their first values from it. The store afterwards hands the Quick adjust factors to the two
    // compressors.
    set.AttachEngine(engine.get());
    build_parameter_tree(set);
    set.StoreToEngine();
    for (MultibandSection* m : {&engine->settings->multiband1, &engine->settings->multiband2}) {
        // Speed 100 is split as 10 * 10 and density 4 as 2 * 2. With one compressor on, the rule
        // table expects the undivided 100 and 4.
        EXPECT_FLOAT_EQ(m->quick.aggressiveness, 10.0f);
        EXPECT_FLOAT_EQ(m->quick.density, 2.0f);
    }
}

// The registry's shared layout copy through the levels and overview rows of one visibility walk:
// shown beside the Levels heading only while that heading is listed, double wide, hidden again
// with the next heading, back to the normal width after the first overview heading.
TEST_F(InputCleaningRows, SharedCopyFollowsTheLevelsHeadingAndEndsHidden) {
    Registry r;
    PCopy& copy = *r.set.SharedCopy();
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        // The copy starts out opposite to what is expected, with a width of 50 that no step should
        // leave behind. A hook that did nothing would therefore fail the checks.
        r.Item(ID_OPEN_INPUT2)->SetVisible(listed);
        copy.SetVisible(!listed);
        copy.webWidth = 50;
        bool inside = false;
        for (const WalkStep& step : r.set.WalkRecord()) {
            inside = inside || step.id == ID_OPEN_INPUT2;
            if (!inside) continue;
            // The hooks are called by hand, in recorded order, and just for rows that ask for the
            // visibility walk. This lets the test look at the shared copy between two rows, which
            // a complete UpdateVisibility would not allow.
            if (step.row->hook && (step.row->hookModes & walk_mode_bit(kWalkVisibility)))
                step.row->hook(r.set, *step.item, kWalkVisibility, step.number);
            if (step.id == ID_OPEN_INPUT2) {
                EXPECT_EQ(copy.visible.load(), listed);
                EXPECT_EQ(copy.webWidth, 200);
            } else if (step.id == ID_OPEN_INPUT_ITU1770) {
                // Hiding and narrowing happen at different rows: here the copy is already hidden
                // but still 200 wide, and the width goes back to 100 at a later one.
                EXPECT_FALSE(copy.visible.load());
                EXPECT_EQ(copy.webWidth, 200);
            }
            // The break comes after this row's hook has run, so the final checks below include its
            // effect.
            if (step.id == ID_OPEN_CLIPPER_GEN_2) break;
        }
        EXPECT_FALSE(copy.visible.load());
        EXPECT_EQ(copy.webWidth, 100);
    }
}

// The training switches: either starts the training, both then show it; either stops it again.
TEST_F(InputCleaningRows, EitherTrainingSwitchStartsAndStopsTheTraining) {
    Registry r([](Common& c) { c.settings->dehummer.on = 1; });
    std::atomic<uint8_t>& request = r.engine->settings->dehummer.learningRequest;
    // SetAndNotify followed by ProcessChanges takes the path of a user's change. No store is made,
    // so the engine's request and the other switch must both follow from handling the change.
    sw(r, PARAM_analysis_collect_data).SetAndNotify(true);
    r.set.ProcessChanges();
    EXPECT_EQ(request.load(), 1);
    EXPECT_TRUE(value(r, PARAM_analysis_collect_data_add));
    r.set.UpdateVisibility();
    EXPECT_EQ(text(r, NOSAVEPARAM_devovodi_status), "Training...");
    // The training is stopped with the switch that did not start it, which shows that the two are
    // equal in both directions.
    sw(r, PARAM_analysis_collect_data_add).SetAndNotify(false);
    r.set.ProcessChanges();
    EXPECT_EQ(request.load(), 0);
    EXPECT_FALSE(value(r, PARAM_analysis_collect_data));
    // A load shows the engine's state in both; neither is saved.
    request = 1;
    r.set.LoadFromEngine();
    EXPECT_TRUE(value(r, PARAM_analysis_collect_data));
    EXPECT_TRUE(value(r, PARAM_analysis_collect_data_add));
    EXPECT_FALSE(r.Item(PARAM_analysis_collect_data)->IsSaved());
    EXPECT_FALSE(r.Item(PARAM_analysis_collect_data_add)->IsSaved());
    // Clearing the training data drops the print.
    r.engine->settings->dehummer.printReady = 1;
    r.model.ClearDevovodiTraining(0);
    // Clearing does two things: the print no longer counts as ready, and both restart entries are
    // raised.
    EXPECT_EQ(r.engine->settings->dehummer.printReady.load(), 0);
    EXPECT_EQ(r.engine->settings->dehummer.restart[0].load(), 1);
    EXPECT_EQ(r.engine->settings->dehummer.restart[1].load(), 1);
}

// Every bound item of the section goes into its engine field and comes back from it; the Hear
// switches included. The items a load resets come back false.
TEST_F(InputCleaningRows, EveryBoundItemIsStoredAndLoaded) {
    Registry r;
    const SectionRow* first = kInputCleaningTable.rows;
    const SectionRow* last = first + kInputCleaningTable.count;
    // Holds pointers into the registry's walk record, so that record must stay in place for the
    // rest of the test.
    std::vector<const WalkStep*> bound;
    for (const WalkStep& step : r.set.WalkRecord()) {
        const int32_t id = step.item->id;
        // A row belongs to the section if its address lies within the table. The seven noise gate
        // sliders are picked by id instead, because their rows do not come from that array.
        const bool ours = (step.row >= first && step.row < last) ||
                          (id >= PARAM_NoiseGate_Band1 && id <= PARAM_NoiseGate_Band1 + 6);
        if (!ours || !row_has_engine(*step.row)) continue;
        switch (step.row->cls) {
            case RowClass::Bool:
            case RowClass::Float:
            case RowClass::FloatDb:
            case RowClass::Enum:
            case RowClass::Int: bound.push_back(&step); break;
            default: break;
        }
    }
    // Guards the loops below: if the filter stopped matching, they would run over few or no items
    // and pass without checking anything.
    EXPECT_GE(bound.size(), 140u);
    auto field = [&](const WalkStep& s) { return row_engine_field(*s.row, *r.engine, s.number - 1, s.inner); };
    auto read = [&](const WalkStep& s) -> double {
        void* f = field(s);
        // Fields with a special width need the shared reader. At natural width a Bool is read as
        // one byte, an Enum as a 32-bit integer, and the other classes as float.
        if (s.row->width != FieldWidth::Natural) return read_engine_field(*s.row, f);
        switch (s.row->cls) {
            case RowClass::Bool: return *static_cast<uint8_t*>(f);
            case RowClass::Enum: return *static_cast<int32_t*>(f);
            default: return *static_cast<float*>(f);
        }
    };
    auto item_value = [](Param* p) -> double {
        if (p->typeCode == TYPE_BOOL) return get_current_bool_value(p) ? 1.0 : 0.0;
        // The float getter is asked first, and a result of 0 falls back to the int getter, so an
        // item that reports its value as an integer is still read. A true zero comes out as 0
        // either way.
        const float f = get_current_float_value(p);
        return f != 0.0f ? f : static_cast<double>(get_current_int_value(p));
    };
    // A value the item takes other than its own, through its slider or switch.
    for (const WalkStep* s : bound) roundtrip::change_through_own_interface(s->item);
    r.set.StoreToEngine();
    for (const WalkStep* s : bound) {
        // For these two the engine may rightly differ from the item: a rule can override the
        // display switch at the store, and the limit depends on the gain.
        if (s->item->id == PARAM_itu1770_Display || s->item->id == PARAM_PostAmpLimit) continue;  // their rules
        EXPECT_DOUBLE_EQ(read(*s), item_value(s->item)) << param_id_name(s->item->id);
    }
    // Into the items again from changed engine fields.
    std::vector<double> stored;
    for (const WalkStep* s : bound) roundtrip::change_through_own_interface(s->item);
    r.set.StoreToEngine();
    r.set.LoadFromEngine();  // settles the post amplifier rule on the new values
    // The load may just have switched the limit off while the engine still holds 1. Without this
    // second store that old 1 would be remembered, and the comparison with the fresh registry
    // would fail.
    r.set.StoreToEngine();
    stored.clear();
    for (const WalkStep* s : bound) stored.push_back(read(*s));
    // A fresh registry on the same engine loads them.
    Registry again([&](Common&) {});
    // The registry was built on an engine of its own and is moved to the first one here, so
    // matching values must have come through the load. The items are then looked up by id, because
    // the recorded steps point to the first registry's items.
    again.set.AttachEngine(r.engine.get());
    again.set.LoadFromEngine();
    for (size_t k = 0; k < bound.size(); ++k) {
        const int32_t id = bound[k]->item->id;
        EXPECT_DOUBLE_EQ(item_value(again.Item(id)), stored[k]) << param_id_name(id);
    }
    // The items every load sets back to false.
    for (int32_t id : {PARAM_pnr_new_valid_data_available, PARAM_Dadiruzadud_SpectralHole_Diff,
                       PARAM_Dadiruzadud_SpectralHole_reconstruct_top_nearby,
                       PARAM_Dadiruzadud_SpectralHole_reconstruct_top_part}) {
        // The switch is set to true first, so that finding false afterwards proves a reset by the
        // load and not merely an untouched default.
        sw(r, id).SetValue(true);
        r.set.LoadFromEngine();
        EXPECT_FALSE(value(r, id)) << param_id_name(id);
    }
    EXPECT_FALSE(r.Item(PARAM_Dadiruzadud_SpectralHole_Diff)->IsSaved());
    EXPECT_FALSE(r.Item(PARAM_StereoAzimuth_hear)->IsSaved());
}

// The blocks' records: the spectral hole filler and speech detection read the fields their
// items are bound to.
TEST_F(InputCleaningRows, HoleFillerAndSpeechDetectionReadTheirItems) {
    Registry r;
    r.Float(PARAM_Dadiruzadud_SpectralHole_Threshold)->SetValue(7.5f);
    r.Float(PARAM_Dadiruzadud_SpectralHole_start_at_freq_2)->SetValue(1200.0f);
    sw(r, PARAM_Dadiruzadud_SpectralHole_ShowHistograms).SetValue(true);
    r.Float(PARAM_VoiceDetection_voice_threshold)->SetValue(0.4f);
    sw(r, PARAM_VoiceDetection_On).SetValue(true);
    r.set.StoreToEngine();
    // The fields are read by name here. The round trip above finds each field through the row's
    // own binding, so a row bound to the wrong field could still pass there; this test would
    // notice it.
    const HighInYourFaceSettings& hole = r.engine->settings->spectralHoleFiller;
    EXPECT_FLOAT_EQ(hole.threshold, 7.5f);
    EXPECT_FLOAT_EQ(hole.start_at_freq_2, 1200.0f);
    EXPECT_EQ(hole.show_histograms, 1);
    const VoiceDetectionSettings& voice = r.engine->settings->voiceDetection;
    EXPECT_FLOAT_EQ(voice.voiceThreshold, 0.4f);
    EXPECT_EQ(voice.on, 1);
    // The chain's blocks were built on these records.
    ASSERT_NE(r.engine->chainB, nullptr);
    ASSERT_NE(r.engine->chainB->blocks.voiceDetection, nullptr);
    // Compares addresses, not contents: the block points at the engine's own record, so a stored
    // value reaches it without being copied. The record must therefore keep its place for as long
    // as the chain exists.
    EXPECT_EQ(r.engine->chainB->blocks.voiceDetection->settings, static_cast<void*>(&r.engine->settings->voiceDetection));
}

}  // namespace
