#include "platform/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fft_rounding.h"
#include "platform/cpu.h"
#include "support/test_labels.h"

namespace {

using fft_rounding::passes;

using cd = std::complex<double>;

constexpr float kSentinel = 12345.5f;

// Double-precision references. Power-of-two lengths use a recursive radix-2 transform (checked
// itself against direct summation below); other lengths are summed directly.
void fft_recursive(std::vector<cd>& a, bool inverse) {
    const size_t n = a.size();
    if (n == 1) return;
    std::vector<cd> even(n / 2), odd(n / 2);
    for (size_t i = 0; i < n / 2; ++i) even[i] = a[2 * i], odd[i] = a[2 * i + 1];
    fft_recursive(even, inverse);
    fft_recursive(odd, inverse);
    const double sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n / 2; ++k) {
        const cd w = std::polar(1.0, sign * 2.0 * std::numbers::pi * double(k) / double(n)) * odd[k];
        a[k] = even[k] + w;
        a[k + n / 2] = even[k] - w;
    }
}

cd direct_bin(const std::vector<double>& x, size_t k) {
    const size_t n = x.size();
    cd sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t p = (k * i) % n;  // exact phase index keeps the reference accurate
        sum += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * double(p) / double(n));
    }
    return sum;
}

bool is_power_of_two(size_t n) { return n && !(n & (n - 1)); }

// Bins 0 .. n/2 of the real input x.
std::vector<cd> reference_spectrum(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<cd> bins(n / 2 + 1);
    if (is_power_of_two(n)) {
        std::vector<cd> a(x.begin(), x.end());
        fft_recursive(a, false);
        std::copy(a.begin(), a.begin() + long(n / 2 + 1), bins.begin());
    } else {
        for (size_t k = 0; k <= n / 2; ++k) bins[k] = direct_bin(x, k);
    }
    return bins;
}

// n reals from bins 0 .. n/2 (Hermitian extension; DC and Nyquist taken as real), scaled by 1/n.
std::vector<double> reference_inverse(const std::vector<cd>& bins, size_t n) {
    std::vector<cd> full(n);
    for (size_t k = 0; k <= n / 2; ++k) full[k] = bins[k];
    full[0] = bins[0].real();
    if (n % 2 == 0) full[n / 2] = bins[n / 2].real();
    for (size_t k = n / 2 + 1; k < n; ++k) full[k] = std::conj(bins[n - k]);
    std::vector<double> out(n);
    if (is_power_of_two(n)) {
        fft_recursive(full, true);
        for (size_t i = 0; i < n; ++i) out[i] = full[i].real() / double(n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            cd sum = 0;
            for (size_t k = 0; k < n; ++k)
                sum += full[k] * std::polar(1.0, 2.0 * std::numbers::pi * double((k * i) % n) / double(n));
            out[i] = sum.real() / double(n);
        }
    }
    return out;
}

std::vector<float> random_signal(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x) v = d(gen);
    return x;
}

// Largest error allowed in a bin of the transform of n values uniform in [-1, 1]: its bins have
// the rms sqrt(n / 3). The double references are exact to about 1e-13 beside it.
double bin_tolerance(size_t n) { return fft_rounding::bound(passes(n), std::sqrt(double(n) / 3.0)); }

// Largest error allowed in a sample after the forward and the inverse transform of values
// uniform in [-1, 1] (rms 1 / sqrt 3): twice the passes. The scaling by 1/n is exact for powers
// of two and one more rounding for other lengths.
double round_trip_tolerance(size_t n) { return fft_rounding::bound(2.0 * passes(n) + 1.0, 1.0 / std::sqrt(3.0)); }

struct Buffers {
    // Room for the spectrum plus guard floats on each side that must never be written.
    explicit Buffers(size_t n) : n(n), storage(n + 2 + 16 + 16, kSentinel) {}
    float* data(size_t offset = 0) { return storage.data() + 16 + offset; }
    bool guards_intact(size_t used, size_t offset = 0) const {
        for (size_t i = 0; i < storage.size(); ++i) {
            const bool inside = i >= 16 + offset && i < 16 + offset + used;
            if (!inside && storage[i] != kSentinel) return false;
        }
        return true;
    }
    size_t n;
    std::vector<float> storage;
};

struct PlanHolder {
    explicit PlanHolder(size_t n)
        : setup(is_power_of_two(n) ? fft_spec_create(int(std::log2(double(n)))) : dft_spec_create(int32_t(n))) {}
    ~PlanHolder() { fft_spec_free(setup); }
    PlanHolder(const PlanHolder&) = delete;
    PlanHolder& operator=(const PlanHolder&) = delete;
    FftSpec* setup;
};

class FftLength : public ::testing::TestWithParam<size_t> {};

std::string length_name(const ::testing::TestParamInfo<size_t>& info) { return "n" + std::to_string(info.param); }

std::vector<size_t> all_lengths() {
    std::vector<size_t> v;
    for (int order = 1; order <= 16; ++order) v.push_back(size_t(1) << order);
    v.push_back(2352);
    v.push_back(5120);
    return v;
}

TEST_P(FftLength, ForwardGivesPackedUnscaledSpectrum) {
    const size_t n = GetParam();
    PlanHolder s(n);
    ASSERT_NE(s.setup, nullptr);
    EXPECT_EQ(fft_spec_length(s.setup), int32_t(n));

    const std::vector<float> x = random_signal(n, uint32_t(n));
    const std::vector<double> xd(x.begin(), x.end());
    const std::vector<cd> ref = reference_spectrum(xd);

    Buffers in(n), out(n);
    std::copy(x.begin(), x.end(), in.data());
    std::vector<uint8_t> work(1 << 20);
    ASSERT_EQ(fft_forward(s.setup, in.data(), out.data(), work.data()), kFftOk);

    EXPECT_TRUE(in.guards_intact(n));
    EXPECT_TRUE(out.guards_intact(n + 2)) << "wrote outside the n + 2 floats of the spectrum";
    EXPECT_EQ(0, std::memcmp(in.data(), x.data(), n * sizeof(float))) << "input changed";

    const float* y = out.data();
    EXPECT_EQ(y[1], 0.0f);      // imaginary part of DC
    EXPECT_EQ(y[n + 1], 0.0f);  // imaginary part of Nyquist
    const double tol = bin_tolerance(n);
    double worst = 0;
    for (size_t k = 0; k <= n / 2; ++k) {
        worst = std::max(worst, std::abs(cd(y[2 * k], y[2 * k + 1]) - ref[k]));
    }
    EXPECT_LT(worst, tol) << "largest bin error";

    // A few bins by direct summation, independent of the recursive reference.
    for (size_t k : {size_t(0), size_t(1), n / 2, n / 3, n / 2 - 1}) {
        const cd d = direct_bin(xd, k);
        EXPECT_LT(std::abs(cd(y[2 * k], y[2 * k + 1]) - d), tol) << "bin " << k;
    }
}

TEST_P(FftLength, InverseScalesByOneOverNAndIgnoresImaginaryDcAndNyquist) {
    const size_t n = GetParam();
    PlanHolder s(n);
    ASSERT_NE(s.setup, nullptr);

    // A spectrum with non-zero imaginary parts at DC and Nyquist, which the inverse must ignore.
    std::mt19937 gen(uint32_t(n) + 7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> setup(n + 2);
    for (auto& v : setup) v = d(gen);
    setup[1] = 0.75f;
    setup[n + 1] = -0.5f;
    std::vector<cd> bins(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) bins[k] = cd(setup[2 * k], setup[2 * k + 1]);
    const std::vector<double> ref = reference_inverse(bins, n);

    Buffers in(n), out(n);
    std::copy(setup.begin(), setup.end(), in.data());
    ASSERT_EQ(fft_inverse(s.setup, in.data(), out.data(), nullptr), kFftOk);
    EXPECT_TRUE(out.guards_intact(n)) << "wrote beyond n reals";
    EXPECT_TRUE(in.guards_intact(n + 2));
    EXPECT_EQ(0, std::memcmp(in.data(), setup.data(), (n + 2) * sizeof(float)))
        << "out-of-place inverse changed its input";

    // Bins with parts uniform in [-1, 1] give outputs of rms sqrt(2 / (3 n)); one transform's
    // passes and the scaling round them.
    const double tol = fft_rounding::bound(passes(n) + 1.0, std::sqrt(2.0 / (3.0 * double(n))));
    double worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(double(out.data()[i]) - ref[i]));
    EXPECT_LT(worst, tol);

    // In place: the same numbers (to rounding), the n reals at the start of the buffer.
    Buffers io(n);
    std::copy(setup.begin(), setup.end(), io.data());
    ASSERT_EQ(fft_inverse_inplace(s.setup, io.data(), nullptr), kFftOk);
    EXPECT_TRUE(io.guards_intact(n + 2));
    worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(double(io.data()[i]) - ref[i]));
    EXPECT_LT(worst, tol);
}

TEST_P(FftLength, RoundTripInPlaceOutOfPlaceAndUnaligned) {
    const size_t n = GetParam();
    PlanHolder s(n);
    ASSERT_NE(s.setup, nullptr);
    const std::vector<float> x = random_signal(n, 99);

    // Out of place, aligned.
    std::vector<float> spec_oop(n + 2), back_oop(n);
    ASSERT_EQ(fft_forward(s.setup, x.data(), spec_oop.data(), nullptr), kFftOk);
    ASSERT_EQ(fft_inverse(s.setup, spec_oop.data(), back_oop.data(), nullptr), kFftOk);
    const double tol = round_trip_tolerance(n);
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(back_oop[i], x[i], tol) << "sample " << i;

    // In place gives the same spectrum and signal. The in-place and unaligned plans may take
    // other codelets: two spectra each within the bin tolerance of the exact one.
    Buffers io(n);
    std::copy(x.begin(), x.end(), io.data());
    ASSERT_EQ(fft_forward_inplace(s.setup, io.data(), nullptr), kFftOk);
    EXPECT_TRUE(io.guards_intact(n + 2));
    const double btol = 2.0 * bin_tolerance(n);
    for (size_t i = 0; i < n + 2; ++i) ASSERT_NEAR(io.data()[i], spec_oop[i], btol) << "float " << i;
    ASSERT_EQ(fft_inverse_inplace(s.setup, io.data(), nullptr), kFftOk);
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(io.data()[i], x[i], tol) << "sample " << i;

    // Buffers one float off the SIMD alignment take the other plans and agree.
    for (size_t offset : {size_t(1), size_t(3)}) {
        Buffers in(n), sp(n), out(n);
        std::copy(x.begin(), x.end(), in.data(offset));
        ASSERT_EQ(fft_forward(s.setup, in.data(offset), sp.data(offset), nullptr), kFftOk);
        EXPECT_TRUE(sp.guards_intact(n + 2, offset));
        for (size_t i = 0; i < n + 2; ++i) ASSERT_NEAR(sp.data(offset)[i], spec_oop[i], btol) << "float " << i;
        ASSERT_EQ(fft_inverse(s.setup, sp.data(offset), out.data(offset), nullptr), kFftOk);
        EXPECT_TRUE(out.guards_intact(n, offset));
        for (size_t i = 0; i < n; ++i) ASSERT_NEAR(out.data(offset)[i], x[i], tol) << "sample " << i;

        Buffers unaligned_io(n);
        std::copy(x.begin(), x.end(), unaligned_io.data(offset));
        ASSERT_EQ(fft_forward_inplace(s.setup, unaligned_io.data(offset), nullptr), kFftOk);
        ASSERT_EQ(fft_inverse_inplace(s.setup, unaligned_io.data(offset), nullptr), kFftOk);
        EXPECT_TRUE(unaligned_io.guards_intact(n + 2, offset));
        for (size_t i = 0; i < n; ++i) ASSERT_NEAR(unaligned_io.data(offset)[i], x[i], tol) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, FftLength, ::testing::ValuesIn(all_lengths()), length_name);

// The split and join passes four pairs of bins at a time (AVX) give the bits of the two-pair
// loops: every length of the half-length form, forward and inverse, in place and out of place.
TEST(Fft, EightWideSplitAndJoinGiveTheSameBits) {
    if (!cpu_has_os_avx()) GTEST_SKIP() << "no AVX on this processor";
    const bool saved = avx2_enabled.load();
    for (int order = 4; order <= 16; ++order) {
        SCOPED_TRACE(order);
        const size_t n = size_t(1) << order;
        PlanHolder plan(n);
        ASSERT_NE(plan.setup, nullptr);
        const std::vector<float> x = random_signal(n, 40u + unsigned(order));
        std::vector<float> spectra[2], backs[2], inplace[2];
        for (int eight = 0; eight < 2; ++eight) {
            avx2_enabled.store(eight != 0);
            spectra[eight].assign(n + 2, 0.0f);
            backs[eight].assign(n + 2, 0.0f);
            ASSERT_EQ(fft_forward(plan.setup, x.data(), spectra[eight].data(), nullptr), kFftOk);
            ASSERT_EQ(fft_inverse(plan.setup, spectra[eight].data(), backs[eight].data(), nullptr), kFftOk);
            inplace[eight] = x;
            inplace[eight].resize(n + 2, 0.0f);
            ASSERT_EQ(fft_forward_inplace(plan.setup, inplace[eight].data(), nullptr), kFftOk);
            ASSERT_EQ(fft_inverse_inplace(plan.setup, inplace[eight].data(), nullptr), kFftOk);
        }
        EXPECT_EQ(0, std::memcmp(spectra[0].data(), spectra[1].data(), (n + 2) * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(backs[0].data(), backs[1].data(), n * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(inplace[0].data(), inplace[1].data(), n * sizeof(float)));
    }
    avx2_enabled.store(saved);
}

// The turned transforms against the product pass and the plain transform they fold together:
// the same bits, at the lengths of each path (the plain real-input form, the half-length form's
// two- and four-pair loops and their tails, its work frames above 8,192 points), four pairs at
// a time or two.
// Arrays on 64-byte boundaries: the transforms pick their plans by alignment, and the references
// below must take the plans that the turned transforms take.
struct AlignedArray {
    std::vector<float> store;
    float* p;
    AlignedArray(size_t n, float fill) : store(n + 16, fill) {
        const auto at = reinterpret_cast<uintptr_t>(store.data());
        p = store.data() + ((64 - at % 64) % 64) / sizeof(float);
    }
    float& operator[](size_t i) { return p[i]; }
};

TEST(Fft, TurnedTransformsGiveTheBitsOfAProductPassAndTheTransform) {
    auto product = [](float xr, float xi, float cr, float ci, float* y) {
        y[0] = xr * cr + xi * -ci;
        y[1] = xi * cr + xr * ci;
    };
    for (size_t n : {size_t(8), size_t(10), size_t(16), size_t(24), size_t(40), size_t(64), size_t(4096),
                     size_t(16384), size_t(65536)}) {
        PlanHolder plan(n);
        ASSERT_NE(plan.setup, nullptr);
        const size_t h = n / 2, floats = n + 2;
        const std::vector<float> signal = random_signal(n, 70u + unsigned(n));
        AlignedArray x(floats, 0.0f), X(floats, 0.0f), c(floats, 0.0f), acc0(floats, 0.0f);
        std::copy(signal.begin(), signal.begin() + std::ptrdiff_t(n), x.p);
        ASSERT_EQ(fft_forward(plan.setup, x.p, X.p, nullptr), kFftOk);
        std::mt19937 gen{unsigned(n)};
        std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
        std::normal_distribution<float> level(0.0f, 100.0f);
        for (size_t k = 0; k <= h; ++k) {
            const double a = angle(gen);
            c[2 * k] = float(std::cos(a));
            c[2 * k + 1] = float(std::sin(a));
            acc0[2 * k] = level(gen);
            acc0[2 * k + 1] = level(gen);
        }
        const float dc = X[0], nyquist = 2.0f * X[2 * h];
        // References: the spectrum turned bin by bin, then transformed; transformed, then turned.
        AlignedArray Y(floats, 0.0f), back(floats, 0.0f);
        std::vector<float> forward_set(acc0.p, acc0.p + floats), forward_add = forward_set;
        Y[0] = dc;
        Y[2 * h] = nyquist;
        for (size_t k = 1; k < h; ++k) {
            product(X[2 * k], X[2 * k + 1], c[2 * k], c[2 * k + 1], &Y[2 * k]);
            float t[2];
            product(X[2 * k], X[2 * k + 1], c[2 * k], -c[2 * k + 1], t);
            forward_set[2 * k] = t[0];
            forward_set[2 * k + 1] = t[1];
            forward_add[2 * k] = acc0[2 * k] + t[0];
            forward_add[2 * k + 1] = acc0[2 * k + 1] + t[1];
        }
        ASSERT_EQ(fft_inverse(plan.setup, Y.p, back.p, nullptr), kFftOk);
        const bool saved = avx2_enabled.load();
        for (int eight = 0; eight < (cpu_has_os_avx() ? 2 : 1); ++eight) {
            SCOPED_TRACE("n " + std::to_string(n) + (eight ? ", four pairs at a time" : ", two pairs at a time"));
            avx2_enabled.store(eight != 0);
            AlignedArray out(floats, kSentinel);
            ASSERT_EQ(fft_inverse_turned(plan.setup, X.p, c.p, dc, nyquist, out.p), kFftOk);
            EXPECT_EQ(0, std::memcmp(out.p, back.p, n * sizeof(float)));
            for (bool add : {false, true}) {
                AlignedArray a(floats, 0.0f);
                std::copy(acc0.p, acc0.p + floats, a.p);
                float edges[2] = {kSentinel, kSentinel};
                ASSERT_EQ(fft_forward_turned(plan.setup, x.p, c.p, a.p, add, edges), kFftOk);
                const std::vector<float>& want = add ? forward_add : forward_set;
                EXPECT_EQ(0, std::memcmp(a.p, want.data(), floats * sizeof(float))) << "add " << add;
                EXPECT_EQ(edges[0], X[0]);
                EXPECT_EQ(edges[1], X[2 * h]);
            }
        }
        avx2_enabled.store(saved);
    }
    // Odd lengths have no Nyquist bin to take: refused, nothing written; null setups and buffers
    // are reported as the other transforms report them.
    PlanHolder odd(9);
    ASSERT_NE(odd.setup, nullptr);
    std::vector<float> v(12, 1.0f), out(12, kSentinel), c(12, 1.0f);
    float edges[2] = {kSentinel, kSentinel};
    EXPECT_EQ(fft_inverse_turned(odd.setup, v.data(), c.data(), 1.0f, 0.0f, out.data()), kFftBadSize);
    EXPECT_EQ(fft_forward_turned(odd.setup, v.data(), c.data(), out.data(), false, edges), kFftBadSize);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float f) { return f == kSentinel; }));
    EXPECT_EQ(edges[0], kSentinel);
    EXPECT_EQ(fft_inverse_turned(nullptr, v.data(), c.data(), 1.0f, 0.0f, out.data()), kFftNullSpec);
    EXPECT_EQ(fft_forward_turned(odd.setup, v.data(), nullptr, out.data(), false, edges), kFftNullBuffer);
}

TEST(FftReference, RecursiveTransformAgreesWithDirectSummation) {
    const std::vector<float> x = random_signal(64, 5);
    const std::vector<double> xd(x.begin(), x.end());
    const std::vector<cd> bins = reference_spectrum(xd);
    for (size_t k = 0; k <= 32; ++k) EXPECT_LT(std::abs(bins[k] - direct_bin(xd, k)), 1e-12) << k;
    const std::vector<double> back = reference_inverse(bins, 64);
    for (size_t i = 0; i < 64; ++i) EXPECT_NEAR(back[i], xd[i], 1e-12);
}

TEST(Fft, KnownSpectrumOfACosine) {
    // cos(2 pi 3 i / 16) + 0.5: DC = 8, bin 3 = 8, everything else 0.
    PlanHolder s(16);
    std::vector<float> x(16), y(18, kSentinel);
    for (int i = 0; i < 16; ++i) x[i] = float(std::cos(2 * std::numbers::pi * 3 * i / 16) + 0.5);
    ASSERT_EQ(fft_forward(s.setup, x.data(), y.data(), nullptr), kFftOk);
    // The 16 bins of the full spectrum (8, 8 and 8 at bins 0, 3 and 13) have the rms sqrt 12;
    // the inputs' own rounding to float (at most u each, below 1.5) adds up to 16 u to a bin.
    const double spectrum_tol = fft_rounding::bound(passes(16), std::sqrt(12.0)) + 16.0 * fft_rounding::kU;
    for (int k = 0; k <= 8; ++k) {
        EXPECT_NEAR(y[2 * k], k == 0 || k == 3 ? 8.0 : 0.0, spectrum_tol) << k;
        EXPECT_NEAR(y[2 * k + 1], 0.0, spectrum_tol) << k;
    }
    std::vector<float> back(16);
    ASSERT_EQ(fft_inverse(s.setup, y.data(), back.data(), nullptr), kFftOk);
    // Back to the float inputs (rms sqrt(1/2 + 1/4)) through both transforms.
    const double back_tol = fft_rounding::bound(2.0 * passes(16), std::sqrt(0.75));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], x[i], back_tol);
}

// A released length asked for again gets the released plans back (an engine built again reuses
// its table), only for the same length, and they still transform correctly.
TEST(Fft, ReleasedPlansServeTheNextRequestOfTheirLengthOnly) {
    FftSpec* a = dft_spec_create(48);
    ASSERT_NE(a, nullptr);
    fft_spec_free(a);
    FftSpec* other = dft_spec_create(50);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(fft_spec_length(other), 50);
    FftSpec* again = dft_spec_create(48);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, a);
    EXPECT_EQ(fft_spec_length(again), 48);
    // Both held at once: the second is a new one.
    FftSpec* second = dft_spec_create(48);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, again);
    const std::vector<float> x = random_signal(48, 9);
    std::vector<float> y(50), back(48);
    for (FftSpec* s : {again, second}) {
        ASSERT_EQ(fft_forward(s, x.data(), y.data(), nullptr), kFftOk);
        ASSERT_EQ(fft_inverse(s, y.data(), back.data(), nullptr), kFftOk);
        for (int i = 0; i < 48; ++i) EXPECT_NEAR(back[size_t(i)], x[size_t(i)], round_trip_tolerance(48));
    }
    fft_spec_free(again);
    fft_spec_free(second);
    fft_spec_free(other);
}

TEST(Fft, NullSpecAndNullBuffersAreReportedNoOps) {
    std::vector<float> a(66, 1.5f), b(66, 2.5f);
    EXPECT_EQ(fft_forward(nullptr, a.data(), b.data(), nullptr), kFftNullSpec);
    EXPECT_EQ(fft_inverse(nullptr, a.data(), b.data(), nullptr), kFftNullSpec);
    EXPECT_EQ(fft_forward_inplace(nullptr, a.data(), nullptr), kFftNullSpec);
    EXPECT_EQ(fft_inverse_inplace(nullptr, a.data(), nullptr), kFftNullSpec);
    PlanHolder s(64);
    EXPECT_EQ(fft_forward(s.setup, nullptr, b.data(), nullptr), kFftNullBuffer);
    EXPECT_EQ(fft_forward(s.setup, a.data(), nullptr, nullptr), kFftNullBuffer);
    EXPECT_EQ(fft_inverse(s.setup, nullptr, b.data(), nullptr), kFftNullBuffer);
    EXPECT_EQ(fft_inverse_inplace(s.setup, nullptr, nullptr), kFftNullBuffer);
    for (float v : a) ASSERT_EQ(v, 1.5f);
    for (float v : b) ASSERT_EQ(v, 2.5f);
    EXPECT_EQ(fft_spec_length(nullptr), 0);
    fft_spec_free(nullptr);
}

TEST(Fft, SizesOutOfRangeMakeNoSpec) {
    int32_t spec_bytes = -1, setup_bytes = -1, work_bytes = -1;
    for (int order : {0, -1, 17, 40}) {
        EXPECT_EQ(fft_spec_create(order), nullptr) << order;
        EXPECT_EQ(fft_get_size(order, &spec_bytes, &setup_bytes, &work_bytes), kFftBadSize) << order;
    }
    EXPECT_EQ(work_bytes, -1) << "a failed query must not write its outputs";
    for (int32_t length : {0, -5, kDftMaxLength + 1}) {
        EXPECT_EQ(dft_spec_create(length), nullptr) << length;
        EXPECT_EQ(dft_get_size(length, &spec_bytes, &setup_bytes, &work_bytes), kFftBadSize) << length;
    }
    // Every valid order reports a work size that holds its spectrum, growing with the order.
    int32_t previous = 0;
    for (int order = 1; order <= 16; ++order) {
        ASSERT_EQ(fft_get_size(order, &spec_bytes, &setup_bytes, &work_bytes), kFftOk);
        EXPECT_GE(work_bytes, int32_t(((1 << order) + 2) * sizeof(float)));
        EXPECT_GE(work_bytes, previous);
        EXPECT_GT(spec_bytes, 0);
        EXPECT_GE(setup_bytes, 0);
        previous = work_bytes;
    }
}

ORLAVEX_LABELS("threads");
TEST(Fft, SharedSpecsFromManyThreadsGiveIdenticalResults) {
    // Several orders and one DFT length, each setup shared by every thread; meanwhile another
    // thread keeps making and freeing specs, which goes through the planner lock. 16,384 points
    // take the setup's own work frames (three a claim in its four-transform form).
    const std::vector<size_t> lengths = {128, 1024, 4096, 2352, 16384};
    std::vector<FftSpec*> specs;
    for (size_t n : lengths)
        specs.push_back(is_power_of_two(n) ? fft_spec_create(int(std::log2(double(n)))) : dft_spec_create(int32_t(n)));
    for (auto* s : specs) ASSERT_NE(s, nullptr);

    std::vector<std::vector<float>> inputs, expected_spec, expected_back;
    for (size_t j = 0; j < lengths.size(); ++j) {
        const size_t n = lengths[j];
        inputs.push_back(random_signal(n, uint32_t(j + 1)));
        expected_spec.emplace_back(n + 2);
        expected_back.emplace_back(n);
        fft_forward(specs[j], inputs[j].data(), expected_spec[j].data(), nullptr);
        fft_inverse(specs[j], expected_spec[j].data(), expected_back[j].data(), nullptr);
    }

    constexpr int kThreads = 4;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    std::atomic<bool> done{false};
    std::thread planner([&] {
        int32_t length = 300;
        while (!done.load()) {
            FftSpec* s = dft_spec_create(length++);
            fft_spec_free(s);
        }
    });
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                for (size_t j = 0; j < lengths.size(); ++j) {
                    const size_t n = lengths[j];
                    std::vector<float> setup(n + 2), back(n);
                    fft_forward(specs[j], inputs[j].data(), setup.data(), nullptr);
                    fft_inverse(specs[j], setup.data(), back.data(), nullptr);
                    if (std::memcmp(setup.data(), expected_spec[j].data(), setup.size() * sizeof(float)) != 0 ||
                        std::memcmp(back.data(), expected_back[j].data(), back.size() * sizeof(float)) != 0)
                        ++mismatches[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    done.store(true);
    planner.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    for (auto* s : specs) fft_spec_free(s);
}

}  // namespace
