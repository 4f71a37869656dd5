// The stereo boost, the stereo delay and the reverb of both chains sit on their records of the
// audio settings object, and the chain's teardown frees everything they own.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/reverb/reverb_blocks.h"
#include "dsp/stereo/stereo_blocks.h"
#include "engine/audio_subchain_settings.h"
#include "engine/processing_chain.h"

namespace {

// Builds a processing chain over a default settings object, once per parameter value, and compares
// the settings pointers held by its blocks with the addresses of the records inside that object.
// The parameter goes into Create and is expected back as low_latency of the reverb's equalizer.
// The settings object has to exist before Create and outlive Destroy, since the blocks point into
// it.
class ChainStereoRecords : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        settings.reset(new AudioSubchainSettings());
        ASSERT_NE(settings, nullptr);
        settings->SetDefaults(true);
        chain = std::make_unique<ProcessingChain>();
        chain->Create(nullptr, GetParam(), 0, settings.get(), nullptr, nullptr);
    }
    void TearDown() override {
        // The chain goes first: its blocks still hold plain pointers into settings, which is
        // released last.
        chain->Destroy();
        chain.reset();
        settings.reset();
    }
    std::unique_ptr<AudioSubchainSettings> settings;
    std::unique_ptr<ProcessingChain> chain;
};

TEST_P(ChainStereoRecords, BoostDelayAndReverbOnTheirRecords) {
    const ChainBlocks& k = chain->blocks;
    AudioSubchainSettings& s = *settings;
    ASSERT_NE(k.stereoBoost, nullptr);
    // Comparing addresses rather than values makes a block that works on its own copy fail.
    EXPECT_EQ(k.stereoBoost->settings, &s.reverbProtection);
    ASSERT_NE(k.stereoDelay, nullptr);
    EXPECT_EQ(k.stereoDelay->settings, static_cast<void*>(&s.stereoDelay));
    ASSERT_NE(k.reverb, nullptr);
    EXPECT_EQ(k.reverb->settings, static_cast<void*>(&s.stereoReverb));
    // The equalizer's settings start at a field inside the reverb record, not in a separate
    // object.
    EXPECT_EQ(k.reverb->equalizerSettings, static_cast<void*>(&s.stereoReverb.equalizerOn));
    ASSERT_NE(k.reverb->equalizer, nullptr);
    EXPECT_EQ(k.reverb->equalizer->low_latency, GetParam() ? 1 : 0);
    EXPECT_EQ(k.reverb->equalizer->index, 2);
    EXPECT_EQ(k.reverb->equalizer->fft_order, 12);
    ASSERT_NE(k.reverb->impulse, nullptr);
}

TEST_P(ChainStereoRecords, RebuildingTheChainKeepsTheBindings) {
    // TearDown later destroys the rebuilt chain, so Create and Destroy stay paired.
    chain->Destroy();
    chain->Create(nullptr, GetParam(), 0, settings.get(), nullptr, nullptr);
    EXPECT_EQ(chain->blocks.stereoBoost->settings, &settings->reverbProtection);
    EXPECT_EQ(chain->blocks.reverb->settings, static_cast<void*>(&settings->stereoReverb));
}

INSTANTIATE_TEST_SUITE_P(BothChains, ChainStereoRecords, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "LowLatency" : "Main"; });

}  // namespace
