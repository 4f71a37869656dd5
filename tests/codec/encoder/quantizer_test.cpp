// The codec quantizers: codes and reconstructions, steps, the rate configuration, the scale
// control, the reset bytes, and the receiver's side taking the encoder's decisions bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec/encoder/encoder_state.h"
#include "codec/encoder/quantizer.h"
#include "support/test_support.h"

namespace {

template <class T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
class QuantizerTest : public ::testing::Test {
protected:
    using Q = Quantizer<T, true>;
    using P = QuantizerParams<T>;
    std::unique_ptr<Q> q = std::make_unique<Q>(nullptr);
    // A state whose step is c: power 1, scale factor c.
    static P with_step(T c, int64_t table = 0) {
        P p;
        p.power = T(1);
        p.stepScale = c;
        p.tableIndex = table;
        return p;
    }
    // The power after reconstructing y from power p.
    static T smoothed(T y, T p) {
        if constexpr (sizeof(T) == sizeof(double))
            return 0.1 * (y * y) + 0.9 * p;
        else
            return 0.03f * (y * y) + 0.97f * p;
    }
};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(QuantizerTest, Precisions);

// Table 0 with step 1: the identity part, the nearer geometric level (ties and the seam), the
// sign and the saturation; the step comes back as the width of the level interval.
TYPED_TEST(QuantizerTest, CodesOfTableZeroWithStepOne) {
    using T = TypeParam;
    const auto& v = this->q->Table(0).levels;
    struct Case {
        T residual;
        int32_t code;
        T reconstruction;
        T width;
    };
    const T w4 = v[4] - T(float(v[3]));
    const Case cases[] = {
        {T(2.4), 2, T(2), T(1)},
        {T(3.6), 4, v[4], w4},  // 4.26
        {T(5), 4, v[4], w4},    // 5 - 4.26 < 6.0492 - 5
        {T(-5.2), -4, -v[4], w4},
        {T(-5.6), -5, -v[5], v[5] - T(float(v[4]))},  // -6.0492
        {T(0.4), 0, T(0), T(1)},
        {T(-0.5), -1, T(-1), T(1)},  // half away from zero
        {T(60000), 31, v[31], v[31] - T(float(v[30]))},
        {T(-1e9), -31, -v[31], v[31] - T(float(v[30]))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.residual);
        auto p = this->with_step(T(1));
        T r = c.residual, step = 0;
        EXPECT_EQ(this->q->Quantize(r, step, p), c.code);
        EXPECT_TRUE(same_bits(r, c.reconstruction)) << r;
        EXPECT_TRUE(same_bits(step, c.width)) << step;
        EXPECT_TRUE(same_bits(p.power, this->smoothed(c.reconstruction, T(1)))) << p.power;
    }
    EXPECT_EQ(v[4], T(4.26));
    EXPECT_EQ(v[31], T(55105.49367199248));
}

// The code of a residual as the plain algorithm finds it: q = residual / step rounded (halves away
// from zero), the identity part, the saturation and a binary search over the geometric part.
template <class T>
int32_t reference_code(const QuantizerLevelTable<T>& table, T residual, T step) {
    const T q = std::round(residual / step);
    const T m = std::fabs(q);
    const T* v = table.levels;
    const int32_t top = table.levelCount - 1, start = table.geometricStart;
    int32_t index;
    if (m >= v[top]) {
        index = top;
    } else if (m <= T(start)) {
        index = int32_t(m);
    } else {
        int32_t lo = top, hi = start;
        while (lo - hi > 1) {
            const int32_t mid = hi + (lo - hi) / 2;
            if (m <= v[mid])
                lo = mid;
            else
                hi = mid;
        }
        index = v[lo] - m > m - v[hi] ? hi : lo;
    }
    return q < 0 ? -index : index;
}

// Every whole magnitude from 0 to 65536 and its neighbours a little below and above, and the
// halves between them, in every table: the quantizer's search gives the plain algorithm's code.
TYPED_TEST(QuantizerTest, CodesEqualThePlainSearchEverywhere) {
    using T = TypeParam;
    int differences = 0;
    for (int64_t t = 0; t < 8; ++t) {
        const QuantizerLevelTable<T>& table = this->q->Table(t);
        for (int32_t whole = 0; whole <= 65536; ++whole) {
            const T base = T(whole);
            const T residuals[] = {base, T(whole) + T(0.5), std::nextafter(base + T(0.5), T(0)),
                                   -(T(whole) + T(0.5)), -base, T(whole) + T(0.25)};
            for (T r : residuals) {
                auto p = this->with_step(T(1), t);
                T x = r, step = 0;
                const int32_t code = this->q->Quantize(x, step, p);
                if (code != reference_code(table, r, T(1)) && ++differences < 10)
                    ADD_FAILURE() << "table " << t << " residual " << r << ": " << code << ", plain "
                                  << reference_code(table, r, T(1));
            }
        }
    }
    EXPECT_EQ(differences, 0);
    // A residual that is not a number takes the top level, as the plain search does.
    for (int64_t t = 0; t < 8; ++t) {
        auto p = this->with_step(T(1), t);
        T x = T(NAN), step = 0;
        EXPECT_EQ(this->q->Quantize(x, step, p), this->q->Table(t).levelCount - 1);
        EXPECT_EQ(reference_code(this->q->Table(t), T(NAN), T(1)), this->q->Table(t).levelCount - 1);
    }
}

// The reconstruction and width of a code with a given step c: codes up to the start stand for
// themselves with width c; code 4 of table 0 stands for 4.26 c with width (4.26 - 3) c.
TYPED_TEST(QuantizerTest, ReconstructionAndWidthOfACode) {
    using T = TypeParam;
    const T c = T(0.5);
    for (int32_t code = -3; code <= 3; ++code) {
        auto p = this->with_step(c);
        T step = c;
        EXPECT_EQ(this->q->Reconstruct(code, step, p), T(code) * c);
        EXPECT_EQ(step, c);
    }
    auto p = this->with_step(c);
    T step = c;
    EXPECT_EQ(this->q->Reconstruct(-4, step, p), -T(4.26) * c);
    EXPECT_EQ(step, (T(4.26) - T(3)) * c);
    EXPECT_NEAR(double(step), 1.26 * double(c), 1e-6);
    // In the double form the level below is taken in single precision.
    if constexpr (sizeof(T) == sizeof(double)) {
        const auto& v = this->q->Table(7).levels;
        auto p7 = this->with_step(1.0, 7);
        double s = 1.0;
        this->q->Reconstruct(2000, s, p7);
        EXPECT_EQ(s, v[2000] - double(float(v[1999])));
        EXPECT_NE(s, v[2000] - v[1999]);
    }
}

// The one whole number halfway between two levels of any table (table 6 of the float form) takes
// the larger level.
TEST(QuantizerTie, HalfwayGoesToTheLargerLevel) {
    auto q = std::make_unique<Quantizer<float, true>>(nullptr);
    const auto& v = q->Table(6).levels;
    ASSERT_EQ(v[1965] - 50711.0f, 50711.0f - v[1964]);
    FloatQuantizerParams p;
    p.power = 1.0f;
    p.stepScale = 1.0f;
    p.tableIndex = 6;
    for (float sign : {1.0f, -1.0f}) {
        float r = sign * 50711.0f, step = 0;
        EXPECT_EQ(q->Quantize(r, step, p), int32_t(sign) * 1965);
        EXPECT_EQ(r, sign * v[1965]);
        p.power = 1.0f;
    }
    // Either side of the midpoint goes to the nearer level.
    float below = 50710.0f, above = 50712.0f, step = 0;
    EXPECT_EQ(q->Quantize(below, step, p), 1964);
    p.power = 1.0f;
    EXPECT_EQ(q->Quantize(above, step, p), 1965);
}

TYPED_TEST(QuantizerTest, FreshStateQuantizesWithTheMinimumStep) {
    using T = TypeParam;
    QuantizerParams<T> fresh;
    const T minimum = T(1.0 / 32768);
    EXPECT_EQ(this->q->Step(fresh), minimum);
    T r = T(3) * minimum, step = 0;
    EXPECT_EQ(this->q->Quantize(r, step, fresh), 3);
    EXPECT_EQ(step, minimum);
    EXPECT_EQ(r, T(3) * minimum);
    // A negative power also gives the minimum, not NaN.
    QuantizerParams<T> negative;
    negative.power = T(-1);
    negative.stepScale = T(1);
    EXPECT_EQ(this->q->Step(negative), minimum);
    // Above the minimum: sqrt(power) * scale.
    auto p = this->with_step(T(0.25));
    p.power = T(4);
    EXPECT_EQ(this->q->Step(p), T(0.5));
}

// Channel 3's quantizer takes the caller's step and its state keeps table 0 whatever rate the
// channel quantizers are configured with: its codes never pass 31.
TYPED_TEST(QuantizerTest, ThirdChannelCodesStayWithinTableZero) {
    using T = TypeParam;
    auto side = std::make_unique<Quantizer<T, false>>(nullptr);
    EncoderState state;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-20, 20);
    for (uint64_t rate : {100u, 320u, 576u, 1000u}) {
        this->q->Configure(rate, false, 1, state.Params<T>(0));
        this->q->Configure(rate, false, 1, state.Params<T>(1));
        EXPECT_EQ(this->q->TableBits(state.Params<T>(0)), this->q->Table(state.Params<T>(0).tableIndex).bits);
        int32_t largest = 0;
        for (int i = 0; i < 2000; ++i) {
            T r = T(std::copysign(std::exp2(exponent(random)), exponent(random)));
            const T step = Quantizer<T, true>::CombineSteps(T(1e-4), T(1e-3));
            const int32_t code = side->QuantizeWithStep(r, step, state.Params<T>(2));
            largest = std::max(largest, std::abs(code));
        }
        EXPECT_EQ(largest, 31) << rate;
        EXPECT_EQ(side->TableBits(state.Params<T>(2)), 5);
    }
}

TYPED_TEST(QuantizerTest, CombinedStepOfTheThirdChannel) {
    using T = TypeParam;
    using Q = Quantizer<T, true>;
    const T root2 = T(1.4142f);
    struct Case {
        T a, b, expected;
    };
    const Case cases[] = {
        {T(0.01), T(0.005), T(0.02)},
        {T(0.02) * root2, T(0), T(0.02)},  // exactly 0.02 is not above it
        {T(1), T(3), T(3) / root2},
        {T(5), T(2), T(5) / root2},
    };
    for (const Case& c : cases) EXPECT_EQ(Q::CombineSteps(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// 2^x from the interpolated table: exact on the grid, within the interpolation error between,
// and held at +-31 beyond the integer parts it is defined for.
TYPED_TEST(QuantizerTest, PowerOfTwo) {
    using T = TypeParam;
    using Q = Quantizer<T, true>;
    EXPECT_EQ(Q::Pow2(T(3)), T(8));
    EXPECT_EQ(Q::Pow2(T(0)), T(1));
    EXPECT_EQ(Q::Pow2(T(-3)), T(0.125));
    EXPECT_EQ(Q::Pow2(T(31)), T(2147483648.0));
    EXPECT_EQ(Q::Pow2(T(40)), Q::Pow2(T(31)));
    EXPECT_EQ(Q::Pow2(T(1e30)), Q::Pow2(T(31)));
    EXPECT_EQ(Q::Pow2(T(-40)), Q::Pow2(T(-31)));
    EXPECT_EQ(Q::Pow2(T(-31)), T(1.0 / 2147483648.0));
    EXPECT_EQ(Q::Pow2(T(INFINITY)), Q::Pow2(T(31)));
    EXPECT_EQ(Q::Pow2(T(NAN)), T(1));
    EXPECT_NEAR(double(Q::Pow2(T(-0.5))), std::sqrt(0.5), 1e-6);
    // A tiny negative exponent lands on the table's last entry (2^1) halved.
    EXPECT_EQ(Q::Pow2(T(-1e-30)), T(1));
    // Linear interpolation over steps of 1/64 errs by at most (ln 2 / 64)^2 / 8 (1.5e-5) relative;
    // the float form adds a few single-precision roundings.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(-31.99, 31.99);
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        const T e = T(x(random));
        worst = std::max(worst, std::fabs(double(Q::Pow2(e)) / std::exp2(double(e)) - 1));
    }
    EXPECT_LT(worst, 1.47e-5 + 4e-7);
}

// The grid points of the table are 2^(k/64) rounded once to the precision (a Decimal oracle).
TYPED_TEST(QuantizerTest, TableOfPowersIsCorrectlyRounded) {
    using T = TypeParam;
    const std::string out = testsupport::python_output(R"(
import decimal, struct, sys
from fractions import Fraction
decimal.getcontext().prec = 80
single = sys.argv[1] == 'float'
for k in range(64):
    exact = decimal.Decimal(2) ** (decimal.Decimal(k) / 64)
    d = float(exact)
    if single:
        bits = struct.unpack('<I', struct.pack('<f', d))[0]
        near = [struct.unpack('<f', struct.pack('<I', b))[0] for b in (bits - 1, bits, bits + 1)]
        d = min(near, key=lambda c: abs(Fraction(c) - Fraction(exact)))
    print(d.hex())
)",
                                                       sizeof(T) == sizeof(double) ? "double" : "float");
    std::istringstream words(out);
    std::string word;
    int k = 0;
    for (; words >> word; ++k) {
        const T expected = T(std::strtod(word.c_str(), nullptr));
        EXPECT_TRUE(same_bits(Quantizer<T, true>::Pow2(T(k) / T(64)), expected)) << k << " " << word;
    }
    EXPECT_EQ(k, 64) << out;
}

// The scale control after a packet: f = 2^((h - e) / n), doubled growth above 6, at least 0.75;
// a falling f is not applied in silence once the step is at its minimum.
TYPED_TEST(QuantizerTest, ScaleControl) {
    using T = TypeParam;
    EncoderState state;
    auto& p = state.Params<T>(0);
    this->q->Configure(320, false, 1, p);  // float form: a minimum scale far below the factors here
    struct Case {
        int32_t target, allowed, count;
        T power;
        float level;
        T factor;  // F is multiplied by it
    };
    const T f025 = Quantizer<T, true>::Pow2(T(-0.25));
    const Case cases[] = {
        {1000, 1000, 800, T(1), 0.5f, T(1)},
        {600, 1000, 800, T(1), 0.5f, T(0.75)},    // (h - e) / n = -0.5
        {0, 1000, 100, T(1), 0.5f, T(0.75)},      // -10: at most a quarter less
        {600, 1000, 800, T(0), 0.0f, T(1)},       // silence at the minimum step: kept
        {600, 1000, 800, T(0), 0.0002f, T(0.75)}, // not silent
        {600, 1000, 800, T(1), 0.0f, T(0.75)},    // silent, but the step is above its minimum
        {800, 1000, 800, T(1), 0.5f, f025},       // between 0.75 and 1
        {800, 1000, 800, T(0), 0.0f, T(1)},
        {1800, 1000, 800, T(0), 0.0f, T(2)},      // growth ignores the level
        {3400, 1000, 800, T(1), 0.5f, T(10)},     // (h - e) / n = 3: 8 + (8 - 6)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " " + std::to_string(c.count) + " " + std::to_string(c.level));
        p.power = c.power;
        p.stepScale = T(4);
        this->q->UpdateScale(c.target, c.allowed, c.count, p, c.level);
        EXPECT_EQ(p.stepScale, c.factor * T(4));
    }
}

// The scale never falls below its floor: the minimum step in the double form, the minimum scale
// (set by the rate configuration) in the float form.
TYPED_TEST(QuantizerTest, ScaleFloor) {
    using T = TypeParam;
    EncoderState state;
    auto& p = state.Params<T>(0);
    this->q->Configure(320, false, 1, p);
    const T floor = sizeof(T) == sizeof(double) ? this->q->MinimumStep() : this->q->MinimumScale();
    p.power = T(1);
    p.stepScale = floor * T(1.1);
    this->q->UpdateScale(0, 1000, 100, p, 0.5f);
    EXPECT_EQ(p.stepScale, floor);
    if constexpr (sizeof(T) == sizeof(float)) {
        EXPECT_GT(floor, 0.1f);
    }
}

TYPED_TEST(QuantizerTest, ResetBytes) {
    using T = TypeParam;
    using Q = Quantizer<T, true>;
    struct Case {
        T power, scale;
        uint8_t b0, b1;
    };
    const Case cases[] = {
        {T(0), T(2), 0, 255},
        {T(0), T(3), 0, 255},  // above 2 is sent as 2
        {T(0.25), T(0.5), 127, 127},
        {T(4), T(0), 255, 0},
        {T(-1), T(-1), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(double(c.power)) + " " + std::to_string(double(c.scale)));
        QuantizerParams<T> p;
        p.power = c.power;
        p.stepScale = c.scale;
        uint8_t bytes[2] = {1, 1};
        Q::SaveState(p, bytes);
        EXPECT_EQ(bytes[0], c.b0);
        EXPECT_EQ(bytes[1], c.b1);
        // The state continues from what a receiver loads.
        QuantizerParams<T> loaded;
        Q::LoadState(bytes, loaded);
        EXPECT_TRUE(same_bits(p.power, loaded.power));
        EXPECT_TRUE(same_bits(p.stepScale, loaded.stepScale));
        EXPECT_EQ(loaded.power, (T(c.b0) / T(255)) * (T(c.b0) / T(255)));
        EXPECT_EQ(loaded.stepScale, T(2) * (T(c.b1) / T(255)) * (T(c.b1) / T(255)));
    }
    QuantizerParams<T> p;
    p.stepScale = T(3);
    uint8_t bytes[2];
    Q::SaveState(p, bytes);
    EXPECT_EQ(p.stepScale, T(2));
}

// The table of a channel by its rate, the bit width that goes with it, and the minimum step.
TYPED_TEST(QuantizerTest, ConfigureChoosesTheTableByRate) {
    using T = TypeParam;
    struct Case {
        uint64_t rate;
        int64_t table;
    };
    const Case cases[] = {{0, 0},   {199, 0}, {200, 1}, {263, 1}, {264, 2}, {327, 2}, {328, 3},  {423, 3},
                          {424, 4}, {527, 4}, {528, 5}, {615, 5}, {616, 6}, {711, 6}, {712, 7}, {100000, 7}};
    for (const Case& c : cases) {
        QuantizerParams<T> p;
        p.tableIndex = 3;
        this->q->Configure(c.rate, false, 1, p);
        EXPECT_EQ(p.tableIndex, c.table) << c.rate;
        EXPECT_EQ(this->q->TableBits(p), int32_t(5 + c.table)) << c.rate;
    }
    const T minimum = T(1.0 / 32768);
    QuantizerParams<T> p;
    this->q->Configure(400, true, 32, p);
    EXPECT_EQ(this->q->MinimumStep(), sizeof(T) == sizeof(double) ? minimum : minimum * T(32));
    this->q->Configure(400, false, 32, p);
    EXPECT_EQ(this->q->MinimumStep(), minimum);
}

TEST(QuantizerConfigure, DoubleFormLeavesTheScaleAlone) {
    auto q = std::make_unique<Quantizer<double, true>>(nullptr);
    DoubleQuantizerParams p;
    p.stepScale = 0.001;
    EXPECT_EQ(q->MinimumScale(), 100000.0);
    q->Configure(320, true, 4, p);
    EXPECT_EQ(p.stepScale, 0.001);
}

// The float form's minimum scale, a single-precision formula with double-precision pieces,
// against a numpy transcription; the scale factor is raised to it.
TEST(QuantizerConfigure, FloatMinimumScaleAsTranscribed) {
    const std::string out = testsupport::python_output(R"(
import decimal
import numpy as np
f32, f64 = np.float32, np.float64
decimal.getcontext().prec = 60
E = [f32(float(decimal.Decimal(2) ** (decimal.Decimal(k) / 64))) for k in range(66)]
def pow2(x):
    x = f32(x)
    b = int(x)
    if b >= 1:
        f, c = f32(x - f32(b)), f32(2.0 ** b)
    elif b == 0:
        f, c = x, f32(1)
    else:
        f, c = f32(x - f32(b)), f32(f32(1) / f32(2.0 ** -b))
    if f < 0:
        f, c = f32(f + f32(1)), f32(c * f32(0.5))
    d = f32(f * f32(64))
    i = int(d)
    phi = f32(d - f32(i))
    s = f32(f64(E[i]) * (1.0 - f64(phi)) + f64(f32(E[i + 1] * phi)))
    return f32(s * c)
def minimum_scale(r, variable):
    rf = f32(r)
    d = pow2(f32(f32(f32(f32(rf * f32(1000)) / f32(38400)) * f32(0.5)) - f32(0.35)))
    g1 = max(f32(0), f32(f32(f32(r - 320) * f32(0.2)) / f32(480)))
    g2 = max(f32(0), f32(f32(f32(r - 576) * f32(0.25)) / f32(224)))
    g3 = max(f32(0), f32(f32(f32(r - 688) * f32(0.3)) / f32(112)))
    g = f32(f32(g2 + f32(f32(1) + g1)) + g3)
    h = f32(g * f32(f32(4) / d))
    if r < 320:
        p1 = f32(f32(-3.25849e-6) * f32(r ** 3))
        p2 = 0.00291719 * float(f32(r ** 2))
        p3 = float(f32(f32(0.872836) * rf))
        l = f32((float(p1) + p2 - p3 + 90.35299682617188 - 1.016270637512207) / 100 + 1)
        if variable:
            l = f32(l + f32(f32(f32(max(0, r - 77)) * f32(0.065)) / f32(211)))
        h = f32(h * l)
    return h
for r in (100, 160, 320, 576, 688, 1000):
    for variable in (0, 1):
        print(r, variable, float(minimum_scale(r, variable)).hex())
)",
                                                       "");
    std::istringstream lines(out);
    int rows = 0;
    uint64_t rate;
    int variable;
    std::string hex;
    auto q = std::make_unique<Quantizer<float, true>>(nullptr);
    while (lines >> rate >> variable >> hex) {
        ++rows;
        const float expected = float(std::strtod(hex.c_str(), nullptr));
        FloatQuantizerParams p;
        q->Configure(rate, variable != 0, 1, p);
        EXPECT_TRUE(same_bits(q->MinimumScale(), expected))
            << rate << " " << variable << ": " << q->MinimumScale() << ", oracle " << expected;
        EXPECT_EQ(p.stepScale, q->MinimumScale());
        // A larger scale factor is kept.
        p.stepScale = q->MinimumScale() * 3.0f;
        q->Configure(rate, variable != 0, 1, p);
        EXPECT_EQ(p.stepScale, q->MinimumScale() * 3.0f);
    }
    EXPECT_EQ(rows, 12) << out;
}

// A receiver that sees only the codes and keeps a copy of the state reconstructs what the encoder
// reconstructed, with the same step and power, bit for bit.
TYPED_TEST(QuantizerTest, ReceiverTakesTheSameDecisions) {
    using T = TypeParam;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> table(0, 7);
    QuantizerParams<T> encoder;
    int differences = 0;
    for (int i = 0; i < 1000000; ++i) {
        if (i % 1000 == 0) {  // a new random state now and then; otherwise the state runs on
            encoder.power = T(std::exp2(unit(random) * 40 - 30));
            encoder.stepScale = T(std::exp2(unit(random) * 30 - 20));
            encoder.tableIndex = table(random);
        }
        QuantizerParams<T> receiver = encoder;
        T r = T((unit(random) - 0.5) * std::exp2(unit(random) * 40 - 20));
        T step = 0;
        const int32_t code = this->q->Quantize(r, step, encoder);
        T receivedStep = 0;
        const T y = this->q->Dequantize(code, receivedStep, receiver);
        if (!same_bits(y, r) || !same_bits(step, receivedStep) || !same_bits(encoder.power, receiver.power))
            ++differences;
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
