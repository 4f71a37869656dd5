// RDS synchronisation: the streaming band filter, window lengths and table sums, and lock onto
// a synthesised RDS multiplex.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "engine/multiplex/fft_bandpass_stream.h"
#include "platform/fft_table.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/multiplex/rds_sync.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;
constexpr double kPi = 3.14159265358979323846;

class RdsSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
    }
    void TearDown() override { release_fft_specs(); }
    TempDir dir;
};

// Power of a tone through a stream after the stream's latency.
double through(LowpassStream* s, double f, double rate) {
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 6 * 8192; ++i) {
        const float x = static_cast<float>(1000.0 * std::sin(2 * kPi * f * i / rate));
        const float y = fft_bandpass_stream(s, x);
        if (i >= 3 * 8192) {
            in += double(x) * x;
            out += double(y) * y;
        }
    }
    return out / in;
}

TEST_F(RdsSyncTest, StreamingBandFilterPassesItsBandWithLatencyN) {
    std::unique_ptr<LowpassStream> s(new LowpassStream(nullptr, nullptr));
    s->sampleRate = 48000.0f;
    s->cutoff = 24000.0f;
    s->secondParam = 0.0f;
    // Both cuts open: the input delayed by 8192 samples.
    std::vector<float> x(5 * 8192), y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(std::sin(0.01 * i) * 1000.0 + ((i * 7919) % 200) - 100.0);
        y[i] = fft_bandpass_stream(s.get(), x[i]);
    }
    // Both cuts open, the stream is a float round trip of 2^13 points: at most about 2 x 13 eps
    // of the 1,100 peak (1.7e-3), before the delay (the rounding of the frames that hold the
    // signal) and after it. 5e-3 holds any codelet choice.
    constexpr float kRoundTrip = 5e-3f;
    for (int i = 0; i < 8192; ++i) ASSERT_NEAR(y[i], 0.0f, kRoundTrip) << i;  // silent start (rounding only)
    for (size_t i = 2 * 8192; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i - 8192], kRoundTrip) << i;
    // Band 18,000..20,000 Hz.
    struct Case {
        double f;
        bool pass;
    } cases[] = {{19000.0, true}, {18500.0, true}, {10000.0, false}, {1000.0, false}, {22000.0, false}};
    for (const auto& c : cases) {
        std::unique_ptr<LowpassStream> b(new LowpassStream(nullptr, nullptr));
        b->sampleRate = 48000.0f;
        b->cutoff = 20000.0f;
        b->secondParam = 18000.0f;
        const double g = through(b.get(), c.f, 48000.0);
        if (c.pass) EXPECT_NEAR(g, 1.0, 0.02) << c.f;
        else EXPECT_LT(g, 1e-4) << c.f;
    }
    // A lower cut far above Nyquist silences the stream.
    std::unique_ptr<LowpassStream> mute(new LowpassStream(nullptr, nullptr));
    mute->sampleRate = 48000.0f;
    mute->secondParam = 48000.0f;
    EXPECT_LT(through(mute.get(), 1000.0, 48000.0), 1e-12);
}

ORLAVEX_LABELS("threads");
TEST_F(RdsSyncTest, WindowLengthsClampToTheTables) {
    struct Case {
        float rate;
        int n;
    } cases[] = {{48000.0f, 20}, {44100.0f, 19}, {192000.0f, 81}, {193562.0f, 81}, {193562.5f, 81},
                 {228000.0f, 81}, {384000.0f, 81}, {0.0f, 1}};
    for (const auto& c : cases) EXPECT_EQ(RdsSyncState::WindowLength(c.rate), c.n) << c.rate;

    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    RdsSyncState* st = e->rdsSyncState;
    std::vector<float> silence(4096, 0.0f);
    // A rate beyond 193,562.5 Hz runs on the 81-entry tables without leaving them.
    e->RunRdsSync(silence.data(), 4096, 1, 228000.0f);
    EXPECT_EQ(st->windowLength, 81);
    EXPECT_LT(st->tableIndex, 81);
    EXPECT_EQ(st->writeIndex.Observe(), 4096);
    e->RunRdsSync(silence.data(), 2048, 2, 192000.0f);
    EXPECT_EQ(st->windowLength, 81);
    EXPECT_EQ(st->counter, 1 + 2048);
    // A change of rate rebuilds the sums from the first n stored entries.
    for (int i = 0; i < RdsSyncState::kWindow; ++i) {
        st->sineTable[i] = static_cast<float>(i);
        st->cosineTable[i] = 1.0f;
    }
    e->RunRdsSync(silence.data(), 0, 1, 48000.0f);
    EXPECT_EQ(st->windowLength, 20);
    EXPECT_EQ(st->counter, 1);
    EXPECT_EQ(st->sineSum, 190.0);
    EXPECT_EQ(st->cosineSum, 20.0);
    for (LowpassStream* s : e->rdsReceiverStreams) EXPECT_EQ(s->sampleRate, 48000.0f);
}

ORLAVEX_LABELS("threads");
TEST_F(RdsSyncTest, NoCorrectionAndSilentBasebandWhileUnlocked) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    RdsSyncState* st = e->rdsSyncState;
    std::vector<float> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<float>((i * 7919 % 2000) - 1000.0);
    e->RunRdsSync(noise.data(), 4096, 1, 192000.0f);
    st->lock = 0.7f;  // far from lock: quadrature as strong as the in-phase part
    st->frequencyCorrection = 1e-3f;
    const double before = st->carrierPhase;
    const int w = st->writeIndex.Observe();
    e->RunRdsSync(noise.data(), 1, 1, 192000.0f);
    const double expected = std::fmod(before + 2375.0 / 192000.0, 1.0);
    EXPECT_NEAR(st->carrierPhase, expected, 1e-9);
    EXPECT_EQ(st->rings[RdsSyncState::kBaseband][w], 0.0f);
}

// Biphase RDS on a 57 kHz subcarrier, locked to a 19 kHz pilot, with every frequency 40 ppm
// above nominal: the regenerated 57 kHz reference must follow the subcarrier, not the nominal
// frequency.
ORLAVEX_LABELS("threads");
TEST_F(RdsSyncTest, RecoveredReferenceFollowsTheSubcarrier) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    RdsSyncState* st = e->rdsSyncState;
    const double rate = 192000.0, scale = 1.0 + 4e-5;
    const int total = 480000, block = 4096;
    std::vector<float> mpx(total);
    unsigned bits = 0xACE1u;
    double dataSign = 1.0;
    int lastBit = -1;
    for (int i = 0; i < total; ++i) {
        const double t = i / rate * scale;
        const int bit = static_cast<int>(t * 1187.5);
        if (bit != lastBit) {
            bits = (bits >> 1) ^ (-(bits & 1u) & 0xB400u);  // pseudo-random data, differentially coded
            if (bits & 1u) dataSign = -dataSign;
            lastBit = bit;
        }
        const double m = dataSign * std::sin(2 * kPi * 1187.5 * t);  // biphase: + then - per bit
        mpx[i] = static_cast<float>(0.08 * 32768 * std::sin(2 * kPi * 19000.0 * t) +
                                    0.05 * 32768 * m * std::sin(2 * kPi * 57000.0 * t));
    }
    for (int i = 0; i < total; i += block) e->RunRdsSync(mpx.data() + i, std::min(block, total - i), 1, 192000.0f);
    EXPECT_EQ(st->written, total);
    ASSERT_EQ(st->writeIndex.Observe(), total % RdsSyncState::kRing);

    // Correlation of the last 0.5 s of the 57 kHz reference with the subcarrier (best phase).
    const int n = 96000;
    std::complex<double> tracked(0.0), nominal(0.0);
    double energy = 0.0;
    for (int k = total - n; k < total; ++k) {
        const float ref = st->rings[RdsSyncState::kSin57][k % RdsSyncState::kRing];
        const double t = k / rate;
        tracked += double(ref) * std::polar(1.0, -2 * kPi * 57000.0 * scale * t);
        nominal += double(ref) * std::polar(1.0, -2 * kPi * 57000.0 * t);
        energy += double(ref) * ref;
    }
    const double corr = std::abs(tracked) / std::sqrt(energy * n / 2.0);
    EXPECT_GT(corr, 0.9);
    EXPECT_LT(std::abs(nominal) / std::sqrt(energy * n / 2.0), 0.5);  // the nominal frequency drifts away
    EXPECT_LT(st->lock, 0.5f);
    // The 57 kHz reference is three times the pilot phase; 38 kHz twice.
    for (int k = total - 1000; k < total; ++k) {
        const int j = k % RdsSyncState::kRing;
        const double phase19 = st->rings[RdsSyncState::kPhase19][j];
        EXPECT_NEAR(st->rings[RdsSyncState::kSin57][j], std::sin(3.0 * phase19 + st->quadratureOffset), 2e-4);
        EXPECT_NEAR(st->rings[RdsSyncState::kSin38][j], std::sin(2.0 * phase19), 2e-4);
        EXPECT_NEAR(st->rings[RdsSyncState::kSin19][j], std::sin(phase19), 2e-4);
    }
    // The demodulated baseband carries the biphase data.
    double bb = 0.0;
    for (int k = total - n; k < total; ++k) bb += std::fabs(st->rings[RdsSyncState::kBaseband][k % RdsSyncState::kRing]);
    EXPECT_GT(bb / n, 0.1);
}

ORLAVEX_LABELS("threads");
TEST_F(RdsSyncTest, ResamplingVariantWritesAtTheInternalRate) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    RdsSyncState* st = e->rdsSyncState;
    st->mainBlock = 4;  // internal rate = rate x 4 / 5
    st->internalBlock = 5;
    std::vector<float> x(5000, 0.0f);
    e->RunRdsSync(x.data(), 5000, 1, 240000.0f);
    EXPECT_NEAR(static_cast<double>(st->written), 4000.0, 1.0);
    // Phase in cycles: advances 2375 / 192000 per output sample while unlocked input is silent.
    const int w = static_cast<int>(st->written);
    const double step = st->rings[RdsSyncState::kPhase19][w - 1] - st->rings[RdsSyncState::kPhase19][w - 2];
    EXPECT_NEAR(std::fmod(step + 8.0, 8.0), 8.0 * 2375.0 / 192000.0, 1e-4);
}

}  // namespace
