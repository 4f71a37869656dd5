// The nine-band blocks' band jobs registered under their job bases: a job code of a block's base
// runs that block's band work for the slot's channel on the chain's real job thread.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "engine/audio_subchain_settings.h"
#include "engine/processing_chain.h"

namespace {

int steps(const Compressor2& c, Compressor2::Step step, int channel) {
    int n = 0;
    for (int i = 0; i < std::min(c.stepLogCount, Compressor2::kStepLog); ++i)
        n += c.stepLog[i].step == step && c.stepLog[i].channel == channel;
    return n;
}

TEST(Multiband3Jobs, CodesOfEachBaseReachTheirBlockOnTheJobThread) {
    std::unique_ptr<AudioSubchainSettings> settings(new AudioSubchainSettings());
    settings->SetDefaults(true);
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
    Multiband3* blocks[] = {chain->blocks.multiband1, chain->blocks.micMultiband};
    std::vector<float> external(9 * 2 * Multiband3::kRow, 0.25f), rows(2 * Multiband3::kRow);
    for (Multiband3* m : blocks) {
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->compressor2Bands[0], nullptr);
        m->compressorType = 2;
        m->bandCount = 1;
        m->bandEnabled[0] = 1;
        m->externalBandSignals = external.data();
        m->compressor2Bands[0]->bandOutput = rows.data();
    }
    for (Multiband3* m : blocks) {
        SCOPED_TRACE(m->jobCodeBase);
        for (Multiband3* other : blocks) other->compressor2Bands[0]->stepLogCount = 0;
        chain->SubmitJob(0, m->jobCodeBase + 3);
        chain->WaitJob(0);
        const Compressor2& band = *m->compressor2Bands[0];
        EXPECT_EQ(steps(band, Compressor2::Step::kSynthesize, 1), 1);
        EXPECT_EQ(steps(band, Compressor2::Step::kRunBands, 1), 1);
        EXPECT_EQ(rows[Multiband3::kRow + 5], 0.25f);  // channel 1's band row came from the caller's signals
        for (Multiband3* other : blocks) {
            if (other != m) {
                EXPECT_EQ(other->compressor2Bands[0]->stepLogCount, 0);
            }
        }
    }
    for (Multiband3* m : blocks) m->externalBandSignals = nullptr;
    for (Multiband3* m : blocks) m->compressor2Bands[0]->bandOutput = nullptr;
    chain->Destroy();
}

}  // namespace
