// The BS.412 power meter of the real main chain: the framework fed at 48 kHz writes the
// transmitter output at 192 kHz, the collect loop hands every pair of it to the meter, and the
// level the engine reads from the meter is compared with an independent integration of the very
// pairs that left the chain. Then the limiter on the engine's settings, which holds a hot tone at
// the settings' target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/loudness/bs412.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/multiplex/mpx.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_engine.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr double kTwoPi = 6.283185307179586;

// Every pair of the transmitter ring (ring 0) that the collect loop takes after a block.
struct TransmitterTap {
    Framework* fw = nullptr;
    std::vector<float> left, right;
    static void Probe(void* self, int worker, int) {
        auto* t = static_cast<TransmitterTap*>(self);
        MainWorker& wk = t->fw->MainWorkerAt(worker);
        const int n = std::min(t->fw->RingNewFrames(0), int(kMainPlaneFrames));
        const float* ring = t->fw->OutputRing(0);
        int p = wk.collect_positions[0];
        for (int i = 0; i < n; ++i) {
            t->left.push_back(ring[2 * size_t(p)]);
            t->right.push_back(ring[2 * size_t(p) + 1]);
            if (++p >= kMainRingFrames) p = 0;
        }
    }
};

double db(double r) { return 20.0 * std::log10(r); }

// Two tones of 0 dBr, the power of a sine that deviates the carrier by 19 kHz when full scale
// stands for 75 kHz: a mono 1 kHz tone of peak 19/75 of full scale, and a tone in the left channel
// alone whose composite (mid plus side on the 38 kHz subcarrier) has the same power, 3A^2/16.
// The chain passes them at their level; after 62 s the meter, fed by the collect loop from the
// transmitter output, reads each at 0 dBr, as does an independent integration of the last minute
// of the pairs that left the chain (the meter's window: whole steps of 256 pairs).
struct ToneCase {
    const char* name;
    double left, right;  // peak amplitudes
};
void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class Bs412ChainMeter : public ::testing::TestWithParam<ToneCase> {};

ORLAVEX_LABELS("threads_elsewhere");
TEST_P(Bs412ChainMeter, ZeroDbrToneReadsZeroDbrFromTheTransmitterOutput) {
    const ToneCase& tc = GetParam();
    FftUser fft;
    RealChain real;
    BS412* bs = real.chain->blocks.bs412;
    ASSERT_NE(bs, nullptr);
    ASSERT_TRUE(bs->Usable());
    int words[4] = {};
    std::unique_ptr<Mpx> mpx(new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr));
    TransmitterTap tap;
    double rate = 0.0;
    {
        BlockParams p = params_48k(12);
        p.oversample_factor = 4;
        p.oversampled_rate = 4.0f * kRate;
        auto fw = chain_framework(real.chain.get(), p, 2);
        fw->fm_switch = 1;
        fw->mpx = mpx.get();
        fw->Composite().multiplex = 0;
        tap.fw = fw.get();
        fw->collectProbe = &TransmitterTap::Probe;
        fw->collectProbeContext = &tap;
        const int n = int(62.0f * kRate);
        std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n)), ol, orr;
        for (int t = 0; t < n; ++t) {
            const double s = std::sin(kTwoPi * 1000.0 * t / kRate);
            left[size_t(t)] = float(tc.left * s);
            right[size_t(t)] = float(tc.right * s);
        }
        feed_stereo(*fw, left, right, ol, orr);
        fw->Stop();
        rate = bs->settings->sample_rate.load();
    }
    ASSERT_EQ(rate, 4.0 * kRate) << "the meter runs at the transmitter output's rate";
    const int64_t steps = bs->MeasuredSteps();
    const int64_t window = int64_t((60.0 * rate + 128.0) / 256.0);
    ASSERT_EQ(int64_t(tap.left.size()) / 256, steps) << "the meter took every pair that left the chain";
    ASSERT_GE(steps, window);

    // The independent integration: the composite M + S sin(38 kHz t) of the pairs of the last
    // minute of whole steps.
    double sum = 0.0;
    const int64_t first = (steps - window) * 256, last = steps * 256;
    for (int64_t i = first; i < last; ++i) {
        const double L = tap.left[size_t(i)], R = tap.right[size_t(i)];
        const double M = 0.5 * (L + R), S = 0.5 * (L - R);
        const double mpxSample = M + S * std::sin(kTwoPi * 38000.0 * double(i) / rate);
        sum += mpxSample * mpxSample;
    }
    const float reference = bs->settings->target_amplitude;
    const double integrated = db(std::sqrt(sum / (60.0 * rate)) / reference);
    const double read = db(bs->MeasuredLevel(reference));
    // The meter sums each step of 256 pairs in float (at most 256 eps of the step, 7e-5 dB) and
    // the steps exactly; 1e-3 dB still shows one pair a step missed (0.017 dB).
    EXPECT_NEAR(read, integrated, 1e-3);
    // The chain passes the tone at unity: the rounding of its float frames moves the power by
    // some 1e-5 dB.
    EXPECT_NEAR(read, 0.0, 1e-3);
}

constexpr double kZeroDbrPeak = 32768.0 * 19.0 / 75.0;

INSTANTIATE_TEST_SUITE_P(
    Tones, Bs412ChainMeter,
    ::testing::Values(ToneCase{"Mono", kZeroDbrPeak, kZeroDbrPeak},
                      ToneCase{"LeftOnly", kZeroDbrPeak * 1.6329931618554521, 0.0}),  // sqrt(8/3)
    [](const ::testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

// The limiter itself, on the engine's settings object as the engine builds its chain and with the
// switches and derived targets of the engine's block start: a mono 1 kHz tone 6 dB above 0 dBr,
// fed for 70 s, leaves the transmitter output 6 dB up while the limiter is off; with the limiter
// on and the settings' target at -2 dB, the power of the last minute stays within that target.
ORLAVEX_LABELS("threads");
TEST(Bs412ChainLimiter, AHotToneLeavesAtTheTargetPowerWithTheLimiterOn) {
    if (testsupport::kUnderThreadChecks) GTEST_SKIP() << "the meter test starts the same threads";
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    FftUser fft;
    testsupport::TestEngine e = testsupport::make_test_engine();
    ASSERT_TRUE(e && e->settings);
    double levels[2] = {0.0, 0.0};
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on ? "limiter on" : "limiter off");
        e->settings->fm.bs412On = uint8_t(on);
        e->settings->bs412.target_level = -2.0f;
        e->BlockStart(kRate);
        ProcessingChain chain;
        chain.Create(nullptr, 0, 0, e->settings, nullptr, nullptr);
        e->ApplyBlockSettings(&chain, &e->chainContexts[0]);
        BS412* bs = chain.blocks.bs412;
        ASSERT_NE(bs, nullptr);
        ASSERT_EQ(bs->settings, &e->settings->bs412);
        EXPECT_EQ(chain.blockSwitches.outputPrep.bs412.load(), on);
        int words[4] = {};
        std::unique_ptr<Mpx> mpx(new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr));
        {
            BlockParams p = params_48k(12);
            p.oversample_factor = 4;
            p.oversampled_rate = 4.0f * kRate;
            auto fw = chain_framework(&chain, p, 1);
            fw->fm_switch = 1;
            fw->mpx = mpx.get();
            fw->Composite().multiplex = 0;
            const int n = int(70.0f * kRate);
            std::vector<float> x(static_cast<size_t>(n)), ol, orr;
            for (int t = 0; t < n; ++t) x[size_t(t)] = float(2.0 * kZeroDbrPeak * std::sin(kTwoPi * 1000.0 * t / kRate));
            feed_stereo(*fw, x, x, ol, orr);
            fw->Stop();
        }
        ASSERT_GE(bs->MeasuredSteps(), int64_t((60.0 * 4.0 * kRate + 128.0) / 256.0));
        levels[on] = db(bs->MeasuredLevel(5869.854f));  // relative to 0 dBr
        std::printf("BS412 %s: last minute at %+.2f dBr\n", on ? "on" : "off", levels[on]);
        chain.Destroy();
    }
    // Off, the chain passes the tone at unity (its float rounding moves the power by some 1e-5 dB,
    // the meter test's figure). On, the target is a limit (-2 dBr, never above); the limiter holds
    // the power rather than merely lowering it, so it lands within one dB under the target (its
    // aim lies between the search's floors, 0.06 and 0.12 dB under it at h = 0.15, and the minute
    // still holds the first seconds in which the gain settles).
    EXPECT_NEAR(levels[0], 20.0 * std::log10(2.0), 1e-3);
    EXPECT_LE(levels[1], -2.0);
    EXPECT_GE(levels[1], -3.0);
}

// The limiter's treble branch (its option byte) runs while the transmitter signal is
// pre-emphasised: the block start takes the switch from the stored pre-emphasis, and the chain
// copies it into the block before every call.
ORLAVEX_LABELS("threads");
TEST(Bs412ChainLimiter, TrebleBranchFollowsTheTransmittersPreemphasis) {
    if (testsupport::kUnderThreadChecks) GTEST_SKIP() << "the meter test starts the same threads";
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    FftUser fft;
    testsupport::TestEngine e = testsupport::make_test_engine();
    ASSERT_TRUE(e && e->settings);
    e->settings->fm.bs412On = 1;
    for (int pre : {0, 1, 0}) {
        SCOPED_TRACE(pre);
        e->settings->fm.preemphasisEnabled = uint8_t(pre);
        e->BlockStart(kRate);
        ProcessingChain chain;
        chain.Create(nullptr, 0, 0, e->settings, nullptr, nullptr);
        e->ApplyBlockSettings(&chain, &e->chainContexts[0]);
        EXPECT_EQ(chain.blockSwitches.outputPrep.bs412Option.load(), pre);
        BS412* bs = chain.blocks.bs412;
        ASSERT_NE(bs, nullptr);
        bs->treble_switch = uint8_t(1 - pre);
        {
            auto fw = chain_framework(&chain, params_48k(12), 1);
            const int n = int(0.5f * kRate);
            std::vector<float> x(static_cast<size_t>(n)), ol, orr;
            for (int t = 0; t < n; ++t) x[size_t(t)] = float(0.5 * kZeroDbrPeak * std::sin(kTwoPi * 3000.0 * t / kRate));
            feed_stereo(*fw, x, x, ol, orr);
            fw->Stop();
        }
        EXPECT_EQ(bs->treble_switch, pre);
        chain.Destroy();
    }
}

}  // namespace

