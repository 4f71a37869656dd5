// The dynamics blocks of both chains sit on the records of the audio settings object, with the
// job-code bases, flags and curve-point counts of their stage.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dsp/agc/agc_blocks.h"
#include "dsp/bass/bass_blocks.h"
#include "dsp/multiband/multiband_blocks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/multiplex/mpx.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_labels.h"

namespace {

// One row holds what a Multiband3 should look like once the chain is built. The block and its
// record are pointers to members, so a row is bound to no object until the test applies it with .*
// or ->* to the chain and settings of the current run.
struct Mb3Case {
    const char* name;
    Multiband3* ChainBlocks::*block;
    MultibandSection AudioSubchainSettings::*record;
    int jobBase;
    bool natural, autoEq, agc;
    bool compressors, compressor2s;  // band kinds built
    int points;                      // curve points of the Compressor2 bands
    int type;                        // compressorType after the defaults
};

// The vizuror row is the one with Compressor bands alone and compressor type 1. Its 0 curve points
// are never compared, because it has no Compressor2 bands. The multiband1 row expects both kinds
// in every band, so both sets of band checks run for it.
const Mb3Case kMb3[] = {
    {"vizuror", &ChainBlocks::naturalDynamics, &AudioSubchainSettings::vizuror, 20, true, false, false, true, false, 0, 1},
    {"multiband1", &ChainBlocks::multibandCompressor1, &AudioSubchainSettings::multiband1, 30, false, false, false, true, true, 64, 2},
    {"multiband2", &ChainBlocks::multibandCompressor2, &AudioSubchainSettings::multiband2, 60, false, false, false, false, true, 64, 2},
    {"autoEq", &ChainBlocks::autoEq, &AudioSubchainSettings::autoEq, 80, false, true, false, false, true, 512, 2},
    {"bassEq", &ChainBlocks::bassEqMultiband, &AudioSubchainSettings::bassEq, 90, false, true, false, false, true, 512, 2},
    {"micMultiband", &ChainBlocks::micMultiband, &AudioSubchainSettings::micMultiband, 100, false, false, false, false, true, 64, 2},
    {"dualbandAgc", &ChainBlocks::preAgc, &AudioSubchainSettings::dualbandAgc, 110, false, false, true, false, true, 128, 2},
};

// Functions stand here instead of pointers to members, because some blocks are array elements
// (naturalCompressors[1]) and some records lie inside another record (vozaZiri.compressor), which
// a pointer to member cannot name. The lambdas capture nothing, so they convert to plain function
// pointers.
struct C2Case {
    const char* name;
    Compressor2* (*block)(ChainBlocks&);
    Compressor2Settings* (*record)(AudioSubchainSettings&);
    int points;
};

// Two blocks may share one record: both llb rows expect &s.llb and both voza ziri rows expect
// &s.vozaZiri.compressor, so a change to such a record concerns more than one compressor.
const C2Case kC2[] = {
    {"llb first", [](ChainBlocks& k) { return k.naturalCompressors[0]; }, [](AudioSubchainSettings& s) { return &s.llb; }, 128},
    {"llb second", [](ChainBlocks& k) { return k.naturalCompressors[1]; }, [](AudioSubchainSettings& s) { return &s.llb; }, 128},
    {"pre-AGC", [](ChainBlocks& k) { return k.preAgcCompressor; }, [](AudioSubchainSettings& s) { return &s.agc.preAgc; }, 128},
    {"singleband1A", [](ChainBlocks& k) { return k.agcCompressor2; }, [](AudioSubchainSettings& s) { return &s.singleband1A; }, 64},
    {"voza ziri 0", [](ChainBlocks& k) { return k.bassCompressors[0]; }, [](AudioSubchainSettings& s) { return &s.vozaZiri.compressor; }, 64},
    {"voza ziri 2", [](ChainBlocks& k) { return k.bassCompressors[2]; }, [](AudioSubchainSettings& s) { return &s.vozaZiri.compressor; }, 64},
    {"singleband3", [](ChainBlocks& k) { return k.wideband2; }, [](AudioSubchainSettings& s) { return &s.singleband3; }, 64},
    {"mic AGC", [](ChainBlocks& k) { return k.micCompressor; }, [](AudioSubchainSettings& s) { return &s.micAgc; }, 128},
    {"mic singleband3", [](ChainBlocks& k) { return k.micCompressor2; }, [](AudioSubchainSettings& s) { return &s.micSingleband3; }, 64},
};

// The test parameter is the low-latency flag, 0 or 1. Each test body runs once per value, with its
// own settings object and its own chain.
class ChainDynamics : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        settings.reset(new AudioSubchainSettings());
        ASSERT_NE(settings, nullptr);
        // The defaults go in before the chain is created, since the expected values in the tables
        // describe a chain built on a settings object that already holds them.
        settings->SetDefaults(true);
        chain = std::make_unique<ProcessingChain>();
        // The chain receives a raw pointer to the settings, and the fixture keeps ownership. The
        // parameter passed here is the value the tests later expect in the blocks' lowLatency.
        chain->Create(nullptr, GetParam(), 0, settings.get(), nullptr, nullptr);
    }
    void TearDown() override {
        // The chain goes first and the settings last, because the chain's blocks hold pointers
        // into the settings object. Destroy is called while both still exist.
        chain->Destroy();
        chain.reset();
        settings.reset();
    }
    // Declared before the chain, so that implicit destruction, which runs in reverse order, would
    // also release the chain before the records it points to.
    std::unique_ptr<AudioSubchainSettings> settings;
    std::unique_ptr<ProcessingChain> chain;
};

ORLAVEX_LABELS("threads");
TEST_P(ChainDynamics, EveryMultiband3OnItsRecordJobBaseAndFlags) {
    const int ll = GetParam();
    for (const Mb3Case& c : kMb3) {
        SCOPED_TRACE(c.name);
        Multiband3* m = chain->blocks.*c.block;
        // get() is needed because unique_ptr has no ->* operator. The result is the address of the
        // record inside the fixture's own settings object, so the check below compares identity: a
        // copy with equal values would fail.
        MultibandSection* rec = &(settings.get()->*c.record);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->settings, rec);
        EXPECT_EQ(m->jobCodeBase, c.jobBase);
        EXPECT_EQ(m->isNaturalDynamics, c.natural);
        EXPECT_EQ(m->autoEqMode, c.autoEq);
        EXPECT_EQ(m->agcMode, c.agc);
        EXPECT_EQ(m->lowLatency, ll);
        EXPECT_EQ(m->bandMissing, 0);
        EXPECT_EQ(m->bandKinds, static_cast<uint32_t>(rec->flags));
        EXPECT_EQ(m->compressorType.load(), c.type);
        for (int b = 0; b < Multiband3::kBands; ++b) {
            Compressor* k = m->compressorBands[b];
            Compressor2* k2 = m->compressor2Bands[b];
            // The comparison works both ways: an expected band must exist and an unexpected one
            // must be null. For vizuror, compressors is true and compressor2s false, so each band
            // needs a Compressor and must have no Compressor2.
            ASSERT_EQ(k != nullptr, c.compressors) << b;
            ASSERT_EQ(k2 != nullptr, c.compressor2s) << b;
            if (k) {
                // The two band kinds take their settings from different arrays of the same
                // multiband record: dynamics[b] for a Compressor and compressors[b] for a
                // Compressor2.
                EXPECT_EQ(k->settings, rec->dynamics[b]);
                EXPECT_EQ(k->bandIndex, b);
                EXPECT_EQ(k->lowLatency, ll);
            }
            if (k2) {
                EXPECT_EQ(k2->settings, rec->compressors[b]);
                EXPECT_EQ(k2->curvePoints, c.points);
                EXPECT_EQ(k2->lowLatency, ll);
            }
        }
    }
}

ORLAVEX_LABELS("threads");
TEST_P(ChainDynamics, EveryCompressorOnItsRecord) {
    const int ll = GetParam();
    for (const C2Case& c : kC2) {
        SCOPED_TRACE(c.name);
        Compressor2* k = c.block(chain->blocks);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->settings, c.record(*settings));
        EXPECT_NE(k->settings->band, nullptr);  // every stage record points to its params record
        EXPECT_EQ(k->curvePoints, c.points);
        EXPECT_EQ(k->lowLatency, ll);
    }
    // The two wideband compressors: compressor type 1 on the first's record, and on the second's
    // 2 ("New"), an option of its item, whose engine the preset's bare type 0 ran.
    ASSERT_NE(chain->blocks.agcCompressor, nullptr);
    ASSERT_NE(chain->blocks.wideband, nullptr);
    EXPECT_EQ(chain->blocks.agcCompressor->settings, &settings->singleband1);
    EXPECT_EQ(chain->blocks.wideband->settings, &settings->singleband2);
    EXPECT_EQ(chain->blocks.agcCompressor->settings->kind, 1);
    EXPECT_EQ(chain->blocks.wideband->settings->kind, 2);
    EXPECT_EQ(chain->blocks.agcCompressor->settings->band, &settings->singleband1Band);
    EXPECT_EQ(chain->blocks.wideband->settings->band, &settings->singleband2Band);
    // A wideband compressor stands outside any multiband and carries -1 here, where the Compressor
    // bands of a Multiband3 carry their index from 0 up.
    EXPECT_EQ(chain->blocks.agcCompressor->bandIndex, -1);
    EXPECT_EQ(chain->blocks.wideband->lowLatency, ll);
    // The old multiband's record.
    ASSERT_NE(chain->blocks.multiband2Wide, nullptr);
    // The cast to void* reduces the check to the address, whatever the declared types of the two
    // pointers are.
    EXPECT_EQ(chain->blocks.multiband2Wide->settings, static_cast<void*>(&settings->oldMultiband));
}

// The legacy AGC and the bass AGC read the audio settings object's records, the AGC's core record
// through its multiband record: a value written there is the one the block works with.
ORLAVEX_LABELS("threads");
TEST_P(ChainDynamics, AgcBlocksOnTheirRecords) {
    AgcMultiband* agc = chain->blocks.agcMultiband;
    AgcBass* bass = chain->blocks.agcBass;
    ASSERT_NE(agc, nullptr);
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(agc->settings, &settings->agcMultiband);
    EXPECT_EQ(bass->settings, &settings->agcBass);
    // Core() returns a reference, so taking its address shows that it is the settings object's own
    // record.
    EXPECT_EQ(&agc->Core(), &settings->agcCore);
    // These writes come after the chain was created, so a copy taken at creation would still show
    // the old values. 2.5 is exact in binary, which makes the plain equality check sound.
    settings->agcCore.drive = 2.5f;
    settings->agcCore.type = 2;
    EXPECT_EQ(agc->Core().drive, 2.5f);
    EXPECT_EQ(agc->Core().type, 2);
}

ORLAVEX_LABELS("threads");
TEST_P(ChainDynamics, EveryEightBandBlockOnItsRecord) {
    struct GateCase {
        const char* name;
        Multiband2Gate* ChainBlocks::*block;
        Multiband2Settings AudioSubchainSettings::*record;
    };
    const GateCase cases[] = {
        {"noise gate", &ChainBlocks::noiseGate, &AudioSubchainSettings::noiseGate},
        {"per-output stage", &ChainBlocks::multiband2, &AudioSubchainSettings::outputBands},
        {"microphone noise gate", &ChainBlocks::micGate, &AudioSubchainSettings::micNoiseGate},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Multiband2Gate* g = chain->blocks.*c.block;
        ASSERT_NE(g, nullptr);
        const Multiband2Settings* rec = &(settings.get()->*c.record);
        EXPECT_EQ(g->settings, static_cast<const void*>(rec));
        // The record holds the gate defaults (the per-output stage's switch value stays off).
        EXPECT_EQ(rec->enabled, 0);
        EXPECT_EQ(rec->clip_position[1], 20.0f);
        // The first and the last of the eight bands have different values, 0 and 0.1, so a record
        // filled with one uniform value would not pass.
        EXPECT_EQ(rec->max_volume[0], 0.0f);
        EXPECT_EQ(rec->max_volume[7], 0.1f);
    }
}

// The bass effects sit on their records of the settings object: the six Vidodevez Eded
// instances (spectral) on one, the Veze Vode pair (time domain) on the other, the bass boost on
// its own; the records hold the factory state, not the blocks' code defaults.
ORLAVEX_LABELS("threads");
TEST_P(ChainDynamics, EveryBassEffectOnItsRecord) {
    ChainBlocks& k = chain->blocks;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Vudadororeza* v = k.bassVudadororeza[i];
        ASSERT_NE(v, nullptr);
        // Instances 0 to 5 are spectral and 6 and 7 work in the time domain. The index alone
        // decides which record and which time_domain value are expected.
        const bool spectral = i < 6;
        EXPECT_EQ(v->settings, spectral ? &settings->vidodevezEded : &settings->vudadororeza);
        EXPECT_EQ(v->time_domain, spectral ? 0 : 1);
    }
    ASSERT_NE(k.bassBoost, nullptr);
    EXPECT_EQ(k.bassBoost->settings, &settings->bassBoost);
    // Factory values that differ from the records' construction values.
    const BassEffectSettings& vezeVode = *k.bassVudadororeza[6]->settings;
    EXPECT_EQ(vezeVode.lowpass_freq, 65.0f);
    EXPECT_EQ(vezeVode.lowpass_slope, 32.0f);
    EXPECT_EQ(vezeVode.output_lowpass_freq, 120.0f);
    EXPECT_EQ(vezeVode.multiply_effect, 1.0f);
    EXPECT_EQ(settings->singleChoice.Placement(SingleChoiceFlags::kBassBoostBeforeMb), 1) << "between the multibands";
    // The spectral record's strength differs from the 1.0 expected of the time-domain pair above,
    // so the two records cannot be swapped unnoticed.
    EXPECT_EQ(k.bassVudadororeza[0]->settings->multiply_effect, 0.3548f);
}

// The generator turns the parameter into the last part of the test name, for example
// Chains/ChainDynamics.AgcBlocksOnTheirRecords/main for 0 and .../lowLatency for 1. The names must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Chains, ChainDynamics, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param ? "lowLatency" : "main"); });

// ---------------------------------------------------------------- Mpx

TEST(MpxReset, ResetValuesAndTheOwnedStreamStays) {
    // The Mpx gets the addresses of these locals, so they are declared ahead of it and outlive it.
    int a = 0, b = 0, c = 0, rec = 0;
    std::unique_ptr<Mpx> m(new Mpx(&a, &b, &c, &rec, nullptr));
    ASSERT_NE(m, nullptr);
    // The stream's address is kept from the start, so that each later check can tell whether the
    // Mpx still holds the same stream and not a new one.
    LowpassStream* stream = m->stream;
    ASSERT_NE(stream, nullptr);
    auto expect_rest = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(m->resetFlagsA[0] + m->resetFlagsA[1], 0);
        EXPECT_EQ(m->resetGain, 1.0f);
        EXPECT_EQ(m->resetMode, 3);
        EXPECT_EQ(m->resetFlagsB[0] + m->resetFlagsB[1] + m->resetFlagsB[2], 0);
        EXPECT_EQ(m->resetFlagsC[0], 0);
        EXPECT_EQ(m->resetFlagsC[1], 0);
        // Not every rest value is zero: this flag rests at 1, so clearing the whole object would
        // not be a correct reset. The loop below therefore disturbs it by setting it to 0.
        EXPECT_EQ(m->resetFlagsC[2], 1);
        EXPECT_EQ(m->frequency, 16000.0f);
        // Rows start kRowStride apart and the first kSampleRow values of each are checked. ASSERT
        // ends the lambda at the first wrong sample, which avoids a failure message for each one.
        for (int r = 0; r < Mpx::kRunRows; ++r)
            for (int i = 0; i < Mpx::kSampleRow; ++i) ASSERT_EQ(m->sampleRun[size_t(r) * Mpx::kRowStride + i], 0.0f);
        for (float v : m->sampleRow) ASSERT_EQ(v, 0.0f);
        EXPECT_EQ(m->resetFlagD, 0);
        EXPECT_EQ(m->count, 22);
        EXPECT_EQ(m->resetWords[0] + m->resetWords[1], 0);
        for (int32_t v : m->resetValues) EXPECT_EQ(v, 0);
        EXPECT_EQ(m->stream, stream);
    };
    expect_rest("after construction");
    // Each round moves fields away from their rest values, such as count from 22 to 5 and
    // resetMode from 3 to 1, then resets. The second round shows that Reset also works on an
    // object that was reset before.
    for (int round = 0; round < 2; ++round) {
        m->resetFlagsA[1] = m->resetFlagsB[2] = m->resetFlagD = 1;
        m->resetFlagsC[2] = 0;
        m->resetGain = 0.5f;
        m->resetMode = 1;
        m->frequency = 19000.0f;
        // This is the last checked sample of row 12, and the next line takes the last one of row
        // 0. A reset that stopped short within a row or covered only the first row would leave a
        // 2.0 behind.
        m->sampleRun[12 * Mpx::kRowStride + Mpx::kSampleRow - 1] = 2.0f;
        m->sampleRun[Mpx::kSampleRow - 1] = 2.0f;
        m->sampleRow[0] = 2.0f;
        m->count = 5;
        m->resetWords[1] = 9;
        m->resetValues[5] = 9;
        // A marker value on the stream itself, which must still be there after Reset.
        stream->cutoff = 1234.0f;
        m->Reset();
        expect_rest(round ? "after a second reset" : "after alter and reset");
        EXPECT_EQ(stream->cutoff, 1234.0f);  // the stream is not reset with the Mpx
    }
    // Destroying the Mpx deletes its stream (exactly once: a second delete would fail under
    // the address checker, and a missed one under the leak checker).
    m.reset();
}

}  // namespace
