// RF spectrum analysis: display tables, emission mask and FM spectra against Bessel functions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/fft_table.h"
#include "engine/analysis/rf.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class RfTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        rf.reset(new Rf(nullptr));
        rf->sampleRate = 192000.0f;
    }
    void TearDown() override {
        rf.reset();
        release_fft_specs();
    }
    // Feeds a tone of amplitude a (full scale 32768) and frequency f for count samples.
    void FeedTone(double a, double f, int count) {
        for (int i = 0; i < count; ++i) rf->AddSample(static_cast<float>(a * std::sin(2 * kPi * f * (i + fed) / 192000.0)));
        fed += count;
    }
    // Curve B at the display point `offset` steps of 1.25 kHz from the carrier.
    float At(int offset) const { return rf->CurveB(Rf::kFirstPoint + Rf::kCentrePoint + offset); }

    std::unique_ptr<Rf> rf;
    long fed = 0;
};

TEST_F(RfTest, ConstructionAndFramePlan) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rf.get()) % 64, 0u);
    EXPECT_EQ(rf->n, 4096);
    EXPECT_EQ(rf->hopLength, 3072);
    EXPECT_EQ(rf->interpolatedLength, 16384);
    EXPECT_EQ(rf->frame_ready, 1);
    EXPECT_EQ(rf->tablesValid, -1);
    EXPECT_EQ(rf->clipperValue, -1.0f);
    EXPECT_EQ(rf->upperMaskLevel, 40.0f);
    EXPECT_EQ(rf->maskTable[5], 1.0f);
    EXPECT_NEAR(rf->sineTable[1024], 1.0f, 1e-7);
    // The first spectrum comes after 3072 samples.
    for (int i = 0; i < 3071; ++i) rf->AddSample(0.0f);
    EXPECT_EQ(rf->Spectra(), 0);
    rf->AddSample(0.0f);
    EXPECT_EQ(rf->Spectra(), 1);
    set_fft_frame_order(rf.get(), 20);
    EXPECT_EQ(rf->order, 14);
    EXPECT_EQ(rf->interpolatedLength, 65536);
}

TEST_F(RfTest, DisplayPointsAndMaskAt192k) {
    FeedTone(0.0, 0.0, 3072);
    ASSERT_EQ(rf->tablesValid, 256);
    EXPECT_EQ(rf->binIndex[122], 64);
    EXPECT_NEAR(rf->binFraction[122], 0.0f, 1e-6);
    EXPECT_EQ(rf->binIndex[0], 13);
    EXPECT_NEAR(rf->binFraction[0], 0.16667f, 1e-4);  // 64 - 122 x 1250 / 3000 = 13.1667
    EXPECT_LE(rf->binIndex[244], 254);
    // Attenuation against distance from the carrier.
    struct Case {
        float hz, db;
    } cases[] = {{0, -100},         {74000, -100},       {107000, -100},   {107500, 15.0f},
                 {115750, 22.5f},   {124000, 30.0f},     {152500, 40.0f},  {160000, 40.0f},
                 {170000, -100},    {200000, -100}};
    for (const auto& c : cases) EXPECT_NEAR(Rf::MaskAttenuation(c.hz, 40.0f), c.db, 0.02f) << c.hz;
    EXPECT_EQ(Rf::MaskAttenuation(160000, 10.0f), -100.0f);  // an upper level below 15 dB sets no limit
    // Limited bins: 28 kHz bins from the carrier at 108 kHz and beyond, up to 168 kHz.
    EXPECT_EQ(rf->maskRanges[0], 8);
    EXPECT_EQ(rf->maskRanges[1], 32);
    EXPECT_EQ(rf->maskRanges[2], 96);
    EXPECT_EQ(rf->maskRanges[3], 128);
    EXPECT_GT(rf->maskTable[28], 1e-7f);
    EXPECT_LT(rf->maskTable[64], 1e-7f);
    // A changed mask level rebuilds the tables at the next spectrum.
    const float before = rf->maskTable[10];
    rf->upperMaskLevel = 20.0f;
    FeedTone(0.0, 0.0, 3072);
    EXPECT_NE(rf->maskTable[10], before);
}

TEST_F(RfTest, UnmodulatedCarrierPeaksAtTheCentrePoint) {
    FeedTone(0.0, 0.0, 3 * 3072);
    EXPECT_NEAR(At(0), 1.0f, 0.01f);
    for (int k = 0; k < Rf::kPoints; ++k) {
        if (k == Rf::kCentrePoint) continue;
        EXPECT_LT(rf->CurveB(Rf::kFirstPoint + k), At(0)) << k;
    }
    EXPECT_LT(At(16), 0.01f);  // 20 kHz off the carrier
    EXPECT_LT(At(-16), 0.01f);
    EXPECT_EQ(rf->CurveA(0), 0.0f);
    EXPECT_EQ(rf->CurveA(251), 0.0f);
    rf->ClearCurveA();
    EXPECT_EQ(rf->CurveA(Rf::kFirstPoint + Rf::kCentrePoint), 0.0f);
    EXPECT_GT(At(0), 0.9f);
    rf->ResetPeakHold();
    EXPECT_EQ(At(0), 0.0f);
}

// A 15 kHz tone whose deviation puts the carrier at the first zero of J0 (beta = 2.4048): the
// carrier line vanishes and the sidebands at n x 15 kHz follow |Jn(beta)|.
TEST_F(RfTest, FmSpectrumFollowsBesselFunctions) {
    const double beta = 2.404825557695773;
    const double deviation = beta * 15000.0;
    FeedTone(deviation / 75000.0 * 32768.0, 15000.0, 6 * 3072);
    ASSERT_GE(rf->Spectra(), 5);
    const double j1 = std::cyl_bessel_j(1.0, beta);
    const float first = At(12);
    EXPECT_NEAR(first, j1, 0.02);
    EXPECT_NEAR(At(-12), first, 0.01);
    EXPECT_LT(At(0), 0.02f * first);  // the carrier falls more than 34 dB below the first sidebands
    for (int order = 2; order <= 4; ++order) {
        const double ratio = std::cyl_bessel_j(order, beta) / j1;
        EXPECT_NEAR(At(12 * order) / first, ratio, 0.02) << order;
        EXPECT_NEAR(At(-12 * order) / first, ratio, 0.02) << order;
    }
}

}  // namespace
