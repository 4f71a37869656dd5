// The bass effects of the real main chain read their records of the audio settings object: a
// value changed there (between runs) changes what the chain's block does to the programme.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/bass/bass_blocks.h"
#include "engine/audio_subchain_settings.h"
#include "engine/framework_test_support.h"
#include "engine/processing_chain.h"

namespace {

// Level of the frequency f in x[from, to), as the magnitude of its Goertzel sum.
double tone_level(const std::vector<float>& x, double f, int from, int to) {
    const double w = 2.0 * M_PI * f / 48000.0;
    double re = 0.0, im = 0.0;
    for (int t = from; t < to; ++t) {
        re += double(x[size_t(t)]) * std::cos(w * t);
        im -= double(x[size_t(t)]) * std::sin(w * t);
    }
    return std::hypot(re, im) / double(to - from);
}

struct Row {
    const char* name;
    double fundamental, harmonic;
    std::function<void(ProcessingChain&, AudioSubchainSettings&)> on;  // switches and placement
    std::function<void(AudioSubchainSettings&)> change;                // the setting that stops it
};

// The harmonic's level over the fundamental's, in dB, on the left output of a fresh chain.
double harmonic_ratio_db(const Row& k, bool changed) {
    RealChain rc;
    k.on(*rc.chain, *rc.settings);
    if (changed) k.change(*rc.settings);
    const int n = 48000;
    std::vector<float> x(static_cast<size_t>(n)), outL, outR;
    for (int t = 0; t < n; ++t) x[size_t(t)] = float(30000.0 * std::sin(2.0 * M_PI * k.fundamental * t / 48000.0));
    feed_chain_stereo(rc.chain.get(), x, x, outL, outR);
    // Whole periods of every tone measured (24,000 samples: 25 of 50 Hz, 30 of 60 Hz).
    const int from = 16800, to = from + 24000;
    const double f0 = tone_level(outL, k.fundamental, from, to);
    const double h = tone_level(outL, k.harmonic, from, to);
    EXPECT_GT(f0, 1000.0) << k.name << ": the programme comes through";
    return 20.0 * std::log10(std::max(h, 1e-30) / std::max(f0, 1e-30));
}

TEST(RealChainBassEffects, AChangedStrengthInTheSettingsReachesTheBlock) {
    FftUser fft;
    const Row rows[] = {
        {"Vidodevez Eded before the AGC", 50.0, 100.0,
         [](ProcessingChain& c, AudioSubchainSettings&) {
             c.blockSwitches.vidodevezEded = 1;
             c.blockSwitches.bassQuendelPlace = 1;
         },
         [](AudioSubchainSettings& s) { s.vidodevezEded.multiply_effect = 0.0f; }},
        {"Veze Vode pair at the first bass-boost placement", 60.0, 180.0,
         [](ProcessingChain& c, AudioSubchainSettings& s) {
             c.blockSwitches.bassBoost = 1;
             s.singleChoice.placement[SingleChoiceFlags::kBassBoostBeforeMb] = 1;
         },
         [](AudioSubchainSettings& s) { s.vudadororeza.multiply_effect = 0.0f; }},
        {"legacy bass boost at the second placement", 60.0, 180.0,
         [](ProcessingChain& c, AudioSubchainSettings& s) {
             c.blockSwitches.legacyBassBoost = 1;
             s.singleChoice.placement[SingleChoiceFlags::kBassBoostBeforeMb] = 2;
         },
         [](AudioSubchainSettings& s) { s.bassBoost.strength = 0.0f; }},
    };
    for (const Row& k : rows) {
        const double with = harmonic_ratio_db(k, false);
        const double without = harmonic_ratio_db(k, true);
        EXPECT_GT(with, -80.0) << k.name << ": the effect adds its harmonic";
        EXPECT_LT(without, with - 40.0) << k.name << ": strength 0 in the settings object adds none";
    }
}

}  // namespace
