// The help texts of the processing settings against their list, written down apart from the table
// (help_text_lists_processing.py, turned into help_text_lists_processing.h by the build): the
// settings of the processing builder with a text of their own are exactly the listed ones, a
// numbered series has its text on the first member only, and every caption a text quotes is one
// that the interface shows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "help_text_lists.h"
#include "help_text_lists_processing.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/help_texts.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_engine.h"

namespace {

constexpr int32_t kLastHelpTableId = ID_IDCOUNT - 1;

// The identifiers the processing builder declares, taken from a whole tree whose processing
// builder is wrapped to note the registry's items before and after it runs.
struct ProcessingTree {
    ProcessingTree() {
        engine = testsupport::make_test_engine();
        set.AttachEngine(engine.get());
        TreeBuilders builders;
        builders.processing = record_processing;
        recording = this;
        build_parameter_tree(set, builders);
        recording = nullptr;
    }
    static void record_processing(ParSet& s, uint32_t& index, void*& cursor, ParamNames& group, int32_t& level,
                                  const int32_t* viewRights, const int32_t* changeRights) {
        std::set<int32_t> before;
        for (Param* p : s.Params()) before.insert(p->id);
        build_params_processing(s, index, cursor, group, level, viewRights, changeRights);
        for (Param* p : s.Params())
            if (!before.count(p->id)) recording->declared.insert(p->id);
    }
    static inline ProcessingTree* recording = nullptr;

    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
    std::set<int32_t> declared;
};

std::map<const char*, int> text_users() {
    std::map<const char*, int> users;
    for (int32_t id = 0; id <= kLastHelpTableId; ++id) ++users[help_text(id)];
    return users;
}

int32_t id_named(const std::string& name) {
    for (int i = 0; i < kParamIdRowCount; ++i)
        if (name == kParamIdRows[i].name) return kParamIdRows[i].number;
    return ID_NONE;
}

class HelpTextsProcessing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tree = new ProcessingTree; }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    static inline ProcessingTree* tree = nullptr;
};

TEST_F(HelpTextsProcessing, ListIsDeclaredByTheProcessingBuilder) {
    EXPECT_EQ(help_lists::kProcessing.size(), 259u);
    EXPECT_EQ(help_lists::kProcessingWritten.size() + help_lists::kProcessingWordForWord.size(), 259u);
    for (int32_t id : help_lists::kProcessing)
        EXPECT_TRUE(tree->declared.count(id)) << param_id_name(id) << " is not declared by the processing builder";
}

// The settings of the processing builder that have a text of their own are the listed ones; the
// two whose texts are fixed word for word count once their rows are in the table.
TEST_F(HelpTextsProcessing, OwnTextsAreExactlyTheListedOnes) {
    const std::map<const char*, int> users = text_users();
    std::set<int32_t> earlier(help_lists::kConfigurationIo.begin(), help_lists::kConfigurationIo.end());
    earlier.insert(help_lists::kInputCleaningMicrophone.begin(), help_lists::kInputCleaningMicrophone.end());

    std::set<int32_t> expected(help_lists::kProcessingWritten.begin(), help_lists::kProcessingWritten.end());
    for (int32_t id : help_lists::kProcessingWordForWord)
        if (help_text(id)[0] != '\0') expected.insert(id);
    std::set<int32_t> own;
    for (int32_t id : tree->declared) {
        const char* text = help_text(id);
        if (text[0] != '\0' && users.at(text) == 1 && !earlier.count(id)) own.insert(id);
    }
    for (int32_t id : expected) EXPECT_TRUE(own.count(id)) << param_id_name(id) << " has no text of its own";
    for (int32_t id : own) EXPECT_TRUE(expected.count(id)) << param_id_name(id) << " has a text but is not listed";
}

// In the series the builder declares in loops (per band, per band of the old multiband
// compressor, per AGC band) only the first member has a text.
TEST_F(HelpTextsProcessing, SeriesHaveTheirTextOnTheFirstMemberOnly) {
    struct Series {
        std::string first;
        std::vector<std::string> others;
    };
    std::vector<Series> series = {
        {"PARAM_AGC2_releaseSpeedThreshold", {"PARAM_AGC2_releaseSpeedThreshold2", "PARAM_AGC2_releaseSpeedThreshold3"}},
    };
    for (const char* stem : {"PARAM_MultibandEqualize", "PARAM_MultibandVol", "PARAM_MultibandAtt", "PARAM_MultibandDec",
                             "PARAM_MultibandClip"}) {
        Series s{std::string(stem) + "1", {}};
        for (int band = 2; band <= 10; ++band) s.others.push_back(stem + std::to_string(band));
        series.push_back(s);
    }
    int bandSeries = 0;
    for (int32_t id : help_lists::kProcessing) {
        const std::string name = param_id_name(id);
        if (name.size() < 6 || name.compare(name.size() - 6, 6, "_band0") != 0) continue;
        ++bandSeries;
        Series s{name, {}};
        for (int band = 1; band <= 8; ++band) s.others.push_back(name.substr(0, name.size() - 1) + std::to_string(band));
        series.push_back(s);
    }
    EXPECT_EQ(bandSeries, 21);
    for (const Series& s : series) {
        const int32_t first = id_named(s.first);
        ASSERT_NE(first, ID_NONE) << s.first;
        EXPECT_NE(help_text(first)[0], '\0') << s.first;
        for (const std::string& other : s.others) {
            const int32_t id = id_named(other);
            ASSERT_NE(id, ID_NONE) << other;
            EXPECT_TRUE(tree->declared.count(id)) << other << " is not declared";
            EXPECT_STREQ(help_text(id), "") << other << " follows " << s.first;
        }
    }
}

// A caption that a text quotes ("Gate freeze") is one the interface shows: the part before '|'
// of a label of some declared item. Option texts are not labels; the few that texts quote are
// allowed by name.
TEST_F(HelpTextsProcessing, QuotedCaptionsExistInTheInterface) {
    const std::set<std::string> optionTexts = {"Current AGC", "Legacy AGC"};
    std::set<std::string> captions;
    for (Param* p : tree->set.Params()) {
        const ParamLabels& labels = p->GetDeclaredLabels();
        for (int i = 0; i < labels.count; ++i) {
            const std::string label = labels.labels[i];
            captions.insert(label.substr(0, label.find('|')));
        }
    }
    int quoted = 0;
    for (int32_t id : help_lists::kProcessingWritten) {
        const std::string text = help_text(id);
        size_t open = text.find('"');
        while (open != std::string::npos) {
            const size_t close = text.find('"', open + 1);
            ASSERT_NE(close, std::string::npos) << param_id_name(id) << ": a quote is not closed";
            const std::string caption = text.substr(open + 1, close - open - 1);
            ++quoted;
            EXPECT_TRUE(captions.count(caption) || optionTexts.count(caption))
                << param_id_name(id) << " quotes \"" << caption << "\", which the interface does not show";
            open = text.find('"', close + 1);
        }
    }
    EXPECT_GT(quoted, 10);
}

// The mark-up tokens and the entity are written literally, and among these texts only the one of
// the AGC's band page has them (bold around its advice).
TEST_F(HelpTextsProcessing, MarkupOnlyWhereItIsWritten) {
    for (int32_t id : help_lists::kProcessingWritten) {
        const std::string text = help_text(id);
        const bool bold = id == ID_SUBLEVEL_AGC_BANDS;
        EXPECT_EQ(text.find("[b]") != std::string::npos, bold) << param_id_name(id);
        EXPECT_EQ(text.find("[/b]") != std::string::npos, bold) << param_id_name(id);
        if (bold) {
            EXPECT_LT(text.find("[b]"), text.find("[/b]"));
        }
        EXPECT_EQ(text.find("&mu;"), std::string::npos) << param_id_name(id);
    }
}

}  // namespace
