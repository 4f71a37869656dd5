// The stereo clipper's half-frame split and join: the split windows and the join's seam and edge
// lengths per frame order, a split followed by a join giving the frame back outside the seam and
// the edges, and the edges rebuilt from the saved input through the composite limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/composite_rig.h"

namespace {

using cliptest::CompositeRig;
using cliptest::Pair;

struct Shape {
    int order;
    bool wide;
    int window, ramp;  // split
    int half, edge;    // join
};

const Shape kShapes[] = {
    {9, false, 16, 4, 4, 16},   {10, false, 24, 6, 6, 24},  {11, false, 32, 8, 8, 32},
    {9, true, 32, 16, 16, 32},  {10, true, 48, 24, 24, 48}, {12, true, 64, 32, 32, 64},
};

// First half 0, second half 1: the split writes the window itself into the frame's start, and
// its complement (the end running into the second half's start) at the end.
TEST(Clip2ChHalfFrame, SplitWindowHasTheLengthAndRampOfTheOrder) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << "order " << s.order << " wide " << s.wide);
        CompositeRig rig(s.order);
        rig.model->wide = s.wide;
        const int N = rig.N, M = N / 2;
        Pair f(N, 1, 0.0f);
        for (int i = 0; i < N; ++i) f.l[i] = f.r[i] = i < M ? 0.0f : 1.0f;
        rig.e->SplitFrame(f.p, false);
        for (int j = 0; j <= s.ramp; ++j) EXPECT_FLOAT_EQ(f.l[j], 1.0f) << j;
        for (int j = s.ramp + 1; j < s.window; ++j) {
            const float r = float(j - s.ramp) / float(s.window - s.ramp);
            EXPECT_NEAR(f.l[j], 0.5 * (1.0 + std::cos(M_PI * r)), 1e-6) << j;
            EXPECT_LT(f.l[j], f.l[j - 1]) << j;
            // The end: X[N-1-j] = X[M-1-j] w + X[N-1-j] (1 - w) = 1 - w.
            EXPECT_NEAR(f.r[N - 1 - j], 1.0f - f.l[j], 1e-6) << j;
        }
        EXPECT_EQ(f.l[s.window], 0.0f);          // beyond the window: untouched
        EXPECT_EQ(f.r[N - 1 - s.window], 1.0f);
        EXPECT_EQ(f.l[s.window - 1] > 0.0f, true);
    }
}

// Split then join with nothing in between: the frame comes back (the seam crossfades two copies
// of the same samples), the edges exactly, under a limit that never binds.
TEST(Clip2ChHalfFrame, SplitThenJoinGivesTheFrameBack) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << "order " << s.order << " wide " << s.wide);
        CompositeRig rig(s.order, 48000.0f, 0.0f);
        rig.model->wide = s.wide;
        const int N = rig.N;
        Pair f(N, 7, 3000.0f), in(f);
        std::vector<float> T(N, 10.0f);  // m = 10 x 32768: never reached
        rig.e->SplitFrame(f.p, false);
        EXPECT_NE(f.l[0], in.l[0]);  // the split did change the frame
        rig.e->JoinFrame(f.p, T.data(), false, 32768.0f);
        for (int c = 0; c < 2; ++c) {
            const auto& out = c ? f.r : f.l;
            const auto& want = c ? in.r : in.l;
            for (int i = 0; i < N; ++i) {
                if (i < s.edge || i >= N - s.edge) EXPECT_EQ(out[i], want[i]) << "channel " << c << " at " << i;
                else EXPECT_NEAR(out[i], want[i], 1e-3f) << "channel " << c << " at " << i;
            }
        }
    }
}

// Halves that came back different (first half A, second half B): the seam runs from A at M - h
// to B at M + h along the raised cosine of 2h points; nothing else between the edges changes.
TEST(Clip2ChHalfFrame, JoinCrossfadesTheHalvesOverTheSeam) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << "order " << s.order << " wide " << s.wide);
        CompositeRig rig(s.order);
        rig.model->wide = s.wide;
        const int N = rig.N, M = N / 2, h = s.half;
        Pair f(N, 2, 100.0f);
        rig.e->SplitFrame(f.p, false);
        const float A = 200.0f, B = -100.0f;
        for (int i = 0; i < N; ++i) f.l[i] = f.r[i] = i < M ? A : B;
        std::vector<float> T(N, 10.0f);
        rig.e->JoinFrame(f.p, T.data(), false, 32768.0f);
        for (int j = -h; j < h; ++j) {
            const double t = 0.5 * (1.0 + std::cos(M_PI * (h + j) / (2.0 * h)));
            EXPECT_NEAR(f.l[M + j], A * t + B * (1.0 - t), 1e-3) << j;
        }
        EXPECT_EQ(f.l[M - h - 1], A);
        EXPECT_EQ(f.r[M + h], B);
        EXPECT_EQ(f.l[s.edge], A);
        EXPECT_EQ(f.l[N - 1 - s.edge], B);
    }
}

// The edge positions under a binding limit: each pair is scaled so that the clamped composite
// phases keep their sum, then clamped per channel; a pair whose composite stays inside keeps its
// values; positions past the edge length are not touched.
TEST(Clip2ChHalfFrame, JoinRebuildsTheEdgesThroughTheCompositeLimit) {
    const Shape& s = kShapes[0];
    CompositeRig rig(s.order, 48000.0f, 0.05f);
    const int N = rig.N;
    const float x = 32768.0f;
    Pair f(N, 11, 0.0f);
    for (int i = 0; i < N; ++i) {
        f.l[i] = 0.3f * x * float(std::cos(0.05 * i));
        f.r[i] = -0.2f * x * float(std::sin(0.031 * i));
    }
    f.l[3] = 0.01f * x;  // a small pair: its composite stays within the limit
    f.r[3] = 0.005f * x;
    f.l[N - 1 - 3] = 0.01f * x;
    f.r[N - 1 - 3] = -0.004f * x;
    const Pair in(f);
    std::vector<float> T(N, 0.4f);
    rig.e->SplitFrame(f.p, false);
    rig.e->JoinFrame(f.p, T.data(), false, x);
    const float* C = rig.model->carrier.data();
    const float* P = rig.model->pilot.data();
    auto expect_edge = [&](int p, int k) {
        float a = in.l[p], b = in.r[p];
        const float m = T[k] * x;
        double sum = 0.0, clamped = 0.0;
        bool inside = true;
        for (int q = 0; q < 4; ++q) {
            const double v = (a + b) + (a - b) * C[4 * p + q] + 4.0 * P[4 * p + q];
            sum += v;
            clamped += std::min(std::max(v, double(-m)), double(m));
            inside = inside && std::fabs(v) <= m;
        }
        if (inside) {
            EXPECT_FLOAT_EQ(f.l[p], std::min(std::max(a, -m), m)) << p;
            EXPECT_FLOAT_EQ(f.r[p], std::min(std::max(b, -m), m)) << p;
            return;
        }
        const double g = std::fabs(sum) > std::max(std::fabs(clamped), 1e-8) ? std::fabs(clamped) / std::fabs(sum) : 1.0;
        EXPECT_NEAR(f.l[p], std::min(std::max(a * g, double(-m)), double(m)), 1e-3 * x) << p;
        EXPECT_NEAR(f.r[p], std::min(std::max(b * g, double(-m)), double(m)), 1e-3 * x) << p;
        EXPECT_LE(std::fabs(f.l[p]), m);
        EXPECT_LE(std::fabs(f.r[p]), m);
    };
    int bound = 0;
    for (int k = 0; k < s.edge; ++k) {
        expect_edge(k, k);
        expect_edge(N - 1 - k, k);
        bound += std::fabs(f.l[k]) < std::fabs(in.l[k]) - 1.0f;
    }
    EXPECT_GT(bound, 0);  // the limit did bind somewhere
    EXPECT_FLOAT_EQ(f.l[3], in.l[3]);
    EXPECT_FLOAT_EQ(f.r[N - 4], in.r[N - 4]);
    EXPECT_EQ(f.l[s.edge], in.l[s.edge]);
    EXPECT_EQ(f.r[N - 1 - s.edge], in.r[N - 1 - s.edge]);
}

// With the record kept, the model's record gets the same split and its edges back, clamped to
// the limit.
TEST(Clip2ChHalfFrame, RecordIsSplitAndRestoredWithTheFrame) {
    CompositeRig rig(10);
    const int N = rig.N;
    std::vector<float>& rec = rig.model->record;
    for (int i = 0; i < 4 * N; ++i) rec[i] = float(i % 97) - 40.0f;
    const std::vector<float> before(rec.begin(), rec.begin() + 4 * N);
    Pair f(N, 3, 1000.0f);
    std::vector<float> T(N, 1.0f / 1024.0f);  // limit 32 on the record's edges
    rig.e->SplitFrame(f.p, true);
    EXPECT_NE(rec[0], before[0]);  // split like the frame
    rig.e->JoinFrame(f.p, T.data(), true, 32768.0f);
    for (int j = 0; j < 24; ++j) {
        EXPECT_FLOAT_EQ(rec[j], std::min(std::max(before[j], -32.0f), 32.0f)) << j;
        EXPECT_FLOAT_EQ(rec[4 * N - 1 - j], std::min(std::max(before[4 * N - 1 - j], -32.0f), 32.0f)) << j;
    }
    EXPECT_EQ(rec[100], before[100]);
}

}  // namespace
