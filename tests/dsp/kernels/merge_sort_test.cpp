// The merge sort of the noise reduction: ascending, stable, exactly the values std::sort gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/kernels/merge_sort.h"

namespace {

TEST(MergeSort, EqualsStdSortOnRandomArraysWithManyDuplicates) {
    std::mt19937 rng(11);
    for (int n = 0; n <= 1000; ++n) {
        std::uniform_int_distribution<int> pick(0, std::max(1, n / 8));
        std::vector<float> v(static_cast<size_t>(n)), work(static_cast<size_t>(n), -1.0f);
        for (float& x : v) x = float(pick(rng)) * 0.25f - 3.0f;
        std::vector<float> expected = v;
        std::sort(expected.begin(), expected.end());
        sort_pair(v.data(), work.data(), n);
        ASSERT_EQ(v, expected) << n;
    }
}

// Equal values keep their order: -0.0 and +0.0 compare equal and come out as they went in.
TEST(MergeSort, KeepsTheOrderOfEqualValues) {
    std::vector<float> v = {0.0f, -0.0f, 2.0f, -0.0f, 0.0f, 0.0f, -1.0f, -0.0f};
    std::vector<float> work(v.size());
    std::vector<bool> signs;
    for (float x : v)
        if (x == 0.0f) signs.push_back(std::signbit(x));
    sort_pair(v.data(), work.data(), int(v.size()));
    EXPECT_EQ(v[0], -1.0f);
    std::vector<bool> after;
    for (float x : v)
        if (x == 0.0f) after.push_back(std::signbit(x));
    EXPECT_EQ(after, signs);
    EXPECT_EQ(v.back(), 2.0f);
}

TEST(MergeSort, SmallCases) {
    std::vector<float> v = {3, 1, 2, 1}, work(4);
    sort_pair(v.data(), work.data(), 4);
    EXPECT_EQ(v, (std::vector<float>{1, 1, 2, 3}));
    // n = 1 and n = 0 return at once: nothing is read or written.
    float one = 5.0f, w = 9.0f;
    sort_pair(&one, &w, 1);
    EXPECT_EQ(one, 5.0f);
    EXPECT_EQ(w, 9.0f);
    sort_pair(nullptr, nullptr, 0);
    // A sub-range sorts only itself, with the work entries of that range.
    std::vector<float> r = {9, 8, 7, 6, 5}, rw(5, -1.0f);
    merge_sort_pair(r.data(), rw.data(), 1, 3);
    EXPECT_EQ(r, (std::vector<float>{9, 6, 7, 8, 5}));
    EXPECT_EQ(rw[0], -1.0f);
    EXPECT_EQ(rw[4], -1.0f);
}

// A comparison with a NaN takes the element of the right half: [2, NaN, 1] sorts its left pair
// into [NaN, 2], then merges it with [1] into [1, NaN, 2].
TEST(MergeSort, NaNFollowsTheMergeRule) {
    const float nan = std::nanf("");
    std::vector<float> v = {2.0f, nan, 1.0f}, work(3);
    sort_pair(v.data(), work.data(), 3);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(v[2], 2.0f);
    std::vector<float> u = {1.0f, nan}, uw(2);
    sort_pair(u.data(), uw.data(), 2);
    EXPECT_TRUE(std::isnan(u[0]));
    EXPECT_EQ(u[1], 1.0f);
}

}  // namespace
