// The help texts of the bass, highs, limiting and clipping builder against the list of its settings
// with a text of their own, written down apart from the table (help_text_lists_bass.py): exactly
// the listed settings and the shared ones have a text among the items the builder declares, each
// listed text belongs to its setting alone, and a caption that a text quotes is one the interface
// shows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "help_text_lists.h"
#include "help_text_lists_bass.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/clipper_rows.h"
#include "settings/declarations/help_texts.h"
#include "settings/declarations/section_rows.h"
#include "support/declared_tree.h"

namespace {

// Every row of the builder's tables, the rows of their families included.
void collect_rows(const SectionRow* rows, int count, std::set<const SectionRow*>& out) {
    for (int i = 0; i < count; ++i) {
        out.insert(&rows[i]);
        if (rows[i].cls == RowClass::Family && rows[i].family != nullptr)
            collect_rows(rows[i].family->rows, rows[i].family->rowCount, out);
    }
}

std::set<const SectionRow*> builder_rows() {
    std::set<const SectionRow*> rows;
    for (const SectionTable* table : kBassEffectsTables) collect_rows(table->rows, table->count, rows);
    for (const SectionTable* table : kHighsClippingTables) collect_rows(table->rows, table->count, rows);
    return rows;
}

// The captions (label parts before '|') of every declared item.
std::set<std::string> declared_captions(testsupport::DeclaredTree& tree) {
    std::set<std::string> captions;
    for (const WalkStep& step : tree.set.WalkRecord()) {
        if (step.item == nullptr) continue;
        const ParamLabels& labels = step.item->GetDeclaredLabels();
        for (int k = 0; k < labels.count; ++k) {
            const std::string label = labels.labels[k];
            captions.insert(label.substr(0, label.find('|')));
        }
    }
    return captions;
}

// The texts between double quotes.
std::vector<std::string> quoted(const std::string& text) {
    std::vector<std::string> out;
    size_t open = text.find('"');
    while (open != std::string::npos) {
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) {
            out.push_back(text.substr(open));  // an unmatched quote: reported as not a caption
            break;
        }
        out.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    return out;
}

class BassHelpTexts : public ::testing::Test {
protected:
    testsupport::DeclaredTree tree;
};

// Among the items this builder declares, the ones with a text are the listed ones plus those of the
// shared texts; so a member of a numbered series after the first (a Bass EQ band, a harmonic
// level, a second Voza Ziri filter's shape) has none.
TEST_F(BassHelpTexts, TheBuilderShowsTextsForExactlyTheListedSettings) {
    const std::set<const SectionRow*> rows = builder_rows();
    std::set<int32_t> declared;
    for (const WalkStep& step : tree.set.WalkRecord())
        if (rows.count(step.row) && step.id >= 0) declared.insert(step.id);
    ASSERT_GT(declared.size(), 500u);

    std::set<int32_t> shared;
    for (const std::vector<int32_t>& group : help_lists::kShared) shared.insert(group.begin(), group.end());
    const std::set<int32_t> listed(help_lists::kBassHighsClipping.begin(), help_lists::kBassHighsClipping.end());
    ASSERT_EQ(listed.size(), help_lists::kBassHighsClipping.size());

    for (int32_t id : listed)
        EXPECT_TRUE(declared.count(id)) << id << " is listed but the builder does not declare it";
    for (int32_t id : declared) {
        const bool hasText = help_text(id)[0] != '\0';
        if (listed.count(id)) {
            EXPECT_TRUE(hasText) << id << " is listed but has no text";
        } else if (!shared.count(id)) {
            EXPECT_FALSE(hasText) << id << " has a text but is not listed";
        }
    }

    const std::initializer_list<int32_t> laterMembers = {
        PARAM_NCME_BASS_threshold_band1, PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2 + 1, PARAM_biyf2_volume,
        PARAM_biyf2_lowpass_freq, PARAM_BASSCLIPPER_remove_specific_harmonic_x3};
    for (int32_t id : laterMembers) EXPECT_STREQ(help_text(id), "") << id;
}

// A listed setting's text is its own: no other identifier points at it.
TEST_F(BassHelpTexts, ListedTextsBelongToOneSettingEach) {
    std::map<const char*, int> users;
    for (int32_t id = 0; id < ID_IDCOUNT; ++id) ++users[help_text(id)];
    for (int32_t id : help_lists::kBassHighsClipping) EXPECT_EQ(users[help_text(id)], 1) << id << " shares its text";
}

// A text refers to another setting by the caption the interface shows, in double quotes; a caption
// renamed in a declaration and not in its text shows here. Texts never name identifiers (no
// underscore).
TEST_F(BassHelpTexts, QuotedCaptionsAreShownByTheInterface) {
    const std::set<std::string> captions = declared_captions(tree);
    ASSERT_TRUE(captions.count("Strictness (CPU)"));
    int quotes = 0;
    for (int32_t id : help_lists::kBassHighsClipping) {
        const std::string text = help_text(id);
        for (const std::string& caption : quoted(text)) {
            ++quotes;
            EXPECT_TRUE(captions.count(caption)) << id << " quotes \"" << caption << "\", which no item shows";
        }
        EXPECT_EQ(text.find('_'), std::string::npos) << id << ": " << text;
    }
    EXPECT_GT(quotes, 0);
}

}  // namespace
