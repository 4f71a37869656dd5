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
#include "dsp/multiband/multiband_section.h"
#include "dsp/noise/pnr.h"
#include "dsp/reverb/dereverb.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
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
// The table has external use only as a template argument: build_section_table is instantiated on
// this very object, so it has to be a namespace-scope constant and cannot be built inside the
// Registry constructor. The trailing 1 is the number of rows and has to grow with kInputRows.
const SectionTable kInputTable{"input 2", kInputRows, 1};

// A complete parameter tree over its own test engine, built in the constructor and ready for the
// walks. Tests change items through the typed getters, run a walk of the set and read the outcome
// either from the items or, through S(), from the engine's settings. Nothing is shared between two
// instances, so a test may build one per case.
struct Registry {
    // The prepare function runs on the engine before the set is attached and the tree is built, so
    // the values it writes are what the builder sees. That is how the build-time tests feed in
    // thresholds, times and captions; a change made after construction only shows once a walk has
    // run. Passing withInput as false leaves out the input section.
    explicit Registry(const std::function<void(Common&)>& prepare = nullptr, StartupFlags flags = {},
                      bool withInput = true) {
        // The order of the next steps matters: the engine must exist before it is prepared and
        // attached, and the startup flags must be set before the tree is built, because they
        // decide whether the microphone section is declared at all.
        engine = testsupport::make_test_engine();
        if (prepare) prepare(*engine);
        set.walkChecks = true;
        set.AttachEngine(engine.get());
        set.startup = flags;
        TreeBuilders b;
        // Fills the I/O builder's place with the one-row table, so that the switch the microphone
        // chain depends on exists without the real I/O section.
        if (withInput) b.io = build_section_table<kInputTable>;
        build_parameter_tree(set, b);
    }
    // Gives null for an identifier the tree did not declare; the test for the absent chain relies
    // on that.
    Param* Item(int32_t id) { return set.GetParam(id); }
    // The typed getters give null both for an undeclared identifier and for an item of another
    // class. Many checks below call straight through the result, so an identifier passed here must
    // be declared with exactly this type.
    PBool* Bool(int32_t id) { return dynamic_cast<PBool*>(set.GetParam(id)); }
    PFloat* Float(int32_t id) { return dynamic_cast<PFloat*>(set.GetParam(id)); }
    AudioSubchainSettings& S() { return *engine->settings; }
    // The status item is a string parameter. When it is missing or of another class, the
    // placeholder text makes a comparison fail with a readable message instead of dereferencing
    // null.
    std::string Status() {
        auto* s = dynamic_cast<PString*>(Item(NOSAVEPARAM_devovodi_status_MIC));
        return s ? std::string(s->GetText(0)) : std::string("<none>");
    }
    // Finds the section by the address of its table, not by a name or an identifier, and gives
    // null when the builder left the section out. The span's first and count then index the set's
    // walk records, as the test of the bound fields uses them.
    const SectionSpan* Span() {
        for (const SectionSpan& s : set.Sections())
            if (s.table == &kMicrophoneTable) return &s;
        return nullptr;
    }
    // Member order is part of the design: the engine is declared before the model, so it is
    // destroyed after it, and the set that was attached to the engine is gone before the engine
    // is. The reference to the set comes last because it is taken from the finished model.
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

// Processor detection and the FFT tables are set up once for the whole suite and released after
// its last test, so single tests can create engines and a processing chain without doing so
// themselves. A test in this file that needs either must therefore use this fixture.
class MicrophoneRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// Puts the dehummer into a chosen training state by writing the engine's atomics directly, with no
// training run. Only entry 0 of the prints gets its match flag. A print counts as usable in the
// tests below when it is both learned and valid, while collecting stands for a training in
// progress.
void set_print(PnrSettings& p, bool learned, bool valid, bool collecting) {
    p.printReady.store(learned ? 1 : 0);
    p.print[0].match.store(valid ? 1 : 0);
    p.learningRequest.store(collecting ? 1 : 0);
}

// Checks the absence twice: first the microphone builder alone, called with marked arguments that
// must come back unchanged, then a whole tree in which the section's identifiers must be unknown.
TEST_F(MicrophoneRows, WithoutTheChainNothingIsDeclaredAndNothingMoves) {
    // Either of the two flags, plm or vlk, is enough to leave the chain out, so each is tried by
    // itself.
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
        // Index 7, the cursor pointing at the local index and the group name "Before" are markers.
        // A builder that declared even one item or opened a group would be expected to move at
        // least one of them.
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
        // The count computed from the table must agree with what the builder did: with these flags
        // it is 0 too, so code that sizes or numbers by the count stays in step with the declared
        // items.
        EXPECT_EQ(table_item_count(kMicrophoneTable, flags), 0);
        // The whole tree: no identifier of the section, no span for the walks.
        Registry r(nullptr, flags, false);
        EXPECT_EQ(r.Span(), nullptr);
        for (int32_t id : {ID_SUBLEVEL_ZIVO, PARAM_MIC_Virtual_1_balance, NOSAVEPARAM_devovodi_status_MIC,
                           PARAM_NoiseGate_Band7_MIC, PARAM_Dualband_Window_MIC})
            EXPECT_EQ(r.Item(id), nullptr) << id;
        // All three walks have to run through a tree without this section. There is nothing to
        // compare afterwards; the check is that they finish with no items to look up.
        r.set.ProcessChanges();
        r.set.StoreToEngine();
        r.set.UpdateVisibility();
    }
}

// Pins down the layout of the section: how many items each part has, where the parts begin, how
// items repeat per microphone and per band, and the keys and section names under which values are
// saved. Changing a key or section here means that stored settings are no longer found under their
// old name.
TEST_F(MicrophoneRows, FourPartsInOrderWithTheirSectionsKeysAndNames) {
    Registry r;
    const SectionSpan* span = r.Span();
    ASSERT_NE(span, nullptr);
    // The four parts add up to 133 items. Their first offsets follow by adding: 0, then 27, then
    // 27 + 34 = 61, then 61 + 36 = 97, and the last item lies at 132. The list of ends below uses
    // these same numbers, so a row added to one part shifts all offsets after it.
    ASSERT_EQ(span->count, 27u + 34u + 36u + 36u);
    const std::vector<Param*>& list = r.set.Params();
    const int first = r.set.GetIndex(ID_SUBLEVEL_ZIVO);
    // An index above 0 is required, not just a valid one, because a later check reads the item
    // just before the section.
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
        // The strips start at offset 11 and take six items each, so the second microphone's enable
        // switch is at 11 + 6 + 1 = 18. Adding m to the identifier works because the two
        // microphones have consecutive identifiers for each kind of item.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(list[first + 11 + 6 * m + i]->id, ids[i] + m) << m << " " << i;
    }
    for (int b = 1; b <= 7; ++b) {
        // Each band has three items after the page's opening item. Band 1 takes places 1 to 3
        // behind it and band 7 places 19 to 21.
        const int at = r.set.GetIndex(ID_OPEN_NOISEGATELEVELBAND_MIC) + 1 + 3 * (b - 1);
        // The three identifiers of a band are written as base plus band number, with the band
        // counted from 1: band 1 starts with 5388 and band 7 with 5394. Spelling the numbers out
        // catches a renumbering that would slip through if the names were used on both sides.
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
    // Both balances share the display name "Balance", so the key is what tells the two microphones
    // apart. The keys count microphones from 01, although the identifiers' names count them from
    // 0.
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
    // Lets numpy work out the expected values independently of the C++ code. Nine significant
    // digits are enough to bring a float back exactly, and each factor is wrapped in float32 so
    // that the products round after every step as they do in single precision.
    std::ostringstream py;
    py.precision(9);
    py << "import numpy as np\nf=np.float32\n";
    for (auto [level, band] : cases)
        py << "print(repr(float(max(f(0.1), f(327.68)*f(" << level << ")*f(" << band << ")*f(0.125)))))\n";
    // One number is printed per case, so the result keeps the order of the cases. The caller
    // compares the sizes first, which catches a script that stopped early.
    return testsupport::python_numbers(py.str());
}

// Covers values that exist as soon as the tree is built, before any walk: the band thresholds
// written to the engine, the captions, the display scales and the values raised to their floors.
TEST_F(MicrophoneRows, BuildTimeThresholdsCaptionsScalesAndFloors) {
    struct Case {
        float level, band;
    };
    // The first case gives 327.68 x 0.01 x 1 x 0.125 = 0.4096, above the floor. The second gives
    // 0.04096 and the third 0, so both end at 0.1. The last, about 110.6, has factors that are
    // inexact in binary and so shows a different order of multiplication or a calculation in
    // double.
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
            // A value the formula cannot produce, since its result is at least 0.1. Afterwards
            // every band entry must have been overwritten, while entry 0 must still hold -1.
            for (float& t : g.max_volume) t = -1.0f;
            // Three frequencies around a rounding edge: 999.6 and 999.5 become "1000 Hz" and 999.4
            // becomes "999 Hz". A caption that merely cut off the decimals would show 999 for all
            // three.
            g.band_label_hz[1] = 999.6f;
            g.band_label_hz[2] = 999.4f;
            g.band_label_hz[3] = 999.5f;
            // The AGC's times below their floors; thresholds below the levels they may not undercut.
            c.settings->micAgcBand.downspeed = 0.0f;
            c.settings->micAgcBand.upspeed = 0.001f;
            // Two pairs in which the second value starts below the first: 2 under 6 and 1000 under
            // 5000. The builder has to raise the lower one, which the checks at the end of the
            // loop read back as 6 and 5000.
            c.settings->micAgc.sudden_jump_minimum_detection_threshold = 6.0f;
            c.settings->micAgc.sudden_jump_full_detection_threshold = 2.0f;
            c.settings->micAgc.gate_threshold_hard = 5000.0f;
            c.settings->micAgcBand.gate = 1000.0f;
        });
        // Widening a float to double is exact, so this compares the single precision results bit
        // for bit, with no tolerance.
        for (int b = 1; b <= 7; ++b)
            EXPECT_EQ(static_cast<double>(r.S().micNoiseGate.max_volume[b]), expected[i]) << i << " band " << b;
        EXPECT_EQ(r.S().micNoiseGate.max_volume[0], -1.0f) << "entry 0 is not a band";
        // The band items store a factor relative to the common noise level, so their display scale
        // is that level: 0.01 in the first case, 7.3 in the last.
        EXPECT_EQ(r.Float(PARAM_NoiseGate_Band3_MIC)->displayScale.load(), cases[i].first);
        // The captions, meters and AGC values come from settings that are the same in each case,
        // so checking them once is enough.
        if (i > 0) continue;
        const char* captions[] = {"1000 Hz", "999 Hz", "1000 Hz"};
        for (int b = 1; b <= 3; ++b) {
            EXPECT_STREQ(r.Item(PARAM_NoiseGate_Label_Band1_MIC + b - 1)->GetCaption(0, 0), captions[b - 1]) << b;
            auto* meter = dynamic_cast<PDisplayTwo*>(r.Item(PARAM_NoiseGate_OutBar_Band1_MIC + b - 1));
            ASSERT_NE(meter, nullptr);
            EXPECT_EQ(meter->UnitText(), captions[b - 1]) << b;
        }
        // The attack time was set to 0, which could not be divided by. This scale and the 250000
        // expected for a time of 0.03 in the console test both fit 7500 / max(time, 0.003): 7500 /
        // 0.003 = 2500000.
        EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_attackSpeedThreshold_MIC)->displayScale.load(), 2500000.0f);
        EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_releaseSpeedThreshold_MIC)->displayScale.load(), 700000.0f);
        EXPECT_EQ(r.Float(PARAM_AGC2_sudden_jump_full_detection_threshold_MIC)->GetValue(kValueCurrent), 6.0f);
        EXPECT_EQ(r.Float(PARAM_AGC2_gate_MIC)->GetValue(kValueCurrent), 5000.0f);
    }
}

// The dehummer's status and training switches over (switch, collecting, learned, valid, continuous).
TEST_F(MicrophoneRows, DehummerStatusAndTrainingSwitchesFollowTheEngine) {
    // The field usable is the expected outcome, not an input: it is true only where the dehummer
    // is on, not collecting, and has a print that is both learned and valid.
    struct Case {
        bool on, collecting, learned, valid, continuous;
        const char* status;
        bool usable;
    };
    const char* ask = "No filter data, please train based on silence with ONLY the disturbing tones present.";
    // The cases follow the order in which the states win. Off beats everything, even a running
    // training; training beats a finished print; then a missing half of the print, either learned
    // or valid, asks for training. Only with both halves does the continuous setting choose
    // between the two filtering texts.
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
        // When the dehummer is off only the text is checked; the expectations below hold for a
        // dehummer that is on.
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
        // The reset follows learned alone, unlike the filter items above it. In the third case a
        // print was learned but is not valid: nothing can be filtered, yet the reset is enabled so
        // the print can be thrown away.
        EXPECT_EQ(r.Item(PARAM_PNR_RESET_MIC)->enabled.load(), c.learned);
    }
}

// Two switches control one learning request in the engine. The test sets them to opposite values
// in a single change cycle, for both outcomes, and then checks that the request and both switches
// agree.
TEST_F(MicrophoneRows, BothTrainingSwitchesChangedInOneCycleTheAddingOneWins) {
    for (bool adding : {false, true}) {
        Registry r([](Common& e) { e.settings->micDehummer.on = 1; });
        PBool* plain = r.Bool(PARAM_analysis_collect_data_MIC);
        PBool* add = r.Bool(PARAM_analysis_collect_data_add_MIC);
        ASSERT_TRUE(plain && add);
        // The plain switch goes to the other value, the adding one ends where the test wants it
        // after a change.
        plain->SetAndNotify(!adding);
        // The detour over the opposite value makes the final call a real change. Without it,
        // setting the adding switch to false could be no change at all, since it may already be
        // false, and the plain switch would then be the only one reported.
        add->SetAndNotify(!adding);
        add->SetAndNotify(adding);
        r.set.ProcessChanges();
        EXPECT_EQ(r.S().micDehummer.learningRequest.load(), adding ? 1 : 0);
        EXPECT_EQ(plain->GetValue(kValueCurrent), adding);
        EXPECT_EQ(add->GetValue(kValueCurrent), adding);
        // One switch alone hands its own value over.
        plain->SetAndNotify(!adding);
        // Only the plain switch has changed since the last cycle, so its value goes to the engine
        // and the adding switch follows it. With adding true, for example, the request goes from 1
        // back to 0.
        r.set.ProcessChanges();
        EXPECT_EQ(r.S().micDehummer.learningRequest.load(), adding ? 0 : 1);
        EXPECT_EQ(add->GetValue(kValueCurrent), !adding);
        // Pass 4 leaves the engine's flag to the engine (a training that ended stays ended).
        r.S().micDehummer.learningRequest.store(0);
        r.set.StoreToEngine();
        EXPECT_EQ(r.S().micDehummer.learningRequest.load(), 0);
    }
}

// Walks through the rules that link items on the console and AGC pages. The steps share one tree
// and build on each other, so the values set in one step are still in force in the next.
TEST_F(MicrophoneRows, ConsoleBalancesScalesFloorsAndTheHiddenDifference) {
    Registry r;
    auto* selection = dynamic_cast<PEnum*>(r.Item(PARAM_ZIVO_InputSelection));
    ASSERT_NE(selection, nullptr);
    // Starts and ends with mode 3, the one mode that opens the balances, so both leaving it and
    // coming back to it are seen. The other modes in between must each keep the balances closed.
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
    // Clears the change mark the two settings above left behind. Otherwise the later check could
    // not tell those changes from a write by the floor rule.
    gate->TakeChanged(30);
    r.set.UpdateVisibility();
    EXPECT_EQ(gate->GetValue(kValueCurrent), 3000.0f);
    EXPECT_FALSE(gate->TakeChanged(30)) << "an equal gate level is left untouched";
    ASSERT_TRUE(gate->SetValue(2000.0f));
    // The floor rule is expected in the change walk too, not only in the visibility walk used just
    // before: 2000 lies under the freeze level of 3000 and is raised within this one call.
    r.set.ProcessChanges();
    EXPECT_EQ(gate->GetValue(kValueCurrent), 3000.0f);
    // Display scales follow the times in every walk.
    ASSERT_TRUE(r.Float(PARAM_AGC2_downspeed_MIC)->SetValue(0.03f));
    r.set.UpdateVisibility();
    EXPECT_FLOAT_EQ(r.Float(PARAM_AGC2_attackSpeedThreshold_MIC)->displayScale.load(), 250000.0f);
    // The AGC's difference switch stays hidden and unsaved whatever is done to it.
    Param* diff = r.Item(PARAM_DualbandDiff_MIC);
    // Tries to open the item from every side: visible, saved, and with the engine's setting for
    // Hear and difference switches turned on. Applying the user rights must bring both flags back
    // to false.
    diff->SetVisible(true);
    diff->SetSaved(true);
    r.engine->engineSettings.guiEnableHearAndDifference = 1;
    r.set.ApplyUserRights();
    EXPECT_FALSE(diff->visible.load());
    EXPECT_FALSE(diff->IsSaved());
}

ORLAVEX_LABELS("threads");
// The blocks of the chain hold pointers into the same settings the items are stored to, so a value
// written by pass 4 reaches them without a further copy. The test proves this in three steps: the
// pointers match, each bound item points into a microphone record, and stored values arrive.
TEST_F(MicrophoneRows, PassFourWritesTheRecordsTheChainBlocksHold) {
    Registry r;
    ProcessingChain chain;
    // The chain is created on the registry's own settings. They must outlive it, which the order
    // of the two locals and the Destroy call at the end of the test ensure.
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
        // The displays read engine records of their own (meters, the chain's spectrum records).
        if (!row_has_engine(*step.row) || step.row->cls == RowClass::DisplayTwo || step.row->cls == RowClass::Spectrum)
            continue;
        // The walk step counts repeated items from 1 while the field lookup counts from 0, hence
        // the subtraction. Dropping it would look up the neighbouring band or microphone, which
        // could still lie in the same record and pass the check below.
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
    // Storing the opposite of the current state guarantees a change whatever the default is. The
    // value is read back from the item so the later comparison does not repeat that assumption.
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
    // The threshold is derived from two items, the common level and the band's factor, and must be
    // recalculated when they are stored. By the formula tested above this is 327.68 x 2 x 0.5 x
    // 0.125 = 40.96. Index 2 is band 2, since entry 0 is not a band.
    EXPECT_EQ(s.micNoiseGate.max_volume[2], noise_gate_band_threshold(2.0f, 0.5f));
    const uint32_t after = s.micNoiseGate.sequence.Count();
    // The count is raised around a write, so an odd number would mean a record still being
    // written. An even and higher number shows that the new values were published completely.
    EXPECT_EQ(after % 2, 0u);
    EXPECT_GT(after, gateCount);
    chain.Destroy();
}

// Begins with a learned and valid print so that the cleared flag is a real change. Both restart
// flags must be set, not just the first, as each is a separate request.
TEST_F(MicrophoneRows, ClearTrainingDataRestartsLearning) {
    Registry r([](Common& e) { set_print(e.settings->micDehummer, true, true, false); });
    PnrSettings& p = r.S().micDehummer;
    r.model.ClearMicDevovodiTraining(0);
    EXPECT_EQ(p.printReady.load(), 0);
    EXPECT_EQ(p.restart[0].load(), 1);
    EXPECT_EQ(p.restart[1].load(), 1);
}


// ---- the compressors ----

const SectionSpan* compressor_span(Registry& r) {
    for (const SectionSpan& s : r.set.Sections())
        if (s.table == &kMicrophoneCompressorTable) return &s;
    return nullptr;
}
bool on_now(Registry& r, int32_t id) { return get_current_bool_value(r.Item(id)); }
// Also the distance between the two halves of perBand: a left slope is stored at its band's index
// and a right slope at this number plus its band's index, both counted from 0.
constexpr int kMaxBandsForTest = MultibandSection::kBands;
PEnum* band_count(Registry& r) { return dynamic_cast<PEnum*>(r.Item(PARAM_MULTIBAND3_MIC_Bands)); }
// One change cycle as the model runs it after a user's change.
void cycle(Registry& r) {
    // The order matters: processing changes first corrects values that break a rule, then the
    // corrected values are stored, and visibility is worked out last from the final state. Storing
    // first would hand the engine values the rules are about to change.
    r.set.ProcessChanges();
    r.set.StoreToEngine();
    r.set.UpdateVisibility();
}

// The same kind of layout check for the compressor pages, which must follow the microphone section
// without a gap.
TEST_F(MicrophoneRows, CompressorPagesFollowTheAgcInOrderWithTheirKeys) {
    Registry r;
    const SectionSpan* span = compressor_span(r);
    ASSERT_NE(span, nullptr);
    // Six pages with 466 items together. Running sums give the page starts used below: 0, 85, 181,
    // 266, 352 and 403, with the last item at 465.
    ASSERT_EQ(span->count, 85u + 96u + 85u + 86u + 51u + 63u);
    const std::vector<Param*>& list = r.set.Params();
    const int first = r.set.GetIndex(ID_SUBLEVEL_MULTIBAND3_MIC);
    ASSERT_EQ(first, r.set.GetIndex(PARAM_Dualband_Window_MIC) + 1);
    struct End {
        int offset;
        int32_t id;
    };
    for (End e : {End{0, ID_SUBLEVEL_MULTIBAND3_MIC}, End{84, ID_MULTIBAND3_MIC_OVERVIEW},
                  End{85, ID_SUBLEVEL_MULTIBAND3_MIC_ATTACK}, End{113, PARAM_MULTIBAND3_MIC_attackResistance_band8},
                  End{180, PARAM_MULTIBAND3_MIC_gate_threshold_soft_band8}, End{181, ID_SUBLEVEL_MULTIBAND3_MIC_LEVELS},
                  End{265, PARAM_MULTIBAND3_MIC_clip_instead_band8}, End{266, ID_SUBLEVEL_MULTIBAND3_MIC_SOUND},
                  End{351, PARAM_MULTIBAND3_MIC_lowpass_filter_start_band8}, End{352, ID_SUBLEVEL_MULTIBAND3_MIC_BANDS},
                  End{402, ID_MULTIBAND3_MIC_GRAPH}, End{403, ID_SUBLEVEL_SINGLEBAND2_MIC},
                  End{465, ID_OPEN_SINGLE2_SIDECHAIN_MIC}})
        EXPECT_EQ(list[first + e.offset]->id, e.id) << e.offset;
    EXPECT_EQ(static_cast<int>(list.size()) > first + 466 ? list[first + 466]->id : -1,
              list[r.set.GetIndex(ID_OPEN_SINGLE2_SIDECHAIN_MIC) + 1]->id);
    // The bands page band by band: band 1 without a left slope, band 9 without a right one.
    std::vector<int32_t> bands;
    // Rebuilds the expected order of the bands page. Nine bands with five items each would be 45;
    // the two outer slopes do not exist, which leaves 43. The left slopes' identifiers start at
    // band 2, so their index is one less than that of the other items.
    for (int b = 0; b < 9; ++b) {
        bands.push_back(PARAM_MULTIBAND3_MIC_Freq_band0 + b);
        bands.push_back(ID_MULTIBAND3_MIC_Label_band0 + b);
        if (b > 0) bands.push_back(PARAM_MULTIBAND3_MIC_steepness_left_band1 + b - 1);
        if (b < 8) bands.push_back(PARAM_MULTIBAND3_MIC_steepness_right_band0 + b);
        bands.push_back(PARAM_MULTIBAND3_MIC_wavessquaredvalue_band0 + b);
    }
    ASSERT_EQ(bands.size(), 43u);
    // The bands page begins at offset 352 and has six items before the first band, so the bands
    // run from offset 358 to 400.
    for (size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(list[first + 358 + i]->id, bands[i]) << i;
    struct Named {
        int32_t id;
        const char* key;
        const char* name;
        const char* section;
    };
    constexpr const char* kMb = "Microphone - Multiband compressor";
    constexpr const char* kSb = "Microphone - Singleband Compressor";
    // Per-band identifiers are the band 1 identifier plus the band index, so + 8 means band 9. The
    // keys put the number in either as two digits, as in "bSi2Dw09", or after a blank, as in
    // "bMMAT 1", and both forms have to stay as they are for saved values to be found.
    for (Named n : {Named{PARAM_MULTIBAND3_MIC_on, "bMbMEnab", "Enabled", kMb},
                    Named{PARAM_MULTIBAND3_MIC_downspeed_band0, "bSi2Dw01", "Attack (time to drop 86% in ms) band 1", kMb},
                    Named{PARAM_MULTIBAND3_MIC_downspeed_band0 + 8, "bSi2Dw09", "Attack (time to drop 86% in ms) band 9", kMb},
                    Named{PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band0, "bMMAT 1", "Max Attack Speed band 1", kMb},
                    Named{PARAM_MULTIBAND3_MIC_Freq_band0, "bMbMFr01", "Center frequency band 1", kMb},
                    Named{PARAM_MULTIBAND3_MIC_steepness_left_band1, "bMbMSt 2", "Steepness left band 2", kMb},
                    Named{PARAM_MULTIBAND3_MIC_steepness_right_band0 + 7, "bMbMS 8", "Steepness right band 8", kMb},
                    Named{PARAM_MULTIBAND3_MIC_ratio_band0_max + 4, "bMbMRM 5", "Ratio max band 5", kMb},
                    Named{PARAM_MULTIBAND3_MIC_rms_size_band0, "bMMRS 1", "RMS size (ms) band 1", kMb},
                    Named{PARAM_Singleband2_on_MIC, "bSiEnab", "Enabled", kSb},
                    Named{PARAM_Singleband2_downspeed_MIC, "bSiDwn", "Attack (time to drop 86%% in ms)", kSb},
                    Named{PARAM_Singleband3_attackSpeedThreshold_MIC, "bSiAThre", "Max Attack Speed", kSb}}) {
        Param* p = r.Item(n.id);
        ASSERT_NE(p, nullptr) << n.id;
        EXPECT_STREQ(p->GetKey(), n.key) << n.id;
        EXPECT_STREQ(p->GetLongNames()->Chosen(), n.name) << n.id;
        EXPECT_STREQ(p->GetAltName(), n.section) << n.id;
        EXPECT_TRUE(p->IsSaved()) << n.id;
    }
    // The monitor keys carry a blank before the band number; monitors, Hear switches, the median
    // switch and the old flat response are never saved.
    EXPECT_STREQ(r.Item(PARAM_MULTIBAND3_MIC_monitor_band0)->GetKey(), "bMbMon 1");
    for (int32_t id : {PARAM_MULTIBAND3_MIC_monitor_band0, PARAM_MULTIBAND3_MIC_Hear, PARAM_MULTIBAND3_MIC_HIDEMEDIAN,
                       PARAM_MULTIBAND3_MIC_flat_frequency_response, PARAM_Singleband2_hear_MIC})
        EXPECT_FALSE(r.Item(id)->IsSaved()) << id;
    // The slopes' labels name the neighbouring band.
    EXPECT_STREQ(r.Item(PARAM_MULTIBAND3_MIC_steepness_left_band1)->GetDeclaredLabels().labels[0], "Slope from {1}|%.0f dB/oct");
    EXPECT_STREQ(r.Item(PARAM_MULTIBAND3_MIC_steepness_right_band0)->GetDeclaredLabels().labels[0], "Slope to {2}|%.0f dB/oct");
}


// (A Param's `active` flag is the enabled state the rules set, its `enabled` flag the shown
// state of pass 3.)
// Every per-band item of the seven band pages and the overview, by band.
const int32_t kBandBases[] = {
    ID_MULTIBAND3_MIC_OutBar_band0, PARAM_MULTIBAND3_MIC_monitor_band0, PARAM_MULTIBAND3_MIC_downspeed_band0,
    PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band0, PARAM_MULTIBAND3_MIC_attackResistance_band0,
    PARAM_MULTIBAND3_MIC_upspeed_band0, PARAM_MULTIBAND3_MIC_releaseSpeedThreshold_band0,
    PARAM_MULTIBAND3_MIC_releaseResistance_band0, PARAM_MULTIBAND3_MIC_nonlinearRelease_band0,
    PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0, PARAM_MULTIBAND3_MIC_gate_threshold_soft_band0,
    PARAM_MULTIBAND3_MIC_DensityDrive_band0, PARAM_MULTIBAND3_MIC_threshold_band0,
    PARAM_MULTIBAND3_MIC_threshold_stop_band0, PARAM_MULTIBAND3_MIC_knee_band0,
    PARAM_MULTIBAND3_MIC_amplification_out_band0, PARAM_MULTIBAND3_MIC_clip_band0,
    PARAM_MULTIBAND3_MIC_limit_speed_band0, PARAM_MULTIBAND3_MIC_limit_before_compress_band0,
    PARAM_MULTIBAND3_MIC_clip_instead_band0, PARAM_MULTIBAND3_MIC_DetectionType_band0,
    PARAM_MULTIBAND3_MIC_rms_size_band0, PARAM_MULTIBAND3_MIC_lookahead_band0, PARAM_MULTIBAND3_MIC_ratio_band0,
    PARAM_MULTIBAND3_MIC_ratio_band0_max, PARAM_MULTIBAND3_MIC_ratio_band0_max_at,
    PARAM_MULTIBAND3_MIC_max_release_speedup_band0, PARAM_MULTIBAND3_MIC_window_band0,
    PARAM_MULTIBAND3_MIC_lowpass_filter_start_band0, PARAM_MULTIBAND3_MIC_Freq_band0, ID_MULTIBAND3_MIC_Label_band0};

float scale_of(Registry& r, int32_t id) { return r.Float(id)->displayScale.load(); }

// Runs the builder on three engine states and checks the scales, raised values and enabled states
// it leaves, with no walk in between.
TEST_F(MicrophoneRows, CompressorBuildTimeValues) {
    struct Case {
        int32_t bands;
        float aggressiveness, attackMultiplier, releaseMultiplier, attackTime;
        float freeze, slowdown;
        float widebandAggressiveness;
        // Expected: the release scale R, the attack scale A, band 1's maximum attack speed scale,
        // band 1's slowdown, the wideband release scale.
        float R, A, speedScale, slowdownAfter, widebandScale;
    };
    // The other columns fit simple rules as well. A is the attack multiplier / 4 but at least
    // 0.001, so 0.002 gives 0.001 and not 0.0005. The speed scale is 3000 / max(attack time,
    // 0.003), so 30 gives 100. The slowdown is the larger of freeze and slowdown. The wideband
    // scale is 0.4 / max(aggressiveness, 0.01), so 0.005 gives 40.
    const Case cases[] = {
        // R = release multiplier x G / 2.5 with G = 1 / max(aggressiveness, 0.01).
        {1, 0.1f, 0.002f, 2.5f, 0.001f, 1000.0f, 500.0f, 2.0f, 10.0f, 0.001f, 1000000.0f, 1000.0f, 0.2f},
        {9, 0.005f, 4.0f, 2.5f, 30.0f, 0.1f, 0.2f, 0.005f, 100.0f, 1.0f, 100.0f, 0.2f, 40.0f},
        {3, 1.0f, 1.0f, 1.0f, 3.0f, 500.0f, 1000.0f, 1.0f, 0.4f, 0.25f, 1000.0f, 1000.0f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bands);
        Registry r([&](Common& e) {
            MultibandSection& m = e.settings->micMultiband;
            m.Bands = c.bands;
            m.TotalMultiplier = c.aggressiveness;
            m.AttackMultiplier = c.attackMultiplier;
            m.ReleaseMultiplier = c.releaseMultiplier;
            m.bands[0]->downspeed = c.attackTime;
            for (int b = 0; b < 9; ++b) {
                m.compressors[b]->gate_threshold_hard = c.freeze;
                m.bands[b]->gate = c.slowdown;
            }
            e.settings->micSingleband3Band.gains[1] = c.widebandAggressiveness;
        });
        for (int32_t base : kBandBases)
            for (int b = 0; b < 9; ++b) EXPECT_EQ(r.Item(base + b)->active.load(), b < c.bands) << base << " band " << b;
        for (int b = 0; b < 9; ++b) {
            // A right slope needs a neighbour above, so with three bands only those of bands 1 and
            // 2 are active. There are eight right slopes for nine bands; the minimum makes the
            // ninth round repeat the eighth slope instead of reading past them.
            EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_steepness_right_band0 + std::min(b, 7))->active.load(),
                      std::min(b, 7) < c.bands - 1);
            EXPECT_FLOAT_EQ(scale_of(r, PARAM_MULTIBAND3_MIC_upspeed_band0 + b), c.R);
            EXPECT_FLOAT_EQ(scale_of(r, PARAM_MULTIBAND3_MIC_downspeed_band0 + b), c.A);
        }
        EXPECT_EQ(r.Item(ID_MULTIBAND3_MIC_GRAPH)->active.load(), c.bands > 1);
        EXPECT_FLOAT_EQ(scale_of(r, PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band0), c.speedScale);
        EXPECT_FLOAT_EQ(r.Float(PARAM_MULTIBAND3_MIC_gate_threshold_soft_band0)->GetValue(kValueCurrent), c.slowdownAfter);
        EXPECT_FLOAT_EQ(scale_of(r, PARAM_Singleband2_upspeed_MIC), c.widebandScale);
        // A gate speed starts enabled only while an active band gates.
        const bool gates = c.freeze > 0.3f || c.slowdown > 0.3f;
        EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_gate_speed_band0)->active.load(), gates);
        // The last band's gate speed may be active only with nine bands; in the cases with fewer
        // it must be off even though gating is on.
        EXPECT_FALSE(r.Item(PARAM_MULTIBAND3_MIC_gate_speed_band0 + 8)->active.load() && c.bands < 9);
    }
    // The detection types are matched by their texts.
    Registry r;
    auto* type = dynamic_cast<PEnum*>(r.Item(PARAM_MULTIBAND3_MIC_DetectionType_band0));
    ASSERT_NE(type, nullptr);
    // "RMS" is also the beginning of "RMS (improved)". The two texts must lead to different types,
    // 1 and 4, so a match on the beginning alone would not do.
    EXPECT_EQ(type->ParseValueText(0, "RMS"), 1);
    EXPECT_EQ(type->ParseValueText(0, "RMS (improved)"), 4);
    EXPECT_EQ(dynamic_cast<PEnum*>(r.Item(PARAM_Singleband2_DetectionType_MIC))->ParseValueText(0, "Symmetrical peak"), 10);
}

// Runs whole change cycles on one tree and checks the rules that depend on several items: links
// and bands by count, the order of the frequencies, gating across bands, and what each detection
// type opens.
TEST_F(MicrophoneRows, CompressorPassesFollowTheBandCountAndTheirRules) {
    Registry r([](Common& e) { e.settings->micMultiband.on = 1; });
    ASSERT_TRUE(on_now(r, PARAM_MULTIBAND3_MIC_on));
    // One band has no links. Four is the smallest count that opens the inner links as well as the
    // outer ones, and nine uses every band.
    for (int32_t n : {1, 4, 9}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(band_count(r)->SetAndNotify(n));
        cycle(r);
        EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_link_1_0)->enabled.load(), n > 1);
        EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_link_Nm1_N)->enabled.load(), n > 1);
        EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_link_2_1)->enabled.load(), n > 3);
        EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_link_Nm2_Nm1)->enabled.load(), n > 3);
        EXPECT_EQ(r.Item(ID_MULTIBAND3_MIC_GRAPH)->active.load(), n > 1);
        for (int b = 0; b < 9; ++b) {
            for (int32_t base : {PARAM_MULTIBAND3_MIC_downspeed_band0, PARAM_MULTIBAND3_MIC_Freq_band0,
                                 PARAM_MULTIBAND3_MIC_ratio_band0, ID_MULTIBAND3_MIC_OutBar_band0}) {
                EXPECT_EQ(r.Item(base + b)->active.load(), b < n) << base << " " << b;
                EXPECT_EQ(r.Item(base + b)->enabled.load(), b < n) << base << " " << b;
            }
            if (b < 8) {
                EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_steepness_right_band0 + b)->active.load(), b < n - 1) << b;
            }
        }
    }
    // Band frequencies stay in order: band 3 raised above band 4 is lowered to it, its change no
    // user change; lowered below band 2 it is raised to it; band 9 is never lowered, band 1
    // never raised.
    std::vector<PFloat*> f;
    for (int b = 0; b < 9; ++b) f.push_back(r.Float(PARAM_MULTIBAND3_MIC_Freq_band0 + b));
    // Gives the bands evenly spaced frequencies from 1000 to 9000, so each later step disturbs
    // just one neighbouring pair and the corrected value is known.
    for (int b = 0; b < 9; ++b) ASSERT_TRUE(f[b]->SetAndNotify(1000.0f * (b + 1)));
    cycle(r);
    ASSERT_TRUE(f[2]->SetAndNotify(4500.0f));
    r.set.ProcessChanges();
    EXPECT_EQ(f[2]->GetValue(kValueCurrent), 4000.0f);
    // The correction must not leave the item marked as changed in scope 30, or the rule's own
    // write would look like another change to be handled.
    EXPECT_FALSE(f[2]->TakeChanged(30));
    ASSERT_TRUE(f[2]->SetAndNotify(1500.0f));
    r.set.ProcessChanges();
    EXPECT_EQ(f[2]->GetValue(kValueCurrent), 2000.0f);
    ASSERT_TRUE(f[8]->SetAndNotify(23000.0f));
    ASSERT_TRUE(f[0]->SetAndNotify(10.0f));
    r.set.ProcessChanges();
    EXPECT_EQ(f[8]->GetValue(kValueCurrent), 23000.0f);
    EXPECT_EQ(f[0]->GetValue(kValueCurrent), 10.0f);
    // With every band gate "off" no gate speed is enabled, even for bands in use; one band's
    // freeze opens those of the bands in use.
    ASSERT_TRUE(band_count(r)->SetAndNotify(2));
    // All nine bands are switched off, including those above the count of two, so that no unused
    // band's old level can influence the result.
    for (int b = 0; b < 9; ++b) {
        r.Float(PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0 + b)->SetAndNotify(0.3f);
        r.Float(PARAM_MULTIBAND3_MIC_gate_threshold_soft_band0 + b)->SetAndNotify(0.3f);
    }
    cycle(r);
    for (int b = 0; b < 9; ++b) EXPECT_FALSE(r.Item(PARAM_MULTIBAND3_MIC_gate_speed_band0 + b)->active.load()) << b;
    r.Float(PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0)->SetAndNotify(1000.0f);
    cycle(r);
    // One gating band is enough to open the speeds of both bands in use: band 2 is still off
    // itself, yet its speed becomes active. The bands above the count remain closed.
    for (int b = 0; b < 9; ++b) EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_gate_speed_band0 + b)->active.load(), b < 2) << b;
    // The detection type decides the RMS size and the speed-up.
    struct Detection {
        int32_t type;
        bool rmsSize, speedup;
    };
    // The four types cover the four combinations of the two flags, which shows that the RMS size
    // and the speed-up are decided independently of each other.
    for (Detection d : {Detection{9, true, true}, Detection{5, true, false}, Detection{10, false, true},
                        Detection{0, false, false}}) {
        ASSERT_TRUE(dynamic_cast<PEnum*>(r.Item(PARAM_MULTIBAND3_MIC_DetectionType_band0))->SetAndNotify(d.type));
        cycle(r);
        EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_rms_size_band0)->enabled.load(), d.rmsSize) << d.type;
        EXPECT_EQ(r.Item(PARAM_MULTIBAND3_MIC_max_release_speedup_band0)->enabled.load(), d.speedup) << d.type;
    }
    // An aggressiveness of 0 counts as 0.01 for the release scale.
    r.S().micMultiband.TotalMultiplier = 0.0f;
    r.S().micMultiband.ReleaseMultiplier = 1.0f;
    r.set.LoadFromEngine();
    r.set.UpdateVisibility();
    EXPECT_EQ(r.Float(PARAM_MULTIBAND3_MIC_TotalMultiplier)->GetValue(kValueCurrent), 0.0f);
    EXPECT_FLOAT_EQ(scale_of(r, PARAM_MULTIBAND3_MIC_upspeed_band0), 40.0f);
}


// Follows values in both directions, from items to engine fields with pass 4 and back with pass 5.
// Most entries use band 9 although the engine starts with two bands: a band not in use must keep
// its settings for when the count is raised again.
TEST_F(MicrophoneRows, CompressorTransferByKindIncludingBandsAboveTheCount) {
    Registry r([](Common& e) {
        e.settings->micMultiband.Bands = 2;
        // Fields no item writes.
        e.settings->micMultiband.perBand[0] = 11.0f;
        // Index 17 is the right slope of band 9, and index 0 above is the left slope of band 1.
        // Neither slope exists as an item, so both values must survive all the walks below.
        e.settings->micMultiband.perBand[kMaxBandsForTest + 8] = 12.0f;
        e.settings->micNoiseGate.noise_band[0] = 13.0f;
    });
    AudioSubchainSettings& s = r.S();
    MultibandSection& m = s.micMultiband;
    // Pass 4: each kind into its field, band 9 included although two bands are in use.
    struct Stored {
        int32_t id;
        float value;
        std::function<double()> field;
    };
    // Each entry pairs an item with a function that reads its field. The functions capture the
    // records by reference and run only after the store, so they see the new values. Band 9's left
    // slope goes to perBand[8] and band 1's right slope directly behind it to perBand[9].
    const std::vector<Stored> stores = {
        {PARAM_MULTIBAND3_MIC_on, 1, [&] { return m.on; }},
        {PARAM_MULTIBAND3_MIC_Drive, 3.0f, [&] { return m.Drive; }},
        {PARAM_MULTIBAND3_MIC_link_method, 1, [&] { return m.link_method; }},
        {PARAM_MULTIBAND3_MIC_Bands, 7, [&] { return m.Bands; }},
        {PARAM_MULTIBAND3_MIC_monitor_band0 + 8, 1, [&] { return m.monitor[8]; }},
        {PARAM_MULTIBAND3_MIC_downspeed_band0 + 8, 77.0f, [&] { return m.bands[8]->downspeed; }},
        {PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band0 + 8, 2.5f, [&] { return m.compressors[8]->attackSpeedThreshold; }},
        {PARAM_MULTIBAND3_MIC_limit_before_compress_band0 + 8, 1, [&] { return m.bands[8]->limit_before_compress; }},
        {PARAM_MULTIBAND3_MIC_DetectionType_band0 + 8, 9, [&] { return m.bands[8]->DetectionType; }},
        {PARAM_MULTIBAND3_MIC_rms_size_band0 + 8, 17, [&] { return m.compressors[8]->rms_size; }},
        {PARAM_MULTIBAND3_MIC_window_band0 + 8, 3.5f, [&] { return m.compressors[8]->window; }},
        {PARAM_MULTIBAND3_MIC_Freq_band0 + 8, 1234.6f, [&] { return m.Freq_band[8]; }},
        {PARAM_MULTIBAND3_MIC_steepness_left_band1 + 7, 24.0f, [&] { return m.perBand[8]; }},
        {PARAM_MULTIBAND3_MIC_steepness_right_band0, 36.0f, [&] { return m.perBand[9]; }},
        {PARAM_MULTIBAND3_MIC_wavessquaredvalue_band0 + 8, 0.75f, [&] { return m.wavessquaredvalue[8]; }},
        {PARAM_Singleband2_on_MIC, 1, [&] { return compressor_fields::on(s.micSingleband3Band); }},
        {PARAM_Singleband2_diff_MIC, 1, [&] { return compressor_fields::difference(s.micSingleband3Band); }},
        {PARAM_Singleband2_amplification_MIC, 2.0f, [&] { return s.micSingleband3Band.gains[4]; }},
        {PARAM_Singleband3_legacy_limiter_MIC, 2, [&] { return s.micSingleband3.legacy_limiter; }},
        {PARAM_Singleband3_lowpass_filter_start_MIC, 9000.0f, [&] { return s.micSingleband3.lowpass_filter_start; }},
    };
    // Picks the setter by the item's class, since the table holds every value as a float. Anything
    // that is not a switch, an enumeration or an integer is taken to be a float item, so an entry
    // of another class must not be added to the table without a branch here.
    const auto set_item = [&](int32_t id, float v) {
        Param* p = r.Item(id);
        ASSERT_NE(p, nullptr) << id;
        if (auto* b = dynamic_cast<PBool*>(p)) b->SetValue(v != 0.0f);
        else if (auto* e = dynamic_cast<PEnum*>(p)) e->SetValue(static_cast<int32_t>(v));
        else if (auto* i = dynamic_cast<PInt*>(p)) i->SetValue(static_cast<int64_t>(v));
        else ASSERT_TRUE(static_cast<PFloat*>(p)->SetValue(v)) << id;
    };
    // Taken before the items are set, so that the comparison after the store shows band 9's record
    // was published again.
    const uint32_t before = m.compressors[8]->sequence.Count();
    for (const Stored& st : stores) set_item(st.id, st.value);
    r.set.StoreToEngine();
    for (const Stored& st : stores) EXPECT_FLOAT_EQ(static_cast<float>(st.field()), st.value) << st.id;
    EXPECT_GT(m.compressors[8]->sequence.Count(), before);
    EXPECT_EQ(m.compressors[8]->sequence.Count() % 2, 0u);
    EXPECT_STREQ(dynamic_cast<PDisplayText*>(r.Item(ID_MULTIBAND3_MIC_Label_band0 + 8))->GetText(0), "1235 Hz");
    // Pass 5: back from the fields; an equal value stays unmarked.
    m.bands[8]->downspeed = 55.0f;
    m.Freq_band[8] = 999.6f;
    s.micSingleband3.legacy_limiter = 0;
    for (int32_t id : {int32_t{PARAM_MULTIBAND3_MIC_Drive}, PARAM_MULTIBAND3_MIC_downspeed_band0 + 8}) r.Item(id)->TakeChanged(30);
    r.set.LoadFromEngine();
    EXPECT_EQ(r.Float(PARAM_MULTIBAND3_MIC_downspeed_band0 + 8)->GetValue(kValueCurrent), 55.0f);
    EXPECT_TRUE(r.Item(PARAM_MULTIBAND3_MIC_downspeed_band0 + 8)->TakeChanged(30));
    EXPECT_FALSE(r.Item(PARAM_MULTIBAND3_MIC_Drive)->TakeChanged(30)) << "an equal value is left unmarked";
    EXPECT_EQ(get_current_int_value(r.Item(PARAM_Singleband3_legacy_limiter_MIC)), 0);
    EXPECT_STREQ(dynamic_cast<PDisplayText*>(r.Item(ID_MULTIBAND3_MIC_Label_band0 + 8))->GetText(0), "1000 Hz");
    // Fields without items keep what the engine holds.
    EXPECT_EQ(m.perBand[0], 11.0f);
    EXPECT_EQ(m.perBand[kMaxBandsForTest + 8], 12.0f);
    EXPECT_EQ(s.micNoiseGate.noise_band[0], 13.0f);
    // Pass 5 clears the session switches and the old flat response, whatever they held.
    const int32_t resets[] = {PARAM_pnr_hear_MIC, PARAM_pnr_new_valid_data_available_MIC, PARAM_DualbandDiff_MIC,
                              PARAM_MULTIBAND3_MIC_Hear, PARAM_MULTIBAND3_MIC_HIDEMEDIAN, PARAM_Singleband2_hear_MIC};
    for (int32_t id : resets) r.Bool(id)->SetValue(true);
    // The item and the field get different values, 0.5 and 0.7, to show who reads the field. After
    // the load the old item is 0, and the 0.7 has gone to the newer item instead.
    ASSERT_TRUE(r.Float(PARAM_MULTIBAND3_MIC_flat_frequency_response)->SetValue(0.5f));
    m.flat_frequency_response = 0.7f;
    r.set.LoadFromEngine();
    for (int32_t id : resets) EXPECT_FALSE(get_current_bool_value(r.Item(id))) << id;
    EXPECT_EQ(r.Float(PARAM_MULTIBAND3_MIC_flat_frequency_response)->GetValue(kValueCurrent), 0.0f);
    EXPECT_FLOAT_EQ(r.Float(PARAM_MULTIBAND3_MIC_flat_frequency_response_new)->GetValue(kValueCurrent), 0.7f);
}

// A floor is an item whose value another item may not go below. The raised value must appear both
// in the item and in the engine after a single pass 4; raising it only after the store would leave
// the engine one pass behind.
TEST_F(MicrophoneRows, FloorsReachTheEngineRaisedInTheSamePassFour) {
    Registry r;
    AudioSubchainSettings& s = r.S();
    struct Floor {
        int32_t floor, item;
        float floorValue, itemValue;
        std::function<float()> field;
    };
    // The pairs cover a single band, the multiband's common gate, the wideband compressor and two
    // of the AGC. Each item is set well under its floor, for example 1000 under 2000, so an
    // unraised value cannot pass for the expected one.
    const Floor floors[] = {
        {PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0 + 4, PARAM_MULTIBAND3_MIC_gate_threshold_soft_band0 + 4, 2000, 1000,
         [&] { return s.micMultiband.bands[4]->gate; }},
        {PARAM_MULTIBAND3_MIC_gate_threshold_hard, PARAM_MULTIBAND3_MIC_gate, 3000, 1000,
         [&] { return s.micMultiband.gate; }},
        {PARAM_Singleband3_gate_threshold_hard_MIC, PARAM_Singleband2_gate_MIC, 4000, 1000,
         [&] { return s.micSingleband3Band.gate; }},
        {PARAM_AGC2_gate_threshold_hard_MIC, PARAM_AGC2_gate_MIC, 5000, 1000, [&] { return s.micAgcBand.gate; }},
        {PARAM_AGC2_sudden_jump_minimum_detection_threshold_MIC, PARAM_AGC2_sudden_jump_full_detection_threshold_MIC, 6,
         2, [&] { return s.micAgc.sudden_jump_full_detection_threshold; }},
    };
    // Set without a change cycle (as a load does): the first pass 4 hands the raised value over.
    for (const Floor& f : floors) {
        ASSERT_TRUE(r.Float(f.floor)->SetValue(f.floorValue));
        r.Float(f.item)->SetValue(f.itemValue);
    }
    r.set.StoreToEngine();
    for (const Floor& f : floors) {
        EXPECT_EQ(r.Float(f.item)->GetValue(kValueCurrent), f.floorValue) << f.item;
        EXPECT_EQ(f.field(), f.floorValue) << f.item;
    }
    // Raising a value during the pass must still leave band 5's record completely published, with
    // an even count.
    EXPECT_EQ(s.micMultiband.compressors[4]->sequence.Count() % 2, 0u);
}

}  // namespace
