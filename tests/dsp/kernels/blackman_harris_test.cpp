// The display analyser: its window against the four-term formula, the leakage of a bin-centred
// sine, the caller's capacity (never written past, whatever n), the magnitude layout, and the
// window kept while the order stays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/kernels/blackman_harris.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double nuttall(int i, int L) {
    const double x = double(i) / double(L) * 0.5;
    return 0.3635819 - 0.4891775 * std::cos(2.0 * kPi * x) + 0.1365995 * std::cos(4.0 * kPi * x) -
           0.0106411 * std::cos(6.0 * kPi * x);
}

TEST(BlackmanHarris, WindowIsTheFourTermFormulaMirrored) {
    std::unique_ptr<BlackmanHarris> bh{new BlackmanHarris()};
    for (int k = 1; k <= 13; ++k) {
        bh->SetOrder(k);
        const int L = 1 << (k - 1);
        ASSERT_EQ(bh->overlap, L);
        for (int i = 0; i < L; ++i) ASSERT_NEAR(bh->half_window[i], nuttall(i, L), 1e-6) << k << " " << i;
    }
    // Applied to ones: symmetric over N; the DC magnitude is the window's sum.
    const int N = 8192;
    std::vector<float> v(N + 2, 1.0f);
    ASSERT_EQ(bh->ApplyWindow(v.data(), N, N + 2, true), 13);
    double sum = 0.0;
    for (int i = 0; i < N / 2; ++i) sum += 2.0 * nuttall(i, N / 2);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_NEAR(v[1], sum, sum * 1e-5);
    for (int i = 4; i < N / 2; ++i) ASSERT_LT(v[size_t(1 + i)], sum * 1e-4) << "only bins near DC hold the constant";
}

TEST(BlackmanHarris, BinCentredSineSidelobesBelowMinus90dB) {
    std::unique_ptr<BlackmanHarris> bh{new BlackmanHarris()};
    const int N = 8192, bin = 1000;
    std::vector<float> v(N + 2);
    for (int i = 0; i < N; ++i) v[size_t(i)] = float(std::sin(2.0 * kPi * bin * i / N));
    ASSERT_EQ(bh->ApplyWindow(v.data(), N, N + 2, true), 13);
    const float peak = v[1 + bin];
    ASSERT_GT(peak, 0.0f);
    float worst = 0.0f;
    for (int i = 0; i < N / 2; ++i)
        if (std::abs(i - bin) > 4) worst = std::max(worst, v[size_t(1 + i)]);
    EXPECT_LT(20.0 * std::log10(worst / peak), -90.0);
}

// The caller's buffer holds exactly capacity floats (AddressSanitizer sees any write past it;
// the guard floats behind it show one in a plain build too).
TEST(BlackmanHarris, NeverWritesPastTheCapacity) {
    struct Case {
        int n, capacity;
        bool magnitudes;
        int order;
    };
    const Case cases[] = {
        {6000, 6000, true, 12},  {6000, 6000, false, 12}, {12000, 12000, true, 13}, {12000, 12000, false, 13},
        {8192, 8194, true, 13},  {8192, 8193, false, 12}, {11586, 20000, true, 13}, {3, 4, true, 1}, {1, 8, true, 0},
    };
    std::unique_ptr<BlackmanHarris> bh{new BlackmanHarris()};
    for (const Case& k : cases) {
        std::unique_ptr<float[]> v{new float[size_t(k.capacity)]};
        for (int i = 0; i < k.capacity; ++i) v[size_t(i)] = float(std::sin(0.37 * i));
        std::vector<float> guarded(size_t(k.capacity) + 64, 1234.5f);
        for (int i = 0; i < k.capacity; ++i) guarded[size_t(i)] = v[size_t(i)];
        EXPECT_EQ(bh->ApplyWindow(v.get(), k.n, k.capacity, k.magnitudes), k.order) << k.n;
        bh->ApplyWindow(guarded.data(), k.n, k.capacity, k.magnitudes);
        for (size_t i = size_t(k.capacity); i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 1234.5f) << k.n;
    }
}

TEST(BlackmanHarris, RepeatedSizeKeepsTheWindow) {
    std::unique_ptr<BlackmanHarris> bh{new BlackmanHarris()};
    std::vector<float> v(8194, 0.5f);
    bh->ApplyWindow(v.data(), 8192, 8194, false);
    const int64_t built = bh->WindowBuilds();
    bh->ApplyWindow(v.data(), 8192, 8194, true);
    bh->ApplyWindow(v.data(), 6000, 8194, true);  // rounds to order 13 as well
    EXPECT_EQ(bh->WindowBuilds(), built);
    bh->ApplyWindow(v.data(), 4096, 8194, true);
    EXPECT_EQ(bh->WindowBuilds(), built + 1);
    EXPECT_EQ(bh->fft_order, 12);
}

}  // namespace
