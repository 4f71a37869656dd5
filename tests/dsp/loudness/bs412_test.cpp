// BS.412 limiter: the multiplex power meter against an independent integrator, the power limit on
// tones and noise, odd samples, and the hand-over between the collect and chain threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/loudness/bs412.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

namespace {

// The tests drive a BS412 object in three ways. The search tests compare SearchCeiling bit for bit
// with a plain walk written out here. The meter tests feed pairs through AddSample and read
// MeasuredLevel, with powers worked out independently. The limit tests run ApplyPowerLimit on
// blocks, and the tone and noise runs limit a block first and then send it to the meter, so that
// the limiter steers by its own output. The last test splits the two calls over two threads and
// balances the power added against the power taken.
constexpr double kTwoPi = 6.283185307179586;
// 32,768 x 19 / 75 = 8301.2 is the peak; divided by the root of 2 it gives 5869.85.
constexpr float kRef = 5869.854f;  // RMS of a sine of 19 kHz deviation, 32,768 standing for 75 kHz

double db(double r) { return 20.0 * std::log10(r); }
// Mean square of M + S sin(38 kHz) for one pair, with the carrier averaged out: M = (l + r) / 2
// counts in full and S = (l - r) / 2 at half its square. The factor 0.35355338 is 0.5 / sqrt(2),
// so s * s is (l - r)^2 / 8. A pair (l, 0) gives l^2 / 4 + l^2 / 8 = 3/8 l^2.
double mpx_power(float l, float r) {
    const double m = (double(l) + r) * 0.5, s = (double(l) - r) * 0.35355338;
    return m * m + s * s;
}

// The block is built on a pointer to settings, so settings is declared first: it exists before the
// block and is destroyed after it. Tests change the rate later through this same member.
struct Meter {
    Bs412Settings settings;
    std::unique_ptr<BS412> bs;
    explicit Meter(float rate) {
        settings.sample_rate = rate;
        bs.reset(new BS412(&settings));
    }
};

// ---- the ceiling search ------------------------------------------------------------------------------

// The search as it walks: every step's bound taken and the least kept, step by step. The block's
// form takes the bound of the least y instead; both must give the same doubles.
BS412::CeilingSearch search_step_by_step(const float* ring, int count, int index, int ay, double az, double C,
                                         double A60, float h, double ref, int s, float R, double ceiling,
                                         bool legacyMode, bool linearDownSpeeds) {
    BS412::CeilingSearch out;
    // Two targets below ref, set apart by the headroom h in proportion. They climb with each step
    // and both come back to ref for the last one: 0.005 x 9 = 0.045 and 0.01 x 9 = 0.09. With h =
    // 3 they start at 0.865 ref and 0.73 ref; with h = 30 both start negative.
    double e1 = (1.0 - 0.045 * h) * ref, e2 = (1.0 - 0.09 * h) * ref;
    double M = 1.0, QA = 1.0, QB = 1.0;
    for (int j = 0; j < 10; ++j) {
        double sumA = 0.0, sumB = 0.0;
        const int trials = j == 0 ? 10 : 2;
        for (int ti = 0; ti < trials; ++ti) {
            // The first step tries t = 0 to 9, the later ones just the two ends, 0 and 9.
            const int t = j == 0 ? ti : (ti == 0 ? 0 : 9);
            double X = t * C + az, gA = 1.0, gB = 1.0;
            int taken = 0;
            // Walks the ring backwards from index and wraps round: with count 5 and index 2 the
            // order is 2, 1, 0, 4, 3. When index is the last place, the second part is empty.
            const int parts[2][2] = {{index, 0}, {count - 1, index + 1}};
            for (const auto& part : parts) {
                int at = part[0];
                int left = part[0] - part[1] + 1;
                while (left > 0) {
                    // The stride grows with the distance walked. At s = 10 the first 1024 blocks
                    // are taken singly, the next ones in pairs, and so on; at s = 5 the pairs
                    // begin after 32 blocks.
                    const int chunk = std::min((taken >> s) + 1, left);
                    const double rem = std::max(double(ay) * double(count - taken), 1.0);
                    // The power budget for the whole window, e1^2 A60, less what is spent in X, is
                    // spread over the samples left; its root over e1 is the gain allowed. With
                    // nothing spent this is 1. A spent budget is held at 1 under the root, which
                    // gives about 1 / e1. The argument order matters for NaN: std::min then keeps
                    // gA, so bounds taken after a NaN block change nothing.
                    gA = std::min(gA, std::sqrt(std::max((e1 * e1 * A60 - X) / rem, 1.0)) / e1);
                    gB = std::min(gB, std::sqrt(std::max((e2 * e2 * A60 - X) / rem, 1.0)) / e2);
                    // The blocks join X only after the bound is taken, so a bound covers what came
                    // before its own chunk.
                    for (int c = 0; c < chunk; ++c) X += ring[at - c];
                    at -= chunk;
                    taken += chunk;
                    left -= chunk;
                }
            }
            sumA += gA;
            sumB += gB;
        }
        // Turns the sums into means: ten trials in the first step, two in the others.
        const double scale = j == 0 ? 0.1 : 0.5;
        // The clamp also catches negative targets, whose bounds are negative and end at 0.01.
        QA = std::clamp(sumA * scale, 0.01, 1.0);
        QB = std::clamp(sumB * scale, 0.01, 1.0);
        const double jj = double(j + 1);
        if (legacyMode) {
            out.legacy = true;
            // The ceiling may fall only a little at a time, however low QB is: at jj = 10 the
            // floor is (1 - 0.0003) of the present ceiling.
            M = std::min(M, std::max(QB, (1.0 - jj * jj * 3e-6) * ceiling));
        } else {
            double a = 1.0, Wt = jj * jj;
            // Before the last step QA is squared, which pulls harder, and its speed weight is ten
            // times larger. The last step leaves QA as clamped, so the value returned lies in 0.01
            // to 1.
            if (j != 9) {
                a = 10.0;
                QA = QA * QA;
                Wt = 10.0 * jj * jj;
            }
            double Ut = jj * jj;
            // Linear weights allow a faster fall in the early steps: at jj = 1, Wt is 100 instead
            // of 10 and Ut 10 instead of 1. At jj = 10 both forms give 100.
            if (linearDownSpeeds) {
                Wt = 10.0 * a * jj;
                Ut = 10.0 * jj;
            }
            // Each bound is floored at a fraction of the present ceiling, which limits the speed
            // of the fall. With R = 0.5 and quadratic weights, the first step's QA floor is (1 -
            // 0.000015) of the ceiling.
            M = std::min(
                {M, std::max(QA, (1.0 - 3e-6 * R * Wt) * ceiling), std::max(QB, (1.0 - 3e-6 * R * Ut) * ceiling)});
        }
        // Targets for the next step; this must come after the bounds of the present one.
        e1 = (1.0 - 0.045 * h + 0.005 * h * jj) * ref;
        e2 = (1.0 - 0.09 * h + 0.01 * h * jj) * ref;
    }
    out.M = M;
    out.QA = QA;
    return out;
}

struct SearchCase {
    const char* name;
    int count, index, s;
    float level;    // the ring's block powers, uniform up to this
    float headroom;
    bool legacy, linear;
    int special;    // 0 none, 1 NaN blocks, 2 infinite blocks, 3 a quiet minute after a loud one
};

const SearchCase kSearchCases[] = {
    {"full minute at hop 1024, over the target", 2812, 1400, 10, 4e10f, 0.0f, false, false, 0},
    {"under the target", 2812, 0, 10, 1e8f, 0.0f, false, false, 0},
    {"newest at the ring's end, headroom", 2812, 2811, 10, 4e10f, 3.0f, false, true, 0},
    {"low-latency hops, short steps", 5000, 17, 5, 4e9f, 1.0f, false, false, 0},
    {"legacy speeds", 997, 500, 7, 4e10f, 0.5f, true, false, 0},
    {"one block", 1, 0, 10, 4e10f, 0.0f, false, false, 0},
    {"headroom past the target: the targets turn negative", 300, 100, 10, 4e10f, 30.0f, false, false, 0},
    {"headroom that zeroes one target on the way", 300, 100, 10, 4e10f, 100.0f / 9.0f, false, false, 0},
    {"blocks that are not numbers", 800, 300, 10, 4e10f, 0.0f, false, false, 1},
    {"infinite blocks", 800, 300, 10, 4e10f, 0.0f, false, false, 2},
    {"a quiet stretch after a loud one", 2812, 1000, 10, 4e12f, 0.0f, false, false, 3},
};

class Bs412Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Bs412Search, TheLeastStepGivesTheSameCeilingAsEveryStepsBound) {
    const SearchCase& c = GetParam();
    // The seed depends on the case alone, so a failing case draws the same ring again.
    std::mt19937 gen(uint32_t(c.count * 31 + c.index));
    std::uniform_real_distribution<float> power(0.0f, c.level);
    std::vector<float> ring(size_t(c.count));
    for (int i = 0; i < c.count; ++i) {
        ring[size_t(i)] = power(gen);
        if (c.special == 3 && (i + c.count - c.index) % c.count < c.count / 2) ring[size_t(i)] *= 1e-6f;
    }
    // The walk meets the NaN at index first, so X is NaN from the second bound on and just the
    // first bound of a trial counts.
    if (c.special == 1) ring[size_t(c.index)] = ring[size_t(c.count / 3)] = std::numeric_limits<float>::quiet_NaN();
    // From this block on the budget is minus infinity and the bounds drop to about 1 / e, far
    // below the clamp at 0.01.
    if (c.special == 2) ring[size_t(c.count / 4)] = std::numeric_limits<float>::infinity();
    const int ay = 1024;
    const double ref = double(kRef), A60 = double(c.count) * ay;
    // Powers at and around what the ring's present gain and this block give; some of them must
    // leave the last trial's bound between its clamps, or the comparison shows little.
    bool inside = false;
    for (const double K0 : {1.0, 0.7, 0.3}) {
        // The power 1e30 is far beyond the whole budget, about 1e14 for the longest ring at hop
        // 1024, so it drives the gains to the lower clamp.
        for (const double az : {0.0, double(ay) * double(c.level) * 0.5, 1e30}) {
            const double C = double(c.count) * (K0 * ref) * (K0 * ref);
            const auto fast = BS412::SearchCeiling(ring.data(), c.count, c.index, ay, az, C, A60, c.headroom, ref, c.s,
                                                   0.5f, 0.98, c.legacy, c.linear);
            const auto slow = search_step_by_step(ring.data(), c.count, c.index, ay, az, C, A60, c.headroom, ref, c.s,
                                                  0.5f, 0.98, c.legacy, c.linear);
            // Comparing the bits demands identical rounding and also tells 0.0 from -0.0; a plain
            // comparison would fail on two equal NaNs.
            EXPECT_EQ(std::bit_cast<uint64_t>(fast.M), std::bit_cast<uint64_t>(slow.M))
                << c.name << ", K0 " << K0 << ", az " << az;
            EXPECT_EQ(std::bit_cast<uint64_t>(fast.QA), std::bit_cast<uint64_t>(slow.QA))
                << c.name << ", K0 " << K0 << ", az " << az;
            EXPECT_EQ(fast.legacy, slow.legacy);
            inside = inside || (slow.QA > 0.01 && slow.QA < 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Bs412Search, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // number is used here and the readable name goes into the failure
                             // message.
                             return "case" + std::to_string(i.index);
                         });

TEST(Bs412Meter, AgreesWithAnIndependentMultiplexIntegrator) {
    // The composite holds a 38 kHz carrier, which needs a rate well above 76 kHz.
    const double rate = 192000.0;
    Meter m{float(rate)};
    // A program with different left and right, 70 s; the integrator builds the composite itself.
    const long total = long(70 * rate), window = long(60 * rate);
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 1500.0f);
    double sum = 0.0;
    std::vector<double> tail_powers;
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / rate;
        const float l = float(9000.0 * std::sin(kTwoPi * 440.0 * t)) + noise(rng);
        const float r = float(6000.0 * std::sin(kTwoPi * 1234.5 * t + 1.0)) + noise(rng);
        m.bs->AddSample(l, r);
        // The meter remembers one minute, so the first 10 s of the 70 must have dropped out of its
        // reading and are left out here.
        if (i >= total - window) {
            const double M = (double(l) + r) * 0.5, S = (double(l) - r) * 0.5;
            const double mpx = M + S * std::sin(kTwoPi * 38000.0 * t);
            sum += mpx * mpx;
        }
    }
    const double expected = std::sqrt(sum / double(window)) / kRef;
    EXPECT_NEAR(db(m.bs->MeasuredLevel(kRef)), db(expected), 0.01);
}

TEST(Bs412Meter, MonoToneAtNineteenKilohertzDeviationReadsZeroDbr) {
    Meter m(48000.0f);
    const double A = 32768.0 * 19.0 / 75.0;
    for (long i = 0; i < 61L * 48000; ++i) {
        const float v = float(A * std::sin(kTwoPi * 1000.0 * double(i) / 48000.0));
        m.bs->AddSample(v, v);
    }
    EXPECT_NEAR(db(m.bs->MeasuredLevel(kRef)), 0.0, 0.01);
}

TEST(Bs412Meter, LeftOnlySineGivesThreeSixteenthsOfItsSquare) {
    Meter m(48000.0f);
    const double A = 20000.0;
    for (long i = 0; i < 61L * 48000; ++i)
        m.bs->AddSample(float(A * std::sin(kTwoPi * 997.0 * double(i) / 48000.0)), 0.0f);
    const double power = std::pow(double(m.bs->MeasuredLevel(1.0f)), 2.0);
    // For the left alone, M gives A^2 / 8 and the side carrier A^2 / 16, together 3/16 A^2.
    EXPECT_NEAR(power / (3.0 * A * A / 16.0), 1.0, 1e-4);
}

// A new meter rate rebuilds the rings, and their sums start again with them: a minute later the
// level is that of the new signal alone.
TEST(Bs412Meter, RateChangeStartsTheMeasurementAgain) {
    Meter m(48000.0f);
    const double A = 32768.0 * 19.0 / 75.0;
    for (long i = 0; i < 61L * 48000; ++i) {
        const float v = float(A * std::sin(kTwoPi * 1000.0 * double(i) / 48000.0));
        m.bs->AddSample(v, v);
    }
    m.settings.sample_rate = 44100.0f;
    for (long i = 0; i < 61L * 44100; ++i) {
        // Half the amplitude is 20 log10(0.5) = -6.0206 dB; any remainder of the louder tone would
        // raise the reading.
        const float v = float(0.5 * A * std::sin(kTwoPi * 1000.0 * double(i) / 44100.0));
        m.bs->AddSample(v, v);
    }
    EXPECT_NEAR(db(m.bs->MeasuredLevel(kRef)), -6.0206, 0.01);
}

TEST(Bs412Meter, OddSamplesCountAsTheyShould) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // What the meter is to count for each input: NaN and infinities as 0, large finite values
    // clamped to -32768 .. 32767. On the left 4e8 and -5e8 count as 0, while 3.9e8 is clamped; on
    // the right -1e9 is clamped.
    struct Case {
        float l, r, l_counted, r_counted;
    } cases[] = {
        {nan, 100.0f, 0.0f, 100.0f},          {100.0f, nan, 100.0f, 0.0f},
        {inf, 100.0f, 0.0f, 100.0f},          {100.0f, -inf, 100.0f, 0.0f},
        {-inf, inf, 0.0f, 0.0f},              {4e8f, 100.0f, 0.0f, 100.0f},
        {-5e8f, -100.0f, 0.0f, -100.0f},      {3.9e8f, 100.0f, 32767.0f, 100.0f},
        {-3e5f, 1e6f, -32768.0f, 32767.0f},   {100.0f, -1e9f, 100.0f, -32768.0f},
    };
    for (const Case& c : cases) {
        Meter m(48000.0f);
        for (int i = 0; i < 256; ++i) m.bs->AddSample(c.l, c.r);
        // With reference 1 the level is a plain RMS over 60 s; squaring it and multiplying by the
        // window's sample count gives back the sum over the 256 pairs.
        const double raw = std::pow(double(m.bs->MeasuredLevel(1.0f)), 2.0) * 60.0 * 48000.0;
        EXPECT_NEAR(raw, 256.0 * mpx_power(c.l_counted, c.r_counted), 2e-5 * raw + 256.0)
            << c.l << " " << c.r;
    }
}

// ---------------------------------------------------------------- the limit

class Bs412Limit : public ::testing::Test {
protected:
    static constexpr int kOrder = 12, kN = 1 << kOrder;
    void SetUp() override {
        init_fft_specs();
        record.arena = arena.data();
        record.fft_work = work.data();
        context.scratchPool = pool.get();
        context.frameSize = kN;
        context.overlap = 0;
        context.tail = 0;
        context.fftOrder = kOrder;
        context.sampleRate = 48000.0f;
        context.chainWindows = windows;
        context.SetFrame(false);
        settings.sample_rate = 48000.0f;
        bs.reset(new BS412(&settings));
        bs->reference = settings.target_amplitude;
    }
    // The block goes first, before the windows and the FFT tables that SetUp gave it to work with.
    void TearDown() override {
        bs.reset();
        free_chain_windows(windows);
        release_fft_specs();
    }
    // The block as the collect loop sends it: every pair into the meter; its power into the log of
    // the output.
    void Send(const std::vector<float>& block) {
        // A plain sum over the block, not a mean; whoever reads sent divides by kN.
        double p = 0.0;
        for (int i = 0; i < kN; ++i) {
            bs->AddSample(block[2 * size_t(i)], block[2 * size_t(i) + 1]);
            p += mpx_power(block[2 * size_t(i)], block[2 * size_t(i) + 1]);
        }
        sent.push_back(p);
    }
    Bs412Settings settings;
    std::unique_ptr<BS412> bs;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(8192);
    ChainContext context;
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
    std::vector<double> sent;  // multiplex power of every block sent
};

TEST_F(Bs412Limit, BeforeTheFirstStepTheBlockPassesUnchanged) {
    std::vector<float> block(2 * kN);
    for (int i = 0; i < kN; ++i) block[2 * size_t(i)] = block[2 * size_t(i) + 1] = 30000.0f * float(i % 7) / 7.0f;
    const std::vector<float> before = block;
    bs->ApplyPowerLimit(&context, block.data());
    EXPECT_EQ(block, before);
    // One pair short of a meter step of 256, so the limiter still has no power to act on.
    for (int i = 0; i < 255; ++i) bs->AddSample(30000.0f, 30000.0f);
    bs->ApplyPowerLimit(&context, block.data());
    EXPECT_EQ(block, before);
    bs->AddSample(30000.0f, 30000.0f);  // the 256th pair: from now on the limit runs
    bs->ApplyPowerLimit(&context, block.data());
    EXPECT_NE(block, before);
}

TEST_F(Bs412Limit, ToneSixDbBelowTheTargetKeepsUnitGain) {
    const double A = 32768.0 * 19.0 / 75.0 * 0.5;
    std::vector<float> block(2 * kN);
    long t = 0;
    for (int b = 0; b < 1100; ++b) {
        // t runs on across blocks, so the tone has no phase jumps. 1100 blocks last about 94 s,
        // more than the one-minute window.
        for (int i = 0; i < kN; ++i, ++t)
            block[2 * size_t(i)] = block[2 * size_t(i) + 1] = float(A * std::sin(kTwoPi * 1000.0 * double(t) / 48000.0));
        bs->ApplyPowerLimit(&context, block.data());
        // At b = 0 nothing has been sent yet, so no limiting has taken place and the gain is not
        // checked.
        if (b > 0) {
            ASSERT_NEAR(db(bs->applied_gain.load()), 0.0, 0.1) << b;
        }
        Send(block);
    }
    EXPECT_NEAR(db(bs->output_level.load()), -6.0206, 0.15);
}

TEST_F(Bs412Limit, PinkNoiseSixDbAboveTheTargetIsHeldAtTheTarget) {
    // Pink noise (Kellet's filter), stereo with partly independent channels.
    std::mt19937 rng(11);
    std::normal_distribution<float> white(0.0f, 1.0f);
    double s[2][7] = {};
    auto pink = [&](int c) {
        const double w = white(rng);
        double* b = s[c];
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        // b[6] is still the value from the sample before; updating it first would change the
        // filter.
        const double out = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        return out;
    };
    const int blocks = int(180.0 * 48000.0 / kN) + 1;
    std::vector<std::vector<float>> program(size_t(blocks), std::vector<float>(2 * kN));
    double p = 0.0;
    for (auto& blk : program)
        for (int i = 0; i < kN; ++i) {
            const double common = pink(0), side = pink(1);
            blk[2 * size_t(i)] = float(common + 0.3 * side);
            blk[2 * size_t(i) + 1] = float(common - 0.3 * side);
            p += mpx_power(blk[2 * size_t(i)], blk[2 * size_t(i) + 1]);
        }
    // +6 dBr at the limiter's input gain (input amplification 2A = 1 with auto-adjust off).
    settings.amplification_autoadjust = 0;
    settings.input_amplification = 0.5f;
    // Brings the whole program to an RMS of 2 kRef, which is 6.02 dB above the target.
    const double scale = kRef * 2.0 / std::sqrt(p / (double(blocks) * kN));
    for (auto& blk : program)
        for (float& v : blk) v = float(v * scale);
    std::vector<float> spectrum(2 * kN + 4), wk(2 * kN + 4);
    for (auto& blk : program) {
        bs->Process(&record, spectrum.data(), &context, wk.data(), blk.data(), nullptr, nullptr);
        bs->ApplyPowerLimit(&context, blk.data());
        Send(blk);
    }
    // Every 60 s window of the output from the end of the first minute on.
    const int per_minute = int(60.0 * 48000.0 / kN);
    double worst = -100.0;
    // 703 blocks make a minute, so the first window covers blocks 703 to 1405 and leaves the
    // settling time out.
    for (size_t end = size_t(2 * per_minute); end <= sent.size(); ++end) {
        double sum = 0.0;
        for (size_t b = end - size_t(per_minute); b < end; ++b) sum += sent[b];
        worst = std::max(worst, db(std::sqrt(sum / (double(per_minute) * kN)) / kRef));
    }
    EXPECT_LE(worst, 0.2);
    EXPECT_GT(worst, -3.0);  // held at the target, not far below it
}

// The collect thread adds while the chain thread limits; the meter's rate changes half-way.
ORLAVEX_LABELS("threads");
TEST_F(Bs412Limit, CollectAndChainThreadsShareThePowerWithoutLoss) {
    constexpr int kSteps = 4000;
    std::atomic<bool> done{false};
    // A plain double will do: the collect thread alone writes it, and it is read after the join.
    double added = 0.0;
    std::thread collect([&] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-20000.0f, 20000.0f);
        for (int s = 0; s < kSteps; ++s) {
            // The rate is changed by the thread that calls AddSample, between two steps of 256
            // pairs.
            if (s == kSteps / 2) settings.sample_rate = 44100.0f;
            for (int i = 0; i < 256; ++i) {
                const float l = d(rng), r = d(rng);
                bs->AddSample(l, r);
                added += mpx_power(l, r);
            }
        }
        done = true;
    });
    std::vector<float> block(2 * kN, 1000.0f);
    double consumed = 0.0;
    while (!done.load()) {
        bs->ApplyPowerLimit(&context, block.data());
        // The ring may still have length 0, which would make the modulo a division by zero. The
        // newest entry lies just before block_index; adding length - 1 avoids a negative index, so
        // index 0 leads to the last place.
        if (bs->block_ring_length > 0) {
            consumed += bs->block_ring[(bs->block_index + bs->block_ring_length - 1) % bs->block_ring_length];
        }
        // The limiter scales the block in place; without a refill the gains would pile up from
        // call to call.
        for (float& v : block) v = 1000.0f;
    }
    collect.join();
    // Power handed over after the last limit call is still waiting here; without it the balance
    // would come out short.
    consumed += bs->block_power.exchange(0.0f);
    // Float sums of 256 samples a step, then of the steps between two limit calls: 7.6e-6 (256
    // half-ulps) if every rounding of a step fell the same way; random roundings leave 1e-7.
    EXPECT_NEAR(consumed / added, 1.0, 2e-5);
}

}  // namespace
