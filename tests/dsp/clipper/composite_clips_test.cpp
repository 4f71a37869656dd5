// The composite transforms' clipping rules: the soft knee by progress, the shaped clip's
// weights, lanes at the limit, the zero-excess lanes that must stay finite in the soft clip, and
// the four-wide forms against the plain ones.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/clipper/composite_clips.h"
#include "platform/cpu.h"

namespace {

// One position of L lanes with threshold 2 (limit m = T x / 2 = x).
struct Lanes {
    std::vector<float> v, rec;
    float T[2] = {2.0f, 2.0f};
    explicit Lanes(int L) : v(L, 0.0f), rec(L, 0.0f) {}
};

TEST(CompositeClips, SoftKneeFollowsTheProgress) {
    struct Case {
        float d, knee;
    } cases[] = {{0.0f, 0.5f}, {0.2f, 0.7f}, {0.375f, 0.875f}, {0.376f, 0.875f}, {0.9f, 0.875f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(composite_soft_knee(c.d), c.knee) << c.d;
    // Through the rule: a lane whose excess came back whole (record = excess) is pulled in by
    // k / (1 - k) times the excess, or to 0 when that would cross it.
    for (const auto& c : cases) {
        Lanes l(4);
        const float m = 100.0f, e = 10.0f;
        for (int j = 0; j < 4; ++j) {
            l.v[j] = j % 2 ? -(m + e) : m + e;
            l.rec[j] = e;
        }
        composite_clip_by_rule(l.v.data(), l.rec.data(), l.T, 0, 1, 4, m, false, 2, c.d, 1.0f);
        const float u = std::min(e * (1.0f / (1.0f - c.knee) - 1.0f), m);
        for (int j = 0; j < 4; ++j) {
            const float want = j % 2 ? -(m - u) : m - u;
            EXPECT_NEAR(l.v[j], want, 2e-3f * m) << "d " << c.d << " lane " << j;
            EXPECT_NEAR(l.rec[j], e + u, 2e-3f * m) << "d " << c.d;
        }
    }
}

TEST(CompositeClips, ShapedClipGoesBelowTheLimitButNeverPastZero) {
    struct Case {
        float w, v, want;  // v and want in units of m
    } cases[] = {{4.5f, 1.2f, 0.3f}, {7.0f, 1.2f, 0.0f}, {1.0f, 1.2f, 1.0f}, {4.5f, -1.2f, -0.3f},
                 {7.0f, -1.2f, 0.0f}, {4.5f, 0.8f, 0.8f}, {4.5f, 1.0f, 1.0f}};
    for (bool wide : {false, true}) {
        for (const auto& c : cases) {
            Lanes l(8);
            const float m = 1000.0f;
            for (float& x : l.v) x = c.v * m;
            if (wide) clip_shaped_vec(l.v.data(), l.T, 0, 1, 8, m, c.w);
            else composite_clip_by_rule(l.v.data(), l.rec.data(), l.T, 0, 1, 8, m, true, 1, 0.2f, c.w);
            for (float x : l.v) EXPECT_NEAR(x, c.want * m, 1e-3f) << "w " << c.w << " v " << c.v << " wide " << wide;
        }
    }
}

// A lane exactly at the limit stays there under every rule: excess 0, record 0 (hard), u = 0
// (soft). A lane inside the limit with an empty record (e = 0, r = 0) must not become NaN in
// the soft clip: rho = 0 / (0 + 1e-8) = 0 in both forms.
TEST(CompositeClips, LanesAtOrInsideTheLimitAreKeptByEveryRule) {
    const float m = 500.0f;
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        Lanes l(16);
        for (int j = 0; j < 16; ++j) l.v[j] = j % 4 == 0 ? m : (j % 4 == 1 ? -m : (j % 4 == 2 ? 0.0f : 0.3f * m));
        const std::vector<float> in = l.v;
        (wide ? clip_lanes16_vec : clip_lanes16)(l.v.data(), l.T, 0, 1, m);
        EXPECT_EQ(l.v, in);
        std::fill(l.rec.begin(), l.rec.end(), 7.0f);
        (wide ? clip_hard_record_vec : clip_hard_record)(l.v.data(), l.rec.data(), l.T, 0, 1, 16, m);
        EXPECT_EQ(l.v, in);
        for (float r : l.rec) EXPECT_EQ(r, 0.0f);
        // Record all zero now: every lane a hard pass left unclipped.
        (wide ? clip_soft_record_vec : clip_soft_record)(l.v.data(), l.rec.data(), l.T, 0, 1, 16, m, 0.875f);
        EXPECT_EQ(l.v, in);
        for (float r : l.rec) EXPECT_EQ(r, 0.0f);
        (wide ? clip_shaped_vec : clip_shaped)(l.v.data(), l.T, 0, 1, 16, m, 4.5f);
        EXPECT_EQ(l.v, in);
    }
}

// A record of zero under a non-zero excess gives the full knee: q = 1 - k.
TEST(CompositeClips, ZeroRecordWithExcessGivesTheFullKnee) {
    for (bool wide : {false, true}) {
        Lanes l(4);
        const float m = 100.0f;
        for (float& x : l.v) x = m + 5.0f;
        (wide ? clip_soft_record_vec : clip_soft_record)(l.v.data(), l.rec.data(), l.T, 0, 1, 4, m, 0.5f);
        for (float x : l.v) EXPECT_NEAR(x, m - 5.0f, 0.05f) << wide;
    }
}

// Four-wide and plain forms over many positions: the same bits except the soft clip's estimate.
// The eight-wide record clips give the four-wide forms' bits: the same operations lane by lane,
// over the record as the earlier passes leave it (zeros, tiny and large values, so that both the
// guard and the knee decide some lanes).
TEST(CompositeClips, EightWideRecordClipsGiveTheFourWideBits) {
    if (!cpu_has_os_avx()) GTEST_SKIP() << "no AVX on this processor";
    constexpr int kPositions = 64;
    std::mt19937 gen(11);
    std::normal_distribution<float> d(0.0f, 800.0f);
    std::uniform_real_distribution<float> t(0.2f, 2.0f);
    std::vector<float> T(kPositions);
    for (float& x : T) x = t(gen);
    for (int L : {8, 16}) {
        SCOPED_TRACE(L);
        std::vector<float> v(kPositions * L), r(kPositions * L);
        for (float& x : v) x = d(gen);
        for (size_t i = 0; i < r.size(); ++i) r[i] = i % 5 == 0 ? 0.0f : i % 5 == 1 ? 1e-9f : std::fabs(d(gen)) * 0.2f;
        for (float knee : {0.5f, 0.7f, 0.875f}) {
            auto a = v, b = v, ra = r, rb = r;
            clip_soft_record_vec(a.data(), ra.data(), T.data(), 3, 61, L, 500.0f, knee);
            clip_soft_record_avx(b.data(), rb.data(), T.data(), 3, 61, L, 500.0f, knee);
            EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << knee;
            EXPECT_EQ(0, std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(float))) << knee;
        }
        auto a = v, b = v, ra = r, rb = r;
        clip_hard_record_vec(a.data(), ra.data(), T.data(), 3, 61, L, 500.0f);
        clip_hard_record_avx(b.data(), rb.data(), T.data(), 3, 61, L, 500.0f);
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(float)));
        // Positions outside [3, 61) are untouched.
        for (int j = 0; j < 3 * L; ++j) EXPECT_EQ(b[j], v[j]);
        for (int j = 61 * L; j < kPositions * L; ++j) EXPECT_EQ(b[j], v[j]);
    }
}

TEST(CompositeClips, FourWideFormsMatchThePlainForms) {
    constexpr int kPositions = 64;
    std::mt19937 gen(3);
    std::normal_distribution<float> d(0.0f, 800.0f);
    std::uniform_real_distribution<float> t(0.2f, 2.0f);
    std::vector<float> T(kPositions);
    for (float& x : T) x = t(gen);
    for (int L : {4, 8, 16}) {
        SCOPED_TRACE(L);
        std::vector<float> v(kPositions * L), r(kPositions * L);
        for (float& x : v) x = d(gen);
        for (float& x : r) x = std::fabs(d(gen)) * 0.2f;
        auto a = v, b = v, ra = r, rb = r;
        clip_hard_record(a.data(), ra.data(), T.data(), 3, 61, L, 500.0f);
        clip_hard_record_vec(b.data(), rb.data(), T.data(), 3, 61, L, 500.0f);
        EXPECT_EQ(a, b);
        EXPECT_EQ(ra, rb);
        a = v, b = v;
        clip_shaped(a.data(), T.data(), 3, 61, L, 500.0f, 3.0f);
        clip_shaped_vec(b.data(), T.data(), 3, 61, L, 500.0f, 3.0f);
        EXPECT_EQ(a, b);
        a = v, b = v, ra = r, rb = r;
        clip_soft_record(a.data(), ra.data(), T.data(), 3, 61, L, 500.0f, 0.7f);
        clip_soft_record_vec(b.data(), rb.data(), T.data(), 3, 61, L, 500.0f, 0.7f);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_TRUE(std::isfinite(b[i]));
            EXPECT_NEAR(a[i], b[i], 2e-3f * 500.0f + 2e-3f * std::fabs(a[i])) << i;
        }
        // Positions outside [3, 61) are untouched by every form.
        for (int j = 0; j < 3 * L; ++j) EXPECT_EQ(b[j], v[j]);
        for (int j = 61 * L; j < kPositions * L; ++j) EXPECT_EQ(b[j], v[j]);
        if (L == 8) continue;
        a = v, b = v;
        (L == 4 ? clip_lanes4 : clip_lanes16)(a.data(), T.data(), 0, kPositions, 500.0f);
        (L == 4 ? clip_lanes4_vec : clip_lanes16_vec)(b.data(), T.data(), 0, kPositions, 500.0f);
        EXPECT_EQ(a, b);
        for (int k = 0; k < kPositions; ++k)
            for (int j = 0; j < L; ++j) EXPECT_LE(std::fabs(a[k * L + j]), T[k] * 250.0f);
    }
}

}  // namespace
