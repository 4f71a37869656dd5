// The stereo clipper's RF-mask limiter with the engine's multiplex block and RF analyser: a
// composite inside the mask passes bit for bit, an over-modulated one comes out with less excess
// (numpy reference of its FM bins), the gain's slope and tail, the reference level's scale,
// runaway samples, and the analyser's table rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "dsp/clipper/stereo_clipper.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "engine/multiplex/mpx.h"
#include "engine/analysis/rf.h"
#include "platform/fft_table.h"
#include "support/fm_mask_excess.h"
#include "support/test_support.h"
#include "support/frame_context.h"

namespace {

constexpr int kStride = 4224;
constexpr float kRate = 48000.0f;

struct TirvaneRig : testsupport::FrameContext {
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 41)};
    std::unique_ptr<Rf> rf{new Rf(nullptr)};
    int words[4] = {};
    std::unique_ptr<Mpx> mpx{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};

    explicit TirvaneRig(int o = 10) : FrameContext(o, kRate) {
        e->mask = rf.get();
        mpx->SetFftOrder(order + 2);
        mpx->rate = 4.0f * kRate;
        for (int i = 0; i < 4 * N; ++i) {
            const double t = 2.0 * M_PI * 38000.0 * i / (4.0 * kRate);
            mpx->carrier_full[i] = float(std::sin(t));
            mpx->quadrature_full[i] = float(std::cos(t));
            mpx->add_full[i] = 0.0f;
        }
    }
    void Run(std::vector<float>& f) { e->Analyze(&context, nullptr, nullptr, nullptr, f.data(), mpx.get(), false); }
};

// Both channels: a tone pair (and noise) at the block rate from sample `start` on, multiplied by
// the chain's frame window as the chain hands frames over.
std::vector<float> frame(const ChainWindows* w, int N, double f0, double a0, double f1, double a1, float noise,
                         uint32_t seed, long start = 0, double phase1 = 0.5) {
    std::vector<float> v(2 * kStride, 0.0f);
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0.0f, 1.0f);
    for (int j = 0; j < N; ++j) {
        const double t = 2.0 * M_PI * double(start + j) / kRate;
        v[j] = (float(a0 * std::sin(f0 * t) + a1 * std::sin(f1 * t)) + noise * d(gen)) * w->window[j];
        v[kStride + j] = (float(a0 * std::sin(f0 * t + phase1) - a1 * std::sin(f1 * t)) + noise * d(gen)) * w->window[j];
    }
    return v;
}

// Over-modulation: a strong 15 kHz tone, nearly opposite on the two channels, and loud white
// noise (its upper half reaching far past the audio band's usual level).
std::vector<float> over(const TirvaneRig& rig, uint32_t seed = 3) {
    return frame(rig.windows, rig.N, 15000.0, 40000.0, 0.0, 0.0, 20000.0f, seed, 0, 2.5);
}

TEST(Tirvane, CompositeInsideTheMaskPassesBitForBit) {
    TirvaneRig rig;
    // 1 kHz on both channels at 50 % deviation (composite 32,768), three frames in a row.
    for (int k = 0; k < 3; ++k) {
        auto f = frame(rig.windows, rig.N, 1000.0, 16384.0, 0.0, 0.0, 0.0f, 1, long(k) * rig.context.hop);
        const auto before = f;
        rig.Run(f);
        ASSERT_EQ(f, before) << k;
    }
}

// The largest mask excess (amplitude over the allowed level) of the FM bins of a frame's
// composite over the analysis windows in the frame's middle half, from numpy: the channels
// interpolated fourfold, combined with the 38 kHz subcarrier, interpolated fourfold again,
// modulated at 75 kHz per 65,536 and cut into Gaussian 256-point transforms every 8 samples. Prints
// the largest excess of each frame, then the number of windows inside the mask in the first that
// are outside it in the second.
std::vector<double> fm_excess(const std::vector<float>& a, const std::vector<float>& b, int N) {
    std::ostringstream py;
    py.precision(9);
    py << fmmask::excess_program(N, kRate);
    for (const auto* f : {&a, &b}) {
        for (int c = 0; c < 2; ++c) {
            py << (f == &a ? "a" : "b") << c << "=np.array([";
            for (int j = 0; j < N; ++j) py << (*f)[size_t(c * kStride + j)] << ",";
            py << "])\n";
        }
    }
    py << "ea=excess(a0,a1)\neb=excess(b0,b1)\nprint(ea.max())\nprint(eb.max())\n"
          "print(np.sum((ea<=1)&(eb>1.02)))\n";
    return testsupport::python_numbers(py.str());
}

TEST(Tirvane, OverModulationComesOutWithLessExcess) {
    TirvaneRig rig;
    auto f = over(rig);
    const auto before = f;
    rig.Run(f);
    const std::vector<double> r = fm_excess(before, f, rig.N);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_GT(r[0], 1.5);           // the input is well outside the mask
    EXPECT_LT(r[1], 0.8 * r[0]);    // the output has less excess
    EXPECT_EQ(r[2], 0.0);           // windows inside the mask stay inside
}

TEST(Tirvane, GainMovesSlowlyAndTheTailTakesTheLastGain) {
    TirvaneRig rig;
    auto f = over(rig);
    const auto before = f;
    rig.Run(f);
    const int n = rig.N - 48;
    const float* p = rig.e->gain_curve;
    float highest = 1.0f;
    for (int k = 0; k < n; ++k) {
        ASSERT_GE(p[k], 1.0f);
        // 0.00005 per sample, with the float rounding of values near 2.
        if (k > 0) {
            ASSERT_LE(std::fabs(p[k] - p[k - 1]), 0.00005f + 5e-7f) << k;
        }
        highest = std::max(highest, p[k]);
    }
    EXPECT_GT(highest, 1.01f);  // the frame was reduced
    for (int k = n; k < rig.N; ++k) {
        const float expo = std::min(1.0f / (rig.windows->analysis[k] * rig.windows->inverse[k]), 50.0f);
        const float d = std::pow(p[n - 1], expo);
        ASSERT_NEAR(before[k] / d, f[k], 1e-3f * std::fabs(before[k]) + 1e-3f) << k;
    }
}

// Raising the reference level by 6.02 dB halves every excess amplitude.
TEST(Tirvane, ReferenceLevelScalesTheExcess) {
    TirvaneRig a, b;
    b.e->mask_reference = 6.02f;
    auto fa = over(a), fb = over(b);
    a.Run(fa);
    b.Run(fb);
    int compared = 0;
    for (int k = 0; k < a.N - 48; ++k) {
        if (a.e->spread[k] < 2.5f) continue;
        EXPECT_NEAR(b.e->spread[k] / a.e->spread[k], 0.5f, 0.005f) << k;
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

// Runaway samples (far beyond any deviation) and frames of 48 samples or fewer.
TEST(Tirvane, RunawayFramesAndShortFrames) {
    {
        TirvaneRig rig;
        auto f = frame(rig.windows, rig.N, 3000.0, 4e11, 0.0, 0.0, 0.0f, 2);
        rig.Run(f);
        for (int k = 0; k < rig.N; ++k) ASSERT_TRUE(std::isfinite(f[k]) && std::isfinite(rig.e->gain_curve[std::min(k, rig.N - 49)]));
    }
    {
        TirvaneRig rig(5);
        auto f = frame(rig.windows, rig.N, 15000.0, 60000.0, 0.0, 0.0, 20000.0f, 4);
        const auto before = f;
        rig.Run(f);
        EXPECT_EQ(f, before);
    }
}

// The spread array holds a block sample per entry for frames of up to 4,096 samples: a larger
// frame is left as it is (and nothing past the engine's buffers is touched).
TEST(Tirvane, FramesAbove4096SamplesAreLeftAsTheyAre) {
    TirvaneRig rig(13);
    std::vector<float> f(size_t(kStride + rig.N));
    std::mt19937 gen(8);
    std::normal_distribution<float> d(0.0f, 40000.0f);
    for (float& v : f) v = d(gen);
    const auto before = f;
    rig.Run(f);
    EXPECT_EQ(f, before);
}

TEST(Tirvane, MaskTablesAreRebuiltOnlyWhenTheirKeyChanges) {
    std::unique_ptr<Rf> rf{new Rf(nullptr)};
    const float* w = rf->MaskWindow();
    const float* W = rf->MaskWeights();
    rf->PrepareMask(192000.0f, 10, 40.0f, 0.0f);
    const int first = rf->tableBuilds;
    rf->PrepareMask(192000.0f, 10, 40.0f, 0.0f);
    EXPECT_EQ(rf->tableBuilds, first);
    rf->PrepareMask(176400.0f, 10, 40.0f, 0.0f);
    rf->PrepareMask(176400.0f, 10, 30.0f, -1.0f);
    rf->PrepareMask(176400.0f, 11, 30.0f, -1.0f);
    EXPECT_EQ(rf->tableBuilds, first + 3);
    EXPECT_EQ(rf->MaskWindow(), w);  // in the analyser's own arrays
    EXPECT_EQ(rf->MaskWeights(), W);
    // At 48 kHz (K = 192 kHz, bins 3 kHz apart) the checked bins are 36 to 56 away from the carrier.
    rf->PrepareMask(192000.0f, 10, 40.0f, 0.0f);
    const int32_t* r = rf->MaskRanges();
    EXPECT_LE(r[0], 64 - 56);
    EXPECT_GE(r[1], 64 - 36 + 1);
    // With the outer segment's level below 15 dB, 153 to 168 kHz (51 to 56 bins away) is not
    // checked.
    for (float outer : {40.0f, 14.5f}) {
        SCOPED_TRACE(outer);
        rf->PrepareMask(192000.0f, 10, outer, 0.0f);
        const int last = outer >= 15.0f ? 56 : 50;
        for (int j = 0; j < 128; ++j) {
            const int away = std::abs(j - 64);
            if (away >= 36 && away <= last) {
                EXPECT_GT(W[j], 1e-7f) << j;
            } else {
                EXPECT_LT(W[j], 1e-7f) << j;
            }
        }
    }
}

}  // namespace
