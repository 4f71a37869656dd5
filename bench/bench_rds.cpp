// RDS: modulator output per sample at 192 kHz, and the build of one group.
#include <benchmark/benchmark.h>

#include <vector>

#include "fmrds/rds.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"

namespace {

// Times two halves of RDS on an encoder that Bench loads with a station's code, frequencies and
// texts: running the modulator in blocks of 1,024 samples, and building groups one at a time.
// Encoder state carries on between iterations, but each benchmark call starts from a Bench of its
// own. The clock callback returns one constant, so time does not advance for the encoder.
int64_t fixed_clock(void*) { return 1797336030; }

struct Bench {
    RdsEngine engine;
    Bench() {
        create_rds_encoder(&engine, RdsClock{&fixed_clock, nullptr}, "", false);
        RDS& rds = *engine.rds;
        rds.SetPi(0xC201);
        rds.SetAf(0, 1);
        rds.SetAf(1, 106);
        rds.SetText(GroupPs, "WELCOME TO THE MORNING SHOW", 0, 0);
        rds.SetText(GroupRadioText, "NOW \\+arTHE ARTIST\\- - \\+tiTHE TITLE\\-", 0, 0);
        plan_rds_sample_rates(&engine, 0, 0, 192000.0);
    }
    ~Bench() { destroy_rds_encoder(&engine); }
};

void BM_RdsModulatorPerSample192k(benchmark::State& state) {
    Bench b;
    RdsSettings* s = b.engine.settings;
    std::vector<RdsModulatorSample> out(1024);
    for (auto _ : state) {
        // Acquire and release bracket each block inside the timed loop, so their cost is spread
        // over its 1,024 samples.
        const RdsRateTables* t = s->AcquireTables();
        rds_modulator_run(s, t, out.data(), 1024);
        s->ReleaseTables();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RdsModulatorPerSample192k);

void BM_RdsGroupBuild(benchmark::State& state) {
    Bench b;
    RDS& rds = *b.engine.rds;
    int bit = 0;
    for (auto _ : state) {
        rds.NextGroup(&bit);
        benchmark::DoNotOptimize(bit);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RdsGroupBuild);

}  // namespace
