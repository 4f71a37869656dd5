// The JACK process callback's work per period: two input ports into the rings and two output
// ports from an aligned output stream (with the cross-fade tail), at 64, 256 and 1024 frames.
// Budget: well under 5 % of the period (1.33 ms, 5.33 ms and 21.3 ms at 48 kHz).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "audio_io/devices/jack_device.h"

namespace {

void BM_JackPeriod(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    SCJackDevice d;
    d.callbackFrames.store(frames);
    d.started.old_ = true;
    d.channels[0].Init(1);
    d.channels[1].Init(1);
    if (!d.AllocateRings((1048576 + frames - 1) / frames * frames)) {
        state.SkipWithError("ring allocation failed");
        return;
    }
    d.inputPortOfChannel[0].store(0);
    d.inputPortOfChannel[1].store(1);

    OutputStream s;
    s.size = frames * 128;
    s.block = frames * 4;
    s.hasFlags = false;
    std::vector<float> left(static_cast<size_t>(s.size), 0.25f), right(static_cast<size_t>(s.size), -0.25f);
    s.buffers[0].data = left.data();
    s.buffers[1].data = right.data();
    s.valid.store(true);
    s.aligned.store(true);
    d.owners[0].Init(SCOutputDevice::CHANNEL_OWNER{0, 2, 0});
    d.owners[1].Init(SCOutputDevice::CHANNEL_OWNER{0, 2, 0});
    d.PublishOwners();
    d.PublishStream(0, &s, 0);
    d.PublishStream(1, &s, 1);
    d.outputPortOfChannel[0].store(6);
    d.outputPortOfChannel[1].store(7);

    std::vector<float> in1(static_cast<size_t>(frames), 0.1f), in2(static_cast<size_t>(frames), -0.1f);
    std::vector<float> out1(static_cast<size_t>(frames)), out2(static_cast<size_t>(frames));
    const float* ins[SCJackDevice::kInputPorts] = {in1.data(), in2.data(), nullptr, nullptr};
    float* outs[SCJackDevice::kPorts] = {};
    outs[6] = out1.data();
    outs[7] = out2.data();
    for (auto _ : state) {
        d.ProcessBuffers(frames, ins, outs);
        benchmark::DoNotOptimize(out1.data());
        benchmark::DoNotOptimize(out2.data());
    }
    state.counters["period_us"] = 1e6 * frames / 48000.0;
    state.SetItemsProcessed(state.iterations() * frames);
    // The stream's buffers belong to the vectors above.
    d.PublishStream(0, nullptr, -1);
    d.PublishStream(1, nullptr, -1);
    d.ReleaseStreams();
    s.buffers[0].data = s.buffers[1].data = nullptr;
}
BENCHMARK(BM_JackPeriod)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
