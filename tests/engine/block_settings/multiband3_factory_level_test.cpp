// The nine-band blocks as the chain builds them, on the settings object's construction values:
// a section switched on passes noise at about its input level (records that no preset reaches
// used to keep an output level and a limit of 0 and played silence).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/scratch_record.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/processing_chain.h"
#include "support/frame_context.h"
#include "support/test_labels.h"

// Builds a whole processing chain on a default settings object and feeds each nine-band block
// white Gaussian noise directly, without running the rest of the chain. For each section the
// record is switched on through the settings object, six blocks go through Process in place, and
// the energy that comes out is weighed against the energy that went in. The settings object has to
// outlive the chain, because the blocks keep pointers into its records.
ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kN = 4096;
constexpr int kRow = Multiband3::kRow;

TEST(Multiband3FactoryLevel, EverySectionPassesNoiseNearItsInputLevel) {
    testsupport::FrameContext frame(12, 48000.0f, 1024);
    ChainContext& ctx = frame.context;
    {
        std::unique_ptr<AudioSubchainSettings> settings(new AudioSubchainSettings());
        settings->SetDefaults(true);
        std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
        chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
        ScratchRecord work;
        AudioSubchainSettings& s = *settings;
        struct Section {
            const char* name;
            Multiband3* block;
            MultibandSection* record;
            // A nonzero count replaces the record's Bands before processing.
            int bands;  // 0: the factory band count
        };
        const Section sections[] = {
            {"pre-AGC, two bands", chain->blocks.preAgc, &s.dualbandAgc, 2},
            {"multiband compressor 1", chain->blocks.multibandCompressor1, &s.multiband1, 0},
            {"multiband compressor 2", chain->blocks.multibandCompressor2, &s.multiband2, 0},
            {"Auto EQ", chain->blocks.autoEq, &s.autoEq, 0},
            {"Bass EQ", chain->blocks.bassEqMultiband, &s.bassEq, 0},
            {"microphone multiband", chain->blocks.micMultiband, &s.micMultiband, 0},
        };
        // The fixed seed makes the noise repeatable, but the generator runs on from section to
        // section, so a new row in the table changes the noise of those after it.
        std::mt19937 g(4);
        std::normal_distribution<float> d(0.0f, 3000.0f);
        for (const Section& k : sections) {
            SCOPED_TRACE(k.name);
            ASSERT_NE(k.block, nullptr);
            // Without this check the switches below could go to a record the block never reads.
            ASSERT_EQ(k.block->settings, k.record);
            if (k.bands) k.record->Bands = k.bands;
            k.record->on = 1;
            k.block->threaded = 0;
            double in = 0.0, out = 0.0;
            for (int block = 0; block < 6; ++block) {
                std::vector<float> x(2 * kRow, 0.0f);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < kN; ++i) x[c * kRow + i] = d(g);
                // Process overwrites x, so the input is copied first to measure its energy.
                const std::vector<float> y = x;
                k.block->Process(&work, nullptr, &ctx, x.data(), 2);
                ASSERT_EQ(k.block->claimFailures.load(), 0);
                if (block < 2) continue;  // the band loops settle
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < kN; ++i) {
                        in += double(y[c * kRow + i]) * y[c * kRow + i];
                        out += double(x[c * kRow + i]) * x[c * kRow + i];
                    }
            }
            // An energy ratio in decibels: the limits of 3 dB allow about half to double the input
            // energy. Silence gives the logarithm of 0, minus infinity, and fails the lower limit.
            const double db = 10.0 * std::log10(out / in);
            EXPECT_GT(db, -3.0);
            EXPECT_LT(db, 3.0);
        }
        chain->Destroy();
    }
}

}  // namespace
