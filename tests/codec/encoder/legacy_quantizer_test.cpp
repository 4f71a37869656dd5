// The legacy quantizer: level tables built from the rate, codes and reconstructions with their
// steps, the step-scale control and the two reset bytes of a channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/encoder/legacy_quantizer.h"
#include "codec/encoder/quantizer_params.h"

namespace {

// The tests build a level table for a rate, then quantize single residuals and compare code, step,
// reconstruction and updated power, mostly bit for bit. BuildLevels comes before Quantize, because
// it fills the levels inside the quantizer and the level count in the params, and both must belong
// to the same rate. In the true variant the step is computed from power and step scale and handed
// out, while the false variant takes it from the caller. The last tests cover the step-scale
// control and the two bytes that replace a channel's power and scale by coarser values.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Sets only power and step scale; a caller that goes on to Quantize must also copy the levelCount
// that BuildLevels found.
DoubleQuantizerParams params_with(double power, double stepScale) {
    DoubleQuantizerParams p;
    p.power = power;
    p.stepScale = stepScale;
    return p;
}

TEST(LegacyQuantizerTest, LevelTablesFollowTheRate) {
    struct Row {
        // k is the range exponent and c = 2^k. bits is the smallest width that can number all
        // levels: 154 levels need 8 bits, 512 need 9.
        uint32_t fromRate, toRate, k, c;
        int32_t levelCount;
        uint32_t bits;
    };
    const Row rows[] = {
        {64, 95, 0, 1, 18, 5},       {96, 159, 1, 2, 28, 5},      {160, 223, 2, 4, 48, 6},
        {224, 287, 3, 8, 85, 7},     {288, 351, 4, 16, 154, 8},   {352, 415, 5, 32, 280, 9},
        {416, 479, 6, 64, 512, 9},   {480, 543, 7, 128, 930, 10}, {544, 607, 8, 256, 1679, 11},
        {608, 671, 9, 512, 2999, 12},
    };
    // One quantizer serves all rows, so each BuildLevels must replace the table of the rate
    // before.
    auto q = std::make_unique<LegacyQuantizer<true>>(nullptr);
    for (const Row& row : rows)
        for (uint32_t R : {row.fromRate, row.fromRate + 1, (row.fromRate + row.toRate) / 2, row.toRate}) {
            DoubleQuantizerParams p;
            EXPECT_EQ(LegacyQuantizer<true>::RangeExponent(R), row.k) << R;
            EXPECT_EQ(q->BuildLevels(R, p), row.bits) << R;
            ASSERT_EQ(p.levelCount, row.levelCount) << R;
            const double* v = q->Levels();
            // Unit steps up to c + 1, then each level the one before times 1 + 1/c, the last one
            // not above 65536.
            for (uint32_t i = 0; i <= row.c + 1; ++i) ASSERT_EQ(v[i], double(i)) << R << " " << i;
            for (int32_t i = int32_t(row.c) + 2; i < p.levelCount; ++i)
                ASSERT_NEAR(v[i] / v[i - 1], 1.0 + 1.0 / row.c, 1e-12) << R << " " << i;
            EXPECT_LE(v[p.levelCount - 1], 65536.0);
            // One more level would pass 65536, so the table is as long as the limit allows.
            EXPECT_GT(v[p.levelCount - 1] * (1.0 + 1.0 / row.c), 65536.0) << R;
        }
}

TEST(LegacyQuantizerTest, KnownLevels) {
    auto q = std::make_unique<LegacyQuantizer<true>>(nullptr);
    DoubleQuantizerParams p;
    EXPECT_EQ(q->BuildLevels(320, p), 8u);
    for (int i = 0; i <= 17; ++i) EXPECT_EQ(q->Levels()[i], double(i));
    // At rate 320 c is 16, and the first level after 17 is 17 * 17/16 = 18.0625.
    EXPECT_EQ(q->Levels()[18], 18.0625);
    EXPECT_EQ(q->BuildLevels(95, p), 5u);
    const double powers[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(q->Levels()[i], powers[i]) << i;
    EXPECT_EQ(LegacyQuantizer<true>::RangeExponent(96), 1u);
}

TEST(LegacyQuantizerTest, StepsCodesAndReconstructions) {
    auto q = std::make_unique<LegacyQuantizer<true>>(nullptr);
    DoubleQuantizerParams p;
    q->BuildLevels(64, p);  // 0, 1, 2, 4, 8, ...
    // No power: the smallest step whatever the scale.
    DoubleQuantizerParams silent = params_with(0.0, 5.0);
    silent.levelCount = p.levelCount;
    // The value is 2^-15; a step of 0 could not be divided by.
    EXPECT_EQ(q->Step(64, silent), 3.0517578125e-05);

    // Step sqrt(1) * 0.125 / 2^0; 3 steps lie halfway between the levels 2 and 4: the upper one.
    struct Case {
        double residual;
        int32_t code;
        double reconstruction;
    };
    // 0.3 is 2.4 steps and takes level 2. 0.7 is 5.6 steps and is expected at level 8, code 4,
    // although level 4 is nearer. 1e4 is 80000 steps, beyond the last level, so it stays at code
    // 17 and comes back as 65536 * 0.125 = 8192.
    const Case cases[] = {
        {0.375, 3, 0.5},  {-0.375, -3, -0.5}, {0.25, 2, 0.25},  {0.3, 2, 0.25},    {0.0, 0, 0.0},
        {0.0624, 0, 0.0}, {0.0625, 1, 0.125}, {0.7, 4, 1.0},    {1e4, 17, 8192.0}, {-1e4, -17, -8192.0},
    };
    for (const Case& c : cases) {
        DoubleQuantizerParams s = params_with(1.0, 0.125);
        s.levelCount = p.levelCount;
        double v = c.residual, step = -1.0;
        EXPECT_EQ(q->Quantize(&v, &step, 64, s), c.code) << c.residual;
        EXPECT_EQ(step, 0.125);
        EXPECT_TRUE(same_bits(v, c.reconstruction)) << c.residual << ": " << v;
        // The new power is built from the reconstruction, not from the residual, so it depends
        // only on what the code and the step give. The brackets matter, since another order of
        // multiplying may change the last bit.
        EXPECT_TRUE(same_bits(s.power, (0.1 * v) * v + 0.9 * 1.0)) << c.residual;
    }

    // A residual of 0 decays the power by 0.9; the step follows the power at 2^-k.
    DoubleQuantizerParams s = params_with(0.5, 0.25);
    s.levelCount = p.levelCount;
    double v = 0.0, step = 0.0;
    EXPECT_EQ(q->Quantize(&v, &step, 64, s), 0);
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(same_bits(s.power, 0.9 * 0.5));
    // Rate 320 has k = 4, so the step is sqrt(4) * 0.5 / 2^4 = 0.0625.
    EXPECT_TRUE(same_bits(q->Step(320, params_with(4.0, 0.5)), 2.0 * 0.5 / 16.0));
}

TEST(LegacyQuantizerTest, SideQuantizerTakesTheGivenStep) {
    LegacyQuantizer<false> q(nullptr);
    DoubleQuantizerParams p;
    q.BuildLevels(320, p);
    for (double sign : {1.0, -1.0}) {
        // A fresh copy for each sign keeps the first power update out of the second. Its power
        // starts at 0, which is why the 0.9 part is missing in the last check.
        DoubleQuantizerParams s = p;
        double v = sign * 0.05, step = 0.02;
        // At rate 320 the levels up to 17 are whole steps, so code 3 is level 3 and gives back 3 *
        // 0.02.
        EXPECT_EQ(q.Quantize(&v, &step, 320, s), int32_t(sign * 3));  // 2.5 steps round away from zero
        EXPECT_EQ(step, 0.02);
        EXPECT_TRUE(same_bits(v, sign * 3.0 * 0.02)) << v;
        EXPECT_TRUE(same_bits(s.power, (0.1 * v) * v));
    }
}

TEST(LegacyQuantizerTest, StepScaleFollowsTheBitsUsed) {
    struct Case {
        double from;
        uint64_t used, budget;
        float level;
        double to;
    };
    // The rows fit adding used / budget - 1 when over budget and half of that when under. From 0.1
    // with nothing used, 0.1 - 0.5 is negative and is held at 0. A NaN level counts as quiet, and
    // with a budget of 0 there is no ratio to form.
    const Case cases[] = {
        {1.0, 1000, 1000, 0.5f, 1.0},  // on budget
        {1.0, 2000, 1000, 0.5f, 2.0},  // twice: up by 1
        {1.0, 500, 1000, 0.5f, 0.75},  // half: down by a quarter
        {1.0, 500, 1000, 0.00005f, 1.0},  // a quiet block keeps it
        {1.0, 500, 1000, std::nanf(""), 1.0},
        {0.1, 0, 1000, 0.5f, 0.0},  // never below 0
        {1.0, 1000, 0, 0.5f, 1.0},  // no budget: unchanged
        {1.0, 0, 0, 0.5f, 1.0},
    };
    for (const Case& c : cases) {
        DoubleQuantizerParams p = params_with(0.01, c.from);
        LegacyQuantizer<true>::AdaptStepScale(c.used, c.budget, p, c.level);
        EXPECT_TRUE(same_bits(p.stepScale, c.to)) << c.from << " " << c.used << "/" << c.budget << ": " << p.stepScale;
        EXPECT_EQ(p.power, 0.01);
    }
}

TEST(LegacyQuantizerTest, ResetBytesSaturate) {
    struct Case {
        double power, stepScale;
        int byte0, byte1;
        double power2, stepScale2;
    };
    // The long constant is 1/255. The power byte counts 255ths of 0.05, cut down: 0.025 gives
    // 127.5 and so 127.
    const double full = (255.0 * 0.00392156862745098) * 0.05;
    // The scale is stored as its square root in steps of 8/255, which gives 2040 = 8 * 255 and a
    // top of 64. A scale of 1 gives 31.875, stored as 31, and returns as (248/255)^2.
    const double top = (2040.0 * 0.00392156862745098) * (2040.0 * 0.00392156862745098);
    const Case cases[] = {
        {0.05, 1.0, 255, 31, full, (248.0 * 0.00392156862745098) * (248.0 * 0.00392156862745098)},
        {0.06, 64.0, 255, 255, full, top},
        {1e3, 100.0, 255, 255, full, top},
        {0.0, 0.0, 0, 0, 0.0, 0.0},
        {0.025, 16.0, 127, 127, (127.0 * 0.00392156862745098) * 0.05, (1016.0 * 0.00392156862745098) * (1016.0 * 0.00392156862745098)},
    };
    auto q = std::make_unique<LegacyQuantizer<true>>(nullptr);
    for (const Case& c : cases) {
        DoubleQuantizerParams p = params_with(c.power, c.stepScale);
        uint8_t bytes[2];
        // WriteParams also replaces power and step scale by the values the bytes stand for, so the
        // quantizer goes on from exactly what was stored.
        q->WriteParams(bytes, p);
        EXPECT_EQ(int(bytes[0]), c.byte0) << c.power;
        EXPECT_EQ(int(bytes[1]), c.byte1) << c.stepScale;
        EXPECT_TRUE(same_bits(p.power, c.power2)) << p.power;
        EXPECT_TRUE(same_bits(p.stepScale, c.stepScale2)) << p.stepScale;
    }
    // The decoded maxima may miss 0.05 and 64 by a rounding error, hence a tolerance here and the
    // exact products above.
    EXPECT_NEAR(full, 0.05, 1e-17);
    EXPECT_NEAR(top, 64.0, 1e-13);
}

}  // namespace
