// The bass effects of the real main chain read their records of the audio settings object: a
// value changed there (between runs) changes what the chain's block does to the programme.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/bass/bass_blocks.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/multiband/multiband3.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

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

// Every bass block of the chain is built on its record of the settings object.
TEST(RealChainBassEffects, EveryBassBlockReadsItsRecordOfTheSettingsObject) {
    RealChain rc;
    const ChainBlocks& k = rc.chain->blocks;
    AudioSubchainSettings& s = *rc.settings;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(k.bassInYourFace[i], nullptr);
        EXPECT_EQ(k.bassInYourFace[i]->settings, static_cast<BassInYourFaceSettings*>(&s.vozaZiri)) << i;
        EXPECT_EQ(k.bassInYourFace[i]->band1->band_settings, &s.vozaZiri.band1_settings) << i;
        EXPECT_EQ(k.bassInYourFace[i]->band2->band_settings, &s.vozaZiri.band2_settings) << i;
        ASSERT_NE(k.bassEqualizers[i], nullptr);
        EXPECT_EQ(k.bassEqualizers[i]->settings, &s.vozaZiri.equalizer) << i;
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(k.bassVudadororeza[i]->settings, &s.vidodevezEded) << i;
    for (int i = 6; i < 8; ++i) EXPECT_EQ(k.bassVudadororeza[i]->settings, &s.vudadororeza) << i;
    EXPECT_EQ(k.bassBoost->settings, &s.bassBoost);
    EXPECT_EQ(k.bassEqMultiband->settings, &s.bassEq);
    ASSERT_NE(rc.chain->workerSets[0].bassExciter, nullptr);
    EXPECT_EQ(rc.chain->workerSets[0].bassExciter->settings, static_cast<void*>(&s.bassExciter));
}

// Voza Ziri's band strength and the Sub Bass Boost's curve, changed in the settings object, move
// what the real chain puts out.
TEST(RealChainBassEffects, VozaZiriAndSubBassBoostSettingsMoveTheOutput) {
    FftUser fft;
    struct Case {
        const char* name;
        double tone;
        std::function<void(ProcessingChain&, AudioSubchainSettings&)> on;
        std::function<void(AudioSubchainSettings&)> change;
    };
    const Case cases[] = {
        {"Voza Ziri band 1", 50.0,
         [](ProcessingChain& c, AudioSubchainSettings& s) {
             c.blockSwitches.wideband1 = 1;
             s.vozaZiri.band1_settings.volume = 4.0f;
         },
         [](AudioSubchainSettings& s) { s.vozaZiri.band1_settings.volume = 0.0f; }},
        {"Sub Bass Boost", 50.0,
         [](ProcessingChain& c, AudioSubchainSettings& s) {
             c.blockSwitches.subBass = 1;
             // The boost the compressor leaves is added (strength - 1) times over.
             s.vozaZiri.equalizerStrength = 4.0f;
             PeqSettings& bands = *s.vozaZiri.equalizer.peq.table;
             bands.mode = 1;
             bands.gains[0] = 12.0f;
             bands.frequencies[0] = 50.0f;
             bands.q[0] = 1.0f;
         },
         [](AudioSubchainSettings& s) { s.vozaZiri.equalizer.peq.table->gains[0] = 0.0f; }},
    };
    for (const Case& k : cases) {
        double level[2] = {};
        for (int changed = 0; changed < 2; ++changed) {
            RealChain rc;
            k.on(*rc.chain, *rc.settings);
            if (changed) k.change(*rc.settings);
            const int n = 48000;
            std::vector<float> x(static_cast<size_t>(n)), outL, outR;
            for (int t = 0; t < n; ++t) x[size_t(t)] = float(8000.0 * std::sin(2.0 * M_PI * k.tone * t / 48000.0));
            feed_chain_stereo(rc.chain.get(), x, x, outL, outR);
            level[changed] = tone_level(outL, k.tone, 16800, 16800 + 24000);
        }
        EXPECT_GT(level[1], 100.0) << k.name << ": the programme comes through";
        // Well outside what rounding of one frame's transforms could move (a few parts in 10^5).
        EXPECT_GT(std::fabs(20.0 * std::log10(level[0] / level[1])), 1.0) << k.name;
    }
}

}  // namespace
