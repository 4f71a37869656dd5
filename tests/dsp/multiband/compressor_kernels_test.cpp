// The wideband compressor's gain kernels: the template's instances against a run-time-switched
// reference, and the behaviours that tell the switches apart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "compressor_rig.h"
#include "gain_kernel_reference.h"

namespace {

using KernelMember = void (Compressor::*)(int, uint8_t, const GainKernelArgs&);
#define ORLAVEX_KERNEL_ENTRY(n) &Compressor::GainKernel##n,
const KernelMember kKernels[kGainKernelCount] = {ORLAVEX_GAIN_KERNELS(ORLAVEX_KERNEL_ENTRY)};
#undef ORLAVEX_KERNEL_ENTRY

// Kernel k (1 .. 113) or inline variant v as -v.
struct KernelId {
    int number;
    const GainKernelSwitches& Switches() const {
        return number > 0 ? kGainKernelTable[number - 1] : kInlineGainVariants[-number - 1];
    }
    void Run(Compressor& c, int channel, uint8_t rowOnly, const GainKernelArgs& a) const {
        if (number > 0)
            (c.*kKernels[number - 1])(channel, rowOnly, a);
        else
            c.InlineGainVariant(-number, channel, rowOnly, a);
    }
    std::string Name() const { return number > 0 ? "kernel " + std::to_string(number) : "inline " + std::to_string(-number); }
    // Both channels in one call.
    void RunBoth(Compressor& c, uint8_t rowOnly, const GainKernelArgs& a) const { c.GainKernelBoth(number, rowOnly, a); }
};

std::vector<KernelId> all_kernels() {
    std::vector<KernelId> out;
    for (int k = 1; k <= kGainKernelCount; ++k) out.push_back({k});
    for (int v = 1; v <= 7; ++v) out.push_back({-v});
    return out;
}

constexpr float kThreshold = 8192.0f;
constexpr float kKneeDb = 6.0f;

GainKernelArgs kernel_args(const Compressor& c) {
    GainKernelArgs a;
    const float K = std::pow(10.0f, -kKneeDb / 20.0f);
    a.outputFactor = 1.3f;
    a.holdRate = 1000.0f / (20.0f * 48000.0f);
    a.gateInverse = 1.0f / 2000.0f;
    a.kneeLow = kThreshold * K;
    a.kneeHigh = kThreshold / K;
    a.threshold = kThreshold;
    a.releaseStep = c.releaseStep;
    a.fastReleaseStep = c.fastReleaseStep;
    return a;
}

// Settings that let every part of a kernel act: mixed feedback, a release share, dynamic
// release, a fast attack that can trip, a limit level that the loud parts reach.
void kernel_settings(CompressorRig& r) {
    r.band.feedback = 0.6f;
    r.band.clip = 30000.0f;
    r.band.upspeed = 300.0f;
    r.band.downspeed = 5.0f;
    r.dyn.continuous_release = 0.4f;
    r.dyn.dynamic_rise = 0.7f;
    r.dyn.constant_to_1 = 0.3f;
    r.dyn.up_travel_factor = 0.5f;
    r.dyn.fast_attack_ratio = 1.5f;
    r.dyn.fast_enable_minimum_drop = 1.2f;
    r.dyn.fast_attack_faster = 0.0005f;
    r.dyn.fast_release_faster = 4.0f;
    r.dyn.limiter_attack_distortion = 0.02f;
    r.dyn.clip_release = 30.0f;
    r.dyn.attack_gamma = 1.5f;
    r.dyn.release_gamma = 2.0f;
    r.comp->makeupGain = 1.1f;
    r.Curve(4.0f, kKneeDb);
}

// One level per sample: program bursts and pauses, with the edge values of the curve mixed in.
float level_at(int block, int channel, int i, int n, const GainKernelArgs& a) {
    const float edges[] = {0.0f,
                           1.0f,
                           std::nextafter(a.kneeLow, 0.0f),
                           a.kneeLow,
                           std::nextafter(a.kneeLow, 1e9f),
                           std::nextafter(a.kneeHigh, 0.0f),
                           a.kneeHigh,
                           std::nextafter(a.kneeHigh, 1e9f),
                           1e5f};
    const int k = i + 7 * block + 13 * channel;
    if (k % 5 == 0) return edges[(k / 5) % 9];
    const bool loud = ((i * 8) / std::max(n, 8) + block + channel) % 3 != 0;
    const float base = loud ? 20000.0f + 15000.0f * std::sin(0.01f * float(k)) : 300.0f + 200.0f * std::sin(0.003f * float(k));
    return std::fabs(base);
}

// Everything a kernel call writes.
struct Snapshot {
    std::vector<float> samples, aux, env, binGain, gain;
    std::vector<float> state;
    std::vector<int64_t> histogram;
    std::vector<uint32_t> seeds;
};

// The state, meters, histogram and seeds only.
Snapshot snapshot_state(CompressorRig& r) {
    Snapshot s;
    Compressor& c = *r.comp;
    for (int ch = 0; ch < 2; ++ch) {
        for (float v : {c.runningGain[ch], c.runningGain2[ch], c.previousGain[ch], c.attackProgress[ch],
                        c.fastAttackGain[ch], c.fastAttackLevel[ch], c.limiterGain[ch], c.releaseAccumulator[ch],
                        c.fastReleaseLevel[ch], c.kernelGain[ch].load(), c.segmentGain[ch].load(),
                        c.limiterGainMin[ch].load(), float(c.firstBlock[ch])})
            s.state.push_back(v);
        for (auto& h : c.gainHistogram[ch]) s.histogram.push_back(h.load());
        s.histogram.push_back(c.histogramTotal[ch].load());
        s.seeds.push_back(c.randomSeed[ch]);
    }
    return s;
}

Snapshot snapshot(CompressorRig& r) {
    Snapshot s = snapshot_state(r);
    Compressor& c = *r.comp;
    s.samples = r.samples;
    s.aux = r.aux;
    s.env = r.env;
    s.binGain.assign(&c.binGainRow[0][0], &c.binGainRow[0][0] + 2 * Compressor::kRow);
    s.gain.assign(&c.gainRow[0][0], &c.gainRow[0][0] + 2 * Compressor::kRow);
    return s;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <class T>
size_t first_difference(const std::vector<T>& a, const std::vector<T>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) return i;
    return a.size();
}

// ---------------------------------------------------------------- template against reference

struct Fixture {
    const char* name;
    int n, overlap;
    float lookaheadMs;  // 0; 0.02 = one sample; 4 or 100 = past the block
    bool rowOnly, smoothing;
    float storedGain;   // loaded before the first block (1 = as reset)
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const Fixture kFixtures[] = {
    {"64, no overlap, fresh", 64, 0, 0.0f, false, false, 1.0f},
    {"64, overlap 17, one sample ahead, rows only", 64, 17, 0.02f, true, false, 0.0f},
    {"64, full overlap, past the block, smoothing", 64, 64, 4.0f, false, true, kNan},
    {"64, overlap 17, rows only and smoothing", 64, 17, 0.0f, true, true, 1e6f},
    {"64, no overlap, past the block, rows only", 64, 0, 4.0f, true, false, 1.0f},
    {"4096, overlap 17, one sample ahead, smoothing, stored NaN", 4096, 17, 0.02f, false, true, kNan},
    {"4096, no overlap, no lookahead, stored 0", 4096, 0, 0.0f, false, false, 0.0f},
    {"4096, full overlap, past the block, rows only", 4096, 4096, 100.0f, true, false, 1e6f},
};

// One instance a fixture, every kernel in each (the whole table takes some 14 s in one piece).
class CompressorKernelFixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P(CompressorKernelFixtures, TemplateMatchesTheRunTimeSwitchedReferenceBitForBit) {
    const Fixture& f = GetParam();
    SCOPED_TRACE(f.name);
    for (const KernelId& k : all_kernels()) {
        SCOPED_TRACE(k.Name());
        // a: the kernel per channel; both: both channels in one call; b: the reference.
        CompressorRig a, both, b;
        for (CompressorRig* r : {&a, &both, &b}) {
            kernel_settings(*r);
            r->Block(f.n, f.overlap, false);
            r->dyn.lookahead = f.lookaheadMs;
            r->KernelFlag(f.smoothing);
            r->comp->makeupGain = 1.1f;
            r->comp->PrepareGains();
            for (int ch = 0; ch < 2; ++ch)
                r->comp->runningGain[ch] = r->comp->runningGain2[ch] = r->comp->previousGain[ch] = f.storedGain;
        }
        const GainKernelArgs args = kernel_args(*a.comp);
        for (int block = 0; block < 20; ++block) {
            if (block == 9) {
                // The meter's reader asks for a restart halfway.
                a.comp->read[0] = both.comp->read[0] = b.comp->read[0] = 1;
            }
            for (CompressorRig* r : {&a, &both, &b}) {
                for (int ch = 0; ch < 2; ++ch) {
                    float* x = r->Row(r->samples, ch);
                    float* l = r->Row(r->level, ch);
                    float* e = r->Row(r->env, ch);
                    for (int i = 0; i < f.n; ++i) {
                        l[i] = level_at(block, ch, i, f.n, args);
                        e[i] = 0.8f * l[i];
                        x[i] = (i % 2 ? -1.0f : 1.0f) * (100.0f + float(i % 97));
                    }
                }
            }
            for (int ch = 0; ch < 2; ++ch) {
                k.Run(*a.comp, ch, f.rowOnly, args);
                reference_gain_kernel(*b.comp, k.Switches(), ch, f.rowOnly, args);
            }
            k.RunBoth(*both.comp, f.rowOnly, args);
            // Rows compared in place over the block (both channels), then the state.
            for (CompressorRig* t : {&a, &both}) {
                SCOPED_TRACE(t == &a ? "one channel per call" : "both channels in one call");
                for (int ch = 0; ch < 2; ++ch) {
                    const size_t bytes = sizeof(float) * size_t(f.n);
                    ASSERT_EQ(std::memcmp(t->Row(t->samples, ch), b.Row(b.samples, ch), bytes), 0) << "samples, block " << block;
                    ASSERT_EQ(std::memcmp(t->Row(t->aux, ch), b.Row(b.aux, ch), bytes), 0) << "ahead levels, block " << block;
                    ASSERT_EQ(std::memcmp(t->Row(t->env, ch), b.Row(b.env, ch), bytes), 0) << "peak levels, block " << block;
                    ASSERT_EQ(std::memcmp(t->comp->binGainRow[ch], b.comp->binGainRow[ch], bytes), 0) << "aux row, block " << block;
                    ASSERT_EQ(std::memcmp(t->comp->gainRow[ch], b.comp->gainRow[ch], bytes), 0) << "gain row, block " << block;
                }
                const Snapshot sa = snapshot_state(*t), sb = snapshot_state(b);
                ASSERT_TRUE(same_bits(sa.state, sb.state)) << "block " << block << " state " << first_difference(sa.state, sb.state);
                ASSERT_EQ(sa.histogram, sb.histogram) << "block " << block;
                ASSERT_EQ(sa.seeds, sb.seeds) << "block " << block;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CompressorKernelFixtures, ::testing::ValuesIn(kFixtures));

// ---------------------------------------------------------------- properties

// A rig whose samples are 1.0 and whose limiter never acts: the output is the applied gain.
struct GainProbe {
    CompressorRig r;
    GainKernelArgs args;
    explicit GainProbe(int n = 1024, int overlap = 0) {
        kernel_settings(r);
        r.band.clip = 1e12f;
        r.Block(n, overlap, false);
        r.comp->makeupGain = 1.0f;
        r.comp->PrepareGains();
        args = kernel_args(*r.comp);
        args.outputFactor = 1.0f;
    }
    // The levels of block b; the pattern repeats every `period` samples whatever the block size.
    void Levels(int block, int period = 1024) {
        for (int ch = 0; ch < 2; ++ch) {
            float* x = r.Row(r.samples, ch);
            float* l = r.Row(r.level, ch);
            float* e = r.Row(r.env, ch);
            for (int i = 0; i < r.n; ++i) {
                l[i] = level_at(block, ch, i, period, args);
                e[i] = l[i];
                x[i] = 1.0f;
            }
        }
    }
};

// Continuous release (alone or after the table step) never takes H above 1; table release alone
// never above the release target, here at most 1.5 (a curve that raises quiet levels).
TEST(CompressorKernels, ReleaseNeverPassesItsBound) {
    for (const KernelId& k : all_kernels()) {
        SCOPED_TRACE(k.Name());
        const GainKernelSwitches& s = k.Switches();
        GainProbe p;
        p.r.comp->ratioPowTable[128] = 1.5f;  // below the knee: +3.5 dB
        // A fast release at full speed: the gain reaches its target within the blocks.
        p.r.band.upspeed = 5.0f;
        p.r.comp->PrepareGains();
        p.args.gateInverse = 1e12f;
        p.args.releaseStep = p.r.comp->releaseStep;
        p.args.fastReleaseStep = p.r.comp->fastReleaseStep;
        const float bound = s.release == KernelRelease::Table ? 1.5f : 1.0f;
        float highest = 0.0f;
        for (int block = 0; block < 6; ++block) {
            // A loud start, then quiet levels whose target lies above 1.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < p.r.n; ++i) {
                    p.r.Row(p.r.level, ch)[i] = p.r.Row(p.r.env, ch)[i] = i < 200 ? 30000.0f : 300.0f;
                    p.r.Row(p.r.samples, ch)[i] = 1.0f;
                }
            for (int ch = 0; ch < 2; ++ch) k.Run(*p.r.comp, ch, 0, p.args);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < p.r.n; ++i) highest = std::max(highest, p.r.Row(p.r.samples, ch)[i]);
        }
        // The limiter gain may pass 1 by the reciprocal's error.
        EXPECT_LE(highest, bound * (1.0f + 1.0f / 2048.0f));
        if (s.release == KernelRelease::Table && !s.fastAttack) {
            EXPECT_GT(highest, 1.01f) << "the table release reached above 1";
        }
    }
}

// What the overlap samples compute never reaches the stored state. (The limiter meter runs over
// the whole call; with the fast attack the burst weights are held backwards over the whole block,
// so the applied gain, and with it the limiter gain, of the hop may see the overlap.)
TEST(CompressorKernels, StateAfterAnOverlappedBlockIsTheStateAfterItsHop) {
    constexpr int kPerChannel = 13, kLimiterGain = 6, kAppliedGain = 10, kMeter = 11;
    for (const KernelId& k : all_kernels()) {
        SCOPED_TRACE(k.Name());
        GainProbe whole(128, 64), hop(64, 0);
        for (GainProbe* p : {&whole, &hop}) {
            // Envelopes that follow the level at once: the hop's rows do not see the overlap.
            p->r.dyn.limiter_attack_distortion = 1.0f;
            p->r.band.clip = 20000.0f;
        }
        for (int block = 0; block < 4; ++block) {
            whole.Levels(block, 128);
            hop.Levels(block, 128);
            // The overlap of the long block holds other levels.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 64; i < 128; ++i) whole.r.Row(whole.r.level, ch)[i] = whole.r.Row(whole.r.env, ch)[i] = 55555.0f;
            for (int ch = 0; ch < 2; ++ch) {
                k.Run(*whole.r.comp, ch, 0, whole.args);
                k.Run(*hop.r.comp, ch, 0, hop.args);
            }
            Snapshot a = snapshot(whole.r), b = snapshot(hop.r);
            for (int ch = 0; ch < 2; ++ch) {
                for (int skip : {kLimiterGain, kAppliedGain, kMeter}) {
                    if (skip != kMeter && !k.Switches().fastAttack) continue;
                    a.state[ch * kPerChannel + skip] = b.state[ch * kPerChannel + skip] = 0.0f;
                }
            }
            ASSERT_TRUE(same_bits(a.state, b.state)) << "block " << block << " state " << first_difference(a.state, b.state);
            ASSERT_EQ(a.histogram, b.histogram);
        }
    }
}

// Pairs that compute the same thing: 055 is 052 at lookahead 0 (bit for bit); 061 with its
// dynamic release neutral is 059, and 036 .. 039 are 001 .. 004 at feedback 1, within the error
// of the approximate reciprocal.
TEST(CompressorKernels, TwinKernelsAgree) {
    struct Twin {
        int a, b;
        float feedback, rise, toUnity;
        float tolerance;  // relative; 0 = bit for bit
    };
    for (const Twin& t : {Twin{55, 52, 1.0f, 0.7f, 0.3f, 0.0f}, Twin{61, 59, 1.0f, 1.0f, 0.0f, 2e-3f},
                          Twin{36, 1, 1.0f, 0.7f, 0.3f, 2e-3f}, Twin{37, 2, 1.0f, 0.7f, 0.3f, 2e-3f},
                          Twin{38, 3, 1.0f, 0.7f, 0.3f, 2e-3f}, Twin{39, 4, 1.0f, 0.7f, 0.3f, 2e-3f}}) {
        SCOPED_TRACE(std::to_string(t.a) + " against " + std::to_string(t.b));
        CompressorRig ra, rb;
        for (CompressorRig* r : {&ra, &rb}) {
            kernel_settings(*r);
            r->band.feedback = t.feedback;
            r->dyn.dynamic_rise = t.rise;
            r->dyn.constant_to_1 = t.toUnity;
            r->dyn.lookahead = 0.0f;
            r->Block(1024, 100, false);
            r->comp->PrepareGains();
        }
        const GainKernelArgs args = kernel_args(*ra.comp);
        for (int block = 0; block < 8; ++block) {
            for (CompressorRig* r : {&ra, &rb})
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < r->n; ++i) {
                        r->Row(r->level, ch)[i] = r->Row(r->env, ch)[i] = level_at(block, ch, i, r->n, args);
                        r->Row(r->samples, ch)[i] = 1000.0f;
                    }
            for (int ch = 0; ch < 2; ++ch) {
                KernelId{t.a}.Run(*ra.comp, ch, 0, args);
                KernelId{t.b}.Run(*rb.comp, ch, 0, args);
            }
            if (t.tolerance == 0.0f) {
                const Snapshot a = snapshot(ra), b = snapshot(rb);
                ASSERT_TRUE(same_bits(a.samples, b.samples)) << block;
                ASSERT_TRUE(same_bits(a.state, b.state)) << block;
            } else {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < ra.n; ++i) {
                        const float x = ra.Row(ra.samples, ch)[i], y = rb.Row(rb.samples, ch)[i];
                        ASSERT_NEAR(x, y, t.tolerance * std::fabs(y)) << "block " << block << " at " << i;
                    }
            }
        }
    }
}

// With the level row equal to the samples' magnitude, no output sample passes the limit level
// over the drive, times the output factor (within the reciprocal's error).
TEST(CompressorKernels, OutputNeverPassesTheLimit) {
    for (const KernelId& k : all_kernels()) {
        SCOPED_TRACE(k.Name());
        for (bool smoothing : {false, true}) {
            CompressorRig r;
            kernel_settings(r);
            r.band.clip = 12000.0f;
            r.band.feedback = k.Switches().detection == KernelDetection::Gain ? 1.0f : 0.6f;
            r.dyn.lookahead = 1.5f;
            r.KernelFlag(smoothing);
            r.Block(4096, 512, false);
            r.comp->makeupGain = 1.2f;
            r.comp->PrepareGains();
            const GainKernelArgs args = kernel_args(*r.comp);
            const float limit = 12000.0f / 1.2f * args.outputFactor * (1.0f + 1.0f / 1024.0f);
            for (int block = 0; block < 4; ++block) {
                for (int ch = 0; ch < 2; ++ch) {
                    float* x = r.Row(r.samples, ch);
                    for (int i = 0; i < r.n; ++i) {
                        const double tt = (block * 3584 + i) / 48000.0;
                        const double burst = ((i / 500 + block + ch) % 3 == 0) ? 1.0 : 0.05;
                        x[i] = float(60000.0 * burst * std::sin(2.0 * M_PI * (180.0 + 700.0 * ch) * tt));
                        r.Row(r.level, ch)[i] = std::fabs(x[i]);
                        r.Row(r.env, ch)[i] = 0.0f;
                    }
                }
                for (int ch = 0; ch < 2; ++ch) k.Run(*r.comp, ch, 0, args);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < r.n; ++i)
                        ASSERT_LE(std::fabs(r.Row(r.samples, ch)[i]), limit) << "block " << block << " at " << i;
            }
        }
    }
}

// The lookahead row pass: rows only leaves the samples as they were and the final gains in
// gainRow; a lookahead that rounds to no sample applies the row its own loop wrote, never a
// row of an earlier block.
TEST(CompressorKernels, LookaheadRowsOnlyAndTheZeroDelayCase) {
    const KernelId look{67};  // gain detection, table release, lookahead
    const KernelId plain{59};  // the same without lookahead
    CompressorRig r, q;
    for (CompressorRig* x : {&r, &q}) {
        kernel_settings(*x);
        x->band.feedback = 1.0f;
        x->dyn.continuous_release = 0.0f;
        x->dyn.lookahead = 0.005f;  // 0.24 + 0.5 samples: rounds to 0
        x->Block(1024, 0, false);
        x->comp->PrepareGains();
    }
    const GainKernelArgs args = kernel_args(*r.comp);
    // A stale row from an earlier block must not be applied.
    std::fill(&r.comp->binGainRow[0][0], &r.comp->binGainRow[0][0] + Compressor::kRow, 1e-3f);
    for (CompressorRig* x : {&r, &q})
        for (int i = 0; i < x->n; ++i) {
            x->Row(x->level, 0)[i] = x->Row(x->env, 0)[i] = level_at(0, 0, i, x->n, args);
            x->Row(x->samples, 0)[i] = 1000.0f;
        }
    look.Run(*r.comp, 0, 0, args);
    plain.Run(*q.comp, 0, 0, args);
    for (int i = 0; i < r.n; ++i) ASSERT_FLOAT_EQ(r.Row(r.samples, 0)[i], q.Row(q.samples, 0)[i]) << i;
    // Rows only: the samples stay; gainRow holds what the samples would have been multiplied by.
    r.dyn.lookahead = 2.0f;
    q.dyn.lookahead = 2.0f;
    for (CompressorRig* x : {&r, &q}) {
        x->comp->Reset();
        x->comp->PrepareGains();
        for (int i = 0; i < x->n; ++i) {
            x->Row(x->level, 0)[i] = x->Row(x->env, 0)[i] = level_at(1, 0, i, x->n, args);
            x->Row(x->samples, 0)[i] = 1000.0f;
        }
    }
    look.Run(*r.comp, 0, 1, args);
    look.Run(*q.comp, 0, 0, args);
    for (int i = 0; i < r.n; ++i) {
        ASSERT_EQ(r.Row(r.samples, 0)[i], 1000.0f) << i;
        ASSERT_NEAR(1000.0f * args.outputFactor * r.comp->gainRow[0][i], q.Row(q.samples, 0)[i],
                    1e-5f * q.Row(q.samples, 0)[i] + 1e-6f)
            << i;
    }
}

// Table positions stay inside their tables for any level. Levels a hair below the knee's top,
// huge and zero give gains in [0, 1]; not-a-number and infinite levels may spoil their own block
// (the audio they stand for is not a number either) but read nothing outside the tables, and the
// next block is sound again.
TEST(CompressorKernels, ExtremeLevelsStayInsideTheTables) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const KernelId& k : {KernelId{1}, KernelId{40}, KernelId{59}, KernelId{99}, KernelId{113}, KernelId{-7}}) {
        SCOPED_TRACE(k.Name());
        GainProbe p(256, 0);
        for (int block = 0; block < 6; ++block) {
            const bool broken = block % 2 == 1;
            const float finite[] = {std::nextafter(p.args.kneeHigh, 0.0f), 3e38f, 1e5f, 0.0f, p.args.kneeHigh};
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < p.r.n; ++i) {
                    const float v = broken && i % 7 == 3 ? (i % 2 ? nan : inf) : finite[(i + block) % 5];
                    p.r.Row(p.r.level, ch)[i] = p.r.Row(p.r.env, ch)[i] = v;
                    p.r.Row(p.r.samples, ch)[i] = 1.0f;
                }
            for (int ch = 0; ch < 2; ++ch) k.Run(*p.r.comp, ch, 0, p.args);
            if (broken) continue;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < p.r.n; ++i) {
                    const float y = p.r.Row(p.r.samples, ch)[i];
                    ASSERT_TRUE(y >= 0.0f && y <= 1.0f) << "block " << block << " at " << i << ": " << y;
                }
        }
        // One histogram entry per block, all in range.
        int64_t total = 0;
        for (auto& h : p.r.comp->gainHistogram[0]) total += h.load();
        EXPECT_EQ(total, 6);
    }
}

}  // namespace
