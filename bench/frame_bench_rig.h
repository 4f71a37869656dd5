#pragma once
// The set-up the frame bench entries share: the block tests' frame context (tests/support/
// frame_context.h) for frames of N = 4,096 at 48 kHz with a hop of 2,048 (42.7 ms) and a scratch
// record with its FFT work buffer; and one call's time against the hop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/scratch_record.h"
#include "platform/fft_table.h"
#include "tests/support/frame_context.h"

namespace benchrig {

constexpr int kF = 4096, kC = 2048, kRow = 4224;
constexpr float kFs = 48000.0f;
constexpr double kHop = double(kF - kC) / kFs;

struct FrameRig : testsupport::FrameContext {
    ScratchRecord scratch;
    uint8_t toggle = 0;
    FrameRig() : FrameContext(12, kFs, kC) { scratch.fft_work = alloc_fft_work_buffer(); }
    ~FrameRig() { free_fft_work_buffer(scratch.fft_work); }
};

// The rig with a stereo frame of rows: input uniform in [-1000, 1000), rows a copy of it.
struct StereoFrameRig : FrameRig {
    std::vector<float> input = std::vector<float>(2 * kRow), rows = std::vector<float>(2 * kRow);
    StereoFrameRig() {
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
        for (auto& x : input) x = d(gen);
        rows = input;
    }
};

// Runs f once per iteration; counters hop_fraction (wall time per call over the hop) and
// ms_per_call.
template <class F>
void timed(benchmark::State& state, double hop, F f) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) f();
    const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / hop;
    state.counters["ms_per_call"] = per * 1000.0;
}

}  // namespace benchrig
