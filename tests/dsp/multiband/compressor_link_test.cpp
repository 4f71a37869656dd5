// The wideband compressor's channel link, gain hold and gain-shape mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "compressor_rig.h"

namespace {

// Sample t of channel c of a programme of loud, quiet, silent and full-scale stretches of
// `stretch` samples each, the channels a stretch apart.
float stretches(int t, int c, int stretch) {
    const int part = (t / stretch + c) % 4;
    const float level = part == 0 ? 9000.0f : part == 1 ? 300.0f : part == 2 ? 0.0f : 32767.0f;
    return level * std::sin(0.05f * float(t) * float(c + 1));
}

class CompressorLink : public ::testing::Test {
protected:
    CompressorRig rig;
    // Level and envelope rows of the two channels: channel 0 louder in the first half, channel 1
    // in the second.
    void FillRows() {
        for (int i = 0; i < rig.n; ++i) {
            const float a = i < rig.n / 2 ? 3000.0f + i : 100.0f + 0.5f * i;
            const float b = i < rig.n / 2 ? 50.0f + 0.25f * i : 4000.0f - 0.1f * i;
            rig.Row(rig.level, 0)[i] = a;
            rig.Row(rig.level, 1)[i] = b;
            rig.Row(rig.env, 0)[i] = a * 1.5f;
            rig.Row(rig.env, 1)[i] = b * 0.5f;
        }
    }
};

TEST_F(CompressorLink, SeparationLinksTheDetectorRows) {
    struct Case {
        const char* name;
        bool peak;
        float sep;
        int channels;
    };
    for (const Case& k : {Case{"peak independent", true, 1.0f, 2}, Case{"rms independent", false, 1.0f, 2},
                          Case{"peak linked", true, 0.0f, 2}, Case{"rms linked", false, 0.0f, 2},
                          Case{"peak half", true, 0.5f, 2}, Case{"rms half", false, 0.5f, 2},
                          Case{"peak mono", true, 0.0f, 1}}) {
        SCOPED_TRACE(k.name);
        FillRows();
        const std::vector<float> level = rig.level, env = rig.env;
        rig.Detection(!k.peak);
        rig.band.channel_separation = k.sep;
        rig.comp->channelCount = k.channels;
        rig.comp->CombineChannels();
        for (const auto& [after, before] : {std::pair{&rig.level, &level}, std::pair{&rig.env, &env}}) {
            for (int i = 0; i < rig.n; ++i) {
                const float x0 = (*before)[i], x1 = (*before)[CompressorRig::kRow + i];
                const float y0 = (*after)[i], y1 = (*after)[CompressorRig::kRow + i];
                if (k.sep >= 1.0f || k.channels < 2) {
                    ASSERT_EQ(y0, x0);
                    ASSERT_EQ(y1, x1);
                    continue;
                }
                if (k.peak) {
                    // Never below the channel's own level; fully linked, both take the larger.
                    ASSERT_GE(y0, x0);
                    ASSERT_GE(y1, x1);
                    const float m = std::max(x0, x1) * (1.0f - k.sep);
                    ASSERT_FLOAT_EQ(y0, std::max(k.sep * x0 + m, x0));
                    ASSERT_FLOAT_EQ(y1, std::max(k.sep * x1 + m, x1));
                } else {
                    const float m = std::sqrt((x0 * x0 + x1 * x1) * 0.5f) * (1.0f - k.sep);
                    ASSERT_NEAR(y0, k.sep * x0 + m, 1e-5f * (x0 + x1)) << i;
                    ASSERT_NEAR(y1, k.sep * x1 + m, 1e-5f * (x0 + x1)) << i;
                }
                if (k.sep == 0.0f) {
                    ASSERT_NEAR(y0, y1, 1e-6f * y0);
                }
            }
        }
    }
    // RMS linking can lower the louder channel.
    FillRows();
    rig.Detection(true);
    rig.band.channel_separation = 0.0f;
    rig.comp->channelCount = 2;
    const float before = rig.Row(rig.level, 0)[10];
    rig.comp->CombineChannels();
    EXPECT_LT(rig.Row(rig.level, 0)[10], before);
    // Silence in both channels stays silence (no 0 x infinity in the four-wide root).
    std::fill(rig.level.begin(), rig.level.end(), 0.0f);
    std::fill(rig.env.begin(), rig.env.end(), 0.0f);
    rig.comp->CombineChannels();
    for (int i = 0; i < rig.n; ++i) ASSERT_EQ(rig.level[i] + rig.env[CompressorRig::kRow + i], 0.0f);
}

// The four-wide peak link is the formula sample by sample, bit for bit, with std::max's choices
// where a value is NaN or the two are equal: every position has its own values (a wrong lane
// shows), NaNs sit in either channel at different lanes.
TEST_F(CompressorLink, PeakLinkIsTheSampleBySampleFormula) {
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    rig.Detection(false);
    rig.comp->channelCount = 2;
    for (float sep : {0.0f, 0.3f, 0.75f}) {
        SCOPED_TRACE(sep);
        for (std::vector<float>* row : {&rig.level, &rig.env})
            for (int i = 0; i < rig.n; ++i) {
                const float a = 10.0f + float((i * 53) % 1000), b = 10.0f + float((i * 71) % 1000);
                (*row)[i] = i % 13 == 1 ? nan : i % 17 == 0 ? b : a;
                (*row)[CompressorRig::kRow + i] = i % 11 == 2 ? nan : b;
            }
        const std::vector<float> level = rig.level, env = rig.env;
        rig.band.channel_separation = sep;
        rig.comp->CombineChannels();
        for (const auto& [after, before] : {std::pair{&rig.level, &level}, std::pair{&rig.env, &env}}) {
            for (int i = 0; i < rig.n; ++i) {
                const float x0 = (*before)[i], x1 = (*before)[CompressorRig::kRow + i];
                const float m = std::max(x0, x1) * (1.0f - sep);
                ASSERT_EQ(bits((*after)[i]), bits(std::max(sep * x0 + m, x0))) << i;
                ASSERT_EQ(bits((*after)[CompressorRig::kRow + i]), bits(std::max(sep * x1 + m, x1))) << i;
            }
        }
    }
}

// The hold over the lookahead starts every gain rise a samples early; a below 4 samples is no hold,
// 4 to 11 samples hold 8.
TEST_F(CompressorLink, GainHoldStartsEveryRiseTheLookaheadEarly) {
    struct Case {
        float samples;  // lookahead in samples at 48 kHz
        int hold;
    };
    for (const Case& k : {Case{0.0f, 0}, Case{3.0f, 0}, Case{4.0f, 8}, Case{11.0f, 8}, Case{12.0f, 16},
                          Case{96.0f, 96}}) {
        SCOPED_TRACE(k.samples);
        rig.dyn.lookahead = k.samples / 48.0f;
        rig.band.channel_separation = 1.0f;
        const int rises[2] = {1000, 2500};
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rig.n; ++i) {
                float g = 1.0f;
                if (i >= rises[c]) g = 1.5f;
                if (i >= rises[c] + 300) g = 1.2f;  // a fall stays where it is
                rig.comp->gainRow[c][i] = g;
            }
        rig.comp->SmoothGains();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rig.n; ++i) {
                const float expected = i >= rises[c] + 300 ? 1.2f : i >= rises[c] - k.hold ? 1.5f : 1.0f;
                ASSERT_EQ(rig.comp->gainRow[c][i], expected) << "channel " << c << " at " << i;
            }
    }
    // The tail is held at the last gain.
    rig.dyn.lookahead = 1.0f;  // 48 samples
    for (int i = 0; i < rig.n; ++i) rig.comp->gainRow[0][i] = i == rig.n - 1 ? 2.0f : 1.0f;
    rig.comp->SmoothGains();
    for (int i = 0; i < rig.n; ++i) ASSERT_EQ(rig.comp->gainRow[0][i], i >= rig.n - 1 - 48 ? 2.0f : 1.0f) << i;
}

TEST_F(CompressorLink, LinkedGainsTakeTheSmallerOne) {
    rig.dyn.lookahead = 0.0f;
    for (float sep : {1.0f, 0.0f, 0.25f}) {
        SCOPED_TRACE(sep);
        rig.band.channel_separation = sep;
        for (int i = 0; i < rig.n; ++i) {
            rig.comp->gainRow[0][i] = 1.0f + 0.001f * (i % 100);
            rig.comp->gainRow[1][i] = 1.0f + 0.002f * (i % 37);
        }
        rig.comp->SmoothGains();
        for (int i = 0; i < rig.n; ++i) {
            const float g0 = 1.0f + 0.001f * (i % 100), g1 = 1.0f + 0.002f * (i % 37);
            const float m = std::min(g0, g1) * (1.0f - sep);
            ASSERT_FLOAT_EQ(rig.comp->gainRow[0][i], sep * g0 + m) << i;
            ASSERT_FLOAT_EQ(rig.comp->gainRow[1][i], sep * g1 + m) << i;
        }
    }
    // One channel: the gains are only held.
    rig.comp->channelCount = 1;
    rig.band.channel_separation = 0.0f;
    for (int i = 0; i < rig.n; ++i) rig.comp->gainRow[0][i] = rig.comp->gainRow[1][i] = 1.0f + (i & 1);
    rig.comp->gainRow[1][5] = 7.0f;
    rig.comp->SmoothGains();
    EXPECT_EQ(rig.comp->gainRow[1][5], 7.0f);
    EXPECT_EQ(rig.comp->gainRow[0][4], 1.0f);
}

// ---------------------------------------------------------------- gain shape

class CompressorGainShape : public ::testing::Test {
protected:
    static void Configure(CompressorRig& r) {
        r.GainShapeMode(true);
        r.Block(4096, 1024, false);
        r.dyn.lookahead = 2.0f;
        r.band.channel_separation = 0.5f;
        r.dyn.BigSpikeRemoval = 3.0f;  // the onset cap and its hold at work
    }
    // Block b of a signal with a quiet passage, loud onsets and steady parts; the channel step,
    // the gain step of both channels and the hold and link, as a block step runs them.
    static void RunBlock(CompressorRig& r, int b) {
        for (int c = 0; c < 2; ++c) {
            float* x = r.Row(r.samples, c);
            for (int i = 0; i < r.n; ++i) {
                const int t = b * 3072 + i;
                const float level = (t / 5000 + c) % 3 == 0 ? 300.0f : 9000.0f;
                x[i] = level * std::sin(0.05f * t * (c + 1));
            }
        }
        for (int c = 0; c < 2; ++c) r.comp->ChannelStep(c);
        r.comp->PrepareGains();
        for (int c = 0; c < 2; ++c) r.comp->ApplyGains(c, 0);
        r.comp->SmoothGains();
    }
};

TEST_F(CompressorGainShape, GainsAreOneOrMoreAndFinite) {
    CompressorRig rig;
    Configure(rig);
    float largest = 1.0f;
    for (int b = 0; b < 8; ++b) {
        RunBlock(rig, b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rig.n; ++i) {
                const float g = rig.comp->gainRow[c][i];
                ASSERT_TRUE(std::isfinite(g)) << i;
                ASSERT_GE(g, 1.0f) << "block " << b << " channel " << c << " at " << i;
                largest = std::max(largest, g);
            }
    }
    EXPECT_GT(largest, 1.0f);  // the onsets raised the gain somewhere
    for (int c = 0; c < 2; ++c) {
        EXPECT_GE(rig.comp->shapeLevel[c].load(), 0.0f);
        EXPECT_LE(rig.comp->shapeLevel[c].load(), 1.0f);
        EXPECT_GE(rig.comp->kernelGain[c].load(), 0.0f);
    }
    // The samples themselves are left to the block step.
    const std::vector<float> before = rig.samples;
    rig.comp->PrepareGains();
    rig.comp->ApplyGains(0, 0);
    EXPECT_EQ(rig.samples, before);
}

// The level spread reads the decaying level histogram over the bins that hold counts only: the
// same gains and spread, to the bit, as a pass over the whole row, for long blocks and for the
// short, much-overlapped blocks of the low-latency chain, through silence (no bin holds a count)
// and full-scale peaks (the top bin).
TEST_F(CompressorGainShape, LevelSpreadMatchesTheWholeHistogramRow) {
    struct Case {
        int size, overlap;
    };
    for (const Case k : {Case{4096, 1024}, Case{128, 96}}) {
        CompressorRig narrowed, whole;
        for (CompressorRig* r : {&narrowed, &whole}) {
            Configure(*r);
            r->Block(k.size, k.overlap, false);
        }
        const int hop = k.size - k.overlap;
        const int blocks = 4 * 48000 / hop / (k.size > 1024 ? 4 : 16);
        for (int b = 0; b < blocks; ++b) {
            for (CompressorRig* r : {&narrowed, &whole}) {
                for (int c = 0; c < 2; ++c) {
                    float* x = r->Row(r->samples, c);
                    for (int i = 0; i < r->n; ++i) {
                        // Stretches of about 2,000 samples.
                        x[i] = stretches(b * hop + i, c, 2000);
                    }
                }
                if (r == &whole)
                    for (int c = 0; c < 2; ++c) {
                        r->comp->histogramFrom[c] = 0;
                        r->comp->histogramTo[c] = 512;
                    }
                for (int c = 0; c < 2; ++c) r->comp->ChannelStep(c);
                r->comp->PrepareGains();
                for (int c = 0; c < 2; ++c) r->comp->ApplyGains(c, 0);
                r->comp->SmoothGains();
            }
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(narrowed.comp->shapeLevel[c].load(), whole.comp->shapeLevel[c].load())
                    << k.size << " block " << b << " channel " << c;
                for (int i = 0; i < narrowed.n; ++i)
                    ASSERT_EQ(narrowed.comp->gainRow[c][i], whole.comp->gainRow[c][i])
                        << k.size << " block " << b << " channel " << c << " at " << i;
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ(narrowed.comp->levelHistogram[c][i], whole.comp->levelHistogram[c][i]) << i;
            }
        }
    }
}

// The block step makes both channels' gain shapes in one call, the channels' steps side by side:
// every row and every state word it leaves are those the one-channel calls leave, to the bit,
// block after block, for long and short blocks, blocks without an overlap and blocks that are all
// overlap (no group of their own), with and without the onsets and their cap. The two channels
// differ (level, frequency, a silent and a full-scale stretch), so a lane that took the other
// channel's row or state fails it. A sample that is not a number leaves the gains a zero sample
// leaves (the group peak passes it over).
TEST_F(CompressorGainShape, BothChannelsInOneCallAreEachChannelAloneBitForBit) {
    struct Case {
        const char* name;
        int size, overlap;
        bool punch;
        float spikeRemoval;
    };
    const Case cases[] = {
        {"4096, overlap 1024, onsets and cap", 4096, 1024, true, 3.0f},
        {"4096, no overlap, onsets without cap", 4096, 0, true, 10.0f},
        {"128, overlap 96, no onsets", 128, 96, false, 3.0f},
        {"256, all overlap", 256, 256, true, 3.0f},
        {"1024, overlap 256, preset words", 1024, 256, true, -1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CompressorRig one, both, zero;
        for (CompressorRig* r : {&one, &both, &zero}) {
            Configure(*r);
            r->Block(k.size, k.overlap, false);
            BandDynamicsSettings& d = r->dyn;
            if (k.spikeRemoval > 0.0f) {
                d.BigSpikeRemoval = k.spikeRemoval;
                d.PunchMultiply = 2.0f;
                d.PunchSubtract = 0.1f;
                d.PunchRiseTime = 0.005f;  // 240 samples: the onsets look 15 groups ahead
                d.PunchSpreadTime = 2.0f;
                d.SmoothLeft = d.SmoothRight = 0.5f;
                d.NewMul = 0.5f;
                d.NewSub = 0.2f;
                d.NewMax = 3.0f;
                d.FollowSpeed = 0.01f;
                d.Multiplier = d.lastValue = 1.0f;
                d.DynamicsDetection = 0.2f;
            }
            d.PunchOn = k.punch ? 1 : 0;
        }
        const int hop = std::max(k.size - k.overlap, 64);
        for (int b = 0; b < 12; ++b) {
            for (CompressorRig* r : {&one, &both, &zero}) {
                for (int c = 0; c < 2; ++c) {
                    float* x = r->Row(r->samples, c);
                    float* e = r->Row(r->env, c);
                    for (int i = 0; i < r->n; ++i) {
                        x[i] = stretches(b * hop + i, c, 700);
                    }
                    // The envelope rows as the channel step leaves them: one level per group.
                    for (int g = 0; g < r->n / 8; ++g) {
                        float m = 0.0f;
                        for (int j = 0; j < 8; ++j) m = std::max(m, std::fabs(x[8 * g + j]));
                        e[g] = 1.5f * m + 1.0f;
                    }
                }
                // Samples that are not a number in either half of a group (the first beside its
                // group's largest).
                for (int i : {3, 13}) r->Row(r->samples, 1)[i] = r == &zero ? 0.0f : std::numeric_limits<float>::quiet_NaN();
                r->comp->PrepareGains();
            }
            one.comp->ApplyGains(0, 0);
            one.comp->ApplyGains(1, 0);
            both.comp->ApplyGainsBoth(0);
            zero.comp->ApplyGainsBoth(0);
            const Compressor &a = *one.comp, &z = *both.comp, &o = *zero.comp;
            const int G = one.n / 8;
            auto same = [](const float* p, const float* q, int count) {
                return std::memcmp(p, q, sizeof(float) * size_t(count)) == 0;
            };
            for (int c = 0; c < 2; ++c) {
                SCOPED_TRACE(testing::Message() << "block " << b << " channel " << c);
                ASSERT_TRUE(same(a.gainRow[c], z.gainRow[c], one.n));
                ASSERT_TRUE(same(a.groupGainRow[c], z.groupGainRow[c], G));
                ASSERT_TRUE(same(a.onsetRow[c], z.onsetRow[c], G));
                ASSERT_TRUE(same(a.heldOnsetRow[c], z.heldOnsetRow[c], G));
                ASSERT_TRUE(same(a.previousPeakRow[c], z.previousPeakRow[c], G));
                ASSERT_TRUE(same(a.groupPeakRow[c], z.groupPeakRow[c], G));
                const float sa[] = {a.shapeAdaptedLevel[c], a.shapeLimitedGain[c], a.shapeTarget[c], a.shapeCarry[c],
                                    a.shapeHold2Level[c],   a.shapeHold2Slope[c],  a.shapeHoldLevel[c], a.shapeHoldSlope[c],
                                    a.shapeReleaseState[c], a.shapeFloorTracker[c], a.shapeCeilingTracker[c],
                                    a.shapeLevel[c].load(), a.kernelGain[c].load(), a.segmentGain[c].load()};
                const float sz[] = {z.shapeAdaptedLevel[c], z.shapeLimitedGain[c], z.shapeTarget[c], z.shapeCarry[c],
                                    z.shapeHold2Level[c],   z.shapeHold2Slope[c],  z.shapeHoldLevel[c], z.shapeHoldSlope[c],
                                    z.shapeReleaseState[c], z.shapeFloorTracker[c], z.shapeCeilingTracker[c],
                                    z.shapeLevel[c].load(), z.kernelGain[c].load(), z.segmentGain[c].load()};
                ASSERT_TRUE(same(sa, sz, int(std::size(sa))));
                ASSERT_EQ(std::memcmp(a.levelHistogram[c], z.levelHistogram[c], sizeof(a.levelHistogram[c])), 0);
                EXPECT_EQ(a.histogramFrom[c], z.histogramFrom[c]);
                EXPECT_EQ(a.histogramTo[c], z.histogramTo[c]);
                ASSERT_TRUE(same(z.gainRow[c], o.gainRow[c], one.n)) << "a sample that is not a number";
            }
        }
    }
}

// A reset compressor gives the same gains as a new one (the crossfade weights are rebuilt).
TEST_F(CompressorGainShape, ResetGivesTheGainsOfANewCompressor) {
    CompressorRig fresh, used;
    Configure(fresh);
    Configure(used);
    for (int b = 0; b < 5; ++b) RunBlock(used, b + 7);
    used.comp->Reset();
    for (int b = 0; b < 4; ++b) {
        RunBlock(fresh, b);
        RunBlock(used, b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < fresh.n; ++i)
                ASSERT_EQ(used.comp->gainRow[c][i], fresh.comp->gainRow[c][i]) << "block " << b << " channel " << c << " at " << i;
    }
}

}  // namespace
