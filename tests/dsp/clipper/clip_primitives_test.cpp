// Clip, limit and bin-limit primitives: plain and four-wide members agree, and every clip keeps
// its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_primitives.h"
#include "platform/cpu.h"

namespace {

constexpr int kN = 256;
constexpr float kRel = 1.0f / 2048.0f;  // 2^-11
// Relative error the instruction set allows the raw reciprocal and reciprocal square root
// estimates (the exact figures differ between processors).
constexpr float kEstimate = 1.5f / 4096.0f;
// The soft members' 1 / (1 - r): where r is below the estimate's error the raw estimate may give
// q - 1 < 0, by at most that error, and the entry then moves out past its level by at most
// kEstimate |v - y| < kEstimate^2 (excess + 1), excess below 2 here.
constexpr float kSoftOvershoot = 3.0f * kEstimate * kEstimate;

struct Frame {
    std::vector<float> v, t, ex;
};

Frame random_frame(int k, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> sig(-3.0f, 3.0f), th(0.05f, 1.0f), e(0.0f, 2.0f);
    Frame f;
    f.v.resize(k * kN + 8);
    f.t.resize(kN);
    f.ex.resize(k * kN + 8);
    for (auto& x : f.v) x = sig(gen);
    for (auto& x : f.t) x = th(gen);
    for (auto& x : f.ex) x = e(gen);
    return f;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

float worst_relative(const std::vector<float>& a, const std::vector<float>& b, float scale) {
    float w = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) w = std::fmax(w, std::fabs(a[i] - b[i]) / scale);
    return w;
}

constexpr float kX = 1.0f, kA = 0.9f, kB = 0.6f;

// One row per primitive: the oversampling factor, the two members, the check of the bounds and
// whether the twins must agree to the bit.
struct Row {
    std::string name;
    int k;
    std::function<void(Frame&)> plain, four;
    bool exact;
    std::function<void(const Frame& in, const Frame& out)> bounds;
};

void two_sided_bounds(const Frame& in, const Frame& out, int k) {
    for (int i = 0; i < k * kN; ++i) {
        const float t = in.t[i / k];
        ASSERT_LE(out.v[i], kA * kX * t) << i;
        ASSERT_GE(out.v[i], -kB * kX * t) << i;
        if (in.v[i] <= kA * kX * t && in.v[i] >= -kB * kX * t) {
            ASSERT_EQ(out.v[i], in.v[i]);
        }
    }
}

void fold_back_bounds(const Frame& in, const Frame& out, int k) {
    const float y = 0.3f;
    for (int i = 0; i < k * kN; ++i) {
        const float T = kX * in.t[i / k], E = y * in.t[i / k];
        ASSERT_LE(std::fabs(out.v[i]), T * (1 + 1e-6f)) << i;
        if (in.v[i] > T) {
            ASSERT_GE(out.v[i], E * (1 - 1e-6f)) << i;
        } else if (in.v[i] < -T) {
            ASSERT_LE(out.v[i], -E * (1 - 1e-6f)) << i;
        } else {
            ASSERT_EQ(out.v[i], in.v[i]);
        }
    }
}

void range_bounds(const Frame& in, const Frame& out, int k, int start, int end, float slack = 0.0f) {
    for (int i = 0; i < k * kN; ++i) {
        if (i < start || i >= end) {
            ASSERT_EQ(out.v[i], in.v[i]) << "outside the range " << i;
            continue;
        }
        const float t = in.t[i / k];
        ASSERT_LE(out.v[i], kA * kX * t * (1 + 1e-6f) + slack) << i;
        ASSERT_GE(out.v[i], -kB * kX * t * (1 + 1e-6f) - slack) << i;
        ASSERT_GE(out.ex[i], 0.0f);
    }
}

std::vector<Row> rows() {
    const float y = 0.3f, s = 0.8f;
    std::vector<Row> r;
    r.push_back({"clip_two_sided", 1, [](Frame& f) { clip_two_sided(kN, f.v.data(), f.t.data(), kX, kA, kB); },
                 [](Frame& f) { clip_two_sided_vec(kN, f.v.data(), f.t.data(), kX, kA, kB); }, true,
                 [](const Frame& a, const Frame& b) { two_sided_bounds(a, b, 1); }});
    r.push_back({"clip_two_sided_x2", 2, [](Frame& f) { clip_two_sided_x2(kN, f.v.data(), f.t.data(), kX, kA, kB); },
                 [](Frame& f) { clip_two_sided_x2_vec(kN, f.v.data(), f.t.data(), kX, kA, kB); }, true,
                 [](const Frame& a, const Frame& b) { two_sided_bounds(a, b, 2); }});
    r.push_back({"clip_two_sided_x4", 4, [](Frame& f) { clip_two_sided_x4(kN, f.v.data(), f.t.data(), kX, kA, kB); },
                 [](Frame& f) { clip_two_sided_x4_vec(kN, f.v.data(), f.t.data(), kX, kA, kB); }, true,
                 [](const Frame& a, const Frame& b) { two_sided_bounds(a, b, 4); }});
    r.push_back({"copy_clip_two_sided", 1,
                 [](Frame& f) {
                     std::vector<float> src = f.v;
                     copy_clip_two_sided(kN, src.data(), f.t.data(), f.v.data(), kX, kA, kB);
                 },
                 [](Frame& f) {
                     std::vector<float> src = f.v;
                     copy_clip_two_sided_vec(kN, src.data(), f.t.data(), f.v.data(), kX, kA, kB);
                 },
                 true, [](const Frame& a, const Frame& b) { two_sided_bounds(a, b, 1); }});
    for (int k : {1, 2, 4}) {
        auto plain = k == 1 ? fold_back_clip : (k == 2 ? fold_back_clip_x2 : fold_back_clip_x4);
        auto four = k == 1 ? fold_back_clip_vec : (k == 2 ? fold_back_clip_x2_vec : fold_back_clip_x4_vec);
        r.push_back({"fold_back_clip x" + std::to_string(k), k,
                     [plain, y](Frame& f) { plain(kN, f.v.data(), f.t.data(), kX, y); },
                     [four, y](Frame& f) { four(kN, f.v.data(), f.t.data(), kX, y); }, true,
                     [k](const Frame& a, const Frame& b) { fold_back_bounds(a, b, k); }});
    }
    // Ranges that start and end on groups of four, a part of the frame only.
    const int a1 = 8, b1 = 200;
    r.push_back({"range_clip", 1,
                 [=](Frame& f) { range_clip(f.v.data(), f.t.data(), a1, b1, f.ex.data(), kX, kA, kB); },
                 [=](Frame& f) { range_clip_vec(f.v.data(), f.t.data(), a1, b1, f.ex.data(), kX, kA, kB); }, true,
                 [=](const Frame& a, const Frame& b) { range_bounds(a, b, 1, a1, b1); }});
    r.push_back({"range_clip_soft", 1,
                 [=](Frame& f) { range_clip_soft(f.v.data(), f.t.data(), a1, b1, f.ex.data(), kX, kA, kB, s); },
                 [=](Frame& f) { range_clip_soft_vec(f.v.data(), f.t.data(), a1, b1, f.ex.data(), kX, kA, kB, s); },
                 false, [=](const Frame& a, const Frame& b) { range_bounds(a, b, 1, a1, b1, kSoftOvershoot); }});
    // Part 2 of a four-times frame: entries [2N, 4N).
    r.push_back({"range_clip_x4 second half", 4,
                 [=](Frame& f) { range_clip_x4(f.v.data(), f.t.data(), f.ex.data(), 2 * kN, 4 * kN, kX, kA, kB); },
                 [=](Frame& f) { range_clip_x4_vec(f.v.data(), f.t.data(), f.ex.data(), 2 * kN, 4 * kN, kX, kA, kB); },
                 true, [=](const Frame& a, const Frame& b) { range_bounds(a, b, 4, 2 * kN, 4 * kN); }});
    r.push_back(
        {"range_clip_soft_x4", 4,
         [=](Frame& f) { range_clip_soft_x4(f.v.data(), f.t.data(), f.ex.data(), 0, 4 * kN, kX, kA, kB, s); },
         [=](Frame& f) { range_clip_soft_x4_vec(f.v.data(), f.t.data(), f.ex.data(), 0, 4 * kN, kX, kA, kB, s); },
         false, [=](const Frame& a, const Frame& b) { range_bounds(a, b, 4, 0, 4 * kN, kSoftOvershoot); }});
    r.push_back({"sum_frames", 1,
                 [](Frame& f) {
                     std::vector<float> a(f.v.begin(), f.v.begin() + kN), carry = f.t;
                     sum_frames(kN, f.v.data(), a.data(), f.t.data(), f.ex.data(), a.data(), carry.data());
                     std::memcpy(f.ex.data(), carry.data(), kN * sizeof(float));
                 },
                 [](Frame& f) {
                     std::vector<float> a(f.v.begin(), f.v.begin() + kN), carry = f.t;
                     sum_frames_vec(kN, f.v.data(), a.data(), f.t.data(), f.ex.data(), a.data(), carry.data());
                     std::memcpy(f.ex.data(), carry.data(), kN * sizeof(float));
                 },
                 true, nullptr});
    return r;
}

TEST(ClipPrimitives, PlainAndFourWideMembersAgreeAndKeepTheirBounds) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            const Frame in = random_frame(row.k, seed);
            Frame p = in, f = in;
            row.plain(p);
            row.four(f);
            if (row.exact) {
                EXPECT_TRUE(same_bits(p.v, f.v));
                EXPECT_TRUE(same_bits(p.ex, f.ex));
            } else {
                // The soft members divide through the raw reciprocal estimate, and 1 / (1 - r)
                // multiplies its error by up to 8 at the largest softness: within 2^-11 of the
                // clip level after that.
                EXPECT_LE(worst_relative(p.v, f.v, kX * 8.0f), kRel);
                EXPECT_LE(worst_relative(p.ex, f.ex, kX * 8.0f), kRel);
            }
            if (row.bounds) {
                row.bounds(in, p);
                row.bounds(in, f);
            }
        }
    }
}

TEST(ClipPrimitives, SoftRangeClipPullsFurtherInThanThePlainClip) {
    Frame in = random_frame(1, 7);
    for (auto& e : in.ex) e = 0.0f;
    Frame plain = in, soft = in;
    range_clip(plain.v.data(), in.t.data(), 0, kN, plain.ex.data(), kX, kA, kB);
    range_clip_soft(soft.v.data(), in.t.data(), 0, kN, soft.ex.data(), kX, kA, kB, 0.8f);
    int pulled = 0;
    for (int i = 0; i < kN; ++i) {
        EXPECT_LE(std::fabs(soft.v[i]), std::fabs(plain.v[i]) * (1 + 1e-6f));
        if (std::fabs(soft.v[i]) < std::fabs(plain.v[i]) * 0.999f) ++pulled;
    }
    EXPECT_GT(pulled, 10);
}

TEST(ClipPrimitives, MagnitudeSumsAgreeWithinTheEstimate) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    std::vector<float> X(2 * 130);
    for (auto& x : X) x = d(gen);
    X[10] = X[11] = 0.0f;  // a zero bin counts 0 in both
    float a1 = 1.0f, a2 = 2.0f, b1 = 1.0f, b2 = 2.0f;
    magnitude_sums(64, 20, 120, X.data(), &a1, &a2);
    magnitude_sums_vec(64, 20, 120, X.data(), &b1, &b2);
    // Each four-wide magnitude is 1 / rsqrt through two raw estimates: within 2 kEstimate of the
    // bin's, and so the sums of positive terms (their float rounding below 1e-5).
    EXPECT_NEAR(a1, b1, std::fabs(a1) * (2.0f * kEstimate + 1e-5f));
    EXPECT_NEAR(a2, b2, std::fabs(a2) * (2.0f * kEstimate + 1e-5f));
    float exact = 0.0f;
    for (int k = 0; k < 64; ++k) exact += std::hypot(X[2 * k], X[2 * k + 1]);
    EXPECT_NEAR(a1 - 1.0f, exact, exact * 1e-5f);
}

// The four bin limiters: never raise a bin, hold it to its bound, keep zero bins at zero (also
// against a zero reference), leave the bins beyond their range alone; plain and SSE2 members
// agree within the estimate.
TEST(ClipPrimitives, BinLimitersHoldTheBoundAndKeepZeroBinsZero) {
    constexpr int N = 64, H = N / 2;
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> d(-10.0f, 10.0f), pos(0.0f, 8.0f);
    using Limiter = void (*)(int, float*, const float*, float);
    struct Case {
        const char* name;
        Limiter f;
        bool reference_magnitude;  // bound |R_k| (else R per float)
        int last_bin;
    } cases[] = {{"band_limit_reference", band_limit_reference, true, H - 1},
                 {"band_limit_reference_vec", band_limit_reference_vec, true, H - 1},
                 {"band_limit_scalar", band_limit_scalar, false, H},
                 {"band_limit_complex", band_limit_complex, false, H}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int rep = 0; rep < 4; ++rep) {
            std::vector<float> X(N + 2), R(N + 2);
            for (auto& x : X) x = d(gen);
            for (int k = 0; k <= H; ++k) {
                if (c.reference_magnitude) {
                    R[2 * k] = d(gen);
                    R[2 * k + 1] = d(gen);
                } else {
                    R[2 * k] = R[2 * k + 1] = pos(gen);
                }
            }
            X[0] = X[1] = 0.0f;  // zero bin, zero reference
            R[0] = R[1] = 0.0f;
            X[4] = X[5] = 0.0f;  // zero bin, some reference
            R[6] = R[7] = 0.0f;  // some bin, zero reference
            X[N] = 3.0f;
            X[N + 1] = 0.0f;
            const auto X0 = X;
            const float factor = 0.7f;
            c.f(N, X.data(), R.data(), factor);
            for (int k = 0; k <= H; ++k) {
                const float m0 = std::hypot(X0[2 * k], X0[2 * k + 1]);
                const float m = std::hypot(X[2 * k], X[2 * k + 1]);
                ASSERT_FALSE(std::isnan(X[2 * k]) || std::isnan(X[2 * k + 1])) << k;
                if (k > c.last_bin) {
                    EXPECT_EQ(X[2 * k], X0[2 * k]);
                    continue;
                }
                const float bound = c.reference_magnitude ? std::hypot(R[2 * k], R[2 * k + 1]) : R[2 * k];
                EXPECT_LE(m, m0 * (1 + 4 * kRel) + 1e-7f) << k;
                EXPECT_LE(m, std::fmax(bound * factor, 0.0f) * (1 + 4 * kRel) + 1e-6f) << k;
                if (m0 <= bound * factor * 0.99f) {
                    EXPECT_NEAR(m, m0, m0 * 4 * kRel) << k;
                }
            }
            EXPECT_EQ(X[0], 0.0f);
            EXPECT_EQ(X[4], 0.0f);
            EXPECT_NEAR(std::hypot(X[6], X[7]), 0.0f, 1e-6f);
        }
    }
}

TEST(ClipPrimitives, PlainAndSse2BinLimitersAgree) {
    constexpr int N = 256;
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f), pos(0.0f, 50.0f);
    std::vector<float> X(N + 2), R(N + 2), P(N + 2);
    for (auto& x : X) x = d(gen);
    for (auto& x : R) x = d(gen);
    for (int k = 0; k <= N / 2; ++k) P[2 * k] = P[2 * k + 1] = pos(gen);
    auto a = X, b = X;
    // The refined members are within a few units in the last place. The four-wide reference
    // limiter's gain takes three raw estimates (|R| as 1 / rsqrt, and 1 / |X|), the other's one:
    // each float of a limited bin, at most 100, moves by at most that many times kEstimate.
    band_limit_reference(N, a.data(), R.data(), 0.8f);
    band_limit_reference_vec(N, b.data(), R.data(), 0.8f);
    EXPECT_LE(worst_relative(a, b, 100.0f), 3.0f * kEstimate + 4e-6f);
    a = X;
    b = X;
    band_limit_scalar(N, a.data(), P.data(), 0.8f);
    band_limit_complex(N, b.data(), P.data(), 0.8f);
    EXPECT_LE(worst_relative(a, b, 100.0f), kEstimate + 2e-6f);
}

// The limiter keeps every entry, entry 0 included, within its level, at each factor.
class LimiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ch.reset(new Clip1Ch());
        ch->frame_length = kN;
        ch->sample_rate = 48000.0f;
        ch->run_as_limiter = true;
        ch->limiter_stage = true;
    }
    std::unique_ptr<Clip1Ch> ch;
};

TEST_F(LimiterTest, EveryEntryStaysWithinItsLevelAtEachFactor) {
    for (bool legacy : {false, true}) {
        for (int k : {1, 2, 4}) {
            SCOPED_TRACE(std::to_string(k) + (legacy ? " legacy" : ""));
            ch->limit_legacy = legacy;
            ch->limit_call_index = 0;
            Frame f = random_frame(k, 20 + k);
            f.v[0] = 3.0f;  // entry 0 well above its level
            const float x = 1.2f;
            ch->Limit(f.v.data(), f.t.data(), k, x);
            const int s = k == 2 ? 1 : (k == 4 ? 2 : 0);
            for (int i = 0; i < k * kN; ++i) ASSERT_LE(std::fabs(f.v[i]), x * f.t[i >> s] * (1 + 1e-6f)) << i;
            EXPECT_EQ(f.v[k * kN], 0.0f);
        }
    }
}

TEST_F(LimiterTest, QuietFramePassesInLegacyModeAndRecoversAfterALimitedFrame) {
    std::vector<float> t(kN, 1.0f), quiet(kN + 1), loud(kN + 1);
    for (int i = 0; i < kN; ++i) {
        quiet[i] = 0.1f * std::sin(0.05f * i);
        loud[i] = 5.0f * std::sin(0.05f * i);
    }
    ch->limit_legacy = true;
    auto q = quiet;
    ch->Limit(q.data(), t.data(), 1, 1.0f);
    for (int i = 0; i < kN; ++i) ASSERT_EQ(q[i], quiet[i]) << i;

    // Non-legacy: the ramp carried from a limited frame attenuates the next quiet frame of the
    // same call slot at its start.
    ch->limit_legacy = false;
    ch->limit_release_ms = 200.0f;
    ch->limit_call_index = 0;
    auto l = loud;
    ch->Limit(l.data(), t.data(), 1, 1.0f);
    EXPECT_LT(ch->limit_ramp_state[0], 1.0f);
    ch->limit_call_index = 0;
    q = quiet;
    ch->Limit(q.data(), t.data(), 1, 1.0f);
    EXPECT_LT(std::fabs(q[1]), std::fabs(quiet[1]) * 0.999f);
}

TEST_F(LimiterTest, StateSlotsFollowTheCallOrderAndTheLastSlotIsShared) {
    std::vector<float> t(kN, 1.0f), v(kN + 1);
    for (int i = 0; i < 64; ++i) ch->limit_ramp_state[i] = 1.0f;
    ch->limit_call_index = 0;
    for (int call = 0; call < 70; ++call) {
        for (int i = 0; i < kN; ++i) v[i] = (20.0f + call) * std::sin(0.05f * i);
        const int before = ch->limit_call_index;
        ch->Limit(v.data(), t.data(), 1, 1.0f);
        EXPECT_EQ(ch->limit_call_index, std::min(before + 1, 63));
        if (call < 63) {
            EXPECT_EQ(before, call);
            EXPECT_LT(ch->limit_ramp_state[call], 1.0f);
            if (call + 1 < 64) {
                EXPECT_EQ(ch->limit_ramp_state[call + 1], 1.0f);
            }
        } else {
            EXPECT_EQ(before, 63);
        }
    }
}

TEST_F(LimiterTest, SumModeScalesTheFrameToTheBoundItCrossed) {
    ch->run_as_limiter = false;
    std::vector<float> t(kN, 0.01f), v(kN, 0.02f);
    ch->LimitSimple(v.data(), t.data(), true, 1.0f);
    double sum = 0.0;
    for (float x : v) sum += x;
    EXPECT_NEAR(sum, 0.01 * kN, 1e-4);
    std::vector<float> inside(kN, 0.005f);
    auto w = inside;
    ch->LimitSimple(w.data(), t.data(), true, 1.0f);
    EXPECT_EQ(w, inside);
}

TEST_F(LimiterTest, OversampledClipFoldsBackUnlessAScaleDiffers) {
    ch->run_as_limiter = false;
    ch->soft_clip_mode = false;
    Frame in = random_frame(4, 9);
    Frame a = in;
    ch->ClipOversampled(3, a.v.data(), in.t.data(), 1, false, 1.0f, 0.3f, 0.3f);
    Frame ref = in;
    fold_back_clip_x4(kN, ref.v.data(), in.t.data(), 1.0f, 0.3f);
    EXPECT_TRUE(same_bits(a.v, ref.v));
    ch->clip_lower_scale = 0.98f;
    Frame b = in;
    ch->ClipOversampled(2, b.v.data(), in.t.data(), 1, false, 1.0f, 0.3f, 0.3f);
    for (int i = 0; i < 2 * kN; ++i) ASSERT_EQ(b.v[i], in.v[i]);
    for (int i = 2 * kN; i < 4 * kN; ++i) ASSERT_GE(b.v[i], -0.98f * in.t[i / 4] * (1 + 1e-6f));
}

}  // namespace
