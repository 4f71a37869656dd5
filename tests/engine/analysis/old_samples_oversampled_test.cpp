// The interpolating push of the oversampling rings and the float-run copies it uses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/analysis/append_floats.h"
#include "platform/fft_table.h"
#include "engine/analysis/old_samples.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class OversampledPushTest : public ::testing::Test {
protected:
    void SetUp() override { init_fft_specs(); }
    void TearDown() override { release_fft_specs(); }
    static std::unique_ptr<OldSamples> Ring(int factor) {
        std::unique_ptr<OldSamples> r(new OldSamples(nullptr, nullptr, true));
        r->factor = factor;
        return r;
    }
    static float At(OldSamples& r, int i) {
        OldSamples::ReadGuard g(r, 0);
        return g.At(i);
    }
};

TEST_F(OversampledPushTest, FactorOneIsThePlainPush) {
    auto over = Ring(1);
    auto plain = Ring(1);
    for (int i = 0; i < 1000; ++i) {
        over->PushOversampled(static_cast<float>(i));
        plain->Push(static_cast<float>(i));
    }
    EXPECT_EQ(over->WriteIndex(), plain->WriteIndex());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(At(*over, i), static_cast<float>(i));
}

TEST_F(OversampledPushTest, WritesNothingUntil256ThenFourTimesPerNewSample) {
    auto r = Ring(4);
    const int start = r->WriteIndex();
    for (int i = 0; i < 255; ++i) r->PushOversampled(0.0f);
    EXPECT_EQ(r->WriteIndex(), start);
    r->PushOversampled(0.0f);
    EXPECT_EQ(r->WriteIndex(), start + 896);
    for (int i = 0; i < 223; ++i) r->PushOversampled(0.0f);
    EXPECT_EQ(r->WriteIndex(), start + 896);
    r->PushOversampled(0.0f);
    EXPECT_EQ(r->WriteIndex(), start + 2 * 896);
    r->SetHold(true);
    for (int i = 0; i < 224; ++i) r->PushOversampled(1.0f);
    EXPECT_EQ(r->WriteIndex(), start + 3 * 896) << "a held ring still advances";
}

TEST_F(OversampledPushTest, InterpolatesALowToneAtFourTimesTheRate) {
    auto r = Ring(4);
    // 1 kHz at 48 kHz in; out at 192 kHz, scaled by 256 / 1024 (forward unscaled, inverse 1/1024).
    const double f = 1000.0 / 48000.0;
    const int n = 256 + 224 * 20;
    for (int i = 0; i < n; ++i) r->PushOversampled(static_cast<float>(1000.0 * std::sin(2 * kPi * f * i)));
    const int written = r->WriteIndex();
    ASSERT_EQ(written, 896 * 21);
    // Ring sample j stands for input time (j / 4) after the frame that starts at 0; compare the
    // middle frames, where the crossfades have settled, with the lag the fit finds.
    double best = 1e30;
    int bestLag = 0;
    for (int lag = -8; lag <= 8; ++lag) {
        double err = 0.0;
        for (int j = 4 * 896; j < 16 * 896; ++j) {
            const double expected = 250.0 * std::sin(2 * kPi * f * (j + lag) / 4.0);
            const double d = At(*r, j) - expected;
            err += d * d;
        }
        if (err < best) {
            best = err;
            bestLag = lag;
        }
    }
    const double rms = std::sqrt(best / (12 * 896));
    EXPECT_LT(rms, 2.5) << "lag " << bestLag;  // 1 % of the interpolated amplitude
}

TEST(AppendFloats, CopiesAndAdvances) {
    alignas(16) float src[64], dst[64] = {};
    for (int i = 0; i < 64; ++i) src[i] = static_cast<float>(i);
    int pos = 4;
    append_floats_aligned(16, 8, &pos, src, dst);
    EXPECT_EQ(pos, 20);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[4 + i], 8.0f + i);
    pos = 1;
    append_floats_aligned(5, 3, &pos, src, dst);  // unaligned counts fall back
    EXPECT_EQ(pos, 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dst[1 + i], 3.0f + i);
    // Close overlap inside one buffer.
    float buf[16];
    for (int i = 0; i < 16; ++i) buf[i] = static_cast<float>(i);
    pos = 2;
    append_floats(8, 0, &pos, buf, buf);
    EXPECT_EQ(pos, 10);
}

}  // namespace
