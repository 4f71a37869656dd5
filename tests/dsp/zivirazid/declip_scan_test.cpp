// The reconstruction's scans (the next run to restore, the weighted peak with the spectrum copy,
// the peak magnitudes) against the sample-by-sample loops they replaced, written out here, bit
// for bit: lengths from 1 to 4,096 and past it, odd ones among them, with silence of both signs,
// denormals, infinities and NaNs.
#include "dsp/zivirazid/declip_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/same_bits.h"

namespace {

int OldNextRunStart(const uint8_t* reliable, const int32_t* runLength, int k, int n) {
    while (k < n && (reliable[k] || runLength[k] <= 0)) ++k;
    return k < n ? k : n;
}

float OldWeightedPeak(int n, const float* x, const float* weights, float* copy) {
    float P = 1.0f;
    for (int k = 0; k < n; ++k) {
        const float v = std::fabs(x[k]) * weights[k];
        if (v > P) P = v;
        copy[k] = x[k];
    }
    return P;
}

float OldPeakMagnitude(const float* v, int from, int to) {
    float h = 0.0f;
    for (int k = from; k < to; ++k) h = std::fmax(h, std::fabs(v[k]));
    return h;
}

constexpr int kLengths[] = {1, 2, 3, 4, 5, 15, 16, 17, 31, 127, 128, 129, 255, 256, 257, 1023, 4095, 4096, 4099};

// Samples of every kind at the given level, a few of them larger than the rest so that the
// largest falls in every lane in turn.
std::vector<float> Samples(int n, unsigned seed, float level) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0.0f, 1.0f);
    const float den = std::numeric_limits<float>::denorm_min() * 5.0f;
    std::vector<float> v(size_t(n) + 8);
    for (float& s : v) {
        s = level * d(gen);
        switch (gen() % 16) {
            case 0: s = 0.0f; break;
            case 1: s = -0.0f; break;
            case 2: s = (gen() & 1) ? den : -den; break;
            case 3: s *= 40.0f; break;
            default: break;
        }
    }
    return v;
}

TEST(DeclipScans, NextRunStartMatchesTheSampleLoop) {
    std::mt19937 gen(5);
    for (const int n : kLengths) {
        // All reliable, none reliable, long reliable stretches with short runs, dense runs;
        // reliable flags other than 1, run lengths of 0 and below inside runs.
        for (int pattern = 0; pattern < 4; ++pattern) {
            std::vector<uint8_t> reliable(size_t(n) + 16, 1);
            std::vector<int32_t> runs(size_t(n) + 16, 0);
            for (int k = 0; k < n; ++k) {
                switch (pattern) {
                    case 0: reliable[k] = uint8_t(1 + gen() % 255); break;
                    case 1: reliable[k] = 0, runs[k] = int32_t(gen() % 3) - 1; break;
                    case 2: reliable[k] = gen() % 40 != 0; break;
                    default: reliable[k] = gen() % 3 == 0 ? uint8_t(gen() % 4) : 0; break;
                }
                if (!reliable[k] && pattern != 1) runs[k] = int32_t(gen() % 4) - 1;
            }
            for (int k = 0; k <= n; ++k) {
                ASSERT_EQ(declip_next_run_start(reliable.data(), runs.data(), k, n),
                          OldNextRunStart(reliable.data(), runs.data(), k, n))
                    << "n " << n << ", pattern " << pattern << ", from " << k;
            }
        }
    }
}

TEST(DeclipScans, WeightedPeakAndCopyMatchTheSampleLoop) {
    struct Case {
        float level;  // the samples' level; below 1 the peak stays 1
        bool nan;
    };
    const Case cases[] = {{3000.0f, false}, {3000.0f, true}, {0.01f, false}, {0.01f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        for (const int n : kLengths) {
            for (unsigned seed = 1; seed <= 4; ++seed) {
                std::vector<float> x = Samples(n, seed * 131u + unsigned(n), c.level);
                std::vector<float> w = Samples(n, seed * 977u + unsigned(n), 1.0f);
                for (float& u : w) u = std::fabs(u);
                if (c.nan) x[size_t(n) / 2] = std::numeric_limits<float>::quiet_NaN();
                if (n > 3) w[1] = std::numeric_limits<float>::infinity(), x[1] = 0.0f;  // a NaN product
                std::vector<float> copy0(x.size(), 7.0f), copy1(copy0);
                const float p0 = OldWeightedPeak(n, x.data(), w.data(), copy0.data());
                const float p1 = declip_weighted_peak(n, x.data(), w.data(), copy1.data());
                ASSERT_EQ(testbits::Bits(p0), testbits::Bits(p1)) << "n " << n << ", level " << c.level;
                ASSERT_EQ(testbits::FirstDifference(copy0.data(), copy1.data(), int(copy0.size())), -1) << "n " << n;
            }
        }
    }
}

TEST(DeclipScans, PeakMagnitudeMatchesTheSampleLoop) {
    for (const int n : kLengths) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<float> v = Samples(n, 71u * unsigned(kind) + unsigned(n), 1000.0f);
            if (kind == 1) v[size_t(n) - 1] = std::numeric_limits<float>::quiet_NaN();
            if (kind == 2) v[0] = -std::numeric_limits<float>::infinity();
            if (kind == 3)
                for (int k = 0; k < n; ++k) v[k] = (k & 1) ? -0.0f : 0.0f;
            // The kept range's margins: whole, a half frame off each end, odd ends, empty.
            const int ranges[][2] = {{0, n}, {n / 4, n - n / 4}, {1, n - 1}, {3, n}, {n / 2, n / 2}, {n, n - 2}};
            for (const auto& r : ranges) {
                const int from = std::max(r[0], 0), to = std::min(r[1], n);
                const float h0 = OldPeakMagnitude(v.data(), from, to);
                const float h1 = declip_peak_magnitude(v.data(), from, to);
                ASSERT_EQ(testbits::Bits(h0), testbits::Bits(h1))
                    << "n " << n << ", kind " << kind << ", from " << from << " to " << to;
            }
        }
    }
}

}  // namespace
