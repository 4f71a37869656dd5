// Frame output step and frame streaming of the block base.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/audio.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft_table.h"
#include "support/spectral_reference.h"

namespace {

using namespace spectral_reference;

class FrameOutput : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        ASSERT_TRUE(a.AllocateStreamBuffers(6));
        a.AttachScratch(arena.data(), nullptr);
        a.SetFftOrder(6);  // N = 64, overlap n = 8, last index 63
        a.overlap = 8;
        a.ring_length = 2 * (64 - 8) + 2;
        for (int k = 0; k < 8; ++k) a.crossfade_window[k] = float(k + 1) / 9.0f;
    }
    void TearDown() override { release_fft_specs(); }
    // The ring in write order from position 0 (the tests start at 0 and do not wrap).
    std::vector<float> Ring(int floats) const { return std::vector<float>(a.out_ring, a.out_ring + floats); }

    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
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
    EXPECT_EQ(a.ring_write, 2 * E);
}

TEST_F(FrameOutput, EdgeFadesScaleBothEndsOfTheFrame) {
    // A DC-only spectrum: every sample c before the fades.
    a.short_fade = 1;  // G = trunc(8 x 0.25) = 2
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
        a.ring_write = 0;
        a.mean_left = 100.0f;
        a.mean_right = -50.0f;
        a.CrossfadeToRing(setup.data(), tail.data(), 1);
        EXPECT_EQ(a.mean_left, 0.0f);
        EXPECT_EQ(a.mean_right, 0.0f);
        const auto ring = Ring(2 * E);
        for (int k = 0; k < E; ++k) {
            double share = 1.0;
            if (frame == 0 && k < n) {
                // The pair k >> 1 gathers the window values of samples 2p and 2p + 1, read at half.
                const int p = k >> 1;
                share = 0.5 * (a.crossfade_window[2 * p] + a.crossfade_window[2 * p + 1]);
            }
            ASSERT_NEAR(ring[2 * k], 100.0 * share, 1e-3) << "frame " << frame << " k " << k;
            ASSERT_NEAR(ring[2 * k + 1], -50.0 * share, 1e-3) << "frame " << frame << " k " << k;
        }
    }
}

TEST_F(FrameOutput, CrossfadeModeStartsFromTheTailAndNeverReachesTheNewFrame) {
    a.crossfade_count = 1;
    a.crossfade_length = 4;
    a.crossfade_delay = 2;
    const int N = 64;
    std::vector<float> setup(2 * N + 4, 0.0f);
    setup[0] = 8.0f * N;  // every sample of the new frame is 8 (left) and 0 (right)
    for (int k = 0; k < 4; ++k) a.crossfade_tail[2 * k] = 2.0f, a.crossfade_tail[2 * k + 1] = 1.0f;
    a.CrossfadeToRing(setup.data(), nullptr, 0);
    EXPECT_EQ(a.ring_write, 8);
    const auto ring = Ring(8);
    for (int k = 0; k < 4; ++k) {
        const float w = k / 4.0f;
        EXPECT_NEAR(ring[2 * k], 2.0f * (1 - w) + 8.0f * w, 1e-4) << k;
        EXPECT_NEAR(ring[2 * k + 1], 1.0f * (1 - w), 1e-4) << k;
        EXPECT_NEAR(a.crossfade_tail[2 * k], 8.0f, 1e-4) << "the pairs after the fade are kept";
    }
    EXPECT_EQ(ring[0], 2.0f) << "the first pair is the tail alone";
    a.crossfade_length = 0;
    a.CrossfadeToRing(setup.data(), nullptr, 0);
    EXPECT_EQ(a.ring_write, 8) << "no crossfade length, nothing written";
}

TEST_F(FrameOutput, OddRingCapacityTakesTheRightSampleAtTheStart) {
    a.SetFftOrder(2);  // N = 4
    a.overlap = 0;  // no overlap: N pairs, no tail
    a.ring_length = 9;
    a.ring_write = 8;
    std::vector<float> setup(12, 0.0f);
    setup[0] = 4.0f * 3.0f;  // left 3
    setup[2] = 4.0f * -1.0f; // right -1
    float tail[2] = {99.0f, 99.0f};
    a.CrossfadeToRing(setup.data(), tail, 0);
    EXPECT_EQ(a.out_ring[8], 3.0f);
    EXPECT_EQ(a.out_ring[0], -1.0f);
    EXPECT_EQ(a.out_ring[1], 3.0f) << "the next pair follows the wrapped right sample";
    EXPECT_EQ(a.ring_write, 7);
    EXPECT_EQ(tail[0], 99.0f) << "no overlap, no tail saved";
}

TEST_F(FrameOutput, OverlappedStreamingGivesTheInputBackTwoTransformsLate) {
    // A spectral streaming block whose frame step changes nothing: the stored overlap and the
    // new pairs windowed by w and 1 - w, the transform and the frame output step. Frames of
    // N - n new pairs, latency 2N samples.
    struct Pass : Audio {
        std::vector<float> spectrum, frame, previous, tail;
        void ProcessFrame() override {
            const int N = fft_size, n = overlap, d = N - 2 * n;
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 2; ++c) {
                    frame[2 * k + c] = previous[2 * k + c] * crossfade_window[k];
                    frame[2 * (N - n + k) + c] = frame_in[2 * (d + k) + c] * (1.0f - crossfade_window[k]);
                    previous[2 * k + c] = frame_in[2 * (d + k) + c];
                }
            for (int k = 0; k < 2 * d; ++k) frame[2 * n + k] = frame_in[k];
            ForwardFftStereo(spectrum.data(), fft_order, frame.data());
            CrossfadeToRing(spectrum.data(), tail.data(), 0);
        }
    };
    std::vector<float> arena(kScratchArenaFloats, 0.0f);
    for (int order = 5; order <= 8; ++order) {
        auto block = std::make_unique<Pass>();
        Pass& p = *block;
        ASSERT_TRUE(p.AllocateStreamBuffers(order));
        p.AttachScratch(arena.data(), nullptr);
        p.SetFftOrder(order);
        const int N = p.fft_size, n = N / 4;
        p.overlap = n;
        p.frame_length = 2 * (N - n);
        p.ring_length = p.frame_length + 2;
        p.ring_read = p.ring_length - 1;
        p.BuildCrossfadeWindow();
        p.spectrum.assign(2 * N + 4, 0.0f);
        p.frame.assign(2 * N, 0.0f);
        p.previous.assign(2 * n, 0.0f);
        p.tail.assign(2 * n, 0.0f);
        const int T = 12 * N;
        const auto x = random_floats(T, 1000.0f, uint32_t(8 + order));
        const int L = 2 * N;
        for (int t = 0; t < T; ++t) {
            float y = x[t];
            p.StreamSample(&y);
            // Samples of the first frame are processed as silence.
            const float want = t - L >= p.frame_length ? x[t - L] : 0.0f;
            ASSERT_NEAR(y, want, 2e-2) << "order " << order << " t " << t;
        }
    }
}

}  // namespace
