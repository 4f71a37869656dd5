// The hard limiter in multiplex mode with the engine's multiplex block: one curve for both
// channels, the recombined composite held at the 16-times rate, the extra signal scaled once.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/hard_limit.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "engine/multiplex/mpx.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/frame_context.h"

namespace {

constexpr int kStride = 4224;
constexpr int kOrder = 10;
constexpr int kN = 1 << kOrder;
constexpr float kRate = 48000.0f;

struct MultiplexRig : testsupport::FrameContext {
    std::unique_ptr<OutputFilter> up{new OutputFilter(-(kOrder + 4), 0, 1, nullptr, false)};
    int record = 0;
    std::unique_ptr<HardLimit> h{new HardLimit(&record)};
    int words[4] = {};
    std::unique_ptr<Mpx> mpx{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
    std::vector<float> arena = std::vector<float>(1 << 18, 0.0f);

    MultiplexRig() : FrameContext(kOrder, kRate) {
        // Plain double sideband at 4 x 48 kHz, no pilot (the additive part is not the
        // limiter's to scale), a 38 kHz subcarrier.
        mpx->SetFftOrder(kOrder + 2);
        mpx->rate = 4.0f * kRate;
        for (int i = 0; i < 4 * kN; ++i) {
            const double t = 2.0 * M_PI * 38000.0 * i / (4.0 * kRate);
            mpx->carrier_full[i] = mpx->carrier_half[i] = float(std::sin(t));
            mpx->quadrature_full[i] = mpx->quadrature_half[i] = float(std::cos(t));
            mpx->add_full[i] = mpx->add_half[i] = 0.0f;
        }
    }
    // Loud programme: a different tone mix on each channel (real levels up to about 1.6 x full
    // scale on the composite), windowed as the chain hands it over.
    std::vector<float> Frame(bool same) const {
        std::vector<float> f(2 * kStride, 0.0f);
        std::mt19937 gen(7);
        std::normal_distribution<float> d(0.0f, 2000.0f);
        for (int j = 0; j < kN; ++j) {
            const double t = 2.0 * M_PI * j / kRate;
            const float l = float(30000.0 * std::sin(1000.0 * t) + 9000.0 * std::sin(7300.0 * t + 0.4)) + d(gen);
            const float r = same ? l : float(26000.0 * std::sin(1500.0 * t + 1.0)) + d(gen);
            f[j] = l / windows->reciprocal[j];
            f[kStride + j] = r / windows->reciprocal[j];
        }
        return f;
    }
    // The real composite of a frame at 16 times the rate (levels restored).
    std::vector<double> Composite(const std::vector<float>& f) {
        std::vector<float> a(16 * kN + 8), b(4 * kN + 8);
        up->UpsampleByFft(nullptr, f.data(), kOrder, a.data(), kOrder + 2, 0);
        up->UpsampleByFft(nullptr, f.data() + kStride, kOrder, b.data(), kOrder + 2, 0);
        mpx->CombineFrame(3, a.data(), b.data(), kN, false);
        up->UpsampleByFft(nullptr, a.data(), kOrder + 2, a.data(), kOrder + 4, 0);
        std::vector<double> c(16 * kN);
        for (int i = 0; i < 16 * kN; ++i) c[i] = 16.0 * a[i] * windows->reciprocal[i / 16];
        return c;
    }
    void Run(std::vector<float>& f, uint8_t& dir, int count = 2) {
        h->Process(arena.data(), &context, f.data(), up.get(), count, true, mpx.get(), &dir);
    }
};

double middle_peak(const std::vector<double>& c) {
    double p = 0.0;
    for (size_t i = c.size() / 4; i < 3 * c.size() / 4; ++i) p = std::max(p, std::fabs(c[i]));
    return p;
}

TEST(HardLimitMultiplex, OneCurveForBothChannelsAndTheCompositeHeld) {
    MultiplexRig rig;
    auto f = rig.Frame(false);
    const auto before = f;
    const double e = std::exp(-0.00070024206 * std::sqrt(3.0));
    ASSERT_GT(middle_peak(rig.Composite(before)), 1.2 * 65536.0);  // the frame is over-modulated
    uint8_t dir = 0;
    rig.Run(f, dir);
    EXPECT_EQ(dir, 1);  // multiplex mode flips the order byte
    for (int j = 0; j < kN; ++j) {
        if (std::fabs(before[j]) < 1.0f || std::fabs(before[kStride + j]) < 1.0f) continue;
        const float g0 = f[j] / before[j], g1 = f[kStride + j] / before[kStride + j];
        ASSERT_NEAR(g0, g1, 1e-5f) << j;
        ASSERT_LE(g0, 1.0f + 1e-6f);
    }
    EXPECT_LE(middle_peak(rig.Composite(f)), e * 65536.0 * std::pow(10.0, 0.2 / 20.0));
}

TEST(HardLimitMultiplex, OneChannelIsTheCompositeOfTwoEqualChannels) {
    MultiplexRig one, two;
    auto a = one.Frame(true), b = two.Frame(true);
    uint8_t d1 = 0, d2 = 0;
    one.Run(a, d1, 1);
    two.Run(b, d2, 2);
    for (int j = 0; j < kN; ++j) ASSERT_EQ(a[j], b[j]) << j;
}

// The extra signal follows the frame's curve once (interpolated between samples); scaling it per
// channel would give it the square of the gain.
TEST(HardLimitMultiplex, ExtraSignalIsScaledOncePerFrame) {
    MultiplexRig rig;
    rig.h->use_extra = 1;
    rig.mpx->extra_enabled = 1;
    for (int i = 0; i < 4 * kN; ++i) rig.mpx->extra_signal[i] = 100.0f;
    auto f = rig.Frame(false);
    const auto before = f;
    uint8_t dir = 1;
    rig.Run(f, dir);
    ASSERT_TRUE(rig.mpx->ExtraUsed());
    int reduced = 0;
    for (int j = 0; j + 1 < kN; ++j) {
        if (std::fabs(before[j]) < 1.0f || std::fabs(before[j + 1]) < 1.0f) continue;
        const float g = f[j] / before[j], g1 = f[j + 1] / before[j + 1];
        ASSERT_NEAR(rig.mpx->extra_signal[4 * j], 100.0f * g, 2e-3f) << j;
        ASSERT_NEAR(rig.mpx->extra_signal[4 * j + 2], 100.0f * 0.5f * (g + g1), 2e-3f) << j;
        if (g < 0.9f) ++reduced;
    }
    EXPECT_GT(reduced, 10);
}

}  // namespace
