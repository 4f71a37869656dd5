// The band coupling of the nine-band block: one band's gain row pulled down towards its
// neighbour's by the rule that the coupling-by-scaling flag, the amount and the non-linear switch
// select; never above the band's own gains.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/multiband/gain_rise.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"

namespace {

struct Coupling {
    MultibandSection section;
    std::unique_ptr<Multiband3> block;
    Coupling(bool scaling, bool nonLinear) {
        section.Init(2, 2, true, false, false, false);
        section.SetDefaults();
        section.link_method = nonLinear ? 1 : 0;
        block.reset(new Multiband3(false, &section, 30, false, false, scaling));
    }
};

struct Case {
    const char* name;
    bool scaling, nonLinear;
    float mix;
    std::vector<float> gains, other, want;
};

const std::vector<float> kGains = {0.5f, 0.8f, 1.2f, 0.3f, 0.9f};
const std::vector<float> kOther = {0.4f, 1.0f, 0.6f, 0.3f, 0.95f};

const Case kCases[] = {
    {"scaling flag: other x mix", true, false, 0.5f, kGains, kOther, {0.2f, 0.5f, 0.3f, 0.15f, 0.475f}},
    {"scaling flag, mix 0: min(0, gains)", true, true, 0.0f, kGains, kOther, {0, 0, 0, 0, 0}},
    {"scaling flag before the plain minimum", true, false, 1.0f, kGains, kOther, {0.4f, 0.8f, 0.6f, 0.3f, 0.9f}},
    {"mix above 0.995: the plain minimum", false, false, 0.996f, kGains, kOther, {0.4f, 0.8f, 0.6f, 0.3f, 0.9f}},
    {"mix above 0.995 before the non-linear rule", false, true, 0.996f, kGains, kOther, {0.4f, 0.8f, 0.6f, 0.3f, 0.9f}},
    {"mix 1, non-linear", false, true, 1.0f, kGains, kOther, {0.4f, 0.8f, 0.6f, 0.3f, 0.9f}},
    {"mix 0.995 still takes the linear rule", false, false, 0.995f, kGains, kOther, {0.4005f, 0.8f, 0.603f, 0.3f, 0.9f}},
    {"non-linear: (other - 1) x mix + 1", false, true, 0.5f, kGains, kOther, {0.5f, 0.8f, 0.8f, 0.3f, 0.9f}},
    {"non-linear, mix 0: min(1, gains)", false, true, 0.0f, kGains, kOther, {0.5f, 0.8f, 1.0f, 0.3f, 0.9f}},
    {"linear: a mix of the minimum and the gains", false, false, 0.5f, kGains, kOther, {0.45f, 0.8f, 0.9f, 0.3f, 0.9f}},
    {"linear, mix 0: unchanged", false, false, 0.0f, kGains, kOther, kGains},
    {"linear, other >= gains: unchanged", false, false, 0.7f, kGains, {1.0f, 1.0f, 1.3f, 0.5f, 1.0f}, kGains},
    {"non-linear, other >= gains: unchanged", false, true, 0.7f, kGains, {1.0f, 1.0f, 1.3f, 0.5f, 1.0f}, kGains},
    {"n = 0 changes nothing", true, false, 0.5f, {}, {}, {}},
};

TEST(Multiband3BandGain, RuleTable) {
    for (const Case& c : kCases) {
        Coupling k(c.scaling, c.nonLinear);
        // One guard value past the row: never written.
        std::vector<float> gains = c.gains, other = c.other;
        gains.push_back(7.0f);
        other.push_back(0.0f);
        k.block->BandGain(gains.data(), other.data(), nullptr, int(c.gains.size()), c.mix);
        ASSERT_EQ(gains.back(), 7.0f) << c.name;
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(gains[i], c.want[i], 1e-6f) << c.name << ", value " << i;
    }
}

// For every rule, random rows of every length up to 13 (the four-wide part and the rest) and
// random amounts: no result above the band's own gain, and each value as the rule of its own
// index gives it alone.
TEST(Multiband3BandGain, NeverAboveTheOwnGainAndIndependentOfTheSplit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> g(0.0f, 2.0f), m(0.0f, 1.0f);
    for (int rule = 0; rule < 3; ++rule) {
        Coupling k(rule == 0, rule == 2);
        for (int n = 1; n <= 13; ++n)
            for (int trial = 0; trial < 20; ++trial) {
                std::vector<float> gains(static_cast<size_t>(n)), other(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) gains[size_t(i)] = g(rng), other[size_t(i)] = g(rng);
                const float mix = trial == 0 ? 1.0f : m(rng);
                std::vector<float> out = gains;
                k.block->BandGain(out.data(), other.data(), nullptr, n, mix);
                for (int i = 0; i < n; ++i) {
                    EXPECT_LE(out[size_t(i)], gains[size_t(i)]) << "rule " << rule << ", n " << n;
                    float one = gains[size_t(i)];
                    k.block->BandGain(&one, &other[size_t(i)], nullptr, 1, mix);
                    EXPECT_EQ(out[size_t(i)], one) << "rule " << rule << ", n " << n << ", value " << i;
                }
            }
    }
}

}  // namespace

// ---- coupled and linked gains of Compressor bands: the limited rise ------------------------------

namespace {

// Four rows side by side must be each row alone, bit for bit: gain rows that rise steeply and
// fall (so the limit acts both ways), differing output gains, lengths that do and do not fill
// groups of four, and elements that are not numbers.
TEST(GainRise, FourRowsSideBySideAreEachRowAloneBitForBit) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> gain(0.05f, 1.0f), signal(-9000.0f, 9000.0f);
    for (const int m : {1, 2, 3, 4, 5, 7, 8, 64, 129, 4096}) {
        for (const bool withNaN : {false, true}) {
            std::vector<float> g[2][4], x[2][4];
            RiseLimitedRow lanes[4], alone[4];
            for (int r = 0; r < 4; ++r) {
                g[0][r].resize(size_t(m));
                x[0][r].resize(size_t(m));
                for (int k = 0; k < m; ++k) {
                    // Stretches of deep gain reduction between unit gains, by row.
                    const bool deep = ((k / (3 + r)) % 3) == 1;
                    g[0][r][size_t(k)] = deep ? 0.02f * gain(gen) : gain(gen);
                    x[0][r][size_t(k)] = signal(gen);
                }
                if (withNaN && m > 2) {
                    g[0][r][size_t((r * 7) % m)] = std::nanf("");
                    x[0][r][size_t(m / 2)] = std::nanf("");
                }
                g[1][r] = g[0][r];
                x[1][r] = x[0][r];
                lanes[r] = {g[0][r].data(), x[0][r].data(), 0.5f + 0.25f * float(r)};
                alone[r] = {g[1][r].data(), x[1][r].data(), 0.5f + 0.25f * float(r)};
            }
            limit_rise_and_apply4(lanes, m);
            for (int r = 0; r < 4; ++r) limit_rise_and_apply(alone[r], m);
            bool limited = false;
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < m; ++k) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(g[0][r][size_t(k)]), std::bit_cast<uint32_t>(g[1][r][size_t(k)]))
                        << "gain, row " << r << " element " << k << " of " << m;
                    ASSERT_EQ(std::bit_cast<uint32_t>(x[0][r][size_t(k)]), std::bit_cast<uint32_t>(x[1][r][size_t(k)]))
                        << "signal, row " << r << " element " << k << " of " << m;
                    if (k + 1 < m && g[1][r][size_t(k)] > 0.0f && g[1][r][size_t(k)] < 0.5f &&
                        g[1][r][size_t(k)] == g[1][r][size_t(k + 1)] * 1.0075f)
                        limited = true;
                }
            if (m >= 64 && !withNaN) {
                EXPECT_TRUE(limited) << "the rows must rise faster than the limit somewhere, length " << m;
            }
        }
    }
}

}  // namespace
