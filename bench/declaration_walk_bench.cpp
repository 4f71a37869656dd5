// The synchronisation passes over a declared tree of 10,000 rows with nothing changed: the
// visibility pass alone and a changes -> store -> visibility cycle, with every allocation made
// during the passes counted (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/allocation_count.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

using benchrig::allocations;
using benchrig::counting_allocations;

// Measures the settings passes when they have nothing to do, and fails a run that allocates. A
// static table of generated rows, bound to three shared fields, is declared through the io builder
// into a parameter set attached to an engine. The fixture runs the passes once before timing
// starts; each benchmark then snapshots the allocation counter, turns counting on just around its
// loop and hands the snapshot to the report.
struct BenchFields {
    float gain = 1.0f;
    int64_t count = 3;
    uint8_t on = 1;
};
BenchFields bench_fields;
// The accessors ignore the engine they are given and return the address of one global field, so
// all 2,500 rows of a class resolve to the same storage.
void* gain_field(Common&) { return &bench_fields.gain; }
void* count_field(Common&) { return &bench_fields.count; }
void* on_field(Common&) { return &bench_fields.on; }
bool shown_when_on(ParSet&, Param&) { return bench_fields.on != 0; }

constexpr int kRows = 10000;

// Built once, on the first call, and shared by both trees. Nothing here resizes the vector
// afterwards, so the data pointer kept in the section table stays valid.
std::vector<SectionRow>& bench_rows() {
    static std::vector<SectionRow> rows = [] {
        std::vector<SectionRow> r;
        r.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            SectionRow row;
            row.id = i;
            row.key = "Bench%d";
            row.name = "Bench setting %d";
            row.labels[0] = "Bench|%s";
            // Cycles through four kinds of row, 2,500 of each: row 4 is a Bool, row 5 a Float with
            // a visibility condition, row 6 an Int and row 7 a Heading, for which no accessor is
            // set.
            switch (i % 4) {
                case 0:
                    row.cls = RowClass::Bool;
                    row.engine = on_field;
                    break;
                case 1:
                    row.cls = RowClass::Float;
                    row.labels[0] = "Gain|%.1f dB";
                    row.payload.minimum = -20;
                    row.payload.maximum = 20;
                    row.payload.resolution = 0.1;
                    row.engine = gain_field;
                    row.shownWhen = shown_when_on;
                    break;
                case 2:
                    row.cls = RowClass::Int;
                    row.labels[0] = "Count|%d";
                    row.payload.maximum = 100;
                    row.engine = count_field;
                    break;
                default:
                    row.cls = RowClass::Heading;
                    row.labels[0] = "Heading";
                    break;
            }
            r.push_back(row);
        }
        return r;
    }();
    return rows;
}

void build_bench_rows(ParSet& set, uint32_t& index, void*&, ParamNames& group, int32_t&, const int32_t*,
                      const int32_t*) {
    static const SectionTable table{"bench", bench_rows().data(), kRows};
    set.DeclareSection(table, index, group);
}

struct BenchTree {
    BenchTree() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(nullptr, nullptr));
        set.AttachEngine(engine.get());
        TreeBuilders builders;
        builders.io = build_bench_rows;
        build_parameter_tree(set, builders);
        // One of each pass first, so that the measured walks change nothing.
        set.ProcessChanges();
        set.StoreToEngine();
        set.UpdateVisibility();
        set.LoadFromEngine();
        set.ApplyUserRights();
    }
    // Declared before the model and therefore destroyed after it: the engine attached to the
    // model's parameter set still exists while the model is torn down.
    std::unique_ptr<Common> engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

// The counter is a running total, hence the difference from the snapshot. The test is on that
// total and not on the average: 20 allocations in 1,000 iterations show as 0.02 and still fail the
// run.
void report_allocations(benchmark::State& state, long before) {
    const long made = allocations.load() - before;
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    if (made != 0) state.SkipWithError("the passes allocated");
}

void BM_VisibilityPassNoChange10k(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count; a
    // static tree is built once, before counting is turned on.
    static BenchTree tree;
    const long before = allocations.load();
    counting_allocations.store(true);
    for (auto _ : state) tree.set.UpdateVisibility();
    counting_allocations.store(false);
    report_allocations(state, before);
    state.counters["items"] = static_cast<double>(tree.set.Params().size());
}
BENCHMARK(BM_VisibilityPassNoChange10k)->Unit(benchmark::kMicrosecond);

void BM_ChangesStoreVisibilityCycle10k(benchmark::State& state) {
    // A separate tree from the other benchmark's, though both bind to the same global fields.
    static BenchTree tree;
    const long before = allocations.load();
    counting_allocations.store(true);
    for (auto _ : state) {
        tree.set.ProcessChanges();
        tree.set.StoreToEngine();
        tree.set.UpdateVisibility();
    }
    counting_allocations.store(false);
    report_allocations(state, before);
}
BENCHMARK(BM_ChangesStoreVisibilityCycle10k)->Unit(benchmark::kMicrosecond);

}  // namespace
