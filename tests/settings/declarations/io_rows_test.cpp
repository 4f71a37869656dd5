// The FM output page of the I/O builder: its place in the tree and file section, absent in VLK
// mode, and its enable switch as the engine's FM output switch (the engine field, the entry copy
// the block start reads, the I/O record the stream settings fill), both ways and through a
// settings file into the engine of the next start.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio_io/io_settings.h"
#include "engine/common.h"
#include "engine/framework.h"
#include "engine/rate_plan.h"
#include "params/p_bool.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"

namespace {

struct Registry {
    explicit Registry(const StartupFlags& flags = {}) {
        engine.reset(new ModelCommon(nullptr, nullptr));
        set.AttachEngine(engine.get());
        set.startup = flags;
        build_parameter_tree(set);
    }
    PBool* Switch() { return dynamic_cast<PBool*>(set.GetParam(PARAM_DSO_Enabled)); }
    std::unique_ptr<ModelCommon> engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

class FmOutputRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

TEST_F(FmOutputRows, PageHeadingAndSwitchFollowInTheDirectSoundcardSection) {
    Registry r;
    const int32_t order[] = {ID_SUBLEVEL_SOUNDCARDS_FM, ID_OPEN_SCFM, PARAM_DSO_Enabled};
    const int first = r.set.GetIndex(order[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(r.set.GetIndex(order[i]), first + static_cast<int>(i)) << i;
    // The I/O builder runs after the configuration builder and before the processing builders:
    // inside the all-settings scope, outside the audio scope.
    EXPECT_GT(first, r.set.GetIndex(ID_BEGIN_ALLSETTINGS_START));
    EXPECT_LT(r.set.GetIndex(PARAM_DSO_Enabled), r.set.GetIndex(ID_BEGIN_AUDIOFM_START));
    PBool* sw = r.Switch();
    ASSERT_NE(sw, nullptr);
    EXPECT_STREQ(sw->GetKey(), "ScFmEnab");
    EXPECT_STREQ(sw->GetLongNames()->Chosen(), "Enabled");
    EXPECT_STREQ(sw->GetAltName(), "Direct soundcard access");
    EXPECT_TRUE(sw->IsSaved());
    // In VLK mode the program has no FM output page.
    Registry vlk(StartupFlags{.vlk = true});
    for (int32_t id : order) EXPECT_EQ(vlk.set.GetParam(id), nullptr) << id;
    EXPECT_NE(vlk.set.GetParam(ID_BEGIN_ALLSETTINGS_START), nullptr);
}

// The factory state: the FM output off in the item and in every engine copy, also after the
// untouched item is stored.
TEST_F(FmOutputRows, TheFactoryStateIsTheFmOutputOff) {
    Registry r;
    ASSERT_NE(r.Switch(), nullptr);
    EXPECT_FALSE(r.Switch()->GetValue(kValueCurrent));
    r.set.StoreToEngine();
    EXPECT_EQ(r.engine->engineSettings.dsoEnabled, 0);
    EXPECT_EQ(r.engine->entry.fmOutputOn.load(), 0);
    r.engine->UpdateStreamSettings();
    EXPECT_EQ(r.engine->ioSettings->dsoEnabled, 0);
}

// The switch, set as an operator sets it, reaches the engine field and the entry copy with the
// value-copying pass; the engine-reading pass takes the engine field back.
TEST_F(FmOutputRows, SwitchIsTheEngineFmOutputBothWays) {
    for (bool on : {true, false}) {
        Registry r;
        r.engine->engineSettings.dsoEnabled = on ? 0 : 1;
        r.engine->entry.fmOutputOn = on ? 0 : 1;
        r.Switch()->SetAndNotify(on);
        r.set.StoreToEngine();
        EXPECT_EQ(r.engine->engineSettings.dsoEnabled, on ? 1 : 0) << on;
        EXPECT_EQ(r.engine->entry.fmOutputOn.load(), on ? 1 : 0) << on;
        r.engine->engineSettings.dsoEnabled = on ? 0 : 1;
        r.set.LoadFromEngine();
        EXPECT_EQ(r.Switch()->GetValue(kValueCurrent), !on) << on;
    }
}

// A settings file with the FM output on reaches the next start's engine: the FM output's engine
// switch and entry copy, the I/O record the rate plan reads, and at the block start the processing
// mode and the composite switches, which need FM on as well.
TEST_F(FmOutputRows, SavedFmOutputReachesTheEngineOfTheNextStart) {
    struct Case {
        const char* what;
        bool fmOutput, fm;
    };
    const Case cases[] = {{"FM output and FM on", true, true},
                          {"FM output alone", true, false},
                          {"FM alone", false, true},
                          {"factory", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("fm_output.kzs");
        {
            Registry first;
            first.Switch()->SetAndNotify(c.fmOutput);
            static_cast<PBool*>(first.set.GetParam(PARAM_FM_Enabled))->SetAndNotify(c.fm);
            ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
        }
        const std::string text = testsupport::read_file(path);
        const size_t section = text.find("[Direct soundcard access]\n");
        ASSERT_NE(section, std::string::npos) << text;
        EXPECT_EQ(text.find(c.fmOutput ? "Enabled=1\n" : "Enabled=0\n", section), text.find('\n', section) + 1)
            << text;

        Registry next;
        ASSERT_EQ(LoadKzs(&next.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        next.set.StoreToEngine();
        Common& e = *next.engine;
        EXPECT_EQ(e.engineSettings.dsoEnabled, c.fmOutput ? 1 : 0);
        EXPECT_EQ(e.entry.fmOutputOn.load(), c.fmOutput ? 1 : 0);
        e.UpdateStreamSettings();
        EXPECT_EQ(e.GatherPlanInputs(48000.0f).dsoEnabled, c.fmOutput);
        float frame[2] = {0.0f, 0.0f};
        e.ProcessInputBlock(frame, true, 1, nullptr, 192000.0f);
        ASSERT_NE(e.frameworkB, nullptr);
        EXPECT_EQ(e.frameworkB->processingMode, c.fmOutput ? 1 : 2);
        EXPECT_EQ(e.frameworkB->Composite().composite_on.load(), c.fmOutput && c.fm);
        EXPECT_EQ(e.frameworkB->Composite().multiplex.load(), c.fmOutput && c.fm);
    }
}

}  // namespace
