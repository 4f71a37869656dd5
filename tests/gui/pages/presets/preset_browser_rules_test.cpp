// The preset browser's rules over a fake library of six entries: built-in and user, present
// and missing, loaded or not, in several categories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/pages/presets/preset_browser_rules.h"
#include "params/param_ids.h"
#include "params/preset_library.h"

namespace {

// Checks the filter, sort, search and active-preset rules without any widgets. The fixture fills a
// library with six entries and copies each into a card of plain facts. A test then sets the tab,
// filter or sort in choice, or runs a search over the cards, and Shown applies the rules and
// returns the visible names. Cards and library entries share one index, which Shown relies on to
// turn card indexes into names.
struct SixPresets : testing::Test {
    SixPresets() {
        auto add = [&](const char* name, bool builtin, bool present, int32_t load, std::vector<int32_t> held,
                       int64_t when) {
            PresetInfo p;
            p.SetName(name);
            p.SetAuthor(builtin ? "Factory" : "Ann");
            p.path = std::string(name) + ".kzs";
            p.builtin = builtin;
            p.present = present;
            p.activated = load;
            p.datetime = when;
            // The four sections are written as 0 first and the held ones then raised to 1, so a
            // section that is not held is an explicit zero.
            for (int32_t s : {ID_SUBLEVEL_ZIVO, ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2, ID_SUBLEVEL_SIGNAL}) p.sections[s] = 0;
            for (int32_t s : held) p.sections[s] = 1;
            library.presets.push_back(p);
        };
        add("Rock FM", true, true, -1, {ID_SUBLEVEL_TOP2, ID_SUBLEVEL_SIGNAL}, 0);
        add("Speech", true, true, 2, {ID_SUBLEVEL_TOP2}, 0);
        add("declip light", true, true, -1, {ID_SUBLEVEL_TOP1}, 0);
        add("Évening", false, true, 0, {ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2}, 300);
        add("Rock", false, true, -1, {ID_SUBLEVEL_TOP2}, 200);
        add("Lost", false, false, 1, {ID_SUBLEVEL_TOP2}, 400);
        // Positions are assigned before the copies are taken, because the rules are given the
        // cards and not the library. Both steps run under the library's lock.
        auto& list = library.Lock();
        library.AssignPositions();
        for (const PresetInfo& p : list) {
            cards.emplace_back();
            cards.back().CopyFrom(p);
        }
        library.Unlock();
    }
    // The names of the shown cards in display order.
    std::vector<std::string> Shown() {
        std::vector<int> order;
        std::vector<char> hidden;
        // The result order lists card indexes, and hidden is looked up by card index, not by place
        // in the order. The returned count is checked against the names collected.
        const int n = apply_preset_filter_and_sort(cards, choice, order, hidden);
        std::vector<std::string> names;
        for (int i : order)
            if (!hidden[static_cast<size_t>(i)]) names.push_back(library.presets[static_cast<size_t>(i)].name);
        EXPECT_EQ(static_cast<int>(names.size()), n);
        return names;
    }
    // Updates the match state in the cards only, so Shown has to be called again to see the
    // effect.
    void Search(const std::string& text) {
        const CodePoints s = lower_case_codepoints(text);
        for (PresetCardFacts& c : cards) c.UpdateSearch(s);
    }
    using Names = std::vector<std::string>;

    PresetLibrary library;
    std::vector<PresetCardFacts> cards;
    PresetBrowserChoice choice;
};

TEST(PresetBrowserRules, AnEmptyLibraryShowsNoCards) {
    std::vector<int> order;
    std::vector<char> hidden;
    EXPECT_EQ(apply_preset_filter_and_sort({}, PresetBrowserChoice{}, order, hidden), 0);
}

TEST_F(SixPresets, TabsKeepTheirCategoryAndMissingFilesAreHidden) {
    choice.currentTab = 0;
    // The user presets lead, newest first: 300 for Évening, then 200 for Rock. Lost has the latest
    // time, 400, but its file is not present.
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock", "Rock FM", "Speech", "declip light"})) << "list order, Lost missing";
    choice.currentTab = 2;
    EXPECT_EQ(Shown(), (Names{"Évening", "declip light"}));
    choice.currentTab = 3;
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock", "Rock FM", "Speech"}));
    choice.currentTab = 4;
    EXPECT_EQ(Shown(), (Names{"Rock FM"}));
    choice.currentTab = 1;
    // No entry holds the ZIVO section, so the tab is empty.
    EXPECT_EQ(Shown(), Names{});
    // This tab listed Rock FM a moment ago, so the flag alone accounts for the empty result.
    choice.tabAvailable[4] = false;
    choice.currentTab = 4;
    EXPECT_EQ(Shown(), Names{}) << "an unavailable tab shows nothing";
}

TEST_F(SixPresets, FilterSortAndLastLoaded) {
    choice.currentTab = 0;
    choice.filterKey = 1;
    EXPECT_EQ(Shown(), (Names{"Rock FM", "Speech", "declip light"})) << "built-in only";
    choice.filterKey = 2;
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock"})) << "user-saved only";
    choice.filterKey = 0;
    choice.sortKey = 1;
    // The load numbers are 0 for Évening, 1 for Lost and 2 for Speech. The entries at -1 drop out,
    // and the rest come in rising order.
    EXPECT_EQ(Shown(), (Names{"Évening", "Speech"})) << "load numbers 0 and up, the missing one still hidden";
    choice.sortKey = 2;
    // Lower-casing is what puts "declip light" first: compared as written, its d (100) would come
    // after the S (83) of Speech.
    EXPECT_EQ(Shown(), (Names{"declip light", "Rock", "Rock FM", "Speech", "Évening"}))
        << "lower-cased code points, a prefix first, é after the ASCII letters";
}

TEST_F(SixPresets, SearchMatchesAcrossCaseInEveryScript) {
    choice.currentTab = 0;
    Search("É");
    EXPECT_EQ(Shown(), (Names{"Évening"}));
    Search("é");
    EXPECT_EQ(Shown(), (Names{"Évening"}));
    // Lost has the same author but stays hidden, since a search match does not override a missing
    // file.
    Search("ANN");
    EXPECT_EQ(Shown(), (Names{"Évening", "Rock"})) << "the author matches too";
    Search("zzz");
    EXPECT_EQ(Shown(), Names{});
    Search("");
    EXPECT_EQ(Shown().size(), 5u);
    // The second word ends in the ordinary σ, not the word-final ς, so a lowering that chose the
    // final form for the last letter would fail here.
    EXPECT_EQ(lower_case_codepoints("ΣΑΣ"), lower_case_codepoints("σασ"));
    EXPECT_EQ(lower_case_codepoints("ДОМ"), lower_case_codepoints("дом"));
}

TEST(PresetCardSearch, OverlappingAndRepeatedOccurrencesAreAllHighlighted) {
    PresetCardFacts card;
    card.lowerName = lower_case_codepoints("aaa");
    card.UpdateSearch(lower_case_codepoints("aa"));
    EXPECT_TRUE(card.matchesSearch);
    // Ranges are half-open. The search moves on by one code point after a hit, so it finds "aa" at
    // 0 and again at 1.
    EXPECT_EQ(card.nameRanges, (std::vector<CodeRange>{{0, 2}, {1, 3}}));

    card.lowerName = lower_case_codepoints("Rock and rock");
    card.lowerDescription = lower_case_codepoints("no match here");
    card.UpdateSearch(lower_case_codepoints("ROCK"));
    // The second "rock" starts at index 9, after "Rock", a space, "and" and another space, and
    // ends before 13. The ranges of the previous search are gone.
    EXPECT_EQ(card.nameRanges, (std::vector<CodeRange>{{0, 4}, {9, 13}}));
    EXPECT_TRUE(card.descriptionRanges.empty());
    // Ranges count code points, not bytes.
    card.lowerName = lower_case_codepoints("ééxé");
    card.UpdateSearch(lower_case_codepoints("xÉ"));
    // In code points x is at 2 and the match ends before 4. In UTF-8 bytes it would run from 4 to
    // 7.
    EXPECT_EQ(card.nameRanges, (std::vector<CodeRange>{{2, 4}}));
    card.UpdateSearch({});
    EXPECT_TRUE(card.matchesSearch);
    EXPECT_TRUE(card.nameRanges.empty());
}

TEST(PresetCardActive, TheActiveProcessingPresetLooksActiveOnItsTabAndOnAll) {
    const std::string processing = "Rock.kzs", other = "Other.kzs";
    // Indexed by tab, with null where a tab has no active preset.
    const std::string* active[kPresetTabCount] = {nullptr, nullptr, &other, &processing, nullptr};
    PresetBrowserChoice choice;
    // Tab 0 has no path of its own here, yet expects true: the All tab takes the Processing path
    // at index 3. Tab 2 has a different active path and tab 4 has none.
    for (auto [tab, expected] : {std::pair{3, true}, {0, true}, {2, false}, {4, false}}) {
        choice.currentTab = static_cast<int16_t>(tab);
        EXPECT_EQ(preset_card_active(choice, "Rock.kzs", active), expected) << "tab " << tab;
    }
    choice.currentTab = 2;
    EXPECT_TRUE(preset_card_active(choice, "Other.kzs", active));
    const std::string* none[kPresetTabCount] = {};
    choice.currentTab = 0;
    EXPECT_FALSE(preset_card_active(choice, "Rock.kzs", none)) << "no active-preset parameters: never active";
}

}  // namespace
