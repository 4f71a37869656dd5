// Building the parameter tree with the processing builder's sections, and one walk of it per
// mode, against an engine; and the processing builder on its own (every processing section, in
// a registry of its own) with one walk over its rows per mode.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/common.h"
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

void BM_BuildProcessingTree(benchmark::State& state) {
    Common* common = engine().common.get();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<Model>();
        ParSet& set = *model->GetParSet();
        set.AttachEngine(common);
        state.ResumeTiming();
        build_parameter_tree(set);
        benchmark::DoNotOptimize(set.Params().data());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildProcessingTree)->Unit(benchmark::kMicrosecond);

void BM_ProcessingTreeWalk(benchmark::State& state) {
    static Model model;
    static ParSet& set = [] () -> ParSet& {
        ParSet& s = *model.GetParSet();
        s.AttachEngine(engine().common.get());
        build_parameter_tree(s);
        return s;
    }();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) set.WalkTree(mode);
    state.counters["items"] = static_cast<double>(set.Params().size());
}
// Changes, rights, visibility, store, load.
BENCHMARK(BM_ProcessingTreeWalk)->Arg(5)->Arg(7)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The processing builder alone: its items only, as the root builder's call makes them.
void build_processing_only(ParSet& set) {
    ParamNames group;
    make_param_names(group, "Global processing settings", nullptr);
    uint32_t index = 0;
    void* cursor = nullptr;
    int32_t level = -1;
    build_params_processing(set, index, cursor, group, level, set.rights, set.inclusion);
}

void BM_BuildProcessingBuilder(benchmark::State& state) {
    Common* common = engine().common.get();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<Model>();
        ParSet& set = *model->GetParSet();
        set.AttachEngine(common);
        state.ResumeTiming();
        build_processing_only(set);
        benchmark::DoNotOptimize(set.Params().data());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildProcessingBuilder)->Unit(benchmark::kMicrosecond);

void BM_ProcessingBuilderWalk(benchmark::State& state) {
    static Model model;
    static ParSet& set = []() -> ParSet& {
        ParSet& s = *model.GetParSet();
        s.AttachEngine(engine().common.get());
        build_processing_only(s);
        return s;
    }();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) set.WalkTree(mode);
    state.counters["items"] = static_cast<double>(set.Params().size());
}
// Changes, rights, visibility, store, load.
BENCHMARK(BM_ProcessingBuilderWalk)->Arg(5)->Arg(7)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
