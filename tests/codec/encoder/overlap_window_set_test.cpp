#include "codec/encoder/overlap_window_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

// One rounding of a value below 1 (half an ulp of 1).
constexpr double kOneRounding = 0x1p-24;
// The reciprocal estimate refined by one Newton step (platform/vecmath.h): its relative error,
// on any processor's estimate (within 1.5 * 2^-12, squared by the step, plus the step's own
// roundings).
constexpr double kNewtonReciprocal = 5e-7;

template <int32_t N, int32_t E>
std::unique_ptr<OverlapWindowSet<N, E>> made_set() {
    auto set = std::make_unique<OverlapWindowSet<N, E>>();
    set->Init();
    return set;
}

std::vector<float> combined(int32_t n, int32_t e) {
    std::vector<float> b(n);
    overlap_window::fill_combined(n, e, b.data());
    return b;
}

TEST(OverlapWindowSet, ResamplerInputSetHasItsCheckValues) {
    const auto set = made_set<2352, 588>();
    const std::vector<float> b = combined(2352, 588);
    EXPECT_EQ(set->analysis[0], 1.7841232e-6f);
    EXPECT_EQ(set->analysis[2351], 1.7841232e-6f);
    EXPECT_EQ(b[0], 2.4284857e-10f);
    EXPECT_EQ(b[2351], 2.4284857e-10f);
    EXPECT_EQ(b[293], 0.49771604f);
    EXPECT_EQ(b[294], 0.5022843f);
    EXPECT_EQ(b[2057], 0.50228393f);
    EXPECT_EQ(b[2058], 0.4977157f);
    EXPECT_EQ(b[294], 1.0f - b[2058]);
    EXPECT_EQ(b[2057], 1.0f - b[293]);
    for (int32_t i : {588, 1000, 1763}) {
        EXPECT_EQ(set->analysis[i], 1.0f) << i;
        EXPECT_EQ(b[i], 1.0f) << i;
    }
    EXPECT_EQ(set->sum_analysis, 1764.0f);
    EXPECT_EQ(set->sum_analysis_squared, 1617.0f);

    // B' comes through the estimated reciprocal: a few units in the last place, plus the
    // rounding of the 8-digit figures.
    const std::tuple<int32_t, double> divided[] = {{0, 0.00013611649}, {293, 0.9980985}, {294, 1.0018921}};
    for (const auto& [i, expected] : divided)
        EXPECT_NEAR(set->synthesis[i], expected, expected * (kNewtonReciprocal + kOneRounding) + 5e-8) << i;
    // In the flat middle B' is 1 or the Newton step's rounding just below it.
    EXPECT_NEAR(set->synthesis[1000], 1.0, kNewtonReciprocal);
}

TEST(OverlapWindowSet, ReciprocalWindowsReachTheirFloorOnlyAtTheBlockEnds) {
    const auto set = made_set<2352, 588>();
    const float* c = set->inverse_combined;
    const float* d = set->inverse_analysis_squared;
    EXPECT_NEAR(c[0], 1e5, 1e5 * kNewtonReciprocal);
    // Every floored value is the reciprocal of the same floor, so they are equal; the first
    // value past the floored run is a smaller reciprocal.
    for (int32_t i = 0; i < 2352; ++i) {
        const bool cFloored = i <= 10 || i >= 2341;
        const bool dFloored = i <= 20 || i >= 2331;
        EXPECT_EQ(c[i] == c[0], cFloored) << i;
        EXPECT_EQ(d[i] == d[0], dFloored) << i;
        EXPECT_LE(c[i], c[0]) << i;
        EXPECT_LE(d[i], d[0]) << i;
    }
    // Away from the floor C is 1 / (A B'), D is 1 / A^2.
    for (int32_t i : {100, 293, 294, 587, 1200, 2000}) {
        const double a = set->analysis[i];
        EXPECT_NEAR(c[i] * a * set->synthesis[i], 1.0, 3 * kNewtonReciprocal) << i;
        EXPECT_NEAR(d[i] * a * a, 1.0, 3 * kNewtonReciprocal) << i;
    }
}

TEST(OverlapWindowSet, ResamplerOutputSetHasItsCheckValues) {
    const auto set = made_set<512, 128>();
    const std::vector<float> f = combined(512, 128);
    EXPECT_EQ(set->analysis[0], 3.764908e-05f);
    EXPECT_EQ(f[0], 4.446915e-8f);
    EXPECT_EQ(f[61], 0.44867796f);
    for (int32_t i = 128; i < 384; ++i) ASSERT_EQ(set->analysis[i], 1.0f) << i;
}

// Check values per edge length; each row is built by the instance named with it.
struct EdgeRow {
    int32_t edge;
    float scale, a0, b0, bHalfBefore, bFallingStart;
};
constexpr EdgeRow kEdgeRows[] = {
    {112, 1.6356086f, 4.917412e-05f, 7.0233526e-08f, 0.4880106f, 0.4880103f},
    {128, 1.6356546f, 3.764908e-05f, 4.446915e-08f, 0.48950884f, 0.48950878f},
    {224, 1.6357552f, 1.2293681e-05f, 6.5759784e-09f, 0.49400467f, 0.49400422f},
    {256, 1.6357667f, 9.412359e-06f, 4.160579e-09f, 0.49475393f, 0.4947539f},
    {384, 1.6357875f, 4.1832777e-06f, 1.0341257e-09f, 0.49650255f, 0.4965024f},
    {448, 1.6357917f, 3.0734298e-06f, 6.1185307e-10f, 0.49700218f, 0.49700174f},
    {512, 1.6357948f, 2.3530952e-06f, 3.8872153e-10f, 0.49737695f, 0.4973769f},
    {588, 1.6357971f, 1.7841232e-06f, 2.4284857e-10f, 0.49771604f, 0.4977157f},
    {768, 1.6357998f, 1.0458206e-06f, 9.661709e-11f, 0.49825126f, 0.4982509f},
    {896, 1.6358012f, 7.68358e-07f, 5.8116893e-11f, 0.49850118f, 0.49850094f},
    {1024, 1.6358017f, 5.8827413e-07f, 3.7107303e-11f, 0.49868843f, 0.4986884f},
    {1536, 1.6358031f, 2.614552e-07f, 9.47225e-12f, 0.49912563f, 0.49912548f},
    {2048, 1.6358035f, 1.4706856e-07f, 3.4668674e-12f, 0.49934426f, 0.499344f},
    {4096, 1.6358039f, 3.676714e-08f, 2.2115597e-13f, 0.49967214f, 0.4996722f},
    {16384, 1.6358042f, 2.2979463e-09f, 1.6358041e-13f, 0.4999181f, 0.49991807f},
};

// What a test reads of one instance.
struct InstanceView {
    int32_t n, e;
    std::vector<float> analysis, synthesis, b;
    float sum, sumSquared;
};

template <int32_t N, int32_t E>
InstanceView view() {
    const auto set = made_set<N, E>();
    return {N,
            E,
            std::vector<float>(set->analysis, set->analysis + N),
            std::vector<float>(set->synthesis, set->synthesis + N),
            combined(N, E),
            set->sum_analysis,
            set->sum_analysis_squared};
}

// One instance of every edge length of the table, the used ones among them.
std::vector<InstanceView> table_instances() {
    return {view<2048, 112>(), view<512, 128>(),   view<2048, 224>(),   view<4096, 256>(),  view<4096, 384>(),
            view<8192, 448>(), view<2048, 512>(),  view<2352, 588>(),   view<2048, 768>(),  view<8192, 896>(),
            view<2048, 1024>(), view<4096, 1536>(), view<4096, 2048>(), view<8192, 4096>(), view<32768, 16384>()};
}

TEST(OverlapWindowSet, EveryEdgeLengthHasItsScaleAndCheckValues) {
    const std::vector<InstanceView> instances = table_instances();
    ASSERT_EQ(std::size(kEdgeRows), instances.size());
    for (size_t r = 0; r < instances.size(); ++r) {
        const EdgeRow& row = kEdgeRows[r];
        const InstanceView& v = instances[r];
        ASSERT_EQ(v.e, row.edge);
        SCOPED_TRACE(testing::Message() << "N " << v.n << " E " << v.e);
        EXPECT_EQ(overlap_window::edge_scale(row.edge), row.scale);
        EXPECT_EQ(v.analysis[0], row.a0);
        EXPECT_EQ(v.analysis[v.n - 1], row.a0);
        EXPECT_EQ(v.b[0], row.b0);
        EXPECT_EQ(v.b[v.e / 2 - 1], row.bHalfBefore);
        EXPECT_EQ(v.b[v.n - v.e / 2], row.bFallingStart);
        // The falling argument near 2 pi rounds differently for one edge length only.
        EXPECT_EQ(v.b[v.n - 1], row.edge == 224 ? 6.5487744e-09f : row.b0);
    }
}

TEST(OverlapWindowSet, EdgesOfNeighbouringBlocksAddUpToOne) {
    for (const InstanceView& v : table_instances()) {
        SCOPED_TRACE(testing::Message() << "N " << v.n << " E " << v.e);
        const int32_t hop = v.n - v.e;
        for (int32_t i = 0; i < v.e; ++i) {
            // The inner halves are complements, one rounding each; A is rounded from double twice.
            ASSERT_NEAR(double(v.b[i]) + v.b[i + hop], 1.0, kOneRounding) << i;
            ASSERT_NEAR(double(v.analysis[i]) + v.analysis[i + hop], 1.0, 2 * kOneRounding) << i;
            ASSERT_EQ(v.analysis[i], v.analysis[v.n - 1 - i]) << i;
        }
        for (int32_t i = v.e; i < hop; ++i) {
            ASSERT_EQ(v.analysis[i], 1.0f) << i;
            ASSERT_EQ(v.b[i], 1.0f) << i;
        }
        // Sums over the whole block, about N - E and N - 5E/4; every term is below 1, so the
        // summation's error grows with the count of terms.
        const double terms = double(v.n) * 0x1p-24;
        EXPECT_NEAR(v.sum, v.n - v.e, (v.n - v.e) * terms) << v.n;
        EXPECT_NEAR(v.sumSquared, v.n - 1.25 * v.e, (v.n - v.e) * terms) << v.n;
    }
}

TEST(OverlapWindowSet, FloorActsOnlyWhereTheCosineRoundsToOne) {
    const std::vector<float> b = combined(32768, 16384);
    const float s = overlap_window::edge_scale(16384);
    EXPECT_EQ(b[0], s * 1e-13f);
    EXPECT_EQ(b[0], 1.6358041e-13f);
    EXPECT_EQ(b[32767], b[0]);
    EXPECT_GT(b[1], b[0]);
    EXPECT_GT(overlap_window::raised_power(1, overlap_window::power_step(16384)), 1e-13f);
    // The used input set's smallest pow value is far above the floor.
    const float p0 = overlap_window::raised_power(0, overlap_window::power_step(588));
    EXPECT_GT(p0, 1e-10f);
    EXPECT_EQ(overlap_window::power_step(588), 0.0026714224f);
}

// A block of ones through both windows carries B; two of them offset by the hop give 1 over the
// overlap.
template <int32_t N, int32_t E>
void expect_unit_overlap_add() {
    const auto set = made_set<N, E>();
    const std::vector<float> b = combined(N, E);
    std::vector<float> block(N, 1.0f);
    set->ApplyAnalysisWindow(block.data());
    set->ApplySynthesisWindow(block.data());
    const double product = kNewtonReciprocal + 2 * kOneRounding;
    for (int32_t i = 0; i < N; ++i) ASSERT_NEAR(block[i], b[i], b[i] * product + 1e-30) << i;
    for (int32_t i = 0; i < E; ++i)
        ASSERT_NEAR(double(block[i]) + block[i + N - E], 1.0, product + 2 * kOneRounding) << i;
}

TEST(OverlapWindowSet, BothWindowsReconstructAtTheHop) {
    expect_unit_overlap_add<2352, 588>();
    expect_unit_overlap_add<512, 128>();
    expect_unit_overlap_add<2048, 1024>();  // no middle
}

template <int32_t N, int32_t E>
void expect_edges_only(int offset) {
    const auto set = made_set<N, E>();
    std::mt19937 random(N + E + offset);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> storage(N + 8);
    float* block = storage.data() + offset;  // no alignment needed
    for (int32_t i = 0; i < N; ++i) block[i] = value(random);
    const std::vector<float> before(block, block + N);
    set->ApplyEdges(set->analysis, block);
    for (int32_t i = 0; i < N; ++i) {
        const bool edge = i < E || i >= N - E;
        ASSERT_EQ(block[i], edge ? before[i] * set->analysis[i] : before[i]) << i;
    }

    // The five channels get exactly what the single block gets.
    constexpr int32_t stride = OverlapWindowSet<N, E>::kChannelStride;
    std::vector<float> channels(5 * stride);  // malloc's 16-byte alignment
    ASSERT_EQ(reinterpret_cast<uintptr_t>(channels.data()) % 16, 0u);
    for (int32_t c = 0; c < 5; ++c)
        for (int32_t i = 0; i < N; ++i) channels[c * stride + i] = before[(i + 7 * c) % N];
    set->ApplySynthesisWindowToChannels(channels.data());
    for (int32_t c = 0; c < 5; ++c) {
        std::vector<float> single(N);
        for (int32_t i = 0; i < N; ++i) single[i] = before[(i + 7 * c) % N];
        set->ApplySynthesisWindow(single.data());
        for (int32_t i = 0; i < N; ++i) ASSERT_EQ(channels[c * stride + i], single[i]) << c << " " << i;
    }
}

TEST(OverlapWindowSet, BlockOperationsTouchOnlyTheEdges) {
    expect_edges_only<2352, 588>(1);
    expect_edges_only<512, 128>(3);
    expect_edges_only<4096, 2048>(2);  // E = N/2: every sample
    expect_edges_only<32768, 16384>(0);
}

TEST(OverlapWindowSet, UndoHeadWindowClampsTheHead) {
    const auto set = made_set<512, 128>();
    const float* c = set->inverse_combined;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> samples(300);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 1e-7f * float(i % 5);
    const std::vector<float> before = samples;

    set->UndoHeadWindow(samples.data(), 0);
    EXPECT_EQ(samples, before);

    set->UndoHeadWindow(samples.data(), 1000);  // above E: E samples change
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], i < 128 ? std::fmin(before[i] * c[i], 1.0f) : before[i]) << i;

    // Clamping: C[0] is about 1e5, C[127] is about 1.
    struct Case {
        int32_t index;
        float in, out;
    };
    const Case cases[] = {{0, 1.0f, 1.0f},  {0, -1.0f, -1.0f}, {0, 3.0f, 1.0f},
                          {0, nan, 1.0f},   {0, -nan, 1.0f},   {5, 2.0e-6f, 2.0e-6f * c[5]},
                          {0, -0.5f, -1.0f}, {127, 0.25f, 0.25f * c[127]}};
    for (const Case& k : cases) {
        std::vector<float> s(128, 0.0f);
        s[k.index] = k.in;
        set->UndoHeadWindow(s.data(), 128);
        EXPECT_EQ(s[k.index], k.out) << k.index << " " << k.in;
    }
    // Where C is about 3 (B about 1/3, inside the rising edge): 1 becomes +1, a third of it
    // passes unclamped.
    int32_t three = 0;
    while (three < 128 && c[three] > 3.0f) ++three;
    ASSERT_LT(three, 128);
    ASSERT_GT(c[three], 2.5f);
    std::vector<float> around(128, 0.0f);
    around[three] = 1.0f;
    around[three + 1] = -1.0f / 3.0f;
    set->UndoHeadWindow(around.data(), 128);
    EXPECT_EQ(around[three], 1.0f);
    EXPECT_EQ(around[three + 1], (-1.0f / 3.0f) * c[three + 1]);
    EXPECT_GT(around[three + 1], -1.0f);
    // Fewer than E: exactly count samples.
    std::vector<float> s(128, 1.0f);
    set->UndoHeadWindow(s.data(), 3);
    EXPECT_EQ(s[2], 1.0f);
    EXPECT_EQ(s[3], 1.0f);
    std::vector<float> tiny(128, 1e-9f);
    set->UndoHeadWindow(tiny.data(), 3);
    EXPECT_EQ(tiny[2], 1e-9f * c[2]);
    EXPECT_EQ(tiny[3], 1e-9f);
}

}  // namespace
