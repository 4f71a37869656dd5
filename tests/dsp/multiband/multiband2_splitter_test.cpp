// The six-band splitter's layout for the stereo boost: edges per rate and size, clamping at the
// Nyquist bin, complementary shapes, split ranges on whole groups of eight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "dsp/multiband/multiband2.h"

namespace {

using Splitter = Multiband2<6, true, false, true, false, false>;

// The FFT size is 2^order points and rate is in Hz, so together they set the bin width: order 8 at
// 22050 Hz gives about 86 Hz per bin.
struct LayoutCase {
    int order;
    float rate;
};

class SplitterLayout : public ::testing::TestWithParam<LayoutCase> {};

// Unit gains matter here: gains scale the shapes, so the sum per bin is 1 only when all five are
// 1.
TEST_P(SplitterLayout, ShapesSumToOneAndRangesCoverThem) {
    const auto [order, rate] = GetParam();
    std::unique_ptr<Splitter> s{new Splitter(nullptr)};
    const float gains[5] = {1, 1, 1, 1, 1};
    ASSERT_TRUE(multiband2_build_boost_layout(s->split, order, rate, gains));
    // v counts the bins from DC to Nyquist inclusive: order 7 gives n = 128 and v = 65.
    const int n = 1 << order, v = n / 2 + 1;
    for (int j = 1; j <= 5; ++j) {
        const int32_t* e = s->split.layout[j];
        for (int k = 0; k < 4; ++k) {
            EXPECT_LE(e[k], v);
            if (k) {
                EXPECT_LE(e[k - 1], e[k]);
            }
        }
        // Neighbours share one crossover: the upper edge pair of band j - 1 is the lower pair of
        // band j, which lets the two slopes add up to 1.
        if (j > 1) {
            EXPECT_EQ(e[0], s->split.layout[j - 1][2]);
            EXPECT_EQ(e[1], s->split.layout[j - 1][3]);
        }
        // Layout rows count from 1, while ranges and shapes count from 0, hence j - 1.
        const int32_t* r = s->split.ranges[j - 1];
        EXPECT_EQ(r[0] % 8, 0);
        EXPECT_EQ(r[1] % 8, 0);
        EXPECT_LE(r[1], 2560);
        // A bin takes two floats, real and imaginary. At order 12 the 2049 bins round up to 2056
        // in groups of eight, and 2 x 2056 is exactly 4112.
        EXPECT_LE(2 * r[1], 4112) << "the band's range fits the spectrum rows";
    }
    EXPECT_EQ(s->split.layout[5][3], v);
    for (int k = 0; k < v; ++k) {
        double sum = 0.0;
        for (int j = 0; j < 5; ++j) sum += s->split.shapes[j][k];
        ASSERT_NEAR(sum, 1.0, 1e-6) << "bin " << k;
    }
    // Whole groups of eight can run past bin v - 1, so the tail must hold zeros to contribute
    // nothing.
    for (int j = 0; j < 5; ++j)
        for (int k = v; k < 2560; ++k) ASSERT_EQ(s->split.shapes[j][k], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(OrdersAndRates, SplitterLayout,
                         ::testing::Values(LayoutCase{7, 48000.0f}, LayoutCase{7, 32000.0f}, LayoutCase{8, 44100.0f},
                                           LayoutCase{11, 44100.0f}, LayoutCase{12, 48000.0f},
                                           LayoutCase{12, 32000.0f}, LayoutCase{8, 22050.0f}));

TEST(SplitterLayout, EdgesAboveNyquistClampedAndGainsScaleTheShapes) {
    std::unique_ptr<Splitter> s{new Splitter(nullptr)};
    const float gains[5] = {1.0f, 2.0f, 1.0f, 1.0f, 0.5f};
    // At 22050 Hz and 256 points the 13,781 Hz edge lies above Nyquist: bin 129.
    ASSERT_TRUE(multiband2_build_boost_layout(s->split, 8, 22050.0f, gains));
    EXPECT_EQ(s->split.layout[4][3], 129);
    EXPECT_EQ(s->split.layout[5][1], 129);
    // Row 1 of the shapes belongs to layout[2]; its second edge ends the rise, so the full gain of
    // 2 is reached there.
    EXPECT_FLOAT_EQ(s->split.shapes[1][s->split.layout[2][1]], 2.0f);
    float largest = 0.0f;
    // Clamping can cut the top band's rise short of its full gain, so only the bounds 0 and 0.5
    // are checked.
    for (float x : s->split.shapes[4]) largest = std::max(largest, x);
    EXPECT_GT(largest, 0.0f);
    EXPECT_LE(largest, 0.5f);
}

TEST(SplitterLayout, RefusesOrdersBeyondTheRowsAndRatesNotPositive) {
    std::unique_ptr<Splitter> s{new Splitter(nullptr)};
    const float gains[5] = {1, 1, 1, 1, 1};
    // An arbitrary marker, which a refused call must leave in place.
    s->split.layout[1][2] = 77;
    // Order 13 would need 4097 bins, more than the 2560 entries of a shape row.
    EXPECT_FALSE(multiband2_build_boost_layout(s->split, 13, 48000.0f, gains));
    EXPECT_FALSE(multiband2_build_boost_layout(s->split, 0, 48000.0f, gains));
    EXPECT_FALSE(multiband2_build_boost_layout(s->split, 11, 0.0f, gains));
    EXPECT_EQ(s->split.layout[1][2], 77) << "nothing changed";
}

TEST(SplitterLayout, RowsAlignedForTheVectorSplit) {
    std::unique_ptr<Splitter> s{new Splitter(nullptr)};
    // On the heap, alignment depends on the allocation as well as on the member offsets; 64 bytes
    // hold 16 floats.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->spectrumRowsA) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->spectrumRowsB) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->split.shapes) % 64, 0u);
}

}  // namespace
