// The declaration tables' set-up under a user locale with a decimal comma: the settings
// texts never follow the locale, and the set-up puts the C library back on the point.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "params/p_float.h"
#include "params/param_ids.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/section_names.h"
#include "settings/declarations/static_setup.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/comma_locale.h"

namespace {

// Declares a throwaway float parameter on the model's own set and returns the text it would write
// to a settings file, so the check runs through the parameter code and not just a bare format
// call.
std::string settings_text_of_half(Model& model) {
    ParSet* set = model.GetParSet();
    ParamKey key;
    make_param_key(key, "Half", nullptr);
    ParamNames names, longNames;
    make_param_names(names, "Section", nullptr);
    make_param_names(longNames, "Half", nullptr);
    ParamLabels labels;
    make_param_labels_cleared(labels, "%.1f", nullptr, nullptr, nullptr);
    // The id is 100 plus the current count, so an empty set gives 100 and the next call on that
    // set 101.
    auto* p = new PFloat(&model, set->TextPool(), 100 + static_cast<int32_t>(set->Params().size()), TYPE_FLOAT, 1,
                         0.0f, 1.0f, 0.1f, 0.5f, 1.0f, 1.0f, key, names, longNames, labels, false, false);
    set->AddParam(p, static_cast<int>(set->Params().size()));
    // Nothing here deletes p; the set takes it over, and it must still be alive for the read
    // below.
    set->Own(p);
    return p->GetSettingValueText(0);
}

TEST(DeclarationTablesSetUp, HalfIsWrittenWithAPointWhateverTheUserLocale) {
    testsupport::CommaLocale comma;
    if (!comma.active) GTEST_SKIP() << "no locale tools to make a decimal-comma locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // Without a real comma here, the point checks below would pass even if the texts did follow
    // the locale.
    ASSERT_STREQ(probe, "0,5") << "the user locale writes a decimal comma";
    const float half = 0.5f;
    {
        Model model;
        EXPECT_EQ(settings_text_of_half(model), "0.5") << "before the set-up";
        EXPECT_EQ(std::string(model.GetParSet()->FormatFloat("%.1f", &half)), "0.5");
    }
    set_up_declaration_tables();
    // A null locale only queries the current setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0.5");
    Model model;
    EXPECT_EQ(settings_text_of_half(model), "0.5") << "after the set-up";
    // The tables are there and a second set-up changes nothing.
    const OptionTable before = option_list(18);
    set_up_declaration_tables();
    EXPECT_EQ(option_list(18).options, before.options);
    // Pins the list's length, so adding or removing an option in list 18 means changing this
    // number.
    EXPECT_EQ(option_list(18).count, 351);
    EXPECT_STREQ(section_title(kSectionNameCount - 1), "Recent presets");
}

}  // namespace
