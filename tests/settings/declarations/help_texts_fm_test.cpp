// The help texts of the FM, RDS and transmitter settings against their list written down apart
// from the table (help_text_lists_fm.py): exactly the listed settings of the FM builder have a
// text of their own, the later members of its numbered series have none, the help box shows the
// long PS text whole, and the examples of that text do on the encoder what the text says.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codec/control/quillex_bridge.h"
#include "fmrds/rds.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_text.h"
#include "help_text_lists_fm.h"
#include "params/p_popup.h"
#include "params/param_ids.h"
#include "settings/declarations/help_texts.h"
#include "support/declared_tree.h"
#include "support/test_support.h"

namespace {

std::map<const char*, int> text_users() {
    std::map<const char*, int> users;
    for (int32_t id = 0; id < ID_IDCOUNT; ++id)
        if (help_text(id)[0] != '\0') ++users[help_text(id)];
    return users;
}

// The whole tree, with a codec so that every page is there.
struct FullTree {
    std::unique_ptr<QuillexBridge> codec;
    testsupport::DeclaredTree tree{[this](Common& engine) {
        codec = std::make_unique<QuillexBridge>(&engine.settings->codec);
        engine.codecLink = codec.get();
    }};
    ~FullTree() { tree.engine->codecLink = nullptr; }
};

// The items the FM builder declares: from its first page to the end of the saved settings.
std::vector<Param*> fm_builder_items(ParSet& set) {
    const std::vector<Param*>& all = set.Params();
    size_t first = 0;
    while (first < all.size() && all[first]->id != ID_SUBLEVEL_SIGNAL) ++first;
    EXPECT_LT(first, all.size());
    EXPECT_GT(set.autosaveEnd, static_cast<int>(first));
    return {all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + set.autosaveEnd};
}

TEST(HelpTextsFm, ExactlyTheListedSettingsHaveATextOfTheirOwn) {
    FullTree full;
    const std::map<const char*, int> users = text_users();
    std::set<int32_t> own;
    for (Param* item : fm_builder_items(full.tree.set)) {
        const char* text = help_text(item->id);
        if (text[0] != '\0' && users.at(text) == 1) own.insert(item->id);
    }
    const std::set<int32_t> listed(help_lists::kFmRdsTransmitter.begin(), help_lists::kFmRdsTransmitter.end());
    ASSERT_EQ(listed.size(), 170u);
    std::vector<int32_t> extra, missing;
    for (int32_t id : own)
        if (!listed.count(id)) extra.push_back(id);
    for (int32_t id : listed)
        if (!own.count(id)) missing.push_back(id);
    EXPECT_TRUE(extra.empty()) << "first unlisted FM setting with a text of its own: "
                               << (extra.empty() ? 0 : extra[0]);
    EXPECT_TRUE(missing.empty()) << "first listed FM setting without a text of its own: "
                                 << (missing.empty() ? 0 : missing[0]);
}

// The FM builder's numbered series: the method-A entries, the AF lists, the EON lines, the
// remote inputs and the site filters carry their text on the first member alone.
TEST(HelpTextsFm, NumberedSeriesCarryATextOnTheirFirstMemberOnly) {
    FullTree full;
    struct Series {
        int32_t first;
        std::vector<int32_t> later;
    };
    const Series series[] = {
        {PARAM_FM_RDS_AltFreq1, {PARAM_FM_RDS_AltFreq1 + 1, PARAM_FM_RDS_AltFreq1 + 24}},
        {PARAM_UECP_SFilter0, {PARAM_UECP_SFilter1, PARAM_UECP_SFilter3}},
        {PARAM_UECP_SiteAddress, {PARAM_UECP_SiteAddress1}},
        {NOSAVEPARAM_UECP_CONNECTED, {NOSAVEPARAM_UECP_CONNECTED_1, NOSAVEPARAM_UECP_CONNECTED_3}},
        {PARAM_UECP_EonOn_S000, {PARAM_UECP_EonOn_S000 + 1}},
        {PARAM_UECP_EonPsnAf_S000, {PARAM_UECP_EonPsnAf_S000 + 1}},
        // The other remote inputs' switches, modes, transports and ports (unnamed numbers).
        {PARAM_UECP_Enable, {6344, 6346}},
        {PARAM_UECP_Mode, {6353}},
        {PARAM_UECP_TCPUDP, {6362}},
        {PARAM_UECP_Port, {6371}},
    };
    for (const Series& s : series) {
        EXPECT_NE(help_text(s.first)[0], '\0') << s.first;
        for (int32_t id : s.later) {
            ASSERT_NE(full.tree.Item(id), nullptr) << id;
            EXPECT_STREQ(help_text(id), "") << id << " follows " << s.first;
        }
    }
    // The AF lists and the packet counters, found by the rows that declare them.
    std::map<const SectionRow*, std::vector<int32_t>> byRow;
    for (const WalkStep& step : full.tree.set.WalkRecord()) byRow[step.row].push_back(step.id);
    for (int32_t first : {NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_SAME_0, NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_REGIONAL_0,
                          NOSAVEPARAM_UECP_COUNT}) {
        const WalkStep* step = nullptr;
        for (const WalkStep& s : full.tree.set.WalkRecord())
            if (s.id == first) step = &s;
        ASSERT_NE(step, nullptr) << first;
        const std::vector<int32_t>& ids = byRow[step->row];
        ASSERT_GE(ids.size(), 2u) << first;
        EXPECT_EQ(ids.front(), first);
        for (size_t k = 1; k < ids.size(); ++k) EXPECT_STREQ(help_text(ids[k]), "") << ids[k] << " follows " << first;
    }
}

// "What is this?" on the PS text: the help box gets the whole text, past the 8192 characters the
// box is sized for in advance, character for character.
TEST(HelpTextsFm, HelpBoxShowsTheWholePsText) {
    const std::string text = help_text(NOSAVEPARAM_RdsPS);
    ASSERT_GT(text.size(), 8192u);
    FullTree full;
    Param* ps = full.tree.Item(NOSAVEPARAM_RdsPS);
    ASSERT_NE(ps, nullptr);
    full.tree.model.SizeHelpBox(ps);
    EXPECT_EQ(full.tree.model.GetHelpBox().messageCapacity, 8192);
    full.tree.model.ShowHelp(ps);
    auto* box = dynamic_cast<PPopup*>(full.tree.set.GetParam(ID_KzHelpBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Message(), text);
    EXPECT_EQ(box->Title(), "PS text");
    EXPECT_TRUE(box->IsShown());
}

// ---- the PS text's examples on the encoder ----

int64_t read_clock(void* self) { return *static_cast<int64_t*>(self); }

// An encoder without decode threads at a fixed UTC time, its script files in a folder of its own.
class PsScripts : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        ASSERT_TRUE(create_rds_encoder(&engine, RdsClock{&read_clock, &now}, folder.path().c_str(), false));
    }
    void TearDown() override {
        destroy_rds_encoder(&engine);
        unsetenv("TZ");
        tzset();
    }
    // The example exactly as the help text shows it: a line of its own, indented two spaces.
    static void ExpectExample(const std::string& line) {
        const std::string text = help_text(NOSAVEPARAM_RdsPS);
        EXPECT_NE(text.find("\n  " + line + "\n"), std::string::npos) << line;
    }
    struct Part {
        std::string text;
        float seconds;
        int transmissions;
    };
    // The parts of the script's next item, spaces around each part removed.
    std::vector<Part> NextItem() {
        rds_refill_segments(engine.rds, GroupPs);
        const RdsSegmentList* list = engine.rds->lists[GroupPs];
        std::vector<Part> parts;
        for (int i = 0; i < list->count; ++i) {
            std::string s(list->Segment(i), static_cast<size_t>(list->segmentLength));
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            parts.push_back({s, list->minTime[i], list->minRepeats[i]});
        }
        return parts;
    }
    std::vector<std::string> NextTexts() {
        std::vector<std::string> texts;
        for (const Part& p : NextItem()) texts.push_back(p.text);
        return texts;
    }
    // A new script, started from its beginning.
    void Run(const std::string& script) {
        engine.rds->SetText(GroupPs, script.c_str(), 1, 0);
        rds_text_restart(engine.rds->texts[GroupPs]);
    }
    void Use(const std::string& script) {
        ExpectExample(script);
        Run(script);
    }
    void WriteFile(const char* name, const char* contents) {
        FILE* f = std::fopen((folder.path() + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(contents, f);
        std::fclose(f);
    }

    testsupport::TempDir folder;
    int64_t now = 1798632300;  // 2026-12-30 12:05:00 UTC
    RdsEngine engine;
};

using Texts = std::vector<std::string>;

TEST_F(PsScripts, FixedNamesWordsAndItems) {
    Use("RADIO 1");
    EXPECT_EQ(NextTexts(), Texts{"RADIO 1"});
    Use("WELCOME TO THE MORNING SHOW");
    const std::vector<Part> words = NextItem();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ((Texts{words[0].text, words[1].text, words[2].text, words[3].text}),
              (Texts{"WELCOME", "TO THE", "MORNING", "SHOW"}));
    for (const Part& p : words) EXPECT_EQ(p.seconds, 3.0f);  // "each for at least 3 seconds"
    Use("RADIO 1/THE BEST MUSIC/IN TOWN");
    EXPECT_EQ(NextTexts(), Texts{"RADIO 1"});
    EXPECT_EQ(NextTexts(), (Texts{"THE BEST", "MUSIC"}));
    EXPECT_EQ(NextTexts(), Texts{"IN TOWN"});
    EXPECT_EQ(NextTexts(), Texts{"RADIO 1"});  // and then the first again
}

TEST_F(PsScripts, TimeDateAndTimings) {
    Use("\\T02H\\:\\T02M");
    EXPECT_EQ(NextTexts(), Texts{"12:05"});
    Use("\\D02D-\\D02M-\\D2Y");
    EXPECT_EQ(NextTexts(), Texts{"30-12-26"});
    Run("\\TD");  // a letter the time field does not know
    EXPECT_EQ(NextTexts(), Texts{"-"});

    Use("10S:RADIO 1");
    const std::vector<Part> held = NextItem();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].text, "RADIO 1");
    EXPECT_EQ(held[0].seconds, 10.0f);

    Use("1T,1=4S,-1=4S:<WELCOME TO RADIO 1");
    const std::vector<Part> steps = NextItem();
    ASSERT_GT(steps.size(), 3u);
    EXPECT_EQ(steps.front().text, "WELCOME");
    EXPECT_EQ(steps.front().seconds, 4.0f);
    EXPECT_EQ(steps.back().seconds, 4.0f);
    for (size_t k = 1; k + 1 < steps.size(); ++k) {
        EXPECT_EQ(steps[k].transmissions, 1) << k;  // one transmission per step, no time
        EXPECT_LT(steps[k].seconds, 0.0f) << k;
    }
}

TEST_F(PsScripts, FilesAndScripts) {
    WriteFile("nowplaying.txt", "Artist - Title\r\n");
    Use("\\R\"nowplaying.txt\"");
    EXPECT_EQ(NextTexts(), (Texts{"ARTIST -", "TITLE"}));  // in capitals, the line end dropped
    WriteFile("promo.txt", "5S:ONE/TWO");
    Use("12S:RADIO 1/\\f\"promo.txt\"");
    const std::vector<Part> name = NextItem();
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].seconds, 12.0f);
    const std::vector<Part> promo = NextItem();
    ASSERT_EQ(promo.size(), 1u);
    EXPECT_EQ(promo[0].text, "ONE");
    EXPECT_EQ(promo[0].seconds, 5.0f);  // the included file's own timing
    EXPECT_EQ(NextTexts(), Texts{"TWO"});
    // A name that leaves the folder is refused: nothing is inserted.
    Run("X\\R\"../nowplaying.txt\"");
    EXPECT_EQ(NextTexts(), Texts{"X"});
}

}  // namespace
