// The wideband compressor's side chain on steady sines, bursts and silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "compressor_rig.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

class CompressorChannelStep : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_fft_specs(); }
    static void TearDownTestSuite() { release_fft_specs(); }
    CompressorRig rig;
};

TEST_F(CompressorChannelStep, RmsOfWholePeriodsAndPeakEnvelopeOfASteadySine) {
    const float A = 6000.0f;
    rig.Drive(2.0f, 1.5f);  // g = 3
    const float g = 3.0f;
    for (int c = 0; c < 2; ++c) rig.Sine(c, A, 1000.0 + 500.0 * c);  // 48 and 32 samples per period

    // RMS: 40 ms gives a half window of 960 samples, 1920 samples of whole periods for both
    // tones. The running sum holds one sample less than the window it is divided by: up to
    // 2/1920 of the power, 1/1920 = 5.2e-4 of the level short; its float updates (about 6000 of
    // them) add at most 6000 eps / 2 = 1.8e-4 of the level.
    rig.Detection(true);
    rig.dyn.RMS_block_size = 40.0f;
    for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
    for (int c = 0; c < 2; ++c) {
        const float* lvl = rig.Row(rig.level, c);
        const float* env = rig.Row(rig.env, c);
        for (int i = 960; i < rig.n - 960; ++i) {
            ASSERT_NEAR(lvl[i], g * A / std::sqrt(2.0f), 1e-3f * g * A / std::sqrt(2.0f)) << "channel " << c << " at " << i;
            ASSERT_EQ(env[i], lvl[i]);
        }
    }

    // Peak envelope by groups and sample by sample, with a slow release (10 ms per 3 dB): g A at
    // every period's peak away from the block's edges, sagging by a few percent in between.
    rig.Detection(false);
    rig.dyn.PEAK_base_value = 10.0f;
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "sample by sample" : "by groups");
        rig.SampleAccurate(exact);
        for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
        for (int c = 0; c < 2; ++c) {
            const float* lvl = rig.Row(rig.level, c);
            const float* env = rig.Row(rig.env, c);
            for (int i = 0; i < rig.n; ++i) {
                ASSERT_NEAR(lvl[i], std::fabs(rig.Row(rig.samples, c)[i]) * g, 1e-3f * g * A) << i;
                if (exact) {
                    ASSERT_GE(env[i], lvl[i]) << i;
                }
            }
            const int period = c == 0 ? 48 : 32;
            for (int start = 480; start + period < rig.n - 480; start += period) {
                const float top = *std::max_element(env + start, env + start + period);
                const float low = *std::min_element(env + start, env + start + period);
                ASSERT_NEAR(top, g * A, 1e-3f * g * A) << "channel " << c << " at " << start;
                ASSERT_GT(low, 0.95f * g * A) << "channel " << c << " at " << start;
            }
        }
    }
}

// Sample by sample with bass power 0: ahead of a single loud sample the envelope falls by 3 dB
// per peakBaseValue milliseconds once the coefficient has reached its limit.
TEST_F(CompressorChannelStep, PeakEnvelopeFallsAheadOfABurstBy3dBPerSmoothingTime) {
    rig.SampleAccurate(true);
    rig.dyn.PEAK_bass_pow = 0;
    for (float ms : {1.0f, 2.0f, 5.0f}) {
        SCOPED_TRACE(ms);
        rig.dyn.PEAK_base_value = ms;
        std::fill(rig.samples.begin(), rig.samples.end(), 0.0f);
        const int burst = 3000;
        rig.Row(rig.samples, 0)[burst] = 20000.0f;
        rig.comp->ChannelStep(0);
        const float* env = rig.Row(rig.env, 0);
        EXPECT_EQ(env[burst], 20000.0f);
        const int per = int(48.0f * ms + 0.5f);
        for (int steps = 1; steps <= 3 && burst - steps * per >= 0; ++steps) {
            const float expected = 20000.0f * std::pow(std::sqrt(0.5f), float(steps));
            EXPECT_NEAR(env[burst - steps * per], expected, 0.02f * expected) << steps * 3 << " dB";
        }
        // After the burst (earlier in the walk) the envelope is the silence.
        for (int i = burst + 1; i < rig.n; ++i) ASSERT_EQ(env[i], 0.0f);
    }
}

// Power 2, bass detection 100 Hz: ahead of a 30 Hz burst the envelope holds; ahead of a 3 kHz burst
// it falls at nearly the plain rate: by (1 - limit0 q^2) per sample, the steadiness q of the tone
// close to 1 (its signed sum averages away), as the burst left it.
TEST_F(CompressorChannelStep, BassContentHoldsTheEnvelope) {
    rig.SampleAccurate(true);
    rig.dyn.PEAK_bass_pow = 2;
    rig.dyn.PEAK_bass_sensitivity = 100.0f;
    rig.dyn.PEAK_base_value = 2.0f;
    const int start = 2048;
    std::fill(rig.samples.begin(), rig.samples.end(), 0.0f);
    rig.Sine(0, 10000.0f, 30.0, start, rig.n, start);
    rig.Sine(1, 10000.0f, 3000.0, start, rig.n, start);
    for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
    const int per = 96;  // 2 ms
    const float* low = rig.Row(rig.env, 0);
    const float* high = rig.Row(rig.env, 1);
    EXPECT_GT(low[start - per], 0.97f * low[start]);
    EXPECT_GT(low[start - 3 * per], 0.9f * low[start]);
    // The steadiness where the backward walk leaves the burst: the decaying signed and magnitude
    // sums of the samples (per-sample decay d1), in double.
    const double rate = 48000.0, b = 4.0 * rig.dyn.PEAK_bass_sensitivity / rate;
    const double d1 = std::exp(-0.34657362 * b);
    double signedSum = 1.0, absSum = 1.0;
    for (int i = rig.n - 1; i >= start; --i) {
        signedSum = signedSum * d1 + rig.Row(rig.samples, 1)[i];
        absSum = absSum * d1 + std::fabs(rig.Row(rig.samples, 1)[i]);
    }
    const double q = 1.0 - std::fabs(signedSum) / absSum;  // 0.9886
    const double limit0 = 1.0 - std::exp(-346.5736 / (rate * rig.dyn.PEAK_base_value));
    for (int steps : {1, 2}) {
        const double expected = std::pow(1.0 - limit0 * q * q, steps * per);
        // 192 float updates of the envelope (1.2e-5) and q through the reciprocal estimate
        // ((1 - q) x 1.5 x 2^-12 = 4e-6): 1e-4.
        EXPECT_NEAR(high[start - steps * per] / high[start], expected, 1e-4 * expected) << steps;
    }
}

TEST_F(CompressorChannelStep, FlatWeightingEqualsTheUnweightedFrame) {
    rig.Drive(1.25f, 1.0f);
    for (int c = 0; c < 2; ++c) {
        float* x = rig.Row(rig.samples, c);
        for (int i = 0; i < rig.n; ++i) x[i] = 3000.0f * std::sin(0.01f * i * (c + 1)) + 800.0f * std::sin(0.37f * i);
    }
    std::fill(rig.comp->weightingCurve, rig.comp->weightingCurve + 2112, 1.0f);
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        rig.band.itu1770_bass = rig.band.itu1770_head = rig.band.peq_on = 0;
        CompressorRig plain;
        plain.Drive(1.25f, 1.0f);
        plain.samples = rig.samples;
        plain.Block(4096, 0, false);
        for (int c = 0; c < 2; ++c) plain.comp->ChannelStep(c);
        (which == 0 ? rig.band.itu1770_bass : which == 1 ? rig.band.itu1770_head : rig.band.peq_on) = 1;
        for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rig.n; ++i) {
                ASSERT_NEAR(rig.comp->detectorFrame[c][i], plain.comp->detectorFrame[c][i], 1e-5f * 4725.0f) << i;
                ASSERT_NEAR(rig.Row(rig.env, c)[i], plain.Row(plain.env, c)[i], 1e-5f * 4725.0f) << i;
            }
    }
    // A weighting that takes everything away leaves a silent side chain.
    std::fill(rig.comp->weightingCurve, rig.comp->weightingCurve + 2112, 0.0f);
    rig.comp->ChannelStep(0);
    for (int i = 0; i < rig.n; ++i) ASSERT_NEAR(rig.comp->detectorFrame[0][i], 0.0f, 1e-3f);
}

// Silence gives rows of zeros in every form of the level measurement.
TEST_F(CompressorChannelStep, SilenceGivesZeroRowsInEveryForm) {
    struct Form {
        const char* name;
        bool rms, exact, shape;
    };
    for (const Form& f : {Form{"rms", true, false, false}, Form{"groups", false, false, false},
                          Form{"samples", false, true, false}, Form{"shape", false, false, true}}) {
        SCOPED_TRACE(f.name);
        rig.Detection(f.rms);
        rig.SampleAccurate(f.exact);
        rig.GainShapeMode(f.shape);
        std::fill(rig.level.begin(), rig.level.end(), 7.0f);
        std::fill(rig.env.begin(), rig.env.end(), 7.0f);
        for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
        const int envCount = f.shape ? rig.n / 8 : rig.n;
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < envCount; ++i) ASSERT_EQ(rig.Row(rig.env, c)[i], 0.0f) << i;
            if (!f.shape) {
                for (int i = 0; i < rig.n; ++i) ASSERT_EQ(rig.Row(rig.level, c)[i], 0.0f) << i;
            }
        }
    }
}

// A stored bass power above its range still writes the rows that the gain step reads (as 5).
TEST_F(CompressorChannelStep, BassPowerAboveItsRangeStillWritesTheRows) {
    for (int c = 0; c < 2; ++c) rig.Sine(c, 5000.0f, 200.0 * (c + 1));
    rig.dyn.PEAK_bass_pow = 5;
    for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
    const std::vector<float> envAt5 = rig.env, levelAt5 = rig.level;
    std::fill(rig.level.begin(), rig.level.end(), std::numeric_limits<float>::quiet_NaN());
    std::fill(rig.env.begin(), rig.env.end(), std::numeric_limits<float>::quiet_NaN());
    rig.dyn.PEAK_bass_pow = 9;
    for (int c = 0; c < 2; ++c) rig.comp->ChannelStep(c);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rig.n; ++i) {
            ASSERT_EQ(rig.Row(rig.env, c)[i], envAt5[c * CompressorRig::kRow + i]) << i;
            ASSERT_EQ(rig.Row(rig.level, c)[i], levelAt5[c * CompressorRig::kRow + i]) << i;
        }
}

// Overlapped blocks: the carried windowed values are added where they exist. With an overlap
// shorter than half the block the positions past the block's end read zero, not the rest of the
// row.
TEST_F(CompressorChannelStep, OverlappedWindowingReadsOnlyTheCarriedValues) {
    struct Case {
        int h;
    };
    for (Case k : {Case{2048}, Case{3072}, Case{1024}, Case{512}}) {
        SCOPED_TRACE(k.h);
        rig.Block(4096, k.h, true);
        rig.Drive(2.0f, 1.0f);
        const int L = 4096, D = L - k.h;
        float* o = rig.comp->detectorOverlap[0];
        for (int j = 0; j < CompressorRig::kRow; ++j) o[j] = j < L ? float(j) : 1e9f;
        std::vector<float> carried(o, o + CompressorRig::kRow);
        float* x = rig.Row(rig.samples, 0);
        for (int i = 0; i < L; ++i) x[i] = float(i % 17) - 8.0f;
        rig.comp->ChannelStep(0);
        for (int i = 0; i < L; ++i) {
            const float add = (i < std::max(k.h, D) && D + i < L) ? carried[D + i] : 0.0f;
            ASSERT_EQ(rig.comp->detectorFrame[0][i], (x[i] + add) * 2.0f) << i;
            ASSERT_EQ(o[i], x[i] + add) << i;
        }
    }
}

// Without the overlap arrangement the block's tail is carried into the next block's head.
TEST_F(CompressorChannelStep, PlainOverlapCarriesTheTail) {
    rig.Block(4096, 1024, false);
    float* x = rig.Row(rig.samples, 1);
    for (int i = 0; i < 4096; ++i) x[i] = float(i);
    rig.comp->ChannelStep(1);
    for (int i = 0; i < 4096; ++i) x[i] = 1.0f;
    rig.comp->ChannelStep(1);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(rig.comp->detectorFrame[1][i], 1.0f + float(3072 + i)) << i;
    for (int i = 1024; i < 4096; ++i) ASSERT_EQ(rig.comp->detectorFrame[1][i], 1.0f) << i;
}

// The four-wide forms of the windowing, the weighting, the group sums, the level row and the
// envelope interpolation give what the arithmetic sample by sample gives, bit for bit: windows,
// weights and samples differ at every position (a wrong lane shows), the values mix magnitudes
// (the order of a group's sums shows) and include -0 and a NaN, the block and overlap lengths are not
// multiples of four.
uint32_t bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST_F(CompressorChannelStep, FourWideFormsMatchTheSampleBySampleArithmetic) {
    struct Case {
        const char* name;
        int size, length, overlap;
        bool overlapMode, weighted, shape;
    };
    for (const Case& k : {Case{"plain", 4096, 4096, 1024, false, false, false},
                          Case{"plain odd", 4096, 4093, 17, false, false, false},
                          Case{"plain long overlap", 4096, 4091, 3001, false, false, false},
                          Case{"overlapped", 4096, 4096, 2048, true, false, false},
                          Case{"overlapped short", 4096, 4094, 1023, true, false, false},
                          Case{"overlapped long", 4096, 4095, 3071, true, false, false},
                          Case{"weighted", 4096, 4096, 1024, false, true, false},
                          Case{"weighted overlapped", 1024, 1021, 333, true, true, false},
                          Case{"shape", 4096, 4093, 17, false, false, true}}) {
        SCOPED_TRACE(k.name);
        CompressorRig r;
        r.Block(k.size, k.overlap, k.overlapMode);
        r.Drive(1.3f, 0.9f);
        r.GainShapeMode(k.shape);
        r.band.itu1770_bass = k.weighted ? 1 : 0;
        r.band.itu1770_head = r.band.peq_on = 0;
        Compressor& c = *r.comp;
        c.blockLength = k.length;
        const int N = k.size, L = k.length, H = k.overlap, D = L - H, T = std::max(H, D);
        std::vector<float> wb(CompressorRig::kRow), wc(CompressorRig::kRow), wd(CompressorRig::kRow);
        for (int i = 0; i < CompressorRig::kRow; ++i) {
            wb[i] = 0.5f + 0.001f * float(i % 997);
            wc[i] = 1.5f - 0.0007f * float(i % 1009);
            wd[i] = 0.25f + 0.0003f * float(i % 991);
        }
        c.windowB = wb.data();
        c.windowC = wc.data();
        c.windowD = wd.data();
        for (int i = 0; i <= N / 2; ++i) c.weightingCurve[i] = 0.2f + 0.0013f * float(i % 613);
        for (int ch = 0; ch < 2; ++ch) {
            float* x = r.Row(r.samples, ch);
            for (int i = 0; i < L; ++i) {
                const float big = 7000.0f * std::sin(0.013f * float(i) * float(ch + 1));
                x[i] = i % 29 == 0 ? -0.0f : (i % 3 == 0 ? big : big * 1e-6f + 0.3f * float(i % 7) - 1.0f);
            }
            // A NaN as the last sample of a group (not through the transform, which would spread it).
            if (!k.weighted) x[1007] = std::numeric_limits<float>::quiet_NaN();
            for (int i = 0; i < CompressorRig::kRow; ++i) c.detectorOverlap[ch][i] = 0.01f * float((i * 37) % 4001) - 20.0f;
        }
        const float g = 1.3f * 0.9f;
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(ch);
            // The reference side chain, sample by sample.
            std::vector<float> x(r.Row(r.samples, ch), r.Row(r.samples, ch) + CompressorRig::kRow);
            std::vector<float> o(c.detectorOverlap[ch], c.detectorOverlap[ch] + CompressorRig::kRow);
            std::vector<float> p(c.detectorFrame[ch], c.detectorFrame[ch] + 4256);
            if (k.weighted) {
                const FftSpec* plan = fft_specs[c.fft_order - 1];
                ASSERT_EQ(fft_forward(plan, x.data(), p.data(), c.fft_work), kFftOk);
                for (int i = 0; i <= N / 2; ++i) {
                    p[2 * i] *= c.weightingCurve[i];
                    p[2 * i + 1] *= c.weightingCurve[i];
                }
                fft_inverse_inplace(plan, p.data(), c.fft_work);
                std::copy(p.begin(), p.begin() + N, x.begin());
            }
            if (k.overlapMode) {
                for (int i = 0; i < T; ++i) {
                    const float a = wb[i] * x[i] + (D + i < L ? o[D + i] : 0.0f);
                    o[i] = a;
                    p[i] = a * wd[i] * g;
                }
                for (int i = T; i < L; ++i) {
                    const float a = wb[i] * x[i];
                    o[i] = a;
                    p[i] = a * wd[i] * g;
                }
            } else {
                for (int i = 0; i < H; ++i) p[i] = (wb[i] * x[i] + o[i]) * g;
                for (int i = H; i < D; ++i) p[i] = x[i] * g;
                for (int i = D; i < L; ++i) {
                    o[i - D] = wb[i] * x[i];
                    p[i] = wc[i] * x[i] * g;
                }
            }
            std::fill(r.Row(r.level, ch), r.Row(r.level, ch) + CompressorRig::kRow, 7.0f);
            c.ChannelStep(ch);
            for (int i = 0; i < L; ++i) {
                ASSERT_EQ(bits(c.detectorFrame[ch][i]), bits(p[i])) << i;
                ASSERT_EQ(bits(c.detectorOverlap[ch][i]), bits(o[i])) << i;
            }
            const float* lvl = r.Row(r.level, ch);
            const float* env = r.Row(r.env, ch);
            for (int j = 0; j < N / 8; ++j) {
                float sum = 0.0f, mag = 0.0f, peak = 0.0f;
                for (int m = 0; m < 8; ++m) {
                    const float a = std::fabs(p[8 * j + m]);
                    sum += p[8 * j + m];
                    mag += a;
                    peak = std::max(peak, a);
                    // The gain-shape mode leaves the level row alone.
                    ASSERT_EQ(bits(lvl[8 * j + m]), bits(k.shape ? 7.0f : a)) << 8 * j + m;
                }
                ASSERT_EQ(bits(c.groupSignedSum[ch][j]), bits(sum)) << j;
                ASSERT_EQ(bits(c.groupAbsSum[ch][j]), bits(mag)) << j;
                ASSERT_EQ(bits(c.groupPeak[ch][j]), bits(peak)) << j;
                if (k.shape || j + 1 == N / 8) continue;
                for (int m = 1; m < 8; ++m)
                    ASSERT_EQ(bits(env[8 * j + m]), bits(env[8 * j] * (1.0f - 0.125f * m) + env[8 * j + 8] * (0.125f * m)))
                        << 8 * j + m;
            }
        }
    }
}

// Both channels in one call give what one call per channel gives, bit for bit, in every form of
// the level measurement; the channels carry different programs and overlaps (a mixed-up channel
// shows).
TEST_F(CompressorChannelStep, BothChannelsInOneCallMatchOneCallPerChannel) {
    struct Form {
        const char* name;
        bool rms, exact, shape;
    };
    for (const Form& f : {Form{"groups", false, false, false}, Form{"rms", true, false, false},
                          Form{"samples", false, true, false}, Form{"shape", false, false, true}}) {
        SCOPED_TRACE(f.name);
        CompressorRig one, both;
        for (CompressorRig* r : {&one, &both}) {
            r->Block(4096, 1024, false);
            r->Drive(1.1f, 1.2f);
            r->Detection(f.rms);
            r->SampleAccurate(f.exact);
            r->GainShapeMode(f.shape);
            r->dyn.PEAK_bass_pow = 3;
            r->Sine(0, 9000.0f, 60.0, 0, 2500);
            r->Sine(0, 300.0f, 3000.0, 0, 4096, 2500);
            r->Sine(1, 4000.0f, 900.0, 100);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < CompressorRig::kRow; ++i)
                    r->comp->detectorOverlap[c][i] = float((i * (c + 3)) % 101) * (c ? -7.0f : 5.0f);
        }
        for (int block = 0; block < 3; ++block) {
            SCOPED_TRACE(block);
            one.comp->ChannelStep(0);
            one.comp->ChannelStep(1);
            both.comp->ChannelStepBoth();
            for (int c = 0; c < 2; ++c) {
                SCOPED_TRACE(c);
                const Compressor &a = *one.comp, &b = *both.comp;
                for (int i = 0; i < CompressorRig::kRow; ++i) {
                    // The frame past the block is not the step's.
                    if (i < 4096) {
                        ASSERT_EQ(bits(b.detectorFrame[c][i]), bits(a.detectorFrame[c][i])) << i;
                    }
                    ASSERT_EQ(bits(b.detectorOverlap[c][i]), bits(a.detectorOverlap[c][i])) << i;
                    ASSERT_EQ(bits(both.Row(both.level, c)[i]), bits(one.Row(one.level, c)[i])) << i;
                    ASSERT_EQ(bits(both.Row(both.env, c)[i]), bits(one.Row(one.env, c)[i])) << i;
                }
                for (int k = 0; k < Compressor::kGroups; ++k) {
                    ASSERT_EQ(bits(b.groupPeak[c][k]), bits(a.groupPeak[c][k])) << k;
                    ASSERT_EQ(bits(b.groupSignedSum[c][k]), bits(a.groupSignedSum[c][k])) << k;
                    ASSERT_EQ(bits(b.groupAbsSum[c][k]), bits(a.groupAbsSum[c][k])) << k;
                }
            }
        }
    }
}

// The groups form's walk for every power of its bass term, one channel and both at once, against
// the recursion written out group by group: steadiness q = 1 - |signed| / |magnitude| (the
// reciprocal estimate), coefficient min(e + 8 step, limit0 q^power), the envelope's rise to each
// group peak and its fall at that coefficient (at least 0.00325).
TEST_F(CompressorChannelStep, GroupWalkFollowsTheRecursionAtEveryPower) {
    for (int power = 0; power <= 6; ++power) {
        SCOPED_TRACE(power);
        CompressorRig r;
        r.dyn.PEAK_bass_pow = power;
        r.Sine(0, 9000.0f, 40.0, 0, 2000);
        r.Sine(0, 2000.0f, 5000.0, 0, 4096, 2000);
        r.Sine(1, 6000.0f, 150.0, 300);
        for (bool both : {false, true}) {
            SCOPED_TRACE(both);
            if (both) {
                r.comp->ChannelStepBoth();
            } else {
                r.comp->ChannelStep(0);
                r.comp->ChannelStep(1);
            }
            const float rate = 48000.0f;
            const float limit0 = float(1.0 - std::exp(-346.5736 / (double(rate) * double(r.dyn.PEAK_base_value))));
            const float step8 = 8.0f * (0.005f * limit0);
            const float d8 = std::exp(-2.7725889f * (4.0f * r.dyn.PEAK_bass_sensitivity / rate));
            for (int c = 0; c < 2; ++c) {
                SCOPED_TRACE(c);
                const Compressor& k = *r.comp;
                float signedSum = 1.0f, absSum = 1.0f, e = 0.0f, v = 0.0f;
                for (int j = r.n / 8 - 1; j >= 0; --j) {
                    signedSum = signedSum * d8 + k.groupSignedSum[c][j];
                    absSum = absSum * d8 + k.groupAbsSum[c][j];
                    const float q = 1.0f - std::fabs(signedSum) * rcp_estimate(absSum);
                    float limit = limit0;
                    for (int m = 0; m < std::min(power, 5); ++m) limit *= q;
                    e = std::min(e + step8, limit);
                    const float peak = k.groupPeak[c][j];
                    v = e >= 0.0032500029f ? std::max(e * peak + (1.0f - e) * v, peak)
                                           : std::max(0.0032500029f * peak + 0.99675f * v, peak);
                    ASSERT_EQ(bits(r.Row(r.env, c)[8 * j]), bits(v)) << j;
                }
            }
        }
    }
}

}  // namespace
