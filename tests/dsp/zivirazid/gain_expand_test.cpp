// 16-fold gain expanders: the linear one centres each point in its block, the minimum one never
// rises above a neighbour.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/zivirazid/gain_expand.h"

namespace {

TEST(GainExpand, LinearCentresEachPoint) {
    std::vector<float> g(32, -1.0f);
    g[0] = 0.0f;
    g[1] = 1.0f;
    expand_gain_x16(32, 2, g.data(), 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g[size_t(i)], 0.0f) << i;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(g[size_t(8 + k)], float(k) * 0.0625f) << k;
    for (int i = 24; i < 32; ++i) EXPECT_EQ(g[size_t(i)], 1.0f) << i;

    // 264 points of a row of 4224: every point at its block's centre, straight lines between.
    std::vector<float> row(4224);
    for (int i = 0; i < 264; ++i) row[size_t(i)] = float(i % 7) + 0.5f * float(i);
    const std::vector<float> points(row.begin(), row.begin() + 264);
    expand_gain_x16(4224, 264, row.data(), points[0], points[263]);
    for (int i = 0; i + 1 < 264; ++i)
        for (int k = 0; k < 16; ++k)
            ASSERT_FLOAT_EQ(row[size_t(16 * i + 8 + k)], points[size_t(i)] + (points[size_t(i + 1)] - points[size_t(i)]) * k / 16.0f);
    for (int i = 4216; i < 4224; ++i) ASSERT_EQ(row[size_t(i)], points[263]);
}

TEST(GainExpand, MinimumNeverRisesAboveANeighbour) {
    std::vector<float> g(48, -1.0f);
    g[0] = 4.0f;
    g[1] = 2.0f;
    g[2] = 6.0f;
    g[3] = 6.0f;  // g[n] = g[n - 1]
    expand_gain_x16_min(3, g.data(), 4.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g[size_t(i)], 4.0f);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(g[size_t(16 + k)], 2.0f) << k;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(g[size_t(32 + k)], 2.0f + 4.0f * k / 16.0f) << k;
}

}  // namespace
