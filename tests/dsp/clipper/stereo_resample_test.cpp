// The stereo clipper's four-times resampling: the round trip against a numpy reference of its
// low-pass, no loss at 32 kHz, no stale bins when the part kinds alternate, and the half-frame
// kinds against the whole frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "dsp/clipper/stereo_clipper.h"
#include "platform/fft.h"
#include "platform/fft_rounding.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr int kOrder = 10;
constexpr int kN = 1 << kOrder;

struct FftTables {
    FftTables() { init_fft_specs(); }
    ~FftTables() { release_fft_specs(); }
};

std::vector<float> noise(uint32_t seed, int n = kN) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0.0f, 6000.0f);
    std::vector<float> v(n);
    for (float& x : v) x = d(gen);
    return v;
}

// Runs kind 3 up and down on a pair; returns channel 0 and channel 1 back at the block rate.
struct RoundTrip {
    std::vector<float> l, r;
};

RoundTrip round_trip(Clip2Ch& e, std::vector<float> l, std::vector<float> r) {
    std::vector<float> up0(4 * kN), up1(4 * kN), out0(kN), out1(kN);
    float* in[2] = {l.data(), r.data()};
    float* up[2] = {up0.data(), up1.data()};
    float* out[2] = {out0.data(), out1.data()};
    e.PrepareInput(3, in, up);
    e.PostProcess(3, up, out, false);
    return {out0, out1};
}

double rel_error(const std::vector<float>& a, const std::vector<double>& b) {
    double e = 0.0, s = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        e += (a[i] - b[i]) * (a[i] - b[i]);
        s += b[i] * b[i];
    }
    return std::sqrt(e / s);
}

// Largest relative rms error of the round trip: four float transforms (N points forward, 4 N
// back, 4 N forward, N back), each of log2 of its length passes that round at most about 7 u of
// the level they carry, norm-wise (platform/fft_rounding.h), whichever codelets the planner
// picks; the low-pass gains round each bin once more (one pass more). 1.9e-5 at 2^10; a bin lost
// from the 2^10-point frame costs about 1 / sqrt(512) = 0.04 of white noise.
const double kRoundTripTolerance =
    fft_rounding::bound(2.0 * fft_rounding::passes(kN) + 2.0 * fft_rounding::passes(4 * kN) + 1.0, 1.0);

TEST(Clip2ChResample, RoundTripIsTheLowPassAtTheInputLevel) {
    FftTables tables;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    const auto l = noise(1), r = noise(2);
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(e->SetFrame(rate, kOrder));
        const RoundTrip out = round_trip(*e, l, r);
        // Reference: the taper from 17.5 kHz to the stop band at 18.7 kHz on the packed bins'
        // float indices (multiples of 4 of the whole-frame bins), in double precision.
        std::ostringstream py;
        py.precision(9);
        py << "import numpy as np\nN=" << kN << "\nr=" << rate << "\n";
        for (const auto* v : {&l, &r}) {
            py << "x=np.array([";
            for (float s : *v) py << s << ",";
            py << "])\nX=np.fft.rfft(x)\n"
               << "g=(2*int(np.floor(18700*N/r)))&~3\nf=(2*int(np.floor(17500*N/r)))&~3\n"
               << "for k in range(N//2+1):\n i=2*k\n"
               << " if f<=i<g: X[k]*=(g-i)/(g-f+1)\n"
               << " elif i>=g: X[k]=0\n"
               << "for y in np.fft.irfft(X,N): print(y)\n";
        }
        const std::vector<double> ref = testsupport::python_numbers(py.str());
        ASSERT_EQ(ref.size(), size_t(2 * kN));
        const std::vector<double> ref_l(ref.begin(), ref.begin() + kN), ref_r(ref.begin() + kN, ref.end());
        EXPECT_LT(rel_error(out.l, ref_l), kRoundTripTolerance);
        EXPECT_LT(rel_error(out.r, ref_r), kRoundTripTolerance);
        // The filter did something: the stop band of white noise is a good share of the frame.
        std::vector<double> in_l(l.begin(), l.end());
        EXPECT_GT(rel_error(out.l, in_l), 0.05);
    }
}

TEST(Clip2ChResample, At32kHzNothingIsRemoved) {
    FftTables tables;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    ASSERT_TRUE(e->SetFrame(32000.0f, kOrder));
    const auto l = noise(3), r = noise(4);
    const RoundTrip out = round_trip(*e, l, r);
    EXPECT_LT(rel_error(out.l, std::vector<double>(l.begin(), l.end())), kRoundTripTolerance);
    EXPECT_LT(rel_error(out.r, std::vector<double>(r.begin(), r.end())), kRoundTripTolerance);
}

// With keep_bins the outputs receive the low-passed bins: their inverse is the decimated frame.
TEST(Clip2ChResample, KeptBinsAreTheSpectrumOfTheDecimatedFrame) {
    FftTables tables;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    ASSERT_TRUE(e->SetFrame(48000.0f, kOrder));
    auto l = noise(5), r = noise(6);
    const RoundTrip want = round_trip(*e, l, r);
    std::vector<float> up0(4 * kN), up1(4 * kN), b0(kN + 2, -1.0f), b1(kN + 2, -1.0f);
    float* in[2] = {l.data(), r.data()};
    float* up[2] = {up0.data(), up1.data()};
    float* bins[2] = {b0.data(), b1.data()};
    e->PrepareInput(3, in, up);
    e->PostProcess(3, up, bins, true);
    for (int c = 0; c < 2; ++c) {
        std::vector<float>& b = c ? b1 : b0;
        EXPECT_EQ(b[kN + 1], -1.0f) << c;  // N + 1 floats written, no more
        b[kN + 1] = 0.0f;
        std::vector<float> back(kN);
        fft_inverse(fft_specs[kOrder - 1], b.data(), back.data(), nullptr);
        const std::vector<float>& w = c ? want.r : want.l;
        for (int j = 0; j < kN; ++j) ASSERT_NEAR(back[j], w[j], 0.06f) << c << " " << j;
    }
}

// Switching between the whole frame and the half frames leaves nothing of the last transform in
// the cleared bands: every step equals the same step on a fresh engine, bit for bit.
TEST(Clip2ChResample, AlternatingKindsLeaveNoStaleBins) {
    FftTables tables;
    std::unique_ptr<Clip2Ch> used{new Clip2Ch()};
    ASSERT_TRUE(used->SetFrame(48000.0f, kOrder));
    // Repeats of one kind reuse a band cleared earlier: it holds only while the inverse
    // transforms leave their input as it was.
    const int sequence[] = {3, 3, 1, 1, 3, 1, 2, 2, 3, 2, 1, 3, 3};
    uint32_t seed = 10;
    for (int kind : sequence) {
        SCOPED_TRACE(kind);
        auto l = noise(seed++), r = noise(seed++);
        std::vector<float> a0(4 * kN, 0.0f), a1(4 * kN, 0.0f), b0(4 * kN, 0.0f), b1(4 * kN, 0.0f);
        float* in[2] = {l.data(), r.data()};
        float* ua[2] = {a0.data(), a1.data()};
        float* ub[2] = {b0.data(), b1.data()};
        used->PrepareInput(kind, in, ua);
        std::unique_ptr<Clip2Ch> fresh{new Clip2Ch()};
        ASSERT_TRUE(fresh->SetFrame(48000.0f, kOrder));
        fresh->PrepareInput(kind, in, ub);
        ASSERT_EQ(a0, b0);
        ASSERT_EQ(a1, b1);
        // The sixteen-times interpolation of the composite keeps its own bands the same way.
        std::vector<float> sa(16 * kN, 0.0f), sb(16 * kN, 0.0f);
        used->InterpolateOutput(kind, a0.data(), sa.data());
        fresh->InterpolateOutput(kind, a0.data(), sb.data());
        ASSERT_EQ(sa, sb);
    }
}

// The halves, each interpolated on its own, match the whole frame in their middles; their edges,
// where each half wraps round, do not (which is why the halves are joined with seams).
TEST(Clip2ChResample, HalfKindsEqualTheWholeFrameInTheMiddleOfEachHalf) {
    FftTables tables;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    ASSERT_TRUE(e->SetFrame(48000.0f, kOrder));
    std::vector<float> l(kN), r(kN);
    for (int j = 0; j < kN; ++j) {
        const double t = 2.0 * M_PI * j / 48000.0;
        l[j] = float(9000.0 * std::sin(440.0 * t) + 3000.0 * std::sin(2500.0 * t + 1.0));
        r[j] = float(7000.0 * std::sin(660.0 * t + 0.3));
    }
    std::vector<float> w0(4 * kN), w1(4 * kN), h0(4 * kN), h1(4 * kN);
    float* in[2] = {l.data(), r.data()};
    float* whole[2] = {w0.data(), w1.data()};
    float* halves[2] = {h0.data(), h1.data()};
    e->PrepareInput(3, in, whole);
    e->PrepareInput(1, in, halves);
    e->PrepareInput(2, in, halves);
    auto worst = [&](const std::vector<float>& a, const std::vector<float>& b, int from, int to) {
        double m = 0.0;
        for (int i = from; i < to; ++i) m = std::max(m, double(std::fabs(a[i] - b[i])));
        return m / 2500.0;  // relative to the interpolated peak level (a quarter of 10,000)
    };
    for (int half = 0; half < 2; ++half) {
        const int s = half * 2 * kN;
        EXPECT_LT(worst(w0, h0, s + kN / 2, s + 3 * kN / 2), 0.01) << half;
        EXPECT_LT(worst(w1, h1, s + kN / 2, s + 3 * kN / 2), 0.01) << half;
        EXPECT_GT(worst(w0, h0, s, s + 16), 0.02) << half;
    }
}

}  // namespace
