// Compressor2 channel linking of the gain rows and the second smoothing row: linking limits the
// gap between the channels in dB, separation 0 gives both the larger reduction, keeping the sum
// scales the pair, and an odd row smooths into the second level buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"

namespace {

constexpr int kRow = Compressor2::kRow;

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        comp.reset(new Compressor2(settings.get(), 0, 64));
        comp->SetFftOrder(12);
        comp->sample_rate = 48000.0f;
        rows.assign(2 * kRow, 1.0f);
        std::mt19937 g(9);
        std::uniform_real_distribution<float> d(-30.0f, 0.0f);
        for (int i = 0; i < 2 * kRow; ++i) rows[size_t(i)] = std::pow(10.0f, d(g) / 20.0f);
        input = rows;
    }
    void Link(float linkingDb, float separation, float keepSum = 0.0f) {
        settings->channel_linking = linkingDb;
        settings->keep_sum_of_channels_constant = keepSum;
        comp->settingsCopy = *settings;
        comp->channelSeparation = separation;
        rows = input;
        comp->LevelStep(rows.data(), 2, 1, 0);
    }
    std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
    std::unique_ptr<Compressor2> comp;
    std::vector<float> rows, input;
};

TEST_F(LinkFixture, LinkingLimitsTheGapBetweenTheChannels) {
    for (float x : {0.0f, 3.0f, 12.0f}) {
        Link(x, 1.0f);
        for (int i = 0; i < 4096; ++i) {
            const float a = rows[size_t(i)], b = rows[size_t(kRow + i)];
            const float gap = std::fabs(20.0f * std::log10(a / b));
            ASSERT_LE(gap, x + 1e-4f) << x << " " << i;
            // Only reductions: neither gain rises, the smaller one is kept.
            ASSERT_LE(a, input[size_t(i)]);
            ASSERT_LE(b, input[size_t(kRow + i)]);
            ASSERT_FLOAT_EQ(std::min(a, b), std::min(input[size_t(i)], input[size_t(kRow + i)]));
        }
    }
    Link(32.0f, 1.0f);  // unlinked
    EXPECT_EQ(rows, input);
    // Past the curve length nothing changes.
    Link(0.0f, 1.0f);
    for (int i = 4096; i < kRow; ++i) ASSERT_EQ(rows[size_t(i)], input[size_t(i)]);
}

TEST_F(LinkFixture, SeparationZeroGivesBothTheLargerReduction) {
    Link(32.0f, 0.0f);
    for (int i = 0; i < 4096; ++i) {
        const float m = std::min(input[size_t(i)], input[size_t(kRow + i)]);
        ASSERT_FLOAT_EQ(rows[size_t(i)], m) << i;
        ASSERT_FLOAT_EQ(rows[size_t(kRow + i)], m) << i;
    }
    // Half separation: each reduction moves towards the larger one, never past it.
    Link(32.0f, 0.5f);
    for (int i = 0; i < 4096; ++i) {
        const float a = input[size_t(i)], b = input[size_t(kRow + i)];
        const float u = 1.0f / a, v = 1.0f / b, H = std::max(u, v) * 0.5f;
        ASSERT_NEAR(rows[size_t(i)], 1.0f / std::max(0.5f * u + H, u), 1e-6f);
        ASSERT_GE(rows[size_t(i)], std::min(a, b) * (1.0f - 1e-6f));
    }
}

TEST_F(LinkFixture, KeepingTheSumScalesTheLinkedPair) {
    Link(0.0f, 1.0f, 1.0f);
    for (int i = 0; i < 4096; ++i) {
        const float a0 = input[size_t(i)], b0 = input[size_t(kRow + i)];
        const float a = std::min(a0, b0), E = 2.0f * a / (a0 + b0);
        const float F = 2.0f - E;  // k = 1
        ASSERT_NEAR(rows[size_t(i)], a * F, 1e-5f * a * F) << i;
        ASSERT_FLOAT_EQ(rows[size_t(i)], rows[size_t(kRow + i)]);
    }
}

TEST_F(LinkFixture, OneChannelOnlyTakesItsMiddleGain) {
    settings->channel_linking = 0.0f;
    comp->settingsCopy = *settings;
    comp->channelSeparation = 0.0f;
    comp->LevelStep(rows.data(), 1, 1, 0);
    EXPECT_EQ(rows, input);
    EXPECT_FLOAT_EQ(comp->midGain[0], input[2048]);
    // Folded rows: the middle of the reduced curve.
    comp->decimated = 1;
    comp->decimationShift = 4;
    comp->LevelStep(rows.data(), 1, 1, 0);
    EXPECT_FLOAT_EQ(comp->midGain[0], input[128]);
}

TEST_F(LinkFixture, OddRowsSmoothIntoTheSecondLevelBuffer) {
    std::vector<float> second(2 * kRow, -1.0f), row1(2 * kRow, 0.25f);
    comp->gainRows[1] = row1.data();
    comp->abruptRows = second.data();
    comp->mainBandCount = 2;  // the band walk filled slot 1
    settings->lowpass_filter_start = 24000.0f;  // copy
    comp->settingsCopy = *settings;
    for (float& v : comp->bandGainRow[1]) v = -2.0f;
    comp->ApplyChannel(1, 1);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(second[size_t(kRow + i)], 0.25f);
    EXPECT_EQ(second[0], -1.0f);
    EXPECT_EQ(comp->bandGainRow[1][0], -2.0f);  // the main row is not touched

    // A slot the band walk did not run holds whatever its buffer's last user left there: the
    // smoothing does not read it and gives unit gains instead.
    comp->mainBandCount = 1;
    comp->ApplyChannel(1, 1);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(second[size_t(kRow + i)], 1.0f) << i;
    EXPECT_EQ(second[0], -1.0f);
}

}  // namespace

namespace {

TEST_F(LinkFixture, FoldedRowsExpandBackToOneGainPerElement) {
    comp->decimated = 1;
    comp->decimationFactor = 16;
    comp->decimationShift = 4;
    std::vector<float> row(kRow, -1.0f);
    for (int i = 0; i < 256; ++i) row[size_t(i)] = 0.5f + 0.001f * float(i);
    comp->detectorMode = 5;
    comp->FoldBins(row.data(), 4096);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(row[size_t(i)], 0.5f);
    for (int i = 0; i + 1 < 256; ++i)
        for (int k = 0; k < 16; ++k)
            ASSERT_NEAR(row[size_t(16 * i + 8 + k)], 0.5f + 0.001f * (float(i) + k / 16.0f), 1e-6f);
    EXPECT_EQ(row[4096], -1.0f);

    // Mode 7: between neighbour minima.
    for (int i = 0; i < 256; ++i) row[size_t(i)] = (i % 2) ? 0.25f : 1.0f;
    comp->detectorMode = 7;
    comp->FoldBins(row.data(), 4096);
    for (int i = 16; i < 4096; ++i) ASSERT_EQ(row[size_t(i)], 0.25f) << i;
    for (int i = 0; i < 16; ++i) ASSERT_EQ(row[size_t(i)], 1.0f);
}

}  // namespace
