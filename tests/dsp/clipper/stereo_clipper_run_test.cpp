// The stereo clipper's frame step: its rules (levels, offsets, bins, the adaptive drive), the
// order of its steps and tasks under each setting, and what it leaves in the frame.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/aligned.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/stereo_run_rig.h"

namespace {

using cliptest::StereoRunRig;
constexpr float kClip = 32768.0f;

struct FramePeaks {
    float in = 0.0f;         // the input frame
    float out = 0.0f;        // the output transform's frame (the frame as the smoothing receives it)
    float final = 0.0f;      // the frame the step leaves
};

// Takes the frame at the smoothing call: what the output transform left.
struct OutputTransformProbe final : Clip2Ch::FrameObserver {
    StereoRunRig* rig = nullptr;
    int edge = 0;
    FramePeaks* peaks = nullptr;
    void Called(int32_t call, int32_t, float, float) override {
        if (call != Clip2Ch::kCallSmoothing) return;
        for (int c = 0; c < 2; ++c)
            for (int i = edge; i < rig->N - edge; ++i) peaks->out = std::max(peaks->out, std::fabs(rig->frame[c][i]));
    }
};

// Runs the frame step on the rig's loaded frame: the largest input magnitude, and over
// [edge, N - edge) the largest magnitudes of the output transform's frame and of the frame the
// step leaves (every output sample must be finite).
FramePeaks run_frame_peaks(StereoRunRig& rig, int edge = 0) {
    FramePeaks p;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rig.N; ++i) p.in = std::max(p.in, std::fabs(rig.frame[c][i]));
    OutputTransformProbe probe;
    probe.rig = &rig;
    probe.edge = edge;
    probe.peaks = &p;
    rig.e->frame_observer = &probe;
    rig.e->Run(rig.pair);
    rig.e->frame_observer = nullptr;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rig.N; ++i) {
            EXPECT_TRUE(std::isfinite(rig.frame[c][i])) << c << " " << i;
            if (i >= edge && i < rig.N - edge) p.final = std::max(p.final, std::fabs(rig.frame[c][i]));
        }
    return p;
}

// ---- Rules ----

TEST(Clip2ChRunRules, ShapedLimitLevelsByIterationCount) {
    const float k09 = 0.9f * kClip;
    struct Row {
        int n;
        std::vector<float> levels;  // k = 0 .. n - 1
    };
    const Row rows[] = {
        {1, {kClip}},
        {2, {kClip, kClip}},
        {3, {kClip, kClip, kClip}},
        {4, {kClip, kClip, kClip, k09}},
        {6, {kClip, kClip, kClip, kClip * (1.0f - 0.1f / 3.0f), kClip * (1.0f - 0.2f / 3.0f), k09}},
    };
    for (const Row& r : rows) {
        for (int k = 0; k < r.n; ++k) {
            SCOPED_TRACE(testing::Message() << "n " << r.n << " k " << k);
            const float level = Clip2Ch::ShapedLimitLevel(k, r.n);
            ASSERT_FALSE(std::isnan(level));
            EXPECT_NEAR(level, r.levels[size_t(k)], 0.01f);
        }
    }
}

TEST(Clip2ChRunRules, LowSplitOffsetByOrder) {
    const int orders[] = {4, 8, 9, 10, 12, 13, 16};
    const float offsets[] = {150, 150, 120, 90, 30, 0, 0};
    for (size_t i = 0; i < std::size(orders); ++i) EXPECT_EQ(Clip2Ch::LowSplitOffset(orders[i]), offsets[i]) << orders[i];
}

TEST(Clip2ChRunRules, DriveBinsRoundUpToEightWithinTheSpectrum) {
    struct Row {
        int n;
        float rate;
        int b1, b3;
    };
    const Row rows[] = {
        {4096, 48000.0f, 88, 256},  // 85.3 -> 85 -> 88; 256 stays
        {4096, 44100.0f, 96, 280},  // 92.9 -> 93 -> 96; 278.6 -> 279 -> 280
        {8, 48000.0f, 0, 4},        // 3 kHz is bin 1 of 8 points; 8 would leave the spectrum
    };
    for (const Row& r : rows) {
        int b1 = -1, b3 = -1;
        Clip2Ch::DriveBins(r.n, r.rate, &b1, &b3);
        EXPECT_EQ(b1, r.b1) << r.n << " " << r.rate;
        EXPECT_EQ(b3, r.b3) << r.n << " " << r.rate;
    }
}

TEST(Clip2ChRunRules, DriveLimitLevelOfASilentCurveIsFullScale) {
    EXPECT_EQ(Clip2Ch::DriveLimitLevel(0.0f, 5e6f, 1e6f), kClip);
    EXPECT_EQ(Clip2Ch::DriveLimitLevel(-1.0f, 5e6f, 1e6f), kClip);
    EXPECT_FLOAT_EQ(Clip2Ch::DriveLimitLevel(4096.0f, 4096.0f * 1000.0f, 2048.0f), kClip - 1000.0f);
    EXPECT_FLOAT_EQ(Clip2Ch::DriveLimitLevel(4096.0f, 10.0f, 4096.0f * 2000.0f), kClip - 2000.0f);
}

TEST(Clip2ChRunRules, AdaptiveDriveFactorsOverBandRatios) {
    struct Row {
        float rq, rw, eq, ew;
        float z, f1, f2;
        bool applied;
    };
    const Row rows[] = {
        {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, false},   // rW at 1: nothing changes
        {0.0f, 1.5f, 1.0f, 9.0f, 1.0f, 1.0f, 1.0f, false},   // rW above 1
        {0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, true},    // x = 1: every factor 1
        {0.0f, 0.6f, 1.0f, 1.0f, 0.6f, 1.0f, 1.0f, true},    // x = 2.5: z = 0.6, u = 0 keeps f1 at 1
        {0.0f, 0.8f, 1.0f, 1.0f, 0.0f, 0.5f, 1.0f, true},    // x = 5: z floored at 0, f1 at 0.5
        {0.0f, 0.875f, 1.0f, 1.0f, 0.0f, 0.5f, 2.0f / 3.0f, true},  // x = 8
        {0.0f, 0.9f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, true},    // x = 10: f2 floored at 0.5
        {1.2f, 0.5f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, true},    // rQ above 1: x = 0
        {0.5f, 0.75f, 1.0f, 2.0f, 0.0f, 0.5f, 1.0f, true},   // x = 2 (0.5 / 0.25) = 4
        {0.5f, 0.75f, 4.0f, 2.0f, 1.0f, 1.0f, 1.0f, true},   // x = 0.5 (0.5 / 0.25) = 1
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "rQ " << r.rq << " rW " << r.rw << " eQ " << r.eq << " eW " << r.ew);
        const auto f = Clip2Ch::AdaptiveDrive(r.rq, r.rw, r.eq, r.ew);
        EXPECT_EQ(f.applied, r.applied);
        EXPECT_NEAR(f.z, r.z, 1e-5f);
        EXPECT_NEAR(f.f1, r.f1, 1e-5f);
        EXPECT_NEAR(f.f2, r.f2, 1e-5f);
    }
}

TEST(Clip2ChRunRules, NextDriveLevelStaysBetweenHeadroomAndTheSetLevel) {
    struct Row {
        float level, f2, previous, headroom, next;
    };
    const Row rows[] = {
        {1.0f, 0.5f, 0.8f, 0.1f, 0.8f},   // the larger of f2 and the previous f1
        {1.0f, 0.5f, 0.5f, 0.7f, 0.7f},   // never below the headroom
        {0.9f, 1.0f, 1.0f, 0.0f, 0.9f},   // factors 1 keep the level
        {0.8f, 1.0f, 1.0f, 0.95f, 0.8f},  // never above the set level
    };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(Clip2Ch::NextDriveLevel(r.level, r.f2, r.previous, r.headroom), r.next)
            << r.level << " " << r.f2 << " " << r.previous << " " << r.headroom;
}

// ---- Order of the steps ----

// Watches the step's calls and stands in for the job thread: a post runs the task at once on
// the caller, so the log holds calls and posted task codes in one order.
struct Spy final : Clip2Ch::FrameObserver, Clip2ChJobSlot {
    struct Call {
        int32_t call, value;
        float level, mix;
    };
    std::string log;
    std::vector<Call> calls;

    void Add(const std::string& token) { log += log.empty() ? token : " " + token; }
    void Called(int32_t call, int32_t value, float level, float mix) override {
        calls.push_back({call, value, level, mix});
        switch (call) {
        case Clip2Ch::kCallTransform: Add("T"); break;
        case Clip2Ch::kCallLimitOnly: Add("L"); break;
        case Clip2Ch::kCallTransformScaled: Add("S"); break;
        case Clip2Ch::kCallTransformShaped: Add("H" + std::to_string(value)); break;
        case Clip2Ch::kCallLimitBoth: Add("B"); break;
        case Clip2Ch::kCallLowBand: Add("P"); break;
        case Clip2Ch::kCallChannelProcess: Add("C"); break;
        case Clip2Ch::kCallLimit2: Add("2"); break;
        case Clip2Ch::kCallExtractBand: Add("E"); break;
        case Clip2Ch::kCallSmoothing: Add("M"); break;
        case Clip2Ch::kCallResynthesize: Add("R"); break;
        case Clip2Ch::kCallResynthesisStep: Add("r" + std::to_string(value)); break;
        case Clip2Ch::kCallAdaptiveDrive: Add("A"); break;
        case Clip2Ch::kCallDryDifference: Add("Y"); break;
        case Clip2Ch::kCallCurveBand: Add("K"); break;
        default: Add("?"); break;
        }
    }
    bool Failed() const override { return false; }
    bool SkipWait() const override { return false; }
    void Post(int32_t, Clip2Ch* poster) override {
        Add("#" + std::to_string(poster->task.code));
        poster->RunTask();
    }
    bool Wait() override { return true; }
};

struct SpyRig : StereoRunRig {
    Spy spy;
    explicit SpyRig(int order = 8) : StereoRunRig(order) {
        e->frame_observer = &spy;
        e->job = &spy;
        e->threaded = 1;
        e->frame_settings.iterations = 2;
        e->frame_settings.mode_count = 2;
        Load(false, 3);
    }
};

// Stage A with two iterations and default bytes: process, shaped iterations each followed by the
// bin limit, transform; the same on band B; the C band.
const std::string kStageA =
    "C #48 H1 #33 B #64 H2 #33 B #64 T #17 H1 #33 B #64 H2 #33 B #64 T #17 E";
// Stage B with five-step settings and no resynthesis: the D band, two transforms around the
// clean-up, the two side sums, the two partial sums, the output, the smoothing.
const std::string kStageB = "E T #17 T #17 T #17 T #17 T #17 T #17 T #17 M #112";

TEST(Clip2ChRunOrder, StepsAndTasksFollowTheSettings) {
    using S = Clip2Ch::FrameSettings;
    struct Row {
        const char* name;
        void (*set)(S&, Clip2Ch&);
        std::string want;
    };
    const Row rows[] = {
        {"stage A only: no smoothing, post-pass or dry difference",
         [](S& s, Clip2Ch&) {
             s.recombine = 0;
             s.dry_difference = 1;
             s.post_pass = 1;
             s.smoothing_count = 2;
         },
         kStageA},
        {"stage B", [](S&, Clip2Ch&) {}, kStageA + " " + kStageB},
        {"shaped-limit byte: channel limits and limit-only submits",
         [](S& s, Clip2Ch&) { s.shaped_limit = 1; },
         "C #48 2 2 B #64 2 2 B #64 L 2 2 B #64 2 2 B #64 L E "
         "E T #17 T #17 T #17 T #17 T #17 T #17 L M #112"},
        {"curve-band byte", [](S& s, Clip2Ch&) { s.recombine = 0, s.curve_band = 1; },
         "C #48 H1 #33 B #64 H2 #33 B #64 T #17 K H1 #33 B #64 H2 #33 B #64 T #17 E"},
        {"adaptive drive", [](S& s, Clip2Ch&) { s.recombine = 0, s.adaptive_drive = 1; }, kStageA + " A L"},
        {"adaptive level above 1", [](S& s, Clip2Ch& e) { s.recombine = 0, e.adaptive_level[0] = 1.5f; },
         kStageA + " A L"},
        {"resynthesis 1 on the job thread", [](S& s, Clip2Ch&) { s.resynthesis = 1; },
         kStageA + " E R #128 T #17 T #17 T #17 T #17 T #17 T #17 T #17 M #112"},
        {"resynthesis 2 on the caller, five steps", [](S& s, Clip2Ch&) { s.resynthesis = 2; },
         kStageA + " E r0 T #17 r1 T #17 r2 T #17 r3 T #17 r4 T #17 T #17 T #17 T #17 T #17 T #17 T #17 T #17 M #112"},
        {"resynthesis 3 on the job thread", [](S& s, Clip2Ch&) { s.resynthesis = 3; },
         kStageA + " E R #128 T #17 T #17 T #17 T #17 T #17 T #17 T #17 M #112"},
        {"mode count 3: three steps, limit-only submits", [](S& s, Clip2Ch&) { s.resynthesis = 2, s.mode_count = 3; },
         kStageA + " E r0 T #17 r1 T #17 r2 T #17 L L L L L L L M #112"},
        {"mode count 3 with resynthesis 1", [](S& s, Clip2Ch&) { s.resynthesis = 1, s.mode_count = 3; },
         kStageA + " E R #128 L L L L L L L M #112"},
        // The side sums scaled: they leave the channels' shares for the caller's split transforms.
        {"mode count 3 with resynthesis 1 and the scaled transform",
         [](S& s, Clip2Ch&) { s.resynthesis = 1, s.mode_count = 3, s.scaled_transform = 1; },
         kStageA + " E R #128 L L S #20 S #20 L L L M #112"},
        {"dry difference", [](S& s, Clip2Ch&) { s.dry_difference = 1; }, kStageA + " " + kStageB + " Y"},
        {"extra passes", [](S& s, Clip2Ch&) { s.recombine = 0, s.extra_passes = 2; },
         kStageA + " T #17 B #64 T #17 B #64 T #17"},
        {"pre-pass and post-pass", [](S& s, Clip2Ch&) { s.pre_pass = 1, s.post_pass = 1; },
         // No pre-pass passes: only the last transform; one post-pass pass: the shaped
         // transform, the bin limit, the last transform.
         "P #17 " + kStageA + " " + kStageB + " P H1 #33 #64 #17"},
        {"scaled transform", [](S& s, Clip2Ch&) { s.scaled_transform = 1; },
         kStageA + " E T #17 T #17 S #20 S #20 T #17 T #17 T #17 M #112"},
        {"stage A clear", [](S& s, Clip2Ch&) { s.band_stage = 0; }, kStageB},
        // Resynthesis 1 on the caller: its steps limit only (mode 2 transforms).
        {"threaded clear: nothing posted, resynthesis on the caller",
         [](S& s, Clip2Ch& e) { s.resynthesis = 1, e.threaded = 0; },
         "C H1 B H2 B T H1 B H2 B T E E r0 L r1 L r2 L r3 L r4 L T T T T T T T M"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SpyRig rig;
        ASSERT_TRUE(rig.ok);
        r.set(rig.e->frame_settings, *rig.e);
        rig.e->Run(rig.pair);
        EXPECT_EQ(rig.spy.log, r.want);
    }
}

TEST(Clip2ChRunOrder, LevelsOfTheIterationsResynthesisAndOutput) {
    SpyRig rig;
    ASSERT_TRUE(rig.ok);
    auto& s = rig.e->frame_settings;
    s.shaped_limit = 1;
    s.iterations = 4;
    s.drive_gain = 0.8f;
    s.resynthesis = 2;
    s.resynthesis_gain = 0.5f;
    s.level_gain = 0.9f;
    rig.e->Run(rig.pair, true);
    std::vector<float> second, mix, resynthesis, limits;
    for (size_t i = 0; i < rig.spy.calls.size(); ++i) {
        const auto& c = rig.spy.calls[i];
        if (c.call == Clip2Ch::kCallLimit2) second.push_back(c.level), mix.push_back(c.mix);
        if (c.call == Clip2Ch::kCallResynthesisStep) resynthesis.push_back(rig.spy.calls[i + 1].level);
        if (c.call == Clip2Ch::kCallLimitOnly) limits.push_back(c.level);
    }
    // Stage A: both channels per iteration, then the two iterations of band B at the drive.
    const float d = kClip * 0.8f;
    const std::vector<float> want_second = {kClip, kClip, kClip, kClip, kClip, kClip, 0.9f * kClip, 0.9f * kClip,
                                            d, d, d, d};
    const std::vector<float> want_mix = {0, 0, 1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3, 1, 1, 0, 0, 1, 1};
    ASSERT_EQ(second.size(), want_second.size());
    for (size_t i = 0; i < second.size(); ++i) {
        EXPECT_FLOAT_EQ(second[i], want_second[i]) << i;
        EXPECT_FLOAT_EQ(mix[i], want_mix[i]) << i;
    }
    // (b 0.5 + 1) 0.9 0.95 32768 for b = 1, 0.75, 0.5, 0.25, 0.
    ASSERT_EQ(resynthesis.size(), 5u);
    const float bs[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(resynthesis[i], (bs[i] * 0.5f + 1.0f) * 0.9f * 0.95f * kClip) << i;
    // Limit-only submits: the frame curve at full level, band B at the drive, the output at
    // the drive (the shaped-limit byte makes it limit-only).
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_EQ(limits[0], kClip);
    EXPECT_FLOAT_EQ(limits[1], d);
    EXPECT_FLOAT_EQ(limits[2], d);
}

// ---- Frame contents ----

// Amplitude of the f Hz component of x over the middle half of its n samples (48 kHz), where the
// frame window leaves the bass thresholds open, by a least-squares fit of a sine and a cosine.
double tone_amplitude(const float* x, int n, double f) {
    double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;
    for (int i = n / 4; i < 3 * n / 4; ++i) {
        const double w = 2.0 * M_PI * f * i / StereoRunRig::kRate, sn = std::sin(w), cs = std::cos(w);
        ss += sn * sn, cc += cs * cs, sc += sn * cs, xs += x[i] * sn, xc += x[i] * cs;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    return std::hypot(a, b);
}

// Stage A splits the input into the bass part (M), the rest of the low band (B) and the mids (C)
// once: on a programme too quiet to clip, the three bands add up to each of its tones at the
// input's amplitude (the bass at 70 Hz and the speech-band tones at 700 Hz and 2.3 kHz), with the
// bass in M and none of the speech band in B.
TEST(Clip2ChRunFrame, StageABandsHoldEachPartOfTheInputOnce) {
    StereoRunRig rig(12);
    ASSERT_TRUE(rig.ok);
    rig.Load(false, 3);
    const int N = rig.N;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < N; ++i) rig.e->stored_input[c][i] = rig.frame[c][i] *= 0.05f;
    auto& s = rig.e->frame_settings;
    s.recombine = 0;
    rig.e->Run(rig.pair);
    const Clip2Ch& e = *rig.e;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(testing::Message() << "channel " << c);
        std::vector<float> sum(N);
        for (int i = 0; i < N; ++i) sum[i] = e.main_pair[c][i] + e.band_b[c][i] + e.band_c[c][i];
        for (double f : {70.0, 700.0, 2300.0}) {
            const double in = tone_amplitude(rig.frame[c].data(), N, f);
            EXPECT_NEAR(tone_amplitude(sum.data(), N, f) / in, 1.0, 0.03) << f << " Hz";
        }
        const double bass = tone_amplitude(rig.frame[c].data(), N, 70.0);
        EXPECT_NEAR(tone_amplitude(e.main_pair[c], N, 70.0) / bass, 1.0, 0.03);
        const double speech = tone_amplitude(rig.frame[c].data(), N, 2300.0);
        EXPECT_LT(tone_amplitude(e.band_b[c], N, 2300.0), 0.01 * speech);
        EXPECT_LT(tone_amplitude(e.band_b[c], N, 700.0), 0.01 * speech);
    }
}

TEST(Clip2ChRunFrame, WithoutStageBTheFrameKeepsItsInput) {
    StereoRunRig rig(8);
    ASSERT_TRUE(rig.ok);
    rig.Load(false, 11);
    const std::vector<float> l = rig.frame[0], r = rig.frame[1];
    auto& s = rig.e->frame_settings;
    s.recombine = 0;
    s.dry_difference = 1;
    s.adaptive_drive = 1;
    s.extra_passes = 1;
    rig.e->Run(rig.pair);
    EXPECT_EQ(rig.frame[0], l);
    EXPECT_EQ(rig.frame[1], r);
    // Stage A worked on its own pairs: band C holds the speech band of the input.
    double energy = 0.0;
    for (int i = 0; i < rig.N; ++i) energy += double(rig.e->band_c[0][i]) * rig.e->band_c[0][i];
    EXPECT_GT(energy, 1e6);
}

// The frame the step leaves is each channel's bands (M, B, C) with the high band the smoothing
// took (W2 after its correction, or band D with a re-synthesis mode) and the bass estimate (W4),
// not the output transform's frame; over both output modes and a smoothing count.
TEST(Clip2ChRunFrame, FrameLeftIsTheBandsWithTheHighBandAndTheBassEstimate) {
    struct Row {
        int resynthesis, mode_count, count;
    };
    for (const Row& r : {Row{0, 3, 0}, Row{0, 2, 2}, Row{3, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << "resynthesis " << r.resynthesis << " mode count " << r.mode_count
                                        << " smoothing " << r.count);
        StereoRunRig rig(9);
        ASSERT_TRUE(rig.ok);
        rig.UseComposite();
        auto& s = rig.e->frame_settings;
        s.resynthesis = r.resynthesis;
        s.mode_count = r.mode_count;
        s.smoothing_count = r.count;
        rig.Load(false, 23);
        std::vector<float> at_smoothing[2];
        struct Probe final : Clip2Ch::FrameObserver {
            StereoRunRig* rig;
            std::vector<float>* out;
            void Called(int32_t call, int32_t, float, float) override {
                if (call == Clip2Ch::kCallSmoothing) out[0] = rig->frame[0], out[1] = rig->frame[1];
            }
        } probe;
        probe.rig = &rig;
        probe.out = at_smoothing;
        rig.e->frame_observer = &probe;
        rig.e->Run(rig.pair);
        const Clip2Ch& e = *rig.e;
        for (int c = 0; c < 2; ++c) {
            const float* high = r.resynthesis ? e.band_d[c] : e.work_pairs[1][c];
            double apart = 0.0;
            for (int i = 0; i < rig.N; ++i) {
                const float bands = e.main_pair[c][i] + e.band_b[c][i] + e.band_c[c][i];
                const float want = e.work_pairs[3][c][i] + (bands + high[i]);
                ASSERT_NEAR(rig.frame[c][i], want, 1e-3f * (std::fabs(want) + 1.0f)) << c << " " << i;
                apart = std::max(apart, double(std::fabs(rig.frame[c][i] - at_smoothing[c][i])));
            }
            EXPECT_GT(apart, 100.0);
        }
    }
}

TEST(Clip2ChRunFrame, DryDifferenceIsOutputMinusInput) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        StereoRunRig plain(8), dry(8);
        ASSERT_TRUE(plain.ok && dry.ok);
        dry.e->frame_settings.dry_difference = 1;
        for (int frame = 0; frame < 3; ++frame) {
            plain.Load(mono, 5, frame * 128);
            dry.Load(mono, 5, frame * 128);
            const std::vector<float> in[2] = {plain.frame[0], plain.frame[1]};
            plain.e->Run(plain.pair);
            dry.e->Run(dry.pair);
            for (int c = 0; c < 2; ++c) {
                bool changed = false;
                for (int i = 0; i < plain.N; ++i) {
                    ASSERT_EQ(dry.frame[c][i], plain.frame[c][i] - in[c][i]) << frame << " " << c << " " << i;
                    changed = changed || plain.frame[c][i] != in[c][i];
                }
                EXPECT_TRUE(changed);
            }
        }
    }
}

// The drive bound of stage B is its output transform's: the smoothing after it rebuilds the frame
// from the separately clipped bands, the high band, the bass estimate and its correction (the
// smoothing tests below), a frame that the composite path's frame loop clips afterwards. These
// tests read the frame as the output transform leaves it.
//
// With the limit-only output (mode count above 2) the output transform leaves the frame within
// the drive gain times the clip level whatever the programme.
TEST(Clip2ChRunFrame, LimitOnlyOutputStaysWithinTheDriveLevel) {
    for (float gain : {1.0f, 0.8f}) {
        for (bool mono : {false, true}) {
            SCOPED_TRACE(testing::Message() << "gain " << gain << (mono ? " mono" : " stereo"));
            StereoRunRig rig(9);
            ASSERT_TRUE(rig.ok);
            rig.e->frame_settings.mode_count = 3;
            rig.e->frame_settings.drive_gain = gain;
            for (int frame = 0; frame < 4; ++frame) {
                rig.Load(mono, 9, frame * 256);
                const FramePeaks p = run_frame_peaks(rig);
                EXPECT_GT(p.in, 1.5f * kClip);
                EXPECT_LE(p.out, kClip * gain * 1.0001f) << frame;
                EXPECT_GT(p.out, 0.5f * kClip * gain) << frame;
            }
        }
    }
}

// The owner's clip thresholds (the chain's frame windows) are the bound curve of the step: with
// a window that closes towards the frame's ends, the bounded output modes leave every sample of
// the frame within the drive level times the window there (the frame as the output transform
// leaves it, taken at the smoothing call), not merely within the drive level. Rows: the
// limit-only output and the shaped-limit byte.
TEST(Clip2ChRunFrame, OutputFollowsTheOwnersClipThresholds) {
    struct Row {
        const char* name;
        int mode_count;
        uint8_t shaped;
    } rows[] = {{"limit-only output", 3, 0}, {"shaped limit", 2, 1}};
    struct OutputProbe final : Clip2Ch::FrameObserver {
        StereoRunRig* rig = nullptr;
        std::vector<float> frame[2];
        void Called(int32_t call, int32_t, float, float) override {
            if (call != Clip2Ch::kCallSmoothing) return;
            for (int c = 0; c < 2; ++c) frame[c].assign(rig->pair[c], rig->pair[c] + rig->N);
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StereoRunRig rig(9);
        ASSERT_TRUE(rig.ok);
        const int N = rig.N;
        std::vector<float> window(N + 8, 0.0f);
        for (int i = 0; i < N; ++i) window[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / N));
        rig.e->clip_thresholds = window.data();
        rig.e->clip_thresholds_split = window.data();
        auto& s = rig.e->frame_settings;
        s.mode_count = row.mode_count;
        s.shaped_limit = row.shaped;
        s.drive_gain = 0.8f;
        rig.Load(false, 9);
        const std::vector<float> input[2] = {rig.frame[0], rig.frame[1]};
        OutputProbe probe;
        probe.rig = &rig;
        rig.e->frame_observer = &probe;
        rig.e->Run(rig.pair);
        rig.e->frame_observer = nullptr;
        ASSERT_EQ(probe.frame[0].size(), size_t(N));
        int near_edge = 0;  // samples of the outer quarters above the window's bound, had it been 1
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N; ++i) {
                const float bound = kClip * s.drive_gain * window[i];
                ASSERT_LE(std::fabs(probe.frame[c][i]), bound * 1.0001f + 1e-3f) << c << " " << i;
                if ((i < N / 4 || i >= 3 * N / 4) && std::fabs(input[c][i]) > bound) ++near_edge;
            }
        EXPECT_GT(near_edge, N / 8);  // the programme is loud where the window closes
    }
}

// The frame step with the transforms clipping the composite: the output mode (mode count, the
// shaped-limit byte), the drive gain, the extra passes of band C; curve band and adaptive drive on.
void clip_on_composite(StereoRunRig& rig, int mode_count, bool shaped, float gain, int extra) {
    rig.UseComposite();
    auto& s = rig.e->frame_settings;
    s.mode_count = mode_count;
    s.shaped_limit = shaped ? 1 : 0;
    s.drive_gain = gain;
    s.extra_passes = extra;
    s.curve_band = 1;
    s.adaptive_drive = 1;
}

// With the output clipped on the composite (mode count 2: no limit-only submit), the programme's
// +6 dBFS peaks leave the output transform within 0.5 dB of the drive gain times the clip level: a mono programme,
// where the composite is twice each channel, over orders, drive gains and extra passes of band C.
// The frame's outermost samples are left out: there the whole-frame transforms' resampling wraps
// around the frame (the overlapping frames' windows cover them).
TEST(Clip2ChRunFrame, CompositeClippedOutputStaysNearTheDriveLevel) {
    const float kOver = std::pow(10.0f, 0.5f / 20.0f);
    constexpr int kEnd = 16;
    for (int order : {9, 12}) {
        for (float gain : {1.0f, 0.8f}) {
            for (int extra : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "order " << order << " gain " << gain << " extra " << extra);
                StereoRunRig rig(order);
                ASSERT_TRUE(rig.ok);
                clip_on_composite(rig, 2, false, gain, extra);
                for (int frame = 0; frame < 3; ++frame) {
                    rig.Load(true, 17, frame * 256);
                    const FramePeaks p = run_frame_peaks(rig, kEnd);
                    EXPECT_GT(p.in, 1.7f * kClip);
                    EXPECT_LE(p.out, kClip * gain * kOver) << frame;
                    EXPECT_GT(p.out, 0.8f * kClip * gain) << frame;
                }
            }
        }
    }
}

// The stage-B output transform with the transforms clipping the composite, over the output modes
// that bound the frame itself: the limit-only output (mode count above 2) and the shaped-limit
// byte, on mono and stereo programmes (+6 dBFS peaks), both orders and drive gains: within 0.5 dB
// of the drive gain times the clip level. (With the output clipped on the composite only, a stereo
// programme's channels come back 1.7 to 2.7 dB above it: the one clip bounds the composite at four
// sub-samples a position, and its products outside the multiplex's bands are dropped on the way
// back to the block rate; repeated clips of the same frame settle 1.5 dB above.)
TEST(Clip2ChRunFrame, BoundedOutputModesHoldTheDriveLevelWithTheCompositeTransforms) {
    const float kOver = std::pow(10.0f, 0.5f / 20.0f);
    struct Mode {
        const char* name;
        int mode_count;
        bool shaped;
        bool mono;
    };
    const Mode modes[] = {{"limit-only, stereo", 3, false, false},
                          {"limit-only, mono", 3, false, true},
                          {"shaped limit, stereo", 2, true, false},
                          {"shaped limit and limit-only, stereo", 3, true, false}};
    for (const Mode& m : modes) {
        for (int order : {9, 12}) {
            for (float gain : {1.0f, 0.8f}) {
                SCOPED_TRACE(testing::Message() << m.name << ", order " << order << ", gain " << gain);
                StereoRunRig rig(order);
                ASSERT_TRUE(rig.ok);
                clip_on_composite(rig, m.mode_count, m.shaped, gain, 1);
                for (int frame = 0; frame < 3; ++frame) {
                    rig.Load(m.mono, 17, frame * 256);
                    const FramePeaks p = run_frame_peaks(rig);
                    EXPECT_GT(p.in, 1.7f * kClip);
                    EXPECT_LE(p.out, kClip * gain * kOver) << frame;
                    EXPECT_GT(p.out, 0.8f * kClip * gain) << frame;
                }
            }
        }
    }
}

// A stereo programme with the output clipped on the composite only (mode count 2): the output
// transform clamps the multiplex to the drive level at every one of its four sub-samples a
// position, and that single clamp is all that bounds the channels. The return to the channels
// drops the clamp's products between 17.5 and 20.5 kHz and above 55.5 kHz, so the multiplex grows
// back by 1 to 2.7 dB; and the clamp sees the 38 kHz carrier only about five times a cycle, so a
// short peak of the difference may pass under phases of |cos| ~0.81 (further clamps leave the
// channels some 1.5 dB over). The channels stay within 3 dB of the drive level, not 0.5 dB.
TEST(Clip2ChRunFrame, StereoCompositeOnlyOutputIsOneClampOfTheMultiplex) {
    constexpr int kEnd = 16;
    const float kOver = std::pow(10.0f, 3.0f / 20.0f);
    for (int order : {9, 12}) {
        for (float gain : {1.0f, 0.8f}) {
            SCOPED_TRACE(testing::Message() << "order " << order << " gain " << gain);
            StereoRunRig rig(order);
            ASSERT_TRUE(rig.ok);
            clip_on_composite(rig, 2, false, gain, 1);
            const int N = rig.N;
            // The composite of the output's clamp: four sub-samples a position at a quarter of
            // the level, so its limit is half the drive level (the bound curve is 1).
            const float m = 0.5f * kClip * gain;
            for (int frame = 0; frame < 3; ++frame) {
                rig.Load(false, 17, frame * 256);
                const FramePeaks p = run_frame_peaks(rig, kEnd);
                EXPECT_GT(p.in, 1.7f * kClip);
                float clamped = 0.0f;
                for (int i = 0; i < 4 * N; ++i) clamped = std::max(clamped, std::fabs(rig.model->seen[i]));
                EXPECT_LE(clamped, m * 1.0001f) << frame;
                EXPECT_GT(clamped, 0.999f * m) << frame;  // the output's clamp bound
                EXPECT_LE(p.out, kClip * gain * kOver) << frame;
                EXPECT_GT(p.out, 0.8f * kClip * gain) << frame;
            }
        }
    }
}

// The frame limit curve is the frame curve with its ends drawn towards the middle of the frame:
// held for H samples, a raised-cosine fade over the seam of L, mirrored at the end.
TEST(Clip2ChRunFrame, LimitCurveJoinsTheHalvesOverTheSeam) {
    struct Row {
        int order;
        bool wide;
        int L, H;
    };
    const Row rows[] = {{8, false, 16, 4}, {10, false, 24, 6}, {11, false, 32, 8}, {8, true, 32, 16}, {12, true, 64, 32}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "order " << row.order << (row.wide ? " long seam" : ""));
        StereoRunRig rig(row.order);
        ASSERT_TRUE(rig.ok);
        rig.e->frame_settings.recombine = 0;
        rig.e->frame_settings.iterations = 1;
        rig.e->frame_settings.long_seam = row.wide;
        rig.Load(false, 13);
        rig.e->Run(rig.pair);
        const int N = rig.N, h = N / 2;
        const float* r = rig.e->frame_curve;
        const float* c = rig.e->limit_curve;
        for (int i = 0; i < N; ++i)
            ASSERT_FLOAT_EQ(r[i], 0.5f * (rig.c0.ch->bass_threshold[i] + rig.c1.ch->bass_threshold[i])) << i;
        for (int i = 0; i <= row.H; ++i) {
            EXPECT_FLOAT_EQ(c[i], r[h + i]) << i;
            EXPECT_FLOAT_EQ(c[N - 1 - i], r[h - 1 - i]) << i;
        }
        // The fade runs from H to L: halfway (cos of pi/2) both halves weigh 1/2.
        const int mid = row.H + (row.L - row.H) / 2;
        EXPECT_NEAR(c[mid], 0.5f * (r[mid] + r[h + mid]), 1e-6f);
        EXPECT_NEAR(c[N - 1 - mid], 0.5f * (r[N - 1 - mid] + r[h - 1 - mid]), 1e-6f);
        for (int i = row.L; i < N - row.L; ++i) ASSERT_EQ(c[i], r[i]) << i;
    }
}

// Every buffer of the step exists before the first frame: frames take no aligned allocation and
// leave the heap as they found it.
TEST(Clip2ChRunFrame, FramesAllocateNothing) {
    StereoRunRig rig(9);
    ASSERT_TRUE(rig.ok);
    auto& s = rig.e->frame_settings;
    s.dry_difference = 1;
    s.curve_band = 1;
    s.adaptive_drive = 1;
    s.extra_passes = 1;
    s.resynthesis = 3;
    s.pre_pass = s.post_pass = 1;
    rig.Load(false, 31);
    rig.e->Run(rig.pair);  // warm-up: the seam table and the transforms' caches
    struct Probe {
        int count = 0;
        static bool Ask(size_t, void* self) {
            ++static_cast<Probe*>(self)->count;
            return false;
        }
    } probe;
    rig.Load(false, 31, 512);
    set_aligned_alloc_probe(&Probe::Ask, &probe);
    const struct mallinfo2 before = mallinfo2();
    for (int frame = 0; frame < 3; ++frame) rig.e->Run(rig.pair);
    const struct mallinfo2 after = mallinfo2();
    set_aligned_alloc_probe(nullptr, nullptr);
    EXPECT_EQ(probe.count, 0);
    EXPECT_EQ(after.uordblks, before.uordblks);
    EXPECT_EQ(after.hblkhd, before.hblkhd);
}

// Band extraction: a linear rise over a .. b, the band kept to c, a linear fall to d, zero
// elsewhere and at the Nyquist bin.
TEST(Clip2ChRunFrame, ExtractBandWeightsTheBins) {
    StereoRunRig rig(8);  // bin(f) = f 256 / 48000
    ASSERT_TRUE(rig.ok);
    const int N = rig.N;
    struct Row {
        float a, b, c, d;
        std::vector<std::pair<int, float>> gains;
    };
    const Row rows[] = {
        {5000, 6000, -1, -1, {{0, 0}, {25, 0}, {26, 0}, {29, 3.0f / 7}, {32, 1}, {127, 1}, {128, 0}}},
        {1000, 1000, 3000, 4500, {{4, 0}, {5, 1}, {15, 1}, {16, 1}, {20, 1 - 4.0f / 9}, {23, 1 - 7.0f / 9}, {24, 0}, {60, 0}}},
    };
    std::vector<float> flat[2], out[2];
    float* in[2];
    float* dst[2];
    for (int c = 0; c < 2; ++c) {
        flat[c].assign(N + 8, 0.0f);
        for (int k = 0; k <= N / 2; ++k) flat[c][2 * k] = 1000.0f * float(c + 1);
        out[c].assign(N + 8, 0.0f);
        in[c] = flat[c].data();
        dst[c] = out[c].data();
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << " " << r.b << " " << r.c << " " << r.d);
        rig.e->ExtractBand(in, dst, r.a, r.b, r.c, r.d);
        for (int c = 0; c < 2; ++c) {
            std::vector<float> bins(N + 8);
            fft_forward(fft_specs[7], dst[c], bins.data(), nullptr);
            for (auto [k, g] : r.gains) EXPECT_NEAR(bins[2 * k], g * 1000.0f * float(c + 1), 0.05f) << c << " bin " << k;
        }
    }
}

}  // namespace


// ---- The smoothing (BassEnvelopeStep) ----

// One channel's smoothing on a frame of 4,096 at 48 kHz (bin 8 = 93.75 Hz, bin 32 = 375 Hz):
// the channel's clipped bands M, B and C as the band split leaves them (three tones), the frame
// signal s (the output transform's frame), the bass estimate, the high band (aux_b), its
// reference (aux_a) and the bass correction W3 set by the test.
struct SmoothingRig : StereoRunRig {
    static constexpr int kChannel = 1;
    std::vector<float> s, bass, aux_a, aux_b, bands;
    SmoothingRig() : StereoRunRig(12), s(N + 8), bass(N + 8), aux_a(N + 8), aux_b(N + 8), bands(N + 8) {
        Load(false, 5);
        std::fill(e->work_pairs[2][kChannel], e->work_pairs[2][kChannel] + N, 0.0f);
        float* M = e->main_pair[kChannel];
        float* B = e->band_b[kChannel];
        float* C = e->band_c[kChannel];
        for (int i = 0; i < N; ++i) {
            M[i] = Tone(i, 5, 3000.0f, N);
            B[i] = Tone(i, 20, 2000.0f, N);
            C[i] = Tone(i, 60, 1500.0f, N);
            bands[size_t(i)] = M[i] + B[i] + C[i];
        }
    }
    static float Tone(int i, int bin, float a, int N) { return a * float(std::sin(2.0 * M_PI * bin * i / N)); }
    void Run(int count = 0) {
        e->BassEnvelopeStep(e->channel_bins[kChannel], kChannel, s.data(), bass.data(), count, aux_a.data(),
                            aux_b.data());
    }
    // What the rebuilt frame signal holds beyond the channel's bands.
    float Added(int i) const { return s[size_t(i)] - bands[size_t(i)]; }
};

// The frame signal is rebuilt from the channel's bands, the high band and the bass estimate:
// band-limited below the start frequency .. 200 Hz, scaled by the strength, cored by the
// threshold. What the frame signal held before (the output transform's frame) does not enter.
TEST(Clip2ChSmoothing, BassEstimateIsLimitedScaledAndCoredBeforeItJoinsTheFrame) {
    struct Row {
        const char* name;
        float strength, threshold;  // threshold in units of the clip level
        float kept;                 // the share of the 93.75 Hz tone that joins the frame
    };
    const Row rows[] = {{"plain", 1.0f, 0.0f, 1.0f},
                        {"half strength", 0.5f, 0.0f, 0.5f},
                        {"threshold above the bass", 1.0f, 0.5f, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmoothingRig rig;
        ASSERT_TRUE(rig.ok);
        Clip1Ch& ch = *rig.c1.ch;
        ch.imd_legacy = false;
        ch.imd_start_freq = 150.0f;
        ch.imd_strength = row.strength;
        ch.imd_threshold = row.threshold;
        const int N = rig.N;
        for (int i = 0; i < N; ++i) {
            rig.s[size_t(i)] = SmoothingRig::Tone(i, 160, 9000.0f, N);
            rig.bass[size_t(i)] = SmoothingRig::Tone(i, 8, 8000.0f, N) + SmoothingRig::Tone(i, 32, 6000.0f, N);
            rig.aux_b[size_t(i)] = SmoothingRig::Tone(i, 300, 700.0f, N);
        }
        rig.Run();
        double low = 0.0, high = 0.0;
        for (int i = 0; i < N; ++i) {
            const float a = rig.Added(i) - rig.aux_b[size_t(i)];
            low += a * std::sin(2.0 * M_PI * 8 * i / N) * 2.0 / N;
            high += a * std::sin(2.0 * M_PI * 32 * i / N) * 2.0 / N;
        }
        EXPECT_NEAR(low, 8000.0 * row.kept, 8.0);
        EXPECT_NEAR(high, 0.0, 8.0);  // 375 Hz lies above the band
        double frame_tone = 0.0;  // the 1,875 Hz tone the frame signal held
        for (int i = 0; i < N; ++i) frame_tone += rig.Added(i) * std::sin(2.0 * M_PI * 160 * i / N) * 2.0 / N;
        EXPECT_NEAR(frame_tone, 0.0, 8.0);
    }
}

// The legacy estimate against the frame's own low band: a bass far louder than the frame below
// 250 Hz is pulled down to at most 0.1 (1 + 1) / L of itself (L the ratio of their levels), a bass
// far quieter is kept as it is. A frame silent below 250 Hz (ratio 0 below: no level to compare
// with) drops any bass estimate instead of scaling it by an infinite ratio.
TEST(Clip2ChSmoothing, LegacyEstimateFollowsTheFramesLowBand) {
    for (float ratio : {20.0f, 0.01f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "bass / frame " << ratio);
        SmoothingRig rig;
        ASSERT_TRUE(rig.ok);
        rig.c1.ch->imd_legacy = true;
        const int N = rig.N;
        for (int i = 0; i < N; ++i) {
            rig.s[size_t(i)] = ratio > 0.0f ? SmoothingRig::Tone(i, 8, 1000.0f, N) : 0.0f;
            rig.bass[size_t(i)] = SmoothingRig::Tone(i, 8, ratio > 0.0f ? 1000.0f * ratio : 5000.0f, N);
        }
        const std::vector<float> bass = rig.bass;
        rig.Run();
        float peak = 0.0f, in_peak = 0.0f, worst = 0.0f;
        for (int i = 0; i < N; ++i) {
            // The frame signal is rebuilt from the bands, the bass and the (silent) high band.
            peak = std::max(peak, std::fabs(rig.Added(i)));
            in_peak = std::max(in_peak, std::fabs(bass[size_t(i)]));
            worst = std::max(worst, std::fabs(rig.Added(i) - bass[size_t(i)]));
        }
        ASSERT_TRUE(std::isfinite(peak));
        if (ratio == 0.0f) {
            EXPECT_LE(peak, 0.01f);
        } else if (ratio > 1.0f) {
            EXPECT_LE(peak, in_peak * 0.2f / ratio * 1.01f);
            EXPECT_GT(peak, 0.0f);
        } else {
            EXPECT_LE(worst, 0.01f);
        }
    }
}

// The high band that joins the frame: aux_b, or band D with a re-synthesis mode; the bass
// correction W3 enters within the carry limit (5 %) of the bands' sum.
TEST(Clip2ChSmoothing, FrameTakesTheHighBandAndTheCorrectionWithinTheCarryLimit) {
    for (int mode : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "resynthesis " << mode);
        SmoothingRig rig;
        ASSERT_TRUE(rig.ok);
        rig.e->frame_settings.resynthesis = mode;
        const int N = rig.N;
        float* D = rig.e->band_d[SmoothingRig::kChannel];
        float* W3 = rig.e->work_pairs[2][SmoothingRig::kChannel];
        for (int i = 0; i < N; ++i) {
            rig.s[size_t(i)] = 1000.0f + SmoothingRig::Tone(i, 40, 400.0f, N);
            rig.aux_b[size_t(i)] = SmoothingRig::Tone(i, 500, 300.0f, N);
            D[i] = SmoothingRig::Tone(i, 700, 200.0f, N);
            W3[i] = i % 2 ? 10000.0f : -10.0f;
        }
        const std::vector<float> high(mode ? D : rig.aux_b.data(), (mode ? D : rig.aux_b.data()) + N);
        rig.Run();
        for (int i = 0; i < N; ++i) {
            const float limit = std::fabs(rig.bands[size_t(i)]) * rig.c1.ch->carry_limit;
            const float correction = std::clamp(W3[i], -limit, limit);
            ASSERT_NEAR(rig.Added(i), high[size_t(i)] + correction, 0.05f) << i;
        }
        // The channel keeps its own band and correction arrays for its next frame.
        const Clip1Ch& ch = *rig.c1.ch;
        EXPECT_EQ(ch.band_full, ch.work_a);
        EXPECT_EQ(ch.band_low, ch.work_b);
        EXPECT_EQ(ch.band_mid, ch.work_s);
        EXPECT_NE(ch.imd_correction, W3);
    }
}

// With a smoothing count the high band first goes through the block envelope: it only ever
// comes back smaller, and a high band far above its reference is held down.
TEST(Clip2ChSmoothing, EnvelopeHoldsTheHighBandWithACount) {
    SmoothingRig rig;
    ASSERT_TRUE(rig.ok);
    const int N = rig.N;
    for (int i = 0; i < N; ++i) {
        rig.aux_b[size_t(i)] = SmoothingRig::Tone(i, 400, 20000.0f, N);
        rig.aux_a[size_t(i)] = SmoothingRig::Tone(i, 400, 200.0f, N);
    }
    const std::vector<float> high = rig.aux_b;
    rig.Run(2);
    float held = 0.0f;
    for (int i = 0; i < N; ++i) {
        ASSERT_LE(std::fabs(rig.Added(i)), std::fabs(high[size_t(i)]) + 0.05f) << i;
        held = std::max(held, std::fabs(high[size_t(i)]) - std::fabs(rig.Added(i)));
    }
    EXPECT_GT(held, 1000.0f);
}
