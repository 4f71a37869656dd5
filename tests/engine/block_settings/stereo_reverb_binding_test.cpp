// The stereo image blocks, the stereo boost, the stereo delay and the reverb of both chains sit on
// their records of the audio settings object, and the chain's teardown frees everything they own.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/reverb/reverb_blocks.h"
#include "dsp/stereo/stereo_blocks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_labels.h"

// Builds a chain over a default settings object for each parameter value and compares the settings
// pointer of the stereo and reverb blocks with the address of the record it should use. The
// fixture creates both objects before each test and tears the chain down before it frees the
// settings, since the blocks point into them. One test also rebuilds the chain on the same
// settings to show that the addresses are bound anew.
ORLAVEX_FILE_LABELS("threads");

namespace {

class ChainStereoRecords : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        settings.reset(new AudioSubchainSettings());
        ASSERT_NE(settings, nullptr);
        settings->SetDefaults(true);
        chain = std::make_unique<ProcessingChain>();
        chain->Create(nullptr, GetParam(), 0, settings.get(), nullptr, nullptr);
    }
    // The order matters: Destroy runs while the settings records still exist, and only then are
    // the chain and the settings freed.
    void TearDown() override {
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
    EXPECT_EQ(k.stereoBoost->settings, &s.reverbProtection);
    ASSERT_NE(k.stereoDelay, nullptr);
    // Cast to an untyped pointer because only the address is compared.
    EXPECT_EQ(k.stereoDelay->settings, static_cast<void*>(&s.stereoDelay));
    ASSERT_NE(k.reverb, nullptr);
    EXPECT_EQ(k.reverb->settings, static_cast<void*>(&s.stereoReverb));
    // The reverb's equaliser settings begin inside the reverb record, at its equalizerOn member,
    // so moving that member moves the whole binding.
    EXPECT_EQ(k.reverb->equalizerSettings, static_cast<void*>(&s.stereoReverb.equalizerOn));
    ASSERT_NE(k.reverb->equalizer, nullptr);
    // The flag follows the chain parameter, 1 for the low-latency chain and 0 for the main one,
    // while index and transform order are the same in both.
    EXPECT_EQ(k.reverb->equalizer->low_latency, GetParam() ? 1 : 0);
    EXPECT_EQ(k.reverb->equalizer->index, 2);
    EXPECT_EQ(k.reverb->equalizer->fft_order, 12);
    ASSERT_NE(k.reverb->impulse, nullptr);
}

TEST_P(ChainStereoRecords, StereoImageBlocksOnTheirRecords) {
    const ChainBlocks& k = chain->blocks;
    AudioSubchainSettings& s = *settings;
    ASSERT_NE(k.stereo[0], nullptr);
    ASSERT_NE(k.stereo[1], nullptr);
    EXPECT_EQ(k.stereo[0]->settings, &s.azimuth);
    EXPECT_EQ(k.stereo[1]->settings, &s.stereoImage);
    // The output blocks belong to a worker set that may not exist yet after Create. The check
    // avoids building it twice, and the created mark is set by hand because this test calls
    // CreateOutputBlocks itself.
    if (!chain->WorkerSetCreated(0)) {
        chain->CreateOutputBlocks(0);
        chain->workerCreated[0] = true;
    }
    const WorkerBlockSet& w = chain->workerSets[0];
    ASSERT_NE(w.multipath, nullptr);
    ASSERT_NE(w.streaming, nullptr);
    ASSERT_NE(w.mono, nullptr);
    EXPECT_EQ(w.multipath->settings, &s.multipathStereo);
    EXPECT_EQ(w.streaming->settings, &s.streamingStereo);
    // The mono fold runs on the chain's own record: mode 1, chain flag set.
    ASSERT_NE(chain->monoStereoSettings, nullptr);
    EXPECT_EQ(w.mono->settings, chain->monoStereoSettings);
    EXPECT_EQ(w.mono->settings->presetMode, 1);
    EXPECT_EQ(w.mono->settings->chainFlag, 1);
    // The record types the settings hold.
    EXPECT_EQ(s.azimuth.presetMode, 0);
    EXPECT_EQ(s.stereoImage.presetMode, 0);
    EXPECT_EQ(s.multipathStereo.presetMode, 2);
    EXPECT_EQ(s.streamingStereo.presetMode, 3);
}

TEST_P(ChainStereoRecords, RebuildingTheChainKeepsTheBindings) {
    // Destroy must leave the chain object fit for another Create. TearDown then calls Destroy a
    // second time, on the rebuilt blocks.
    chain->Destroy();
    chain->Create(nullptr, GetParam(), 0, settings.get(), nullptr, nullptr);
    EXPECT_EQ(chain->blocks.stereoBoost->settings, &settings->reverbProtection);
    EXPECT_EQ(chain->blocks.reverb->settings, static_cast<void*>(&settings->stereoReverb));
    EXPECT_EQ(chain->blocks.stereo[1]->settings, &settings->stereoImage);
}

INSTANTIATE_TEST_SUITE_P(BothChains, ChainStereoRecords, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "LowLatency" : "Main"; });

}  // namespace
