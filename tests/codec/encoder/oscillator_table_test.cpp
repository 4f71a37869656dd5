// The oscillator table: its values against an independent sine, the guard entries and the three
// interpolating lookups.
#include "codec/encoder/oscillator_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

namespace {

struct OscillatorTableTest : testing::Test {
    std::unique_ptr<OscillatorTable> table = std::make_unique<OscillatorTable>();
    void SetUp() override { table->Build(); }
};

TEST_F(OscillatorTableTest, LookupsAtTheCardinalPhases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(table->Lookup(0, 0.0f)), 0u);  // +0, exactly
    EXPECT_EQ(table->Lookup(0, 0.25f), 1.0f);
    EXPECT_EQ(table->Lookup(3, 0.0f), 1.0f);
    EXPECT_EQ(table->Lookup(1, 0.125f), 1.0f);
    // Phase 1 reads entry 4096: the formula's tiny value at p = 1, not zero.
    const float end = table->Lookup(0, 1.0f);
    EXPECT_NE(end, 0.0f);
    EXPECT_NEAR(end, -2.4492937e-16f, 1e-22f);
    EXPECT_EQ(table->cosine3[0], 1.0f);
}

// Every value is the double-precision formula rounded to float. The reference evaluates the same
// double argument in long double: the library's double sine is within an ulp of it, which moves a
// float rounding only within 2^-29 of a halfway point.
TEST_F(OscillatorTableTest, EveryValueIsTheDoubleFormulaRoundedToFloat) {
    const double twoPi = 6.283185307179586, fourPi = 12.566370614359172, sixPi = 18.84955592153876,
                 halfPi = 1.5707963267948966;
    for (int k = 0; k <= OscillatorTable::kSteps; ++k) {
        const double p = double(k) / 4096.0;
        const double args[4] = {twoPi * p, fourPi * p, sixPi * p, fourPi * (p + 0.125)};
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(table->harmonics[k].v[c], float(double(sinl((long double)args[c])))) << k << " column " << c;
        ASSERT_EQ(table->cosine3[k], float(double(sinl((long double)(sixPi * p + halfPi))))) << k;
    }
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(std::bit_cast<uint32_t>(table->harmonics[4097].v[c]), std::bit_cast<uint32_t>(table->harmonics[1].v[c]));
    EXPECT_EQ(std::bit_cast<uint32_t>(table->cosine3[4097]), std::bit_cast<uint32_t>(table->cosine3[1]));
    EXPECT_FLOAT_EQ(table->harmonics[4097].v[3], 0.9999953f);
    EXPECT_FLOAT_EQ(table->cosine3[4097], 0.9999894f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table->harmonics) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table->cosine3) % 64, 0u);
}

// Between steps the lookups interpolate linearly; just below phase 1 the wrapping lookups lean on
// entry 0, the five-value lookup on entry 4096.
TEST_F(OscillatorTableTest, InterpolationAndTheEndOfTheCycle) {
    const float x = 4095.75f / 4096.0f;  // exact in float
    const auto& h = table->harmonics;
    for (int c = 0; c < 4; ++c) {
        const float wrapped = h[4095].v[c] * 0.25f + h[0].v[c] * 0.75f;
        EXPECT_FLOAT_EQ(table->Lookup(c, x), wrapped) << c;
    }
    const OscillatorTable::Sines s = table->LookupSines(x);
    EXPECT_FLOAT_EQ(s.s1, h[4095].v[0] * 0.25f + h[0].v[0] * 0.75f);
    EXPECT_FLOAT_EQ(s.s3, h[4095].v[2] * 0.25f + h[0].v[2] * 0.75f);
    const OscillatorTable::All a = table->LookupAll(x);
    EXPECT_FLOAT_EQ(a.s2, h[4095].v[1] * 0.25f + h[4096].v[1] * 0.75f);
    EXPECT_FLOAT_EQ(a.c2, h[4095].v[3] * 0.25f + h[4096].v[3] * 0.75f);
    EXPECT_FLOAT_EQ(a.c3, table->cosine3[4095] * 0.25f + table->cosine3[4096] * 0.75f);
    // Across the cycle the interpolated sine stays within the step's curvature of the true one:
    // (2 pi / 4096)^2 / 8 = 2.9e-7, plus float rounding.
    for (int i = 0; i < 20000; ++i) {
        const float phase = float(i) / 20000.0f;
        const OscillatorTable::All v = table->LookupAll(phase);
        const double t = 6.283185307179586 * double(phase);
        EXPECT_NEAR(table->Lookup(0, phase), std::sin(t), 1e-6);
        EXPECT_NEAR(v.s3, std::sin(3 * t), 3e-6);
        EXPECT_NEAR(v.c3, std::cos(3 * t), 3e-6);
    }
}

}  // namespace
