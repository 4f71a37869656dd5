#pragma once
// The preset browser's rules, apart from its widgets: search matching with highlight ranges,
// the alphabetical order, which card is shown (category tab, search, load history, built-in or
// user filter) and which card looks active. The browser's cards hold one PresetCardFacts each,
// copied from their library entry under the library's lock; everything here runs on the
// window's event-loop thread without it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gui/widgets/geometry.h"

struct PresetInfo;

// The five category tabs: All, ZIVO, Repair, Processing, Broadcasting.
inline constexpr int kPresetTabCount = 5;
// The settings section of tabs 1..4 (tab 0 has none).
int32_t preset_tab_section(int tab);

// The lower-cased code points of a UTF-8 text (the locale-independent Unicode mapping).
CodePoints lower_case_codepoints(const std::string& utf8);

// A highlighted range of code points, [first, end).
struct CodeRange {
    int32_t first = 0;
    int32_t end = 0;
    bool operator==(const CodeRange&) const = default;
};

// Appends every occurrence of needle in text as a range, searching again one code point after
// the start of the previous one (so "aa" occurs twice in "aaa"); true when there was one. An
// empty needle occurs nowhere.
bool find_search_ranges(const CodePoints& text, const CodePoints& needle, std::vector<CodeRange>& out);

// The alphabetical order: lexicographic over the code points as signed 32-bit values, a
// prefix before the longer text.
bool lower_name_less(const CodePoints& a, const CodePoints& b);

// What the browser's rules read of one card.
struct PresetCardFacts {
    bool present = true;
    bool builtin = false;
    int32_t loadNumber = -1;
    int32_t position = 0;
    std::string path;
    // Settings section identifier to 1 when the preset holds it.
    std::map<int32_t, int32_t> sections;
    CodePoints lowerName, lowerAuthor, lowerDescription;
    // Search state (UpdateSearch).
    bool matchesSearch = true;
    std::vector<CodeRange> nameRanges, authorRanges, descriptionRanges;

    // Copies the entry's fields; the library's lock must be held.
    void CopyFrom(const PresetInfo& entry);
    // Clears the highlights; an empty search matches, else the card matches when the search
    // occurs in its name, author or description, each occurrence highlighted.
    void UpdateSearch(const CodePoints& search);
    // Whether the preset holds the settings section of a category tab (tab 0: always).
    bool HoldsTabSection(int tab) const;
};

// The browser's choices that the rules read.
struct PresetBrowserChoice {
    int16_t currentTab = 3;
    bool tabAvailable[kPresetTabCount] = {true, true, true, true, true};
    int filterKey = 0;  // 0 everything, 1 built-in only, 2 user-saved only
    int sortKey = 0;    // 0 time of creation, 2 alphabetically, 1 last loaded
};

// The filter rule: hidden when the entry is not present, when a tab other than "All" is current
// and it is unavailable or the preset lacks its section, when the search does not match, when
// sorting by last loaded and the preset was not loaded; else the filter list decides.
bool preset_card_hidden(const PresetCardFacts& card, const PresetBrowserChoice& choice);

// The active look of a card for tab i: on the current tab, the card's path is that tab's active
// preset; with "All" current, the card is the active preset of any of tabs 1..4.
// activePaths holds the value of each tab's active-preset parameter (null: none).
bool preset_active_in_tab(int i, const PresetBrowserChoice& choice, const std::string& path,
                          const std::string* const activePaths[kPresetTabCount]);
bool preset_card_active(const PresetBrowserChoice& choice, const std::string& path,
                        const std::string* const activePaths[kPresetTabCount]);

// The order and visibility of all cards after a change: order gets the card indexes in display
// order (alphabetically for sort key 2, else the library's list order), hidden the hidden flag
// of each card. Returns the number of shown cards (0: the browser shows "No results").
int apply_preset_filter_and_sort(const std::vector<PresetCardFacts>& cards, const PresetBrowserChoice& choice,
                                 std::vector<int>& order, std::vector<char>& hidden);
