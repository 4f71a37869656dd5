// Phase, emphasis and calibration blocks at 48 kHz, stereo, N = 4,096 (hop 2,048 = 42.7 ms):
// a phase-equalizer build (two 16,384-point transforms and 8,193 sines and cosines), the phase
// equalizer's frame with its longest kernel, the spectral phase rotator's frame, the emphasis
// design's steady state on a stereo spectrum (no redesign) and a full design, and the calibration
// correction of one channel block. Counter hop_fraction: time per call over the hop's duration.
// Also the low-latency rotator's frame (its FIR and magnitude correction).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "frame_bench_rig.h"
#include "dsp/calibrate/calibrate.h"
#include "dsp/common/work_context.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/phase/phase_equalizer.h"
#include "dsp/phase/phase_rotation.h"

namespace {

using namespace benchrig;
using Rig = StereoFrameRig;

// A two-level delay curve (0 and 20 ms): the window runs to its 12,287-tap limit.
void two_level(PhaseEqualizerSettings& s) {
    float points[peq_data::kValues];
    for (int k = 0; k < peq_data::kValues; ++k) points[k] = k < 100 ? 0.0f : 20.0f;
    peq_write_curve(&s.peq, points);
}

void BM_PhaseEqualizerBuild(benchmark::State& state) {
    Rig r;
    std::unique_ptr<PhaseEqualizerSettings> s(new PhaseEqualizerSettings());
    two_level(*s);
    std::unique_ptr<PhaseEqualizer> eq(new PhaseEqualizer(s.get()));
    eq->Process(&r.scratch, &r.context, r.rows.data(), 2, &r.toggle);
    timed(state, kHop, [&] {
        eq->Build();
        benchmark::DoNotOptimize(eq->fir->taps);
    });
    state.counters["taps"] = eq->tap_count;
}
BENCHMARK(BM_PhaseEqualizerBuild)->Unit(benchmark::kMillisecond);

void BM_PhaseEqualizerFrame(benchmark::State& state) {
    Rig r;
    std::unique_ptr<PhaseEqualizerSettings> s(new PhaseEqualizerSettings());
    two_level(*s);
    std::unique_ptr<PhaseEqualizer> eq(new PhaseEqualizer(s.get()));
    eq->Process(&r.scratch, &r.context, r.rows.data(), 2, &r.toggle);
    timed(state, kHop, [&] {
        std::memcpy(r.rows.data(), r.input.data(), sizeof(float) * r.rows.size());
        eq->Process(&r.scratch, &r.context, r.rows.data(), 2, &r.toggle);
        benchmark::DoNotOptimize(r.rows.data());
    });
    state.counters["taps"] = eq->tap_count;
}
BENCHMARK(BM_PhaseEqualizerFrame)->Unit(benchmark::kMillisecond);

void BM_PhaseRotationProcessSpectrum(benchmark::State& state) {
    Rig r;
    std::unique_ptr<PhaseRotationSettings> s(new PhaseRotationSettings());
    std::unique_ptr<PhaseRotation> rot(new PhaseRotation(s.get()));
    rot->sample_rate = kFs;
    rot->SetFftOrder(12);
    timed(state, kHop, [&] {
        std::memcpy(r.rows.data(), r.input.data(), sizeof(float) * r.rows.size());
        rot->UpdateResponse();
        rot->ProcessSpectrum(&r.scratch, r.rows.data(), 2, &r.toggle);
        benchmark::DoNotOptimize(r.rows.data());
    });
}
BENCHMARK(BM_PhaseRotationProcessSpectrum)->Unit(benchmark::kMicrosecond);

// The low-latency rotator's frame at its default look-ahead and look-back (32 + 128 taps): the
// FIR over the frame and the magnitude correction's two transforms per channel (no rebuild).
void BM_PhaseRotationIIRFrame(benchmark::State& state) {
    Rig r;
    std::unique_ptr<PhaseRotationSettings> s(new PhaseRotationSettings());
    std::unique_ptr<PhaseRotation> rot(new PhaseRotation(s.get()));
    std::unique_ptr<PhaseRotationIIRSettings> lr(new PhaseRotationIIRSettings());
    std::unique_ptr<PhaseRotationIIR> block(new PhaseRotationIIR(lr.get()));
    block->Process(&r.scratch, &r.context, r.rows.data(), 2, rot.get(), &r.toggle);  // the build
    timed(state, kHop, [&] {
        std::memcpy(r.rows.data(), r.input.data(), sizeof(float) * r.rows.size());
        block->Process(&r.scratch, &r.context, r.rows.data(), 2, rot.get(), &r.toggle);
        benchmark::DoNotOptimize(r.rows.data());
    });
    state.counters["builds"] = double(block->builds);
}
BENCHMARK(BM_PhaseRotationIIRFrame)->Unit(benchmark::kMicrosecond);

void BM_EmphasisRunSteady(benchmark::State& state) {
    Rig r;
    std::unique_ptr<Emphasis<false, false>> e(new Emphasis<false, false>(true, nullptr));
    e->AttachScratch(nullptr, r.scratch.fft_work);
    e->sample_rate = kFs;
    e->SetFftOrder(12);
    std::vector<float> spectrum(2 * kF + 4, 1.0f);
    timed(state, kHop, [&] {
        e->Run(spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    });
}
BENCHMARK(BM_EmphasisRunSteady)->Unit(benchmark::kMicrosecond);

// A full design every call (a changed input), with the complex response.
void BM_EmphasisDesign(benchmark::State& state) {
    Rig r;
    std::unique_ptr<Emphasis<false, true>> e(new Emphasis<false, true>(true, nullptr));
    e->AttachScratch(nullptr, r.scratch.fft_work);
    e->SetFftOrder(12);
    e->analog_phase = 1;
    float rate = kFs;
    timed(state, kHop, [&] {
        rate = rate == kFs ? kFs + 1.0f : kFs;
        e->sample_rate = rate;
        e->Process(nullptr);
        benchmark::DoNotOptimize(e->response);
    });
}
BENCHMARK(BM_EmphasisDesign)->Unit(benchmark::kMicrosecond);

void BM_CalibrateApplyCorrection(benchmark::State& state) {
    Rig r;
    WorkContext work;
    work.pairs[0].buffer = static_cast<float*>(r.scratch.fft_work);
    std::unique_ptr<FmCalibrationSettings> s(new FmCalibrationSettings());
    std::unique_ptr<Calibrate> cal(new Calibrate(&work, nullptr));
    cal->settings = s.get();
    std::vector<float> out(kF + 2);
    timed(state, kHop, [&] {
        cal->ApplyCorrection(12, r.input.data(), out.data(), kFs);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_CalibrateApplyCorrection)->Unit(benchmark::kMicrosecond);

}  // namespace
