// Reconstruction and clip detection of a zivirazid channel.
#include "dsp/zivirazid/declip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/zivirazid/declip_channel.h"
#include "dsp/zivirazid/declip_kernels.h"
#include "platform/fft_table.h"
#include "dsp/zivirazid/spectral_subtract.h"
#include "platform/fft.h"
#include "support/spectral_reference.h"

namespace {

using spectral_reference::random_floats;

// A sum of two sines, amplitude about peak, clipped at clip.
struct Clipped {
    // Both hold the same time axis: clean[t] is the true value behind clipped[t], which lets the
    // tests measure the restoration error sample by sample.
    std::vector<float> clean, clipped;
};
// The signal is one sine of 187.5 Hz, which at 48 kHz has a period of exactly 256 samples.
// phaseShift is in radians and adds to the fixed 0.2. A clip above peak leaves both vectors equal.
Clipped make_clipped(int n, double peak, double clip, double fs, double phaseShift = 0.0) {
    Clipped c;
    c.clean.resize(n);
    c.clipped.resize(n);
    for (int t = 0; t < n; ++t) {
        const double v = peak * std::sin(2.0 * M_PI * 187.5 * t / fs + 0.2 + phaseShift);
        c.clean[t] = float(v);
        c.clipped[t] = float(std::clamp(v, -clip, clip));
    }
    return c;
}

class Declip : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        ch.reset(new Declip1Ch());
        // The first argument is the base-2 logarithm of the block length: 12 goes with the
        // 4096-sample tests, and those with 256 samples call SetBlock again with 8.
        ch->SetBlock(12, 48000.0f);
    }
    // The channel is a member of the fixture, so it is destroyed only after the tables have been
    // released here.
    void TearDown() override { release_fft_specs(); }
    std::unique_ptr<Declip1Ch> ch;
    DeclipFrameWork frames{};
};

TEST_F(Declip, BlockWithoutUnreliableSamplesComesBackUnchanged) {
    const int n = 4096;
    const auto x = random_floats(n, 10000.0f, 1);
    std::vector<float> out(n, 0.0f), copy(n, 0.0f);
    float cap = 0.0f;
    for (int K : {0, 3}) {
        // The same channel serves both passes. Widening has no run to grow here, so it must make
        // no difference.
        ch->widen = (K == 3);
        const bool judged = declip_spectral_step(ch.get(), x.data(), x.data(), out.data(), K, &cap, x.data(), copy.data(),
                                                 &frames, 256, 256);
        EXPECT_FALSE(judged) << "nothing restored: slope ratio 1 is not above the threshold 1";
        EXPECT_EQ(copy, x);
        // copy has to match x bit for bit, while out is the processed signal and gets a tolerance.
        for (int k = 0; k < n; ++k) ASSERT_NEAR(out[k], x[k], 0.05f) << "K " << K << " k " << k;
        // c = 1 without runs: w = max(1 / P + 1, (n - 64) / R) with R = 1 + n - 64.
        float P = 1.0f;
        for (float v : x) P = std::max(P, std::fabs(v));
        // The ratio is 4032 / 4033, just below 1, so the first term decides. The 1 that R starts
        // from keeps the divisor above zero even when no sample is reliable.
        EXPECT_NEAR(cap, std::max(1.0f / P + 1.0f, float(n - 64) / float(1 + n - 64)), 1e-6f);
        EXPECT_EQ(ch->maxUnreliable256, 0);
    }
}

TEST_F(Declip, ClippedSineIsRestoredAboveTheClipLevel) {
    const int n = 4096;
    const auto s = make_clipped(n, 30000.0, 20000.0, 48000.0);
    // Clipped samples sit at exactly 20000, so a limit one unit lower marks them all, along with
    // the few true samples that fall between the two.
    for (int k = 0; k < n; ++k) ch->reliable[k] = std::fabs(s.clipped[k]) < 19999.0f;
    ch->shrinkStart = 0.9f;
    ch->shrinkDecay = 0.8f;
    ch->levelLimit = 2.0f;
    ch->finalLimit = 2.0f;
    std::vector<float> out(n), copy(n);
    float cap = 0.0f;
    const bool judged = declip_spectral_step(ch.get(), s.clipped.data(), s.clipped.data(), out.data(), 30, &cap,
                                             s.clean.data(), copy.data(), &frames, 256, 256);
    EXPECT_TRUE(judged) << "a restoration that bends the flat tops";
    double errClipped = 0.0, errRestored = 0.0;
    int unreliable = 0;
    // The first 16 samples are always treated as reliable, so the comparison leaves out that
    // margin at both ends.
    for (int k = 16; k < n - 16; ++k) {
        if (ch->reliable[k]) continue;
        ++unreliable;
        errClipped += std::fabs(double(s.clipped[k]) - s.clean[k]);
        errRestored += std::fabs(double(copy[k]) - s.clean[k]);
        // Consistent: never inside the clipped value.
        ASSERT_GE(std::fabs(copy[k]), std::fabs(s.clipped[k]) - 1e-3f) << k;
    }
    // Clipping at two thirds of the peak marks roughly 54% of the samples. This low bar shows that
    // the error sums below are built from real runs.
    ASSERT_GT(unreliable, 100);
    EXPECT_LT(errRestored, 0.01 * errClipped) << "restored " << errRestored << " clipped " << errClipped;
    for (int k = 16; k < n - 16; ++k)
        if (ch->reliable[k]) {
            ASSERT_EQ(copy[k], s.clipped[k]) << "reliable samples are kept, k " << k;
        }
    EXPECT_GT(ch->maxUnreliable256, 0);
    // The clipped input peaks at 20000, so a value above 29000 cannot have been read from it
    // directly.
    EXPECT_GT(ch->peakReference, 29000.0f);
}

TEST_F(Declip, ZeroSampleInARunDoesNotDecideTheJudgement) {
    // A sine whose samples in the marked stretch are all kept as they are (nothing was clipped),
    // one of them exactly 0 at the zero crossing. The restoration stays close to the samples, so
    // the relative change is small and the judgement says no; an unguarded 1/0 made it yes.
    const int n = 4096;
    std::vector<float> x(n);
    // Centring the sine on sample 2048 makes its argument exactly 0 there, which gives a true zero
    // instead of a tiny rounding residue.
    for (int t = 0; t < n; ++t) x[t] = float(10000.0 * std::sin(2.0 * M_PI * 187.5 * (t - 2048) / 48000.0));
    ASSERT_EQ(x[2048], 0.0f);
    // This marks the 81 samples from 2008 to 2088, the same range that the error loop below goes
    // through.
    for (int k = 0; k < n; ++k) ch->reliable[k] = std::abs(k - 2048) > 40;
    ch->consistent = false;
    // This is lower than the threshold of 1 that the first test relies on, so even a ratio between
    // 0.5 and 1 would turn the judgement to yes.
    ch->slopeThreshold = 0.5f;
    std::vector<float> out(n), copy(n);
    float cap = 0.0f;
    const bool judged =
        declip_spectral_step(ch.get(), x.data(), x.data(), out.data(), 20, &cap, x.data(), copy.data(), &frames, 256, 256);
    // If this sample came back as 0, its change would be zero too, and the division by a zero
    // sample would not be put to the test.
    EXPECT_NE(copy[2048], 0.0f) << "the zero sample is among the changed ones";
    double err = 0.0;
    for (int k = 2008; k <= 2088; ++k) err = std::max(err, std::fabs(double(copy[k]) - x[k]));
    EXPECT_LT(err, 50.0);
    EXPECT_FALSE(judged);
}

TEST_F(Declip, WideningGrowsEveryRunByOneSampleAtEachEnd) {
    ch->SetBlock(8, 48000.0f);
    const int n = 256;
    const auto x = random_floats(n, 5000.0f, 12);
    for (int k = 0; k < n; ++k) ch->reliable[k] = 1;
    ch->reliable[100] = 0;                            // one sample
    for (int k = 150; k < 154; ++k) ch->reliable[k] = 0;  // four samples
    ch->reliable[5] = 0;                              // inside the first 16: always reliable
    ch->widen = true;
    std::vector<float> out(n), copy(n);
    float cap = 0.0f;
    declip_spectral_step(ch.get(), x.data(), x.data(), out.data(), 2, &cap, x.data(), copy.data(), &frames, 0, 0);
    for (int k = 0; k < n; ++k) {
        // The lone sample 100 becomes 99 to 101, and 150 to 153 becomes 149 to 154. Sample 5 is
        // expected to be reliable again although it was marked above.
        const bool unreliable = (k >= 99 && k <= 101) || (k >= 149 && k <= 154);
        ASSERT_EQ(ch->reliable[k], unreliable ? 0 : 1) << k;
        if (!unreliable) {
            ASSERT_EQ(copy[k], x[k]) << k;
        }
    }
    // runLength holds a run's length at its first sample and 0 further in. One sample plus two
    // gives 3 at index 99, four plus two gives 6 at 149, and index 100, now inside the run, holds
    // 0.
    EXPECT_EQ(ch->runLength[99], 3);
    EXPECT_EQ(ch->runLength[149], 6);
    EXPECT_EQ(ch->runLength[100], 0);
}

TEST_F(Declip, OnePassBendsEveryRunOntoItsNeighbours) {
    // K = 0: one shrink and one time-domain pass. The estimate is rebuilt here from the shrink
    // (tested on its own) and the runs are bent in double precision, for runs of 1 to 7 samples
    // (one at a time below 4, four at a time from 4).
    ch->SetBlock(8, 48000.0f);
    const int n = 256;
    std::vector<float> x(n);
    for (int t = 0; t < n; ++t)
        x[t] = float(8000.0 * std::sin(2.0 * M_PI * 5.0 * t / n) + 3000.0 * std::cos(2.0 * M_PI * 17.0 * t / n + 0.5));
    // Run r starts at starts[r] and has r + 1 samples. The spacing of 30 leaves more than 20
    // reliable samples between runs, so the neighbours used for bending are never part of another
    // run.
    const int starts[] = {30, 60, 90, 120, 150, 180, 210};
    for (int k = 0; k < n; ++k) ch->reliable[k] = 1;
    for (int r = 0; r < 7; ++r)
        for (int k = starts[r]; k < starts[r] + r + 1; ++k) ch->reliable[k] = 0;
    ch->consistent = false;
    ch->levelLimit = 100.0f;
    ch->shrinkStart = 0.3f;
    std::vector<float> out(n), copy(n);
    float cap = 0.0f;
    declip_spectral_step(ch.get(), x.data(), x.data(), out.data(), 0, &cap, x.data(), copy.data(), &frames, 0, 0);

    float P = 1.0f;
    for (float v : x) P = std::max(P, std::fabs(v));
    // The transform works in place and yields n / 2 + 1 complex bins, 129 for n = 256, so the
    // buffer needs two floats more than the block.
    std::vector<float> X(n + 2);
    std::copy(x.begin(), x.end(), X.begin());
    // The table index is the base-2 logarithm of the length minus 1: 7 for 256 samples here, 11
    // for 4096 in the phase search test.
    fft_forward_inplace(fft_specs[7], X.data(), nullptr);
    double peak2 = 0.0;
    // The peak is taken over bins 1 to 127. Bin 0 and the Nyquist bin are left out.
    for (int k = 1; k <= n / 2 - 1; ++k) peak2 = std::max(peak2, double(X[2 * k]) * X[2 * k] + double(X[2 * k + 1]) * X[2 * k + 1]);
    // The lower limit of 1 keeps o - 0.3 o above zero for a silent spectrum, where the division
    // below would otherwise be 0 / 0.
    const float o = std::max(1.0f, float(std::sqrt(peak2)));
    int R = 1;
    // The count covers samples 32 to 223, 192 in all. The run at 30 lies before it and the other
    // six take 27 samples, so R = 1 + 165 = 166 and w = 192 / 166, about 1.157.
    for (int k = 32; k <= n - 33; ++k) R += ch->reliable[k];
    const float w = std::max(1.0f / P + 1.0f, float(n - 64) / float(R));
    EXPECT_FLOAT_EQ(cap, w);
    // The two numbers belong together: taking 0.3 o off a peak of o and multiplying by o / (o -
    // 0.3 o), about 1.43, gives o again.
    spectral_subtract(n, X.data(), 0.3f * o, o / (o - 0.3f * o), w);
    fft_inverse_inplace(fft_specs[7], X.data(), nullptr);
    const float* e = X.data();
    // A raised cosine that goes from 0 at t = 0 through 0.5 to 1 at t = 1 and is flat at both
    // ends, so the correction fades from one neighbour to the other without a kink.
    auto ramp = [](double t) { return 0.5 * (1.0 - std::cos(M_PI * t)); };
    for (int r = 0; r < 7; ++r) {
        const int i = starts[r], V = r + 1;
        // U and W are the estimate's errors at the reliable samples on either side. Adding a blend
        // of them to the estimate makes the run meet both neighbours without a step.
        double U = x[i - 1] - e[i - 1], W = x[i + V] - e[i + V];
        // The left neighbour is at t = 0 and the right one at t = 1, so a run of 3 has its samples
        // at 0.25, 0.5 and 0.75.
        double N = V + 1, t0 = 1.0 / N;
        // True when v lies on the zero side of xv, whatever the sign: for xv = -100 and v = -80
        // the product is -20 * -100, above 0. A zero xv never counts.
        auto inner = [](double xv, double v) { return (xv - v) * xv > 0.0; };
        // If bending would pull the first sample inside its original value, that sample becomes
        // the left anchor itself: its own error replaces U and it moves to t = 0. A run of 3 then
        // has t = 0, 1/3 and 2/3.
        if (inner(x[i], e[i] + U * (1 - ramp(t0)) + W * ramp(t0))) U = x[i] - e[i], t0 = 0.0, N = V;
        // The position of the last sample depends on t0 and N as the first check left them, so the
        // two checks cannot change places.
        const double tl = t0 + (V - 1) / N;
        // The last sample can likewise replace the right neighbour as anchor. With both ends
        // anchored, a run of 3 has t = 0, 0.5 and 1, and both end samples keep their original
        // values.
        if (inner(x[i + V - 1], e[i + V - 1] + U * (1 - ramp(tl)) + W * ramp(tl))) W = x[i + V - 1] - e[i + V - 1], N -= 1;
        for (int j = 0; j < V; ++j) {
            const double t = t0 + j / N;
            const double want = e[i + j] + U * (1 - ramp(t)) + W * ramp(t);
            EXPECT_NEAR(copy[i + j], want, 0.05) << "run of " << V << " sample " << j;
        }
    }
    for (int k = 0; k < n; ++k)
        if (ch->reliable[k]) {
            ASSERT_EQ(copy[k], x[k]) << k;
        }
}

TEST_F(Declip, LowSampleRateKeepsTheBandsInsideTheSpectrum) {
    // At 1 kHz the 5 kHz band edge lies far above the Nyquist bin.
    ch->SetBlock(8, 1000.0f);
    const int n = 256;
    // The rate passed here works out to 9375, which makes the period 50 samples, or 20 Hz at the
    // channel's 1 kHz.
    const auto s = make_clipped(n, 30000.0, 20000.0, 1000.0 * 187.5 / 20.0);
    for (int k = 0; k < n; ++k) ch->reliable[k] = std::fabs(s.clipped[k]) < 19999.0f;
    std::vector<float> out(n), copy(n);
    float cap = 0.0f;
    declip_spectral_step(ch.get(), s.clipped.data(), s.clipped.data(), out.data(), 5, &cap, s.clean.data(), copy.data(),
                         &frames, 0, 0);
    // Only finiteness is asked for. How well the sine is restored at this rate is not judged.
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(Declip, SineClippedAtTwoThirdsIsTaggedAtItsTopsAndBottoms) {
    const int n = 4096;
    const auto s = make_clipped(n, 30000.0, 20000.0, 48000.0);
    // Without a search and with a default phase of 0, the detection sees the block unrotated, so
    // its tags can be compared with s.clipped index by index.
    ch->phaseSearch = false;
    ch->phaseDefault = 0.0f;
    declip_detect_clipping(ch.get(), s.clipped.data(), 20000.0f);
    for (int k = 0; k < n; ++k) ASSERT_NEAR(ch->rotated[k], s.clipped[k], 0.05f) << "phase 0: the block itself";
    int runsTop = 0, runsBottom = 0;
    for (int k = 32; k < n - 32; ++k) {
        const float v = s.clipped[k];
        const int32_t tag = ch->tags[k];
        if (v >= 19999.0f) {
            ASSERT_EQ(tag, kDeclipClippedTop) << k;
        }
        if (v <= -19999.0f) {
            ASSERT_EQ(tag, kDeclipClippedBottom) << k;
        }
        // Samples whose true value lies between 19000 and the clip level may get either tag, since
        // detection works with a threshold a little below the tops.
        if (std::fabs(s.clean[k]) < 19000.0f) {
            ASSERT_EQ(tag, kDeclipNotClipped) << k;
        }
        // A run is counted where its tag first appears, so its length does not matter.
        if (tag == kDeclipClippedTop && ch->tags[k - 1] != kDeclipClippedTop) ++runsTop;
        if (tag == kDeclipClippedBottom && ch->tags[k - 1] != kDeclipClippedBottom) ++runsBottom;
    }
    // 187.5 Hz over 4096 samples at 48 kHz: 16 periods.
    EXPECT_GE(runsTop, 15);
    // The first top spans about samples 22 to 90 and is already under way at 32, so whether it is
    // counted depends on the tag of sample 31. That accounts for the 15.
    EXPECT_LE(runsTop, 16);
    EXPECT_GE(runsBottom, 15);
    EXPECT_LE(runsBottom, 16);
    // 19968 is 312 * 64, the multiple of 64 just below 20000, and the tolerance allows one such
    // step either way.
    EXPECT_NEAR(ch->clipLevelPositive, 19968.0f, 64.0f);
    EXPECT_NEAR(ch->clipLevelNegative, 19968.0f, 64.0f);
}

TEST_F(Declip, UnclippedSineIsNotTagged) {
    const int n = 4096;
    // The clip level is above the peak, so this sine is never cut, and the minimum threshold of
    // 16000 set below is above its peak too.
    const auto s = make_clipped(n, 15000.0, 40000.0, 48000.0);
    ch->minThreshold = 16000.0f;
    ch->phaseSearch = false;
    declip_detect_clipping(ch.get(), s.clipped.data(), 15000.0f);
    for (int k = 0; k < n; ++k) ASSERT_EQ(ch->tags[k], kDeclipNotClipped) << k;
}

TEST_F(Declip, PhaseSearchFindsTheRotationThatFlattensTheTops) {
    const int n = 4096;
    // Rotate a clipped sine by 0.1 half turn; the search should undo it.
    auto s = make_clipped(n, 30000.0, 20000.0, 48000.0);
    std::vector<float> X(n + 2);
    std::copy(s.clipped.begin(), s.clipped.end(), X.begin());
    fft_forward_inplace(fft_specs[11], X.data(), nullptr);
    const double a = -0.1 * M_PI;  // multiply by cos(a) - i sin(a) with a = -0.1 pi
    // Each bin from 1 up gets the same phase turn whatever its frequency, which changes the wave's
    // shape without shifting it in time. Bin 0 has no phase to turn and is skipped.
    for (int k = 1; k <= n / 2; ++k) {
        // Both parts are read before either is written, because the new imaginary part needs the
        // old real one.
        const float re = X[2 * k], im = X[2 * k + 1];
        X[2 * k] = float(re * std::cos(a) + im * std::sin(a));
        X[2 * k + 1] = float(im * std::cos(a) - re * std::sin(a));
    }
    fft_inverse_inplace(fft_specs[11], X.data(), nullptr);
    ch->phaseSearch = true;
    // The range has its centre at 0.05, so a search that merely returned the middle would miss the
    // expected 0.1 by more than the tolerance.
    ch->phaseLow = -0.3f;
    ch->phaseHigh = 0.4f;
    declip_detect_clipping(ch.get(), X.data(), 25000.0f);
    EXPECT_TRUE(ch->searchAccepted);
    EXPECT_NEAR(ch->phase, 0.1f, 0.01f);
    EXPECT_LE(ch->phaseCount, 2 * 28 + 3);
    int top = 0;
    // Once the rotation is undone, about 1080 of these 4032 samples belong to clipped tops, so 500
    // leaves ample room.
    for (int k = 32; k < n - 32; ++k) top += ch->tags[k] == kDeclipClippedTop;
    EXPECT_GT(top, 500);

    // A range narrower than 1/360 half turn: its centre and the two quarter-turn neighbours.
    ch->phaseLow = 0.1f;
    ch->phaseHigh = 0.1f + 1.0f / 400.0f;
    declip_detect_clipping(ch.get(), X.data(), 25000.0f);
    EXPECT_EQ(ch->phaseCount, 3);
}

// Samples far beyond full scale (or not numbers) count in the end bins of the block histograms
// instead of indexing outside them.
TEST_F(Declip, HugeAndNonFiniteSamplesCountInTheEndBins) {
    ch->SetBlock(8, 48000.0f);
    ch->phaseSearch = false;
    std::vector<float> x(256, 0.0f);
    x[100] = 1e30f;
    x[140] = -1e30f;
    declip_detect_clipping(ch.get(), x.data(), 1000.0f);
    EXPECT_GE(ch->histPositive[kDeclipHistogramBins - 1], 1);
    EXPECT_GE(ch->histNegative[kDeclipHistogramBins - 1], 1);
    x[120] = std::numeric_limits<float>::quiet_NaN();
    declip_detect_clipping(ch.get(), x.data(), 1000.0f);  // every value a NaN after the transforms
    long total = 0;
    for (int b = 0; b < kDeclipHistogramBins; ++b) total += ch->histPositive[b];
    // The count covers the block without 32 samples at each end, and each value lands in exactly
    // one bin even when it is a NaN. The total is that of one block, so the counts start afresh
    // with each call.
    EXPECT_EQ(total, 256 - 64);
}

TEST_F(Declip, LongTermHistogramEdgesAndRing) {
    ch->SetBlock(8, 48000.0f);
    // A ring of two blocks is the shortest in which the third call below has to push out the
    // first.
    ch->historyBlocks = 2;
    std::vector<float> x(256, 0.0f);
    // The expected counts fit bins 64 wide with zero in bin 640: 40959 / 64 + 640 falls in bin
    // 1279. 50000 lies past the top and joins it there, while -41024 lies below the range and goes
    // to bin 0.
    x[100] = 40959.0f;
    x[101] = -41024.0f;
    x[102] = 50000.0f;
    declip_detect_clipping(ch.get(), x.data(), 1000.0f);
    // The transform pair changes values by far less than a bin.
    EXPECT_EQ(ch->longSum[1279], 2);
    EXPECT_EQ(ch->longSum[0], 1);
    EXPECT_EQ(ch->longSum[640], 256 - 64 - 3);
    declip_detect_clipping(ch.get(), x.data(), 1000.0f);
    EXPECT_TRUE(ch->ringFull);
    EXPECT_EQ(ch->longSum[1279], 4);
    declip_detect_clipping(ch.get(), std::vector<float>(256, 0.0f).data(), 1000.0f);
    EXPECT_EQ(ch->longSum[1279], 2) << "the oldest block left the ring";
    // One block with three outliers gives 189 zeros and the silent block 192, together 381.
    EXPECT_EQ(ch->longSum[640], 2 * (256 - 64) - 3);
}

}  // namespace
