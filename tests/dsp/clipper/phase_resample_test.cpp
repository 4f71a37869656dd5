// Resampling by phases against the one longer transform it stands for: up by zero-padding the
// n-point spectrum in a P n-point inverse, down by the P n-point spectrum's bins 0 .. n/2 in an
// n-point inverse, for both factors and lengths from the shortest the clipper uses to its longest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/clipper/phase_resample.h"
#include "platform/fft.h"
#include "platform/fft_rounding.h"

namespace {

std::vector<float> noise(uint32_t seed, int n) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0.0f, 6000.0f);
    std::vector<float> v(size_t(n) + 2);
    for (int i = 0; i < n; ++i) v[size_t(i)] = d(gen);
    return v;
}

double rms(const std::vector<float>& v, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += double(v[size_t(i)]) * v[size_t(i)];
    return std::sqrt(s / n);
}

int order_of(int n) { return int(std::lround(std::log2(double(n)))); }

struct Rig {
    int n, f, P;
    FftSpec* shortSetup;
    FftSpec* longSetup;
    std::vector<float> turns, bins, turned, phases[3];
    PhaseResampler p;

    Rig(int n_, int f_) : n(n_), f(f_), P(1 << f_) {
        shortSetup = fft_spec_create(order_of(n));
        longSetup = fft_spec_create(order_of(n) + f);
        const size_t row = phase_turn_row_floats(n);
        turns.assign(3 * row, 0.0f);
        make_phase_turns(turns.data(), row, n);
        bins.assign(size_t(n) + 2, 0.0f);
        turned.assign(size_t(n) + 2, 0.0f);
        for (auto& q : phases) q.assign(size_t(n) + 2, 0.0f);
        p.setup = shortSetup;
        p.n = n;
        p.turns = turns.data();
        p.row = row;
        p.bins = bins.data();
        p.turned = turned.data();
        for (int r = 0; r < 3; ++r) p.phases[r] = phases[r].data();
    }
    ~Rig() {
        fft_spec_free(shortSetup);
        fft_spec_free(longSetup);
    }
};

struct Case {
    int n, f;
};
const Case kCases[] = {{64, 1}, {64, 2}, {1024, 1}, {1024, 2}, {16384, 1}, {16384, 2}};

// The bound: each route's own rounding (fft_rounding.h) at the level of the result, added. The
// longer route takes log2 n + log2 P n passes; the phases log2 n forward, one complex product,
// log2 n inverse, and going down the sum of the P phases (log2 P adds) and phase 0 added.
double bound(int n, int f, double level) {
    const double l = std::log2(double(n));
    return fft_rounding::bound(2.0 * l + f + 2.0 * l + 1.0 + f + 1.0, level);
}

TEST(PhaseResample, InterpolationIsTheZeroPaddedLongerInverse) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " f " << c.f);
        Rig g(c.n, c.f);
        ASSERT_NE(g.shortSetup, nullptr);
        ASSERT_NE(g.longSetup, nullptr);
        const int L = g.P * c.n;
        // Noise over the whole band, the n / 2 bin included (it counts twice in the longer inverse).
        const std::vector<float> src = noise(uint32_t(c.n + c.f), c.n);
        std::vector<float> wide(size_t(L) + 2, 0.0f), reference(static_cast<size_t>(L)), out(static_cast<size_t>(L));
        fft_forward(g.shortSetup, src.data(), wide.data(), nullptr);
        fft_inverse(g.longSetup, wide.data(), reference.data(), nullptr);
        interpolate_by_phases(g.p, c.f, src.data(), out.data());
        double worst = 0.0;
        for (int t = 0; t < L; ++t) worst = std::max(worst, double(std::fabs(out[size_t(t)] - reference[size_t(t)])));
        const double level = rms(std::vector<float>(reference.begin(), reference.end()), L);
        EXPECT_LE(worst, bound(c.n, c.f, level)) << "level " << level;
        // The source is untouched (phase 0 reads it after the transforms).
        EXPECT_EQ(src, noise(uint32_t(c.n + c.f), c.n));
    }
}

TEST(PhaseResample, DecimationIsTheLongerSpectrumCutToTheShorterBand) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " f " << c.f);
        Rig g(c.n, c.f);
        const int L = g.P * c.n;
        // Noise over the long frame's whole band: the part above n / 2 must go.
        const std::vector<float> v = noise(uint32_t(7 * c.n + c.f), L);
        std::vector<float> bins(size_t(L) + 2), reference(static_cast<size_t>(c.n)), out(static_cast<size_t>(c.n));
        fft_forward(g.longSetup, v.data(), bins.data(), nullptr);
        fft_inverse(g.shortSetup, bins.data(), reference.data(), nullptr);
        decimate_by_phases(g.p, c.f, v.data(), out.data());
        double worst = 0.0;
        for (int m = 0; m < c.n; ++m) worst = std::max(worst, double(std::fabs(out[size_t(m)] - reference[size_t(m)])));
        const double level = rms(reference, c.n);
        EXPECT_LE(worst, bound(c.n, c.f, level)) << "level " << level;
    }
}

// Up and down again gives the frame back (scaled by 1 / P, then P): the pair the clipper runs
// around each clip, with no clip between.
TEST(PhaseResample, UpAndDownGiveTheFrameBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " f " << c.f);
        Rig g(c.n, c.f);
        const std::vector<float> src = noise(uint32_t(3 * c.n + c.f), c.n);
        std::vector<float> up(static_cast<size_t>(g.P * c.n)), back(static_cast<size_t>(c.n));
        interpolate_by_phases(g.p, c.f, src.data(), up.data());
        decimate_by_phases(g.p, c.f, up.data(), back.data());
        double worst = 0.0;
        for (int m = 0; m < c.n; ++m) worst = std::max(worst, double(std::fabs(back[size_t(m)] - src[size_t(m)])));
        EXPECT_LE(worst, 2.0 * bound(c.n, c.f, rms(src, c.n)));
    }
}

}  // namespace
