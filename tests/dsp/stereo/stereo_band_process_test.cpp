// The stereo band post-process: transparent with the limit off, a band above its reference held at
// the headroom times the envelope, the end blends and the frames it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/stereo/stereo_band_process.h"
#include "dsp/stereo/stereo_boost2.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = 4224;
constexpr double kPi = 3.14159265358979323846;

struct BandRig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<StereoBoost2> block{new StereoBoost2()};
    ScratchRecord scratch;
    std::vector<float> target = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> reference = std::vector<float>(2 * kRow, 0.0f);

    BandRig() {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
    }
    ~BandRig() {
        free_fft_work_buffer(scratch.fft_work);
        release_fft_specs();
    }
    void Run(int order, int fadeIn = 0, int fadeOut = 0, int peak = 0) {
        stereo_band_process(block.get(), &scratch, nullptr, pool.get(), target.data(), reference.data(), order, fadeIn,
                            fadeOut, peak);
    }
    int FreeBuffers() const {
        int n = 0;
        for (uint8_t used : pool->in_use) n += used ? 0 : 1;
        return n;
    }
};

// A tone at bin k of 256 (the block's sub-frame), amplitude a, phase by channel.
void Tone(std::vector<float>& x, int n, double k, double a) {
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) x[size_t(c) * kRow + i] = float(a * std::sin(2.0 * kPi * k * i / 256.0 + c));
}

// Amplitude of the tone at bin k over [from, to) of channel c (projection on sine and cosine).
double ToneAmplitude(const std::vector<float>& x, int c, double k, int from, int to) {
    double s = 0.0, q = 0.0;
    for (int i = from; i < to; ++i) {
        const double ph = 2.0 * kPi * k * i / 256.0;
        s += x[size_t(c) * kRow + i] * std::sin(ph);
        q += x[size_t(c) * kRow + i] * std::cos(ph);
    }
    return 2.0 * std::hypot(s, q) / double(to - from);
}

TEST(StereoBandProcess, LimitOffReturnsTheTargetApartFromTheNyquistBins) {
    for (int order : {10, 12}) {
        BandRig rig;
        rig.block->boost = 0;
        const int n = 1 << order;
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // Tones well below the sub-frame's Nyquist frequency, where the windows leak nothing there.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) rig.target[size_t(c) * kRow + i] = 0.0f;
        for (int t = 0; t < 6; ++t) {
            const double k = 2.0 + 40.0 * u(gen), a = 3000.0 * u(gen), ph = 6.0 * u(gen);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    rig.target[size_t(c) * kRow + i] += float(a * std::sin(2.0 * kPi * k * i / 256.0 + ph + c));
        }
        const std::vector<float> before = rig.target;
        std::fill(rig.reference.begin(), rig.reference.end(), 0.0f);  // no reference: the limit would remove all
        rig.Run(order);
        double e = 0.0, s = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                const double d = rig.target[size_t(c) * kRow + i] - before[size_t(c) * kRow + i];
                e += d * d;
                s += double(before[size_t(c) * kRow + i]) * before[size_t(c) * kRow + i];
            }
        EXPECT_LT(10.0 * std::log10(e / s), -60.0) << order;
        EXPECT_EQ(rig.FreeBuffers(), kScratchBufferCount);
        EXPECT_EQ(rig.block->windowsPending, 0);
        EXPECT_NEAR(rig.block->windows[8][64], std::sin(kPi / 4.0), 1e-6);
    }
}

TEST(StereoBandProcess, SingleSubFrameLosesExactlyItsNyquistComponent) {
    BandRig rig;
    rig.block->boost = 0;
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i) rig.target[size_t(c) * kRow + i] = u(gen);
    const std::vector<float> before = rig.target;
    rig.Run(8);
    for (int c = 0; c < 2; ++c) {
        double nyquist = 0.0;  // the Nyquist bin over N: the alternating mean
        for (int i = 0; i < 256; ++i) nyquist += ((i & 1) ? -1.0 : 1.0) * before[size_t(c) * kRow + i];
        nyquist /= 256.0;
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(rig.target[size_t(c) * kRow + i], before[size_t(c) * kRow + i] - ((i & 1) ? -nyquist : nyquist),
                        0.02)
                << c << " " << i;
    }
}

// The limit on one sub-frame's bins: a band 6 dB above its reference comes out at the headroom
// times the reference's envelope (which inside a flat band is the band's level).
TEST(StereoBandProcess, LimitHoldsABandAtTheHeadroomTimesTheEnvelope) {
    for (uint8_t hold : {uint8_t(0), uint8_t(1)}) {
        BandRig rig;
        rig.block->mode = hold;
        std::vector<float> R(2 * kRow, 0.0f), T(2 * kRow, 0.0f);
        const float per = 100.0f / std::sqrt(2.0f);  // both channels together: level 100
        for (int c = 0; c < 2; ++c)
            for (int k = 40; k <= 60; ++k) {
                R[size_t(c) * kRow + 2 * k] = per;
                T[size_t(c) * kRow + 2 * k] = 2.0f * per;
            }
        spectral_envelope_limit(rig.block.get(), R.data(), T.data(), 0);
        const float e = hold ? 1.2f : 1.0f;
        for (int c = 0; c < 2; ++c)
            for (int k = 41; k <= 59; ++k) ASSERT_NEAR(T[size_t(c) * kRow + 2 * k], e * per, 1e-3f) << int(hold) << " " << k;
        EXPECT_EQ(T[2 * 100], 0.0f);
    }
}

TEST(StereoBandProcess, ToneAboveItsReferenceIsBroughtDownToTheHeadroom) {
    // Hold off: headroom 1; hold on: headroom 1.2. The target is the reference plus 6 dB.
    for (uint8_t hold : {uint8_t(0), uint8_t(1)}) {
        for (int peak : {0, 1}) {
            BandRig rig;
            rig.block->boost = 1;
            rig.block->mode = hold;
            Tone(rig.reference, 1024, 20.0, 1000.0);
            Tone(rig.target, 1024, 20.0, 2000.0);
            rig.Run(10, 0, 0, peak);
            // The tone's own bins are held at e times the reference; the leakage bins around it
            // (below their share of the envelope) pass: a little above e x 1000, well below 2000.
            const double e = hold ? 1.2 : 1.0;
            for (int c = 0; c < 2; ++c) {
                const double a = ToneAmplitude(rig.target, c, 20.0, 256, 768);
                EXPECT_GT(a, 1000.0 * e) << int(hold) << " " << peak << " " << c;
                EXPECT_LT(a, 1000.0 * e * 1.15) << int(hold) << " " << peak << " " << c;
            }
        }
    }
}

TEST(StereoBandProcess, TargetEqualToTheReferenceIsNotReduced) {
    BandRig rig;
    rig.block->boost = 1;
    rig.block->mode = 0;
    Tone(rig.reference, 2048, 12.0, 5000.0);
    Tone(rig.target, 2048, 12.0, 5000.0);
    rig.Run(11);
    EXPECT_NEAR(ToneAmplitude(rig.target, 0, 12.0, 256, 1792), 5000.0, 5000.0 * 1e-3);
}

TEST(StereoBandProcess, FadesBlendWithTheTargetOverTheirLengthUpTo128Samples) {
    // The limit against a silent reference removes everything, so the output is the blend alone:
    // target x (1 - i/L) over the first L samples and the mirror over the last M.
    const struct {
        int fadeIn, fadeOut, L, M;
    } cases[] = {{1280, 1280, 128, 128}, {90000, 20000, 128, 128}, {640, 100, 64, 10}, {9, 0, 0, 0}};
    for (const auto& k : cases) {
        BandRig rig;
        rig.block->boost = 1;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i) rig.target[size_t(c) * kRow + i] = 1000.0f;
        rig.Run(10, k.fadeIn, k.fadeOut);
        for (int c = 0; c < 2; ++c) {
            const float* y = rig.target.data() + size_t(c) * kRow;
            for (int i = 0; i < 200; ++i) {
                const double want = i < k.L ? 1000.0 * (1.0 - double(i) / k.L) : 0.0;
                ASSERT_NEAR(y[i], want, 0.05) << k.fadeIn << " at " << i;
                const double wantEnd = i < k.M ? 1000.0 * (1.0 - double(i) / k.M) : 0.0;
                ASSERT_NEAR(y[1023 - i], wantEnd, 0.05) << k.fadeOut << " at end - " << i;
            }
        }
    }
}

TEST(StereoBandProcess, FramesBelowTheBlockOrderOrWithoutBuffersAreLeftAlone) {
    BandRig rig;
    rig.block->boost = 1;
    Tone(rig.target, 1024, 20.0, 1000.0);
    const std::vector<float> before = rig.target;
    rig.Run(7);
    EXPECT_EQ(rig.target, before);
    std::vector<float*> held;
    while (float* b = claim_ss(rig.pool.get())) held.push_back(b);
    release_ss(rig.pool.get(), held.back());
    held.pop_back();  // two buffers free: one short
    release_ss(rig.pool.get(), held.back());
    held.pop_back();
    rig.Run(10);
    EXPECT_EQ(rig.target, before);
    EXPECT_EQ(rig.FreeBuffers(), 2);
    for (float* b : held) release_ss(rig.pool.get(), b);
}

}  // namespace
