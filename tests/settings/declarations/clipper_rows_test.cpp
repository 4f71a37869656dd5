// The advanced clipper's page: its place in the tree and file section, and its enable switch as
// the engine's loudness switch, both ways and through a settings file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/clipper_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// A registry built on an engine whose loudness switch starts at `loudness`.
struct Registry {
    explicit Registry(uint8_t loudness = 0) {
        engine = testsupport::make_test_engine();
        engine->engineSettings.loudnessOn = loudness;
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
    }
    PBool* Switch() { return static_cast<PBool*>(set.GetParam(PARAM_LoudnessOn)); }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

class AdvancedClipper : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

TEST_F(AdvancedClipper, PageHeadingsAndSwitchFollowInTheClipperCommonSection) {
    Registry r;
    const int32_t order[] = {ID_SUBLEVEL_LOUDNESS, ID_OPEN_LOUDNESS_MAIN, ID_OPEN_CLIPVOL, PARAM_LoudnessOn};
    const int first = r.set.GetIndex(order[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(r.set.GetIndex(order[i]), first + static_cast<int>(i)) << i;
    // After the phase effects page, as the builders run.
    EXPECT_GT(first, r.set.GetIndex(PARAM_PhaseEqualizer_force_traditional_method));
    PBool* sw = r.Switch();
    ASSERT_NE(sw, nullptr);
    EXPECT_STREQ(sw->GetAltName(), "Common");
    EXPECT_STREQ(sw->GetLongNames()->Chosen(), "Extra loudness - Enabled");
    EXPECT_TRUE(sw->IsSaved());
    EXPECT_TRUE(sw->IsInPresets(true));
}

// The switch starts from the engine's loudness switch; the value-copying pass writes the item's
// value back, and the engine-reading pass takes the engine's.
TEST_F(AdvancedClipper, SwitchIsTheEngineLoudnessSwitchBothWays) {
    struct Case {
        uint8_t engineStart;
        bool itemValue;
    };
    const Case cases[] = {{0, false}, {0, true}, {1, false}, {1, true}};
    for (const Case& c : cases) {
        Registry r(c.engineStart);
        EXPECT_EQ(r.Switch()->GetValue(kValueCurrent), c.engineStart != 0) << int(c.engineStart);
        r.Switch()->SetValue(c.itemValue);
        r.set.StoreToEngine();
        EXPECT_EQ(r.engine->engineSettings.loudnessOn, c.itemValue ? 1 : 0) << int(c.engineStart) << c.itemValue;
        r.engine->engineSettings.loudnessOn = c.itemValue ? 0 : 1;
        r.set.LoadFromEngine();
        EXPECT_EQ(r.Switch()->GetValue(kValueCurrent), !c.itemValue) << int(c.engineStart) << c.itemValue;
    }
}

// A saved switch comes back from the file's "[Common]" section into a fresh registry and, with
// the value-copying pass, into its engine; a file without the line leaves the engine's value.
TEST_F(AdvancedClipper, SavedSwitchReachesTheEngineOfTheNextStart) {
    testsupport::TempDir dir;
    const std::string path = dir.file("clipper.kzs");
    {
        Registry first;
        first.Switch()->SetValue(true);
        ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    }
    const std::string text = testsupport::read_file(path);
    const size_t section = text.find("[Common]");
    ASSERT_NE(section, std::string::npos) << text;
    EXPECT_NE(text.find("Extra loudness - Enabled=1", section), std::string::npos) << text;

    Registry next;
    ASSERT_EQ(LoadKzs(&next.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    EXPECT_TRUE(next.Switch()->GetValue(kValueCurrent));
    next.set.StoreToEngine();
    EXPECT_EQ(next.engine->engineSettings.loudnessOn, 1);

    const std::string other = dir.file("other.kzs");
    testsupport::write_file(other, "[Preset info]\n[Common]\nSomething else=1\n");
    Registry untouched(1);
    ASSERT_EQ(LoadKzs(&untouched.set, 0, other.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    untouched.set.StoreToEngine();
    EXPECT_EQ(untouched.engine->engineSettings.loudnessOn, 1);
}

}  // namespace
