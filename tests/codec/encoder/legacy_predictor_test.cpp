// The legacy predictor and its window: the stored window against its single-precision formula,
// the predictions of known histories, the order choice, the reset bytes of a history, and the
// whole analysis against a Python transcription, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec/encoder/hamming_window_filter.h"
#include "codec/encoder/legacy_predictor.h"
#include "support/test_support.h"

namespace {

// The tests fill ring histories, let the predictor analyse them, and compare results mostly bit
// for bit. A history keeps its samples by slot, and writePos names the slot written next, which is
// also the oldest; Push, Predict and StoreHistory must agree on this. Predict leaves its
// autocorrelation, errors and coefficients in the predictor, where the tests read them before the
// next call replaces them. The last test hands the same histories to a Python script and walks
// through its numbers in order. Comparing bytes here tells 0.0 from -0.0, which == would not.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using History = PredictionHistory<double>;

// Samples are given by slot, not by age: with position 3, slot 3 is the oldest and slot 2 the
// newest. Slots without a sample stay 0 from the memset, which also gives the whole struct defined
// bytes for the memcmp further down. There must not be more samples than slots.
std::unique_ptr<History> history_of(const std::vector<double>& samples, uint64_t position) {
    auto h = std::make_unique<History>();
    std::memset(h.get(), 0, sizeof(History));
    for (size_t i = 0; i < samples.size(); ++i) h->samples[i] = samples[i];
    h->writePos = position;
    return h;
}

// 25/46 - 21/46 cos(a) with the angle and its cosine in single precision.
template <size_t N>
double window_formula(size_t n) {
    // The angle is worked out in double and rounded to float once. Dividing by N - 1 puts the last
    // point at a full turn, so both ends have a cosine of 1.
    const float a = static_cast<float>(2.0 * 3.14159265358979323846 * double(n) / double(N - 1));
    // A float argument selects the single-precision overload of std::cos; a double cosine would
    // change the low bits.
    const float c = std::cos(a);
    return 25.0 / 46.0 - (21.0 / 46.0) * double(c);
}

TEST(HammingWindowFilterTest, WindowsFromTheSinglePrecisionCosine) {
    HammingWindowFilter<16> w16;
    HammingWindowFilter<6> w6;
    for (size_t n = 0; n < 16; ++n) EXPECT_TRUE(same_bits(w16.window[n], window_formula<16>(n))) << n;
    for (size_t n = 0; n < 6; ++n) EXPECT_TRUE(same_bits(w6.window[n], window_formula<6>(n))) << n;
    // At both ends the formula is 25/46 - 21/46 = 4/46, or 2/23.
    EXPECT_TRUE(same_bits(w16.window[0], 2.0 / 23.0));
    EXPECT_TRUE(same_bits(w16.window[15], 2.0 / 23.0));
    // Mirrored points have different angles, and their single-precision cosines differ slightly.
    // The window is therefore not exactly symmetric, and one half must not be copied from the
    // other.
    EXPECT_NE(w16.window[7], w16.window[8]);
    EXPECT_NE(w16.window[1], w16.window[14]);
    EXPECT_NEAR(w16.window[1], w16.window[14], 1e-7);
    // The same single-precision angles.
    const size_t at16[] = {3, 6, 9, 12};
    // Point n of 6 lies at n/5 of the turn and point 3n of 16 at 3n/15, the same fraction.
    for (size_t n = 1; n <= 4; ++n) EXPECT_TRUE(same_bits(w6.window[n], w16.window[at16[n - 1]])) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&w16) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w16.window) % 64, 0u);
}

TEST(HammingWindowFilterTest, ApplyMultipliesInPlace) {
    HammingWindowFilter<16> w16;
    double ones[16], zeros[16] = {};
    for (double& x : ones) x = 1.0;
    w16.Apply(ones);
    w16.Apply(zeros);
    for (size_t n = 0; n < 16; ++n) {
        EXPECT_TRUE(same_bits(ones[n], w16.window[n])) << n;
        EXPECT_EQ(zeros[n], 0.0);
    }
    HammingWindowFilter<6> w6;
    float f[6] = {1.0f, -2.0f, 0.5f, 3.0f, -0.25f, 1e-3f};
    const float in[6] = {1.0f, -2.0f, 0.5f, 3.0f, -0.25f, 1e-3f};
    // The product is formed in double and rounded to float once, so rounding the window to float
    // first could change the last bit.
    w6.ApplyFloat(f);
    for (size_t n = 0; n < 6; ++n) EXPECT_EQ(f[n], static_cast<float>(double(in[n]) * w6.window[n])) << n;
}

TEST(LegacyPredictorTest, PredictionsOfKnownHistories) {
    struct Case {
        size_t n;
        double value;
        double expected;
        // A tolerance of 0 asks for equal bits, so the sign of a zero counts as well.
        double tolerance;
    };
    // Zero predicts 0 exactly; a constant a value of its sign and smaller magnitude; sums beyond
    // +-1.5 clamp exactly.
    const Case cases[] = {
        {16, 0.0, 0.0, 0.0},       {6, 0.0, 0.0, 0.0},      {16, 0.5, 0.48858, 1e-5}, {6, 0.5, 0.42701, 1e-5},
        {16, -0.5, -0.48858, 1e-5}, {16, 10.0, 1.5, 0.0},    {16, -10.0, -1.5, 0.0},   {6, 10.0, 1.5, 0.0},
        {6, -10.0, -1.5, 0.0},
    };
    auto p16 = std::make_unique<LegacyPredictor<16>>();
    auto p6 = std::make_unique<LegacyPredictor<6>>();
    for (const Case& c : cases) {
        // With six points only slots 0 to 5 hold the constant and the others are 0, so a wrap at
        // the wrong length would change the prediction. For 0.5 the 16-point result is about 0.977
        // of the input; the same share of 10 is near 9.8, far above the clamp.
        auto h = history_of(std::vector<double>(c.n, c.value), 3);
        const History before = *h;
        const double y = c.n == 16 ? p16->Predict(*h) : p6->Predict(*h);
        if (c.tolerance == 0.0)
            EXPECT_TRUE(same_bits(y, c.expected)) << c.n << " " << c.value << ": " << y;
        else
            EXPECT_NEAR(y, c.expected, c.tolerance) << c.n << " " << c.value;
        EXPECT_EQ(std::memcmp(&before, h.get(), sizeof(History)), 0) << "the history is not changed";
    }
    auto zero = history_of(std::vector<double>(16, 0.0), 0);
    // The predictor last analysed a constant of -10, so the zeros below must come from this call.
    // Silence has no energy, and dividing by it would leave NaN, which fails these comparisons.
    p16->Predict(*zero);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(p16->Autocorrelation()[i], 0.0);
        EXPECT_EQ(p16->PredictionError()[i], 0.0);
        for (size_t j = 0; j < 16; ++j) EXPECT_EQ(p16->Coefficients(i)[j], 0.0);
    }
}

TEST(LegacyPredictorTest, EqualErrorsChooseTheLowestOrder) {
    // The newest sample 0.5, the one before it 1e-9 smaller in scale: the first reflection
    // coefficient is about 1.5e-9, too small to move 1 - k^2 off 1, so every order has the error
    // of order 0 while the higher orders would predict about 7e-10.
    std::vector<double> s(16, 0.0);
    const uint64_t position = 9;
    // With position 9 the newest sample is in slot 8 and the one before it in slot 7. The window
    // enlarges their ratio from 1e-9 to about 1.5e-9, since it weighs them by about 0.087 and
    // 0.127.
    s[(position + 15) % 16] = 0.5;
    s[(position + 14) % 16] = 0.5e-9;
    auto h = history_of(s, position);
    LegacyPredictor<16> p;
    const double y = p.Predict(*h);
    // Makes sure that the higher orders do differ from order 0; without this the equal errors
    // would prove nothing about the choice.
    ASSERT_NE(p.Coefficients(1)[1], 0.0);
    for (size_t i = 1; i < 16; ++i) ASSERT_TRUE(same_bits(p.PredictionError()[i], p.PredictionError()[0])) << i;
    // An exact 0 means that order 0 won the tie. A later order may replace an earlier one only
    // when its error is strictly smaller.
    EXPECT_TRUE(same_bits(y, 0.0)) << y;
    EXPECT_NE(0.5 * p.Coefficients(15)[1], 0.0);
}

TEST(LegacyPredictorTest, PushWrapsAtTheHistoryLength) {
    auto h = history_of({}, 15);
    LegacyPredictor<16>::Push(*h, 0.25);
    EXPECT_EQ(h->samples[15], 0.25);
    EXPECT_EQ(h->writePos, 0u);
    LegacyPredictor<16>::Push(*h, -0.5);
    EXPECT_EQ(h->samples[0], -0.5);
    EXPECT_EQ(h->writePos, 1u);
    // Slot 5 is the last of the 6-point ring, so the next position is 0 and not 6.
    h->writePos = 5;
    LegacyPredictor<6>::Push(*h, 0.75);
    EXPECT_EQ(h->samples[5], 0.75);
    EXPECT_EQ(h->writePos, 0u);
    EXPECT_EQ(h->samples[6], 0.0) << "the 6-point history uses six slots";
}

TEST(LegacyPredictorTest, ByteCodes) {
    // The codes fit floor(128 x) + 128, held within 0 to 255. Just below one step, 0.0078124 gives
    // 128 but -0.0078124 gives 127; rounding towards zero would give 128 for both.
    const std::pair<double, int> cases[] = {
        {1.0, 255},   {1.5, 255}, {-1.0, 0},     {-3.0, 0},      {0.0, 128},      {0.0078125, 129},
        {-0.0078125, 127}, {0.99999, 255}, {-0.99999, 0}, {0.5, 192}, {-0.5, 64}, {0.0078124, 128},
        {-0.0078124, 127},
    };
    for (const auto& [x, code] : cases) EXPECT_EQ(int(LegacyPredictor<16>::ByteCode(x)), code) << x;
}

TEST(LegacyPredictorTest, StoreHistoryWritesOldestFirstAndReloads) {
    // Slot i holds (i - 8) / 128 + 1/256 at first: not on the byte grid.
    std::vector<double> s(16);
    // Each sample lies half a step above a grid point, so rounding down gives slot i the code i +
    // 120.
    for (size_t i = 0; i < 16; ++i) s[i] = (double(i) - 8.0) / 128.0 + 1.0 / 256.0;
    auto h = history_of(s, 5);
    uint8_t bytes[16];
    LegacyPredictor<16>::StoreHistory(bytes, *h);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(int(bytes[i]), int((i + 5) % 16) - 8 + 128) << i;
    EXPECT_EQ(int(bytes[0]), 5 - 8 + 128) << "slot 5 first";
    EXPECT_EQ(int(bytes[15]), 4 - 8 + 128) << "slot 4 last";
    EXPECT_EQ(h->writePos, 0u);
    // The history takes over the values of its own bytes, so it goes on from what the bytes can
    // express. Slot 5 held -0.01953125, was stored as 125 and comes back as -0.0234375 in slot 0.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(h->samples[i], (double(bytes[i]) - 128.0) * 0.0078125) << i;

    // On the grid already: the same prediction before and after, rotated.
    for (size_t i = 0; i < 16; ++i) s[i] = std::sin(double(i)) * 0.9 - std::fmod(std::sin(double(i)) * 0.9, 0.0078125);
    auto g = history_of(s, 11);
    LegacyPredictor<16> p;
    const double before = p.Predict(*g);
    LegacyPredictor<16>::StoreHistory(bytes, *g);
    EXPECT_TRUE(same_bits(p.Predict(*g), before));

    auto c = history_of(s, 2);
    LegacyPredictor<16>::ClearHistory(*c);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(c->samples[i], 0.0);
    EXPECT_EQ(c->writePos, 0u);
}

TEST(LegacyPredictorTest, PairOfHistoriesPredictsAsEachAlone) {
    // Each lane at its own write position and scale, silent and clamping histories among them.
    std::mt19937 rng(16);
    std::normal_distribution<double> noise(0.0, 1.0);
    LegacyPredictor<16> p;
    for (int round = 0; round < 64; ++round) {
        std::vector<double> a(16), b(16);
        // Lane a is silent in every eighth round and otherwise scaled by 1/8 to 2. Lane b is
        // scaled by 10 in every seventh round, to reach the clamp, and otherwise by 1 down to
        // 1/256.
        const double scaleA = round % 8 == 0 ? 0.0 : std::ldexp(1.0, round % 5 - 3);
        const double scaleB = round % 7 == 0 ? 10.0 : std::ldexp(1.0, -(round % 9));
        for (size_t i = 0; i < 16; ++i) {
            a[i] = scaleA * (std::sin(0.3 * double(i) + round) + 0.2 * noise(rng));
            b[i] = scaleB * noise(rng);
        }
        auto ha = history_of(a, uint64_t(round) % 16);
        // The two positions never agree: they differ by 6 * round + 3, which is odd and so no
        // multiple of 16. A lane that used the other's position would show up.
        auto hb = history_of(b, uint64_t(round * 7 + 3) % 16);
        double pair[2];
        p.PredictPair(*ha, *hb, pair);
        EXPECT_TRUE(same_bits(pair[0], p.Predict(*ha))) << round;
        EXPECT_TRUE(same_bits(pair[1], p.Predict(*hb))) << round;
    }
}

TEST(LegacyPredictorTest, AnalysisEqualsThePythonTranscription) {
    // Histories of speech-like, noise-like and tiny signals at every write position.
    std::mt19937 rng(127);
    std::normal_distribution<double> noise(0.0, 0.3);
    struct Run {
        size_t n;
        uint64_t position;
        std::vector<double> samples;
    };
    std::vector<Run> runs;
    for (size_t n : {size_t(16), size_t(6)})
        for (uint64_t position = 0; position < n; ++position) {
            std::vector<double> s(n);
            const double scale = position % 3 == 0 ? 1.0 : (position % 3 == 1 ? 1e-4 : 3.0);
            // The sum binds tighter than the conditional, so odd positions get pure noise and even
            // ones a sine with a little noise.
            for (size_t i = 0; i < n; ++i)
                s[i] = scale * (position % 2 ? noise(rng) : std::sin(0.4 * double(i) + double(position)) + 0.1 * noise(rng));
            runs.push_back({n, position, s});
        }
    std::ostringstream program;
    program << testsupport::read_file(testsupport::source_file("tests/codec/encoder/legacy_predictor_reference.py"));
    program.precision(17);
    for (const Run& r : runs) {
        program << "case(" << r.n << ", " << r.position << ", [";
        // Hexadecimal floats carry each double to Python exactly, with no decimal rounding in
        // between.
        for (double x : r.samples) program << "float.fromhex('" << std::hexfloat << x << std::defaultfloat << "'),";
        program << "])\n";
    }
    const std::vector<double> expected = testsupport::python_numbers(program.str());
    size_t at = 0;
    auto p16 = std::make_unique<LegacyPredictor<16>>();
    auto p6 = std::make_unique<LegacyPredictor<6>>();
    for (const Run& r : runs) {
        auto h = history_of(r.samples, r.position);
        const double y = r.n == 16 ? p16->Predict(*h) : p6->Predict(*h);
        const double* ac = r.n == 16 ? p16->Autocorrelation() : p6->Autocorrelation();
        const double* err = r.n == 16 ? p16->PredictionError() : p6->PredictionError();
        // A case prints n autocorrelations, n errors, n * n coefficients and the prediction: 289
        // numbers for 16 points, 49 for 6. Checking first keeps the reads below inside the vector.
        ASSERT_LE(at + 2 * r.n + r.n * r.n + 1, expected.size()) << "the transcription printed too little";
        for (size_t i = 0; i < r.n; ++i) ASSERT_TRUE(same_bits(ac[i], expected[at++])) << r.n << " " << r.position << " r" << i;
        for (size_t i = 0; i < r.n; ++i) ASSERT_TRUE(same_bits(err[i], expected[at++])) << r.n << " " << r.position << " e" << i;
        for (size_t m = 0; m < r.n; ++m)
            for (size_t j = 0; j < r.n; ++j) {
                const double a = r.n == 16 ? p16->Coefficients(m)[j] : p6->Coefficients(m)[j];
                // Adding 0.0 turns -0.0 into 0.0, so the sign of a zero coefficient is not
                // compared.
                ASSERT_TRUE(same_bits(a + 0.0, expected[at++] + 0.0)) << r.n << " " << r.position << " a" << m << "," << j;
            }
        ASSERT_TRUE(same_bits(y + 0.0, expected[at++] + 0.0)) << r.n << " " << r.position << ": " << y;
    }
    // Numbers left over would mean that the script and these loops disagree on the layout.
    EXPECT_EQ(at, expected.size());
}

}  // namespace
