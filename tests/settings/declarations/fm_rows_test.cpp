// The FM transmitter page: its place in the tree and file section, the factory values it starts
// from, and each switch and level reaching both engine copies (the audio settings object that the
// sample-rate plan reads and the entry copy the per-sample entries and the block start read),
// back from the engine, and through a settings file into the engine of the next start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/rate_plan.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"

namespace {

// A registry on a fresh engine; transmitter false builds it on an engine without the transmitter
// settings.
struct Registry {
    explicit Registry(bool transmitter = true) {
        engine.reset(new ModelCommon(nullptr, nullptr));
        if (!transmitter) engine->entry.usesTransmitterSettings = 0;
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
    }
    template <class T>
    T* Item(int32_t id) {
        return static_cast<T*>(set.GetParam(id));
    }
    std::unique_ptr<ModelCommon> engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

class FmRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

TEST_F(FmRows, PagesAndItemsFollowInOrderInTheFmTransmitterSection) {
    Registry r;
    const int32_t order[] = {ID_SUBLEVEL_SIGNAL,          ID_SUBLEVEL_FM,        ID_SUBLEVEL_FM_SIGNAL,
                             ID_SUBLEVEL_FM_SIGNAL_LEVELS, ID_OPEN_FM_MAIN,       ID_OPEN_FM,
                             PARAM_FM_Enabled,            ID_OPEN_FMPREEMP,      PARAM_FM_PreemphasisEnabled,
                             PARAM_FM_PreemphasisTime,    ID_OPEN_FMSTEREO,      PARAM_FM_StereoEncoder,
                             PARAM_FM_PilotVolume,        ID_OPEN_FMRDS1,        ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS,
                             PARAM_FM_RdsEncoder,         PARAM_FM_RdsVolume};
    const int first = r.set.GetIndex(order[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(r.set.GetIndex(order[i]), first + static_cast<int>(i)) << i;
    // The transmitter page is open on an engine that runs on the transmitter settings.
    EXPECT_TRUE(r.set.GetParam(ID_SUBLEVEL_FM)->active.load());
    EXPECT_FALSE(Registry(false).set.GetParam(ID_SUBLEVEL_FM)->active.load());
    // Between the audio scope's end and the audio/FM scope's end: FM presets carry them.
    EXPECT_GT(first, r.set.GetIndex(ID_BEGIN_AUDIO_END));
    EXPECT_LT(r.set.GetIndex(PARAM_FM_RdsVolume), r.set.GetIndex(ID_BEGIN_AUDIOFM_END));
    const struct {
        int32_t id;
        const char* name;
    } named[] = {{PARAM_FM_Enabled, "Enabled"},
                 {PARAM_FM_PreemphasisEnabled, "Pre-emphasize"},
                 {PARAM_FM_PreemphasisTime, "Pre-emphasis time"},
                 {PARAM_FM_StereoEncoder, "Stereo encoder enabled"},
                 {PARAM_FM_PilotVolume, "Pilot signal volume"},
                 {PARAM_FM_RdsEncoder, "RDS encoder enabled"},
                 {PARAM_FM_RdsVolume, "RDS signal volume"}};
    for (const auto& n : named) {
        Param* p = r.set.GetParam(n.id);
        ASSERT_NE(p, nullptr) << n.name;
        EXPECT_STREQ(p->GetLongNames()->Chosen(), n.name);
        EXPECT_STREQ(p->GetAltNames()->names[0], "FM Transmitter") << n.name;
        EXPECT_TRUE(p->IsSaved()) << n.name;
        EXPECT_TRUE(p->IsInPresets(true)) << n.name;
    }
}

// A fresh engine holds the factory transmitter values in both copies, and the items start from
// them: FM, stereo and RDS off, pre-emphasis on at 50 us, pilot 9 %, RDS 4.5 %.
TEST_F(FmRows, ItemsAndBothEngineCopiesStartAtTheFactoryValues) {
    Registry r;
    const Common::EntrySettings& e = r.engine->entry;
    EXPECT_EQ(e.fmEnabled.load(), 0);
    EXPECT_EQ(e.usesTransmitterSettings.load(), 1) << "FM signal generation is gated off";
    EXPECT_EQ(e.fmPreemphasisTime.load(), 0.0f);
    EXPECT_EQ(e.pilotVolume.load(), 9.0f);
    EXPECT_EQ(e.rdsVolume.load(), 4.5f);
    EXPECT_FALSE(r.Item<PBool>(PARAM_FM_Enabled)->GetValue(kValueCurrent));
    EXPECT_TRUE(r.Item<PBool>(PARAM_FM_PreemphasisEnabled)->GetValue(kValueCurrent));
    EXPECT_EQ(r.Item<PEnum>(PARAM_FM_PreemphasisTime)->GetValue(kValueCurrent), 0);
    EXPECT_FALSE(r.Item<PBool>(PARAM_FM_StereoEncoder)->GetValue(kValueCurrent));
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_FM_PilotVolume)->GetValue(kValueCurrent), 9.0f);
    EXPECT_FALSE(r.Item<PBool>(PARAM_FM_RdsEncoder)->GetValue(kValueCurrent));
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_FM_RdsVolume)->GetValue(kValueCurrent), 4.5f);
    // Storing the untouched items keeps the factory state, pre-emphasis on in the entry copy too.
    r.set.StoreToEngine();
    EXPECT_EQ(e.fmPreemphasisEnabled.load(), 1);
    EXPECT_EQ(e.pilotVolume.load(), 9.0f);
    EXPECT_EQ(e.rdsVolume.load(), 4.5f);
    EXPECT_EQ(r.engine->settings->fm.enabled, 0);
}

// Each item, changed as an operator changes it, reaches every engine copy with the value-copying
// pass; the engine-reading pass takes the audio settings object's value back.
TEST_F(FmRows, EachItemReachesTheEngineCopiesAndComesBack) {
    struct Case {
        const char* what;
        std::function<void(Registry&)> change;
        std::function<bool(const Common&)> stored;
        std::function<void(Common&)> engineChange;
        std::function<bool(Registry&)> loaded;
    };
    const Case cases[] = {
        {"FM on", [](Registry& r) { r.Item<PBool>(PARAM_FM_Enabled)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.enabled == 1 && c.entry.fmEnabled.load() == 1; },
         [](Common& c) { c.settings->fm.enabled = 0; },
         [](Registry& r) { return !r.Item<PBool>(PARAM_FM_Enabled)->GetValue(kValueCurrent); }},
        {"pre-emphasis off", [](Registry& r) { r.Item<PBool>(PARAM_FM_PreemphasisEnabled)->SetValue(false); },
         [](const Common& c) { return c.settings->fm.preemphasisEnabled == 0 && c.entry.fmPreemphasisEnabled.load() == 0; },
         [](Common& c) { c.settings->fm.preemphasisEnabled = 1; },
         [](Registry& r) { return r.Item<PBool>(PARAM_FM_PreemphasisEnabled)->GetValue(kValueCurrent); }},
        {"75 us", [](Registry& r) { r.Item<PEnum>(PARAM_FM_PreemphasisTime)->SetValue(1); },
         [](const Common& c) { return c.entry.fmPreemphasisTime.load() == 1.0f; },
         [](Common& c) { c.entry.fmPreemphasisTime = 0.0f; },
         [](Registry& r) { return r.Item<PEnum>(PARAM_FM_PreemphasisTime)->GetValue(kValueCurrent) == 0; }},
        {"stereo encoder", [](Registry& r) { r.Item<PBool>(PARAM_FM_StereoEncoder)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.stereoEncoder == 1; },
         [](Common& c) { c.settings->fm.stereoEncoder = 0; },
         [](Registry& r) { return !r.Item<PBool>(PARAM_FM_StereoEncoder)->GetValue(kValueCurrent); }},
        {"pilot 7.5 %", [](Registry& r) { r.Item<PFloat>(PARAM_FM_PilotVolume)->SetValue(7.5f); },
         [](const Common& c) { return c.settings->fm.pilotVolume == 7.5f && c.entry.pilotVolume.load() == 7.5f; },
         [](Common& c) { c.settings->fm.pilotVolume = 10.0f; },
         [](Registry& r) { return r.Item<PFloat>(PARAM_FM_PilotVolume)->GetValue(kValueCurrent) == 10.0f; }},
        {"RDS encoder", [](Registry& r) { r.Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.rdsEncoder == 1; },
         [](Common& c) { c.settings->fm.rdsEncoder = 0; },
         [](Registry& r) { return !r.Item<PBool>(PARAM_FM_RdsEncoder)->GetValue(kValueCurrent); }},
        {"RDS 3 %", [](Registry& r) { r.Item<PFloat>(PARAM_FM_RdsVolume)->SetValue(3.0f); },
         [](const Common& c) { return c.settings->fm.rdsVolume == 3.0f && c.entry.rdsVolume.load() == 3.0f; },
         [](Common& c) { c.settings->fm.rdsVolume = 2.0f; },
         [](Registry& r) { return r.Item<PFloat>(PARAM_FM_RdsVolume)->GetValue(kValueCurrent) == 2.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r;
        EXPECT_FALSE(c.stored(*r.engine)) << "already so before the change";
        c.change(r);
        r.set.StoreToEngine();
        EXPECT_TRUE(c.stored(*r.engine));
        c.engineChange(*r.engine);
        r.set.LoadFromEngine();
        EXPECT_TRUE(c.loaded(r));
    }
}

// A settings file that switches FM, stereo and RDS on reaches the next start's engine: the rate
// plan's inputs and the entry copies see the transmitter on with the file's levels.
TEST_F(FmRows, SavedTransmitterReachesTheEngineOfTheNextStart) {
    testsupport::TempDir dir;
    const std::string path = dir.file("fm.kzs");
    {
        Registry first;
        first.Item<PBool>(PARAM_FM_Enabled)->SetValue(true);
        first.Item<PBool>(PARAM_FM_StereoEncoder)->SetValue(true);
        first.Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(true);
        first.Item<PFloat>(PARAM_FM_PilotVolume)->SetValue(8.0f);
        ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    }
    const std::string text = testsupport::read_file(path);
    const size_t section = text.find("[FM Transmitter]");
    ASSERT_NE(section, std::string::npos) << text;
    for (const char* line : {"Enabled=1", "Stereo encoder enabled=1", "RDS encoder enabled=1"})
        EXPECT_NE(text.find(line, section), std::string::npos) << line << "\n" << text;

    Registry next;
    ASSERT_EQ(LoadKzs(&next.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    next.set.StoreToEngine();
    const RatePlanInputs in = next.engine->GatherPlanInputs(48000.0f);
    EXPECT_TRUE(in.fmEnabled);
    EXPECT_TRUE(in.stereoEncoder);
    EXPECT_TRUE(in.rdsEncoder);
    EXPECT_FLOAT_EQ(in.pilotVolume, 8.0f);
    EXPECT_FLOAT_EQ(in.rdsVolume, 4.5f);
    EXPECT_FLOAT_EQ(in.fmPreemphasisTime, 0.0f);
    EXPECT_EQ(next.engine->entry.fmEnabled.load(), 1);
    EXPECT_EQ(next.engine->entry.pilotVolume.load(), 8.0f);
}

}  // namespace
