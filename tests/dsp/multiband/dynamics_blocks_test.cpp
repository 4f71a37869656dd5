// Start and reset state of the band compressor engine, the wideband compressor and the
// spectral multiband blocks, and the two band routines of the spectral blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/multiband/multiband_section.h"

namespace {

// ---------------------------------------------------------------- Compressor2

void expect_compressor2_rest(const Compressor2& c, const char* when) {
    // A failed ASSERT leaves only this helper, not the test that called it, so a broken value can
    // be followed by more failures from the steps after the call. The trace puts the text of
    // `when` into each failure message, which tells the construction check from the checks after a
    // reset.
    SCOPED_TRACE(when);
    // Rest values of the first 12 state entries: 5 to 7 and 9 to 11 rest at 1, the others at 0.
    // They hold for both channels of every slot, while entries 12 to 41 are checked for slot 0
    // alone.
    static constexpr float kCommitted[12] = {0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1};
    for (int b = 0; b < Compressor2::kSlots; ++b)
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < 12; ++i) ASSERT_EQ(c.committedState[b][ch][i], kCommitted[i]) << b << " " << ch << " " << i;
            ASSERT_EQ(c.committedEnvelope[b][ch], 4096.0f);
            ASSERT_EQ(c.committedWeight[b][ch], 1.0f);
        }
    for (int ch = 0; ch < 2; ++ch) {
        // Band slot 0's symmetric pre-pass and spectral limiter state.
        for (int i = 12; i < 42; ++i) {
            // Entries 33, 38, 39 and 40 rest at 0; their neighbours 34 to 37 and 41 rest at 1 like
            // the remainder of the range.
            const bool zero = i == 33 || (i >= 38 && i <= 40);
            ASSERT_EQ(c.committedState[0][ch][i], zero ? 0.0f : 1.0f) << ch << " " << i;
        }
        EXPECT_EQ(c.bandPeakLevel[ch].load(), 1.0f);
        EXPECT_EQ(c.blockGainMeter[ch].load(), 1.0f);
        EXPECT_EQ(c.minGainSinceRead[ch].load(), 1.0f);
        EXPECT_EQ(c.minGainRead[ch].load(), 0);
        EXPECT_EQ(c.maxQuietSinceRead[ch].load(), 0.0f);
        EXPECT_EQ(c.maxLevelRead[ch].load(), 0);
        EXPECT_EQ(c.midGain[ch], 1.0f);
        EXPECT_EQ(c.topBandMidRatio[ch], 1.0f);
        EXPECT_EQ(c.topBandMixA[ch], 1.0f);
        EXPECT_EQ(c.topBandMixB[ch], 1.0f);
        EXPECT_EQ(c.linkFactor[ch], 0.0f);
        EXPECT_EQ(c.linkFactorActive[ch], 0.0f);
        EXPECT_EQ(c.histogramTotal[ch].load(), 0);
        for (const auto& h : c.gainHistogram[ch]) ASSERT_EQ(h.load(), 0);
    }
    for (float v : c.stepScaleFull) ASSERT_EQ(v, 1.0f);
    for (float v : c.stepScaleDecimated) ASSERT_EQ(v, 1.0f);
    // The four decimation fields must agree with each other: a shift of 0 is a factor of 1, whose
    // reciprocal is the scale 1.0.
    EXPECT_EQ(c.decimated, 0);
    EXPECT_EQ(c.decimationFactor, 1);
    EXPECT_EQ(c.decimationShift, 0);
    EXPECT_EQ(c.decimationScale, 1.0f);
    EXPECT_EQ(c.limitLevelScale, 1.0f);
    EXPECT_EQ(c.abruptReduce, 0.0f);
    EXPECT_EQ(c.gateDisable1, 0);
    EXPECT_EQ(c.gateDisable2, 0);
    EXPECT_EQ(c.chainValue, 0.0f);
    EXPECT_EQ(c.capInhibit, 0);
    EXPECT_EQ(c.symmetricRowsBLevel, 0);
    EXPECT_EQ(c.symmetricOddStages, 0);
    EXPECT_EQ(c.analysis.firstBlock, 1);
    EXPECT_EQ(c.analysis.firstBlock2, 1);
}

// Moves every value that Reset restores away from its start value.
void alter(Compressor2& c) {
    // 0.375 is neither 0 nor 1, so an entry that Reset skips is noticed whichever of the two rest
    // values it has. It is also exact in binary, which lets a later test compare it with
    // EXPECT_EQ.
    for (auto& slot : c.committedState)
        for (auto& ch : slot)
            for (float& v : ch) v = 0.375f;
    for (auto& slot : c.committedEnvelope) slot[0] = slot[1] = 7.0f;
    for (auto& slot : c.committedWeight) slot[0] = slot[1] = 0.5f;
    for (int ch = 0; ch < 2; ++ch) {
        c.bandPeakLevel[ch] = 0.25f;
        c.blockGainMeter[ch] = 0.25f;
        c.minGainSinceRead[ch] = 0.25f;
        c.minGainRead[ch] = 1;
        c.maxQuietSinceRead[ch] = 3.0f;
        c.maxLevelRead[ch] = 1;
        c.midGain[ch] = c.topBandMidRatio[ch] = c.topBandMixA[ch] = c.topBandMixB[ch] = 0.5f;
        c.linkFactor[ch] = c.linkFactorActive[ch] = 0.7f;
        // Two counts in different places of the histogram, 9 + 4, match the total of 13 set below.
        // The rest check reads every entry, so clearing just the total or just one part of the
        // table would fail.
        c.gainHistogram[ch][128] = 9;
        c.gainHistogram[ch][255] = 4;
        c.histogramTotal[ch] = 13;
    }
    for (float& v : c.stepScaleFull) v = 2.0f;
    for (float& v : c.stepScaleDecimated) v = 2.0f;
    // A consistent set away from rest: a shift of 4 gives the factor 16, and 1/16 is 0.0625.
    c.decimated = 1;
    c.decimationFactor = 16;
    c.decimationShift = 4;
    c.decimationScale = 0.0625f;
    c.limitLevelScale = 3.0f;
    c.abruptReduce = 0.5f;
    c.gateDisable1 = c.gateDisable2 = 1;
    c.chainValue = 5.0f;
    c.capInhibit = c.symmetricRowsBLevel = c.symmetricOddStages = 1;
    c.analysis.firstBlock = c.analysis.firstBlock2 = 0;
}

// `count` goes to the constructor as its third argument; `points` is the curvePoints value
// expected from it.
struct CountCase {
    int count;
    int points;
};

class Compressor2Start : public ::testing::TestWithParam<CountCase> {};

// Values that only the constructor sets are checked first, then the rest state that it shares with
// Reset. After that the object is moved off its rest state and reset twice, so a Reset that works
// only on a fresh object would fail.
TEST_P(Compressor2Start, ConstructionAndResetGiveTheRestState) {
    Compressor2Settings settings;
    std::unique_ptr<Compressor2> c(new Compressor2(&settings, 1, GetParam().count));
    ASSERT_NE(c, nullptr);
    // The object comes from a plain new expression, so the 64-byte alignment has to be provided by
    // the class itself, through its declared alignment or its own allocation.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.get()) % 64, 0u);
    EXPECT_EQ(c->curvePoints, GetParam().points);
    EXPECT_EQ(c->curvePointsF, static_cast<float>(GetParam().points));
    EXPECT_EQ(c->settings, &settings);
    EXPECT_EQ(c->lowLatency, 1);
    EXPECT_EQ(c->fft_order, -1);  // the first block sets the real order
    EXPECT_EQ(c->makeupGain, 1.0f);
    EXPECT_EQ(c->outputGainTotal, 1.0f);
    EXPECT_EQ(c->bandLevelScale, 8192.0f);
    EXPECT_EQ(c->limitWindow, -1);
    EXPECT_EQ(c->histogramSeed, 0u);
    EXPECT_EQ(c->blockFrameSize, -1);
    EXPECT_EQ(c->overlap, -1);
    for (int b = 0; b < Compressor2::kSlots; ++b) {
        EXPECT_EQ(c->gainRows[b], nullptr);
        EXPECT_EQ(c->symmetricTableFloor[b], 1.0f);
        for (float v : c->symmetricChangeTable[b]) ASSERT_EQ(v, 1.0f);
        EXPECT_EQ(c->slotActive[b][0] + c->slotActive[b][1], 0);
    }
    // The overlap rows are checked here and not in expect_compressor2_rest: this test pins their
    // start value and makes no statement about what Reset does to them.
    for (const auto& row : c->overlapTail)
        for (float v : row) ASSERT_EQ(v, 0.0f);
    // unitWeightRow is not a member but a row outside the object, read here after a construction.
    // It must hold 1.0 throughout, and code that writes to it would affect whoever else reads it.
    for (float v : unitWeightRow) ASSERT_EQ(v, 1.0f);
    expect_compressor2_rest(*c, "after construction");

    alter(*c);
    // The seed is set after alter because it is not part of the rest state: the value 77 must come
    // through Reset, while everything alter touched must not.
    c->histogramSeed = 77;
    c->Reset();
    expect_compressor2_rest(*c, "after alter and reset");
    // Reset keeps the constructor's choices.
    EXPECT_EQ(c->curvePoints, GetParam().points);
    EXPECT_EQ(c->settings, &settings);
    EXPECT_EQ(c->histogramSeed, 77u);

    alter(*c);
    c->Reset();
    expect_compressor2_rest(*c, "after a second alter and reset");
}

// Counts of 64 and 128 are taken as they are, and 512 is the upper limit: 512 itself passes, 513
// is the first value cut back, and 4096 lies far above it. All five cases run the same test body.
INSTANTIATE_TEST_SUITE_P(Counts, Compressor2Start,
                         ::testing::Values(CountCase{64, 64}, CountCase{128, 128}, CountCase{4096, 512},
                                           CountCase{512, 512}, CountCase{513, 512}));

TEST(Compressor2, InitGainTablesClearsOnlyTheStatistics) {
    // The settings pointer is null, so neither the constructor nor InitGainTables may read through
    // it.
    std::unique_ptr<Compressor2> c(new Compressor2(nullptr, 0, 64));
    alter(*c);
    c->InitGainTables();
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(c->histogramTotal[ch].load(), 0);
        for (const auto& h : c->gainHistogram[ch]) ASSERT_EQ(h.load(), 0);
        // 0.25, 0.375 and the factor 16 are the values alter wrote. Finding them unchanged shows
        // that InitGainTables is not a full Reset: the level meter, the committed state and the
        // decimation are left alone.
        EXPECT_EQ(c->bandPeakLevel[ch].load(), 0.25f);
        EXPECT_EQ(c->committedState[3][ch][5], 0.375f);
    }
    EXPECT_EQ(c->decimationFactor, 16);
}

// ---------------------------------------------------------------- Compressor

void expect_compressor_rest(const Compressor& c, const char* when) {
    SCOPED_TRACE(when);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(c.kernelGain[ch].load(), 1.0f);
        EXPECT_EQ(c.segmentGain[ch].load(), 1.0f);
        EXPECT_EQ(c.limiterGainMin[ch].load(), 1.0f);
        EXPECT_EQ(c.runningGain[ch], 1.0f);
        EXPECT_EQ(c.runningGain2[ch], 1.0f);
        EXPECT_EQ(c.previousGain[ch], 1.0f);
        EXPECT_EQ(c.attackProgress[ch], 1.0f);
        EXPECT_EQ(c.fastAttackGain[ch], 1.0f);
        EXPECT_EQ(c.limiterGain[ch], 1.0f);
        EXPECT_EQ(c.firstBlock[ch], 1);
        EXPECT_EQ(c.fastAttackLevel[ch], 0.0f);
        EXPECT_EQ(c.releaseAccumulator[ch], 0.0f);
        EXPECT_EQ(c.fastReleaseLevel[ch], 0.0f);
        EXPECT_EQ(c.shapeLevel[ch].load(), 0.0f);
        EXPECT_EQ(c.shapeAdaptedLevel[ch], 1.0f);
        EXPECT_EQ(c.shapeLimitedGain[ch], 1.0f);
        EXPECT_EQ(c.shapeTarget[ch], 1.0f);
        EXPECT_EQ(c.shapeFloorTracker[ch], 1.0f);
        EXPECT_EQ(c.shapeCeilingTracker[ch], 1.0f);
        EXPECT_EQ(c.shapeCarry[ch], 0.0f);
        // Four values are checked through one sum. alter sets each of them to +0.5, so one that
        // Reset forgot gives 0.5 and cannot be cancelled by another.
        EXPECT_EQ(c.shapeHoldLevel[ch] + c.shapeHoldSlope[ch] + c.shapeHold2Level[ch] + c.shapeHold2Slope[ch], 0.0f);
        EXPECT_EQ(c.shapeReleaseState[ch], 0.0f);
        for (float v : c.binGainRow[ch]) ASSERT_EQ(v, 1.0f);
        for (float v : c.gainRow[ch]) ASSERT_EQ(v, 1.0f);
        for (float v : c.detectorOverlap[ch]) ASSERT_EQ(v, 0.0f);
        // The row is longer than this: the ClearStatistics test reads entry 4200. The rest state
        // covers the first 4104 entries, so nothing may be assumed about the later ones after a
        // Reset, although alter fills the whole row.
        for (int i = 0; i < 4104; ++i) ASSERT_EQ(c.detectorFrame[ch][i], 0.0f);
        for (int i = 0; i < Compressor::kGroups; ++i) {
            // The eight group rows share one sum per index. alter puts its 0.5 at a different
            // index in each row, for example 9 in groupPeakRow, so a row left uncleared shows up
            // by its index even though the message does not name the row.
            ASSERT_EQ(c.onsetRow[ch][i] + c.previousPeakRow[ch][i] + c.groupPeakRow[ch][i] + c.heldOnsetRow[ch][i] +
                          c.groupGainRow[ch][i] + c.groupPeak[ch][i] + c.groupSignedSum[ch][i] + c.groupAbsSum[ch][i],
                      0.0f);
        }
        for (int32_t v : c.levelHistogram[ch]) ASSERT_EQ(v, 0);
        for (const auto& h : c.gainHistogram[ch]) ASSERT_EQ(h.load(), 0);
        EXPECT_EQ(c.histogramTotal[ch].load(), 0);
        EXPECT_EQ(c.histogramMedian[ch].load(), 0.0f);
    }
    for (int i = 0; i < Compressor::kGroups; ++i) ASSERT_EQ(c.fadeA[i] + c.fadeB[i], 0.0f);
    for (float v : c.peqCurve) ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(c.medianWord.load(), 0);
    EXPECT_EQ(c.thresholdScale, 1.0f);
    EXPECT_EQ(c.outputGain, 1.0f);
    // The cached keys go back to -1 together with the state. In the analysis step derived values
    // are rebuilt when their inputs change, so a key that stayed at its old value could let an
    // outdated result pass as current.
    EXPECT_EQ(c.cachedRatioExponent, -1.0f);
    EXPECT_EQ(c.cachedKneeFactor, -1.0f);
    EXPECT_EQ(c.cachedThreshold, -1.0f);
    EXPECT_EQ(c.cachedPeqOn + c.cachedHeadShelf + c.cachedBassShelf, 0);
    EXPECT_EQ(c.cachedPeqVersion[0] + c.cachedPeqVersion[1], 0);
    EXPECT_EQ(c.cachedFftSize, -1);
}

// The counterpart of expect_compressor_rest: a field added to Reset belongs in both, otherwise the
// tests check a value that never left its rest state. 0.5 serves the rows and gains because it
// differs from both 0 and 1.
void alter(Compressor& c) {
    for (int ch = 0; ch < 2; ++ch) {
        c.kernelGain[ch] = c.segmentGain[ch] = c.limiterGainMin[ch] = 0.5f;
        c.runningGain[ch] = c.runningGain2[ch] = c.previousGain[ch] = 0.5f;
        c.attackProgress[ch] = c.fastAttackGain[ch] = c.limiterGain[ch] = 0.5f;
        c.firstBlock[ch] = 0;
        c.fastAttackLevel[ch] = c.releaseAccumulator[ch] = c.fastReleaseLevel[ch] = 0.5f;
        c.shapeLevel[ch] = 0.5f;
        c.shapeAdaptedLevel[ch] = c.shapeLimitedGain[ch] = c.shapeTarget[ch] = 0.5f;
        c.shapeFloorTracker[ch] = c.shapeCeilingTracker[ch] = 0.5f;
        c.shapeCarry[ch] = c.shapeHoldLevel[ch] = c.shapeHoldSlope[ch] = 0.5f;
        c.shapeHold2Level[ch] = c.shapeHold2Slope[ch] = c.shapeReleaseState[ch] = 0.5f;
        for (float& v : c.binGainRow[ch]) v = 0.5f;
        for (float& v : c.gainRow[ch]) v = 0.5f;
        for (float& v : c.detectorOverlap[ch]) v = 0.5f;
        for (float& v : c.detectorFrame[ch]) v = 0.5f;
        c.onsetRow[ch][7] = c.previousPeakRow[ch][8] = c.groupPeakRow[ch][9] = 0.5f;
        c.heldOnsetRow[ch][10] = c.groupGainRow[ch][11] = c.groupPeak[ch][12] = 0.5f;
        c.groupSignedSum[ch][13] = c.groupAbsSum[ch][543] = 0.5f;
        c.levelHistogram[ch][511] = 3;
        c.gainHistogram[ch][64] = 5;
        c.histogramTotal[ch] = 5;
        c.histogramMedian[ch] = 0.5f;
    }
    c.fadeA[0] = c.fadeB[543] = 0.5f;
    // The value -3 is used again by the ClearStatistics test, which expects to find it untouched.
    for (float& v : c.peqCurve) v = -3.0f;
    c.medianWord = 7;
    c.thresholdScale = c.outputGain = 2.0f;
    c.cachedRatioExponent = c.cachedKneeFactor = c.cachedThreshold = 3.0f;
    c.cachedPeqOn = c.cachedHeadShelf = c.cachedBassShelf = 1;
    c.cachedPeqVersion[0] = c.cachedPeqVersion[1] = 4;
    c.cachedFftSize = 2048;
}

struct CompressorCase {
    // Used as the last part of the test's name by the generator at the instantiation, so it must
    // be unique and contain only characters that GoogleTest accepts there, which excludes spaces
    // and hyphens.
    const char* name;
    int bandIndex;  // -1: a stand-alone compressor; else a multiband band
    int lowLatency;
};

class CompressorRest : public ::testing::TestWithParam<CompressorCase> {};

// Construction is checked once, then two rounds of alter, Reset and check follow on the same
// object. The fields written between alter and Reset fall into two groups: those that must
// survive, and the three shape cache keys, which must return to -1.
TEST_P(CompressorRest, ConstructionAndResetGiveTheRestState) {
    BandDynamicsSettings settings;
    std::unique_ptr<Compressor> c(new Compressor(&settings, GetParam().lowLatency));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.get()) % 64, 0u);
    EXPECT_EQ(c->bandIndex, -1);
    EXPECT_EQ(c->randomSeed[0], 0u);
    EXPECT_EQ(c->randomSeed[1], 0u);
    EXPECT_EQ(c->cachedSampleRate, -1.0f);
    EXPECT_EQ(c->shapeCacheLength, -1);
    EXPECT_EQ(c->attackTableKey[0], -1.0f);
    EXPECT_EQ(c->releaseTable2Key[1], -1.0f);
    EXPECT_EQ(c->levelRows, nullptr);
    EXPECT_EQ(c->fft_order, 13);
    expect_compressor_rest(*c, "after construction");
    // The constructor takes no band number, so it is assigned afterwards; the stand-alone case
    // keeps the -1 it was built with. Reset must leave either value in place.
    if (GetParam().bandIndex >= 0) c->bandIndex = GetParam().bandIndex;
    for (int round = 0; round < 2; ++round) {
        alter(*c);
        c->randomSeed[0] = 99;
        c->randomSeed[1] = 98;
        c->shapeCacheLength = c->shapeCacheLookahead = c->shapeCacheOverlap = 512;
        c->attackTableKey[0] = 5.0f;
        // The curve table keeps this entry through Reset, while the cached ratio, knee and
        // threshold keys return to -1. Table contents after a Reset are therefore old data until
        // the next analysis has run.
        c->ratioPowTable[3] = 0.25f;
        c->Reset();
        expect_compressor_rest(*c, round == 0 ? "after alter and reset" : "after a second alter and reset");
        // Reset keeps the band number, the seed, the curve tables and their other keys.
        EXPECT_EQ(c->bandIndex, GetParam().bandIndex);
        EXPECT_EQ(c->randomSeed[0], 99u);
        EXPECT_EQ(c->randomSeed[1], 98u);
        // The crossfade weights are cleared, so their keys are too.
        EXPECT_EQ(c->shapeCacheLength, -1);
        EXPECT_EQ(c->shapeCacheLookahead, -1);
        EXPECT_EQ(c->shapeCacheOverlap, -1);
        EXPECT_EQ(c->attackTableKey[0], 5.0f);
        EXPECT_EQ(c->ratioPowTable[3], 0.25f);
        EXPECT_EQ(c->settings, &settings);
        EXPECT_EQ(c->lowLatency, GetParam().lowLatency);
    }
}

// The lambda turns the name field into the test suffix, giving for example
// Kinds/CompressorRest.ConstructionAndResetGiveTheRestState/band3 in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Kinds, CompressorRest,
                         ::testing::Values(CompressorCase{"standalone", -1, 0}, CompressorCase{"band3", 3, 0},
                                           CompressorCase{"band8LowLatency", 8, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Compressor, ClearStatisticsTouchesNothingElse) {
    std::unique_ptr<Compressor> c(new Compressor(nullptr, 0));
    alter(*c);
    c->ClearStatistics();
    for (int ch = 0; ch < 2; ++ch) {
        for (const auto& h : c->gainHistogram[ch]) ASSERT_EQ(h.load(), 0);
        EXPECT_EQ(c->histogramTotal[ch].load(), 0);
        EXPECT_EQ(c->histogramMedian[ch].load(), 0.0f);
        // gains, detector and shape state stay
        EXPECT_EQ(c->kernelGain[ch].load(), 0.5f);
        EXPECT_EQ(c->runningGain[ch], 0.5f);
        EXPECT_EQ(c->firstBlock[ch], 0);
        EXPECT_EQ(c->detectorOverlap[ch][100], 0.5f);
        // Entry 4200 lies beyond the 4104 entries that the rest check covers, so this also shows
        // that alter reached the far part of the row.
        EXPECT_EQ(c->detectorFrame[ch][4200], 0.5f);
        EXPECT_EQ(c->gainRow[ch][0], 0.5f);
        // levelHistogram is not among the statistics cleared here, unlike gainHistogram; Reset
        // clears both. medianWord, set to 7 by alter, is cleared along with the total and the
        // median.
        EXPECT_EQ(c->levelHistogram[ch][511], 3);
        EXPECT_EQ(c->shapeTarget[ch], 0.5f);
    }
    EXPECT_EQ(c->medianWord.load(), 0);
    EXPECT_EQ(c->peqCurve[0], -3.0f);
    EXPECT_EQ(c->thresholdScale, 2.0f);
    EXPECT_EQ(c->cachedFftSize, 2048);
}

// ---------------------------------------------------------------- Multiband2

template <class M>
void check_multiband2(const char* name) {
    SCOPED_TRACE(name);
    // A plain int stands in for the settings record, since the test compares nothing but its
    // address. It is declared before the object and so outlives it.
    int record = 0;
    std::unique_ptr<M> m(new M(&record));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.get()) % 64, 0u);
    EXPECT_EQ(m->settings, &record);
    EXPECT_EQ(m->fft_order, 11);
    EXPECT_EQ(m->fft_size, 2048);
    EXPECT_EQ(m->sampleRate, 0.0f);
    constexpr int B = M::kBands;
    // The lambda captures by reference and reads the object as it is at the time of the call, so
    // the same checks serve after construction and again after the altered object is reset. Gain
    // memories and spectrum rows are left out because Reset does not give them a fixed value.
    auto expect_reset_rows = [&](const char* when) {
        SCOPED_TRACE(when);
        for (float v : m->unitRowShort) ASSERT_EQ(v, 1.0f);
        for (float v : m->unitRowA) ASSERT_EQ(v, 1.0f);
        for (float v : m->unitRowB) ASSERT_EQ(v, 1.0f);
        for (float v : m->crossoverMarkers) ASSERT_EQ(v, -1.0f);
        for (int32_t v : m->markerInts) ASSERT_EQ(v, -1);
        for (uint8_t v : m->flagBytes) ASSERT_EQ(v, 1);
        for (const auto& r : m->zeroRows)
            for (float v : r) ASSERT_EQ(v, 0.0f);
        for (float v : m->eightValues) ASSERT_EQ(v, 0.0f);
        for (const auto& r : m->history)
            for (float v : r) ASSERT_EQ(v, 0.0f);
        for (int b = 0; b < B; ++b)
            for (int i = 0; i < M::kBandRow; ++i) ASSERT_EQ(m->bandSignalA[b][i] + m->bandSignalB[b][i], 0.0f);
        EXPECT_EQ(m->blockCounter, 0);
        EXPECT_EQ(m->blockCounter64, 0);
    };
    // Construction ends with a reset: 10000 became 1.0.
    for (int b = 0; b < B; ++b)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(m->gainMemoryA[b][c], 1.0f);
            EXPECT_EQ(m->gainMemoryB[b][c], 1.0f);
            EXPECT_EQ(m->gainShadowA[b][c], 1.0f);
        }
    for (float v : m->ctorUnitRow) EXPECT_EQ(v, 1.0f);
    for (float v : m->markerRow) EXPECT_EQ(v, -1.0f);
    EXPECT_EQ(m->markerValue, -1.0f);
    // The constructor fills the spectrum rows with -1 and Reset does not touch them, which is why
    // they are checked here and not in the shared lambda.
    for (const auto& r : m->spectrumRowsA)
        for (float v : r) ASSERT_EQ(v, -1.0f);
    for (const auto& r : m->spectrumRowsB)
        for (float v : r) ASSERT_EQ(v, -1.0f);
    EXPECT_EQ(m->stateByte1 + m->stateByte2, 0);
    expect_reset_rows("after construction");

    // A gain memory below 1.0 stays; one above is limited; shadows follow.
    m->gainMemoryA[0][0] = 0.5f;
    // Reset limits a gain memory to at most 1.0 and copies the result to its shadow: 10000 becomes
    // 1.0, whereas the 0.5 above stays 0.5. Code that relies on Reset to bring these gains to 1.0
    // would be wrong for values below it.
    m->gainMemoryB[B - 1][1] = 10000.0f;
    m->gainMemoryA[1][1] = 1.0f;
    for (float& v : m->unitRowA) v = 0.0f;
    m->crossoverMarkers[0] = 3.0f;
    m->markerInts[1] = 7;
    // The index depends on the band count: 45 for eleven bands, 33 for eight, 25 for six. The
    // array therefore has to hold at least 4 x B + 2 bytes.
    m->flagBytes[4 * B + 1] = 0;
    m->zeroRows[2][0] = 4.0f;
    m->eightValues[7] = 4.0f;
    m->history[B - 1][511] = 4.0f;
    m->bandSignalA[0][0] = 4.0f;
    m->bandSignalB[B - 1][8191] = 4.0f;
    m->blockCounter = 3;
    m->blockCounter64 = 3;
    m->spectrumRowsA[0][0] = 4.0f;
    m->Reset();
    EXPECT_EQ(m->gainMemoryA[0][0], 0.5f);
    EXPECT_EQ(m->gainShadowA[0][0], 0.5f);
    EXPECT_EQ(m->gainMemoryB[B - 1][1], 1.0f);
    EXPECT_EQ(m->gainShadowB[B - 1][1], 1.0f);
    EXPECT_EQ(m->gainMemoryA[1][1], 1.0f);
    EXPECT_EQ(m->spectrumRowsA[0][0], 4.0f);  // kept until the processing writes it
    expect_reset_rows("after alter and reset");
}

TEST(Multiband2, ConstructionAndResetOfTheThreeInstances) {
    check_multiband2<Multiband2<11, true, true, true, true, true>>("eleven bands");
    check_multiband2<Multiband2<8, false, true, true, false, true>>("eight bands");
    check_multiband2<Multiband2<6, true, false, true, false, false>>("six-band splitter");
}

TEST(Multiband2, ElevenBandStateAndWideUnitRow) {
    using Eleven = Multiband2<11, true, true, true, true, true>;
    using Eight = Multiband2<8, false, true, true, false, true>;
    std::unique_ptr<Eleven> e(new Eleven(nullptr));
    // These members exist in the eleven-band instance used here. One late entry in each of three
    // groups is changed, so a Reset loop that stops short of the last band (index 10) leaves it
    // behind.
    e->eleven.unitGroups[5][10][1] = 0.0f;
    e->eleven.zeroGroups[1][10][1] = 3.0f;
    e->eleven.unitRowCopiesB[10][21] = 0.0f;
    e->Reset();
    for (const auto& g : e->eleven.unitGroups)
        for (const auto& b : g) EXPECT_EQ(b[0] + b[1], 2.0f);
    for (const auto& g : e->eleven.unitGroupCopies)
        for (const auto& b : g) EXPECT_EQ(b[0] + b[1], 2.0f);
    for (const auto& g : e->eleven.zeroGroups)
        for (const auto& b : g) EXPECT_EQ(b[0] + b[1], 0.0f);
    for (const auto& r : e->eleven.unitRowCopiesA)
        for (float v : r) ASSERT_EQ(v, 1.0f);
    for (const auto& r : e->eleven.unitRowCopiesB)
        for (float v : r) ASSERT_EQ(v, 1.0f);
    std::unique_ptr<Eight> g(new Eight(nullptr));
    // Index 31 is the last of the 32 floats that the static_assert below fixes as the row's
    // length.
    g->wideUnitRow.row[31] = 0.0f;
    g->Reset();
    for (float v : g->wideUnitRow.row) ASSERT_EQ(v, 1.0f);
    static_assert(sizeof(g->wideUnitRow.row) == 32 * sizeof(float));
}

// The eight-band record: the noise gate's defaults, after construction and after an altered
// record is set to its defaults again; the band limits derived from the gate's user values.
TEST(Multiband2Settings, NoiseGateDefaultsAndDerivedLimits) {
    struct Band {
        float up, down, clip, label;
    };
    // Row b holds the expected up speed, down speed, clip position and label of entry b. Row 0 is
    // all zeros because entry 0 is not a band.
    static const Band kBands[8] = {{0, 0, 0, 0},
                                   {0.0000125f, 0.025f, 20.0f, 175.0f},
                                   {0.000075f, 0.1f, 1.5f, 350.0f},
                                   {0.00015f, 0.2f, 1.5f, 700.0f},
                                   {0.00015f, 0.2f, 1.5f, 1400.0f},
                                   {0.00015f, 0.2f, 1.5f, 2750.0f},
                                   {0.00015f, 0.2f, 1.5f, 5500.0f},
                                   {0.00015f, 0.2f, 1.5f, 11000.0f}};
    Multiband2Settings r;
    // The record is altered at the end of a round and then set to its defaults, so the second
    // round's checks judge SetDefaults and the first round's judge the constructor. After the loop
    // the record is at its defaults again for the limit cases.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after alter and SetDefaults" : "after construction");
        EXPECT_EQ(r.enabled, 0);
        EXPECT_EQ(r.difference, 0);
        for (int b = 0; b < 8; ++b) {
            SCOPED_TRACE(b);
            EXPECT_EQ(r.upspeed[b], kBands[b].up);
            EXPECT_EQ(r.downspeed[b], kBands[b].down);
            EXPECT_EQ(r.clip_position[b], kBands[b].clip);
            EXPECT_EQ(r.band_label_hz[b], kBands[b].label);
            EXPECT_EQ(r.band_gain[b], 1.0f);
            // Entry 0 is not a band: the per-output stage's switch value stays 0 (off).
            EXPECT_EQ(r.max_volume[b], b == 0 ? 0.0f : 0.1f);
        }
        EXPECT_EQ(r.equalize, 0);
        EXPECT_EQ(r.equalize_after, 0);
        EXPECT_EQ(r.limit_offset, 1.0f);
        EXPECT_EQ(r.clip_enabled, 1);
        EXPECT_EQ(r.always_reband, 0);
        EXPECT_EQ(r.lowpass_enabled, 0);
        EXPECT_EQ(r.lowpass_hz, 24000.0f);
        EXPECT_EQ(r.flat_response, 1);
        EXPECT_EQ(r.noise_level, 0.0f);
        r.enabled = r.difference = r.equalize = r.always_reband = 1;
        r.upspeed[3] = r.downspeed[7] = r.clip_position[1] = r.band_label_hz[2] = r.band_gain[4] = 9.0f;
        r.max_volume[0] = r.max_volume[5] = 5000.0f;
        r.limit_offset = r.lowpass_hz = 2.0f;
        r.clip_enabled = r.flat_response = 0;
        r.noise_level = r.noise_band[6] = 3.0f;
        r.SetDefaults();
    }
    // max(0.1, 327.68 x level x band x 0.125) in single precision, in that order.
    struct Derive {
        float level, band, limit;
    };
    // The first two limits come to about 409.6 and 20.48. A level of 0.001 gives about 0.041 and
    // is raised to 0.1, as are zero and negative products. For NaN the operand order matters:
    // std::max(0.1f, x) keeps its first argument when the comparison is false, while the reverse
    // order would return NaN.
    const Derive cases[] = {{10.0f, 1.0f, 327.68f * 10.0f * 1.0f * 0.125f},
                            {1.0f, 0.5f, 327.68f * 1.0f * 0.5f * 0.125f},
                            {0.001f, 1.0f, 0.1f},
                            {0.0f, 10.0f, 0.1f},
                            {-4.0f, 1.0f, 0.1f},
                            {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.1f}};
    for (const Derive& c : cases) {
        SCOPED_TRACE(c.level);
        r.noise_level = c.level;
        for (int b = 1; b < 8; ++b) r.noise_band[b] = c.band;
        // If entry 0 were derived like the others, a level of 10 would give it 327.68 x 10 x 100 x
        // 0.125 = 40960, far from the 0 expected below.
        r.noise_band[0] = 100.0f;
        r.max_volume[0] = 0.0f;
        r.DeriveLimits();
        for (int b = 1; b < 8; ++b) EXPECT_EQ(r.max_volume[b], c.limit) << b;
        EXPECT_EQ(r.max_volume[0], 0.0f) << "entry 0 is not derived";
    }
}

// ---------------------------------------------------------------- band routines

// 16-byte aligned complex rows with a guard value everywhere outside what a call may write.
struct BandRows {
    // The furthest write expected in the cases below ends at bin 1028, so 12 guard bins remain
    // after it to reveal a write past the end.
    static constexpr int kBins = 1040;
    // No product of the test data comes near this value: the largest is about 4800 and the lowest
    // about -1600. A guard in the output therefore means that the bin was not written.
    static constexpr float kGuard = -12345.0f;
    alignas(64) float gains[kBins];
    alignas(64) float inA[2 * kBins], inB[2 * kBins], outA[2 * kBins], outB[2 * kBins];
    BandRows() {
        for (int k = 0; k < kBins; ++k) {
            // The gain is real and differs from bin to bin, so a product taken with a neighbour's
            // gain is noticed. Bin 100 has a gain of about 0.6, which turns inA's (101, -102) into
            // about (60.6, -61.2).
            gains[k] = 0.5f + 0.001f * k;
            inA[2 * k] = 1.0f + k;
            inA[2 * k + 1] = -2.0f - k;
            inB[2 * k] = 3.0f * k;
            inB[2 * k + 1] = 0.25f * k - 7.0f;
        }
        for (float& v : outA) v = kGuard;
        for (float& v : outB) v = kGuard;
    }
    // Bins [start, stop) must be the plain complex product, every other bin the guard.
    void Expect(int start, int stop) const {
        for (int k = 0; k < kBins; ++k) {
            const bool in = k >= start && k < stop;
            for (int p = 0; p < 2; ++p) {
                // Each expected value is a single float multiplication, which rounds the same way
                // in scalar and vector code. That is why exact equality can be demanded here.
                const float a = in ? inA[2 * k + p] * gains[k] : kGuard;
                const float b = in ? inB[2 * k + p] * gains[k] : kGuard;
                ASSERT_EQ(outA[2 * k + p], a) << "bin " << k;
                ASSERT_EQ(outB[2 * k + p], b) << "bin " << k;
            }
        }
    }
};

// In the cases below every start is a multiple of 4, and applyStop is the end rounded up to the
// next multiple of 4: [4, 9) is written up to 12, [16, 20) up to 20. An empty or reversed range
// such as [8, 7) writes nothing.
struct RangeCase {
    int start, end;
    int applyStop;  // last bin + 1 that multiband2_apply_gains writes
};

TEST(Multiband2Bands, SplitWritesExactlyTheRangeAndApplyWritesWholeGroups) {
    const RangeCase cases[] = {
        {0, 5, 8},    {4, 9, 12},   {8, 8, 8},       {8, 7, 8},         {12, 13, 16},
        {16, 20, 20}, {0, 1025, 1028}, {32, 35, 36}, {100, 1025, 1028},
    };
    for (const RangeCase& rc : cases) {
        SCOPED_TRACE(testing::Message() << "[" << rc.start << ", " << rc.end << ")");
        // Each call gets new rows, because Expect demands the guard in every bin outside the range
        // and would trip over the output of an earlier call.
        auto split = std::make_unique<BandRows>();
        multiband2_split_bands(rc.start, rc.end, split->gains, split->inA, split->inB, split->outA, split->outB);
        split->Expect(rc.start, std::max(rc.start, rc.end));
        auto apply = std::make_unique<BandRows>();
        multiband2_apply_gains(rc.start, rc.end, apply->gains, apply->inA, apply->inB, apply->outA, apply->outB);
        // A caller of multiband2_apply_gains must have room for the rounded-up end: with [0, 1025)
        // bins 1025 to 1027 are written too, from the inputs and gains of those same bins, which
        // must therefore be readable.
        apply->Expect(rc.start, rc.applyStop);
    }
    // The exact routine takes any start, aligned or not.
    for (int start = 1; start < 8; ++start) {
        // A bin takes 8 bytes, so odd starts are not 16-byte aligned and even ones are. The 11
        // bins also leave three over after two groups of four, so an exact end is tested along
        // with the start.
        auto split = std::make_unique<BandRows>();
        multiband2_split_bands(start, start + 11, split->gains, split->inA, split->inB, split->outA, split->outB);
        split->Expect(start, start + 11);
    }
}

}  // namespace
