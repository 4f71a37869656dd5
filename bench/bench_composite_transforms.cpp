// The stereo clipper's composite clip transforms on frames of N = 4,096 at 48 kHz (order-16
// transforms at sixteen sub-samples per position) against the hop of 2,048 samples (42.7 ms):
// the full transform with the RF stage off (argument 0), option a (1) and option b (2) on a
// late pass, where the RF analysis, the transfer curve and the band steps all run; and the other
// transforms for comparison (17, 20, 33, 34).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/frame_bench_rig.h"
#include "tests/support/composite_rig.h"

namespace {

constexpr int kOrder = 12;
constexpr int kN = 1 << kOrder;

struct Rig {
    cliptest::FftTables fft;
    cliptest::CompositeRig r{kOrder, benchrig::kFs, 0.03f};
    cliptest::Pair src{kN, 5, 30000.0f};
    cliptest::Pair f{src};
    std::vector<float> T = std::vector<float>(kN, 2.0f);  // over-modulating: the mask is exceeded
};

void BM_Clip2ChTransformFrameFull(benchmark::State& state) {
    Rig g;
    const int option = int(state.range(0));
    const bool a = option == 1, b = option == 2;
    // Pass 6 of 6: scheduled or not, the analysis marks and the band steps run.
    g.r.e->PrepareTransformFull(6, 6, a, b);
    benchrig::timed(state, benchrig::kHop, [&] {
        std::copy(g.src.l.begin(), g.src.l.end(), g.f.l.begin());
        std::copy(g.src.r.begin(), g.src.r.end(), g.f.r.begin());
        g.r.e->TransformFrameFull(3, true, g.f.p, g.T.data(), 2, 8192.0f, 0.2f, 1.0f, 6, 6, a, b, false, false);
        benchmark::DoNotOptimize(g.f.l.data());
    });
}
BENCHMARK(BM_Clip2ChTransformFrameFull)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Argument: the task code (17, 20, 33 or 34), whole frames.
void BM_Clip2ChTransformFrame(benchmark::State& state) {
    Rig g;
    const int task = int(state.range(0));
    benchrig::timed(state, benchrig::kHop, [&] {
        std::copy(g.src.l.begin(), g.src.l.end(), g.f.l.begin());
        std::copy(g.src.r.begin(), g.src.r.end(), g.f.r.begin());
        Clip2Ch& e = *g.r.e;
        if (task == 17) e.TransformFrame(3, g.f.p, g.T.data(), false, 32768.0f);
        else if (task == 20) e.TransformFrameScaled(3, true, g.f.p, g.T.data(), false, 8192.0f);
        else if (task == 33) e.TransformFrameShaped(3, g.f.p, g.T.data(), 2, false, 32768.0f, 0.2f, 1.0f);
        else e.TransformFrameWide(3, true, g.f.p, g.T.data(), 2, 16384.0f, 0.2f, 1.0f, false, false);
        benchmark::DoNotOptimize(g.f.l.data());
    });
}
BENCHMARK(BM_Clip2ChTransformFrame)->Arg(17)->Arg(20)->Arg(33)->Arg(34)->Unit(benchmark::kMillisecond);

}  // namespace
