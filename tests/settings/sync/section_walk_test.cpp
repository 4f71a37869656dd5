// The section walk: every pass walks exactly the declared steps, section by section.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/plain_sections.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/clipper_rows.h"
#include "settings/declarations/fm_rows.h"
#include "settings/declarations/input_cleaning_rows.h"
#include "settings/declarations/microphone_rows.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/root_rows.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// Existence conditions: they are asked with the startup flags when a table is declared, and a row
// that fails gets no item at all. never_shown below is of another kind: its item exists but is
// switched off by the visibility pass.
bool plm_only(const StartupFlags& f) { return f.plm; }
bool vlk_only(const StartupFlags& f) { return f.vlk; }
bool low_latency_only(const StartupFlags& f) { return f.low_latency_available; }
bool scheduler_only(const StartupFlags& f) { return f.scheduler_available; }
bool never_shown(ParSet&, Param&) { return false; }

// Engine fields of the test rows (the accessor ignores the engine it is given).
struct TestEngineFields {
    float gain = 0.0f;
    int64_t count = 0;
    uint8_t on = 0;
    // Sixteen characters, the length given in the row, and the closing zero.
    char name[17] = {};
};
// One object shared by every test that uses these rows; fixtures reset it before they build a
// tree, so no value carries over from the test before.
TestEngineFields fields;
void* gain_field(Common&) { return &fields.gain; }
void* count_field(Common&) { return &fields.count; }
void* on_field(Common&) { return &fields.on; }

// Calls per walk mode of the counting hook, and what the item held when the hook ran.
int hook_calls[8];
bool hook_saw_shown_false = false;
// The mode is used directly as an index, so every walk mode must stay below the eight entries of
// hook_calls. In the visibility walk the hook also looks at the item's enabled flag: finding it
// already false proves that the row's condition was applied first.
void counting_hook(ParSet&, Param& item, int mode, int) {
    ++hook_calls[mode];
    if (mode == kWalkVisibility && !item.enabled.load()) hook_saw_shown_false = true;
}

// Six rows exist under all flags, then come the rows that depend on a flag (one of them repeated
// four times), and a closing marker that also counts as an item. The first rows give one item
// each, so row number and item number agree there; the drift test relies on this.
const SectionRow kWalkRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL, .labels = {"Global"}, .payload = {.level = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_RDS_AF_B_MYFREQ, .labels = {"Effects"}},
    {.cls = RowClass::Float, .id = PARAM_PreAmp, .key = "PreAmp", .name = "Pre amp", .labels = {"Pre|%.1f"},
     .payload = {.minimum = -10, .maximum = 10, .resolution = 0.1}, .init = InitSource::Engine, .initValue = 0,
     .engine = gain_field},
    {.cls = RowClass::Int, .id = PARAM_PostAmp, .key = "PostAmp", .name = "Post amp", .labels = {"Post|%d"},
     .payload = {.minimum = 0, .maximum = 100, .resolution = 1}, .engine = count_field},
    {.cls = RowClass::Bool, .id = PARAM_Loudness, .key = "Loud", .name = "Loudness", .labels = {"Loud|%s"},
     .engine = on_field, .shownWhen = never_shown, .hook = counting_hook,
     .hookModes = walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkChanges)},
    {.cls = RowClass::String, .id = PARAM_NoiseLevel + 90, .key = "Name", .name = "Name", .labels = {"Name|%s"},
     .payload = {.textLength = 16}, .engine = ROW_TEXT_FIELD(fields.name, 16)},
    {.cls = RowClass::Bool, .id = PARAM_NoiseLevel + 91, .key = "PlmOnly", .labels = {"PLM|%s"}, .exists = plm_only},
    {.cls = RowClass::Bool, .id = UNUSED_PARAM_Multiband3_BandCouplingMatrix_3_10, .key = "VlkOnly", .labels = {"VLK|%s"}, .exists = vlk_only},
    {.cls = RowClass::Bool, .id = PARAM_NoiseDiff, .key = "LlOnly%d", .labels = {"LL %d|%%s"}, .repeat = 4,
     .exists = low_latency_only},
    {.cls = RowClass::Bool, .id = PARAM_StereoLimitAzimuth, .key = "Sched", .labels = {"Scheduler|%s"},
     .exists = scheduler_only},
    {.cls = RowClass::Marker, .id = -1, .labels = {"---TEST---"}},
};
const SectionTable kWalkTable{"walk test", kWalkRows, static_cast<int>(std::size(kWalkRows))};

struct FlagCase {
    const char* name;
    StartupFlags flags;
    // Written as a sum of the rows that exist: 6 unconditional, 4 low-latency repeats, 1 scheduler
    // row and 1 marker make 12 in the normal case. PLM has 6, its own row and the marker, which is
    // 8.
    int rows;  // items of the walk table under these flags
};
// Normal: low latency, scheduler; PLM and VLK: no low latency, no scheduler; no low latency alone.
const FlagCase kFlagCases[] = {
    {"normal", {false, false, true, true}, 6 + 4 + 1 + 1},
    {"PLM", {true, false, false, false}, 6 + 1 + 1},
    {"VLK", {false, true, false, false}, 6 + 1 + 1},
    {"no low latency", {false, false, false, true}, 6 + 1 + 1},
};

// What a walk reported at the end of one section: where the declaration said it ends, and the item
// index and cursor offset the walk really reached.
struct SectionSeen {
    uint32_t expectedEnd;
    uint32_t index;
    ptrdiff_t offset;
};
// The context is the test's vector. The expected end is worked out from the span, independently of
// the index that the walk counted.
void record_section(void* context, const SectionSpan& span, uint32_t index, ptrdiff_t offset) {
    static_cast<std::vector<SectionSeen>*>(context)->push_back({span.first + span.count, index, offset});
}

TEST(SectionWalk, EveryModeAndFlagSetEndsEachSectionWhereItsDeclarationEnded) {
    using Pass = void (ParSet::*)();
    const std::pair<const char*, Pass> passes[] = {
        {"changes", &ParSet::ProcessChanges},   {"visibility", &ParSet::UpdateVisibility},
        {"store", &ParSet::StoreToEngine},      {"load", &ParSet::LoadFromEngine},
    };
    // A fresh model for each flag set, because the flags decide which items are created.
    for (const FlagCase& c : kFlagCases) {
        SCOPED_TRACE(c.name);
        Model model;
        ParSet& set = *model.GetParSet();
        set.walkChecks = true;
        // Must come before the tree is built: the existence conditions read these flags while the
        // rows are declared.
        set.startup = c.flags;
        TreeBuilders builders = testsupport::without_configuration();
        builders.io = build_section_table<kWalkTable>;
        build_parameter_tree(set, builders);
        // The five scope markers of the configuration builder and the root, the microphone
        // builder's two tables (none in PLM and VLK mode), the input-cleaning builder's rows (with its
        // five markers), the processing builder's rows, the bass, highs and clipping builder's,
        // the FM builder's and the root's own items.
        int processing = 0;
        for (const SectionTable* table : kProcessingTables) processing += table_item_count(*table, c.flags);
        int clipping = 0;
        for (const SectionTable* table : kHighsClippingTables) clipping += table_item_count(*table, c.flags);
        for (const SectionTable* table : kBassEffectsTables) clipping += table_item_count(*table, c.flags);
        // Counted from the tables under the same flags, so adding a row to a listed table needs no
        // edit here, while a new table or scope marker does.
        ASSERT_EQ(set.Params().size(),
                  static_cast<size_t>(c.rows + 5 + table_item_count(kMicrophoneTable, c.flags) +
                                      table_item_count(kMicrophoneCompressorTable, c.flags) +
                                      table_item_count(kInputCleaningTable, c.flags) + processing +
                                      clipping +
                                      table_item_count(kFmTable, c.flags) +
                                      table_item_count(kRootTable, c.flags)));
        // The walk record holds one step per item; the passes depend on the two staying the same
        // length.
        ASSERT_EQ(set.WalkRecord().size(), set.Params().size());
        EXPECT_EQ(set.GetParam(PARAM_NoiseLevel + 91) != nullptr, c.flags.plm);
        EXPECT_EQ(set.GetParam(UNUSED_PARAM_Multiband3_BandCouplingMatrix_3_10) != nullptr, c.flags.vlk);
        // The last of the four repeats, so the whole repeated row is known to exist or be absent.
        EXPECT_EQ(set.GetParam(PARAM_NoiseDiff + 3) != nullptr, c.flags.low_latency_available);
        std::vector<SectionSeen> seen;
        // Installed after the tree is built, so the vector holds only what the passes report.
        set.sectionDone = record_section;
        set.sectionDoneContext = &seen;
        auto check = [&](const char* pass) {
            SCOPED_TRACE(pass);
            // Each pass must report every section once; a skipped or doubled section shows up here
            // before the ends are compared.
            ASSERT_EQ(seen.size(), set.Sections().size());
            for (const SectionSeen& s : seen) {
                // Index and cursor are advanced separately by the steps, so both are held against
                // the declared end. A step that moved only one of them would fail one of these two
                // lines.
                EXPECT_EQ(s.index, s.expectedEnd);
                EXPECT_EQ(s.offset, static_cast<ptrdiff_t>(s.expectedEnd));
            }
            // The last section has to end at the end of the record, which rules out steps that
            // belong to no section.
            EXPECT_EQ(seen.back().index, set.WalkRecord().size());
            seen.clear();
        };
        for (const auto& [name, pass] : passes) {
            (set.*pass)();
            check(name);
        }
        set.ApplyUserRights();
        check("rights");
    }
}

TEST(SectionWalk, RowsTaggedHooksRunOnlyInTheirModesAfterTheModesOwnWork) {
    Model model;
    ParSet& set = *model.GetParSet();
    set.walkChecks = true;
    TreeBuilders builders;
    builders.io = build_section_table<kWalkTable>;
    build_parameter_tree(set, builders);
    // Cleared after the tree is built, so the counts below come from the five passes alone.
    for (int& n : hook_calls) n = 0;
    hook_saw_shown_false = false;
    set.ProcessChanges();
    set.ApplyUserRights();
    set.UpdateVisibility();
    set.StoreToEngine();
    set.LoadFromEngine();
    // The row names two modes for its hook, so five passes give two calls: one for changes and one
    // for visibility.
    EXPECT_EQ(hook_calls[kWalkChanges], 1);
    EXPECT_EQ(hook_calls[kWalkVisibility], 1);
    EXPECT_EQ(hook_calls[kWalkRights] + hook_calls[kWalkStore] + hook_calls[kWalkLoad] + hook_calls[kWalkDeclare], 0);
    EXPECT_TRUE(hook_saw_shown_false) << "the pass-3 condition is applied before the item's hook";
    EXPECT_FALSE(set.GetParam(PARAM_Loudness)->enabled.load());
    // A row without a condition stays enabled, so the false above comes from never_shown and not
    // from the pass itself.
    EXPECT_TRUE(set.GetParam(PARAM_PostAmp)->enabled.load());
}

TEST(SectionWalkDeathTest, ARowThatNoLongerMatchesItsItemStopsTheWalk) {
    // In this style the child process runs the test binary again from its start instead of going
    // on from a fork, which matters in a program that also starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A writable copy of the constant rows, so that one row can be changed after its item was
    // declared.
    static SectionRow rows[std::size(kWalkRows)];
    std::copy(std::begin(kWalkRows), std::end(kWalkRows), rows);
    static const SectionTable table{"drifting", rows, static_cast<int>(std::size(rows))};
    Model model;
    ParSet& set = *model.GetParSet();
    set.walkChecks = true;
    uint32_t index = 0;
    ParamNames group;
    set.DeclareSection(table, index, group);
    set.UpdateVisibility();  // in step
    // Row 3 is the "PostAmp" row and its item keeps the identifier it was declared with, 7. The
    // row now says PARAM_Loudness + 100, which is 108, so the walk has to stop at item 3 with
    // exactly these numbers.
    rows[3].id = PARAM_Loudness + 100;
    EXPECT_DEATH(set.UpdateVisibility(), "out of step at item 3: expected identifier 108, found 7");
}

// Runs a table against a real engine. The order is fixed: engine fields set, CPU and FFT tables
// prepared, engine made and attached, and only then the tree built, because a row may take its
// initial value from the engine.
class EngineWalk : public ::testing::Test {
protected:
    void SetUp() override {
        fields = {};
        // Has to be in place before Build: the "PreAmp" row takes its initial value from this
        // field while it is declared.
        fields.gain = 2.5f;
        set.walkChecks = true;
        Build(build_section_table<kWalkTable>);
    }
    // A tree of one table on an engine of its own.
    void Build(decltype(TreeBuilders::io) table) {
        // Also called by the derived fixture with its own table. It must run once per test, since
        // TearDown releases the engine and the FFT tables once.
        detect_cpu();
        init_fft_specs();
        engine = testsupport::make_test_engine();
        set.AttachEngine(engine.get());
        TreeBuilders builders = testsupport::without_configuration();
        builders.io = table;
        build_parameter_tree(set, builders);
    }
    void TearDown() override {
        // The engine goes before the FFT tables it was made with.
        engine.reset();
        release_fft_specs();
    }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

TEST_F(EngineWalk, InitialValueComesFromTheEngineAndThePassesCarryValuesBothWays) {
    auto& gain = *static_cast<PFloat*>(set.GetParam(PARAM_PreAmp));
    auto& count = *static_cast<PInt*>(set.GetParam(PARAM_PostAmp));
    auto& on = *static_cast<PBool*>(set.GetParam(PARAM_Loudness));
    auto& name = *static_cast<PString*>(set.GetParam(PARAM_NoiseLevel + 90));
    // The row's own initValue is 0, so 2.5 can only have come from the engine field.
    EXPECT_FLOAT_EQ(gain.GetValue(kValueFactory), 2.5f);
    gain.SetValue(-3.5f);
    count.SetValue(42);
    on.SetValue(true);
    name.SetText("Studio A");
    set.StoreToEngine();
    EXPECT_STREQ(fields.name, "Studio A");
    // Changes the engine's text behind the item's back. The item still holds "Studio A" and has
    // not changed since the last store, so the second store must leave this text alone.
    std::strcpy(fields.name, "stale");
    set.StoreToEngine();
    EXPECT_STREQ(fields.name, "stale") << "an unchanged text is not copied again";
    EXPECT_FLOAT_EQ(fields.gain, -3.5f);
    EXPECT_EQ(fields.count, 42);
    EXPECT_EQ(fields.on, 1);
    // Each field now differs from what its item holds (7.25 against -3.5, 9 against 42, off
    // against on, another name), so every check below proves a real load.
    fields = {7.25f, 9, 0, "Studio B"};
    set.LoadFromEngine();
    EXPECT_FLOAT_EQ(gain.GetValue(kValueCurrent), 7.25f);
    EXPECT_EQ(count.GetValue(kValueCurrent), 9);
    EXPECT_FALSE(on.GetValue(kValueCurrent));
    EXPECT_STREQ(name.GetText(0), "Studio B");
    EXPECT_TRUE(gain.TakeChanged(30)) << "a loaded value that differs counts as a change";
}

TEST(WalkSteps, SkipTwoRefreshTwoAndTheEmptySectionMoveAsTheySay) {
    Model model;
    ParSet& set = *model.GetParSet();
    build_parameter_tree(set);
    // The steps below reach cursor position 3, so items 0 to 3 must exist.
    ASSERT_GE(set.Params().size(), 4u);
    // Everything starts disabled, so an item that a step refreshes stands out by being enabled.
    for (Param* p : set.Params()) p->RefreshShown(false);
    // Index and cursor name the same item and are both passed by reference; each step must move
    // them by the same amount, or the rest of a walk reads the wrong items.
    uint32_t index = 1;
    Param* const* cursor = set.Params().data() + 1;
    ParamNames group;
    int32_t level = -1;
    // A step for a section without items: it may do work but moves neither index nor cursor.
    set.TouchLoudnessOn(index, cursor, group, level, set.rights, set.inclusion);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(cursor, set.Params().data() + 1);
    set.SkipTwo(index, cursor, group, level, set.rights, set.inclusion);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(cursor, set.Params().data() + 3);
    EXPECT_FALSE(set.Params()[1]->enabled.load()) << "skipped items are not touched";
    index = 0;
    cursor = set.Params().data();
    // Covers items 0 and 1 only; item 2 is checked to be still disabled, so the step does not run
    // past its pair.
    set.RefreshTwo(index, cursor, group, level, set.rights, set.inclusion);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(cursor, set.Params().data() + 2);
    EXPECT_TRUE(set.Params()[0]->enabled.load());
    EXPECT_TRUE(set.Params()[1]->enabled.load());
    EXPECT_FALSE(set.Params()[2]->enabled.load());
}

TEST(TrackedSetting, SetFloatIfChangedStoresOnlyRealChanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float stored, x;
        bool result;
        float after;
        uint32_t changes;
    };
    // NaN is the case to keep in mind when changing the comparison: a plain != would take it for a
    // change and store it, while a test for smaller or greater turns it away. Negative and
    // positive zero compare equal, so they count as no change.
    const Case cases[] = {
        {3.0f, 3.0f, false, 3.0f, 0},
        {3.0f, 4.0f, true, 4.0f, 1},
        {3.0f, nan, false, 3.0f, 0},
        {-0.0f, 0.0f, false, -0.0f, 0},
    };
    for (const Case& c : cases) {
        TrackedFloat r{c.stored, 0};
        EXPECT_EQ(set_float_if_changed(r, c.x), c.result) << c.stored << " " << c.x;
        // The counter tells a store apart from no store even where the values compare equal, as
        // with -0.0 and 0.0.
        EXPECT_EQ(r.changes, c.changes);
        EXPECT_EQ(r.value, c.after);
    }
    // Neither smaller nor greater holds against NaN, so the number 1 is refused and the count
    // stays at 5.
    TrackedFloat stale{nan, 5};
    EXPECT_FALSE(set_float_if_changed(stale, 1.0f)) << "a NaN stored compares equal to nothing";
    EXPECT_EQ(stale.changes, 5u);
}

}  // namespace

namespace {

// Whether another thread could take the model's action mutex at the moment of the probe.
bool other_thread_can_lock(Model& model) {
    bool locked = false;
    // The probe needs a thread of its own: the calling thread may already hold the mutex, and
    // trying to lock a standard mutex again from its owner is undefined, while a recursive one
    // would let it in.
    std::thread probe([&] {
        locked = model.ActionMutex().try_lock();
        if (locked) model.ActionMutex().unlock();
    });
    // The join also makes the probe's write to locked visible here.
    probe.join();
    return locked;
}

// Globals, because a hook is a plain function without a context pointer. The model must be set
// before the first pass runs the hook.
Model* probed_model = nullptr;
// Counts the probes that found the mutex free; during a pass, a save or a load it has to stay 0.
int probes_while_free = 0;
void probing_hook(ParSet&, Param&, int, int) {
    if (other_thread_can_lock(*probed_model)) ++probes_while_free;
}
// The hook is tagged for all passes, so each of the five calls in the test makes a probe from
// within the walk.
const SectionRow kProbeRows[] = {
    {.cls = RowClass::Bool, .id = PARAM_PreAmp, .key = "Probe", .name = "Probe", .labels = {"Probe|%s"},
     .hook = probing_hook, .hookModes = kAllPasses},
};
const SectionTable kProbeTable{"probe", kProbeRows, 1};

// A switch whose settings-file text and parsing probe the mutex from another thread.
class ProbingSwitch : public PBool {
public:
    using PBool::PBool;
    // Called while a settings file is written. It probes and then gives the normal text, so the
    // saved file is the same as with a plain switch.
    std::string GetSettingValueText(int index) override {
        if (other_thread_can_lock(*probed_model)) ++probes_while_free;
        return PBool::GetSettingValueText(index);
    }
    // The counterpart for reading: it probes while a line of the file is being applied.
    bool SetFromSettingText(int index, const char* text) override {
        if (other_thread_can_lock(*probed_model)) ++probes_while_free;
        return PBool::SetFromSettingText(index, text);
    }
};

ORLAVEX_LABELS("threads");
TEST(WalkExclusion, PassesAndTheSettingsReaderAndWriterHoldTheActionMutex) {
    Model model;
    probed_model = &model;
    probes_while_free = 0;
    ParSet& set = *model.GetParSet();
    uint32_t index = 0;
    ParamNames group;
    set.DeclareSection(kProbeTable, index, group);
    set.ProcessChanges();
    set.ApplyUserRights();
    set.UpdateVisibility();
    set.StoreToEngine();
    set.LoadFromEngine();
    // Checked before the file part, so a failure here points to a pass and not to the reader or
    // writer.
    EXPECT_EQ(probes_while_free, 0);

    make_param_names(group, "Probe section", nullptr);
    ParamNames longNames;
    make_param_names(longNames, "Probe switch", nullptr);
    make_param_key(set.keyRecord, "PrSw", nullptr);
    make_param_labels(set.labelsRecord, "Probe|%s");
    // Made by hand, since a Bool row would not create the probing class.
    auto* sw = new ProbingSwitch(&model, set.TextPool(), PARAM_PostAmp, true, 0, set.keyRecord, group, longNames,
                                 set.labelsRecord, false);
    // Handed over and added only after the passes have run, because this item belongs to no
    // declared section.
    set.Own(sw);
    set.AddParam(sw, static_cast<int>(set.Params().size()));
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/probe.kzs";
    // The save comes first and gives the load a file holding this switch's line, so both overrides
    // are reached.
    ASSERT_EQ(save_settings_file(&set, path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    TwoByteFlags options{};
    ASSERT_EQ(LoadKzs(&set, 0, path.c_str(), ID_SAVE_TOTALINI, options, -1), kLoadDone);
    EXPECT_EQ(probes_while_free, 0);
    // A mutex that was never released would also leave the count at 0; this shows that the zero
    // came from locking and unlocking.
    EXPECT_TRUE(other_thread_can_lock(model)) << "and they let go of it";
}

}  // namespace

namespace {

// The categories are bits: 16 and 32 for one switch each, and both for the page. The page's level
// of 100 is above the levels used in the test, so it is a member but never in view.
const SectionRow kRightsRows[] = {
    {.cls = RowClass::Bool, .id = PARAM_PreAmp, .key = "Fm", .labels = {"Fm|%s"}, .requiredLevel = 4, .category = 16},
    {.cls = RowClass::Bool, .id = PARAM_PostAmp, .key = "Io", .labels = {"Io|%s"}, .requiredLevel = 4, .category = 32},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL, .labels = {"Admin"}, .payload = {.level = 1},
     .requiredLevel = 100, .category = 16 | 32},
};
const SectionTable kRightsTable{"rights", kRightsRows, static_cast<int>(std::size(kRightsRows))};

TEST(RightsPass, EachRowsCategoryDecidesMembershipAndItsLevelWhetherItIsInView) {
    Model model;
    ParSet& set = *model.GetParSet();
    uint32_t index = 0;
    ParamNames group;
    set.DeclareSection(kRightsTable, index, group);
    // The value 2 shares no bit with 16 or 32, so no row belongs to a scope until scopes 3 and 4
    // are given theirs below.
    for (int s = 0; s < kScopeCount; ++s) set.rights[s] = 2;
    set.rights[3] = 16;
    set.rights[4] = 32;
    Param& fm = *set.GetParam(PARAM_PreAmp);
    Param& io = *set.GetParam(PARAM_PostAmp);
    Param& page = *set.GetParam(ID_SUBLEVEL_GLOBAL);
    // Level -1 is below the required 4 and level 5 above it. Membership must come out the same
    // both times; only the shown flags may change.
    for (int32_t level : {-1, 5}) {
        SCOPED_TRACE(level);
        set.level = level;
        set.ApplyUserRights();
        EXPECT_TRUE(fm.member[3].load());
        EXPECT_FALSE(fm.member[4].load());
        EXPECT_FALSE(io.member[3].load());
        EXPECT_TRUE(io.member[4].load());
        EXPECT_FALSE(fm.member[0].load()) << "category 16 is not granted in scope 0";
        EXPECT_EQ(fm.shown[3].load(), level >= 4);
        EXPECT_EQ(io.shown[4].load(), level >= 4);
        EXPECT_FALSE(page.shown[3].load()) << "required level 100";
    }
}

}  // namespace

// The availability and deprecated columns: passes 3 and 4 each apply them right after their own
// work on the item, the other passes leave them; the deprecated mark follows the engine's copy
// of "Force display deprecated settings" at every run.
bool gate_on(ParSet& set, Param&) { return get_current_bool_value(set.GetParam(PARAM_Loudness)); }
// The gate is an ordinary switch without an engine field, so loading from the engine cannot change
// it. The float depends on it through availableWhen, and the integer carries the deprecated mark.
const SectionRow kColumnRows[] = {
    {.cls = RowClass::Bool, .id = PARAM_Loudness, .key = "Gate", .name = "Gate", .labels = {"Gate|%s"}},
    {.cls = RowClass::Float, .id = PARAM_PreAmp, .key = "PreAmp", .name = "Pre amp", .labels = {"Pre|%.1f"},
     .payload = {.minimum = -10, .maximum = 10, .resolution = 0.1}, .engine = gain_field, .availableWhen = gate_on},
    {.cls = RowClass::Int, .id = PARAM_PostAmp, .key = "Old", .name = "Old", .labels = {"Old|%d"},
     .payload = {.minimum = 0, .maximum = 100, .resolution = 1}, .engine = count_field, .deprecated = true},
    {.cls = RowClass::Marker, .id = -1, .labels = {"---COLUMNS---"}},
};
const SectionTable kColumnTable{"column test", kColumnRows, static_cast<int>(std::size(kColumnRows))};

class ColumnWalk : public EngineWalk {
protected:
    // Replaces the base version without calling it, as that would build the other table first. The
    // base TearDown still fits, because the engine comes from the same Build.
    void SetUp() override {
        fields = {};
        Build(build_section_table<kColumnTable>);
    }
    // Translates the pass numbers used in the case tables; a number without a case here runs
    // nothing.
    void RunPass(int pass) {
        switch (pass) {
            case 1: set.ProcessChanges(); break;
            case 3: set.UpdateVisibility(); break;
            case 4: set.StoreToEngine(); break;
            case 5: set.LoadFromEngine(); break;
        }
    }
};

TEST_F(ColumnWalk, AvailabilityFollowsItsConditionInPassesThreeAndFourOnly) {
    auto& gate = *static_cast<PBool*>(set.GetParam(PARAM_Loudness));
    Param& gain = *set.GetParam(PARAM_PreAmp);
    struct Case {
        int pass;
        bool gate;
        bool available;  // visible and enabled afterwards
    };
    // Each row starts from the state the row before left.
    const Case cases[] = {
        {3, false, false}, {4, true, true},  {4, false, false}, {3, true, true},
        {1, false, true},  {5, false, true}, {3, false, false}, {5, true, false},
    };
    // The rows form one sequence. After {3, true} the item is available, and passes 1 and 5 leave
    // it so although the gate is off; the next pass 3 takes it away, and the last pass 5 does not
    // bring it back although the gate is on again.
    for (const Case& c : cases) {
        gate.SetValue(c.gate);
        RunPass(c.pass);
        EXPECT_EQ(gain.visible.load(), c.available) << "pass " << c.pass << " gate " << c.gate;
        EXPECT_EQ(gain.active.load(), c.available) << "pass " << c.pass << " gate " << c.gate;
    }
    // Availability affects only what the operator sees and can change. The store below switches
    // the item off by the gate and still carries its 4.0 to the engine field.
    gate.SetValue(false);
    static_cast<PFloat&>(gain).SetValue(4.0f);
    set.StoreToEngine();
    EXPECT_FLOAT_EQ(fields.gain, 4.0f) << "an unavailable item's value still reaches the engine";
}

TEST_F(ColumnWalk, TheDeprecatedMarkFollowsTheForceDisplaySwitchAtEveryRun) {
    auto& old = *static_cast<PInt*>(set.GetParam(PARAM_PostAmp));
    Param& gain = *set.GetParam(PARAM_PreAmp);
    EXPECT_TRUE(old.deprecated.load()) << "marked when declared";
    // A deprecated item is listed only once its value differs from the default, which is tested at
    // the end.
    EXPECT_FALSE(old.IsListedNow()) << "hidden at its default";
    EXPECT_FALSE(gain.deprecated.load());
    struct Case {
        int pass;
        uint8_t forceShow;
        bool deprecated;
    };
    // Passes 3 and 4 set the mark to the opposite of the force switch. Passes 1 and 5 get force 0
    // while the mark is off and must leave it off; the closing pass 3 with the same 0 sets it
    // again.
    const Case cases[] = {{3, 1, false}, {4, 0, true}, {4, 1, false}, {1, 0, false}, {5, 0, false}, {3, 0, true}};
    for (const Case& c : cases) {
        // Written straight into the engine's copy, which the passes read, so no item for this
        // setting is needed in the table.
        engine->engineSettings.forceShowDeprecated = c.forceShow;
        RunPass(c.pass);
        EXPECT_EQ(old.deprecated.load(), c.deprecated) << "pass " << c.pass << " force " << int(c.forceShow);
        EXPECT_FALSE(old.showDeprecated.load()) << "never kept visible by the mark";
    }
    old.SetValue(7);
    // The mark stays set, as the force switch is still 0; it is the changed value alone that
    // brings the item into the list.
    set.UpdateVisibility();
    EXPECT_TRUE(old.deprecated.load());
    EXPECT_TRUE(old.IsListedNow()) << "a value other than its default keeps it in view";
}
