// The web spectrogram record at its largest (1024 frames of 256 points): the point sums over
// the frames of the history and the byte packing, as one web worker writes it (bound: 3 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/common/spectrum_record.h"
#include "params/graph_encoders.h"
#include "params/spectrum_displays.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

void BM_SpectrogramRecord1024x256(benchmark::State& state) {
    Model model;
    auto record = std::make_unique<SpectrumRecord>();
    PSpectrum spectrum(&model, model.GetParSet()->TextPool(), 8201, record.get(), 0);
    std::vector<float> frame(SpectrumRecord::kFrameFloats);
    for (int f = 0; f < SpectrumRecord::kFrames; ++f) {
        for (int i = 0; i < SpectrumRecord::kFrameFloats - 1; ++i)
            frame[static_cast<size_t>(i)] = static_cast<float>((i * 37 + f * 11) % 1000) * 40.0f;
        const float* data[4] = {frame.data(), frame.data(), frame.data(), frame.data()};
        const float peaks[2] = {40000.0f, 40000.0f};
        record->WriteFrame(data, peaks);
    }
    spectrum.RefreshFromEngine(3, 0.0f);
    GraphWorkArea& area = graph_work_area();
    for (auto _ : state) {
        const GraphRun run = encode_spectrum_graph(area, 3, 1024, 256, spectrum);
        benchmark::DoNotOptimize(run.words);
    }
}
BENCHMARK(BM_SpectrogramRecord1024x256)->Unit(benchmark::kMillisecond);

}  // namespace
