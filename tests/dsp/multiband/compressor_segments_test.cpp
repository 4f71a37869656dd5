// The compressor's recursions run in segments side by side: every state has the bits of the
// plain loop, for rows that forget their start at once, late or never, forward and backward,
// one channel and two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/multiband/compressor_envelopes.h"
#include "dsp/multiband/compressor_lanes.h"
#include "dsp/multiband/compressor_segments.h"

namespace {

namespace seg = compressor_segments;
namespace cl = compressor_lanes;
using V = __m128;

uint32_t bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Rows of input: how (and whether) a recursion started elsewhere comes to the same bits.
enum class Pattern {
    Noise,       // random levels: new peaks every few samples
    Rising,      // every sample a new peak
    Silence,     // zeros after a loud start: a decay that never meets a guessed start
    Bursts,      // rare loud samples between long quiet stretches
    WithNaN,     // noise with NaN and infinities sprinkled in
};

std::vector<float> make_row(Pattern p, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> row(size_t(n) + 8, -7.0f);  // past n: entries that must not be read
    for (int i = 0; i < n; ++i) {
        float v = 0.0f;
        switch (p) {
            case Pattern::Noise: v = 20000.0f * u(rng); break;
            case Pattern::Rising: v = 1.0f + 3.0f * float(i); break;
            case Pattern::Silence: v = i < 3 ? 30000.0f : 0.0f; break;
            case Pattern::Bursts: v = (rng() % 700u) == 0 ? 25000.0f * u(rng) : 10.0f * u(rng); break;
            case Pattern::WithNaN: {
                v = 20000.0f * u(rng);
                const unsigned k = rng() % 97u;
                if (k == 0) v = std::numeric_limits<float>::quiet_NaN();
                if (k == 1) v = std::numeric_limits<float>::infinity();
                break;
            }
        }
        row[size_t(i)] = v;
    }
    return row;
}

// Two recursions of the kinds the compressor runs: a decay toward lower inputs that rises to a
// higher one at once (one input), and a gain that recovers by a factor, clamped from above and
// below (two inputs).
struct DecayStep {
    [[gnu::always_inline]] V operator()(V s, const V (&x)[1]) const {
        return cl::Max(_mm_mul_ps(s, _mm_set1_ps(0.9996f)), x[0]);
    }
};
float decay_plain(float s, float x) { return std::max(s * 0.9996f, x); }

struct ClampStep {
    [[gnu::always_inline]] V operator()(V s, const V (&x)[2]) const {
        return cl::Max(cl::Min(_mm_mul_ps(s, _mm_set1_ps(1.01f)), x[0]), x[1]);
    }
};
float clamp_plain(float s, float a, float b) { return std::max(std::min(s * 1.01f, a), b); }

struct Case {
    Pattern pattern;
    int n;
};

const Case kCases[] = {{Pattern::Noise, 4096},   {Pattern::Noise, 1000},   {Pattern::Noise, 257},
                       {Pattern::Noise, 255},    {Pattern::Noise, 1},      {Pattern::Noise, 0},
                       {Pattern::Rising, 4096},  {Pattern::Silence, 4096}, {Pattern::Silence, 512},
                       {Pattern::Bursts, 4096},  {Pattern::Bursts, 2056},  {Pattern::WithNaN, 4096},
                       {Pattern::WithNaN, 777}};

std::string name(const Case& c, bool backward, int channels) {
    return "pattern " + std::to_string(int(c.pattern)) + " n " + std::to_string(c.n) +
           (backward ? " backward" : " forward") + " channels " + std::to_string(channels);
}

// The decay over C channels in one call against the plain loop of each channel.
template <int C, bool Backward>
void check_decay(const Case& k) {
    SCOPED_TRACE(name(k, Backward, C));
    std::vector<float> in[C], out[C];
    const float* rows[C][1];
    float* outs[C];
    float state[C], guess[C];
    for (int c = 0; c < C; ++c) {
        in[c] = make_row(k.pattern, k.n, 11u + unsigned(c));
        out[c].assign(size_t(k.n) + 8, -3.0f);
        rows[c][0] = in[c].data();
        outs[c] = out[c].data();
        state[c] = 5000.0f * float(c + 1);
        guess[c] = 0.0f;
    }
    float first[C];
    std::copy(state, state + C, first);
    seg::Run<C, 1, Backward>(rows, outs, k.n, state, guess, DecayStep{});
    for (int c = 0; c < C; ++c) {
        float s = first[c];
        for (int p = 0; p < k.n; ++p) {
            const int i = Backward ? k.n - 1 - p : p;
            s = decay_plain(s, in[c][size_t(i)]);
            ASSERT_EQ(bits(out[c][size_t(i)]), bits(s)) << "channel " << c << " index " << i;
        }
        EXPECT_EQ(bits(state[c]), bits(s)) << "channel " << c;
        for (int i = k.n; i < k.n + 8; ++i) ASSERT_EQ(out[c][size_t(i)], -3.0f) << "written past the row at " << i;
    }
}

TEST(CompressorSegments, OneInputRecursionMatchesThePlainLoopBitForBit) {
    for (const Case& k : kCases) {
        check_decay<1, false>(k);
        check_decay<1, true>(k);
        check_decay<2, false>(k);
        check_decay<2, true>(k);
    }
}

// The clamp with two input rows, the lower bound below the upper or (Silence) above it, and a
// guess far from every true state.
template <int C, bool Backward>
void check_clamp(const Case& k) {
    SCOPED_TRACE(name(k, Backward, C));
    std::vector<float> hi[C], lo[C], out[C];
    const float* rows[C][2];
    float* outs[C];
    float state[C], guess[C], first[C];
    for (int c = 0; c < C; ++c) {
        hi[c] = make_row(k.pattern, k.n, 23u + unsigned(c));
        lo[c] = make_row(Pattern::Noise, k.n, 31u + unsigned(c));
        for (float& v : lo[c]) v *= 0.25f;
        out[c].assign(size_t(k.n) + 8, -3.0f);
        rows[c][0] = hi[c].data();
        rows[c][1] = lo[c].data();
        outs[c] = out[c].data();
        state[c] = first[c] = 1.0f + float(c);
        guess[c] = 1e30f;
    }
    seg::Run<C, 2, Backward>(rows, outs, k.n, state, guess, ClampStep{});
    for (int c = 0; c < C; ++c) {
        float s = first[c];
        for (int p = 0; p < k.n; ++p) {
            const int i = Backward ? k.n - 1 - p : p;
            s = clamp_plain(s, hi[c][size_t(i)], lo[c][size_t(i)]);
            ASSERT_EQ(bits(out[c][size_t(i)]), bits(s)) << "channel " << c << " index " << i;
        }
        EXPECT_EQ(bits(state[c]), bits(s)) << "channel " << c;
    }
}

TEST(CompressorSegments, TwoInputRecursionMatchesThePlainLoopBitForBit) {
    for (const Case& k : kCases) {
        check_clamp<1, false>(k);
        check_clamp<1, true>(k);
        check_clamp<2, false>(k);
        check_clamp<2, true>(k);
    }
}

// The kernels' envelope rows: backward into ahead and peak, then forward from the backward
// pass's last value into peak, as the plain loops (std::max's operand order) compute them.
TEST(CompressorSegments, EnvelopeRowsMatchThePlainLoopsBitForBit) {
    for (const Case& k : kCases)
        for (int channels : {1, 2})
            for (float d : {0.028f, 0.5f, 1e-6f}) {
                SCOPED_TRACE(name(k, false, channels) + " d " + std::to_string(d));
                std::vector<float> level[2], ahead[2], peak[2], wantAhead[2], wantPeak[2];
                const float* lv[2];
                float* ah[2];
                float* pk[2];
                for (int c = 0; c < channels; ++c) {
                    level[c] = make_row(k.pattern, k.n, 41u + unsigned(c));
                    peak[c] = make_row(Pattern::Noise, k.n, 51u + unsigned(c));
                    ahead[c].assign(level[c].size(), -3.0f);
                    wantAhead[c] = ahead[c];
                    wantPeak[c] = peak[c];
                    lv[c] = level[c].data();
                    ah[c] = ahead[c].data();
                    pk[c] = peak[c].data();
                    float E = 0.0f;
                    for (int i = k.n - 1; i >= 0; --i) {
                        const float v = level[c][size_t(i)];
                        E = E - std::max(E - v, 0.0f) * d;
                        E = std::max(E, v);
                        wantAhead[c][size_t(i)] = E;
                        wantPeak[c][size_t(i)] = std::max(v, wantPeak[c][size_t(i)]);
                    }
                    for (int i = 0; i < k.n; ++i) {
                        const float v = level[c][size_t(i)];
                        E = E - std::max(E - v, 0.0f) * d;
                        E = std::max(E, v);
                        wantPeak[c][size_t(i)] = std::max(wantPeak[c][size_t(i)], E);
                    }
                }
                compressor_envelopes::Envelopes(channels, lv, ah, pk, k.n, d);
                for (int c = 0; c < channels; ++c)
                    for (size_t i = 0; i < level[c].size(); ++i) {
                        ASSERT_EQ(bits(ahead[c][i]), bits(wantAhead[c][i])) << "ahead, channel " << c << " at " << i;
                        ASSERT_EQ(bits(peak[c][i]), bits(wantPeak[c][i])) << "peak, channel " << c << " at " << i;
                    }
            }
}

// The limiter meter's running minimum: the plain loop's bits where the order of equal values
// shows (+0 and -0, each first in a different quarter of the row), with NaN entries, a NaN start,
// infinities, and rows of every length up to two batches and a long one.
TEST(CompressorSegments, RunningMinimumKeepsThePlainLoopsChoice) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row {
        float lowest;
        std::vector<float> f;
    };
    std::vector<Row> rows = {
        {1.0f, {0.5f, +0.0f, 0.7f, 0.2f, -0.0f, 0.9f, 0.3f, 0.4f}},  // +0 in quarter 0, -0 in quarter 2
        {1.0f, {0.5f, 0.6f, -0.0f, 0.2f, +0.0f, 0.9f, 0.3f, 0.4f}},  // -0 in quarter 1, +0 in quarter 2
        {1.0f, {0.5f, 0.6f, 0.7f, 0.2f, 0.8f, 0.9f, -0.0f, +0.0f}},  // both in the last quarter
        {+0.0f, {0.5f, -0.0f, 0.7f, 0.2f, 0.8f, 0.9f, 0.3f, 0.4f}},  // the start ties first
        {-0.0f, {0.5f, +0.0f, 0.7f, 0.2f, 0.8f, 0.9f, 0.3f, 0.4f, +0.0f}},
        {1.0f, {nan, 0.6f, nan, 0.2f, nan, nan, 0.3f, nan, 0.25f}},
        {nan, {0.5f, 0.1f, 0.7f, 0.2f}},
        {inf, {nan, nan, nan, nan, nan}},
        {inf, {inf, inf, -inf, inf}},
        {0.3f, {}},
    };
    std::mt19937 rng(5);
    for (int n = 1; n <= 9; ++n) {
        Row r{0.8f, {}};
        for (int j = 0; j < n; ++j) r.f.push_back(float(rng() % 5u) * 0.25f - ((rng() & 1u) ? 0.0f : -0.0f));
        for (float& v : r.f)
            if (v == 0.0f) v = (rng() & 1u) ? -0.0f : +0.0f;
        rows.push_back(r);
    }
    {
        Row r{1.0f, std::vector<float>(1023)};
        for (float& v : r.f) v = float(rng() % 1000u) * 1e-3f;
        r.f[900] = -0.0f;
        r.f[600] = +0.0f;
        rows.push_back(r);
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        float want = r.lowest;
        for (float v : r.f) want = std::min(want, v);
        const float got = seg::RunningMin(r.lowest, r.f.data(), int(r.f.size()));
        EXPECT_EQ(bits(got), bits(want)) << "row " << k << ": " << got << " against " << want;
    }
}

}  // namespace
