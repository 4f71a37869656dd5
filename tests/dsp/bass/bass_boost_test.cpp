// The bass boost at 48 kHz over frame orders 9 to 12 (below 10 the low-latency path with its
// extended frame, from 10 the main path): pass-through at strength 0, the saturation's clamp,
// the untouched upper band, the harmonics alone, the harmonics filter's limits and drive 0, the
// held meters, and the frame left alone without a scratch buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/bass/bass_boost.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kRate = 48000.0f;

// Amplitude of one frequency over n samples of one channel of an interleaved frame, by
// correlation with a Hann window (which hides the frame edges).
double amplitude(const std::vector<float>& x, int n, int ch, double hz) {
    double s = 0.0, c = 0.0, w = 0.0;
    for (int i = 0; i < n; ++i) {
        const double h = 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / n);
        const double v = x[2 * size_t(i) + size_t(ch)];
        s += h * v * std::sin(kTwoPi * hz * i / kRate);
        c += h * v * std::cos(kTwoPi * hz * i / kRate);
        w += h;
    }
    return 2.0 * std::sqrt(s * s + c * c) / w;
}

class BassBoostOrders : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        init_fft_specs();
        order = GetParam();
        n = 1 << order;
        context.scratchPool = pool.get();
        context.frameSize = n;
        context.overlap = n / 2;
        context.tail = n / 2;
        context.fftOrder = order;
        context.sampleRate = kRate;
        context.chainWindows = windows;
        context.SetFrame(false);
        record.fft_work = fft_work.data();
        block.reset(new BassBoost(&settings));
        settings.strength = 1.0f;
        settings.drive = 0.5f;
    }
    void TearDown() override {
        block.reset();
        free_chain_windows(windows);
        release_fft_specs();
    }
    // Left: a at f1 plus t at ft; right: b at f2 plus t at ft; as the chain hands a frame over
    // (times the frame window). Room for the extended frame of the low-latency path.
    std::vector<float> Frame(double a, double f1, double b, double f2, double t = 0.0, double ft = 1000.0) {
        std::vector<float> x(4 * size_t(n) + 4, 0.0f);
        for (int i = 0; i < n; ++i) {
            const double s = i / double(kRate);
            x[2 * size_t(i)] = float((a * std::sin(kTwoPi * f1 * s) + t * std::sin(kTwoPi * ft * s + 0.4)) *
                                     windows->window_pairs[2 * i]);
            x[2 * size_t(i) + 1] = float((b * std::sin(kTwoPi * f2 * s + 0.5) + t * std::sin(kTwoPi * ft * s)) *
                                         windows->window_pairs[2 * i + 1]);
        }
        return x;
    }
    std::vector<float> Run(std::vector<float> x) {
        block->Process(&record, &context, x.data());
        return x;
    }
    int order = 12, n = 4096;
    testsupport::TempDir dir;  // the assertion log of an exhausted pool goes here
    testsupport::ScopedChdir cd{dir.path()};
    BassBoostSettings settings;
    std::unique_ptr<BassBoost> block;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    std::vector<float> fft_work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
};

TEST_P(BassBoostOrders, StrengthZeroPassesTheFrameAndTheMetersRun) {
    settings.drive = 0.7f;  // g = 1.4, k = 1 / 1.4
    for (auto set : {+[](BassBoostSettings& s) { s.strength = 0.0f; }, +[](BassBoostSettings& s) {
             s.strength = 2.0f;
             s.quick_amount = 0.0f;
         }}) {
        set(settings);
        block->Reset();
        const std::vector<float> in = Frame(12000.0, 60.0, 9000.0, 80.0, 3000.0);
        const std::vector<float> out = Run(in);
        for (int i = 0; i < 2 * n; ++i)
            ASSERT_NEAR(out[size_t(i)], in[size_t(i)], 2e-6 * std::fabs(in[size_t(i)]) + 1e-3) << i;
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(block->meters_fresh[c].load(), 1);
            EXPECT_GT(block->meters[c][0].load(), 0.01f);
            // P = 0: the output estimate is the input's.
            EXPECT_FLOAT_EQ(block->meters[c][1].load(), block->meters[c][0].load());
        }
    }
}

// Driven far beyond the clip level, the bass comes out of the saturation at exactly +-l (times
// the lifted window on the main path), never beyond: plateaus, not a folded sine.
TEST_P(BassBoostOrders, DrivenBassStaysWithinTheClipLevel) {
    settings.difference = 1;
    block->SetMode(1);
    settings.drive = 2.0f;  // g = 4, k = 0.25
    settings.preserve_louder_peaks = 0;
    settings.harmonics_start = settings.harmonics_end = 30000.0f;  // harmonics unfiltered
    block->clip_level = 3000.0f;
    const std::vector<float> out = Run(Frame(20000.0, 50.0, 20000.0, 70.0));
    const float bound = 0.25f * 3000.0f;
    const float* c = windows->soft_pairs;
    int plateau = 0;
    for (int i = 0; i < 2 * n; ++i) {
        // The filter's cleared Nyquist bin moves the samples a little.
        ASSERT_LE(std::fabs(out[size_t(i)]), bound * 1.01f) << i;
        const float level = bound * c[i];
        if (std::fabs(std::fabs(out[size_t(i)]) - level) < 0.01f * bound) ++plateau;
    }
    EXPECT_GT(plateau, n / 2);
}

TEST_P(BassBoostOrders, ContentAboveTheHarmonicsIsUnchanged) {
    settings.strength = 1.5f;
    block->clip_level = 8000.0f;
    const std::vector<float> in = Frame(16000.0, 60.0, 12000.0, 45.0, 6000.0, 1000.0);
    const std::vector<float> out = Run(in);
    for (int ch = 0; ch < 2; ++ch) {
        for (double hz : {400.0, 1000.0, 5000.0}) {
            if (hz == 1000.0) {
                const double a = amplitude(in, n, ch, hz), b = amplitude(out, n, ch, hz);
                EXPECT_LT(std::fabs(20.0 * std::log10(b / a)), 0.1) << ch << " " << hz;
            } else {
                // No tone there: the output adds nothing either (against the 1 kHz tone's level).
                EXPECT_LT(amplitude(out, n, ch, hz), 0.012 * 6000.0) << ch << " " << hz;
            }
        }
        // The bass itself was changed.
        EXPECT_GT(std::fabs(amplitude(out, n, ch, ch ? 45.0 : 60.0) - amplitude(in, n, ch, ch ? 45.0 : 60.0)), 100.0);
    }
}

TEST_P(BassBoostOrders, DifferenceInChainModeGivesTheHarmonicsAlone) {
    block->clip_level = 1000.0f;
    settings.preserve_louder_peaks = 0;  // the isolated bass goes into the saturation unclipped
    const std::vector<float> in = Frame(16000.0, 60.0, 16000.0, 60.0, 6000.0, 1000.0);
    settings.difference = 1;
    // Without the chain's Hear flag the difference setting changes nothing.
    block->SetMode(0);
    const std::vector<float> normal = Run(in);
    settings.difference = 0;
    const std::vector<float> plain = Run(in);
    for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(normal[size_t(i)], plain[size_t(i)]) << i;
    settings.difference = 1;
    block->SetMode(1);
    const std::vector<float> alone = Run(in);
    for (int ch = 0; ch < 2; ++ch) {
        // The tone (6,000 under the frame window) is there in the normal output, gone alone.
        EXPECT_GT(amplitude(normal, n, ch, 1000.0), 3000.0);
        EXPECT_LT(amplitude(alone, n, ch, 1000.0), 20.0);
        // The saturated bass and (where the frame is long enough to tell 180 Hz from 60 Hz) its
        // third harmonic are there.
        const double fundamental = amplitude(alone, n, ch, 60.0);
        EXPECT_GT(fundamental, 200.0);
        if (order >= 11) {
            EXPECT_GT(amplitude(alone, n, ch, 180.0), 0.05 * fundamental);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, BassBoostOrders, ::testing::Values(9, 10, 11, 12),
                         [](const ::testing::TestParamInfo<int>& p) { return "order" + std::to_string(p.param); });

class BassBoostBlock : public BassBoostOrders {};

// The harmonics filter starts no lower than the input filter ends and is at least 50 Hz wide.
TEST_P(BassBoostBlock, HarmonicsFilterLimits) {
    struct Case {
        float input_end, start, end, want_start, want_end;
    };
    for (const Case& k : {Case{120, 80, 100, 120, 170}, Case{120, 200, 220, 200, 250}, Case{120, 150, 400, 150, 400},
                          Case{90, 90, 90, 90, 140}}) {
        settings.input_end = k.input_end;
        settings.harmonics_start = k.start;
        settings.harmonics_end = k.end;
        Run(Frame(1000.0, 60.0, 1000.0, 60.0));
        EXPECT_EQ(block->harmonics_filter->settings->lowpass_start, k.want_start);
        EXPECT_EQ(block->harmonics_filter->settings->lowpass_end, k.want_end);
        EXPECT_EQ(block->input_filter->settings->lowpass_end, k.input_end);
    }
}

TEST_P(BassBoostBlock, DriveZeroIsDriveOneHundredth) {
    block->clip_level = 5000.0f;
    const std::vector<float> in = Frame(12000.0, 60.0, 9000.0, 80.0, 3000.0);
    settings.drive = 0.01f;
    const std::vector<float> a = Run(in);
    settings.drive = 0.0f;
    const std::vector<float> b = Run(in);
    for (int i = 0; i < 2 * n; ++i) {
        ASSERT_TRUE(std::isfinite(b[size_t(i)]));
        ASSERT_EQ(a[size_t(i)], b[size_t(i)]) << i;
    }
}

// The held meters keep maxima until the meter step starts a new hold; the peaks since the reset
// stay.
TEST_P(BassBoostBlock, HeldMetersRestartOnRequest) {
    block->clip_level = 32768.0f;
    Run(Frame(16000.0, 60.0, 8000.0, 60.0));
    const float loud = block->meters[0][0].load();
    EXPECT_GT(loud, 0.01f);
    Run(Frame(2000.0, 60.0, 1000.0, 60.0));
    EXPECT_EQ(block->meters[0][0].load(), loud);
    // A new hold: the same bass at half the level gives half the estimate.
    block->hold_start.store(1);
    Run(Frame(8000.0, 60.0, 4000.0, 60.0));
    EXPECT_NEAR(block->meters[0][0].load(), loud / 2.0f, loud * 0.005f);
    EXPECT_EQ(block->bass_in_peak[0].load(), loud);
    EXPECT_EQ(block->hold_start.load(), 0);
    block->Reset();
    EXPECT_EQ(block->bass_in_peak[0].load(), 0.0f);
    EXPECT_EQ(block->meters_fresh[0].load(), 0);
    EXPECT_EQ(block->clip_level, 32768.0f);
}

TEST_P(BassBoostBlock, NoScratchBufferLeavesTheFrame) {
    std::vector<float*> held;
    while (float* b = claim_ss(pool.get())) held.push_back(b);
    const std::vector<float> in = Frame(12000.0, 60.0, 9000.0, 80.0, 3000.0);
    const std::vector<float> out = Run(in);
    for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(out[size_t(i)], in[size_t(i)]);
    EXPECT_EQ(block->meters_fresh[0].load(), 0);
    for (float* b : held) release_ss(pool.get(), b);
    Run(in);
    EXPECT_EQ(block->meters_fresh[0].load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, BassBoostBlock, ::testing::Values(9, 12),
                         [](const ::testing::TestParamInfo<int>& p) { return "order" + std::to_string(p.param); });

}  // namespace
