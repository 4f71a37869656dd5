// The single-band gain rider over interleaved frames with the chain windows: its follower law,
// its checkpoints across overlapping frames, its guards, and its lifecycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "agc_rig.h"
#include "dsp/agc/agc_blocks.h"
#include "platform/aligned.h"
#include "platform/assert_log.h"
#include "support/test_support.h"

namespace {

using agc_test::Rig;

// The follower law in double precision, one update per call.
struct Model {
    double G = 1.0, r = 0.0;
    double T, U, D, Gmin, Gmax, L0;
    explicit Model(const SinglebandSettings& s)
        : T(s.target), U(s.upSpeed), D(s.downSpeed), Gmin(s.minGain), Gmax(s.maxVolume), L0(s.limiter * s.target) {}
    void Update(double x) {
        const double v = x + L0;
        if (v * G <= T) {
            r = std::min(1.0, r + 2 * U);
        } else {
            G = T / v * D + G * (1 - D);
            if (G < Gmin) {
                G = Gmin;
                r = std::min(1.0, r + 2 * U);
            } else {
                r = std::min(1.0, 2 * U);
            }
        }
        G = r * U * Gmax + (1 - r * U) * G;
    }
};

// A stream cut into frames of n pairs with overlap h, as the chain cuts it: each frame weighted by
// the chain's frame window, processed in place, weighted by its overlap-add weight and added into
// the output (window x analysis over the overlapping frames is 1). Without windows the frames are
// plain and the first hop pairs of each result are kept.
struct Stream {
    Rig rig;
    SinglebandSettings settings;
    std::unique_ptr<Singleband> block{new Singleband(&settings)};
    int n, h;
    bool windows;
    // Largest difference between a frame's output and its input, in units of the input's ulp.
    double worstUlps = 0.0;
    Stream(int frames, int overlap, bool withWindows = true)
        : rig(frames, overlap, 48000.0f), n(frames), h(overlap), windows(withWindows) {
        if (!windows) rig.context.chainWindows = nullptr;
    }
    std::vector<float> Run(const std::vector<float>& source) {
        const int hop = n - h;
        const size_t pairs = source.size() / 2;
        std::vector<float> out(windows ? source.size() : 0, 0.0f);
        std::vector<float> frame(2 * size_t(n)), in(2 * size_t(n));
        const float* window = rig.windows->window;
        const float* analysis = rig.windows->analysis;
        for (size_t at = 0; at + size_t(n) <= pairs; at += size_t(hop)) {
            for (int i = 0; i < 2 * n; ++i) frame[i] = source[2 * at + i] * (windows ? window[i / 2] : 1.0f);
            in = frame;
            block->Process(&rig.context, frame.data(), n);
            for (int i = 0; i < 2 * n; ++i) {
                const float a = std::fabs(in[i]);
                const float ulp = std::nextafter(a, 1e30f) - a;
                worstUlps = std::max(worstUlps, double(std::fabs(frame[i] - in[i])) / ulp);
            }
            if (windows)
                for (int i = 0; i < 2 * n; ++i) out[2 * at + i] += frame[i] * analysis[i / 2];
            else
                out.insert(out.end(), frame.begin(), frame.begin() + 2 * hop);
        }
        return out;
    }
};

struct Geometry {
    int n, h;
};
// Order 7 with a quarter, half and three-quarter overlap (the last one the half-overlap form).
const Geometry kGeometries[] = {{128, 32}, {128, 64}, {128, 96}, {4096, 2048}};

std::vector<float> sine_pairs(size_t pairs, double amplitude, double freq) {
    std::vector<float> v(2 * pairs);
    for (size_t i = 0; i < pairs; ++i) {
        v[2 * i] = float(amplitude * std::sin(agc_test::kTwoPi * freq * double(i) / 48000.0));
        v[2 * i + 1] = float(amplitude * std::cos(agc_test::kTwoPi * freq * 1.37 * double(i) / 48000.0));
    }
    return v;
}

TEST(Singleband, DefaultsAndConstruction) {
    SinglebandSettings s;
    EXPECT_EQ(s.minGain, 0.0f);
    EXPECT_EQ(s.maxVolume, 1.5f);
    EXPECT_EQ(s.target, 32767);
    EXPECT_EQ(s.upSpeed, 0.004095f);
    EXPECT_EQ(s.downSpeed, 0.000539601f);
    EXPECT_EQ(s.limiter, 0.0f);
    std::unique_ptr<Singleband> bare(new Singleband(nullptr));
    ASSERT_NE(bare->settings, nullptr);
    EXPECT_EQ(bare->settings->target, 32767);
    for (const auto& p : bare->tail) ASSERT_TRUE(p[0] == 0.0f && p[1] == 0.0f);
    EXPECT_EQ(bare->gain[0], 1.0f);
    EXPECT_EQ(bare->gain[1], 1.0f);
}

// With the maximum gain 1, no limiter and peaks below the target the rider changes nothing.
TEST(Singleband, QuietProgrammeWithUnityMaximumPassesWithinOneUlp) {
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(std::to_string(g.n) + "/" + std::to_string(g.h));
        Stream s(g.n, g.h);
        s.settings.maxVolume = 1.0f;
        s.Run(sine_pairs(48000, 0.45 * 32767, 441.0));
        EXPECT_LE(s.worstUlps, 1.0);
    }
}

// Silence lifts G toward the maximum gain at r U per update, r climbing by 2U per update, two
// updates per sample; overlapping frames advance the followers once per sample of the stream.
TEST(Singleband, SilenceRaisesTheGainAtTheRampedRate) {
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(std::to_string(g.n) + "/" + std::to_string(g.h));
        Stream s(g.n, g.h);
        const int frames = 30;
        const std::vector<float> silence(2 * size_t(g.n + (frames - 1) * (g.n - g.h)), 0.0f);
        s.Run(silence);
        Model m(s.settings);
        const int updates = 2 * frames * (g.n - g.h);
        for (int k = 0; k < updates; ++k) m.Update(0.0);
        // The float follower stalls short of the double one where its step r U (Gmax - G) drops
        // below the roundings of one update (three half-ulps of G): at most 3 x 6e-8 / 0.0041 =
        // 4.4e-5, 3e-5 of G = 1.5.
        EXPECT_NEAR(s.block->checkpointGain[0], m.G, 3e-5 * m.G);
        EXPECT_NEAR(s.block->checkpointRamp[0], std::min(1.0, 2.0 * s.settings.upSpeed * updates), 1e-5);
        EXPECT_GT(s.block->checkpointGain[0], 1.0f);
        EXPECT_LE(s.block->checkpointGain[0], 1.5f);
    }
    // Long enough, G reaches the maximum gain.
    Stream s(128, 64);
    s.Run(std::vector<float>(2 * 64 * 2000, 0.0f));
    EXPECT_NEAR(s.block->checkpointGain[0], 1.5f, 1e-4);
}

// The framed rider in double precision, for frames that overlap by half or less: the followers
// carried from frame to frame see the stream itself (the overlap-added head and the flat middle
// detect it exactly), while the part of a frame past its checkpoint runs on ahead on a
// provisional level, the windowed input through the floored inverse `inverse_j`; the next frame
// does those samples again and the overlap-add cross-fades the two gain paths.
std::vector<double> framed_model(const Stream& s, const std::vector<float>& in) {
    const int n = s.n, h = s.h, hop = n - h;
    const ChainWindows& w = *s.rig.windows;
    std::vector<double> out(in.size(), 0.0);
    Model carried(s.settings);
    const size_t pairs = in.size() / 2;
    for (size_t at = 0; at + size_t(n) <= pairs; at += size_t(hop)) {
        Model m = carried;
        for (int i = 0; i < n; ++i) {
            if (i == hop) carried = m;
            for (int c = 0; c < 2; ++c) {
                const double x = in[2 * (at + i) + c];
                const double windowed = double(w.window[i]) * x;
                m.Update(i < h ? std::fabs(x) : std::fabs(double(w.inverse_j[i]) * windowed));
                out[2 * (at + i) + c] += double(w.analysis[i]) * windowed * m.G;
            }
        }
    }
    return out;
}

// A square of amplitude 2T settles where the attack and the ramp balance: the carried followers
// at G = 0.5585, output peaks of 1.117 T with K = 0 and the default speeds. With a half overlap
// of a short frame (the low-latency chain's orders 7 and 8, and order 11) the frame's tail past
// the checkpoint detects through `inverse_j`, whose floor J (0.5 at orders 7 and 8) lets that
// provisional path release, and its higher gain reaches the output through the cross-fade: the
// peaks there are those of the framed model, 1 % (order 11) to 5 % (order 8) above the
// follower's own fixed point, which the carried followers still hold; the other geometries peak
// at most 0.55 % above it.
TEST(Singleband, LoudSquareSettlesAtTheFollowersFixedPoint) {
    struct Case {
        Geometry g;
        bool peaksAtFixedPoint;  // else above it, by the provisional tail
    };
    const Case cases[] = {{{128, 96}, true},  {{128, 80}, true},    {{128, 32}, true},    {{4096, 2048}, true},
                          {{4096, 3072}, true}, {{128, 64}, false}, {{256, 128}, false}, {{2048, 1024}, false}};
    for (const Case& c : cases) {
        const Geometry& g = c.g;
        SCOPED_TRACE(std::to_string(g.n) + "/" + std::to_string(g.h));
        Stream s(g.n, g.h);
        const size_t pairs = 48000;
        std::vector<float> in(2 * pairs);
        for (size_t i = 0; i < pairs; ++i) in[2 * i] = in[2 * i + 1] = ((i / 240) % 2 ? -2.0f : 2.0f) * 32767.0f;
        const std::vector<float> out = s.Run(in);
        float peak = 0.0f;
        for (size_t i = out.size() / 2; i < out.size() - 2 * size_t(g.n); ++i) peak = std::max(peak, std::fabs(out[i]));
        EXPECT_NEAR(2.0f * s.block->checkpointGain[0], 1.117f, 0.01f * 1.117f);
        if (c.peaksAtFixedPoint) {
            EXPECT_NEAR(peak / 32767.0f, 1.117f, 0.01f * 1.117f);
        } else {
            EXPECT_GT(peak / 32767.0f, 2.0f * s.block->checkpointGain[0] * 1.0075f);
        }
        if (2 * g.h <= g.n) {
            const std::vector<double> model = framed_model(s, in);
            double modelPeak = 0.0;
            for (size_t i = model.size() / 2; i < model.size() - 2 * size_t(g.n); ++i)
                modelPeak = std::max(modelPeak, std::fabs(model[i]));
            EXPECT_NEAR(peak, modelPeak, 2e-3 * modelPeak);
        }
    }
}

// A step above T / G pulls G toward T / (x + L0) with coefficient D per update and never below
// the minimum gain.
TEST(Singleband, StepFallsWithTheDownSpeedAndStopsAtTheMinimumGain) {
    Stream s(128, 64, false);
    s.settings.maxVolume = 1.0f;
    s.settings.minGain = 0.6f;
    const size_t pairs = 64 * 400;
    std::vector<float> in(2 * pairs, 1000.0f);
    for (size_t i = 64 * 100; i < pairs; ++i) in[2 * i] = in[2 * i + 1] = 4.0f * 32767.0f;
    const std::vector<float> out = s.Run(in);
    Model m(s.settings);
    float lowest = 10.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        m.Update(std::fabs(in[i]));
        const double expected = double(in[i]) * m.G;
        ASSERT_NEAR(out[i], expected, 1e-4 * std::fabs(expected) + 1e-3) << i;
        lowest = std::min(lowest, out[i] / in[i]);
    }
    EXPECT_GE(lowest, 0.6f);
    EXPECT_LT(lowest, 0.61f);
    // The first loud sample already moved by D (one update) but nowhere near T / 4T.
    const float first = out[2 * 64 * 100] / in[2 * 64 * 100];
    EXPECT_LT(first, 1.0f);
    EXPECT_GT(first, 0.99f);
}

// A frame longer than the detection tail passes unchanged and is logged once.
TEST(Singleband, FrameLongerThanTheTailPassesUnchangedWithOneLogEntry) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    Rig rig(8192, 4096, 48000.0f);
    std::unique_ptr<Singleband> b(new Singleband(nullptr));
    std::vector<float> frame = sine_pairs(8192, 30000.0, 1000.0);
    const std::vector<float> before = frame;
    for (int k = 0; k < 3; ++k) b->Process(&rig.context, frame.data(), 8192);
    EXPECT_EQ(frame, before);
    const std::string log = testsupport::read_file(dir.file(kAssertLogFileName));
    EXPECT_EQ(testsupport::count_occurrences(log, "Singleband::Process"), 1) << log;
}

// Settings that would give NaN for every sample are held at the nearest valid value.
TEST(Singleband, LimiterBelowMinusOneKeepsTheOutputFinite) {
    for (float K : {-1.0f, -2.0f, -1e9f, std::nanf("")}) {
        SCOPED_TRACE(K);
        Stream s(128, 64);
        s.settings.limiter = K;
        const std::vector<float> out = s.Run(sine_pairs(64 * 50, 20000.0, 300.0));
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isfinite(s.block->checkpointGain[0]));
    }
}

// ---- lifecycle --------------------------------------------------------------------------------

struct AllocationCount {
    int count = 0;
    static bool Ask(size_t, void* self) {
        ++static_cast<AllocationCount*>(self)->count;
        return false;
    }
    AllocationCount() { set_aligned_alloc_probe(&Ask, this); }
    ~AllocationCount() { set_aligned_alloc_probe(nullptr, nullptr); }
};

// After a dirty run a reset through the block's virtual slot gives the start values: the next
// call starts from G = 1 and r = 0; the block owns nothing and deleting it through the base frees
// only itself.
TEST(SinglebandLifecycle, ResetAfterARunAndTeardown) {
    Audio* base = nullptr;
    {
        AllocationCount probe;
        base = new Singleband(nullptr);
        EXPECT_EQ(probe.count, 1);
    }
    ASSERT_NE(base, nullptr);
    auto* b = static_cast<Singleband*>(base);
    Rig rig(128, 64, 48000.0f);
    std::vector<float> frame = sine_pairs(128, 60000.0, 200.0);
    for (int k = 0; k < 20; ++k) b->Process(&rig.context, frame.data(), 128);
    b->followerCount = 2;
    b->spare[2] = 7.0f;
    b->frame_ready = 1;
    b->crossfade_count = 3;
    ASSERT_NE(b->checkpointGain[0], 1.0f);
    ASSERT_NE(b->checkpointRamp[0], 0.0f);
    float tailBefore = b->tail[70][0];
    base->Reset();
    EXPECT_EQ(b->frame_ready, 0);
    EXPECT_EQ(b->crossfade_count, 0);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(b->checkpointGain[s], 1.0f);
        EXPECT_EQ(b->checkpointRamp[s], 0.0f);
        EXPECT_EQ(b->ramp[s], 1.0f);
    }
    for (float v : b->spare) EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(b->followerCount, 1);
    EXPECT_EQ(b->slotIndex, 1);
    EXPECT_EQ(b->tail[70][0], tailBefore) << "the reset leaves the detection tail";
    // The next call starts from G = 1, r = 0: its first update is the law's first step.
    // The detection tail still holds the loud run (the reset keeps it); without it the next
    // call starts from G = 1, r = 0 and only the ramp moves.
    for (auto& p : b->tail) p[0] = p[1] = 0.0f;
    std::vector<float> quiet(2 * 128, 100.0f);
    b->Process(&rig.context, quiet.data(), 128);
    Model m(*b->settings);
    for (int k = 0; k < 2 * 64; ++k) m.Update(100.0);
    EXPECT_NEAR(b->checkpointGain[0], m.G, 1e-5);
    EXPECT_NEAR(b->checkpointRamp[0], m.r, 1e-5);
    delete base;
}

}  // namespace
