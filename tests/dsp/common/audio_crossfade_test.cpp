// Frame output step and frame streaming of the block base.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/common/audio.h"
#include "platform/fft_table.h"
#include "support/spectral_reference.h"

namespace {

using namespace spectral_reference;

class FrameOutput : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        ASSERT_TRUE(a.InitStreaming(6));
        a.SetFftOrder(6);  // N = 64, overlap n = 8, last index 63
        a.ringCapacity = 2 * (64 - 8) + 2;
        for (int k = 0; k < 8; ++k) a.overlapWindow[k] = float(k + 1) / 9.0f;
    }
    void TearDown() override { release_fft_specs(); }
    // The ring in write order from position 0 (the tests start at 0 and do not wrap).
    std::vector<float> Ring(int floats) const { return std::vector<float>(a.outRing, a.outRing + floats); }

    Audio a;
};

// Stereo spectrum of the interleaved pairs, from the direct transform.
std::vector<float> stereo_spectrum(const std::vector<double>& l, const std::vector<double>& r) {
    const auto L = dft(l), R = dft(r);
    std::vector<float> s(2 * l.size() + 4);
    for (size_t b = 0; b <= l.size() / 2; ++b) {
        s[4 * b] = float(L[2 * b]);
        s[4 * b + 1] = float(L[2 * b + 1]);
        s[4 * b + 2] = float(R[2 * b]);
        s[4 * b + 3] = float(R[2 * b + 1]);
    }
    return s;
}

TEST_F(FrameOutput, OverlapAddMatchesADirectComputation) {
    const int N = 64, n = 8, E = N - n, G = int(n * 0.085f);  // G = 0: no edge fades at this size
    ASSERT_EQ(G, 0);
    const auto lf = random_floats(N, 1000.0f, 1), rf = random_floats(N, 1000.0f, 2);
    const std::vector<double> l(lf.begin(), lf.end()), r(rf.begin(), rf.end());
    const auto setup = stereo_spectrum(l, r);
    auto tail = random_floats(2 * n, 500.0f, 3);
    const auto tail0 = tail;
    a.CrossfadeToRing(setup.data(), tail.data(), 0);
    const auto ring = Ring(2 * E);
    for (int k = 0; k < E; ++k) {
        const double wl = l[k] + (k < n ? tail0[2 * k] : 0.0);
        const double wr = r[k] + (k < n ? tail0[2 * k + 1] : 0.0);
        ASSERT_NEAR(ring[2 * k], wl, 1e-2) << k;
        ASSERT_NEAR(ring[2 * k + 1], wr, 1e-2) << k;
    }
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(tail[2 * k], l[E + k], 1e-2);
        EXPECT_NEAR(tail[2 * k + 1], r[E + k], 1e-2);
    }
    EXPECT_EQ(a.ringWritePos, 2 * E);
}

TEST_F(FrameOutput, EdgeFadesScaleBothEndsOfTheFrame) {
    // A DC-only spectrum: every sample c before the fades.
    a.shortFade = 1;  // G = trunc(8 x 0.25) = 2
    const int N = 64, n = 8, E = N - n;
    std::vector<float> setup(2 * N + 4, 0.0f);
    setup[0] = 10.0f * N;
    setup[2] = -4.0f * N;
    std::vector<float> tail(2 * n, 0.0f);
    a.CrossfadeToRing(setup.data(), tail.data(), 0);
    const auto ring = Ring(2 * E);
    EXPECT_NEAR(ring[0], 10.0f * 0.5f, 1e-4);
    EXPECT_NEAR(ring[2], 10.0f, 1e-4);
    EXPECT_NEAR(ring[3], -4.0f, 1e-4);
    // The end: pairs 63 and 62 scaled by 1/2 and 1, kept in the tail.
    EXPECT_NEAR(tail[2 * 7], 10.0f * 0.5f, 1e-4);
    EXPECT_NEAR(tail[2 * 6], 10.0f, 1e-4);
}

TEST_F(FrameOutput, DcIsRestoredWhereAShiftedOutputReadsIt) {
    // shift 1: the frame is transformed back at 32 points, each read twice. A zero spectrum with
    // a frame DC gives the DC on every output sample once the previous frame's share is in the
    // tail; in the first frame the overlap holds the window's share only.
    const int N = 64, n = 8, E = N - n;
    std::vector<float> setup(2 * N + 4, 0.0f);
    std::vector<float> tail(2 * n, 0.0f);
    for (int frame = 0; frame < 2; ++frame) {
        a.ringWritePos = 0;
        a.frameDc[0] = 100.0f;
        a.frameDc[1] = -50.0f;
        a.CrossfadeToRing(setup.data(), tail.data(), 1);
        EXPECT_EQ(a.frameDc[0], 0.0f);
        EXPECT_EQ(a.frameDc[1], 0.0f);
        const auto ring = Ring(2 * E);
        for (int k = 0; k < E; ++k) {
            double share = 1.0;
            if (frame == 0 && k < n) {
                // The pair k >> 1 gathers the window values of samples 2p and 2p + 1, read at half.
                const int p = k >> 1;
                share = 0.5 * (a.overlapWindow[2 * p] + a.overlapWindow[2 * p + 1]);
            }
            ASSERT_NEAR(ring[2 * k], 100.0 * share, 1e-3) << "frame " << frame << " k " << k;
            ASSERT_NEAR(ring[2 * k + 1], -50.0 * share, 1e-3) << "frame " << frame << " k " << k;
        }
    }
}

TEST_F(FrameOutput, CrossfadeModeStartsFromTheTailAndNeverReachesTheNewFrame) {
    a.crossfadeCount = 1;
    a.crossfadeLength = 4;
    a.delay = 2;
    const int N = 64;
    std::vector<float> setup(2 * N + 4, 0.0f);
    setup[0] = 8.0f * N;  // every sample of the new frame is 8 (left) and 0 (right)
    for (int k = 0; k < 4; ++k) a.crossfadeTail[2 * k] = 2.0f, a.crossfadeTail[2 * k + 1] = 1.0f;
    a.CrossfadeToRing(setup.data(), nullptr, 0);
    EXPECT_EQ(a.ringWritePos, 8);
    const auto ring = Ring(8);
    for (int k = 0; k < 4; ++k) {
        const float w = k / 4.0f;
        EXPECT_NEAR(ring[2 * k], 2.0f * (1 - w) + 8.0f * w, 1e-4) << k;
        EXPECT_NEAR(ring[2 * k + 1], 1.0f * (1 - w), 1e-4) << k;
        EXPECT_NEAR(a.crossfadeTail[2 * k], 8.0f, 1e-4) << "the pairs after the fade are kept";
    }
    EXPECT_EQ(ring[0], 2.0f) << "the first pair is the tail alone";
    a.crossfadeLength = 0;
    a.CrossfadeToRing(setup.data(), nullptr, 0);
    EXPECT_EQ(a.ringWritePos, 8) << "no crossfade length, nothing written";
}

TEST_F(FrameOutput, OddRingCapacityTakesTheRightSampleAtTheStart) {
    a.SetFftOrder(2);  // N = 4
    a.frameSizeGroup[1] = 0;  // no overlap: N pairs, no tail
    a.ringCapacity = 9;
    a.ringWritePos = 8;
    std::vector<float> setup(12, 0.0f);
    setup[0] = 4.0f * 3.0f;  // left 3
    setup[2] = 4.0f * -1.0f; // right -1
    float tail[2] = {99.0f, 99.0f};
    a.CrossfadeToRing(setup.data(), tail, 0);
    EXPECT_EQ(a.outRing[8], 3.0f);
    EXPECT_EQ(a.outRing[0], -1.0f);
    EXPECT_EQ(a.outRing[1], 3.0f) << "the next pair follows the wrapped right sample";
    EXPECT_EQ(a.ringWritePos, 7);
    EXPECT_EQ(tail[0], 99.0f) << "no overlap, no tail saved";
}

TEST_F(FrameOutput, StreamingGivesTheInputBackTwoFramesLate) {
    // A frame step that passes the frame through: windowed by w and 1 - w at the overlaps, the
    // transform and the frame output step.
    struct Pass : Audio {
        std::vector<float> setup;
        void ProcessFrame() override {
            const int N = frameSize, n = frameSizeGroup[1];
            std::vector<float> f(frameInput, frameInput + 2 * N);
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 2; ++c) {
                    f[2 * k + c] *= overlapWindow[k];
                    f[2 * (N - n + k) + c] *= 1.0f - overlapWindow[k];
                }
            ForwardFftStereo(setup.data(), fftOrder, f.data());
            CrossfadeToRing(setup.data(), crossfadeTail, 0);
        }
    } p;
    ASSERT_TRUE(p.InitStreaming(5));
    p.SetFftOrder(5);  // N = 32, n = 4
    p.setup.resize(2 * 32 + 4);
    for (int k = 0; k < 4; ++k) p.overlapWindow[k] = 0.2f * (k + 1);
    const auto x = random_floats(1000, 1000.0f, 8);
    const int L = 2 * 32;
    for (int t = 0; t < 1000; ++t) {
        const float y = p.StreamSample(x[t]);
        if (t >= L) ASSERT_NEAR(y, x[t - L], 1e-2) << t;
        else ASSERT_NEAR(y, 0.0f, 1e-2) << t;
    }
}

}  // namespace
