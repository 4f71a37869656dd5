// The first pass over the I/O section when a discovery switch changed: the Ravenna discovery
// switched on (the listener's start pending) or off again (its stop pending), on a tree that holds
// only the I/O section and the FM section before it, with a real stream-announcement listener.
// The pass only asks the listener; its own thread starts and stops. A pass that waited for the
// thread would take the listener's join time (up to 1.5 s); the budget is 5 ms per pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "audio_io/aoip/stream_announcement_listener.h"
#include "audio_io/io_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

void no_section(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*) {}

struct IoTree {
    IoTree() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(nullptr, nullptr));
        if (engine->ioSettings) {
            engine->ioSettings->pavolenDiscovery = 0;
            engine->ioSettings->danteDiscovery = 0;
            engine->ioSettings->ravennaDiscovery = 0;
        }
        set.announcementListener = &listener;
        set.AttachEngine(engine.get());
        TreeBuilders builders;
        builders.overview = builders.configuration = builders.microphone = builders.inputCleaning =
            builders.processing = builders.bassHighsClipping = no_section;
        build_parameter_tree(set, builders);
        ravenna = dynamic_cast<PBool*>(set.GetParam(PARAM_Input1_Ravenna_Discovery_Enabled));
        for (int i = 0; i < 2; ++i) set.ProcessChanges();
    }
    ~IoTree() { listener.Stop(); }
    StreamAnnouncementListener listener;
    std::unique_ptr<Common> engine;
    Model model;
    ParSet& set = *model.GetParSet();
    PBool* ravenna = nullptr;
};

IoTree& tree() {
    static IoTree t;
    return t;
}

void BM_IoSectionChangesWithDiscoveryStartOrStopPending(benchmark::State& state) {
    IoTree& t = tree();
    if (!t.ravenna) {
        state.SkipWithError("no Ravenna discovery switch");
        return;
    }
    bool on = false;
    double slowest[2] = {0.0, 0.0};     // ms: a start, a stop pending
    double slowestCpu[2] = {0.0, 0.0};  // the pass thread's own processor time, ms
    const auto cpu_ms = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    };
    for (auto _ : state) {
        on = !on;
        t.ravenna->SetValue(on);
        const double cpuBegin = cpu_ms();
        const auto begin = std::chrono::steady_clock::now();
        t.set.ProcessChanges();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        slowest[on ? 0 : 1] = std::max(slowest[on ? 0 : 1], ms);
        slowestCpu[on ? 0 : 1] = std::max(slowestCpu[on ? 0 : 1], cpu_ms() - cpuBegin);
    }
    // On a loaded machine the wall-clock figures also hold the time the pass thread waited for a
    // processor; the processor-time figures are the pass's own work.
    state.counters["slowest_start_ms"] = slowest[0];
    state.counters["slowest_stop_ms"] = slowest[1];
    state.counters["slowest_start_cpu_ms"] = slowestCpu[0];
    state.counters["slowest_stop_cpu_ms"] = slowestCpu[1];
    t.ravenna->SetValue(false);
    t.set.ProcessChanges();
    state.counters["items"] = static_cast<double>(t.set.Params().size());
}
// Each pass either asks for a start or for a stop.
BENCHMARK(BM_IoSectionChangesWithDiscoveryStartOrStopPending)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
