#pragma once
// What the real-path tests of the low-latency chain share: an engine with framework A and chain A
// (order 7 unless given, the given number of worker threads), and a run of stereo frames through
// Common::ProcessLowLatency with a microphone noise on the second input. The switches the restart
// took can be changed before the first block is handed over; input(i, c, x) may replace sample x
// of frame i, channel c.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/low_latency/low_latency_stages.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace testsupport {

struct LowLatencyRealOutput {
    std::vector<float> l, r, inL, inR, mic, mic2;
};

class LowLatencyRealTest : public ::testing::Test {
protected:
    using Output = LowLatencyRealOutput;
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
    }
    void TearDown() override {
        engine.reset();
        cd.reset();
        release_fft_specs();
    }
    void Build(int threads, int order = 7) {
        engine.reset(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(engine, nullptr);
        engine->planSettings.cpuThreadsLqll = threads;
        engine->planSettings.blockSizeLqll = order;
        engine->planSettings.quality2Lqll = 1;
        engine->CreateLowLatencyEngine();
        ASSERT_NE(engine->frameworkA, nullptr);
        ASSERT_NE(engine->settings, nullptr);
    }
    template <class F, class G>
    Output Run(int n, F tweak, G input) {
        Output o;
        srand(7);
        for (int i = 0; i < n; ++i) {
            const float a = input(i, 0, float(rand() % 20001 - 10000));
            const float b = input(i, 1, float(rand() % 20001 - 10000));
            const float m = float(rand() % 20001 - 10000), m2 = float(rand() % 20001 - 10000);
            engine->ProcessLowLatency(i == 0, a, m, 48000.0f, 48000.0f);
            if (i == 0) tweak(engine->frameworkA->lowLatencySwitches);
            engine->ProcessLowLatency(false, b, m2, 48000.0f, 48000.0f);
            o.inL.push_back(a), o.inR.push_back(b), o.mic.push_back(m), o.mic2.push_back(m2);
            o.l.push_back(engine->exchange->v[SampleExchange::kLowLatency]);
            o.r.push_back(engine->exchange->v[SampleExchange::kLowLatency + 1]);
        }
        return o;
    }
    template <class F>
    Output Run(int n, F tweak) {
        return Run(n, tweak, [](int, int, float x) { return x; });
    }
    // Stops the chain's workers (joined): what they wrote into the blocks may be read after this.
    void StopWorkers() { engine->frameworkA->StopLowLatency(); }
    // The delay of the path: the lag at which the output best matches the input.
    static int Lag(const std::vector<float>& out, const std::vector<float>& in, int maxLag) {
        int best = 0;
        double top = -1.0;
        for (int lag = 0; lag <= maxLag; ++lag) {
            double s = 0.0;
            for (size_t i = size_t(lag) + 1000; i < out.size(); ++i) s += double(out[i]) * in[i - size_t(lag)];
            if (s > top) top = s, best = lag;
        }
        return best;
    }
public:
    // The RMS level from frame `from` on.
    static double Rms(const std::vector<float>& v, size_t from) {
        double s = 0.0;
        for (size_t i = from; i < v.size(); ++i) s += double(v[i]) * v[i];
        return std::sqrt(s / double(v.size() - from));
    }

protected:
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Common> engine;
};

}  // namespace testsupport
