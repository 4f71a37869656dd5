// The linear predictors: the taper table, the taper lengths of the double forms, predictions of
// fresh, constant and reloaded histories, the reset bytes, the running sums of the single-precision
// long form against a recomputation, and the fallback of the single-precision forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include "codec/encoder/encoder_state.h"
#include "codec/encoder/linear_predictor.h"

namespace {

template <class P, class T>
void push_all(PredictionHistory<T>& h, const std::vector<T>& values) {
    for (T v : values) P::Push(h, v);
}

TEST(LinearPredictorTest, TaperRows) {
    const auto& t = predictor_taper_table();
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(t[0][j], 1.0);
        EXPECT_EQ(t[1][j], 1.0);
    }
    EXPECT_NEAR(t[4][0], 0.08, 1e-15);
    EXPECT_NEAR(t[4][1], 0.77, 1e-15);
    for (int j = 2; j < 16; ++j) EXPECT_EQ(t[4][j], 1.0);
    const double row16[8] = {0.08, 0.119769, 0.2322, 0.397852, 0.588083, 0.77, 0.912148, 0.989948};
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(t[16][j], row16[j], 1e-6) << j;
    for (int j = 8; j < 16; ++j) EXPECT_EQ(t[16][j], 1.0);
    // The falling rows mirror the rising ones.
    for (int k = 1; k <= 16; ++k)
        for (int j = 0; j < k; ++j) EXPECT_NEAR(t[2 * k + 1][15 - j], t[2 * k][j], 1e-12) << k << " " << j;
    // The single-precision rows used by the float short form (row 8: 0.08, 0.253195, ...).
    const double row8[4] = {0.08, 0.253195, 0.64236, 0.954446};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(t[8][j], row8[j], 1e-6);
}

TEST(LinearPredictorTest, TaperLengthOfTheDoubleForms) {
    using L = LongPredictor<double>;
    using S = ShortPredictor<double>;
    struct Case {
        uint64_t count;
        int longTaper;
        int shortTaper;
    };
    for (const Case c : {Case{0, 16, 11}, Case{5, 16, 11}, Case{6, 16, 3}, Case{7, 16, 3}, Case{8, 16, 4},
                         Case{16, 8, 8}, Case{17, 8, 8}, Case{18, 9, 9}, Case{19, 9, 9}, Case{22, 11, 11},
                         Case{32, 16, 11}, Case{1000, 16, 11}})
        EXPECT_EQ(L::TaperLength(c.count), c.longTaper) << c.count;
    for (const Case c : {Case{0, 16, 11}, Case{6, 16, 3}, Case{7, 16, 3}, Case{8, 16, 4}, Case{22, 11, 11}})
        EXPECT_EQ(S::TaperLength(c.count), c.shortTaper) << c.count;
    EXPECT_EQ(LongPredictor<float>::TaperLength(10), 8);
    EXPECT_EQ(ShortPredictor<float>::TaperLength(10), 4);
}

template <class P>
auto value_type_of(const P& p) -> std::remove_cv_t<std::remove_pointer_t<decltype(p.Coefficients())>>;

// A predictor of one form with a fresh history.
template <class P>
class PredictorFormTest : public ::testing::Test {
protected:
    using T = decltype(value_type_of(std::declval<P>()));
    std::unique_ptr<P> p = std::make_unique<P>();
    std::unique_ptr<EncoderState> state = std::make_unique<EncoderState>();
    PredictionHistory<T>& h = state->History<T>(0);
};
using Forms = ::testing::Types<LongPredictor<double>, ShortPredictor<double>, LongPredictor<float>,
                               ShortPredictor<float>>;
TYPED_TEST_SUITE(PredictorFormTest, Forms);

TYPED_TEST(PredictorFormTest, FreshConstantAndReloadedHistories) {
    using P = TypeParam;
    using T = typename TestFixture::T;
    auto& p = this->p;
    PredictionHistory<T>& h = this->h;
    EXPECT_EQ(p->Predict(h), T(0)) << "fresh history";

    // A constant 1.0 over the whole history and beyond predicts about 1, never beyond 1.5.
    for (int i = 0; i < 3 * P::kHistory; ++i) {
        const T s = p->Predict(h);
        EXPECT_LE(std::fabs(s), T(1.5));
        if (i > P::kHistory) {
            EXPECT_NEAR(s, T(1), T(0.2)) << i;
        }
        P::Push(h, T(1));
    }

    // The reset bytes of -1.0, 0.0 and 0.99 and their reload.
    std::vector<T> values(P::kStateBytes, T(0));
    values[0] = T(-1);
    values[1] = T(0.99);
    values[2] = T(2.5);
    values[3] = T(-3);
    push_all<P>(h, values);
    uint8_t bytes[16] = {};
    p->SaveState(h, bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 0);
    for (int i = 4; i < P::kStateBytes; ++i) EXPECT_EQ(bytes[i], 128) << i;
    EXPECT_EQ(h.written, uint64_t(P::kStateBytes));
    EXPECT_EQ(h.writePos, uint64_t(P::kStateBytes));
    EXPECT_EQ(h.samples[1], T(0.9921875));
    EXPECT_EQ(h.samples[0], T(-1));
    for (int i = P::kStateBytes; i < P::kHistory; ++i) ASSERT_EQ(h.samples[i], T(0));

    // A receiver loading the bytes into a fresh predictor predicts as the saving one does.
    auto q = std::make_unique<P>();
    EncoderState other;
    PredictionHistory<T>& g = other.History<T>(0);
    q->LoadState(bytes, g);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    for (int i = 0; i < 2 * P::kHistory; ++i) {
        const T a = p->Predict(h), b = q->Predict(g);
        ASSERT_EQ(a, b) << i;
        const T y = T(d(rng)) + a * T(0.5);
        P::Push(h, y);
        P::Push(g, y);
    }
}

// A sum beyond +-3 falls back on the last two predictions.
TEST(LinearPredictorTest, SinglePrecisionFallbackBeyondThree) {
    auto p = std::make_unique<LongPredictor<float>>();
    EncoderState state;
    PredictionHistory<float>& h = state.History<float>(0);
    // A history whose analysis gives large coefficients: a sharp alternating pattern grows.
    float y = 1e-3f;
    float lastSum = 0.0f;
    int fallbacks = 0;
    for (int i = 0; i < 2000; ++i) {
        const float before[2] = {h.lastPredictions[0], h.lastPredictions[1]};
        const float s = p->Predict(h);
        EXPECT_LE(std::fabs(s), 1.5f);
        // The raw sum from the coefficients the analysis left.
        float raw = 0.0f;
        uint64_t pos = h.writePos;
        for (int k = 1; k <= 11; ++k) {
            pos = pos == 0 ? 319 : pos - 1;
            raw = raw + p->Coefficients()[k - 1] * h.samples[pos];
        }
        if (std::fabs(raw) > 3.0f) {
            ++fallbacks;
            const float b = before[0], c = 2.0f * b - before[1];
            const float expect = b * c < 0.0f ? 0.0f : (std::fabs(b) < std::fabs(c) ? b : c);
            EXPECT_EQ(s, std::max(-1.5f, std::min(1.5f, expect))) << i;
        }
        EXPECT_EQ(h.lastPredictions[0], s);
        EXPECT_EQ(h.lastPredictions[1], before[0]);
        lastSum = raw;
        y = (i % 3 == 0 ? 4.0f : -2.0f) * (1.0f + 0.001f * float(i % 7));
        LongPredictor<float>::Push(h, y);
    }
    (void)lastSum;
    EXPECT_GT(fallbacks, 0) << "the pattern should drive the sum beyond 3";
}

// Over 10^5 samples of a full history the running sums stay within the rounding of their
// updates of the sums recomputed from the window. Each update adds a bracket of two products
// taken in single precision: its error is at most 2^-23 (|a| + |b|) of its terms, plus the double
// sum's own rounding; the bound below accumulates exactly that.
TEST(LinearPredictorTest, RunningSumsFollowARecomputation) {
    auto p = std::make_unique<LongPredictor<float>>();
    EncoderState state;
    PredictionHistory<float>& h = state.History<float>(0);
    std::mt19937 rng(11);
    std::normal_distribution<float> d(0.0f, 0.3f);
    std::vector<float> all;
    std::vector<double> bound(12, 0.0);
    float y1 = 0.0f;
    for (int i = 0; i < 100000 + 320; ++i) {
        p->Predict(h);
        if (h.written >= 320) {
            // The window as the predictor took it (the tapers leave 9 .. 311 untouched); the
            // update term of the next call is x[308] x[308 - L] - x[12 + 4g] x[12 + 4g - L].
            auto x = [&](int n) { return all[all.size() - 320 + size_t(n)]; };
            for (int L = 0; L < 12; ++L) {
                const int g = L / 4;
                bound[L] += (std::fabs(double(x(308) * x(308 - L))) + std::fabs(double(x(12 + 4 * g) * x(12 + 4 * g - L)))) *
                                0x1p-23 +
                            1e-15;
            }
        }
        const float y = 0.7f * y1 + d(rng);
        y1 = y;
        LongPredictor<float>::Push(h, y);
        all.push_back(y);
    }
    // The sums are those of the window of the next call: recompute them from the last 320 samples.
    for (int L = 0; L < 12; ++L) {
        const int g = L / 4;
        double m = 0.0;
        for (int n = 12 + 4 * g; n <= 307; ++n)
            m += double(all[all.size() - 320 + size_t(n)]) * double(all[all.size() - 320 + size_t(n - L)]);
        // The recomputation's own products: 296 roundings of at most 2^-24 of each.
        double own = 0.0;
        for (int n = 12 + 4 * g; n <= 307; ++n)
            own += std::fabs(double(all[all.size() - 320 + size_t(n)]) * double(all[all.size() - 320 + size_t(n - L)]));
        EXPECT_NEAR(p->RunningSum(L), m, bound[L] + own * 0x1p-24) << "lag " << L;
        EXPECT_GT(std::fabs(m), 0.1) << "the test signal should give sums to compare";
    }
}

// A history that overflowed to not-a-number predicts 0 until the value has left the window, then
// predicts again: the stream recovers.
TYPED_TEST(PredictorFormTest, NotANumberInTheHistoryPredictsZero) {
    using P = TypeParam;
    using T = typename TestFixture::T;
    auto& p = this->p;
    PredictionHistory<T>& h = this->h;
    for (int i = 0; i < P::kHistory; ++i) P::Push(h, T(0.5 * std::sin(0.1 * i)));
    P::Push(h, std::numeric_limits<T>::quiet_NaN());
    for (int i = 0; i < 3 * P::kHistory; ++i) {
        const T s = p->Predict(h);
        ASSERT_FALSE(std::isnan(s)) << i;
        if (i < P::kHistory - 1) {
            EXPECT_EQ(s, T(0)) << i;
        }
        P::Push(h, T(0.5 * std::sin(0.1 * i)));
    }
    EXPECT_NE(p->Predict(h), T(0));
}

// While the history fills (after a reset block), every analysis equals one over the whole window
// with its empty part as zeros: the lag sums from window position 0 in increasing order, then
// Levinson-Durbin, operation for operation as a receiver repeats them. Compared bit for bit, over
// a fill that a reload interrupts halfway, one that the state's own reset interrupts, and a
// whole one.
TYPED_TEST(PredictorFormTest, FillingHistoryAnalysesTheWholeWindow) {
    using P = TypeParam;
    using T = typename TestFixture::T;
    constexpr int H = P::kHistory, Q = P::kOrder;
    auto& p = this->p;
    PredictionHistory<T>& h = this->h;
    std::mt19937 rng(5);
    std::normal_distribution<double> d(0.0, 0.3);
    std::vector<T> samples;  // oldest first
    int compared = 0;
    for (int round = 0; round < 3; ++round) {
        samples.clear();
        if (round == 1) {
            this->state->Reset();
        } else {
            std::vector<uint8_t> bytes(size_t(P::kStateBytes));
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(100 + 7 * i + 13 * round);
            p->LoadState(bytes.data(), h);
            for (int i = 0; i < P::kStateBytes; ++i) samples.push_back(h.samples[i]);
        }
        const uint64_t end = round == 2 ? uint64_t(H) : uint64_t(H / 2 + 3 * round);
        while (h.written < end) {
            const int n = int(samples.size());
            const int k = P::TaperLength(h.written);
            std::vector<T> x(size_t(H), T(0));
            for (int i = 0; i < n; ++i) x[size_t(H - n + i)] = samples[size_t(i)];
            for (int j = 0; j < k && H - n + j < H; ++j) x[size_t(H - n + j)] *= p->Taper()[2 * k][j];
            for (int j = kTaperLength - k; j < kTaperLength; ++j)
                x[size_t(H - kTaperLength + j)] *= p->Taper()[2 * k + 1][j];
            T r[Q + 1];
            for (int L = 0; L <= Q; ++L) {
                r[L] = T(0);
                for (int m = 0; m < H; ++m) r[L] = r[L] + x[size_t(m)] * (m >= L ? x[size_t(m - L)] : T(0));
            }
            auto reciprocal = [](T e) {
                if constexpr (std::is_same_v<T, double>) return e > DBL_MIN ? T(1) / e : T(0x1p1022);
                else return e > 0x1p-114f ? T(1) / e : T(0x1p114f);
            };
            T a[Q + 1] = {};
            T c = r[1] * reciprocal(r[0]);
            a[1] = c;
            T e = (T(1) - c * c) * r[0];
            for (int m = 2; m <= Q; ++m) {
                T sum = T(0);
                for (int j = 1; j < m; ++j) sum = sum + a[j] * r[m - j];
                c = (r[m] - sum) * reciprocal(e);
                for (int j = 1, i = m - 1; j <= i; ++j, --i) {
                    const T aj = a[j], ai = a[i];
                    a[j] = aj - c * ai;
                    if (i != j) a[i] = ai - c * aj;
                }
                a[m] = c;
                e = e * (T(1) - c * c);
            }
            p->Predict(h);
            for (int j = 0; j < Q; ++j)
                ASSERT_EQ(p->Coefficients()[j], a[j + 1]) << "round " << round << ", history " << n << ", a" << j + 1;
            ++compared;
            const T y = T(d(rng));
            P::Push(h, y);
            samples.push_back(y);
        }
    }
    EXPECT_EQ(compared, (H / 2 - P::kStateBytes) + (H / 2 + 3) + (H - P::kStateBytes));
}

// With a full history the predictor tracks two tones: its residual is far below the signal (the
// float short form, of order 3, follows the stronger one).
TYPED_TEST(PredictorFormTest, PredictsATone) {
    using P = TypeParam;
    using T = typename TestFixture::T;
    auto& p = this->p;
    PredictionHistory<T>& h = this->h;
    double residual = 0.0, signal = 0.0;
    for (int i = 0; i < 4000; ++i) {
        const T x = T(0.6 * std::sin(0.05 * i) + 0.2 * std::sin(0.31 * i));
        const T s = p->Predict(h);
        if (i >= 1000) {
            residual += double(x - s) * double(x - s);
            signal += double(x) * double(x);
        }
        P::Push(h, x);
    }
    EXPECT_LT(residual, (P::kOrder > 3 ? 1e-4 : 5e-3) * signal);
}

}  // namespace
