// Compressor2 settings analysis: detector weighting, fold decision, caching, smoothing kernel,
// static curve, time factors, ramp and the scratch claims, against numpy where the Part's
// formulas give numbers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "support/test_support.h"

namespace {

using testsupport::python_numbers;

class AnalyzeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        settings->band = band.get();
        band->threshold = 8192.0f;
        band->ratio = 4.0f;
        band->downspeed = 10.0f;
        band->upspeed = 200.0f;
        band->clip = 2050000.0f;
        settings->ratio_max = 1.0f;
        settings->ratio_max_at = 12.0f;
        settings->limit_speed = 4.0f;
        comp.reset(new Compressor2(settings.get(), 0, 512));
        context.frameSize = 4096;
        context.overlap = 2048;
        context.fftOrder = 12;
        context.sampleRate = 40960.0f;  // 10 Hz per bin at N = 4096
        context.scratchPool = pool.get();
        window.assign(8192, 0.0f);
        outputWindow.assign(8192, 0.0f);
        for (int i = 0; i < 8192; ++i) {
            window[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / 4096.0));
            outputWindow[i] = float(i % 16) + 0.25f * float(i / 16);
        }
        windows.window = window.data();
        windows.output_window = outputWindow.data();
        context.chainWindows = &windows;
    }
    void Run() {
        comp->Analyze(&record, &context);
        comp->ReleaseScratch();
    }

    std::unique_ptr<BandRecord> band{new BandRecord()};
    std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Compressor2> comp;
    ChainContext context;
    ScratchRecord record;
    ChainWindows windows;
    std::vector<float> window, outputWindow;
};

TEST_F(AnalyzeFixture, WeightingFollowsTheBreakPoints) {
    Run();
    ASSERT_EQ(comp->weightBins, 2049);
    for (int k = 0; k < comp->weightBins; ++k) ASSERT_EQ(comp->frequencyWeights[k], 1.0f) << k;

    settings->weightLowFrequency = 1;
    settings->weightPresence = 1;
    Run();
    const std::vector<double> expect = python_numbers(R"(
import numpy as np
f = np.arange(2049) * 10.0
w = np.ones_like(f)
lx = [10, 20, 30, 40, 50, 60, 80, 100, 200]; ly = [0.225, 0.3, 0.4, 0.53, 0.631, 0.724, 0.794, 0.861, 0.966]
ls = [0.0075, 0.01, 0.013, 0.0101, 0.0093, 0.0035, 0.00335, 0.00105, 0.00034]
px = [500, 800, 1000, 1400, 2000, 3000]; py = [1.0, 1.04, 1.08, 1.26, 1.42, 1.53]
ps = [0.00013333333, 0.0002, 0.00045, 0.00023333334, 0.00011, 0.00002745]
for i, x in enumerate(f):
    if x < 10: w[i] = 0.175 + 0.005 * x
    elif x < 300:
        j = max(k for k in range(9) if lx[k] <= x); w[i] = ly[j] + ls[j] * (x - lx[j])
    elif x >= 5000: w[i] = 1.5849
    elif x >= 500:
        j = max(k for k in range(6) if px[k] <= x); w[i] = py[j] + ps[j] * (x - px[j])
print(' '.join('%.9g' % v for v in w))
)");
    ASSERT_EQ(expect.size(), 2049u);
    // Two float roundings of y + s (f - x) and the float constants (half an ulp each): 2e-7.
    for (int k = 0; k < 2049; ++k) ASSERT_NEAR(comp->frequencyWeights[k], expect[k], 1e-6 * expect[k]) << k;
    EXPECT_EQ(comp->frequencyWeights[30], 1.0f);   // 300 Hz
    EXPECT_EQ(comp->frequencyWeights[50], 1.0f);   // 500 Hz
    for (int k = 500; k < 2049; ++k) ASSERT_FLOAT_EQ(comp->frequencyWeights[k], 1.5849f);

    // The default byte stands for both switches while they are 0.
    std::vector<float> both(comp->frequencyWeights, comp->frequencyWeights + 2049);
    settings->weightLowFrequency = settings->weightPresence = 0;
    settings->weightDefault = 1;
    Run();
    for (int k = 0; k < 2049; ++k) ASSERT_EQ(comp->frequencyWeights[k], both[k]) << k;

    // The PEQ curve multiplies: a drawn curve of +6 dB everywhere.
    band->peq.bandTable.mode = 0;
    band->peq.table = nullptr;
    for (float& v : band->peq.values) v = 6.0f;
    ++band->peq.changeCounter;
    settings->weightPeq = 1;
    Run();
    // expf and powf (an ulp each, whichever variant libm picks), the rounded exponents and two
    // products: 5e-7.
    for (int k = 0; k < 2049; ++k)
        ASSERT_NEAR(comp->frequencyWeights[k], both[k] * std::pow(10.0f, 0.3f), 2e-6f * both[k]) << k;
}

TEST(Compressor2Fold, DecisionTable) {
    struct Row {
        uint8_t override, block0, block1, preference, laFirst, laSecond;
        int mode, count;
        bool fold;
    };
    const Row rows[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, true},  {1, 1, 0, 1, 0, 0, 7, 1, false}, {1, 0, 1, 0, 1, 0, 5, 3, false},
        {0, 0, 0, 0, 0, 0, 7, 0, true},  {0, 1, 1, 0, 0, 0, 7, 0, true},  {0, 0, 0, 1, 0, 0, 1, 0, true},
        {0, 0, 0, 1, 0, 0, 9, 0, true},  {0, 0, 0, 1, 0, 0, 0, 0, false}, {0, 0, 0, 1, 0, 0, 10, 0, false},
        {0, 0, 0, 0, 0, 0, 5, 0, false}, {0, 0, 0, 0, 1, 0, 5, 3, true},  {0, 0, 0, 0, 1, 1, 5, 3, false},
        {0, 0, 0, 0, 1, 0, 5, 0, false}, {0, 0, 0, 0, 0, 1, 0, 3, false},
    };
    for (const Row& r : rows) {
        Compressor2Settings s;
        s.flagAfter = r.override;
        s.foldBlock[0] = r.block0;
        s.foldBlock[1] = r.block1;
        s.foldPreference = r.preference;
        s.variant2 = r.laFirst;
        s.switch7 = r.laSecond;
        EXPECT_EQ(Compressor2::FoldDecision(s, r.mode, r.count), r.fold)
            << int(r.override) << int(r.block0) << int(r.block1) << int(r.preference) << int(r.laFirst)
            << int(r.laSecond) << " mode " << r.mode << " D " << r.count;
    }
}

TEST_F(AnalyzeFixture, UnchangedInputsRebuildNothingAndAChangedByteRebuildsItsTables) {
    Run();
    const auto first = comp->builds;
    EXPECT_GE(first.weights, 1);
    EXPECT_GE(first.curve, 1);
    Run();
    Run();
    EXPECT_EQ(std::memcmp(&first, &comp->builds, sizeof first), 0);

    settings->ratio_max = 8.0f;  // the curve only
    Run();
    EXPECT_EQ(comp->builds.curve, first.curve + 1);
    EXPECT_EQ(comp->builds.weights, first.weights);
    EXPECT_EQ(comp->builds.ramp, first.ramp);
    EXPECT_EQ(comp->builds.kernel, first.kernel);

    band->ratio = 2.0f;  // a byte of the band record
    Run();
    EXPECT_EQ(comp->builds.curve, first.curve + 2);

    settings->weightPresence = 1;  // the weights only among the tables
    Run();
    EXPECT_EQ(comp->builds.weights, first.weights + 1);
    EXPECT_EQ(comp->builds.curve, first.curve + 2);

    settings->limit_speed = 10.0f;  // the ramp
    Run();
    EXPECT_EQ(comp->builds.ramp, first.ramp + 1);

    context.sampleRate = 48000.0f;  // everything that depends on the rate
    Run();
    EXPECT_EQ(comp->builds.weights, first.weights + 2);
    EXPECT_EQ(comp->builds.coefficients, first.coefficients + 5);
}

// The band loop's level ceiling follows the band record's "Limit before compress" and its limit
// level, from the next block on.
TEST_F(AnalyzeFixture, LevelCeilingFollowsLimitBeforeCompressAndTheLimitLevel) {
    struct Step {
        uint8_t limitBeforeCompress;
        float limitLevel;
        int legacyLimiter;
        bool active;
    };
    const Step steps[] = {{0, 2050000.0f, 0, false}, {1, 2050000.0f, 0, false}, {1, 40000.0f, 0, true},
                          {0, 40000.0f, 0, true},    {1, 20000.0f, 3, false}};
    for (const Step& st : steps) {
        band->limit_before_compress = st.limitBeforeCompress;
        band->clip = st.limitLevel;
        settings->legacy_limiter = st.legacyLimiter;
        settings->tailValues4[0] = 2048.0f;  // the alternate level of "Legacy limiter" 3: not in use
        Run();
        SCOPED_TRACE(st.limitLevel);
        EXPECT_EQ(comp->limitBeforeCompress, st.limitBeforeCompress);
        EXPECT_EQ(comp->lookaheadCapable != 0, st.active);
        EXPECT_EQ(comp->levelCap, st.limitLevel);
    }
}

TEST_F(AnalyzeFixture, SmoothingKernelAndNormalisersMatchNumpy) {
    for (int fold : {0, 1}) {
        band->DetectionType = 5;
        settings->rms_size = 10;
        settings->foldPreference = uint8_t(fold);
        Run();
        ASSERT_EQ(comp->decimated, fold);
        const int shift = fold ? 4 : 0;
        const int positions = 4096 >> shift;
        std::ostringstream py;
        py.precision(9);
        py << "import numpy as np\n"
           << "rate, D, N, shift, positions = 40960.0, 10, 4096, " << shift << ", " << positions << "\n"
           << "win = 0.5 - 0.5 * np.cos(2 * np.pi * (np.arange(8192) + 0.5) / 4096)\n"
           << "env = np.ones(positions)\n"
           << "ones = positions - (2048 >> shift)\n"
           << "env[ones:] = win[np.arange(ones, positions) << shift]\n"
           << "T = min(np.float32(rate) * D * np.float32(0.0005), N)\n"
           << "S = int(1.5 * T) + (1 << shift) // 2\n"
           << "K = min((S - 1) >> shift, 2112)\n"
           << "d = (1 << shift) / S\n"
           << "j = np.arange(-K, K + 1)\n"
           << "ker = np.sin((j * d / 2 + 0.5) * np.pi) ** 2\n"
           << "norm = np.zeros(positions)\n"
           << "for i in range(positions):\n"
           << "    lo, hi = max(-K, -i), min(K, positions - 1 - i)\n"
           << "    norm[i] = 1.0 / np.sum(ker[lo + K:hi + K + 1] * env[i + lo:i + hi + 1])\n"
           << "print(K)\n"
           << "print(' '.join('%.9g' % v for v in ker))\n"
           << "print(' '.join('%.9g' % v for v in env))\n"
           << "print(' '.join('%.9g' % v for v in norm))\n";
        const std::vector<double> v = python_numbers(py.str());
        ASSERT_FALSE(v.empty());
        const int K = int(v[0]);
        ASSERT_EQ(comp->kernelHalf, K) << fold;
        ASSERT_EQ(v.size(), size_t(1 + 2 * K + 1 + 2 * positions));
        // A double sin^2 rounded to float: half an ulp of a value <= 1.
        for (int j = 0; j <= 2 * K; ++j) ASSERT_NEAR(comp->smoothingKernel[j], v[1 + j], 1e-6) << j;
        for (int i = 0; i < positions; ++i) ASSERT_NEAR(comp->envelopeNorm[i], v[2 + 2 * K + i], 1e-6) << i;
        for (int i = 0; i < positions; ++i) {
            const double e = v[2 + 2 * K + positions + i];
            // Float kernel and envelope (half an ulp each) summed in double, the reciprocal
            // rounded to float: 2e-7.
            ASSERT_NEAR(comp->kernelNorm[i], e, 1e-6 * e) << fold << " " << i;
        }
    }
    // Look-ahead count 0: a single tap of 1 and no normalisers.
    settings->rms_size = 0;
    const int before = comp->builds.kernel;
    Run();
    EXPECT_EQ(comp->kernelHalf, 0);
    EXPECT_EQ(comp->smoothingKernel[0], 1.0f);
    EXPECT_EQ(comp->builds.kernel, before + 1);
}

TEST_F(AnalyzeFixture, StaticCurveSlopesFromTheFirstRatioToTheSecondThroughTheKnee) {
    band->ratio = 2.0f;         // a = 0.5
    settings->ratio_max = 5.0f;  // b = 0.8
    settings->ratio_max_at = 6.0f;
    Run();
    const int M = comp->curvePoints;
    ASSERT_EQ(M, 512);
    EXPECT_FLOAT_EQ(comp->curveExponentA, 0.5f);
    EXPECT_FLOAT_EQ(comp->curveExponentB, 0.8f);
    EXPECT_EQ(comp->staticGain[M], 1.0f);
    EXPECT_EQ(comp->staticGain[M + 1], 1.0f);
    for (int i = 0; i < M; ++i) ASSERT_LT(comp->staticGain[i], comp->staticGain[i + 1]) << i;
    // The local exponent: a where there is no reduction yet, b once the reduction passed the
    // knee, in between rising with the reduction.
    double previous = 0.0;
    for (int i = M - 1; i >= 1; --i) {
        const double local = std::log(double(comp->staticGain[i]) / comp->staticGain[i + 1]) / std::log(double(i) / (i + 1));
        const double reductionDb = -20.0 * std::log10(double(comp->staticGain[i + 1]));
        if (i == M - 1) {
            ASSERT_NEAR(local, 0.5, 1e-3);
        }
        if (reductionDb > 6.2) {
            ASSERT_NEAR(local, 0.8, 2e-3) << i;
        }
        ASSERT_GE(local, previous - 2e-3) << i;
        ASSERT_GE(local, 0.5 - 1e-3);
        ASSERT_LE(local, 0.8 + 2e-3);
        previous = local;
    }
    // The band loop's tables: ones past the curve, the power with "Feedback^2".
    for (int j = M; j < Compressor2::kGainTable; ++j) ASSERT_EQ(comp->feedbackGainTable[j], 1.0f);
    EXPECT_EQ(comp->feedbackGainTable[0], 0.0001f);
    settings->feedback_pow2 = 1;
    Run();
    for (int j = 1; j < M; ++j) ASSERT_FLOAT_EQ(comp->gainTable[j], comp->feedbackGainTable[j] * comp->feedbackGainTable[j]);
    // The float constant -9.2103405f (off by up to 4.8e-7) doubled, and expf: 1.1e-6 of 1e-8.
    EXPECT_NEAR(comp->gainTable[0], std::exp(-9.2103405 * 2.0), 1e-13);
}

TEST_F(AnalyzeFixture, TimeFactorsAndTheirBound) {
    for (float t : {0.5f, 1.0f, 10.0f, 200.0f, 3000.0f}) {
        for (float r : {48000.0f, 3000.0f}) {
            const double e = std::exp(690.77551 / (double(t) * r));
            const double expect = e > 1.999 ? 0.999 : e - 1.0;
            EXPECT_NEAR(Compressor2CurveTimeFactor(t, r), expect, 1e-6 * std::max(expect, 1e-3)) << t << " " << r;
        }
    }
    EXPECT_FLOAT_EQ(Compressor2CurveTimeFactor(0.001f, 48000.0f), 0.999f);
    // 6 dB per time: (1 + c)^(t r / 1000) = 10^(6/20).
    // The factor rounded to float (half an ulp: 5.8e-11 and 2.3e-13) raised to the n-th power:
    // n (1 + c)^(n - 1) times that, 5.6e-8 and 6.6e-8. (exp(x) - 1 in float would be off by 1e-2.)
    EXPECT_NEAR(std::pow(1.0 + Compressor2CurveTimeFactor(10.0f, 48000.0f), 480.0), std::pow(10.0, 0.3), 1e-6);
    EXPECT_NEAR(std::pow(1.0 + Compressor2CurveTimeFactor(3000.0f, 48000.0f), 144000.0), std::pow(10.0, 0.3), 1e-6);

    // Attack 10 ms and release 200 ms at 40960 Hz: ratio inside the bounds, unchanged.
    Run();
    EXPECT_FLOAT_EQ(comp->bandAttack[0], Compressor2CurveTimeFactor(10.0f, 40960.0f));
    EXPECT_FLOAT_EQ(comp->bandRelease[0], Compressor2CurveTimeFactor(200.0f, 40960.0f));
    // Release 5000 x the attack: both moved geometrically to the ratio 2000.
    band->downspeed = 1.0f;
    band->upspeed = 20000.0f;
    Run();
    // q, q / 2000, the root, the two scalings and the quotient: seven float roundings, 4.2e-7.
    EXPECT_NEAR(comp->bandAttack[0] / comp->bandRelease[0], 2000.0f, 2000.0f * 2e-6f);
    const float a0 = Compressor2CurveTimeFactor(1.0f, 40960.0f), r0 = Compressor2CurveTimeFactor(20000.0f, 40960.0f);
    EXPECT_NEAR(comp->bandAttack[0] * comp->bandRelease[0], a0 * r0, 1e-6f * a0 * r0);
    // The folded curve runs at rate / 16.
    settings->foldPreference = 1;
    band->DetectionType = 5;
    band->downspeed = 10.0f;
    band->upspeed = 200.0f;
    Run();
    EXPECT_FLOAT_EQ(comp->bandAttack[0], Compressor2CurveTimeFactor(10.0f, 2560.0f));
}

TEST_F(AnalyzeFixture, RampRisesHoldsOnesAndIsReversed) {
    settings->limit_speed = 2.0f;  // 81.92 samples at 40960 Hz: 81, rounded up to 88
    Run();
    const int L = comp->rampLength;
    EXPECT_EQ(L, 88);
    EXPECT_EQ(comp->rampOnes, 4096 + 32);
    for (int i = 0; i < L; ++i) ASSERT_FLOAT_EQ(comp->limitReleaseRamp[i], float(i) / float(L));
    for (int i = L; i < L + 4128; ++i) ASSERT_EQ(comp->limitReleaseRamp[i], 1.0f);
    for (int i = 0; i < L + 4128; ++i) ASSERT_EQ(comp->limitRampReversed[i], comp->limitReleaseRamp[L + 4127 - i]);
    settings->limit_speed = 1000.0f;  // capped at 1920
    Run();
    EXPECT_EQ(comp->rampLength, 1920);
    settings->limit_speed = -3.0f;
    Run();
    EXPECT_EQ(comp->rampLength, 0);
    EXPECT_EQ(comp->limitReleaseRamp[0], 1.0f);
}

TEST_F(AnalyzeFixture, ClaimsAreAllOrNoneAndGoBack) {
    comp->Analyze(&record, &context);
    EXPECT_EQ(comp->scratchReady, 1);
    EXPECT_NE(comp->detectRowsA, nullptr);
    EXPECT_NE(comp->bandOutput, nullptr);
    EXPECT_EQ(comp->fft_work_a, record.fft_work);
    comp->ReleaseScratch();
    EXPECT_EQ(comp->gainRows[0], nullptr);
    for (int i = 0; i < kScratchBufferCount; ++i) ASSERT_EQ(pool->in_use[i], 0) << i;

    // Eight buffers left: the ninth claim fails, the eight go back, every row is null.
    std::vector<float*> held;
    for (int i = 0; i < kScratchBufferCount - 8; ++i) held.push_back(claim_ss(pool.get()));
    comp->Analyze(&record, &context);
    EXPECT_EQ(comp->scratchReady, 0);
    EXPECT_EQ(comp->gainRows[0], nullptr);
    EXPECT_EQ(comp->detectRowsB, nullptr);
    int inUse = 0;
    for (int i = 0; i < kScratchBufferCount; ++i) inUse += pool->in_use[i];
    EXPECT_EQ(inUse, kScratchBufferCount - 8);
    comp->ReleaseScratch();
    for (float* b : held) release_ss(pool.get(), b);
}

TEST_F(AnalyzeFixture, ATornRecordIsNeverUsed) {
    Run();
    settings->BeginWrite();
    settings->ratio_max = 20.0f;  // half of a change the writer has not finished
    const int curves = comp->builds.curve;
    Run();
    EXPECT_EQ(comp->builds.curve, curves);
    EXPECT_EQ(comp->settingsCopy.ratio_max, 1.0f);
    settings->EndWrite();
    Run();
    EXPECT_EQ(comp->builds.curve, curves + 1);
    EXPECT_EQ(comp->settingsCopy.ratio_max, 20.0f);
}

// A writer thread changes two fields together (and one of the band record) under the sequence
// count while blocks run: every copy a block takes holds a matching pair, and the writer's changes
// reach the blocks. Under the thread checker the copy and the writes are race-free.
ORLAVEX_LABELS("threads");
TEST_F(AnalyzeFixture, BlocksOnlySeeWholeChangesOfAWriterThread) {
    settings->ratio_max_at = settings->ratio_max;
    Run();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int v = 1; !stop.load(std::memory_order_relaxed); ++v) {
            settings->BeginWrite();
            Compressor2Settings::Store(settings->ratio_max, float(v % 1000 + 1));
            Compressor2Settings::Store(settings->ratio_max_at, float(v % 1000 + 1));
            Compressor2Settings::Store(settings->band->ratio, float(v % 7 + 1));  // the band record too
            settings->EndWrite();
            // The synchronisation writes now and then, not all the time.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    int changes = 0;
    float last = comp->settingsCopy.ratio_max;
    for (int i = 0; i < 400000 && changes < 50; ++i) {
        Run();
        if (comp->settingsCopy.ratio_max != comp->settingsCopy.ratio_max_at) {
            ADD_FAILURE() << "a torn copy at block " << i;
            break;
        }
        if (comp->settingsCopy.ratio_max != last) ++changes;
        last = comp->settingsCopy.ratio_max;
    }
    stop = true;
    writer.join();
    EXPECT_GE(changes, 50);
}

}  // namespace
