// The synchronisation passes over the FM transmitter section (its 725-item RDS range and the FM,
// AM and HD pages around it) with nothing changed: a changes -> store -> visibility cycle and
// the engine-reading pass, on a tree that holds only that section, with the RDS encoder and FM
// on. Allocations during the passes are counted; a PI that a remote-control client put on air
// must still be on air afterwards and no text may have reached the encoder (a pass that called an
// RDS setter would have replaced them).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/allocation_count.h"
#include "engine/instance/common.h"
#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"
#include "fmrds/rds_text.h"
#include "params/p_bool.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// Counted on the thread that runs the passes (the engine's own threads allocate as they like).
using benchrig::thread_allocations;
using benchrig::thread_counting;

void no_section(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*) {}

constexpr int kRemotePi = 0x1234;
constexpr char kRemotePs[] = "REMOTEPS";

struct FmTree {
    FmTree() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(nullptr, nullptr));
        set.AttachEngine(engine.get());
        TreeBuilders builders;
        builders.overview = builders.configuration = builders.io = builders.microphone = builders.inputCleaning =
            builders.processing = builders.bassHighsClipping = no_section;
        build_parameter_tree(set, builders);
        static_cast<PBool*>(set.GetParam(PARAM_FM_Enabled))->SetValue(true);
        static_cast<PBool*>(set.GetParam(PARAM_FM_RdsEncoder))->SetValue(true);
        // Two runs of every pass first, so that the measured walks change nothing.
        for (int i = 0; i < 2; ++i) {
            set.ProcessChanges();
            set.ApplyUserRights();
            set.StoreToEngine();
            set.UpdateVisibility();
            set.LoadFromEngine();
        }
        if (RdsSettings* rds = engine->rdsSettings) {
            rds->SetPi(kRemotePi, 1);
            rds->SetPsText(kRemotePs, 0, 1);
        }
        generations = TextGenerations();
    }
    // The remote client's PI is still what the encoder sends, and no text reached the encoder's
    // text sources since (every text setter publishes a new script generation).
    uint64_t TextGenerations() const {
        uint64_t sum = 0;
        const RDS* encoder = engine->rdsSettings ? engine->rdsSettings->rds : nullptr;
        if (!encoder) return 0;
        for (const RdsTextSource* source : encoder->texts)
            if (source) sum = sum * 1000003u + source->publishedGeneration.load();
        return sum;
    }
    bool RemoteValuesOnAir() const {
        return engine->rdsSettings && engine->rdsSettings->GetLivePi() == kRemotePi && TextGenerations() == generations;
    }
    uint64_t generations = 0;
    std::unique_ptr<Common> engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

FmTree& tree() {
    static FmTree t;
    return t;
}

// Allocations fail the cycle (its store compares texts in place); the engine-reading pass only
// reports them.
void report(benchmark::State& state, FmTree& t, long before, bool allocationsFail) {
    const long made = thread_allocations - before;
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    state.counters["items"] = static_cast<double>(t.set.Params().size());
    if (allocationsFail && made != 0) state.SkipWithError("the passes allocated");
    if (!t.RemoteValuesOnAir()) state.SkipWithError("a pass called an RDS setter");
}

void BM_FmSectionChangesStoreVisibilityNoChange(benchmark::State& state) {
    FmTree& t = tree();
    const long before = thread_allocations;
    thread_counting = true;
    for (auto _ : state) {
        t.set.ProcessChanges();
        t.set.StoreToEngine();
        t.set.UpdateVisibility();
    }
    thread_counting = false;
    report(state, t, before, true);
}
BENCHMARK(BM_FmSectionChangesStoreVisibilityNoChange)->Unit(benchmark::kMicrosecond);

void BM_FmSectionLoadFromEngineNoChange(benchmark::State& state) {
    FmTree& t = tree();
    const long before = thread_allocations;
    thread_counting = true;
    for (auto _ : state) t.set.LoadFromEngine();
    thread_counting = false;
    report(state, t, before, false);
}
BENCHMARK(BM_FmSectionLoadFromEngineNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace
