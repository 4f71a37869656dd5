// A block start's check of a published record that has not changed since its last copy (one
// load of the sequence count), and the copy of a changed band record.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/published_record.h"

namespace {

struct BandValues {
    int32_t bands = 9;
    float values[9] = {};
};

void BM_PublishedUnchangedCheck(benchmark::State& state) {
    BandValues live;
    PublishedSequence sequence;
    PublishedCopy<BandValues> copy;
    copy.Refresh(live, sequence);
    for (auto _ : state) benchmark::DoNotOptimize(copy.Refresh(live, sequence));
}
BENCHMARK(BM_PublishedUnchangedCheck);

void BM_PublishedChangedCopy(benchmark::State& state) {
    BandValues live;
    PublishedSequence sequence;
    PublishedCopy<BandValues> copy;
    for (auto _ : state) {
        sequence.Begin();
        PublishedAccess::Store(live.values[3], 1.0f);
        sequence.End();
        benchmark::DoNotOptimize(copy.Refresh(live, sequence));
    }
}
BENCHMARK(BM_PublishedChangedCopy);

}  // namespace
