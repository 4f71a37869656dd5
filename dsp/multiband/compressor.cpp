/*
 * Builds the wideband compressor and brings it to its rest state. The constructor sets the fields
 * that must outlive a reset, such as the settings pointer and the table keys, then hands the rest
 * to Reset. Reset runs the Audio base first, puts gains at 1 and levels at 0, and ends by clearing
 * the statistics.
 */
#include "dsp/multiband/compressor.h"

#include <cstring>

#include "dsp/common/fill_all.h"

// Keeps the settings pointer without copying the record or taking ownership, so the record must
// outlive the compressor.
Compressor::Compressor(BandDynamicsSettings* s, int ll) {
    // The Audio base is set up by its constructor (order 13, frame size 8192, reset).
    settings = s;
    lowLatency = ll ? 1 : 0;
    bandIndex = -1;
    randomSeed[0] = randomSeed[1] = 0;
    levelRows = auxRows = envelopeRows = nullptr;
    cachedSampleRate = -1.0f;
    cachedFftSize = -1;
    shapeCacheLength = shapeCacheLookahead = shapeCacheOverlap = -1;
    // Reset leaves these four keys alone, so attack and release tables already built stay valid
    // across a reset.
    fill_all(attackTableKey, -1.0f);
    fill_all(releaseTableKey, -1.0f);
    fill_all(attackTable2Key, -1.0f);
    fill_all(releaseTable2Key, -1.0f);
    // The qualified name fixes the call to this class's version, which is also all a constructor
    // could reach.
    Compressor::Reset();
}

Compressor::~Compressor() = default;

void Compressor::Reset() {
    Audio::Reset();
    cachedPeqOn = cachedHeadShelf = cachedBassShelf = 0;
    cachedRatioExponent = cachedKneeFactor = cachedThreshold = -1.0f;
    cachedPeqVersion[0] = cachedPeqVersion[1] = 0;
    cachedFftSize = -1;
    // The crossfade weights are cleared below: their keys go with them, so the next gain-shape
    // block rebuilds them.
    shapeCacheLength = shapeCacheLookahead = shapeCacheOverlap = -1;
    for (int c = 0; c < 2; ++c) {
        kernelGain[c].store(1.0f, std::memory_order_relaxed);
        segmentGain[c].store(1.0f, std::memory_order_relaxed);
        limiterGainMin[c].store(1.0f, std::memory_order_relaxed);
        runningGain[c] = runningGain2[c] = previousGain[c] = 1.0f;
        attackProgress[c] = fastAttackGain[c] = limiterGain[c] = 1.0f;
        firstBlock[c] = 1;
        fastAttackLevel[c] = releaseAccumulator[c] = fastReleaseLevel[c] = 0.0f;
        shapeLevel[c].store(0.0f, std::memory_order_relaxed);
        shapeAdaptedLevel[c] = shapeLimitedGain[c] = shapeTarget[c] = 1.0f;
        shapeFloorTracker[c] = shapeCeilingTracker[c] = 1.0f;
        shapeCarry[c] = shapeReleaseState[c] = 0.0f;
        shapeHold2Level[c] = shapeHold2Slope[c] = shapeHoldLevel[c] = shapeHoldSlope[c] = 0.0f;
        std::memset(detectorFrame[c], 0, 4104 * sizeof(float));
    }
    fill_all(onsetRow, 0.0f);
    fill_all(previousPeakRow, 0.0f);
    fill_all(groupPeakRow, 0.0f);
    fill_all(heldOnsetRow, 0.0f);
    fill_all(groupGainRow, 0.0f);
    fill_all(fadeA, 0.0f);
    fill_all(fadeB, 0.0f);
    fill_all(groupPeak, 0.0f);
    fill_all(groupSignedSum, 0.0f);
    fill_all(groupAbsSum, 0.0f);
    // histogramFrom and histogramTo can stay narrowed: they promise only that bins outside the
    // range are 0, which holds for an empty row.
    fill_all(levelHistogram, 0);
    fill_all(detectorOverlap, 0.0f);
    fill_all(binGainRow, 1.0f);
    fill_all(gainRow, 1.0f);
    fill_all(peqCurve, 1.0f);
    ClearStatistics();
    thresholdScale = 1.0f;
    outputGain = 1.0f;
}

// Each counter is atomic by itself, but the relaxed stores give no order between them, so a
// concurrent reader may see emptied bins beside an old total.
void Compressor::ClearStatistics() {
    for (int c = 0; c < 2; ++c) {
        for (auto& h : gainHistogram[c]) h.store(0, std::memory_order_relaxed);
        histogramTotal[c].store(0, std::memory_order_relaxed);
        histogramMedian[c].store(0.0f, std::memory_order_relaxed);
    }
    medianWord.store(0, std::memory_order_relaxed);
}
