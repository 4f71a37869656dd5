// Compressor2 through its block step with the real analysis, level, band walk and output steps:
// the static curve against numpy, attack and release time constants, the attack speed limit,
// block-to-block continuity, channel linking and separation, the output limiters, the gain
// histogram, the scratch pool (NaN-filled, balanced), the per-channel values of the level step,
// the forced symmetric mode and the limit curve of "Follow RMS/Ratio of Compressor".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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
constexpr int kFrame = 4096, kHop = 2048;
constexpr float kRate = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

float Db(double v) { return static_cast<float>(20.0 * std::log10(v)); }

// A stereo Compressor2 stage fed with a continuous signal in overlapping blocks (4096, hop 2048).
class Stage {
public:
    explicit Stage(int points = 512) {
        settings->band = band.get();
        settings->ApplyPreset();
        band->amplification_out = 1.0f;
        band->threshold = 32768.0f * 0.1f;
        band->ratio = 4.0f;
        band->knee = 0.0f;
        band->feedback = 0.0f;
        band->downspeed = 1.0f;
        band->upspeed = 500.0f;
        band->DetectionType = 0;
        band->channel_separation = 1.0f;
        band->clip = 2050000.0f;
        settings->lowpass_filter_start = 24000.0f;  // no gain smoothing
        settings->covfefe = 0.0f;
        settings->channel_linking = 32.0f;
        comp.reset(new Compressor2(settings.get(), 0, points));
        context.frameSize = kFrame;
        context.overlap = kHop;
        context.fftOrder = 12;
        context.sampleRate = kRate;
        context.scratchPool = pool.get();
    }
    // Starts both channels' band level at the floor (a quiet past).
    void Quiet() {
        for (int c = 0; c < 2; ++c) comp->committedEnvelope[0][c] = 1.0f;
    }
    // One block of the signal f(channel, sample index) from sample `start`; returns the block's
    // output rows.
    template <class F>
    const std::vector<float>& Block(long start, F f, int count = 2) {
        rows.assign(2 * kRow, 0.0f);
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < kFrame; ++i) rows[size_t(c * kRow + i)] = f(c, start + i);
        input = rows;
        comp->Process(&record, &context, rows.data(), count, &order);
        return rows;
    }
    int InUse() const {
        int n = 0;
        for (int i = 0; i < kScratchBufferCount; ++i) n += pool->in_use[i];
        return n;
    }

    std::unique_ptr<BandRecord> band{new BandRecord()};
    std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Compressor2> comp;
    ChainContext context;
    ScratchRecord record;
    std::vector<float> rows, input;
    uint8_t order = 0;
};

float Sine(double amplitude, long n) { return static_cast<float>(amplitude * std::sin(2.0 * kPi * 1000.0 * n / kRate)); }
// A 1 kHz square wave: its magnitude is the amplitude at every sample.
float Square(double amplitude, long n) { return static_cast<float>((n / 24) % 2 ? -amplitude : amplitude); }

// Settled level (dB re full scale) of the output's middle half: the peak for peak detection, the
// RMS for RMS detection.
float MiddleLevel(const std::vector<float>& y, bool rms) {
    double peak = 0.0, sum = 0.0;
    for (int i = 1024; i < 3072; ++i) {
        peak = std::max(peak, std::fabs(double(y[size_t(i)])));
        sum += double(y[size_t(i)]) * y[size_t(i)];
    }
    return Db((rms ? std::sqrt(sum / 2048.0) : peak) / 32768.0);
}

TEST(Compressor2Dynamics, StaticCurveFollowsThresholdAndRatio) {
    const float T = -30.0f;
    for (int mode : {0, 5}) {
        for (float R : {2.0f, 4.0f, 20.0f}) {
            for (int step = 0; step <= 20; ++step) {
                const float in = -40.0f + 2.0f * float(step);
                Stage st;
                st.band->DetectionType = mode;
                st.band->ratio = R;
                st.band->threshold = 32768.0f * std::pow(10.0f, T / 20.0f);
                if (mode == 5) st.band->downspeed = st.band->upspeed = 50.0f;
                st.Quiet();
                const double amplitude = 32768.0 * std::pow(10.0, in / 20.0);
                const bool rms = mode == 5;
                std::vector<float> y;
                for (int b = 0; b < 14; ++b) y = st.Block(long(b) * kHop, [&](int, long n) { return Sine(amplitude, n); });
                const float inLevel = in + (rms ? Db(std::sqrt(0.5)) : 0.0f);
                const float expected = inLevel <= T ? inLevel : T + (inLevel - T) / R;
                EXPECT_NEAR(MiddleLevel(y, rms), expected, 0.3f) << "mode " << mode << " R " << R << " in " << in;
                EXPECT_EQ(st.InUse(), 0);
            }
        }
    }
}

TEST(Compressor2Dynamics, ProgressiveRatioMatchesNumpy) {
    // "Ratio progressive": the curve's local exponent runs linearly in the threshold-to-level
    // ratio from 1 - 1/R1 at the threshold to 1 - 1/R2; the reference builds the same curve in
    // double precision and reads it at the settled level.
    const float T = -30.0f, R1 = 2.0f, R2 = 10.0f;
    std::vector<float> ins, outs;
    for (int step = 0; step <= 15; ++step) {
        const float in = -30.0f + 2.0f * float(step);
        Stage st;
        st.settings->ratio_progressive = 1;
        st.settings->ratio_max = R2;
        st.settings->ratio_max_at = 12.0f;
        st.band->ratio = R1;
        st.band->threshold = 32768.0f * std::pow(10.0f, T / 20.0f);
        st.Quiet();
        const double amplitude = 32768.0 * std::pow(10.0, in / 20.0);
        std::vector<float> y;
        for (int b = 0; b < 8; ++b) y = st.Block(long(b) * kHop, [&](int, long n) { return Sine(amplitude, n); });
        ins.push_back(in);
        outs.push_back(MiddleLevel(y, false));
    }
    std::ostringstream py;
    py << "import numpy as np\nP=512\na=1-1/2.0\nb=1-1/10.0\ng=np.ones(P+2)\n"
          "for i in range(P-1,-1,-1):\n t=i/P\n m=t*a+(1-t)*b\n g[i]=g[i+1]*(i/(i+1))**m\n"
          "for v in [";
    for (float v : ins) py << v << ",";
    py << "]:\n x=10**((-30-v)/20)*P\n j=int(x)\n f=x-j\n G=(1-f)*g[j]+f*g[j+1]\n print(v+20*np.log10(G))\n";
    const std::vector<double> expected = testsupport::python_numbers(py.str());
    ASSERT_EQ(expected.size(), ins.size());
    for (size_t i = 0; i < ins.size(); ++i) EXPECT_NEAR(outs[i], expected[i], 0.3) << ins[i];
    // The slope leaves 1/R1 near the threshold and nears 1/R2 far above it. Over the first 4 dB
    // the local exponent already moves towards 1 - 1/R2 (the mean slope there is about 0.42, not
    // 1/R1): the curve's own slope, read from the reference. The peak follower's offset from the
    // sine's peak is nearly the same at both levels; 0.05 dB per dB.
    EXPECT_NEAR((outs[2] - outs[0]) / 4.0, (expected[2] - expected[0]) / 4.0, 0.05);
    EXPECT_GT((outs[2] - outs[0]) / 4.0f, 1.0f / R2 + 0.2f);
    EXPECT_LT((outs[15] - outs[13]) / 4.0f, 1.0f / R1 - 0.2f);
}

// The band level S of a block's committed part, from the gains of a ratio of 1000
// (G = (T / S)^(1 - 1/1000)).
struct LevelTrace {
    std::vector<double> level;
    std::vector<float> blockGains;  // the last block's gain row
};

TEST(Compressor2Dynamics, AttackAndReleaseTimeConstantsMatchTheCoefficients) {
    for (float attackMs : {2.0f, 10.0f}) {
        for (float releaseMs : {20.0f, 80.0f}) {
            Stage st;
            st.band->ratio = 1000.0f;  // G = (T / S)^0.999 above the threshold
            st.band->downspeed = attackMs;
            st.band->upspeed = releaseMs;
            const double T = 200.0, low = 2000.0, high = 20000.0;  // bursts 20 dB apart
            // The curve's own exponent: G = T / S would leave S off by (S / T)^0.001, 0.46 % at
            // 100 T, which is 9 % of the distance left after 3 time constants.
            const double exponent = double(1.0f - 1.0f / 1000.0f);
            st.band->threshold = float(T);
            auto amp = [&](long n) { return (n >= 8 * kHop && n < 16 * kHop) ? high : low; };
            std::vector<double> S;
            std::vector<float> prev;
            // 16 quiet blocks: 3 time constants of an 80 ms release are 16674 elements.
            for (int b = 0; b < 32; ++b) {
                st.Block(long(b) * kHop, [&](int, long n) { return Square(amp(n), n); });
                const float* g = st.comp->bandGainRow[0];
                // The block's first half re-walks the previous block's second half from the
                // committed state: the gains continue without a step.
                if (!prev.empty()) {
                    for (int i = 0; i < kHop; ++i)
                        ASSERT_NEAR(g[i], prev[size_t(kHop + i)], 1e-5f * prev[size_t(kHop + i)]) << b << " " << i;
                }
                prev.assign(g, g + kFrame);
                for (int i = 0; i < kHop; ++i) S.push_back(T * std::pow(double(g[i]), -1.0 / exponent));
            }
            // numpy: the per-element factors that the settings imply.
            std::ostringstream py;
            py << "import numpy as np\nfor t in [" << attackMs << "," << releaseMs << "]:\n"
               << " c=np.expm1(690.77551/(t*48000.0))\n print(-1/np.log(1-c))\n";
            const std::vector<double> tau = testsupport::python_numbers(py.str());
            ASSERT_EQ(tau.size(), 2u);
            // Measured: the remaining distance to the new level falls by exp(-1/tau) per element.
            auto measure = [&](long from, double target) {
                const double d0 = std::fabs(target - S[size_t(from)]);
                long i = from;
                while (size_t(i) + 1 < S.size() && std::fabs(target - S[size_t(i)]) > d0 * std::exp(-3.0)) ++i;
                return double(i - from) / 3.0;
            };
            const double tauAttack = measure(8 * kHop + 50, high);
            const double tauRelease = measure(16 * kHop + 50, low);
            ASSERT_LT(size_t(16 * kHop + 50 + 3 * tau[1]), S.size());
            // Counted to one element in 3 tau >= 414 elements (0.25 %), the curve read back
            // through its exponent; 2 % is far below a wrong time scale.
            EXPECT_NEAR(tauAttack / tau[0], 1.0, 0.02) << attackMs;
            EXPECT_NEAR(tauRelease / tau[1], 1.0, 0.02) << releaseMs;
        }
    }
}

TEST(Compressor2Dynamics, MaxAttackSpeedBoundsTheLevelRise) {
    for (float speed : {20.0f, 5.0f}) {
        Stage st;
        st.band->ratio = 1000.0f;
        st.band->downspeed = 0.5f;
        st.settings->attackSpeedThreshold = speed;  // dB/s, below 49: limited
        st.settings->attackSpeedLetThrough = 0.0f;
        const double T = 200.0;
        st.band->threshold = float(T);
        std::vector<double> S;
        for (int b = 0; b < 20; ++b) {
            st.Block(long(b) * kHop, [&](int, long n) { return Square(n >= 4 * kHop ? 20000.0 : 2000.0, n); });
            for (int i = 0; i < kHop; ++i) S.push_back(T / st.comp->bandGainRow[0][i]);
        }
        const double limit = std::pow(10.0, speed / 20.0 / kRate);
        double fastest = 0.0;
        for (size_t i = 1; i < S.size(); ++i) fastest = std::max(fastest, S[i] / S[i - 1]);
        EXPECT_LE(fastest, limit * (1.0 + 1e-5)) << speed;
        // It does rise, at close to that speed.
        const double seconds = double(S.size() - 4 * kHop) / kRate;
        EXPECT_GT(Db(S.back() / S[4 * kHop]), 0.8 * speed * seconds) << speed;
    }
}

TEST(Compressor2Dynamics, ChannelLinkingAndSeparation) {
    struct Case {
        float linking, separation;
        float maxDb;      // largest allowed difference of the two gains
        bool larger;      // both take the larger reduction
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f, false}, {6.0f, 1.0f, 6.0f, false}, {32.0f, 1.0f, 1e9f, false},
                          {32.0f, 0.0f, 0.0f, true}};
    for (const Case& c : cases) {
        Stage st, alone;
        for (Stage* s : {&st, &alone}) {
            s->band->ratio = 10.0f;
            s->band->threshold = 32768.0f * 0.01f;
            s->Quiet();
        }
        st.settings->channel_linking = c.linking;
        st.band->channel_separation = c.separation;
        auto f = [](int ch, long n) { return Sine(ch == 0 ? 20000.0 : 1000.0, n); };
        double widest = 0.0;
        for (int b = 0; b < 6; ++b) {
            st.Block(long(b) * kHop, f);
            alone.Block(long(b) * kHop, f);
            for (int i = 0; i < kFrame; ++i) {
                const float g0 = st.comp->bandGainRow[0][i], g1 = st.comp->bandGainRow[1][i];
                widest = std::max(widest, std::fabs(double(Db(g0) - Db(g1))));
                if (c.larger) {
                    const float smaller = std::min(alone.comp->bandGainRow[0][i], alone.comp->bandGainRow[1][i]);
                    ASSERT_NEAR(g0, smaller, 1e-5f) << i;
                    ASSERT_NEAR(g1, smaller, 1e-5f) << i;
                }
            }
        }
        if (c.maxDb < 1e8f) {
            EXPECT_LE(widest, c.maxDb + 1e-3) << c.linking;
        } else {
            EXPECT_GT(widest, 10.0) << "unlinked channels keep their own gains";
        }
    }
}

TEST(Compressor2Dynamics, OutputLimitersHoldTheLimitAtEveryElement) {
    for (int type : {0, 1}) {
        Stage st;
        st.band->ratio = 1.0f;
        st.band->clip = 8000.0f;
        st.settings->legacy_limiter = type;
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> d(-12000.0f, 12000.0f);
        for (int b = 0; b < 4; ++b) {
            const auto& y = st.Block(long(b) * kHop, [&](int, long n) {
                // A spike at every block's first element.
                return (n % kHop == 0) ? 30000.0f : d(gen);
            });
            EXPECT_EQ(st.comp->outputLimiterRun[0], type);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kFrame; ++i)
                    ASSERT_LE(std::fabs(y[size_t(c * kRow + i)]), 8000.0f * (1.0f + 1e-6f)) << type << " " << c << " " << i;
        }
    }
}

TEST(Compressor2Dynamics, LimitLevelOffAppliesGainRowAndOutputGainExactly) {
    Stage st;
    st.band->clip = 2050000.0f;
    st.band->amplification_out = 0.5f;
    st.band->gains[0] = 2.0f;  // density drive
    st.band->gains[6] = 1.5f;  // output scale
    st.band->threshold = 3000.0f;
    const float K = 1.0f * 0.5f * 1.5f * 2.0f;
    for (int b = 0; b < 3; ++b) {
        const auto& y = st.Block(long(b) * kHop, [](int c, long n) { return Sine(c ? 9000.0 : 15000.0, n); });
        EXPECT_EQ(st.comp->outputLimiterRun[0], -1);
        EXPECT_FLOAT_EQ(st.comp->outputGainTotal, K);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kFrame; ++i)
                ASSERT_EQ(y[size_t(c * kRow + i)], st.comp->bandGainRow[c][i] * st.input[size_t(c * kRow + i)] * K) << i;
    }
}

TEST(Compressor2Dynamics, HistogramBinsOfTheMiddleGain) {
    Stage st;
    st.Block(0, [](int, long n) { return Sine(1000.0, n); });
    struct Case {
        float gain;
        int lo, hi;  // the bin lies in [lo, hi]
    };
    const Case cases[] = {{0.5f, 128, 128}, {1.0f, 255, 255}, {3.0f, 255, 255}, {0.499f, 127, 128},
                          {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {-0.25f, 0, 0}, {0.0f, 0, 0}};
    std::vector<float> rows(2 * kRow, 100.0f);
    for (const Case& c : cases) {
        for (int mono : {0, 1}) {
            st.comp->InitGainTables();
            std::fill(st.comp->bandGainRow[0], st.comp->bandGainRow[0] + kRow, c.gain);
            st.comp->AnalyzeBins(rows.data(), 0, mono, 1);
            const int bin = st.comp->histogramIndex[0];
            EXPECT_GE(bin, c.lo) << c.gain;
            EXPECT_LE(bin, c.hi) << c.gain;
            EXPECT_EQ(st.comp->gainHistogram[0][bin].load(), 1);
            EXPECT_EQ(st.comp->histogramTotal[0].load(), 1);
            EXPECT_EQ(st.comp->gainHistogram[1][bin].load(), mono ? 1 : 0);
            EXPECT_EQ(st.comp->histogramTotal[1].load(), mono ? 1 : 0);
        }
    }
    // Statistics only: the rows stay as they were.
    for (float v : rows) ASSERT_EQ(v, 100.0f);
    // A one-channel block counts in both histograms.
    st.comp->InitGainTables();
    st.Block(kHop, [](int, long n) { return Sine(1000.0, n); }, 1);
    EXPECT_EQ(st.comp->histogramTotal[0].load(), 1);
    EXPECT_EQ(st.comp->histogramTotal[1].load(), 1);
}

TEST(Compressor2Dynamics, NaNFilledPoolGivesTheSameOutputAndEndsBalanced) {
    struct Case {
        const char* name;
        int limiter;
        float clip;
        int mode;
        uint8_t symmetric, fold;
    };
    const Case cases[] = {{"peak, no limiter", 1, 2050000.0f, 0, 0, 0}, {"two-pass limiter", 0, 9000.0f, 0, 0, 0},
                          {"window limiter", 1, 9000.0f, 5, 0, 0},      {"spectral limiter", 3, 9000.0f, 5, 0, 1},
                          {"spectral, other type", 4, 9000.0f, 0, 0, 0}, {"folded RMS", 1, 9000.0f, 9, 0, 1},
                          {"symmetric", 1, 2050000.0f, 9, 1, 0}};
    for (const Case& c : cases) {
        std::vector<float> out[2];
        for (int fill = 0; fill < 2; ++fill) {
            Stage st;
            st.settings->legacy_limiter = c.limiter;
            st.band->clip = c.clip;
            st.band->DetectionType = c.mode;
            st.settings->flagAfter = c.symmetric;
            st.settings->foldPreference = c.fold;
            const float v = fill ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
            for (int i = 0; i < kScratchBufferCount; ++i) std::fill(st.pool->Buffer(i), st.pool->Buffer(i) + kScratchBufferFloats, v);
            for (int b = 0; b < 3; ++b) {
                st.Block(long(b) * kHop, [](int ch, long n) { return Sine(ch ? 4000.0 : 16000.0, n); });
                out[fill].insert(out[fill].end(), st.rows.begin(), st.rows.end());
                EXPECT_EQ(st.InUse(), 0) << c.name;
            }
        }
        ASSERT_EQ(out[0].size(), out[1].size());
        for (size_t i = 0; i < out[0].size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[0][i])) << c.name << " " << i;
            ASSERT_EQ(out[0][i], out[1][i]) << c.name << " " << i;
        }
    }
}

TEST(Compressor2Dynamics, CurveScaleJumpSlowsTheAttackOncePerChannel) {
    Stage st;
    st.band->threshold = 3000.0f;
    auto f = [](int, long n) { return Sine(10000.0, n); };
    for (int b = 0; b < 3; ++b) st.Block(long(b) * kHop, f);
    const float attack = st.comp->attackCoef[0];
    const float env0 = st.comp->committedEnvelope[0][0];
    // 5 %: the committed level follows, the attack stays.
    st.band->threshold = 3000.0f * 1.05f;
    st.Block(3 * kHop, f);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(st.comp->channelAttackFactor[0][c], 1.0f);
    EXPECT_GT(st.comp->committedEnvelope[0][0], env0 * 1.02f);
    // 20 %: each channel's attack is slowed for this block, the shared coefficient untouched.
    st.band->threshold = 3000.0f * 1.05f * 1.2f;
    st.Block(4 * kHop, f);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(st.comp->channelAttackFactor[0][c], 0.01f) << c;
    EXPECT_EQ(st.comp->attackCoef[0], attack);
    // The next block is back to full speed.
    st.Block(5 * kHop, f);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(st.comp->channelAttackFactor[0][c], 1.0f);
    EXPECT_EQ(st.comp->attackCoef[0], attack);
}

TEST(Compressor2Dynamics, QuietSpeedUpIsKeptPerChannel) {
    Stage st;
    st.settings->allow_SPEEDUP = 1;
    st.settings->variant3 = 1;  // pre-AGC: the speed-up applies to the single band
    st.band->ratio = 1.0f;      // held gain 1.0: a steady sine's quiet ratio is 0.707
    st.band->upspeed = 2000.0f;
    // Channel 0 loud, then quiet; channel 1 stays loud.
    for (int b = 0; b < 6; ++b)
        st.Block(long(b) * kHop, [&](int ch, long n) { return Sine(ch == 1 || b < 3 ? 20000.0 : 30.0, n); });
    EXPECT_GT(st.comp->channelReleaseSpeed[0][0], 1.0f);
    EXPECT_EQ(st.comp->channelQuietOverride[0][0], 1);
    EXPECT_EQ(st.comp->channelReleaseSpeed[0][1], 1.0f);
    EXPECT_EQ(st.comp->channelQuietOverride[0][1], 0);
    EXPECT_EQ(st.comp->releaseSpeedScale[0], 1.0f);
    EXPECT_GT(st.comp->maxQuietSinceRead[0].load(), 0.0f);
}

TEST(Compressor2Dynamics, SymmetricModeRunsNoBandLoop) {
    Stage st;
    st.settings->flagAfter = 1;
    st.band->threshold = 3000.0f;
    for (int b = 0; b < 8; ++b) {
        const auto& y = st.Block(long(b) * kHop, [](int ch, long n) { return Sine(ch ? 2000.0 : 20000.0, n); });
        for (float v : y) ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(st.comp->capInhibit, 1);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(st.comp->runningEnvelope[0][c], 0.0f) << "a band loop ran";
        EXPECT_EQ(st.comp->outputLimiterRun[c], -1);
    }
    // The pre-pass's state moved: the stage-1 gain of the loud channel fell.
    EXPECT_LT(st.comp->runningState[0][0][13], 1.0f);
    // The loud channel is turned down more than the quiet one.
    EXPECT_LT(st.comp->bandGainRow[0][kFrame / 2], st.comp->bandGainRow[1][kFrame / 2]);
}

TEST(Compressor2Dynamics, LimitCurveReadsSixteenEntriesPerOctave) {
    Stage st;
    st.band->ratio = 1.0f;
    st.band->DetectionType = 5;
    st.band->clip = 1000.0f;
    st.settings->legacy_limiter = 2;  // "Follow RMS/Ratio of Compressor"
    st.settings->rms_size = 3;
    st.Block(0, [](int, long n) { return Sine(100.0, n); });
    Compressor2& c = *st.comp;
    ASSERT_EQ(c.limitCurveScale, 1000.0f);
    // Levels on the curve's entries: y = level / scale + 1 = 2^(j / 16, truncated) x (1 + (j mod 16) / 16).
    c.Analyze(&st.record, &st.context);
    ASSERT_TRUE(c.scratchReady);
    for (int i = 0; i < kRow; ++i) c.detectRowsA[i] = 1.0f;
    const int entries[] = {16, 20, 32, 40, 64, 100};
    auto y = [](int j) { return std::ldexp(1.0 + (j & 15) / 16.0, j >> 4); };
    for (int k = 0; k < 6; ++k) c.detectRowsA[2000 + k] = float(1000.0 * (y(entries[k]) - 1.0));
    c.RunBands(c.detectRowsA, c.detectRowsB, 0, nullptr, 0, 1.0f, kFrame);
    for (int k = 0; k < 6; ++k) {
        const double expected = std::min(1.0, 1.0 / (y(entries[k]) - 1.0));
        EXPECT_NEAR(c.gainRows[0][2000 + k], expected, 1e-4 * expected) << entries[k];
    }
    EXPECT_LT(c.limitRatio[0], 1.0f);
    c.ReleaseScratch();
    EXPECT_EQ(st.InUse(), 0);
}


// The output step adding into a sum while it writes the output gives the output and the sum the
// two steps apart give (v = gain row x input x output gain; sum = v g, or sum + v g), bit for
// bit, with and without a per-band row; with an output limiter, or statistics only, it adds
// nothing and says so.
TEST(Compressor2Dynamics, OutputStepAddsIntoASumOnlyWithoutALimiter) {
    for (const float clip : {2050000.0f, 8000.0f}) {
        Stage st;
        st.band->clip = clip;
        st.band->gains[0] = 1.5f;
        std::mt19937 gen(9);
        std::uniform_real_distribution<float> d(-20000.0f, 20000.0f);
        st.Block(0, [&](int, long) { return d(gen); });
        std::vector<float> levels(2 * kRow, 1000.0f);
        st.comp->detectRowsA = levels.data();  // the limiters' row, as during a block
        std::vector<float> in(2 * kRow);
        for (float& v : in) v = d(gen);
        for (const bool first : {true, false}) {
            for (const bool withRow : {false, true}) {
                SCOPED_TRACE(testing::Message() << "clip " << clip << " first " << first << " row " << withRow);
                std::vector<float> x = in, apart = in, sum(kRow, 0.25f), row(kRow, -7.0f);
                const std::vector<float> before = sum;
                const Compressor2::OutputSum s{sum.data(), withRow ? row.data() : nullptr, 0.75f, first};
                const bool added = st.comp->AnalyzeBins(x.data(), 1, 0, 0, &s);
                const int kind = st.comp->outputLimiterRun[1];
                EXPECT_EQ(st.comp->AnalyzeBins(apart.data(), 1, 0, 0), false);
                EXPECT_EQ(std::memcmp(x.data(), apart.data(), sizeof(float) * x.size()), 0);
                EXPECT_EQ(added, kind < 0);
                for (int i = 0; i < kFrame; ++i) {
                    const float v = apart[size_t(kRow + i)] * 0.75f;
                    ASSERT_EQ(sum[size_t(i)], !added ? before[size_t(i)] : first ? v : before[size_t(i)] + v) << i;
                    ASSERT_EQ(row[size_t(i)], added && withRow ? v : -7.0f) << i;
                }
                if (clip < 1e6f) {
                    EXPECT_GE(kind, 0) << "the limiter case must run a limiter";
                }
                // Statistics only: nothing is written or added.
                std::vector<float> still = in;
                EXPECT_FALSE(st.comp->AnalyzeBins(still.data(), 1, 0, 1, &s));
                EXPECT_EQ(still, in);
            }
        }
        st.comp->detectRowsA = nullptr;
    }
}

}  // namespace
