// Peak-limiter passes of the Compressor2 output limiter: the limit holds for backward + forward
// pairs on random signals, and the gain releases along (1 - g) ramp[k] + g after a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/multiband/limiter_passes.h"

namespace {

struct Signals {
    std::vector<float> ref, weight, recip, ramp, gain, signal;
    Signals(int n, uint32_t seed, int rampLen) : ref(n), weight(n), recip(n), ramp(rampLen), gain(n, 1.0f), signal(n) {
        std::mt19937 g(seed);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f), w(0.5f, 1.5f);
        std::exponential_distribution<float> e(1.0f);
        for (int i = 0; i < n; ++i) {
            // Peaky: mostly small, now and then large.
            ref[i] = d(g) * (e(g) > 2.5f ? 8.0f : 1.0f);
            weight[i] = w(g);
            recip[i] = 1.0f / weight[i];
            signal[i] = ref[i];
        }
        const int L = rampLen / 4;
        for (int i = 0; i < rampLen; ++i) ramp[i] = i < L ? float(i) / float(L) : 1.0f;
    }
};

TEST(LimiterPasses, PairsKeepTheLimitOnRandomSignals) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        for (int n : {4096, 4094, 7}) {
            const float x = 2.0f;
            Signals s(n, seed, 256);
            window_backward_min(n, 0, s.weight.data(), s.ref.data(), s.ramp.data(), s.gain.data(), x, 256);
            window_peak_hold(n, 0, s.weight.data(), s.signal.data(), s.ref.data(), s.ramp.data(), x, s.gain.data(), 256);
            for (int i = 0; i < n; ++i) {
                ASSERT_LE(std::fabs(s.ref[i]) * s.gain[i], x * s.weight[i] * (1.0f + 1e-6f)) << "scalar " << seed << " " << i;
                ASSERT_FLOAT_EQ(s.signal[i], s.ref[i] * s.gain[i]);
                ASSERT_GT(s.gain[i], 0.0f);
                ASSERT_LE(s.gain[i], 1.0f);
            }
            Signals v(n, seed, 256);
            window_scan_4(n, 0, v.recip.data(), v.ref.data(), v.ramp.data(), v.gain.data(), x, 256);
            window_max_pairs(n, 0, v.recip.data(), v.signal.data(), v.ref.data(), v.ramp.data(), x, v.gain.data(), 256);
            for (int i = 0; i < n; ++i) {
                ASSERT_LE(std::fabs(v.ref[i] * v.recip[i]) * v.gain[i], x * (1.0f + 1e-6f)) << "four-wide " << seed << " " << i;
                ASSERT_FLOAT_EQ(v.signal[i], v.ref[i] * v.gain[i]);
            }
        }
    }
}

TEST(LimiterPasses, ReleaseFollowsTheRampAfterAHit) {
    const int n = 64, rampLen = 40;
    std::vector<float> ref(n, 0.5f), one(n, 1.0f), ramp(rampLen), gain(n, 1.0f), sig(n, 1.0f);
    for (int i = 0; i < rampLen; ++i) ramp[i] = std::min(1.0f, float(i) / 16.0f);
    ref[10] = 4.0f;  // limit 1: g = 0.25
    window_peak_hold(n, 0, one.data(), sig.data(), ref.data(), ramp.data(), 1.0f, gain.data(), rampLen);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(gain[i], 1.0f);
    EXPECT_FLOAT_EQ(gain[10], 0.25f);
    for (int i = 11; i < n; ++i) EXPECT_NEAR(gain[i], 0.75f * ramp[std::min(i - 11, rampLen - 1)] + 0.25f, 1e-6f) << i;

    // Backward: the ramp leads up to the hit from the later side.
    std::vector<float> out(n, 0.0f);
    const int k = window_backward_min(n, 0, one.data(), ref.data(), ramp.data(), out.data(), 1.0f, rampLen);
    EXPECT_EQ(k, 10);
    for (int i = 11; i < n; ++i) EXPECT_FLOAT_EQ(out[i], 1.0f);
    EXPECT_FLOAT_EQ(out[10], 0.25f);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], 0.75f * ramp[9 - i] + 0.25f, 1e-6f) << i;

    // Four-wide backward: the block of the hit takes g, the earlier blocks the ramp per lane.
    std::fill(out.begin(), out.end(), 0.0f);
    window_scan_4(n, 0, one.data(), ref.data(), ramp.data(), out.data(), 1.0f, rampLen);
    for (int i = 8; i < 12; ++i) EXPECT_FLOAT_EQ(out[i], 0.25f);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], 0.75f * ramp[7 - i] + 0.25f, 1e-6f) << i;
    // Four-wide forward: the hit takes effect from the next block.
    std::fill(gain.begin(), gain.end(), 1.0f);
    window_max_pairs(n, 0, one.data(), sig.data(), ref.data(), ramp.data(), 1.0f, gain.data(), rampLen);
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(gain[i], 1.0f);
    for (int i = 12; i < n; ++i) EXPECT_NEAR(gain[i], 0.75f * ramp[std::min(i - 12, rampLen - 1)] + 0.25f, 1e-6f) << i;
}

TEST(LimiterPasses, HoldPastTheRampReadsItsLastValue) {
    const int n = 16;
    std::vector<float> ref(n, 0.1f), one(n, 1.0f), ramp = {0.0f, 0.5f}, out(n, 0.0f);
    ref[n - 1] = 2.0f;
    // A starting hold far beyond the ramp and a long walk never read outside it.
    window_backward_min(n, 1 << 30, one.data(), ref.data(), ramp.data(), out.data(), 1.0f, 2);
    EXPECT_FLOAT_EQ(out[n - 1], 0.5f);
    EXPECT_FLOAT_EQ(out[n - 2], 0.5f);             // ramp[0]
    EXPECT_FLOAT_EQ(out[n - 3], 0.5f * 0.5f + 0.5f);  // ramp[1]
    EXPECT_FLOAT_EQ(out[0], 0.75f);
}

// The element loops the scalar passes must reproduce bit for bit (their four-wide shortcut
// included): gain (1 - d) ramp[k] + d, k capped at the ramp's end.
float ramp_at(const std::vector<float>& ramp, int k, int rampLen) {
    return rampLen < 1 ? 1.0f : ramp[k < rampLen ? k : rampLen - 1];
}
int advance(int k, int rampLen) {
    const int cap = std::max(rampLen, 0);
    return k >= cap ? cap : k + 1;
}
int reference_backward(int n, int hold, const float* w, const float* s, const std::vector<float>& ramp, float* out,
                       float limit, int rampLen) {
    float d = 1.0f;
    int k = std::max(hold, 0);
    for (int i = n - 1; i >= 0; --i) {
        const float f = (1.0f - d) * ramp_at(ramp, k, rampLen) + d;
        const float a = std::fabs(s[i]), lim = w[i] * limit;
        if (lim < a * f) {
            d = lim / a;
            out[i] = d;
            k = 0;
        } else {
            out[i] = f;
            k = advance(k, rampLen);
        }
    }
    return k;
}
int reference_forward(int n, int hold, const float* w, float* gains, const float* s, const std::vector<float>& ramp,
                      float limit, float* out, int rampLen) {
    float c = 1.0f;
    int k = std::max(hold, 0);
    for (int i = 0; i < n; ++i) {
        const float e = (1.0f - c) * ramp_at(ramp, k, rampLen) + c;
        const float a = std::fabs(s[i]), lim = w[i] * limit;
        float f;
        if (a * e > lim) {
            c = lim / a;
            k = 0;
            f = std::min(out[i], c);
        } else {
            k = advance(k, rampLen);
            f = std::min(e, out[i]);
        }
        out[i] = f;
        gains[i] *= f;
    }
    return k;
}

TEST(LimiterPasses, ScalarPassesEqualTheElementLoop) {
    // Rare and frequent hits, ramps shorter and longer than the row (settled and still rising),
    // no ramp, holds past the ramp, odd lengths, NaN, infinity and signed zeros among the samples,
    // and the forward pass limiting the samples in place as the output limiter calls it.
    std::mt19937 g(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), w(0.3f, 1.7f);
    const float odd[] = {0.0f, -0.0f, NAN, INFINITY, 1e-40f};
    for (int t = 0; t < 600; ++t) {
        const int n = t % 3 == 0 ? 4096 - t % 4 : 1 + static_cast<int>(g() % 61);
        const int rampLen = t % 7 == 0 ? 0 : (t % 5 == 0 ? 5000 : 1 + static_cast<int>(g() % 40));
        const int hold = t % 11 == 0 ? (1 << 30) : static_cast<int>(g() % 50);
        const float limit = t % 2 == 0 ? 2.0f : 40.0f;
        std::vector<float> s(n), win(n), ramp(std::max(rampLen, 1)), out(n), gains(n);
        for (int i = 0; i < n; ++i) {
            s[i] = g() % 300 == 0 ? odd[g() % 5] : u(g) * (g() % 40 == 0 ? 8.0f : 1.0f);
            win[i] = w(g);
            out[i] = 0.2f + std::fabs(u(g));
            gains[i] = u(g);
        }
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::min(1.0f, float(i) / 13.0f);
        SCOPED_TRACE(t);

        std::vector<float> a = out, b = out;
        EXPECT_EQ(window_backward_min(n, hold, win.data(), s.data(), ramp.data(), a.data(), limit, rampLen),
                  reference_backward(n, hold, win.data(), s.data(), ramp, b.data(), limit, rampLen));
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * n), 0);

        std::vector<float> ga = gains, gb = gains;
        a = out;
        b = out;
        EXPECT_EQ(window_peak_hold(n, hold, win.data(), ga.data(), s.data(), ramp.data(), limit, a.data(), rampLen),
                  reference_forward(n, hold, win.data(), gb.data(), s.data(), ramp, limit, b.data(), rampLen));
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * n), 0);
        EXPECT_EQ(std::memcmp(ga.data(), gb.data(), sizeof(float) * n), 0);

        std::vector<float> xa = s, xb = s;
        a = out;
        b = out;
        window_peak_hold(n, hold, win.data(), xa.data(), xa.data(), ramp.data(), limit, a.data(), rampLen);
        reference_forward(n, hold, win.data(), xb.data(), xb.data(), ramp, limit, b.data(), rampLen);
        EXPECT_EQ(std::memcmp(xa.data(), xb.data(), sizeof(float) * n), 0);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * n), 0);
    }
}

}  // namespace
