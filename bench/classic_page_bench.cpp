// A classic settings page of 300 items (switches, sliders, lists, texts under headings), as a
// web worker writes it for one request: the two passes over the items, the page head and every
// box (bound: 5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/pages/classic_pages.h"

namespace {

// Builds a settings model once, outside the timed loop, then measures how long it takes to write
// the same page from it again and again. One sub-level goes in first, followed by 300 parameters
// in a repeating pattern of six, and the page is then requested by that sub-level's id. The items,
// the page state and the output string are shared by all rounds.
void BM_ClassicSettingsPage300Items(benchmark::State& state) {
    Model model;
    ParSet& set = *model.GetParSet();
    char* pool = set.TextPool();
    ParamKey key;
    ParamNames names;
    ParamLabels labels;
    make_param_names(names, "Bench", nullptr);
    static const EnumOption options[] = {{0, "a", "Slow"}, {1, "b", "Medium"}, {2, "c", "Fast"}, {3, "d", "Custom"}};
    const auto add = [&](Param* p) {
        set.Own(p);
        set.AddParam(p, static_cast<int>(set.Params().size()));
        // The flag is set for every scope index, so the items don't differ in membership whichever
        // scope the page is written for.
        for (int s = 0; s < kScopeCount; ++s) p->member[s].store(true);
    };
    add(new PSubLevel(&model, pool, ID_SUBLEVEL_GLOBAL, 0, "Bench", names, make_param_labels_cleared(labels, "Bench")));
    // Each pass through the loop takes exactly one case and so one id, giving 13000 to 13299
    // without gaps.
    int32_t id = 13000;
    for (int i = 0; i < 300; ++i) {
        const std::string k = "B" + std::to_string(i);
        make_param_key(key, k.c_str(), nullptr);
        // Each group of six gives one heading, switch, list and text and two numbers; over 300
        // items that is 50 of each and 100 numbers.
        switch (i % 6) {
            case 0:
                add(new PHr(&model, pool, id++, "Block heading", i % 12 == 0, 2 + i % 3, 0, 54));
                break;
            case 1:
                add(new PBool(&model, pool, id++, i % 2 == 0, 1, key, names, names,
                              make_param_labels_cleared(labels, "Enable stage|%s"), false));
                break;
            case 2:
            case 3:
                add(new PInt(&model, pool, id++, TYPE_INT, 0, 1000, 1000, i, key, names, names,
                             make_param_labels_cleared(labels, "Attack time|%d ms")));
                break;
            case 4:
                add(new PEnum(&model, pool, id++, TYPE_ENUM, options, false, 4, 4, i % 4, key, names, names,
                              make_param_labels_cleared(labels, "Release speed|%s"), false));
                break;
            default:
                // The value holds quotes and angle brackets, characters with a meaning of their
                // own in HTML.
                add(new PString(&model, pool, id++, 64, "Station \"name\" <main>", key, names, names,
                                make_param_labels_cleared(labels, "Title|%s")));
                break;
        }
    }
    ClassicPageState pageState;
    ClassicPageContext context{set, pageState};
    context.session = 12345;
    context.scope = 5;
    std::string out;
    for (auto _ : state) {
        // Emptied before each write, so the text of the previous round does not stay in the
        // string.
        out.clear();
        write_settings_page(out, context, 1200, true, ID_SUBLEVEL_GLOBAL);
        benchmark::DoNotOptimize(out.data());
    }
    // Size of the last page alone, not a sum over the rounds.
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ClassicSettingsPage300Items)->Unit(benchmark::kMillisecond);

}  // namespace
