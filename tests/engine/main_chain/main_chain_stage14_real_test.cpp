// Stage 14 in the real main chain (the chain's own blocks, built by ProcessingChain::Create)
// through the whole framework: the fake-stereo channel delay makes the right channel lag the left
// by the set time, and the input gain at the stage's end scales the programme.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

TEST(RealChainStereoSection, FakeStereoDelaysTheRightChannelBy48SamplesAt1Ms) {
    FftUser fft;
    RealChain rc;
    rc.settings->channelDelay.on = 1;
    rc.settings->channelDelay.leftDelay = 0.001f;
    rc.chain->blockSwitches.channelDelay = 1;
    const int n = 48000;
    const std::vector<float> x = gaussian_noise(n, 5);
    std::vector<float> outL, outR;
    const int errorsBefore = error_count();
    feed_chain_stereo(rc.chain.get(), x, x, outL, outR);
    EXPECT_EQ(error_count(), errorsBefore);
    // The lag of the right channel behind the left: the cross-correlation's peak.
    int best = 0;
    double peak = -1.0;
    for (int lag = -100; lag <= 100; ++lag) {
        double s = 0.0;
        for (int t = 16384; t < n - 200; ++t) s += double(outL[size_t(t)]) * outR[size_t(t + lag)];
        if (s > peak) {
            peak = s;
            best = lag;
        }
    }
    EXPECT_EQ(best, 48);
    // The right channel is the left one 48 samples later.
    double e = 0.0, p = 0.0;
    for (int t = 16384; t < n - 200; ++t) {
        const double d = double(outR[size_t(t + 48)]) - outL[size_t(t)];
        e += d * d;
        p += double(outL[size_t(t)]) * outL[size_t(t)];
    }
    EXPECT_LT(10.0 * std::log10(e / p), -60.0);
}

// Against the same chain at unity input gain: the chain's own band edge takes a little of the
// white noise (0.014 dB), the same at either gain.
TEST(RealChainStereoSection, InputGainOfOneHalfLowersTheOutputBy6Decibels) {
    FftUser fft;
    const int n = 48000;
    const std::vector<float> l = gaussian_noise(n, 6), r = gaussian_noise(n, 7);
    double out[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        RealChain rc;
        rc.chain->blockSwitches.inputGain = k == 0 ? 1.0f : 0.5f;
        std::vector<float> outL, outR;
        feed_chain_stereo(rc.chain.get(), l, r, outL, outR);
        for (int t = 16384; t < n; ++t)
            out[k] += double(outL[size_t(t)]) * outL[size_t(t)] + double(outR[size_t(t)]) * outR[size_t(t)];
    }
    // The chain is linear at this level: half the input is half the output, but for the float
    // rounding of its frames (some 1e-6 dB).
    EXPECT_NEAR(10.0 * std::log10(out[1] / out[0]), -6.0206, 1e-3);
}

}  // namespace
