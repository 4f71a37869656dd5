// The help-text table against the lists of the settings that carry help, written down apart from
// it (help_text_lists.py, turned into help_text_lists.h by the build): shared texts are one
// constant, texts of their own belong to one setting, nothing else has a text; the empty text
// outside the table, identical rebuilds, and the texts that are fixed word for word.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codec/control/quillex_bridge.h"
#include "help_text_lists.h"
#include "help_text_lists_fm.h"
#include "help_text_lists_processing.h"
#include "help_text_lists_bass.h"
#include "params/param_ids.h"
#include "settings/declarations/help_texts.h"
#include "support/declared_tree.h"

namespace {

// Compares the built help-text table with lists written separately and with a few fixed wordings,
// mostly by address: two settings share a text when help_text returns the same pointer for both.
// The set of ids whose text is not empty is worked out once per caller by a scan of the whole id
// range, and serves both the completeness check and the check against the declared parameter tree.
// The fixed texts supply ids to the first of these and wording to the byte-exact check. The global
// table is only read here; the rebuild test works on its own heap copy, so the tests can run in
// any order.
constexpr int32_t kLastHelpTableId = ID_IDCOUNT - 1;

// The texts that are fixed word for word, with the settings that show each.
struct FixedText {
    // These ids also count as listed in ExactlyTheListedSettingsHaveAText, so a setting added here
    // needs no entry in help_lists to pass that check.
    std::vector<int32_t> ids;
    // Compared character by character, so trailing spaces and newlines matter: "- " and "-" are
    // different texts.
    const char* text;
};
// The vector is built on the first call and lives until the program ends, so the returned
// reference stays valid for every caller.
const std::vector<FixedText>& fixed_texts() {
    static const std::vector<FixedText> texts = {
        {{PARAM_equalizer_before_mb, ID_TolvenkBass_PLACE_0, PARAM_NCME_BASS_after_mb1, ID_BM_PLACE,
          PARAM_BassTolvenk_place, ID_OPEN_BB_PLACE, PARAM_bassboost_before_mb, ID_OPEN_BASSCLIPPER_PLACE,
          PARAM_BassClipper_Location},
         "Sets the place in the processing chain."},
        {{PARAM_Singleband1A_legacy_limiter, PARAM_Multiband4_legacy_limiter_band0,
          PARAM_Multiband5_legacy_limiter_band0, PARAM_Multiband5_allow_SPEEDUP, PARAM_Singleband3_allow_SPEEDUP,
          PARAM_VUDADOROREZA_on},
         "Setting for old preset compatibility. Do not turn this on.\n"},
        {{ID_OPEN_PNR_ANALYSIS}, "The settings here are [b]only[/b] used during analysis!"},
        {{PARAM_OperatingMode},
         "[Select how extensive the user interface is.] With this pull-down menu you can choose how extensive "
         "(and hence complicated to use) the user interface is.\n\nif you want to load a preset and only "
         "change some simple things, use Simple. For normal users, Basic should be fine. Advanced and Expert "
         "show a lot more settings that are difficult to use and can easily ruin the sound. Dizuzoz Udezodo "
         "contains lots of obscure settings that you should probably never touch.\n"},
        {{PARAM_NCME_protect_weird_shapes, PARAM_NCME_BASS_protect_weird_shapes}, "- "},
        {{PARAM_StereoStereoOnly},
         "\n  * -100 %: Play ONLY the mono sounds. \n  * 0 %: Don't do anything\n  * +100 %: Play ONLY the stereo "
         "sounds. If an instrument is only present on one channel, -100% will completely remove it. If an "
         "instrument is present at the center, +100% will completely remove it.\n\nNote: Image width amplifier "
         "is performed first!\n\nUse 'stereo only' with care: High values can cause annoying artifacts.\n"},
        {{PARAM_LowpassFilterFrequency},
         "Remove high frequencies. Controls the lowpass frequency. Tones above this frequency are removed.\n\n"
         "This filter is very steep. The volume starts to drop a few hundred Hz below the configured frequency, "
         "and no frequencies above the set frequency should be coming through. The lowpass filter is always "
         "phase linear.\n\nSome special values are: \n  * 15000\nThis is the lowpass frequency that should "
         "officially be used for FM stations. Since the filter is very steep, slightly higher frequencies should "
         "also work, and result in a better output quality.\n  * 4500 Hz The lowpass frequency for AM stations "
         "in Europe.\n"},
    };
    return texts;
}

// A text counts as present when its first character is not the terminator, so this relies on
// help_text returning a non-null pointer for every id in the range. The set is ordered, which lets
// callers report the lowest offending id first.
std::set<int32_t> help_ids_with_text() {
    std::set<int32_t> ids;
    for (int32_t id = 0; id <= kLastHelpTableId; ++id)
        if (help_text(id)[0] != '\0') ids.insert(id);
    return ids;
}

TEST(HelpTexts, EachSharedTextIsOneConstantForAllItsSettings) {
    std::set<const char*> texts;
    for (const std::vector<int32_t>& group : help_lists::kShared) {
        // The first id of a group supplies the pointer the rest are held to, so a group must not
        // be empty: front() on an empty vector is undefined.
        const char* text = help_text(group.front());
        EXPECT_NE(text[0], '\0') << group.front();
        // EXPECT_EQ on two char pointers compares addresses, not characters. A second constant
        // with the same wording would therefore fail here.
        for (int32_t id : group) EXPECT_EQ(help_text(id), text) << id << " does not share the text of " << group.front();
        // The insert fails when an earlier group already had this pointer, which means two lists
        // describe one shared text and belong together.
        EXPECT_TRUE(texts.insert(text).second) << group.front() << " shows the text of another list";
    }
}

TEST(HelpTexts, TextsOfTheirOwnBelongToOneSettingEach) {
    std::map<const char*, int> users;
    // Counts the settings behind each pointer. Settings without a text are counted too, all under
    // the pointer of the empty text.
    for (int32_t id = 0; id <= kLastHelpTableId; ++id) ++users[help_text(id)];
    // The lists are reached through pointers so that the loop does not copy the vectors.
    for (const std::vector<int32_t>* list :
         {&help_lists::kConfigurationIo, &help_lists::kInputCleaningMicrophone, &help_lists::kProcessingWritten,
          &help_lists::kBassHighsClipping, &help_lists::kFmRdsTransmitter})
        for (int32_t id : *list) {
            const char* text = help_text(id);
            EXPECT_NE(text[0], '\0') << id;
            EXPECT_EQ(users[text], 1) << id << " shares its text";
        }
    // No two distinct constants read the same: a shared text is never a copy.
    std::set<std::string> contents;
    // The empty text takes part as well: if two settings without a text pointed at different empty
    // constants, the second insert would fail.
    for (const auto& [text, count] : users) EXPECT_TRUE(contents.insert(text).second) << text;
}

TEST(HelpTexts, ExactlyTheListedSettingsHaveAText) {
    // Being a set, it takes an id that stands in several lists, or both in a group and in the
    // fixed texts, just once.
    std::set<int32_t> listed;
    for (const std::vector<int32_t>& group : help_lists::kShared) listed.insert(group.begin(), group.end());
    listed.insert(help_lists::kConfigurationIo.begin(), help_lists::kConfigurationIo.end());
    listed.insert(help_lists::kInputCleaningMicrophone.begin(), help_lists::kInputCleaningMicrophone.end());
    listed.insert(help_lists::kFmRdsTransmitter.begin(), help_lists::kFmRdsTransmitter.end());
    for (const FixedText& fixed : fixed_texts()) listed.insert(fixed.ids.begin(), fixed.ids.end());
    listed.insert(help_lists::kProcessingWritten.begin(), help_lists::kProcessingWritten.end());
    listed.insert(help_lists::kBassHighsClipping.begin(), help_lists::kBassHighsClipping.end());
    const std::set<int32_t> table = help_ids_with_text();
    std::vector<int32_t> extra, missing;
    // The two loops take the difference in both directions, so a text nobody listed and a listed
    // setting that lost its text are reported separately.
    for (int32_t id : table)
        if (!listed.count(id)) extra.push_back(id);
    for (int32_t id : listed)
        if (!table.count(id)) missing.push_back(id);
    // Both sets are walked in ascending order, so element 0 is the lowest offending id.
    EXPECT_TRUE(extra.empty()) << "first unlisted identifier with a text: " << (extra.empty() ? 0 : extra[0]);
    EXPECT_TRUE(missing.empty()) << "first listed identifier without a text: " << (missing.empty() ? 0 : missing[0]);
}

// Every setting with a text is one that the parameter tree declares (with a codec, so that its
// pages are there too), and in the numbered series the builders declare in loops only the first
// member has one.
TEST(HelpTexts, TextsBelongToDeclaredSettingsAndToTheFirstOfASeries) {
    // Declared before the tree so that it is destroyed after it. It can only be filled inside the
    // callback, because the bridge needs the engine's codec settings.
    std::unique_ptr<QuillexBridge> codec;
    testsupport::DeclaredTree tree([&codec](Common& engine) {
        codec = std::make_unique<QuillexBridge>(&engine.settings->codec);
        engine.codecLink = codec.get();
    });
    for (int32_t id : help_ids_with_text()) EXPECT_NE(tree.Item(id), nullptr) << id << " has a text but is not declared";

    struct Series {
        int32_t first;
        // Samples rather than the full series, given as offsets from the first id; two of the
        // series are also probed 99 ids further on.
        std::vector<int32_t> others;
    };
    const Series series[] = {
        {PARAM_QLX_Enabled_0, {PARAM_QLX_Enabled_0 + 1, PARAM_QLX_Enabled_0 + 99}},
        {PARAM_QLX_IP_0, {PARAM_QLX_IP_0 + 1, PARAM_QLX_IP_0 + 99}},
        {PARAM_QLX_Port_0, {PARAM_QLX_Port_0 + 1}},
        {PARAM_QLX_Interface_0, {PARAM_QLX_Interface_0 + 1}},
        {PARAM_NCME_threshold_band0, {PARAM_NCME_threshold_band1}},
        {PARAM_NCME_BASS_threshold_band0, {PARAM_NCME_BASS_threshold_band1}},
        {PARAM_NCME_steepness_left_band1, {PARAM_NCME_steepness_left_band2}},
        {PARAM_NATURALDYNAMICS_Freq_band0, {PARAM_NATURALDYNAMICS_Freq_band1}},
        {PARAM_Multiband3_Freq_band0, {PARAM_Multiband3_Freq_band1}},
        {PARAM_NoiseGate_Band1, {PARAM_NoiseGate_Band2}},
    };
    for (const Series& s : series) {
        EXPECT_NE(help_text(s.first)[0], '\0') << s.first;
        for (int32_t id : s.others) {
            // An undeclared id could read the empty text too, so without this the next check could
            // pass for an id that is no member of the series.
            ASSERT_NE(tree.Item(id), nullptr) << id;
            EXPECT_STREQ(help_text(id), "") << id << " follows " << s.first;
        }
    }
    // The engine holds a plain pointer to a codec this test owns. It is cleared while both still
    // exist, so the tree's tear-down cannot reach the codec through it.
    tree.engine->codecLink = nullptr;
}

TEST(HelpTexts, IdentifiersOutsideTheTableReadTheEmptyText) {
    // The last id in the table has no text, so its pointer stands for the empty constant that
    // out-of-range ids must return as well.
    const char* empty = help_text(g_help_texts, kLastHelpTableId);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_STREQ(help_text(g_help_texts, 0), "");
    // ID_IDCOUNT is the first index past the end, and INT32_MIN would expose a bounds check that
    // tests only the upper limit.
    for (int32_t id : std::initializer_list<int32_t>{ID_NONE, ID_IDCOUNT, ID_IDCOUNT + 1, 100000, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(help_text(g_help_texts, id), empty) << id;
        EXPECT_EQ(help_flag(g_help_texts, id), 0) << id;
    }
    // Each comparison adds 0 or 1, so a faulty table gives one failure with a total instead of one
    // per id.
    int nulls = 0, flags = 0;
    for (int32_t id = 0; id <= kLastHelpTableId; ++id) {
        nulls += g_help_texts.texts[id] == nullptr;
        flags += help_flag(g_help_texts, id) != 0;
    }
    EXPECT_EQ(nulls, 0);
    EXPECT_EQ(flags, 0);
}

TEST(HelpTexts, BuildingAgainGivesTheSameTable) {
    auto fresh = std::make_unique<HelpTextTable>();
    // Fills the table with a pattern first, so an entry that build_help_texts leaves unwritten
    // differs from the global table instead of passing by chance.
    std::memset(static_cast<void*>(fresh.get()), 0xA5, sizeof(HelpTextTable));
    // The second round builds over the finished result of the first, which shows that the outcome
    // does not depend on what the table held before.
    for (int round = 0; round < 2; ++round) {
        build_help_texts(*fresh);
        // The entries are pointers, so equal bytes mean that both tables refer to the same
        // constants and not merely to equal wording.
        EXPECT_EQ(std::memcmp(fresh->texts, g_help_texts.texts, sizeof(g_help_texts.texts)), 0) << round;
        EXPECT_EQ(std::memcmp(fresh->webFlags, g_help_texts.webFlags, sizeof(g_help_texts.webFlags)), 0) << round;
    }
}

TEST(HelpTexts, FixedTextsAreByteExact) {
    for (const FixedText& fixed : fixed_texts())
        for (int32_t id : fixed.ids) EXPECT_STREQ(help_text(id), fixed.text) << id;
}

// The texts are shown as written: no identifier names, list items "  * ", no empty paragraph at
// the end, no carriage return or tab.
TEST(HelpTexts, TextsFollowTheWritingConventions) {
    // Collecting pointers means a text shared by several settings is checked and reported once.
    std::set<const char*> texts;
    for (int32_t id = 0; id <= kLastHelpTableId; ++id) texts.insert(help_text(id));
    for (const char* t : texts) {
        const std::string text = t;
        for (const char* name : {"PARAM_", "NOSAVEPARAM_", "ID_SUBLEVEL", "ID_OPEN"})
            EXPECT_EQ(text.find(name), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("\r\t"), std::string::npos) << text;
        // Two newlines in a row make the one empty line allowed between paragraphs; a third would
        // make a second empty line.
        EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
        // For a text shorter than two characters, size() - 2 would wrap round to a huge position
        // and substr would throw. A single newline at the end is allowed.
        if (text.size() >= 2) {
            EXPECT_NE(text.substr(text.size() - 2), "\n\n") << text;
        }
        size_t line = 0;
        while (line < text.size()) {
            // find returns npos on a last line without a newline, and min turns that into the end
            // of the text.
            const size_t end = std::min(text.find('\n', line), text.size());
            const std::string l = text.substr(line, end - line);
            const size_t star = l.find_first_not_of(' ');
            if (star != std::string::npos && l.compare(star, 2, "* ") == 0) {
                // A line whose first non-blank characters are "* " is a list item and must start
                // with exactly two spaces: " * a" and "   * a" both fail. The 0 makes rfind test
                // the start of the line only.
                EXPECT_EQ(l.rfind("  * ", 0), 0u) << l;
            }
            // Steps over the newline; after the last line this passes text.size() and ends the
            // loop.
            line = end + 1;
        }
    }
}

}  // namespace
