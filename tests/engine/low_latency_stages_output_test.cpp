/*
 * Checks the pass that cleans a planar buffer of unusable samples, first value by value and then
 * over whole frames. A table fixes the result for single samples, and that single-sample path then
 * serves as the reference for the vector path at different frame lengths. If the table test fails,
 * the comparison by length therefore proves little.
 */
#include "engine/low_latency_stages_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

float sanitize_one(float v) {
    float x[1] = {v};
    uint8_t dir = 0;
    low_latency_sanitize(x, 1, 1, 1, dir);
    return x[0];
}

struct SanitizeCase {
    float in;
    float out;
};

TEST(LowLatencySanitize, ValueTable) {
    // The limits are not symmetric: 3.95e27 passes unchanged while -3.95e27 is raised to -3.9e27.
    // From 4e27 in magnitude upwards, and for infinities and NaN, the result is zero.
    const SanitizeCase cases[] = {
        {5e27f, 0.0f},       {-5e27f, 0.0f},      {kInf, 0.0f},       {-kInf, 0.0f},
        {kNaN, 0.0f},        {-3.95e27f, -3.9e27f}, {3.95e27f, 3.95e27f}, {4e27f, 0.0f},
        {-4e27f, 0.0f},      {0.25f, 0.25f},      {-1.0f, -1.0f},     {0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Alone (scalar tail) and in every lane of a four-sample group (vector path).
        EXPECT_EQ(sanitize_one(c.in), c.out);
        for (int lane = 0; lane < 4; ++lane) {
            // The neighbours must stay at 0.5, so one bad lane may not affect the rest of its
            // group.
            float x[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            x[lane] = c.in;
            uint8_t dir = 0;
            low_latency_sanitize(x, 4, 1, 4, dir);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(x[i], i == lane ? c.out : 0.5f) << "lane " << lane;
        }
    }
}

// The vector path gives what the per-sample rule gives for every frame length, on every channel,
// and leaves the samples past the frame alone.
TEST(LowLatencySanitize, VectorEqualsScalarForEveryLength) {
    const float pattern[] = {kNaN, 1.0f, -kInf, -3.95e27f, 3.95e27f, 5e27f, -0.5f, kInf, 2e-30f, -5e27f, 0.75f, -4e27f};
    constexpr int kStride = 16;
    // Lengths 0 to 11 give zero, one or two groups of four, each with a tail of 0 to 3 samples.
    for (int n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        std::vector<float> buf(2 * kStride, 7.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) buf[c * kStride + i] = pattern[(i + 5 * c) % 12];
        std::vector<float> want = buf;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) want[c * kStride + i] = sanitize_one(want[c * kStride + i]);
        uint8_t dir = 0;
        low_latency_sanitize(buf.data(), kStride, 2, n, dir);
        // The direction flips even for an empty frame.
        EXPECT_EQ(dir, 1);
        // Comparing bytes also tells -0 from 0, which a float comparison would not.
        EXPECT_EQ(std::memcmp(buf.data(), want.data(), buf.size() * sizeof(float)), 0);
        for (int c = 0; c < 2; ++c)
            for (int i = n; i < kStride; ++i) EXPECT_EQ(buf[c * kStride + i], 7.0f);
    }
}

TEST(LowLatencySanitize, DirectionFlipsEachPass) {
    float x[2] = {kNaN, kNaN};
    uint8_t dir = 1;
    low_latency_sanitize(x, 1, 2, 1, dir);
    EXPECT_EQ(dir, 0);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_EQ(x[1], 0.0f);
}

}  // namespace
