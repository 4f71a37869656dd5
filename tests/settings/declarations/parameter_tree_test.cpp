// The root of the tree: builder order, scope markers, save scopes and preset-section codes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/plain_sections.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "params/p_enum.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_engine.h"

namespace {

// The names are filled by a call, so a lambda run on the spot lets the object stay const. The rows
// below store only its address, which is valid whatever the order of initialisation.
const ParamNames kIoSection = [] {
    ParamNames n;
    make_param_names(n, "Test I/O", nullptr);
    return n;
}();

// A small page structure: level-1 page, its level-2 page, a setting, another level-1 page
// and a setting after it.
const SectionRow kIoRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL, .labels = {"Global"}, .payload = {.level = 1},
     .section = &kIoSection},
    {.cls = RowClass::Bool, .id = PARAM_PreAmp, .key = "A", .name = "A", .labels = {"A|%s"}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL_CPU, .labels = {"CPU"}, .payload = {.level = 2}},
    {.cls = RowClass::Bool, .id = PARAM_PostAmp, .key = "B", .name = "B", .labels = {"B|%s"}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL_WEB, .labels = {"Web"}, .payload = {.level = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Loudness, .key = "C", .name = "C", .labels = {"C|%s"}},
};
const SectionTable kIoTable{"test I/O", kIoRows, static_cast<int>(std::size(kIoRows))};

// One page and one setting. The marker test expects exactly these two items between the end of the
// audio scope and the end of the audio and FM scope, so a row added here changes that number.
const SectionRow kFmRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_FM, .labels = {"FM"}, .payload = {.level = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "FmOn", .name = "FM on", .labels = {"FM|%s"}},
};
const SectionTable kFmTable{"test FM", kFmRows, static_cast<int>(std::size(kFmRows))};
// Stands for a builder that declares nothing: with a count of zero the null row pointer is not to
// be read.
const SectionTable kNoFmTable{"no FM", nullptr, 0};

// A complete parameter tree built from the small tables above, with or without the FM rows. The
// other builders come from without_configuration, so the tests can name the items they expect
// around the markers.
struct Tree {
    explicit Tree(bool withFm) {
        TreeBuilders b = testsupport::without_configuration();
        // The table is a template argument, so the builder carries it along without any captured
        // state.
        b.io = build_section_table<kIoTable>;
        b.fm = withFm ? build_section_table<kFmTable> : build_section_table<kNoFmTable>;
        build_parameter_tree(set, b);
    }
    int At(int32_t id) const { return set.GetIndex(id); }
    Model model;
    // The reference is bound to the set inside model, so model has to be declared before it;
    // members are initialised in the order of declaration.
    ParSet& set = *model.GetParSet();
};

TEST(ParameterTree, MarkersBoundTheScopesWithAndWithoutFmItems) {
    for (bool withFm : {false, true}) {
        SCOPED_TRACE(withFm ? "with FM items" : "empty FM builder");
        Tree t(withFm);
        // The end markers are neighbours: nothing may be declared between the end of the
        // processing scope and that of the audio scope, nor between the last two ends.
        EXPECT_EQ(t.At(ID_BEGIN_PROCESSING_END) + 1, t.At(ID_BEGIN_AUDIO_END));
        EXPECT_EQ(t.At(ID_BEGIN_AUDIOFM_END) + 1, t.At(ID_BEGIN_ALLSETTINGS_END));
        EXPECT_EQ(t.set.autosaveEnd, t.At(ID_BEGIN_AUDIOFM_END));
        // Subtracting one leaves the items strictly between the markers. With markers at 40 and
        // 43, for instance, the items 41 and 42 give 43 - 40 - 1 = 2.
        EXPECT_EQ(t.At(ID_BEGIN_AUDIOFM_END) - t.At(ID_BEGIN_AUDIO_END) - 1, withFm ? 2 : 0);
        EXPECT_LT(t.At(ID_BEGIN_ALLSETTINGS_START), t.At(ID_SUBLEVEL_GLOBAL)) << "configuration before I/O";
        EXPECT_LT(t.At(PARAM_Loudness), t.At(ID_BEGIN_AUDIOFM_START)) << "I/O before input cleaning";
        const ScopeRange total = t.set.GetScopeRange(ID_SAVE_TOTALINI);
        const ScopeRange audioFm = t.set.GetScopeRange(ID_SAVE_AUDIOFM);
        EXPECT_EQ(total.first, 0);
        EXPECT_EQ(total.end, audioFm.end);
        // No listed item may still carry the placeholder name. Items without alternative names
        // return null and are skipped; the cast is there because GetAltNames is not a const
        // method.
        for (const Param* p : t.set.Params()) {
            const ParamNames* names = const_cast<Param*>(p)->GetAltNames();
            if (names) {
                EXPECT_STRNE(names->names[0], "FAKE DUMMY") << p->id;
            }
        }
        EXPECT_EQ(t.set.WalkRecord().size(), t.set.Params().size());
        ASSERT_NE(t.set.SharedCopy(), nullptr);
        EXPECT_EQ(t.set.SharedCopy()->webWidth, 50);
        for (const Param* p : t.set.Params()) EXPECT_NE(p, t.set.SharedCopy()) << "the copy item is not listed";
    }
}

TEST(ParameterTree, ScopeTableGivesTheMarkerRangesAndPageRanges) {
    Tree t(true);
    struct Case {
        int32_t scope;
        int first, end;
    };
    // Ranges are half open: the end marker is not part of its scope. A marker scope begins with
    // the start marker itself, while a page scope begins one after the page. The Global page thus
    // holds A, the CPU page and B, because a level 2 page does not end it; the CPU page holds only
    // B. Both end at the Web page.
    const Case cases[] = {
        {ID_SAVE_AUDIO, t.At(ID_BEGIN_AUDIO_START), t.At(ID_BEGIN_AUDIO_END)},
        {ID_SAVE_AUDIOFM, t.At(ID_BEGIN_AUDIOFM_START), t.At(ID_BEGIN_AUDIOFM_END)},
        {ID_SAVE_ALLSETTINGS, t.At(ID_BEGIN_ALLSETTINGS_START), t.At(ID_BEGIN_ALLSETTINGS_END)},
        {ID_SAVE_SELECTED_SUBLEVELS, t.At(ID_BEGIN_ALLSETTINGS_START), t.At(ID_BEGIN_ALLSETTINGS_END)},
        {ID_SAVE_TOTALINI, 0, t.At(ID_BEGIN_AUDIOFM_END)},
        {ID_SAVE_REPAIR, t.At(ID_BEGIN_REPAIR_START), t.At(ID_BEGIN_REPAIR_END)},
        {ID_SAVE_PROCESSING, t.At(ID_BEGIN_PROCESSING_START), t.At(ID_BEGIN_PROCESSING_END)},
        // A page: the items after it up to the next page of the same or a higher level.
        {ID_SUBLEVEL_GLOBAL, t.At(ID_SUBLEVEL_GLOBAL) + 1, t.At(ID_SUBLEVEL_GLOBAL_WEB)},
        {ID_SUBLEVEL_GLOBAL_CPU, t.At(ID_SUBLEVEL_GLOBAL_CPU) + 1, t.At(ID_SUBLEVEL_GLOBAL_WEB)},
        // The root's first BUTTONS page (level 0) ends the FM page; no page follows the second,
        // so its scope runs to the end of the list and holds the last item.
        {ID_SUBLEVEL_FM, t.At(ID_SUBLEVEL_FM) + 1, t.At(ID_SUBLEVEL_BUTTONS)},
        {ID_SUBLEVEL_BUTTONS_WEBINTERFACE, t.At(ID_SUBLEVEL_BUTTONS_WEBINTERFACE) + 1,
         static_cast<int>(t.set.Params().size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_id_name(c.scope));
        // A negative start is no position in the list. Stopping here keeps a failed marker lookup
        // from passing merely because both sides agree on it.
        ASSERT_GE(c.first, 0);
        const ScopeRange r = t.set.GetScopeRange(c.scope);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.end, c.end);
        EXPECT_FALSE(r.Empty());
    }
}

TEST(ParameterTree, AScopeWhosePageNoBuilderDeclaresIsEmptyWithOneMessage) {
    Tree t(false);
    ::testing::internal::CaptureStderr();
    // Code 11 stands for the FM hiss page, which this tree lacks. Capturing starts after the tree
    // is built, so messages from construction do not count, and the comparison with the whole
    // output proves that the lookup writes one line and no more.
    const ScopeRange r = t.set.GetScopeRange(preset_section_to_id(11));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.Empty());
    EXPECT_EQ(err, "Couldn't find sublevel ID_SUBLEVEL_FMHISS\n");
}

TEST(PresetSections, CodesMapToScopesAndLargeCodesAreIdentifiers) {
    // Codes 1 to 24 are looked up. Zero, 25, 10000 and negative codes give -1, and larger ones
    // come back unchanged: 10000 is still refused, while 10001 is already an identifier.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, -1},         {1, 10708},      {2, 10709},      {3, 10384},  {4, 10385},  {5, 10386},
        {6, 10178},      {7, 10699},      {8, 10194},      {9, 10642},  {10, 10206}, {11, 10208},
        {12, 10555},     {13, 10212},     {14, 10219},     {15, 10218}, {16, 10480}, {17, 10461},
        {18, 10781},     {19, 10228},     {20, 10231},     {21, 10442}, {22, 10234}, {23, 11069},
        {24, 11097},     {25, -1},        {10000, -1},     {-5, -1},    {10001, 10001}, {14584, 14584},
        {INT32_MIN, -1},
    };
    for (const auto& [code, id] : cases) EXPECT_EQ(preset_section_to_id(code), id) << code;
}

// At the end the root copies the block placements into the engine, from the items that are
// declared; an undeclared placement leaves the engine's own value.
const EnumOption kPlaces[] = {{0, "0", "First"}, {1, "1", "Second"}, {2, "2", "Third"}};
// The initial value 2 differs from the 1 that the test puts into the engine beforehand, so a copy
// that did not happen is noticed.
const SectionRow kPlacementRows[] = {
    {.cls = RowClass::Enum, .id = PARAM_HE_place, .key = "HePlace", .name = "Place", .labels = {"Place|%s"},
     .payload = {.resolution = 3, .options = kPlaces, .optionCount = 3}, .initValue = 2, .section = &kIoSection},
};
const SectionTable kPlacementTable{"placements", kPlacementRows, 1};

// The end of the construction and of every pass 4 store the placements of the declared items into
// the engine's flag set, which the chain run reads; an item not declared leaves its placement.
TEST(ParameterTree, BlockPlacementsOfDeclaredItemsReachTheEngine) {
    detect_cpu();
    init_fft_specs();
    testsupport::TestEngine engine = testsupport::make_test_engine();
    auto& placement = engine->settings->singleChoice.placement;
    // Both placements get known values before the tree is built. The first has a declared item and
    // must be overwritten; the second has none and must keep its 3 through both stores.
    placement[SingleChoiceFlags::kHePlace] = 1;
    placement[SingleChoiceFlags::kBassClipperLocation] = 3;
    Model model;
    ParSet& set = *model.GetParSet();
    // The engine has to be attached before the build, because the root copies the placements at
    // the end of construction.
    set.AttachEngine(engine.get());
    TreeBuilders b;
    b.io = build_section_table<kPlacementTable>;
    build_parameter_tree(set, b);
    EXPECT_EQ(placement[SingleChoiceFlags::kHePlace], 2);
    EXPECT_EQ(placement[SingleChoiceFlags::kBassClipperLocation], 3);
    // Zero differs from the 2 stored by the build, so the check below shows that StoreToEngine
    // copies again and does not rely on the first copy.
    dynamic_cast<PEnum*>(set.GetParam(PARAM_HE_place))->SetValue(0);
    set.StoreToEngine();
    EXPECT_EQ(placement[SingleChoiceFlags::kHePlace], 0);
    EXPECT_EQ(placement[SingleChoiceFlags::kBassClipperLocation], 3);
    // The engine goes before the FFT tables that were set up ahead of it, in reverse order of
    // creation. The placement reference points into the engine and must not be used after this.
    engine.reset();
    release_fft_specs();
}

}  // namespace
