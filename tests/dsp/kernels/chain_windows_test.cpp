/*
 * Checks that the precomputed window sets let overlapping frames add back to the input, and that
 * their correction curves follow closed formulas. Geometry writes a frame size and overlap into
 * the context and calls SetFrame, after which the tests read the curves straight from the chain
 * set. The spectral set gets its own Configure call from the same context, so Geometry has to come
 * first for both. The Hann test at the end builds its windows directly, without a rig.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/kernels/chain_windows.h"
#include "dsp/kernels/hann_window.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"

namespace {

// Both sets are allocated for 8192 samples, the frame size of the largest order tested (13). The
// destructor body frees them before the members go, so the pool outlives them.
struct WindowRig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* chain = alloc_chain_windows(8192);
    SpectralContext* spectral = alloc_spectral_context(8192);
    ChainContext context;
    WindowRig() { context.scratchPool = pool.get(); }
    ~WindowRig() {
        free_chain_windows(chain);
        free_spectral_context(spectral);
    }
    void Geometry(int order, int overlap) {
        context.frameSize = 1 << order;
        context.overlap = overlap;
        context.tail = overlap;
        context.fftOrder = order;
        context.sampleRate = 48000.0f;
        context.chainWindows = chain;
        // Goes last: the tests read hop, halfOverlap and the chain's curves right after this call,
        // so the fields above must already hold the new geometry.
        context.SetFrame(false);
    }
};

// Sum over the frames that overlap sample i of the first hop: window x analysis.
double overlap_sum(const float* window, const float* analysis, int n, int hop, int i) {
    double s = 0.0;
    // One term per overlapping frame: n = 1024 and hop = 256 give, for i = 0, the products at 0,
    // 256, 512 and 768. Without overlap hop equals n and a single term remains.
    for (int k = i; k < n; k += hop) s += double(window[k]) * analysis[k];
    return s;
}

struct Overlap {
    int num, den;  // overlap = num / den of the frame
};

class WindowSums : public ::testing::TestWithParam<int> {};

// A frame multiplied by `window` and, after its processing, by `analysis` and overlap-added
// with hop N - O comes back unchanged: the products of overlapping frames sum to 1.
TEST_P(WindowSums, WindowTimesAnalysisOverlapAddsToOne) {
    const int order = GetParam();
    const int n = 1 << order;
    WindowRig rig;
    for (const Overlap ov : {Overlap{0, 1}, Overlap{1, 4}, Overlap{1, 2}, Overlap{5, 8}, Overlap{3, 4}}) {
        // Multiplying first keeps the division exact: order 7 with 5/8 gives 128 * 5 / 8 = 80 and
        // a hop of 48, so some samples lie under three frames and others under two.
        const int o = n * ov.num / ov.den;
        const int hop = n - o;
        rig.Geometry(order, o);
        SpectralContext::Configure(rig.spectral, &rig.context, false);
        double worst = 0.0, worstSpectral = 0.0;
        for (int i = 0; i < hop; ++i) {
            worst = std::max(worst, std::fabs(overlap_sum(rig.chain->window, rig.chain->analysis, n, hop, i) - 1.0));
            worstSpectral = std::max(
                worstSpectral, std::fabs(overlap_sum(rig.spectral->window, rig.spectral->analysis, n, hop, i) - 1.0));
        }
        EXPECT_LT(worst, 1e-6) << "order " << order << " overlap " << o;
        EXPECT_LT(worstSpectral, 1e-6) << "order " << order << " overlap " << o;
        // The analysis window alone does not: used on both sides the ripple would show.
        if (o == n / 2) {
            double a2 = 0.0;
            for (int i = 0; i < hop; ++i)
                a2 = std::max(a2, std::fabs(overlap_sum(rig.chain->analysis, rig.chain->analysis, n, hop, i) - 1.0));
            EXPECT_GT(a2, 1e-3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, WindowSums, ::testing::Range(7, 14));

TEST(ChainWindows, SameGeometryLeavesTheSetUntouched) {
    WindowRig rig;
    rig.Geometry(10, 512);
    // Out-of-range markers: they survive only if configuring the same geometry again writes
    // nothing.
    rig.chain->window[5] = 123.0f;
    rig.chain->tail_t[1000] = -7.0f;
    ChainContext::Configure(rig.chain, &rig.context, false);
    EXPECT_EQ(rig.chain->window[5], 123.0f);
    EXPECT_EQ(rig.chain->tail_t[1000], -7.0f);
    // The fade flag alone rebuilds everything.
    ChainContext::Configure(rig.chain, &rig.context, true);
    EXPECT_NE(rig.chain->window[5], 123.0f);
    // 48 samples are 1 ms at 48 kHz; the offset is half of that.
    EXPECT_EQ(rig.chain->fade_length, 48u);
    EXPECT_EQ(rig.chain->fade_offset, 24u);
    EXPECT_FLOAT_EQ(rig.chain->fade[0], 1.0f);
    EXPECT_NEAR(rig.chain->fade[47], 0.0f, 0.01f);
    // Every big-float run is released again.
    for (int i = 0; i < 3 * kBigfRunBuffers; ++i) EXPECT_EQ(rig.pool->in_use[i], 0) << i;
}

TEST(ChainWindows, HalfOverlapHasSingleTermTailsAndUnitFactors) {
    WindowRig rig;
    const int n = 1024, o = 512;
    rig.Geometry(10, o);
    EXPECT_EQ(rig.context.hop, 512);
    EXPECT_EQ(rig.context.halfOverlap, 0);
    for (int i = 0; i < n - o; ++i) EXPECT_EQ(rig.chain->tail_exact[i], 1.0f);
    for (int i = n - o; i < n; i += 37) {
        const double p = double(rig.chain->window[i]) * rig.chain->analysis[i];
        // The tolerance scales with 1 / p because p shrinks towards the frame's end and the exact
        // factor grows with it, whereas tail_t cannot pass 1.05 / 0.05 = 21.
        EXPECT_NEAR(rig.chain->tail_exact[i], 1.0 / p, 1e-3 / p) << i;
        EXPECT_NEAR(rig.chain->tail_t[i], (0.05 + 1.0) / (p + 0.05), 1e-4) << i;
    }
    // g = 0: the window is the taper itself; the inverse curve uses the order's floor t.
    EXPECT_FLOAT_EQ(rig.chain->floor, 0.05f);
    for (int i = 0; i < n; i += 101)
        EXPECT_NEAR(rig.chain->inverse[i], 1.0 / (rig.chain->window[i] * 0.95 + 0.05), 1e-5) << i;
    // Mirror symmetry of the per-sample curves.
    for (int i = 0; i < n / 2; i += 13) EXPECT_EQ(rig.chain->window[i], rig.chain->window[n - 1 - i]);
}

TEST(ChainWindows, QuarterHopUsesSquaredRaisedCosine) {
    WindowRig rig;
    const int n = 512;
    rig.Geometry(9, 384);
    EXPECT_EQ(rig.context.halfOverlap, 1);
    std::vector<float> sq(n);
    make_hann_window(sq.data(), n, 256, true);
    // Four frames overlap at a hop of 128, where squared raised cosines sum to 4 * 3/8 = 1.5; the
    // factor 2/3 brings that to 1.
    for (int i = 0; i < n; i += 7)
        EXPECT_NEAR(double(rig.chain->analysis[i]) * rig.chain->window[i], sq[i] * (2.0 / 3.0), 1e-6) << i;
}

TEST(HannWindow, FlatTopEdgesComplementEachOther) {
    const int n = 256, a = 64;
    std::vector<float> w(n);
    make_hann_window(w.data(), n, a, false);
    // The falling edge starts at n - a = 192, so w[0] pairs with w[192].
    for (int i = 0; i < a; ++i) EXPECT_NEAR(w[i] + w[n - a + i], 1.0f, 1e-6f) << i;
    for (int i = a; i < n - a; ++i) EXPECT_EQ(w[i], 1.0f);
    EXPECT_LT(w[0], 1e-3f);
    std::vector<float> t(n);
    make_tapered_window(t.data(), n, 32);
    EXPECT_NEAR(t[0], 0.5 * (1.0 - std::cos(3.14159265358979 / 64.0)), 1e-7);
    EXPECT_EQ(t[31], t[n - 32]);
    EXPECT_EQ(t[32], 1.0f);
}

}  // namespace
