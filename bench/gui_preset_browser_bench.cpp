// One keystroke in the preset browser's search field with 300 cards: every card tests the new
// search text against its lower-cased name, author and description, then the cards are sorted
// (alphabetically, the costlier order) and filtered again; first the rules alone, then through
// the widgets with the paint step. The budget is one frame at 120 Hz, 8 ms, on one core; times
// are given in microseconds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/pages/presets/preset_browser.h"
#include "gui/pages/presets/preset_browser_rules.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/param_ids.h"
#include "params/preset_library.h"
#include "settings/model.h"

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

// The same keystroke through the browser's widgets: the search field's text changes, the 300
// cards test it, the cards box re-sorts and flows them, each card takes its visibility, and the
// paint step lays out and redraws a 900 x 700 window.
namespace {

class Root : public OrderedMultiBox {
public:
    Root() : OrderedMultiBox(1) { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden; }
};

struct BrowserPage {
    BrowserPage() {
        sources.metrics = &metrics;
        sources.theme = &theme;
        const char* words[] = {"Rock", "Speech", "Dance", "Évening", "Classic", "Jazz", "Talk", "Óra", "Hits", "Pop"};
        for (int i = 0; i < 300; ++i) {
            PresetInfo p;
            p.SetName(std::string(words[i % 10]) + " " + words[(i * 7) % 10] + " " + std::to_string(i));
            p.SetAuthor(i % 3 ? "Studio engineer" : "Factory");
            std::string d;
            for (int w = 0; w < 12; ++w) d += std::string(words[(i + w) % 10]) + " ";
            p.SetDescription(d);
            p.path = p.name + ".kzs";
            p.builtin = i % 3 == 0;
            p.datetime = 1000 + i;
            p.sections = {{ID_SUBLEVEL_TOP2, 1}};
            model.Presets().presets.push_back(p);
        }
        model.Presets().Rescan();  // no folder: the list order only
        WidgetPlacement options;
        options.popupHost = &root;
        browser = std::make_unique<PresetBrowser>(&sources, &model, options, false);
        browser->sortList.Select(2);
        background.SetBackgroundColour(0xFF3A5F7D);
        root.SetColourStyle(&background);
        root.AddChild(&browser->searchRow);
        root.AddChild(&browser->mainColumn);
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(&root);
        window.windowSize = Point{900, 700};
        window.resizePending = true;
        paint_window(window, buffer);
    }
    ~BrowserPage() {
        root.RemoveChild(&browser->mainColumn);
        root.RemoveChild(&browser->searchRow);
        browser.reset();
    }

    Model model;
    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources;
    ColourStyle background;
    WidgetWindow window;
    DrawBufferBase buffer;
    Root root;
    std::unique_ptr<PresetBrowser> browser;
};

void BM_PresetBrowserKeystroke(benchmark::State& state) {
    BrowserPage page;
    const char* texts[] = {"r", "ro", "É", ""};
    size_t k = 0;
    for (auto _ : state) {
        page.browser->searchField.SetText(texts[k++ % 4], false);
        paint_window(page.window, page.buffer);
    }
    state.counters["cards"] = static_cast<double>(page.browser->cards.size());
}
BENCHMARK(BM_PresetBrowserKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
