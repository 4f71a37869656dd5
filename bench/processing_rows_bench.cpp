// Building the parameter tree with the processing builder's sections, and one walk of it per
// mode, against an engine; and the processing builder on its own (every processing section, in
// a registry of its own) with one walk over its rows per mode.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

struct Engine {
    Engine() {
        detect_cpu();
        init_fft_specs();
        common.reset(new ModelCommon(nullptr, nullptr));
    }
    std::unique_ptr<Common> common;
};
Engine& engine() {
    static Engine e;
    return e;
}

// The processing builder alone: its items only, as the root builder's call makes them.
void build_processing_only(ParSet& set) {
    ParamNames group;
    make_param_names(group, "Global processing settings", nullptr);
    uint32_t index = 0;
    void* cursor = nullptr;
    int32_t level = -1;
    build_params_processing(set, index, cursor, group, level, set.rights, set.inclusion);
}

// One build of a registry by build, a fresh one each time.
template <void (*Build)(ParSet&)>
void BM_Build(benchmark::State& state) {
    Common* common = engine().common.get();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<Model>();
        ParSet& set = *model->GetParSet();
        set.AttachEngine(common);
        state.ResumeTiming();
        Build(set);
        benchmark::DoNotOptimize(set.Params().data());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
// One walk per mode of a registry that build made once.
template <void (*Build)(ParSet&)>
void BM_Walk(benchmark::State& state) {
    static Model model;
    static ParSet& set = []() -> ParSet& {
        ParSet& s = *model.GetParSet();
        s.AttachEngine(engine().common.get());
        Build(s);
        return s;
    }();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) set.WalkTree(mode);
    state.counters["items"] = static_cast<double>(set.Params().size());
}
void build_whole_tree(ParSet& set) { build_parameter_tree(set); }

BENCHMARK(BM_Build<build_whole_tree>)->Name("BM_BuildProcessingTree")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Build<build_processing_only>)->Name("BM_BuildProcessingBuilder")->Unit(benchmark::kMicrosecond);
// Changes, rights, visibility, store, load.
BENCHMARK(BM_Walk<build_whole_tree>)->Name("BM_ProcessingTreeWalk")->Arg(5)->Arg(7)->Arg(1)->Arg(3)->Arg(4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk<build_processing_only>)->Name("BM_ProcessingBuilderWalk")->Arg(5)->Arg(7)->Arg(1)->Arg(3)->Arg(4)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
