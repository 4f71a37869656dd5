#include "gui/displays/framework/segment_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using namespace segment_drawing;

// A W x H coverage target with guard cells on both sides that no drawing may touch.
struct GuardedCoverage {
    static constexpr int kGuard = 64;
    GuardedCoverage(int64_t w, int64_t h, float hw = 0.5f) : cells(size_t(w * h + 2 * kGuard), 0.0f) {
        target = CoverageTarget{cells.data() + kGuard, w, h, hw};
    }
    float At(int64_t x, int64_t y) const { return target.cells[y * target.width + x]; }
    double Total() const {
        double t = 0.0;
        for (int64_t i = 0; i < target.width * target.height; ++i) t += target.cells[i];
        return t;
    }
    bool GuardsClean() const {
        for (int i = 0; i < kGuard; ++i)
            if (cells[size_t(i)] != 0.0f || cells[cells.size() - 1 - size_t(i)] != 0.0f) return false;
        return true;
    }
    bool AllZero() const { return Total() == 0.0 && GuardsClean(); }
    std::vector<float> cells;
    CoverageTarget target;
};

TEST(SegmentDrawing, VerticalAndHorizontalSegmentsFillTheirStripsExactly) {
    struct Case {
        float x0, y0, x1, y1;
        bool vertical;
    };
    const Case cases[] = {{5.5f, 2.0f, 5.5f, 6.0f, true}, {5.5f, 6.0f, 5.5f, 2.0f, true},
                          {2.0f, 3.5f, 6.0f, 3.5f, false}, {6.0f, 3.5f, 2.0f, 3.5f, false}};
    for (const Case& c : cases) {
        GuardedCoverage g(12, 10);
        draw_segment(g.target, c.x0, c.y0, c.x1, c.y1);
        for (int64_t y = 0; y < 10; ++y) {
            for (int64_t x = 0; x < 12; ++x) {
                const bool inside = c.vertical ? (x == 5 && y >= 2 && y <= 5) : (y == 3 && x >= 2 && x <= 5);
                EXPECT_EQ(g.At(x, y), inside ? 2.0f : 0.0f) << x << "," << y;
            }
        }
        EXPECT_TRUE(g.GuardsClean());
    }
}

TEST(SegmentDrawing, SteepSegmentInsideOneRowStripIsOnePartialRow) {
    GuardedCoverage g(10, 10);
    // |dy| = 0.6 > |dx| = 0.2, both ends in row 4: a single span of weight 0.6 / h.
    draw_segment(g.target, 3.4f, 4.2f, 3.6f, 4.8f);
    for (int64_t y = 0; y < 10; ++y)
        for (int64_t x = 0; x < 10; ++x)
            if (y != 4) {
                EXPECT_EQ(g.At(x, y), 0.0f);
            }
    // The strip's integral is s = 2h, times weight dy / h: 2 dy whatever the slope, with dy taken
    // from the float ends as the drawing takes it; the only error left is each of the row's cells
    // (at most three) rounded once to float, at most 2^-24 of the total.
    const double total = 2.0 * (double(4.8f) - double(4.2f));
    // Float rounding of each non-negative cell (2^-24 of the total) plus the double sums' ~1e-15 a cell.
    EXPECT_NEAR(g.Total(), total, std::ldexp(total, -24) + 1e-12);
}

TEST(SegmentDrawing, ZeroLengthNonFiniteAndOutsideSegmentsAddNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float segments[][4] = {
        {3.0f, 3.0f, 3.0f, 3.0f},      {nan, 1.0f, 5.0f, 5.0f},     {1.0f, 1.0f, 5.0f, nan},
        {inf, 1.0f, 5.0f, 5.0f},       {1.0f, -inf, 5.0f, 5.0f},    {-20.0f, -5.0f, -8.0f, 30.0f},
        {20.0f, -5.0f, 30.0f, 30.0f},  {-5.0f, -9.0f, 30.0f, -3.0f}, {-5.0f, 12.0f, 30.0f, 19.0f},
    };
    for (const auto& s : segments) {
        GuardedCoverage g(10, 8);
        draw_segment(g.target, s[0], s[1], s[2], s[3]);
        draw_segment_by_rows(g.target, s[0], s[1], s[2], s[3]);
        draw_segment_by_columns(g.target, s[0], s[1], s[2], s[3]);
        EXPECT_TRUE(g.AllZero()) << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
    }
}

TEST(SegmentDrawing, HugeEndPointsStayInsideTheBuffer) {
    const float big[] = {1e30f, -1e30f, 3e38f, -3e38f};
    for (float b : big) {
        GuardedCoverage g(16, 12);
        draw_segment(g.target, 5.0f, 5.0f, b, 7.0f);
        draw_segment(g.target, 5.0f, 5.0f, 8.0f, b);
        draw_segment(g.target, b, -b, -b, b);
        EXPECT_TRUE(g.GuardsClean());
    }
}

TEST(SegmentDrawing, SwappedEndsGiveTheSameCoverage) {
    std::srand(7);
    const auto uniform = [](float lo, float hi) { return lo + (hi - lo) * float(std::rand()) / float(RAND_MAX); };
    for (int n = 0; n < 200; ++n) {
        const float x0 = uniform(-3, 23), y0 = uniform(-3, 19), x1 = uniform(-3, 23), y1 = uniform(-3, 19);
        GuardedCoverage a(20, 16, 0.8f), b(20, 16, 0.8f);
        draw_segment(a.target, x0, y0, x1, y1);
        draw_segment(b.target, x1, y1, x0, y0);
        for (int64_t i = 0; i < 20 * 16; ++i) ASSERT_EQ(a.target.cells[i], b.target.cells[i]);
    }
}

// A segment whose thick line lies wholly inside the buffer adds 2 per unit of its longer
// extent. Each strip writes its own row or column, so every cell receives one span, evaluated in
// double and rounded once to float: as the cells are non-negative the total is off by at most
// 2^-24 of itself, plus the double terms (about 1e-15 a cell, a few hundred cells).
TEST(SegmentDrawing, TotalCoverageIsTwicePerCrossedStrip) {
    std::srand(11);
    const auto uniform = [](float lo, float hi) { return lo + (hi - lo) * float(std::rand()) / float(RAND_MAX); };
    for (int n = 0; n < 300; ++n) {
        const float hw = uniform(0.3f, 2.0f);
        const float margin = 2.0f * hw + 2.0f;
        const float x0 = uniform(margin, 64 - margin), y0 = uniform(margin, 48 - margin);
        const float x1 = uniform(margin, 64 - margin), y1 = uniform(margin, 48 - margin);
        GuardedCoverage g(64, 48, hw);
        draw_segment(g.target, x0, y0, x1, y1);
        const double expected = 2.0 * std::max(std::fabs(double(x1) - x0), std::fabs(double(y1) - y0));
        // One float rounding a cell (2^-24 of the total) plus ~1e-15 a cell of double sums over a few hundred cells.
        EXPECT_NEAR(g.Total(), expected, std::ldexp(expected, -24) + 1e-12) << x0 << "," << y0 << " " << x1 << "," << y1;
        EXPECT_TRUE(g.GuardsClean());
    }
}

TEST(SegmentDrawing, SpansTouchOnlyTheirOwnStrip) {
    GuardedCoverage g(8, 6);
    add_row_span(g.target, 2, -5.0, 20.0, 1.0, 0.5);  // runs past both ends of row 2
    add_column_span(g.target, 7, -3.0, 9.0, 1.0, 0.5);
    for (int64_t y = 0; y < 6; ++y)
        for (int64_t x = 0; x < 8; ++x)
            if (y != 2 && x != 7) {
                EXPECT_EQ(g.At(x, y), 0.0f) << x << "," << y;
            }
    add_row_span(g.target, -1, 0.0, 4.0, 1.0, 0.5);
    add_row_span(g.target, 6, 0.0, 4.0, 1.0, 0.5);
    add_column_span(g.target, 8, 0.0, 4.0, 1.0, 0.5);
    EXPECT_TRUE(g.GuardsClean());
}

}  // namespace
