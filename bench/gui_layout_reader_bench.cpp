// LayoutReader::Build of a layout document of about 650 KB (the size of the largest built-in
// document, counted as that file is written: one space of indent per level) over the program's
// declared parameter tree: a page per sub-level of the tree, each with a titled section of three
// menus of the tree's parameters (single widgets, some with widget options or advanced, and
// check-box groups), repeated under new URLs until the text is that long. One iteration builds
// a fresh interface from the parsed document; its teardown is not timed. The second benchmark
// reads the program's own built-in document the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/instance/common.h"
#include "gui/pages/frame_options.h"
#include "gui/pages/interface.h"
#include "gui/pages/layout_reader.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/param.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

constexpr size_t kDocumentBytes = 650 * 1024;

// Parameters a menu shows (the popups place themselves, structure has no widget).
bool shows_in_menu(const Param* p) {
    const int32_t code = p->typeCode;
    return code >= TYPE_BOOL && code <= TYPE_LINK && code != TYPE_SUBLEVEL && code != TYPE_WARNING &&
           code != TYPE_WARNINGMINI && code != TYPE_QUESTION && code != TYPE_PRESETS;
}

struct Rig {
    Rig() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(nullptr, nullptr));
        ParSet& set = *model.GetParSet();
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        std::vector<int32_t> pages, widgets;
        for (Param* p : set.Params()) {
            if (p->typeCode == TYPE_SUBLEVEL) pages.push_back(p->id);
            else if (shows_in_menu(p)) widgets.push_back(p->id);
        }
        // One round: a page per sub-level, a section titled by it, menus of eight widgets.
        nlohmann::json list = nlohmann::json::array();
        size_t w = 0, bytes = 0;
        for (int round = 0; bytes < kDocumentBytes && !pages.empty() && !widgets.empty(); ++round) {
            for (size_t i = 0; i < pages.size() && bytes < kDocumentBytes; ++i) {
                nlohmann::json contents = nlohmann::json::array();
                nlohmann::json sectionContents = nlohmann::json::array();
                for (int m = 0; m < 3; ++m) {
                    nlohmann::json items = nlohmann::json::array();
                    for (int k = 0; k < 8; ++k, ++w) {
                        const int32_t id = widgets[w % widgets.size()];
                        if (k == 3)
                            items.push_back({{"group", "checkbox"}, {"widgets", {{{"widget", id}}, {{"widget", widgets[(w + 1) % widgets.size()]}}}}});
                        else if (k == 5)
                            items.push_back({{"widget", id}, {"advanced", true}, {"widgetOptions", {{{"sizePolicy", "fixed"}}}}});
                        else
                            items.push_back({{"widget", id}});
                    }
                    sectionContents.push_back({{"menu", pages[(i + m) % pages.size()]}, {"url", ""}, {"menuWidgets", items}});
                }
                contents.push_back({{"section", pages[i]}, {"sectionTitle", {{"onWidget", widgets[w % widgets.size()]}}},
                                    {"sectionContents", sectionContents}});
                nlohmann::json page = {{"page", pages[i]},
                                       {"url", "/r" + std::to_string(round) + "/" + std::to_string(i)},
                                       {"navigationOptions", {{{"renderAsIcon", "fas fa-sliders"}}}},
                                       {"pageContents", contents}};
                list.push_back(std::move(page));
                // The text as written, measured every few pages.
                if (list.size() % 16 == 0) bytes = nlohmann::json({{"pages", list}}).dump(1).size();
            }
        }
        document = {{"pages", list}};
        size = document.dump(1).size();
    }
    ~Rig() {
        engine.reset();
        release_fft_specs();
    }
    std::unique_ptr<ModelCommon> engine;
    Model model;
    nlohmann::json document;
    size_t size = 0;
    GuiMetrics metrics{true};
    Theme theme;
};

Rig& shared_rig() {
    static Rig rig;
    return rig;
}

void BM_LayoutReaderBuild(benchmark::State& state) {
    Rig& rig = shared_rig();
    FrameOptions options;
    for (auto _ : state) {
        auto ui = std::make_unique<Interface>(&rig.metrics, &rig.theme, &rig.model);
        LayoutReader reader;
        reader.Build(&rig.model, ui.get(), rig.document, options);
        benchmark::DoNotOptimize(ui.get());
        state.PauseTiming();
        ui.reset();
        state.ResumeTiming();
    }
    state.counters["document_kb"] = static_cast<double>(rig.size) / 1024.0;
}
BENCHMARK(BM_LayoutReaderBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// The program's own built-in document over the same tree.
void BM_LayoutReaderBuiltIn(benchmark::State& state) {
    Rig& rig = shared_rig();
    static const nlohmann::json document = nlohmann::json::parse(builtin_layout("SA.json"));
    FrameOptions options;
    double teardown = 0.0;
    for (auto _ : state) {
        auto ui = std::make_unique<Interface>(&rig.metrics, &rig.theme, &rig.model);
        LayoutReader reader;
        reader.Build(&rig.model, ui.get(), document, options);
        benchmark::DoNotOptimize(ui.get());
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        ui.reset();
        teardown += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    state.counters["document_kb"] = static_cast<double>(std::strlen(builtin_layout("SA.json"))) / 1024.0;
    // The interface's teardown (at the program's end), per iteration.
    state.counters["teardown_ms"] = teardown / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LayoutReaderBuiltIn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
