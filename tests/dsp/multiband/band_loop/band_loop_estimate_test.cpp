// The band loop built over the processor's reciprocal and reciprocal-square-root estimates (the
// arithmetic a vectorised form of the loop uses) agrees with the exact build.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "band_loop_fixture.h"
#include "dsp/multiband/band_loop/band_loop_impl.h"
#include "platform/vecmath.h"

using namespace band_loop_test;

namespace {

TEST(BandLoopEstimates, EstimateBuildAgreesWithExactBuild) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const int modes[] = {0, 1, 5, 9, 10};
    float worst = 0.0f;
    for (int n = 0; n < 1000; ++n) {
        BandSetup s;
        s.reference = 0.001f + 0.05f * u(rng);
        s.ratio = 1.5f + 20.0f * u(rng);
        s.attackGain = 0.001f + 0.2f * u(rng);
        s.releaseGain = 0.0005f + 0.05f * u(rng);
        s.upDecay = 0.5f * u(rng);
        s.downDecay = 0.5f * u(rng);
        s.window = 1.0f + 0.5f * u(rng);
        Fixture exact(s), estimate(s);
        const int mode = modes[n % 5];
        const float speed = (n / 5) % 2 ? 30.0f : 50.0f;
        const float peakMode = (n / 10) % 2 ? 2.0f : 1.0f;
        for (Fixture* f : {&exact, &estimate}) {
            f->c->loopMode = mode;
            f->c->symmetricDetection = 1;
            f->c->rmsSize = (n / 20) % 2 ? 5 : 0;
            f->c->feedbackMix = (n / 40) % 2 ? 0.5f : 0.0f;
            f->c->peakMode = peakMode;
            f->c->peakShrink = 1.0f - 1.0f / peakMode;
            f->settings.releaseSpeedThreshold = speed;
            f->c->splitIndex = 300;
        }
        std::mt19937 lv(n);
        float target = s.reference;
        for (int i = 0; i < 512; ++i) {
            if (i % 64 == 0) target = s.reference * std::pow(10.0f, (u(lv) * 50.0f - 20.0f) / 20.0f);
            exact.levels[i] = estimate.levels[i] = target;
        }
        exact.Run(0, 0, 512);
        band_loop::BandLoop<false, false, EstimateMath>::Run(
            *estimate.c, {estimate.levels.data(), 0, estimate.releaseRow.data(), 0, 512, 1.0f, 0, 0, false});
        for (int i = 0; i < 512; ++i) {
            const float a = exact.Gain(0, 0, i), b = estimate.Gain(0, 0, i);
            ASSERT_TRUE(std::isfinite(b));
            worst = std::max(worst, std::fabs(a - b) / std::max(a, 1e-6f));
        }
        // Each estimate is within 1.5 x 2^-12 of the exact value (the square root takes two);
        // the RMS law divides by S^2 and takes differences to its target, so one reciprocal's
        // error reaches the gain up to 13 times over. The same configurations with every estimate
        // off by that bound in the same direction differ by at most 4.7e-3; 6e-3.
        ASSERT_LE(worst, 6e-3f) << "configuration " << n << " mode " << mode;
    }
    RecordProperty("worst_relative_difference", std::to_string(worst));
}

}  // namespace
