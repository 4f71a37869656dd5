// The audio path into the engine: the per-block entry per sample format (ns per sample), the
// per-sample engine entry at 192 kHz (ns per stereo frame) and the MPX stereo decoder (ns per
// MPX sample). The engine's main framework is the pass-through join of this build.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/mpx_decoder.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"

namespace {

// Fixture for the two benchmarks that need an engine. Construction order matters: the working
// directory and HOME are set first, then CPU detection and the FFT tables, and only then is the
// engine built.
struct EngineSetup {
    EngineSetup() {
        char tmpl[] = "/tmp/orlavex_bench_XXXXXX";
        // mkdtemp fills in the X characters of tmpl in place, so tmpl holds the real path on
        // success. If it fails, /tmp is used, and if chdir fails, HOME becomes the current
        // directory.
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        if (chdir(folder.c_str()) != 0) folder = ".";
        setenv("HOME", folder.c_str(), 1);
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(nullptr, nullptr));
    }
    ~EngineSetup() {
        // Members are destroyed only after this body ends, so the explicit reset makes the engine
        // go before the FFT tables are released.
        engine.reset();
        release_fft_specs();
    }
    std::string folder;
    std::unique_ptr<Common> engine;
};

void BM_ModifySamples(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    EngineSetup setup;
    // Declared after setup, so it is destroyed first, while the attached engine still exists.
    Orlavex app(-1);
    app.AttachEngine(setup.engine.get());
    const int frames = 1024, channels = 2;
    // Four bytes per sample fit the widest format; at 8 bits only the first 2,048 of the 8,192
    // bytes hold the block.
    std::vector<uint8_t> in(static_cast<size_t>(frames) * channels * 4, 0), out(in.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 37);
    // Arbitrary bytes read as floats could be NaN or huge, so the 32-bit case gets a sine of
    // amplitude 1,000 instead.
    if (bits == 32) {
        auto* f = reinterpret_cast<float*>(in.data());
        for (int i = 0; i < frames * channels; ++i) f[i] = 1000.0f * std::sin(0.01f * i);
    }
    for (auto _ : state) {
        app.Modify_samples(0, reinterpret_cast<const float*>(in.data()), nullptr, frames, bits, channels, 48000,
                           out.data(), 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    // The inverted rate divides elapsed time by iterations times 2,048 samples, giving seconds per
    // sample.
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames * channels,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModifySamples)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_SampleEntry192k(benchmark::State& state) {
    EngineSetup setup;
    Common* e = setup.engine.get();
    e->channelCount = 2;
    float frame[2] = {0.0f, 0.0f};
    int64_t n = 0;
    // The one left call with the flag true stays outside the timed loop; the loop passes false
    // throughout.
    e->StepSampleLeft(&frame[0], true, 192000.0f, 0.0f);
    e->StepSampleRight(&frame[1], false, 192000.0f, 0.0f);
    for (auto _ : state) {
        // A ramp from 0 to 1,023 that repeats, with the right channel negated: n = 1,025 gives 1
        // and -1.
        frame[0] = static_cast<float>(n & 1023);
        frame[1] = -frame[0];
        e->StepSampleLeft(&frame[0], false, 192000.0f, 0.0f);
        e->StepSampleRight(&frame[1], false, 192000.0f, 0.0f);
        benchmark::DoNotOptimize(frame);
        ++n;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SampleEntry192k);

void BM_MpxDecoder(benchmark::State& state) {
    init_fft_specs();
    MpxDecoder decoders[2];
    void* work = create_mpx_decoders(decoders);
    decoders[0].SetRate(192000.0f);
    // Cycles per sample of a 19 kHz tone, about 0.099.
    const float inc = 19000.0f / 192000.0f;
    int64_t n = 0;
    for (auto _ : state) {
        float l = 0.0f, r = 0.0f;
        // The factor is 2 pi / 192, so the input is a 1 kHz sine at 192 kHz; the modulo keeps the
        // angle small and float precision steady however long the run.
        const float x = 3000.0f * std::sin(static_cast<float>(n % 192) * 0.0327249f);
        decoders[0].Decode(x, inc, 0, 0.0f, &l, &r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
        ++n;
    }
    free_mpx_decoders(decoders, work);
    release_fft_specs();
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MpxDecoder);

}  // namespace
