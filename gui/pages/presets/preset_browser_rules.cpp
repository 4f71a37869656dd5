/*
 * Decides from plain data which preset cards are shown, in what order, with which highlights, and
 * which of them look active. A card's facts are copied from its library entry and then matched
 * against the search; the outcome stays in the facts, so the filter rule reads a stored flag
 * instead of searching again. Ordering works on indexes and leaves the cards where they are. The
 * active look is worked out separately, by comparing a card's path with the tabs' active paths.
 */
#include "gui/pages/presets/preset_browser_rules.h"

#include <algorithm>

#include "params/param_ids.h"
#include "params/preset_library.h"
#include "platform/unicode_text.h"

// These sections must stay in step with kPresetCategories: that table decides whether a tab is
// available, this switch which cards the tab shows.
int32_t preset_tab_section(int tab) {
    switch (tab) {
        case 1: return ID_SUBLEVEL_ZIVO;
        case 2: return ID_SUBLEVEL_TOP1;
        case 3: return ID_SUBLEVEL_TOP2;
        case 4: return ID_SUBLEVEL_SIGNAL;
        default: return -1;
    }
}

// One code point becomes exactly one, so a position found in the lowered text also fits the text
// before lowering.
CodePoints lower_case_codepoints(const std::string& utf8) {
    CodePoints text;
    assign_utf8_codepoints(text, utf8, false);
    for (uint32_t& cp : text) cp = static_cast<uint32_t>(unicode_to_lower(static_cast<char32_t>(cp)));
    return text;
}

// Adds to out without clearing it. For "ana" in "banana" the first hit at 1 gives [1, 4), the
// search resumes at 2 and finds [3, 6).
bool find_search_ranges(const CodePoints& text, const CodePoints& needle, std::vector<CodeRange>& out) {
    if (needle.empty() || needle.size() > text.size()) return false;
    bool any = false;
    auto from = text.begin();
    while (true) {
        auto at = std::search(from, text.end(), needle.begin(), needle.end());
        if (at == text.end()) break;
        const auto first = static_cast<int32_t>(at - text.begin());
        out.push_back({first, first + static_cast<int32_t>(needle.size())});
        any = true;
        from = at + 1;
    }
    return any;
}

bool lower_name_less(const CodePoints& a, const CodePoints& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<int32_t>(a[i]), y = static_cast<int32_t>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Leaves matchesSearch and the highlight ranges as the last UpdateSearch set them.
void PresetCardFacts::CopyFrom(const PresetInfo& entry) {
    present = entry.present;
    builtin = entry.builtin;
    loadNumber = entry.GetNumber();
    position = entry.position;
    path = entry.path;
    sections = entry.sections;
    lowerName = lower_case_codepoints(entry.GetName());
    lowerAuthor = lower_case_codepoints(entry.GetAuthor());
    lowerDescription = lower_case_codepoints(entry.GetDescription());
}

void PresetCardFacts::UpdateSearch(const CodePoints& search) {
    nameRanges.clear();
    authorRanges.clear();
    descriptionRanges.clear();
    if (search.empty()) {
        matchesSearch = true;
        return;
    }
    // Three separate calls rather than one || chain, which would stop at the first hit and leave
    // the remaining texts without highlights.
    const bool inName = find_search_ranges(lowerName, search, nameRanges);
    const bool inAuthor = find_search_ranges(lowerAuthor, search, authorRanges);
    const bool inDescription = find_search_ranges(lowerDescription, search, descriptionRanges);
    matchesSearch = inName || inAuthor || inDescription;
}

bool PresetCardFacts::HoldsTabSection(int tab) const {
    if (tab == 0) return true;
    // A section missing from the map counts as not held, like one stored with a value other than
    // 1.
    const auto it = sections.find(preset_tab_section(tab));
    return it != sections.end() && it->second == 1;
}

bool preset_card_hidden(const PresetCardFacts& card, const PresetBrowserChoice& choice) {
    if (!card.present) return true;
    const int tab = choice.currentTab;
    // The range test must come before tabAvailable is indexed with the tab.
    if (tab != 0 && (tab < 0 || tab >= kPresetTabCount || !choice.tabAvailable[tab] || !card.HoldsTabSection(tab)))
        return true;
    if (!card.matchesSearch) return true;
    // Load number 0 counts as loaded; the default -1 does not.
    if (choice.sortKey == 1 && card.loadNumber < 0) return true;
    if (choice.filterKey == 1) return !card.builtin;
    if (choice.filterKey == 2) return card.builtin;
    return false;
}

bool preset_active_in_tab(int i, const PresetBrowserChoice& choice, const std::string& path,
                          const std::string* const activePaths[kPresetTabCount]) {
    const auto is_active = [&](int t) {
        const std::string* active = activePaths[t];
        if (!active) return false;
        // The path goes into a temporary entry so that the comparison follows the library's own
        // rule, PathEquals, instead of a plain string compare.
        PresetInfo probe;
        probe.path = path;
        return probe.PathEquals(*active);
    };
    if (i == choice.currentTab && is_active(i)) return true;
    // With tab 0 current the answer does not depend on i.
    if (choice.currentTab == 0)
        for (int t = 1; t < kPresetTabCount; ++t)
            if (is_active(t)) return true;
    return false;
}

bool preset_card_active(const PresetBrowserChoice& choice, const std::string& path,
                        const std::string* const activePaths[kPresetTabCount]) {
    for (int i = 0; i < kPresetTabCount; ++i)
        if (preset_active_in_tab(i, choice, path, activePaths)) return true;
    return false;
}

int apply_preset_filter_and_sort(const std::vector<PresetCardFacts>& cards, const PresetBrowserChoice& choice,
                                 std::vector<int>& order, std::vector<char>& hidden) {
    // order is a list of card indexes: positions {2, 0, 1} give order {1, 2, 0}. Hidden cards are
    // in it too.
    order.resize(cards.size());
    for (size_t i = 0; i < cards.size(); ++i) order[i] = static_cast<int>(i);
    if (choice.sortKey == 2)
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return lower_name_less(cards[static_cast<size_t>(a)].lowerName, cards[static_cast<size_t>(b)].lowerName); });
    else
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return cards[static_cast<size_t>(a)].position < cards[static_cast<size_t>(b)].position; });
    hidden.resize(cards.size());
    int shown = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
        // hidden is indexed by card, not by place in order.
        hidden[i] = preset_card_hidden(cards[i], choice) ? 1 : 0;
        shown += hidden[i] ? 0 : 1;
    }
    return shown;
}
