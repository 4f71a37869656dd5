// One exchange pass of 2048 frames from an input device into the application's queue, with and
// without a rate follower on the input.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/orlavex_app.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/routes/sound_card_manager.h"

namespace {

// A device without hardware: starting and stopping just succeed, and captured sound arrives only
// when the benchmark calls WriteCapture. id_ ties it to a request, as UpdateDeviceId publishes it
// and the factory compares it with the requested index.
class BenchDevice : public SCDuplexDevice {
public:
    explicit BenchDevice(int id) : id_(id) { callbackFrames = 256; }
    const char* GetName() override { return "Bench device"; }
    bool HasError() override { return statusText[0] != '\0'; }
    void UpdateDeviceId() override { deviceId = id_; }
    bool Open() override {
        // Set by hand, as no driver runs here. Opening then succeeds only if the rings can be
        // allocated; 16,384 frames hold eight passes of 2,048.
        SCOutputDevice::serviced = true;
        return AllocateRings(16384);
    }
    bool Start() override { return true; }
    bool Stop() override { return true; }
    void GetTiming(int rate, OutputStream& s, float latency, float extra) override {
        // The base fills in the timing first, so that the fixed block of 256 and size of 256 * 32
        // = 8,192 set after it stand.
        SCOutputDevice::GetTiming(rate, s, latency, extra);
        s.block = 256;
        s.size = 256 * 32;
    }
    int id_;
};

class BenchFactory : public ScDeviceFactory {
public:
    bool MatchesPortAudio(SCDeviceBase* d, const PortAudioArgs& pa) override {
        // A device of another class casts to null and counts as no match.
        auto* b = dynamic_cast<BenchDevice*>(d);
        return b && b->id_ == pa.paDeviceIndex;
    }
    SCDeviceBase* CreatePortAudio(const PortAudioArgs& pa) override { return new BenchDevice(pa.paDeviceIndex); }
};

// Brings up a route through the process-wide manager, primes it, times the exchange and takes
// everything down again, so that the next benchmark can set up its own.
void exchange_pass(benchmark::State& state, bool follower) {
    BenchFactory factory;
    EngineAudioIo engine;
    io_reset_state(&engine.io);
    engine.sampleRate = 48000;
    // This request and the one at index 4 both name device 5, so MatchesPortAudio accepts the same
    // BenchDevice for either.
    engine.io.requested[2].deviceIndex = 5;
    engine.io.requested[2].sampleRate = 48000;
    engine.io.requested[4].deviceIndex = 5;
    engine.io.requested[4].sampleRate = 48000;
    engine.io.requestedEnabled[4] = true;
    engine.followers[0].mode = follower ? 1 : 2;
    Orlavex app(&engine);
    SoundCardManager& m = SoundCardManager::Instance();
    m.SetFactory(&factory);
    m.Start(false);
    app.Start(0, nullptr);
    m.SetupInstance(&app, 0, nullptr);
    m.ProcessActiveInstance();
    m.OverseerPass();
    auto* dev = dynamic_cast<BenchDevice*>(m.Device(m.Route(0)->Subtarget(0, 0)->deviceIndex.new_));
    std::vector<float> input(2 * 2048);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    // Up to 12 rounds of 64 frames, 768 in all, alternate with the manager's passes to let the
    // slot become ready before timing starts. If the lookup gave null, the loop is skipped and the
    // benchmark reports an error below.
    for (int i = 0; i < 12 && dev; ++i) {
        dev->WriteCapture(input.data(), 64, 2);
        m.OverseerPass();
        m.ProcessActiveInstance();
    }
    if (!dev || !m.Route(0)->slots[0].ready.load()) {
        state.SkipWithError("route did not become ready");
    } else {
        for (auto _ : state) {
            state.PauseTiming();
            // Waits, untimed, for the application to finish the previous pass before new input is
            // written, so only ProcessActiveInstance is measured.
            app.WaitForProcessing();
            dev->WriteCapture(input.data(), 2048, 2);
            state.ResumeTiming();
            m.ProcessActiveInstance();
        }
        state.SetItemsProcessed(state.iterations() * 2048);
        // Read from the device's link rather than from the argument, so the counter shows whether
        // rate following really was on.
        state.counters["follower"] = dev->Link(0, 0, 0).rateFollow.load() ? 1 : 0;
    }
    InstanceAudioRoute* r = m.Route(0);
    // Also runs when the route never became ready. The stop request is stored first, so that the
    // two passes after it can act on it.
    r->state.store(InstanceRouteState::StopRequested);
    m.ProcessActiveInstance();
    m.OverseerPass();
    app.StopWorker();
    m.Shutdown();
    // The manager outlives this function but factory is a local, so its pointer must be withdrawn
    // before returning.
    m.SetFactory(nullptr);
}

void BM_ExchangePass2048(benchmark::State& state) { exchange_pass(state, false); }
void BM_ExchangePass2048Follower(benchmark::State& state) { exchange_pass(state, true); }

}  // namespace

BENCHMARK(BM_ExchangePass2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangePass2048Follower)->Unit(benchmark::kMicrosecond);
