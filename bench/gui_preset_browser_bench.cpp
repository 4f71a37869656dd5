// One keystroke in the preset browser's search field with 300 cards: every card tests the new
// search text against its lower-cased name, author and description, then the cards are sorted
// (alphabetically, the costlier order) and filtered again. The budget is one frame at 120 Hz,
// 8 ms, on one core; times are given in microseconds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/pages/presets/preset_browser_rules.h"
#include "params/param_ids.h"
#include "params/preset_library.h"

namespace {

std::vector<PresetCardFacts> make_cards(int n) {
    std::vector<PresetCardFacts> cards;
    const char* words[] = {"Rock", "Speech", "Dance", "Évening", "Classic", "Jazz", "Talk", "Óra", "Hits", "Pop"};
    for (int i = 0; i < n; ++i) {
        PresetInfo p;
        p.SetName(std::string(words[i % 10]) + " " + words[(i * 7) % 10] + " " + std::to_string(i));
        p.SetAuthor(i % 3 ? "Studio engineer" : "Factory");
        std::string d;
        for (int w = 0; w < 40; ++w) d += std::string(words[(i + w) % 10]) + " ";
        p.SetDescription(d);
        p.builtin = i % 3 == 0;
        p.activated = i % 5 - 2;
        p.position = n - i;
        p.sections = {{ID_SUBLEVEL_TOP1, i % 2}, {ID_SUBLEVEL_TOP2, 1}};
        cards.emplace_back();
        cards.back().CopyFrom(p);
    }
    return cards;
}

void BM_PresetSearchKeystroke(benchmark::State& state) {
    std::vector<PresetCardFacts> cards = make_cards(300);
    PresetBrowserChoice choice;
    choice.currentTab = 0;
    choice.sortKey = 2;
    std::vector<int> order;
    std::vector<char> hidden;
    const CodePoints searches[] = {lower_case_codepoints("r"), lower_case_codepoints("ro"), lower_case_codepoints("É")};
    size_t k = 0;
    int shown = 0;
    for (auto _ : state) {
        const CodePoints& search = searches[k++ % 3];
        for (PresetCardFacts& c : cards) c.UpdateSearch(search);
        shown = apply_preset_filter_and_sort(cards, choice, order, hidden);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = shown;
}
BENCHMARK(BM_PresetSearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
