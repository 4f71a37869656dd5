// Compressor2 block step and the gain curve smoothing: mid/side round trip, step and channel
// order over calls, the pool after every call, the side level's share of the mid level, the
// moving average and the look-ahead minimum against numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "support/test_support.h"

namespace {

constexpr int kRow = Compressor2::kRow;
using Step = Compressor2::Step;

using testsupport::python_numbers;

class ProcessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        settings->band = band.get();
        band->DetectionType = 5;
        band->ratio = 4.0f;
        // A threshold above every level, unit output level, no limiter: the stage passes its
        // input unchanged (gain 1.0 exactly).
        band->threshold = 1e9f;
        band->amplification_out = 1.0f;
        band->clip = 2050000.0f;
        settings->ApplyPreset();
        comp.reset(new Compressor2(settings.get(), 0, 128));
        context.frameSize = 4096;
        context.overlap = 2048;
        context.fftOrder = 12;
        context.sampleRate = 48000.0f;
        context.scratchPool = pool.get();
        channels.assign(2 * kRow, 0.0f);
        std::mt19937 g(7);
        std::uniform_real_distribution<float> d(-20000.0f, 20000.0f);
        for (float& v : channels) v = d(g);
        input = channels;
    }
    void Run(int count = 2) { comp->Process(&record, &context, channels.data(), count, &order); }
    int InUse() const {
        int n = 0;
        for (int i = 0; i < kScratchBufferCount; ++i) n += pool->in_use[i];
        return n;
    }
    // The calls of the last block as (step, channel) pairs.
    std::vector<std::pair<Step, int>> Calls() const {
        std::vector<std::pair<Step, int>> v;
        for (int i = 0; i < std::min(comp->stepLogCount, Compressor2::kStepLog); ++i)
            v.emplace_back(comp->stepLog[i].step, comp->stepLog[i].channel);
        return v;
    }

    std::unique_ptr<BandRecord> band{new BandRecord()};
    std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Compressor2> comp;
    ChainContext context;
    ScratchRecord record;
    std::vector<float> channels, input;
    uint8_t order = 0;
};

TEST_F(ProcessFixture, MidSideRoundTripReturnsTheInput) {
    settings->switch4 = 1;  // mid/side
    settings->speedupValues[1] = 1.0f;  // side gain
    for (float scale : {1.0f, 0.005f, 0.0f, -2.0f}) {
        settings->speedupValues[2] = scale;
        settings->matrix_threshold_relative = 1.0f;
        channels = input;
        Run();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i) {
                const float x = input[size_t(c * kRow + i)];
                ASSERT_NEAR(channels[size_t(c * kRow + i)], x, 2e-6f * 40000.0f) << scale << " " << c << " " << i;
            }
        EXPECT_EQ(InUse(), 0);
    }
    // The rows hold mid and side while the steps run: the band loop input saw them.
    settings->speedupValues[2] = 1.0f;
    settings->speedupValues[0] = 0.0f;  // no side-from-mid mix
    channels = input;
    comp->Process(&record, &context, channels.data(), 2, &order);
    // Past the frame the rows are untouched.
    for (int i = 4096; i < kRow; ++i) ASSERT_EQ(channels[size_t(kRow + i)], input[size_t(kRow + i)]);
}

TEST_F(ProcessFixture, OneChannelNeverUsesMidSide) {
    settings->switch4 = 1;
    settings->speedupValues[1] = 3.0f;
    Run(1);
    for (size_t i = 0; i < channels.size(); ++i) ASSERT_EQ(channels[i], input[i]) << i;
    for (const auto& [step, channel] : Calls()) EXPECT_LE(channel, 0);
}

TEST_F(ProcessFixture, StepsAndChannelOrdersAlternateBetweenCalls) {
    auto expected = [](bool firstFromLast, bool binAnalysis) {
        const int a = firstFromLast ? 1 : 0, b = 1 - a;
        // The band walks of both channels, then the smoothing of each, in the other order.
        std::vector<std::pair<Step, int>> v = {{Step::kSynthesize, a},  {Step::kSynthesize, b},
                                               {Step::kRunBands, b},    {Step::kRunBands, a},
                                               {Step::kChannelStep, b}, {Step::kChannelStep, a},
                                               {Step::kLevelStep, -1}};
        if (binAnalysis) {
            v.push_back({Step::kAnalyzeBins, a});
            v.push_back({Step::kAnalyzeBins, b});
        }
        v.push_back({Step::kReleaseScratch, -1});
        return v;
    };
    // Analysis of the bins on: the order byte ends each call flipped, so the calls alternate.
    settings->variant4 = 0;
    order = 0;
    Run();
    EXPECT_EQ(Calls(), expected(false, true));
    EXPECT_EQ(order, 1);
    Run();
    EXPECT_EQ(Calls(), expected(true, true));
    EXPECT_EQ(order, 0);
    EXPECT_EQ(InUse(), 0);

    // Skipped: the byte ends as it was.
    settings->variant4 = 1;
    Run();
    EXPECT_EQ(Calls(), expected(false, false));
    EXPECT_EQ(order, 0);

    // Second level flag and fold: the extra channel step, the second level step and the folds.
    settings->variant4 = 0;
    settings->variant1 = 1;
    settings->foldPreference = 1;
    Run();
    const auto calls = Calls();
    const std::vector<std::pair<Step, int>> withSecond = {
        {Step::kSynthesize, 0},   {Step::kSynthesize, 1},   {Step::kRunBands, 1},     {Step::kRunBands, 0},
        {Step::kChannelStep, 1},  {Step::kApplyChannel, 1}, {Step::kChannelStep, 0},  {Step::kApplyChannel, 0},
        {Step::kLevelStep, -1},   {Step::kFoldBins, -1}, {Step::kFoldBins, -1}, {Step::kLevelStep, -1},
        {Step::kFoldBins, -1}, {Step::kFoldBins, -1}, {Step::kAnalyzeBins, 0}, {Step::kAnalyzeBins, 1},
        {Step::kReleaseScratch, -1}};
    EXPECT_EQ(calls, withSecond);
    EXPECT_EQ(comp->stepLog[5].a, 1);  // ApplyChannel mode 1
    EXPECT_EQ(comp->stepLog[8].rows, comp->bandGainRow[0]);
    EXPECT_EQ(comp->stepLog[8].a, 2);  // channel count
    EXPECT_EQ(comp->stepLog[8].b, 2);  // top-band link 1, full resolution 0
    EXPECT_EQ(comp->stepLog[11].b, 0);
    EXPECT_EQ(comp->stepLog[9].a, 4096);
    EXPECT_EQ(InUse(), 0);
}

TEST_F(ProcessFixture, AFailedClaimPassesTheFrameAndKeepsThePoolBalanced) {
    settings->switch4 = 1;
    settings->speedupValues[1] = 2.0f;
    for (int left : {4, 12, 15}) {  // Analyze fails; Process's seven fail; the last one fails
        std::vector<float*> held;
        for (int i = 0; i < kScratchBufferCount - left; ++i) held.push_back(claim_ss(pool.get()));
        channels = input;
        Run();
        for (size_t i = 0; i < channels.size(); ++i) ASSERT_EQ(channels[i], input[i]) << left << " " << i;
        EXPECT_EQ(InUse(), kScratchBufferCount - left) << left;
        for (float* b : held) release_ss(pool.get(), b);
        EXPECT_EQ(InUse(), 0);
    }
    // No pool at all.
    context.scratchPool = nullptr;
    channels = input;
    Run();
    for (size_t i = 0; i < channels.size(); ++i) ASSERT_EQ(channels[i], input[i]);
}

TEST_F(ProcessFixture, SideLevelTakesAShareOfTheMidLevel) {
    settings->switch4 = 1;
    settings->speedupValues[0] = 0.25f;  // side-from-mid mix g
    settings->speedupValues[1] = 2.0f;   // side gain
    settings->speedupValues[2] = 0.5f;   // scale product 0.5: s = 2 / 0.5 = 4
    context.overlap = 0;                 // the level row is the rectified signal
    for (int fold : {0, 1}) {
        settings->foldPreference = uint8_t(fold);
        pool->Reset();
        channels = input;
        Run();
        // A fresh pool hands out buffers in order: the level rows are buffer 6 (no limiter
        // writes them after the band walk).
        const float* levels = pool->Buffer(6);
        const int group = fold ? 16 : 1;
        for (int j = 0; j < 4096 / group; ++j) {
            double m2 = 0.0, s2 = 0.0;
            for (int t = 0; t < group; ++t) {
                const double l = input[size_t(j * group + t)], r = input[size_t(kRow + j * group + t)];
                const double mid = (l + r) * 0.5, side = (l - r) * 0.5 * 4.0;
                m2 += mid * mid;
                s2 += side * side;
            }
            const double mid = std::sqrt(m2 / group), side = std::sqrt(s2 / group);
            ASSERT_NEAR(levels[j], mid, 1e-3 * (mid + 1.0)) << fold << " " << j;
            ASSERT_NEAR(levels[kRow + j], side * 0.75 + mid * 4.0 * 0.25, 1e-3 * (side + mid + 1.0)) << fold << " " << j;
        }
    }
}

// The band loops of both channels are walked side by side: each channel's gains and output are
// the bits it gets beside a copy of itself, block after block, for the loop's forms (peak, RMS,
// the symmetrical table law; release and attack speed limits on and off). A lane that read or
// wrote the other channel's rows or records, or a channel's walk that needed the other's
// smoothing first, would show as a difference.
TEST_F(ProcessFixture, EachChannelsGainsAreTheBitsItGetsBesideACopyOfItself) {
    struct Case {
        int detection;
        float releaseSpeed, attackSpeed, threshold;
    };
    const Case cases[] = {{0, 50.0f, 50.0f, 3276.8f}, {5, 20.0f, 50.0f, 3276.8f}, {9, 20.0f, 20.0f, 30.0f}, {9, 50.0f, 20.0f, 300.0f}};
    std::vector<float> x(2 * kRow, 0.0f);
    for (int i = 0; i < 4096; ++i) {
        x[size_t(i)] = 12000.0f * std::sin(0.13f * float(i)) * (1.0f + 0.5f * std::sin(0.001f * float(i)));
        x[size_t(kRow + i)] = 0.05f * input[size_t(i)] * (i < 2048 ? 1.0f : 9.0f);
    }
    for (const Case& c : cases) {
        // Three stages fed alike: the pair, the left twice and the right twice.
        struct Stage {
            std::unique_ptr<BandRecord> band{new BandRecord()};
            std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
            std::unique_ptr<ScratchPool> pool{new ScratchPool()};
            std::unique_ptr<Compressor2> comp;
            uint8_t order = 0;
        } stages[3];
        for (Stage& s : stages) {
            s.settings->band = s.band.get();
            s.settings->ApplyPreset();
            s.band->DetectionType = c.detection;
            s.band->threshold = c.threshold;
            s.band->ratio = 4.0f;
            s.band->amplification_out = 1.0f;
            s.band->clip = 2050000.0f;
            s.settings->releaseSpeedThreshold = c.releaseSpeed;
            s.settings->attackSpeedThreshold = c.attackSpeed;
            s.comp.reset(new Compressor2(s.settings.get(), 0, 128));
        }
        for (int block = 0; block < 6; ++block) {
            std::vector<float> rows[3] = {x, x, x};
            for (int i = 0; i < kRow; ++i) {
                rows[1][size_t(kRow + i)] = x[size_t(i)];
                rows[2][size_t(i)] = x[size_t(kRow + i)];
            }
            for (int k = 0; k < 3; ++k) {
                context.scratchPool = stages[k].pool.get();
                stages[k].comp->Process(&record, &context, rows[k].data(), 2, &stages[k].order);
            }
            for (int ch = 0; ch < 2; ++ch) {
                const int k = 1 + ch;  // the stage that ran this channel beside a copy of itself
                for (int i = 0; i < 4096; ++i) {
                    ASSERT_EQ(stages[0].comp->bandGainRow[ch][i], stages[k].comp->bandGainRow[ch][i])
                        << c.detection << " " << block << " " << ch << " " << i;
                    ASSERT_EQ(rows[0][size_t(ch * kRow + i)], rows[k][size_t(ch * kRow + i)])
                        << c.detection << " " << block << " " << ch << " " << i;
                }
            }
        }
        bool reduced = false;  // the case compresses: the gains it compares are not all 1.0
        for (int i = 0; i < 4096; ++i) reduced = reduced || stages[0].comp->bandGainRow[0][i] < 0.9f;
        EXPECT_TRUE(reduced) << c.detection << " " << c.threshold;
    }
}

class ChannelStepFixture : public ::testing::Test {
protected:
    void SetUp() override {
        comp.reset(new Compressor2(settings.get(), 0, 64));
        comp->SetFftOrder(12);
        comp->sample_rate = 48000.0f;
        source.assign(2 * kRow, 0.0f);
        std::mt19937 g(3);
        std::uniform_real_distribution<float> d(0.1f, 1.0f);
        for (float& v : source) v = d(g);
        comp->gainRows[0] = source.data();
    }
    std::string Numbers(const float* v, int n) {
        std::ostringstream s;
        s.precision(9);
        for (int i = 0; i < n; ++i) s << v[i] << (i + 1 < n ? "," : "");
        return s.str();
    }
    std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
    std::unique_ptr<Compressor2> comp;
    std::vector<float> source;
};

TEST_F(ChannelStepFixture, MovingAverageAndLookAheadMatchNumpy) {
    struct Case {
        float lookaheadMs, smoothingHz;
        int fold;
        int expectL, expectU;
    };
    // L = (int(48 x ms + 0.5) + 4) & ~7; u = (min(1024, int(24000 / Hz)) + 4) & ~7.
    const Case cases[] = {{5.0f, 200.0f, 0, 240, 120}, {1.0f, 50.0f, 0, 48, 480}, {0.07f, 1000.0f, 0, 0, 24},
                          {2.0f, 100.0f, 1, 6, 15},     {20.0f, 10.0f, 0, 960, 1024}};
    for (const Case& c : cases) {
        settings->lookahead = c.lookaheadMs;
        settings->lowpass_filter_start = c.smoothingHz;
        comp->settingsCopy = *settings;
        comp->decimated = uint8_t(c.fold);
        comp->decimationShift = c.fold ? 4 : 0;
        const int n = 4096 >> comp->decimationShift;
        for (int ch = 0; ch < 2; ++ch) {
            comp->stepLogCount = 0;
            comp->ChannelStep(ch);
            ASSERT_EQ(comp->stepLog[0].a, c.expectL) << c.lookaheadMs;
            ASSERT_EQ(comp->stepLog[0].b, c.expectU) << c.smoothingHz;
            std::ostringstream py;
            py << "import numpy as np\n"
               << "x = np.array([" << Numbers(source.data() + ch * kRow, n) << "], dtype=np.float64)\n"
               << "n, u, L = " << n << ", " << c.expectU << ", " << c.expectL << "\n"
               << "c = np.concatenate(([0.0], np.cumsum(x)))\n"
               << "i = np.arange(n); lo = np.maximum(0, i - u); hi = np.minimum(n - 1, i + u)\n"
               << "y = (c[hi + 1] - c[lo]) / (hi - lo + 1)\n"
               << "if L > 0:\n"
               << "    d = max(n - L, 0)\n"
               << "    for j in range(d): y[j] = min(y[j], y[j + L])\n"
               << "    last = y[n - 1]\n"
               << "    y[d:] = np.minimum(y[d:], last)\n"
               << "print(' '.join('%.9g' % v for v in y))\n";
            const std::vector<double> e = python_numbers(py.str());
            ASSERT_EQ(e.size(), size_t(n));
            const float* out = comp->bandGainRow[ch];
            for (int i = 0; i < n; ++i) ASSERT_NEAR(out[i], e[size_t(i)], 1e-5) << c.lookaheadMs << " " << ch << " " << i;
        }
    }
}

TEST_F(ChannelStepFixture, HalfWidthZeroCopiesAndTheAgcPairStopsTheLookAhead) {
    settings->lookahead = 0.07f;  // below 3.5 / 48000 s: no look-ahead
    settings->lowpass_filter_start = 24000.0f;  // u = (1 + 4) & ~7 = 0
    comp->settingsCopy = *settings;
    comp->ChannelStep(1);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(comp->bandGainRow[1][i], source[size_t(kRow + i)]);

    // Look-ahead pair: the first set and the second clear keeps the curve as smoothed.
    settings->lookahead = 5.0f;
    settings->variant2 = 1;
    settings->switch7 = 0;
    comp->settingsCopy = *settings;
    comp->ChannelStep(0);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(comp->bandGainRow[0][i], source[size_t(i)]);
    settings->switch7 = 1;
    comp->settingsCopy = *settings;
    comp->ChannelStep(0);
    int lowered = 0;
    for (int i = 0; i < 4096; ++i) lowered += comp->bandGainRow[0][i] < source[size_t(i)];
    EXPECT_GT(lowered, 1000);
}

TEST_F(ChannelStepFixture, ExtraPassRunsFirstForFlaggedChannels) {
    std::vector<float> extraSource(2 * kRow, 0.5f), extraDest(2 * kRow, -1.0f);
    comp->linkSourceRows = extraSource.data();
    comp->linkedGainRows = extraDest.data();
    settings->lowpass_filter_start = 24000.0f;
    comp->settingsCopy = *settings;
    comp->linkedInUse[1] = 1;
    comp->ChannelStep(0);
    EXPECT_EQ(extraDest[0], -1.0f);
    comp->ChannelStep(1);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(extraDest[size_t(kRow + i)], 0.5f);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(comp->bandGainRow[1][i], source[size_t(kRow + i)]);
}

}  // namespace
