// The wideband compressor's block step: the analysis of a block (weights, detection, curve,
// drive, scratch rows) and the order of the steps over the channels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "compressor_rig.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "support/test_support.h"

namespace {

// A compressor with its settings, a chain context with windows and a scratch pool.
struct BlockRig {
    CompressorRig r;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext ctx;
    ScratchRecord scratch;
    uint8_t direction = 0;

    BlockRig() {
        ctx.scratchPool = pool.get();
        ctx.chainWindows = windows;
        Geometry(4096, 0, 48000.0f);
        Compressor& c = *r.comp;
        c.levelRows = c.auxRows = c.envelopeRows = nullptr;
        r.band.DetectionType = 0;
        r.band.ratio = 4.0f;
        r.band.knee = 0.0f;
    }
    ~BlockRig() { free_chain_windows(windows); }
    void Geometry(int frame, int overlap, float rate) {
        ctx.frameSize = frame;
        ctx.overlap = overlap;
        ctx.tail = overlap;
        int order = 0;
        while ((1 << order) < frame) ++order;
        ctx.fftOrder = order;
        ctx.sampleRate = rate;
        ctx.SetFrame(false);
    }
    int FreeBuffers() const {
        int n = 0;
        for (uint8_t used : pool->in_use) n += used ? 0 : 1;
        return n;
    }
    bool Analyze() { return r.comp->Analyze(&scratch, &ctx, r.samples.data(), 2); }
    void Process() { r.comp->Process(&scratch, &ctx, r.samples.data(), 2, &direction); }
};

// ---------------------------------------------------------------- analysis

// Side-chain weights at the edges of their pieces: 300 Hz is the end of the bass roll-off,
// 400 Hz the start of the head shelf, 4 kHz its top; bin 512 of 1,024 at 48 kHz is 24 kHz.
TEST(CompressorAnalyze, WeightsAtTheEdgesOfTheirPieces) {
    BlockRig b;
    Compressor& c = *b.r.comp;
    b.Geometry(1024, 0, 51200.0f);  // 50 Hz per bin
    struct Case {
        bool bass, head;
        int bin;
        float weight;
    };
    for (const Case& k : {Case{true, false, 0, 0.02f}, Case{true, false, 2, 0.861f}, Case{true, false, 6, 1.0f},
                          Case{true, false, 5, 0.966f + 50.0f * 0.0003399998f}, Case{false, true, 4, 1.0f},
                          Case{false, true, 8, 1.0f}, Case{false, true, 10, 1.03f}, Case{false, true, 80, 1.57f},
                          Case{false, true, 79, 1.51f + 950.0f * 6.0000002e-05f}, Case{true, true, 4, 0.966f},
                          Case{false, false, 3, 1.0f}}) {
        b.r.band.itu1770_bass = k.bass;
        b.r.band.itu1770_head = k.head;
        ASSERT_TRUE(b.Analyze());
        c.ReleaseRows();
        EXPECT_NEAR(c.weightingCurve[k.bin], k.weight, 1e-6f) << k.bass << k.head << " bin " << k.bin;
    }
    b.Geometry(1024, 0, 48000.0f);
    b.r.band.itu1770_bass = 0;
    b.r.band.itu1770_head = 1;
    ASSERT_TRUE(b.Analyze());
    c.ReleaseRows();
    EXPECT_NEAR(c.weightingCurve[512], 1.57f, 1e-6f);
    for (int i = 0; i <= 512; ++i) ASSERT_GE(c.weightingCurve[i], 1.0f) << i;
}

// The static curve as the analysis step makes it, against the same steps in numpy (float32),
// including a knee of 0 (every knee entry 1 but the last) and a ratio below 1 (no gain change).
TEST(CompressorAnalyze, CurveTablesMatchTheirOracle) {
    const std::string program = R"(
import numpy as np
f = np.float32
def s(b): return np.power(f(b), f(1) - f(0.70710677) * f(b))
for knee, ratio, thr in [(6.0, 4.0, 8192.0), (0.0, 3.0, 5000.0), (10.0, 0.5, 8192.0), (12.0, 8.0, 3000.0)]:
    knee = f(knee); u = max(f(ratio), f(1)); power = f(1) - f(1) / u; v = f(thr)
    t = np.exp(-(f(0.05) * knee) * f(2.3025851))
    above = [np.power(f(j) * f(0.0078125), power) for j in range(128)] + [f(1), np.exp(power * f(0.0077821403))]
    if t <= 0:
        C = v * f(1e6); B = f(0); A = f(0.6388519)
    else:
        C = v / t
        if t == f(1):
            B = f(-1e6); A = f(0)
        else:
            B = f(8.685889) / knee; A = s(max(min(f(1) - (f(-1e6) * B), f(2)), f(0)) * f(0.5))
    D = A; E = f(0); kt = []
    for k in range(130):
        F = t / E if E != 0 else f(1)
        G = (f(1) - D) * t + D
        kt.append(np.power(min(G, F), power))
        if k == 129: break
        E = f(k + 1) * f(0.0078125)
        if C * E != 0:
            b = min(f(1) - np.log((C * E) * (f(1) / v)) * B, f(2)); b = max(b, f(0)) * f(0.5); D = s(b)
        else:
            D = A
    print(" ".join(repr(float(x)) for x in above + kt))
)";
    const std::vector<double> want = testsupport::python_numbers(program);
    ASSERT_EQ(want.size(), 4u * 260u) << "the numpy oracle did not run";
    struct Case {
        float knee, ratio, threshold;
    };
    const Case cases[] = {{6.0f, 4.0f, 8192.0f}, {0.0f, 3.0f, 5000.0f}, {10.0f, 0.5f, 8192.0f}, {12.0f, 8.0f, 3000.0f}};
    BlockRig b;
    Compressor& c = *b.r.comp;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        b.r.band.knee = cases[n].knee;
        b.r.band.ratio = cases[n].ratio;
        b.r.band.threshold = cases[n].threshold;
        ASSERT_TRUE(b.Analyze());
        c.ReleaseRows();
        // numpy's float32 exp, log and power (its own vector code on processors with AVX-512)
        // may lie a few ulps from glibc's; one ulp of the log moves a knee entry by up to 5e-7
        // through the knee shape and the power. 1e-5 holds a disagreement of 4 ulps in each.
        for (int j = 0; j < 130; ++j) {
            const double w = want[n * 260 + j];
            ASSERT_NEAR(c.ratioPowTable[j], w, 1e-5 * std::fabs(w) + 1e-12) << "above " << j;
        }
        for (int k = 0; k < 130; ++k) {
            const double w = want[n * 260 + 130 + k];
            ASSERT_NEAR(c.kneeTable[k], w, 1e-5 * std::fabs(w) + 1e-12) << "knee " << k;
        }
    }
    // Knee 0: every knee entry is 1 but entry 129; ratio below 1: every entry is 1.
    b.r.band.knee = 0.0f;
    b.r.band.ratio = 0.5f;
    ASSERT_TRUE(b.Analyze());
    c.ReleaseRows();
    for (int j = 0; j < 130; ++j) EXPECT_EQ(c.ratioPowTable[j], 1.0f) << j;
}

// Derived values are rebuilt only when their inputs change: the threshold scale alone rebuilds
// the curve; the density drive only changes the drive and the output gain.
TEST(CompressorAnalyze, RebuildsOnlyWhatChanged) {
    BlockRig b;
    Compressor& c = *b.r.comp;
    b.r.band.knee = 6.0f;
    ASSERT_TRUE(b.Analyze());
    c.ReleaseRows();
    const float makeup = c.makeupGain;
    EXPECT_EQ(makeup, 1.0f);  // no density drive: nothing to take back
    c.ratioPowTable[40] = -1.0f;
    c.weightingCurve[7] = -1.0f;
    ASSERT_TRUE(b.Analyze());
    c.ReleaseRows();
    EXPECT_EQ(c.ratioPowTable[40], -1.0f);
    EXPECT_EQ(c.weightingCurve[7], -1.0f);
    // Density drive of +6 dB at ratio 4 and feedback 0.5: the drive comes back by 6 x
    // (0.25 x 0.25 + 1/4) dB.
    b.r.band.gains[0] = 2.0f;
    ASSERT_TRUE(b.Analyze());
    c.ReleaseRows();
    EXPECT_EQ(c.ratioPowTable[40], -1.0f);
    const double dB = 20.0 * std::log10(2.0);
    EXPECT_NEAR(20.0 * std::log10(c.makeupGain), -(dB * (1.0 / 3.0) * 0.25 + dB / 4.0), 1e-3);
    EXPECT_NEAR(c.outputGain, 2.0f * c.makeupGain, 1e-6f);
    // The threshold scale rebuilds the curve.
    c.thresholdScale = 0.5f;
    ASSERT_TRUE(b.Analyze());
    c.ReleaseRows();
    EXPECT_NEAR(c.ratioPowTable[40], std::pow(40.0f / 128.0f, 0.75f), 1e-6f);
    EXPECT_EQ(c.weightingCurve[7], -1.0f);
    // A new sample rate rebuilds the weights.
    b.Geometry(4096, 0, 44100.0f);
    ASSERT_TRUE(b.Analyze());
    c.ReleaseRows();
    EXPECT_EQ(c.weightingCurve[7], 1.0f);
    // Detection types: 1 raises the threshold by 1.3 and averages, 4, 8, 9 average, 0 is peak.
    for (int type : {0, 1, 4, 5, 8, 9, 10, -1}) {
        b.r.band.DetectionType = type;
        ASSERT_TRUE(b.Analyze());
        c.ReleaseRows();
        EXPECT_EQ(c.peakDetection, type == 0 ? 1 : 0) << type;
        EXPECT_EQ(c.rmsDetection, (type == 1 || type == 4 || type == 8 || type == 9) ? 1 : 0) << type;
        EXPECT_EQ(c.detectorScale, type == 1 ? 1.3f : 1.0f) << type;
    }
}

// ---------------------------------------------------------------- block step

// The direction byte: each channel loop flips it, so a block leaves it as it found it (two
// loops), and inverted in the gain-shape mode (three loops). The three rows go back.
TEST(CompressorProcess, DirectionByteAndScratchRows) {
    for (bool shape : {false, true}) {
        SCOPED_TRACE(shape ? "gain shape" : "kernels");
        BlockRig b;
        b.r.GainShapeMode(shape);
        const int free = b.FreeBuffers();
        for (uint8_t start : {0, 1}) {
            b.direction = start;
            for (int c = 0; c < 2; ++c) b.r.Sine(c, 3000.0f, 1500.0);
            b.Process();
            EXPECT_EQ(b.direction, shape ? start ^ 1 : start);
            EXPECT_EQ(b.FreeBuffers(), free);
            EXPECT_EQ(b.r.comp->levelRows, nullptr);
            EXPECT_EQ(b.r.comp->auxRows, nullptr);
            EXPECT_EQ(b.r.comp->envelopeRows, nullptr);
        }
    }
}

// A pool that cannot give three rows: the block passes through untouched, nothing is held.
TEST(CompressorProcess, FailedClaimPassesTheBlockThrough) {
    BlockRig b;
    std::vector<float*> held;
    while (b.FreeBuffers() > 2) held.push_back(claim_ss(b.pool.get()));
    b.r.band.threshold = 100.0f;  // would compress hard
    for (int c = 0; c < 2; ++c) b.r.Sine(c, 20000.0f, 1500.0);
    const std::vector<float> before = b.r.samples;
    for (int block = 0; block < 3; ++block) b.Process();
    EXPECT_EQ(b.r.samples, before);
    EXPECT_EQ(b.FreeBuffers(), 2);
    EXPECT_EQ(b.r.comp->levelRows, nullptr);
    for (float* p : held) release_ss(b.pool.get(), p);
    // With the rows back the block compresses again.
    b.Process();
    EXPECT_NE(b.r.samples, before);
}

// Sines from 40 dB below to 20 dB above the threshold come out on the static curve: unchanged
// below it, rising by a quarter of the input's rise above it (ratio 4, no knee).
TEST(CompressorProcess, SinesFollowTheStaticCurve) {
    const float T = 8192.0f;
    for (int dB = -40; dB <= 20; dB += 5) {
        SCOPED_TRACE(dB);
        BlockRig b;
        b.r.band.threshold = T;
        b.r.band.feedback = 0.0f;  // level detection
        b.r.dyn.continuous_release = 0.0f;
        b.r.band.clip = 1e9f;
        b.r.band.downspeed = 2.0f;
        const float A = T * std::pow(10.0f, float(dB) / 20.0f);
        float peak = 0.0f;
        for (int block = 0; block < 30; ++block) {
            // 1500 Hz: a sample on every crest.
            for (int c = 0; c < 2; ++c) b.r.Sine(c, A, 1500.0);
            b.Process();
            if (block == 29)
                for (int i = 0; i < 4096; ++i) peak = std::max(peak, std::fabs(b.r.Row(b.r.samples, 0)[i]));
        }
        const float expected = dB <= 0 ? float(dB) : float(dB) / 4.0f;
        EXPECT_NEAR(20.0f * std::log10(peak / T), expected, 0.1f);
    }
}

}  // namespace
