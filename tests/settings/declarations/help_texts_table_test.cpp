// The help-text table as a whole: how many settings have a text and how the texts are shared, the
// builders whose items have none, the literal mark-up tokens and where they stand, and the
// captions that the texts quote, which must be captions the interface really shows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codec/control/quillex_bridge.h"
#include "params/param_ids.h"
#include "settings/declarations/help_texts.h"
#include "settings/declarations/overview_rows.h"
#include "settings/declarations/root_rows.h"
#include "support/declared_tree.h"

namespace {

// The settings with a text, for each distinct text (one constant, shared by reference).
std::map<const char*, std::vector<int32_t>> settings_by_text() {
    std::map<const char*, std::vector<int32_t>> byText;
    for (int32_t id = 0; id < ID_IDCOUNT; ++id)
        if (help_text(id)[0] != '\0') byText[help_text(id)].push_back(id);
    return byText;
}

struct FullTree {
    std::unique_ptr<QuillexBridge> codec;
    testsupport::DeclaredTree tree{[this](Common& engine) {
        codec = std::make_unique<QuillexBridge>(&engine.settings->codec);
        engine.codecLink = codec.get();
    }};
    ~FullTree() { tree.engine->codecLink = nullptr; }
};

TEST(HelpTable, HoldsItsTextsAndTheirSharing) {
    const std::map<const char*, std::vector<int32_t>> byText = settings_by_text();
    size_t withText = 0;
    std::map<size_t, int> sharedBy;  // number of settings -> number of texts shared that many ways
    for (const auto& [text, ids] : byText) {
        withText += ids.size();
        if (ids.size() > 1) ++sharedBy[ids.size()];
    }
    EXPECT_EQ(withText, 1333u);
    EXPECT_EQ(byText.size(), 1074u);
    const std::map<size_t, int> expected = {{2, 66}, {3, 33}, {4, 19}, {5, 13}, {6, 2}, {9, 1}};
    EXPECT_EQ(sharedBy, expected);
    int shared = 0;
    for (const auto& [users, texts] : sharedBy) shared += texts;
    EXPECT_EQ(shared, 134);
    // Distinct constants also read differently: a shared text is never a copy.
    std::set<std::string> contents;
    for (const auto& [text, ids] : byText) EXPECT_TRUE(contents.insert(text).second) << ids.front();
}

TEST(HelpTable, NoItemOfTheRootOrTheOverviewHasAText) {
    FullTree full;
    struct Builder {
        const SectionTable& table;
        const char* name;
        int items = 0;
    } builders[] = {{kRootTable, "root"}, {kOverviewTable, "overview"}};
    for (Builder& b : builders) {
        for (const WalkStep& step : full.tree.set.WalkRecord()) {
            if (step.row < b.table.rows || step.row >= b.table.rows + b.table.count) continue;
            ++b.items;
            EXPECT_STREQ(help_text(step.id), "") << b.name << " item " << step.id;
        }
        EXPECT_GT(b.items, 0) << b.name;
    }
    EXPECT_GE(builders[0].items, 100);  // the root's buttons, popups, meters and links
}

// In every numbered series a builder declares from one row (per band, line, entry or slot), only
// the first item the row declares may have a text.
TEST(HelpTable, OnlyTheFirstMemberOfASeriesHasAText) {
    FullTree full;
    std::map<const SectionRow*, std::vector<int32_t>> byRow;
    for (const WalkStep& step : full.tree.set.WalkRecord()) byRow[step.row].push_back(step.id);
    int series = 0;
    for (const auto& [row, ids] : byRow) {
        if (ids.size() < 2) continue;
        if (help_text(ids.front())[0] != '\0') ++series;
        for (size_t k = 1; k < ids.size(); ++k)
            EXPECT_STREQ(help_text(ids[k]), "") << ids[k] << " follows " << ids.front();
    }
    EXPECT_GT(series, 20);
}

// "[b]", "[/b]" and "&mu;" are shown as written, and stand exactly in the texts that use them.
TEST(HelpTable, MarkupTokensStandWhereTheyBelong) {
    struct Token {
        const char* token;
        std::set<int32_t> ids;
    };
    const Token tokens[] = {
        {"[b]", {ID_SUBLEVEL_AGC_BANDS, ID_OPEN_PNR_ANALYSIS, ID_SUBLEVEL_BIYF}},
        {"[/b]", {ID_SUBLEVEL_AGC_BANDS, ID_OPEN_PNR_ANALYSIS, ID_SUBLEVEL_BIYF}},
        {"&mu;", {PARAM_StereoLimitAzimuth, PARAM_FM_PreemphasisTime}},
    };
    for (const Token& t : tokens) {
        std::set<int32_t> found;
        for (int32_t id = 0; id < ID_IDCOUNT; ++id)
            if (std::string(help_text(id)).find(t.token) != std::string::npos) found.insert(id);
        EXPECT_EQ(found, t.ids) << t.token;
    }
    // No other entity than "&mu;".
    for (const auto& [text, ids] : settings_by_text()) {
        const std::string s = text;
        for (size_t at = s.find('&'); at != std::string::npos; at = s.find('&', at + 1)) {
            const size_t semicolon = s.find(';', at);
            if (semicolon != std::string::npos && semicolon - at <= 8 && s.find_first_of(" \n", at) > semicolon) {
                EXPECT_EQ(s.compare(at, semicolon - at + 1, "&mu;"), 0) << ids.front();
            }
        }
    }
}

// The captions a text quotes in double quotes, as the interface shows them: every one is the
// caption (a label's part before '|') of some declared item, pages and headings included. Texts
// of items that no builder declares yet are skipped.
TEST(HelpTable, QuotedCaptionsAreCaptionsTheInterfaceShows) {
    // Quoted texts that are no caption of their own: the options of the AGC type drop-down.
    const std::set<std::string> allowed = {"Current AGC", "Legacy AGC"};
    FullTree full;
    std::set<std::string> captions;
    for (Param* item : full.tree.set.Params()) {
        const ParamLabels& labels = item->GetDeclaredLabels();
        for (int i = 0; i < labels.count; ++i) {
            std::string label = labels.labels[i];
            captions.insert(label.substr(0, label.find('|')));
        }
    }
    ASSERT_GT(captions.size(), 1000u);
    int quoted = 0;
    for (const auto& [text, ids] : settings_by_text()) {
        bool declared = false;
        for (int32_t id : ids) declared = declared || full.tree.Item(id) != nullptr;
        if (!declared) continue;
        const std::string s = text;
        for (size_t open = s.find('"'); open != std::string::npos;) {
            const size_t close = s.find('"', open + 1);
            ASSERT_NE(close, std::string::npos) << "an unmatched quote in the text of " << ids.front();
            const std::string caption = s.substr(open + 1, close - open - 1);
            // A file name in an example (\R"file") is no caption.
            const bool fileName = open > 0 && (s[open - 1] == 'R' || s[open - 1] == 'r' || s[open - 1] == 'F' ||
                                               s[open - 1] == 'f') && open > 1 && s[open - 2] == '\\';
            if (!fileName) {
                ++quoted;
                EXPECT_TRUE(captions.count(caption) || allowed.count(caption))
                    << "the text of " << ids.front() << " quotes \"" << caption << "\", which no item shows";
            }
            open = s.find('"', close + 1);
        }
    }
    EXPECT_GT(quoted, 0);
}

}  // namespace
