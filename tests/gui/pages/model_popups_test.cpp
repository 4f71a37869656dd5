// What the layout reader asks of the model's lists, over the declared tree: the section catalogue
// that the reset, load and save actions offer (its options are the settings pages, and resetting
// one through the reset action brings that page's items back to their factory values), and the
// model's popups, which are not made without a host.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gui/pages/model_popups.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/declared_tree.h"

namespace {

struct SectionCatalogue : testing::Test {
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
    PEnum* Action(int32_t id) { return dynamic_cast<PEnum*>(tree.model.GetParam(id)); }
    testsupport::DeclaredTree tree;
};

TEST_F(SectionCatalogue, TheThreeActionsOfferTheNamedSettingsPages) {
    Model& model = tree.model;
    const int before = model.SectionCatalogueBuilds();
    for (int32_t id : {ID_ENUMACTION_RESET, ID_ENUMACTION_LOAD, ID_ENUMACTION_SAVE}) {
        ASSERT_NE(Action(id), nullptr) << id;
        EXPECT_EQ(Action(id)->OptionCount(), 0) << "no options at declaration";
    }
    BuildSectionCatalogue(&model);
    EXPECT_EQ(model.SectionCatalogueBuilds(), before + 3);
    PEnum* reset = Action(ID_ENUMACTION_RESET);
    const EnumOption* options = reset->Options();
    const int count = reset->OptionCount();
    ASSERT_GT(count, 20);
    // One list, shared, and kept by a second build.
    for (int32_t id : {ID_ENUMACTION_LOAD, ID_ENUMACTION_SAVE}) {
        EXPECT_EQ(Action(id)->Options(), options) << id;
        EXPECT_EQ(Action(id)->OptionCount(), count) << id;
    }
    BuildSectionCatalogue(&model);
    EXPECT_EQ(reset->Options(), options);
    // Each option a settings page once, with a caption and its section's written title.
    std::set<int32_t> pages;
    for (int i = 0; i < count; ++i) {
        Param* page = model.GetParam(options[i].value);
        ASSERT_NE(page, nullptr) << options[i].value;
        EXPECT_EQ(page->typeCode, TYPE_SUBLEVEL) << options[i].value;
        EXPECT_TRUE(pages.insert(options[i].value).second) << options[i].value;
        EXPECT_FALSE(options[i].caption.empty()) << options[i].value;
        EXPECT_FALSE(options[i].name.empty()) << options[i].value;
    }
    for (int32_t page : {ID_SUBLEVEL_AGC, ID_SUBLEVEL_STEREO_REVERB, ID_SUBLEVEL_EQ})
        EXPECT_TRUE(pages.count(page)) << param_id_name(page) << " not offered";
    // Pages without items of presets (the buttons page) are no sections.
    EXPECT_FALSE(pages.count(ID_SUBLEVEL_BUTTONS));
}

TEST_F(SectionCatalogue, ResettingAnOfferedPageBringsItsItemsBack) {
    BuildSectionCatalogue(&tree.model);
    PEnum* reset = Action(ID_ENUMACTION_RESET);
    ParSet& set = tree.set;
    // The first offered page with a resettable number of its own.
    PFloat* item = nullptr;
    int32_t page = -1;
    for (int i = 0; i < reset->OptionCount() && !item; ++i) {
        page = reset->Options()[i].value;
        const auto& list = set.Params();
        for (size_t at = static_cast<size_t>(set.RegistrationIndex(page)) + 1;
             at < list.size() && list[at]->typeCode != TYPE_SUBLEVEL; ++at) {
            auto* f = dynamic_cast<PFloat*>(list[at]);
            if (f && f->IsSectionResettable() && f->IsIncluded(0) && f->minimum.load() < f->maximum.load()) {
                item = f;
                break;
            }
        }
    }
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->IsAtDefault());
    const float moved = item->GetValue(kValueCurrent) == item->maximum.load() ? item->minimum.load()
                                                                              : item->maximum.load();
    item->SetValue(moved);
    ASSERT_FALSE(item->IsAtDefault()) << param_id_name(item->id);
    reset->SetValue(page);
    reset->Execute(0);
    EXPECT_TRUE(item->IsAtDefault()) << param_id_name(item->id) << " on " << param_id_name(page);
}

TEST(ModelPopups, NoneAreMadeWithoutAHost) {
    Model model;
    testing::internal::CaptureStderr();
    CreatePopups(&model, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not creating popups without a host\n");
}

}  // namespace
