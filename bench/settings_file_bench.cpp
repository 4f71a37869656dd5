// Writing and reading a settings file of 10,000 items in 100 sections: the whole save (format
// under the lock, safe replacement of the file) and the whole load (parse, look up, set).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "params/p_string.h"
#include "platform/cpu.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// Times a settings save and a settings load over a synthetic set of string items. A rig fills a
// fresh model and picks a file path, and both benchmarks build their own rig before the timed
// loop, so filling the set is not measured. The load needs a file on disk, so it saves once first.
constexpr int kItems = 10000;

struct SettingsRig {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    // The process id keeps two runs at the same time from overwriting each other's file.
    std::string path = "/tmp/orlavex_settings_bench_" + std::to_string(::getpid()) + ".kzs";
    SettingsRig() {
        ParSet& set = *model->GetParSet();
        for (int i = 0; i < kItems; ++i) {
            ParamNames group, longNames;
            // Integer division puts 100 consecutive items in a section: item 250 gets "Section 2",
            // key "Item 250", id 20250 and text "92.500000".
            const std::string section = "Section " + std::to_string(i / 100);
            const std::string key = "Item " + std::to_string(i);
            make_param_names(group, section.c_str(), nullptr);
            make_param_names(longNames, key.c_str(), nullptr);
            ParamKey k;
            make_param_key(k, key.c_str(), nullptr);
            ParamLabels labels;
            make_param_labels(labels, key.c_str());
            auto* p = new PString(model.get(), set.TextPool(), 20000 + i, 63, "", k, group, longNames, labels);
            p->SetSaved(true);
            p->SetText(std::to_string(i * 0.37).c_str());
            set.Own(p);
            // The current count is passed as the position, so items follow one another in creation
            // order.
            set.AddParam(p, static_cast<int>(set.Params().size()));
        }
    }
    ~SettingsRig() {
        // Results are ignored, so a file that was never created does no harm.
        std::remove(path.c_str());
        std::remove((path + ".bak").c_str());
    }
};

void BM_SettingsFileWrite10k(benchmark::State& state) {
    SettingsRig rig;
    for (auto _ : state)
        if (save_settings_file(rig.model->GetParSet(), rig.path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1) != kSaveDone)
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SettingsFileWrite10k)->Unit(benchmark::kMillisecond);

void BM_SettingsFileReadApply10k(benchmark::State& state) {
    SettingsRig rig;
    // Loading goes back into the model that wrote the file, so the keys read match items it holds.
    save_settings_file(rig.model->GetParSet(), rig.path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1);
    for (auto _ : state)
        if (LoadKzs(rig.model->GetParSet(), 0, rig.path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1) != kLoadDone)
            state.SkipWithError("load failed");
}
BENCHMARK(BM_SettingsFileReadApply10k)->Unit(benchmark::kMillisecond);

}  // namespace
