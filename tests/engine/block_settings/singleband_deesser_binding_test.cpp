// The single-band gain rider and the smart de-esser of both chains sit on their records of the
// audio settings object.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/agc/agc_blocks.h"
#include "dsp/deesser/deesser_blocks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_labels.h"

// Creates the chain once per parameter value and checks that the gain rider and the de-esser hold
// pointers to the settings object itself, not to copies. With shared addresses, a change made in
// the settings object reaches the blocks directly. The settings object is declared before the
// chain, so it is destroyed after it.
ORLAVEX_FILE_LABELS("threads");

namespace {

class SinglebandDeesserBinding : public ::testing::TestWithParam<int> {};

TEST_P(SinglebandDeesserBinding, BlocksReadTheSettingsObjectsRecords) {
    std::unique_ptr<AudioSubchainSettings> settings(new AudioSubchainSettings());
    settings->SetDefaults(true);
    auto chain = std::make_unique<ProcessingChain>();
    // The parameter, 0 or 1, selects which of the two chains is built.
    chain->Create(nullptr, GetParam(), 0, settings.get(), nullptr, nullptr);
    Singleband* sb = chain->blocks.singleband;
    SmartDeesser* de = chain->blocks.smartDeesser;
    ASSERT_NE(sb, nullptr);
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(sb->settings, &settings->oldSingleband);
    EXPECT_EQ(sb->settings->minGain, 0.0f);
    EXPECT_EQ(sb->settings->target, 32767);
    EXPECT_EQ(sb->settings->maxVolume, 1.5f);
    EXPECT_EQ(de->settings, &settings->deesserSlope);
    // The de-esser's record is a single float, so its settings pointer is dereferenced directly.
    EXPECT_EQ(*de->settings, 0.25f);
    ASSERT_NE(de->normal, nullptr);
    ASSERT_NE(de->preemphasis, nullptr);
    chain->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Chains, SinglebandDeesserBinding, ::testing::Values(0, 1));

}  // namespace
