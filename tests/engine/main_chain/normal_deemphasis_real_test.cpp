// The de-emphasised normal output of the real main chain: with the de-emphasis switch on and a
// test 50 us de-emphasis table (real gains, no phase) on every worker's first phase emphasis, the
// normal output ring holds the transmitter ring's signal through that table (numpy, whole-signal
// transform), and with the switch off the two rings are the same signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "support/float_rows.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr double kPi = 3.14159265358979323846;

// Both channels of the transmitter ring (2) and the normal ring (3), block by block.
struct Rings {
    Framework* fw = nullptr;
    std::mutex lock;
    std::vector<float> ring[2][2];  // [transmitter, normal][channel]
    static void Probe(void* self, int worker, int) {
        auto* t = static_cast<Rings*>(self);
        MainWorker& wk = t->fw->MainWorkerAt(worker);
        std::lock_guard<std::mutex> g(t->lock);
        for (int k = 0; k < 2; ++k) {
            const int hop = t->fw->RingNewFrames(2 + k);
            const float* ring = t->fw->OutputRing(2 + k);
            int p = wk.collect_positions[2 + k];
            for (int i = 0; i < hop; ++i) {
                t->ring[k][0].push_back(ring[2 * size_t(p)]);
                t->ring[k][1].push_back(ring[2 * size_t(p) + 1]);
                if (++p >= kMainRingFrames) p = 0;
            }
        }
    }
    // The test table on the worker's first phase emphasis, for this block's geometry.
    static void OnStage(void* self, int worker, int stage, int64_t) {
        if (stage != 34) return;
        auto* t = static_cast<Rings*>(self);
        Emphasis<false, true>* e = t->fw->chain.load()->workerSets[worker].phaseEmphasis[0];
        const ChainContext& m = t->fw->MainWorkerAt(worker).contexts[0];
        const int N = 1 << m.fftOrder;
        e->bin_count = N / 2 + 1;
        e->complex_response = 0;
        for (int k = 0; k <= N / 2; ++k) {
            const double w = 2.0 * kPi * k * m.sampleRate / N * 50e-6;
            e->gains[k] = float(1.0 / std::sqrt(1.0 + w * w));
        }
    }
};

// The difference (dB against the normal output) between the normal ring and the transmitter ring
// through the table, over the middle of the run, the rings' common delay found first.
double deemphasis_error_db(const Rings& r, bool deemphasised) {
    testsupport::TempDir dir;
    const std::string file = dir.file("rings.f32");
    const size_t n = std::min(r.ring[0][0].size(), r.ring[1][0].size());
    if (!testsupport::write_float_rows(file, {&r.ring[0][0], &r.ring[0][1], &r.ring[1][0], &r.ring[1][1]}, 0, n))
        return 0.0;
    const std::vector<double> v = testsupport::python_numbers(
        "import numpy as np\n"
        "x = np.fromfile('" + file + "', dtype=np.float32).astype(np.float64).reshape(2, 2, -1)\n"
        "n = x.shape[2]; fs = 48000.0\n"
        "f = np.fft.rfftfreq(n, 1 / fs)\n"
        "H = 1 / np.sqrt(1 + (2 * np.pi * f * 50e-6) ** 2) if " + std::string(deemphasised ? "True" : "False") +
        " else np.ones(len(f))\n"
        "a, b = n // 4, 3 * n // 4\n"
        "e = 0.0; s = 0.0\n"
        "for c in range(2):\n"
        "    y = np.fft.irfft(np.fft.rfft(x[0][c]) * H, n)\n"
        "    e += np.sum((x[1][c][a:b] - y[a:b]) ** 2); s += np.sum(x[1][c][a:b] ** 2)\n"
        "print(10 * np.log10(max(e, 1e-30) / max(s, 1e-30)))\n");
    return v.size() == 1 ? v[0] : 0.0;
}

TEST(NormalDeemphasisReal, NormalOutputIsTheDeemphasisedTransmitterSignal) {
    FftUser fft;
    for (uint8_t on : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(on ? "de-emphasis on" : "de-emphasis off");
        RealChain dc;
        Rings rings;
        const int n = 3 * 48000;
        std::vector<float> l = gaussian_noise(n, 31), r = gaussian_noise(n, 32), outL, outR;
        auto fw = chain_framework(dc.chain.get(), params_48k(11), 2);
        rings.fw = fw.get();
        fw->deemphasis_switch = on;
        fw->collectProbe = &Rings::Probe;
        fw->collectProbeContext = &rings;
        fw->mainStageProbe = &Rings::OnStage;
        fw->mainStageProbeContext = &rings;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        ASSERT_GT(rings.ring[1][0].size(), size_t(n / 2));
        const double err = deemphasis_error_db(rings, on != 0);
        const double other = deemphasis_error_db(rings, on == 0);
        std::printf("normal against the transmitter through the table: %.1f dB (the other reading %.1f dB)\n", err,
                    other);
        EXPECT_LT(err, -60.0);
        EXPECT_GT(other, -30.0);  // the reading tells the two cases apart
    }
}

}  // namespace
