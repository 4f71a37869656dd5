// The item operations and predicates the section routines share: in use, set and copy to the
// engine, and the level floor of waveform displays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_graph.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// The values have gaps, so an option's value differs from its index: the case that sets 7 means
// option C, which sits at index 2. Mixing up the two would fail there.
const EnumOption kOptions[] = {{0, "A", "A"}, {3, "B", "B"}, {7, "C", "C"}};

// One row for each item class the tests touch. The Int row starts at 5, which the in-use test
// relies on as the default, and the Float row spans 0 to 1, so the levels tried around the floor
// all lie in its range.
const SectionRow kRows[] = {
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "Sw", .name = "Switch", .labels = {"Switch|%s"}},
    {.cls = RowClass::Enum, .id = PARAM_FM_RDS_AFAB, .key = "List", .name = "List", .labels = {"List|%s"},
     .payload = {.resolution = 3, .options = kOptions, .optionCount = 3}},
    {.cls = RowClass::Int, .id = PARAM_DSO_HostOutput, .key = "Count", .name = "Count", .labels = {"Count|%d"},
     .payload = {.minimum = 0, .maximum = 100, .resolution = 1}, .initValue = 5},
    {.cls = RowClass::Float, .id = PARAM_LowpassFilterFrequency, .key = "Level", .name = "Level",
     .labels = {"Level|%.4f"}, .payload = {.decimals = 4, .minimum = 0, .maximum = 1, .resolution = 1}, .initValue = 1},
};
const SectionTable kTable{"predicates", kRows, static_cast<int>(std::size(kRows))};

class ItemPredicates : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the table goes into a fresh model and no value
    // or flag set by one test reaches the next.
    void SetUp() override {
        ParamNames group;
        make_param_names(group, "Predicates", nullptr);
        uint32_t index = 0;
        set.DeclareSection(kTable, index, group);
    }
    Model model;
    // This refers into model, so model must stay declared above it: members are initialised in the
    // order of their declaration.
    ParSet& set = *model.GetParSet();
};

TEST_F(ItemPredicates, SetValueAndGetSetsTheItemAndTheEngineCopy) {
    struct Case {
        int32_t id;
        int value;
        int64_t expected;
    };
    const Case cases[] = {{PARAM_FM_Enabled, 1, 1}, {PARAM_FM_RDS_AFAB, 7, 7}, {PARAM_DSO_HostOutput, 42, 42}};
    for (const Case& c : cases) {
        // No case uses -99, so a copy that equals the case's value afterwards must have been
        // written by the call. The reset before the second call proves the write also when the
        // item itself does not change.
        int32_t engineCopy = -99;
        Param* item = set.GetParam(c.id);
        EXPECT_TRUE(item->SetValueAndGet(&engineCopy, c.value)) << c.id;
        EXPECT_EQ(get_current_int_value(item), c.expected) << c.id;
        EXPECT_EQ(engineCopy, c.value) << c.id;
        // The same value again changes nothing, and the copy still follows.
        engineCopy = -99;
        EXPECT_FALSE(item->SetValueAndGet(&engineCopy, c.value)) << c.id;
        EXPECT_EQ(engineCopy, c.value) << c.id;
    }
}

TEST_F(ItemPredicates, InUseFollowsDeprecationActivityDefaultAndView) {
    Param* item = set.GetParam(PARAM_DSO_HostOutput);
    struct Case {
        bool deprecated, keepVisible, enabled, atDefault;
        bool inUse;
    };
    const Case cases[] = {
        {false, false, true, true, true},    // not deprecated
        {true, true, true, true, true},      // deprecated but kept visible
        {true, false, true, true, false},    // deprecated at its default
        {true, false, true, false, true},    // deprecated, changed from its default
        {true, false, false, false, false},  // deprecated and inactive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deprecated << c.keepVisible << c.enabled << c.atDefault);
        // 5 is the initValue of the Count row, so 5 stands for "at default" and 6 for "changed".
        static_cast<PInt*>(item)->SetValue(c.atDefault ? 5 : 6);
        item->enabled = c.enabled;
        item->SetDeprecated(c.deprecated, c.keepVisible);
        EXPECT_EQ(item->IsInUse(-1), c.inUse);
    }
    // A scope where the item is not in view.
    item->SetDeprecated(false, false);
    // The last case left enabled false and the value at 6. With the deprecation taken back, the
    // item still counts as in use in scope 5, so here the view alone decides.
    item->shown[4] = false;
    item->shown[5] = true;
    EXPECT_FALSE(item->IsInUse(4));
    EXPECT_TRUE(item->IsInUse(5));
    // A scope number equal to the count is expected to answer false, as a scope where the item is
    // not shown does.
    EXPECT_FALSE(item->IsInUse(kScopeCount));
}

TEST_F(ItemPredicates, LevelFloorOfItemsAndWaveformChains) {
    auto* level = static_cast<PFloat*>(set.GetParam(PARAM_LowpassFilterFrequency));
    struct Case {
        float value;
        bool below;
    };
    // The first two values close in on the floor from both sides: it lies above 0.0025025 or at
    // it, and not above 0.0026.
    const Case cases[] = {{0.0025025f, true}, {0.0026f, false}, {0.0f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        level->SetValue(c.value);
        EXPECT_EQ(is_level_below_floor(level), c.below) << c.value;
    }
    EXPECT_TRUE(is_level_below_floor(nullptr));
    EXPECT_TRUE(is_level_below_floor(set.GetParam(PARAM_FM_Enabled))) << "an item without a level";

    // A waveform display that shows another one takes the level at the end of the chain.
    ParamNames names;
    make_param_names(names, "Wave", nullptr);
    ParamLabels labels;
    make_param_labels_cleared(labels, "Wave|", nullptr, nullptr, nullptr);
    ParamKey key;
    make_param_key(key, "Wave", nullptr);
    // The chain runs shown, middle, root. Each display points at one declared before it, and as
    // locals are destroyed in reverse order, no pointer outlives its target.
    PWave root(&model, set.TextPool(), PARAM_PreAmp, TYPE_WAVE, nullptr, 0.5f, nullptr, nullptr, false, false, false,
               names, names, labels, key);
    PWave middle(&model, set.TextPool(), PARAM_PostAmp, TYPE_WAVE, nullptr, 0.9f, nullptr, &root, false, false, false,
                 names, names, labels, key);
    PWave shown(&model, set.TextPool(), PARAM_Loudness, TYPE_WAVE, nullptr, 0.9f, nullptr, &middle, false, false,
                false, names, names, labels, key);
    EXPECT_FALSE(is_level_below_floor(&shown));
    // Only the root changes, while middle and shown keep 0.9. The answer turning from false to
    // true proves that the level is read at the end of the chain.
    root.SetValue(0.002f);
    EXPECT_TRUE(is_level_below_floor(&shown));
    // Every ordered comparison with NaN is false, so a plain "level < floor" would answer false.
    // The expectation pins down that NaN counts as below the floor.
    root.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(is_level_below_floor(&shown));
}

}  // namespace
