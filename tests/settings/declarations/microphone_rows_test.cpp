// The microphone chain's section: absent without the chain, its place, order, keys and sections,
// the values the builder derives (band thresholds against numpy's float32, captions, display
// scales, floors), the common rules of the walks (status text, training switches, balances,
// scales, floors, the hidden difference switch, band thresholds) and the records pass 4 writes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/noise/pnr.h"
#include "dsp/reverb/dereverb.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_meter.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/microphone_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// The second input's switch that gives the microphone chain its input (declared by the I/O
// section): here on, so that the chain's items can be active.
const SectionRow kInputRows[] = {
    {.cls = RowClass::Bool, .id = PARAM_INPUT2_MODE_ZIVO, .key = "ScI2ZIVO", .name = "Use secondary input for The ZIVO",
     .labels = {"Use for The ZIVO|%s"}, .initValue = 1},
};
const SectionTable kInputTable{"input 2", kInputRows, 1};

struct Registry {
    explicit Registry(const std::function<void(Common&)>& prepare = nullptr, StartupFlags flags = {},
                      bool withInput = true) {
        engine = testsupport::make_test_engine();
        if (prepare) prepare(*engine);
        set.walkChecks = true;
        set.AttachEngine(engine.get());
        set.startup = flags;
        TreeBuilders b;
        if (withInput) b.io = build_section_table<kInputTable>;
        build_parameter_tree(set, b);
    }
    Param* Item(int32_t id) { return set.GetParam(id); }
    PBool* Bool(int32_t id) { return dynamic_cast<PBool*>(set.GetParam(id)); }
    PFloat* Float(int32_t id) { return dynamic_cast<PFloat*>(set.GetParam(id)); }
    AudioSubchainSettings& S() { return *engine->settings; }
    std::string Status() {
        auto* s = dynamic_cast<PString*>(Item(NOSAVEPARAM_devovodi_status_MIC));
        return s ? std::string(s->GetText(0)) : std::string("<none>");
    }
    const SectionSpan* Span() {
        for (const SectionSpan& s : set.Sections())
            if (s.table == &kMicrophoneTable) return &s;
        return nullptr;
    }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

class MicrophoneRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

void set_print(PnrSettings& p, bool learned, bool valid, bool collecting) {
    p.printReady.store(learned ? 1 : 0);
    p.print[0].match.store(valid ? 1 : 0);
    p.learningRequest.store(collecting ? 1 : 0);
}

TEST_F(MicrophoneRows, WithoutTheChainNothingIsDeclaredAndNothingMoves) {
    for (StartupFlags flags : {StartupFlags{.plm = true, .scheduler_available = false},
                               StartupFlags{.vlk = true, .scheduler_available = false}}) {
        SCOPED_TRACE(flags.plm ? "plm" : "vlk");
        // The builder alone: index, cursor and section record stay as they were.
        Model model;
        ParSet& set = *model.GetParSet();
        testsupport::TestEngine engine_owner = testsupport::make_test_engine();
        ModelCommon& engine = *engine_owner;
        set.AttachEngine(&engine);
        set.startup = flags;
        uint32_t index = 7;
        void* cursor = &index;
        ParamNames group;
        make_param_names(group, "Before", nullptr);
        int32_t level = -1;
        build_params_microphone(set, index, cursor, group, level, set.rights, set.inclusion);
        EXPECT_EQ(index, 7u);
        EXPECT_EQ(cursor, &index);
        EXPECT_STREQ(group.Chosen(), "Before");
        EXPECT_TRUE(set.Params().empty());
        EXPECT_EQ(table_item_count(kMicrophoneTable, flags), 0);
        // The whole tree: no identifier of the section, no span for the walks.
        Registry r(nullptr, flags, false);
        EXPECT_EQ(r.Span(), nullptr);
        for (int32_t id : {ID_SUBLEVEL_ZIVO, PARAM_MIC_Virtual_1_balance, NOSAVEPARAM_devovodi_status_MIC,
                           PARAM_NoiseGate_Band7_MIC, PARAM_Dualband_Window_MIC})
            EXPECT_EQ(r.Item(id), nullptr) << id;
        r.set.ProcessChanges();
        r.set.StoreToEngine();
        r.set.UpdateVisibility();
    }
}

TEST_F(MicrophoneRows, FourPartsInOrderWithTheirSectionsKeysAndNames) {
    Registry r;
    const SectionSpan* span = r.Span();
    ASSERT_NE(span, nullptr);
    ASSERT_EQ(span->count, 27u + 34u + 36u + 36u);
    const std::vector<Param*>& list = r.set.Params();
    const int first = r.set.GetIndex(ID_SUBLEVEL_ZIVO);
    ASSERT_GT(first, 0);
    // First and last item of each page group.
    struct End {
        int offset;
        int32_t id;
    };
    for (End e : {End{0, ID_SUBLEVEL_ZIVO}, End{26, ID_OPEN_ZIVO_VIRTUAL_CONSOLE2}, End{27, ID_SUBLEVEL_PNR_MIC},
                  End{60, INPUT_DEVOVODI_OUTPUT_MIC}, End{61, ID_SUBLEVEL_DEREVERB_MIC}, End{96, ID_OPEN_NOISEGATE_OUT3_MIC},
                  End{97, ID_SUBLEVEL_AGC_MIC}, End{132, PARAM_Dualband_Window_MIC}})
        EXPECT_EQ(list[first + e.offset]->id, e.id) << e.offset;
    // The strips, microphone by microphone; the bands, band by band.
    for (int m = 0; m < 2; ++m) {
        const int32_t ids[] = {PARAM_MIC_NAME_0, PARAM_MIC_Virtual_0_on, PARAM_MIC_Virtual_0_balance,
                               PARAM_MIC_Virtual_0_level, PARAM_MIC_Virtual_0_OUTPUT, PARAM_MIC_Virtual_0_OUTPUT_TOP};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(list[first + 11 + 6 * m + i]->id, ids[i] + m) << m << " " << i;
    }
    for (int b = 1; b <= 7; ++b) {
        const int at = r.set.GetIndex(ID_OPEN_NOISEGATELEVELBAND_MIC) + 1 + 3 * (b - 1);
        EXPECT_EQ(list[at]->id, 5387 + b);
        EXPECT_EQ(list[at + 1]->id, 13995 + b);
        EXPECT_EQ(list[at + 2]->id, 11304 + b);
    }
    struct Named {
        int32_t id;
        const char* key;
        const char* name;
        const char* section;
    };
    for (Named n : {Named{PARAM_MIC_Virtual_0_on, "MicEna01", "Mic 1 enabled", "Microphone"},
                    Named{PARAM_MIC_Virtual_0_balance, "MicBal01", "Balance", "Microphone"},
                    Named{PARAM_MIC_Virtual_0_level, "MicLvl01", "Mic 1 level", "Microphone"},
                    Named{PARAM_MIC_Virtual_1_on, "MicEna02", "Mic 2 enabled", "Microphone"},
                    Named{PARAM_MIC_Virtual_1_balance, "MicBal02", "Balance", "Microphone"},
                    Named{PARAM_MIC_Virtual_1_level, "MicLvl02", "Mic 2 level", "Microphone"},
                    Named{PARAM_pnr_diff_MIC, "bPnDiff", "Differenec", "Microphone - Devovodi"},
                    Named{PARAM_DeReverb_reverb_6dBfade_ms_MIC, "bDerMDrp", "Reverb 6 dB drop speed",
                          "Microphone - DeReverb"},
                    Named{PARAM_NoiseGate_Band7_MIC, "bNoisLv7", "Relative noise gate level - Band 7",
                          "Microphone - Noise gate"},
                    Named{PARAM_AGC2_downspeed_MIC, "bSi2Dwn", "Attack (time to drop 86%% in ms)", "Microphone - AGC"}}) {
        Param* p = r.Item(n.id);
        ASSERT_NE(p, nullptr) << n.id;
        EXPECT_STREQ(p->GetKey(), n.key);
        EXPECT_STREQ(p->GetLongNames()->Chosen(), n.name);
        EXPECT_STREQ(p->GetAltName(), n.section);
        EXPECT_TRUE(p->IsSaved()) << n.id;
    }
    // The top page keeps the section the builder before it left; the band label's caption is
    // its frequency.
    EXPECT_STREQ(r.Item(ID_SUBLEVEL_ZIVO)->GetAltNames()->Chosen(), list[first - 1]->GetAltNames()->Chosen());
    EXPECT_STRNE(r.Item(ID_SUBLEVEL_ZIVO)->GetAltNames()->Chosen(), "Microphone");
    // Neither the status text, the training switches nor the Hear and AGC difference switches
    // are saved; the status text is in no scope.
    for (int32_t id : {NOSAVEPARAM_devovodi_status_MIC, PARAM_analysis_collect_data_MIC,
                       PARAM_analysis_collect_data_add_MIC, PARAM_pnr_hear_MIC, PARAM_DualbandDiff_MIC})
        EXPECT_FALSE(r.Item(id)->IsSaved()) << id;
    EXPECT_FALSE(r.Item(NOSAVEPARAM_devovodi_status_MIC)->IsIncluded(0));
    EXPECT_FALSE(r.Item(PARAM_DualbandDiff_MIC)->visible.load());
}

// numpy's float32 of max(0.1, 327.68 x level x band x 0.125), in that order.
std::vector<double> numpy_thresholds(const std::vector<std::pair<float, float>>& cases) {
    std::ostringstream py;
    py.precision(9);
    py << "import numpy as np\nf=np.float32\n";
    for (auto [level, band] : cases)
        py << "print(repr(float(max(f(0.1), f(327.68)*f(" << level << ")*f(" << band << ")*f(0.125)))))\n";
    return testsupport::python_numbers(py.str());
}

TEST_F(MicrophoneRows, BuildTimeThresholdsCaptionsScalesAndFloors) {
    struct Case {
        float level, band;
    };
    const std::vector<std::pair<float, float>> cases = {{0.01f, 1.0f}, {0.001f, 1.0f}, {0.0f, 1.0f}, {7.3f, 0.37f}};
    const std::vector<double> expected = numpy_thresholds(cases);
    ASSERT_EQ(expected.size(), cases.size());
    EXPECT_EQ(expected[0], static_cast<double>(0.4096f));
    EXPECT_EQ(expected[1], static_cast<double>(0.1f));
    for (size_t i = 0; i < cases.size(); ++i) {
        Registry r([&](Common& c) {
            Multiband2Settings& g = c.settings->micNoiseGate;
            g.noise_level = cases[i].first;
            for (int b = 1; b <= 7; ++b) g.noise_band[b] = cases[i].second;
            for (float& t : g.max_volume) t = -1.0f;
            g.band_label_hz[1] = 999.6f;
            g.band_label_hz[2] = 999.4f;
            g.band_label_hz[3] = 999.5f;
            // The AGC's times below their floors; thresholds below the levels they may not undercut.
            c.settings->micAgcBand.downspeed = 0.0f;
            c.settings->micAgcBand.upspeed = 0.001f;
            c.settings->micAgc.sudden_jump_minimum_detection_threshold = 6.0f;
            c.settings->micAgc.sudden_jump_full_detection_threshold = 2.0f;
            c.settings->micAgc.gate_threshold_hard = 5000.0f;
            c.settings->micAgcBand.gate = 1000.0f;
        });
        for (int b = 1; b <= 7; ++b)
            EXPECT_EQ(static_cast<double>(r.S().micNoiseGate.max_volume[b]), expected[i]) << i << " band " << b;
        EXPECT_EQ(r.S().micNoiseGate.max_volume[0], -1.0f) << "entry 0 is not a band";
        EXPECT_EQ(r.Float(PARAM_NoiseGate_Band3_MIC)->displayScale.load(), cases[i].first);
        if (i > 0) continue;
        const char* captions[] = {"1000 Hz", "999 Hz", "1000 Hz"};
        for (int b = 1; b <= 3; ++b) {
            EXPECT_STREQ(r.Item(PARAM_NoiseGate_Label_Band1_MIC + b - 1)->GetCaption(0, 0), captions[b - 1]) << b;
            auto* meter = dynamic_cast<PDisplayTwo*>(r.Item(PARAM_NoiseGate_OutBar_Band1_MIC + b - 1));
            ASSERT_NE(meter, nullptr);
            EXPECT_EQ(meter->UnitText(), captions[b - 1]) << b;
        }
        EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_attackSpeedThreshold_MIC)->displayScale.load(), 2500000.0f);
        EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_releaseSpeedThreshold_MIC)->displayScale.load(), 700000.0f);
        EXPECT_EQ(r.Float(PARAM_AGC2_sudden_jump_full_detection_threshold_MIC)->GetValue(kValueCurrent), 6.0f);
        EXPECT_EQ(r.Float(PARAM_AGC2_gate_MIC)->GetValue(kValueCurrent), 5000.0f);
    }
}

// The dehummer's status and training switches over (switch, collecting, learned, valid, continuous).
TEST_F(MicrophoneRows, DehummerStatusAndTrainingSwitchesFollowTheEngine) {
    struct Case {
        bool on, collecting, learned, valid, continuous;
        const char* status;
        bool usable;
    };
    const char* ask = "No filter data, please train based on silence with ONLY the disturbing tones present.";
    for (Case c : {Case{false, true, true, true, false, "Off.", false},
                   Case{true, true, true, true, false, "Training...", false},
                   Case{true, false, true, false, false, ask, false},
                   Case{true, false, false, true, false, ask, false},
                   Case{true, false, true, true, false, "Filtering based on previous training.", true},
                   Case{true, false, true, true, true, "Filtering based on continuous learning.", true}}) {
        SCOPED_TRACE(c.status + std::string(c.on ? " on" : " off") + (c.valid ? " valid" : ""));
        Registry r([&](Common& e) {
            e.settings->micDehummer.on = c.on;
            e.settings->micDehummer.continuousLearning = c.continuous;
            e.engineSettings.guiEnableHearAndDifference = 1;
            set_print(e.settings->micDehummer, c.learned, c.valid, c.collecting);
        });
        // Built with a ready dehummer, the status reads the engine's continuous-learning value.
        EXPECT_EQ(r.Status(), c.status);
        r.set.UpdateVisibility();
        EXPECT_EQ(r.Status(), c.status);
        if (!c.on) continue;
        // Exactly one training switch is offered: the plain one without a usable print.
        // (Available: visible and enabled; a pass-3 condition sets the shown-as-in-force flag.)
        for (auto [id, offered] : {std::pair{PARAM_analysis_collect_data_MIC, !c.usable},
                                   std::pair{PARAM_analysis_collect_data_add_MIC, c.usable}}) {
            EXPECT_EQ(r.Item(id)->active.load(), offered) << id;
            EXPECT_EQ(r.Item(id)->visible.load(), offered) << id;
        }
        for (int32_t id : {PARAM_pnr_diff_MIC, PARAM_pnr_min_multiplier_MIC, PARAM_pnr_avg_multiplier_MIC,
                           PARAM_pnr_sigma_multiplier_MIC, PARAM_pnr_sigma_steepness_MIC, INPUT_DEVOVODI_INPUT_MIC})
            EXPECT_EQ(r.Item(id)->enabled.load(), c.usable) << id;
        EXPECT_EQ(r.Item(PARAM_PNR_RESET_MIC)->enabled.load(), c.learned);
    }
}

TEST_F(MicrophoneRows, BothTrainingSwitchesChangedInOneCycleTheAddingOneWins) {
    for (bool adding : {false, true}) {
        Registry r([](Common& e) { e.settings->micDehummer.on = 1; });
        PBool* plain = r.Bool(PARAM_analysis_collect_data_MIC);
        PBool* add = r.Bool(PARAM_analysis_collect_data_add_MIC);
        ASSERT_TRUE(plain && add);
        // The plain switch goes to the other value, the adding one ends where the test wants it
        // after a change.
        plain->SetAndNotify(!adding);
        add->SetAndNotify(!adding);
        add->SetAndNotify(adding);
        r.set.ProcessChanges();
        EXPECT_EQ(r.S().micDehummer.learningRequest.load(), adding ? 1 : 0);
        EXPECT_EQ(plain->GetValue(kValueCurrent), adding);
        EXPECT_EQ(add->GetValue(kValueCurrent), adding);
        // One switch alone hands its own value over.
        plain->SetAndNotify(!adding);
        r.set.ProcessChanges();
        EXPECT_EQ(r.S().micDehummer.learningRequest.load(), adding ? 0 : 1);
        EXPECT_EQ(add->GetValue(kValueCurrent), !adding);
        // Pass 4 leaves the engine's flag to the engine (a training that ended stays ended).
        r.S().micDehummer.learningRequest.store(0);
        r.set.StoreToEngine();
        EXPECT_EQ(r.S().micDehummer.learningRequest.load(), 0);
    }
}

TEST_F(MicrophoneRows, ConsoleBalancesScalesFloorsAndTheHiddenDifference) {
    Registry r;
    auto* selection = dynamic_cast<PEnum*>(r.Item(PARAM_ZIVO_InputSelection));
    ASSERT_NE(selection, nullptr);
    for (int32_t mode : {3, 0, 1, 2, 3}) {
        selection->SetAndNotify(mode);
        r.set.UpdateVisibility();
        for (int32_t id : {PARAM_MIC_Virtual_0_balance, PARAM_MIC_Virtual_1_balance})
            EXPECT_EQ(r.Item(id)->active.load(), mode == 3) << mode << " " << id;
    }
    // The top dB scale is open while a microphone is on.
    for (auto [m0, m1] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        r.Bool(PARAM_MIC_Virtual_0_on)->SetAndNotify(m0);
        r.Bool(PARAM_MIC_Virtual_1_on)->SetAndNotify(m1);
        r.set.UpdateVisibility();
        EXPECT_EQ(r.Item(PARAM_MIC_DBS_TOP)->active.load(), m0 || m1) << m0 << m1;
        EXPECT_EQ(r.Item(PARAM_MIC_Virtual_1_level)->enabled.load(), m1);
    }
    // The gate level is raised to the freeze level when below it, left when equal.
    PFloat* hard = r.Float(PARAM_AGC2_gate_threshold_hard_MIC);
    PFloat* gate = r.Float(PARAM_AGC2_gate_MIC);
    ASSERT_TRUE(hard->SetValue(3000.0f));
    ASSERT_TRUE(gate->SetValue(3000.0f));
    gate->TakeChanged(30);
    r.set.UpdateVisibility();
    EXPECT_EQ(gate->GetValue(kValueCurrent), 3000.0f);
    EXPECT_FALSE(gate->TakeChanged(30)) << "an equal gate level is left untouched";
    ASSERT_TRUE(gate->SetValue(2000.0f));
    r.set.ProcessChanges();
    EXPECT_EQ(gate->GetValue(kValueCurrent), 3000.0f);
    // Display scales follow the times in every walk.
    ASSERT_TRUE(r.Float(PARAM_AGC2_downspeed_MIC)->SetValue(0.03f));
    r.set.UpdateVisibility();
    EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_attackSpeedThreshold_MIC)->displayScale.load(), 250000.0f);
    // The AGC's difference switch stays hidden and unsaved whatever is done to it.
    Param* diff = r.Item(PARAM_DualbandDiff_MIC);
    diff->SetVisible(true);
    diff->SetSaved(true);
    r.engine->engineSettings.guiEnableHearAndDifference = 1;
    r.set.ApplyUserRights();
    EXPECT_FALSE(diff->visible.load());
    EXPECT_FALSE(diff->IsSaved());
}

TEST_F(MicrophoneRows, PassFourWritesTheRecordsTheChainBlocksHold) {
    Registry r;
    ProcessingChain chain;
    chain.Create(nullptr, 0, 0, r.engine->settings, nullptr, nullptr);
    AudioSubchainSettings& s = r.S();
    ASSERT_NE(chain.blocks.micPnr, nullptr);
    EXPECT_EQ(chain.blocks.micPnr->settings, &s.micDehummer);
    EXPECT_EQ(chain.blocks.micDeReverb->settings, &s.micDeReverb);
    EXPECT_EQ(chain.blocks.micGate->settings, static_cast<void*>(&s.micNoiseGate));
    EXPECT_EQ(chain.blocks.micCompressor->settings, &s.micAgc);
    EXPECT_EQ(s.micAgc.band, &s.micAgcBand);
    // Every bound field lies in one of the chain's microphone records.
    const auto inside = [](const void* p, const void* record, size_t size) {
        return p >= record && static_cast<const char*>(p) < static_cast<const char*>(record) + size;
    };
    const SectionSpan* span = r.Span();
    ASSERT_NE(span, nullptr);
    int bound = 0;
    for (uint32_t i = span->first; i < span->first + span->count; ++i) {
        const WalkStep& step = r.set.WalkRecord()[i];
        if (!row_has_engine(*step.row) || step.row->cls == RowClass::DisplayTwo) continue;
        const void* f = row_engine_field(*step.row, *r.engine, step.number - 1, step.inner);
        ++bound;
        EXPECT_TRUE(inside(f, &s.micMixer, sizeof s.micMixer) || inside(f, &s.micDehummer, sizeof s.micDehummer) ||
                    inside(f, &s.micDeReverb, sizeof s.micDeReverb) ||
                    inside(f, &s.micNoiseGate, sizeof s.micNoiseGate) || inside(f, &s.micAgc, sizeof s.micAgc) ||
                    inside(f, &s.micAgcBand, sizeof s.micAgcBand))
            << param_id_name(step.id);
    }
    // Console 2 + 2 x 3, dehummer 11, DeReverb 3, noise gate 3 + 7, AGC 16.
    EXPECT_EQ(bound, 8 + 11 + 3 + 10 + 16);
    // Values reach the blocks' records; the gate's record is published with a new count.
    const uint32_t gateCount = s.micNoiseGate.sequence.Count();
    ASSERT_TRUE(r.Bool(PARAM_MIC_Virtual_1_on)->SetAndNotify(false));
    ASSERT_TRUE(r.Float(PARAM_MIC_Virtual_0_balance)->SetValue(-0.5f));
    ASSERT_TRUE(r.Float(PARAM_NoiseLevel_MIC)->SetValue(2.0f));
    ASSERT_TRUE(r.Float(PARAM_NoiseGate_Band2_MIC)->SetValue(0.5f));
    ASSERT_TRUE(r.Bool(PARAM_DualbandEnabled_MIC)->SetAndNotify(!compressor_fields::on(s.micAgcBand)));
    const bool agcOn = r.Bool(PARAM_DualbandEnabled_MIC)->GetValue(kValueCurrent);
    ASSERT_TRUE(r.Float(PARAM_AGC2_downspeed_MIC)->SetValue(123.0f));
    ASSERT_TRUE(r.Float(PARAM_pnr_sigma_multiplier_MIC)->SetValue(4.0f));
    r.set.StoreToEngine();
    EXPECT_EQ(s.micMixer.enable[1], 0);
    EXPECT_EQ(s.micMixer.pan[0], -0.5f);
    EXPECT_EQ(chain.blocks.micPnr->settings->sigmaMultiplier, 4.0f);
    EXPECT_EQ(s.micAgcBand.downspeed, 123.0f);
    EXPECT_EQ(compressor_fields::on(s.micAgcBand), agcOn);
    EXPECT_EQ(s.micNoiseGate.noise_level, 2.0f);
    EXPECT_EQ(s.micNoiseGate.max_volume[2], noise_gate_band_threshold(2.0f, 0.5f));
    const uint32_t after = s.micNoiseGate.sequence.Count();
    EXPECT_EQ(after % 2, 0u);
    EXPECT_GT(after, gateCount);
    chain.Destroy();
}

TEST_F(MicrophoneRows, ClearTrainingDataRestartsLearning) {
    Registry r([](Common& e) { set_print(e.settings->micDehummer, true, true, false); });
    PnrSettings& p = r.S().micDehummer;
    r.model.ClearMicDevovodiTraining(0);
    EXPECT_EQ(p.printReady.load(), 0);
    EXPECT_EQ(p.restart[0].load(), 1);
    EXPECT_EQ(p.restart[1].load(), 1);
}

}  // namespace
