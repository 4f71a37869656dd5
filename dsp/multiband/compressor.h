#pragma once
// The wideband compressor: side-chain level detection, a gain per sample from its gain kernels,
// the gain-shape mode. This file holds the object, its construction, reset and the clearing of
// its gain statistics; the block processing leaves the samples unchanged until the channel step
// and the gain kernels are built.
//
// Names: the settings records keep their built spelling. `BandDynamicsSettings` is
// `CompressorSettings` (its `kind` is `compressorType`, its `band` pointer is `params`), and
// `BandRecord` is `CompressorParams`.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct BandDynamicsSettings;

class Compressor : public AlignedNew<Compressor>, public Audio {
public:
    static constexpr int kRow = 4224;
    static constexpr int kGroups = 544;

    Compressor(BandDynamicsSettings* settings, int lowLatency);
    ~Compressor() override;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Returns the compressor to its rest state; keeps settings, lowLatency, bandIndex,
    // randomSeed, the curve tables and the scratch pointers.
    void Reset() override;
    // Clears the gain histograms, their totals, the median word and the medians; nothing else.
    void ClearStatistics();
    // One block over the planar channel rows (channel c at 4224 x c); the rows pass unchanged
    // for now.
    void Process(ChainContext*, float*, int, uint8_t&) {}

    // ---- meters (written by the processing thread, read by the interfaces and the analysis
    // collector without a lock)
    std::atomic<float> kernelGain[2];      // gain at the split point of the last block
    std::atomic<float> segmentGain[2];     // gain at the end of the first segment
    std::atomic<float> limiterGainMin[2];  // smallest limiter gain of the block
    // Set by the analysis collector after it took the meters.
    std::atomic<uint8_t> read[2] = {};
    uint8_t firstBlock[2] = {1, 1};
    float peqCurve[2112];
    std::atomic<float> shapeLevel[2];
    int32_t bandIndex = -1;
    float thresholdScale = 1.0f;
    float outputGain = 1.0f;
    float detectorFrame[2][4256];
    float detectorOverlap[2][kRow];
    float ratioPowTable[129] = {};
    float ratioStep = 0.0f;
    float kneeTable[130] = {};
    float binGainRow[2][kRow];
    float gainRow[2][kRow];
    // ---- gain statistics (read by the block metering on another thread)
    std::atomic<int64_t> gainHistogram[2][128];
    std::atomic<int64_t> histogramTotal[2];
    std::atomic<int32_t> medianWord{0};
    std::atomic<float> histogramMedian[2];
    float cachedRatioExponent = -1.0f, cachedKneeFactor = -1.0f, cachedThreshold = -1.0f;
    float runningGain[2], runningGain2[2];
    uint8_t cachedHeadShelf = 0, cachedBassShelf = 0, cachedPeqOn = 0;
    int32_t cachedPeqVersion[2] = {};
    float cachedSampleRate = -1.0f;
    int32_t cachedFftSize = -1;
    float weightingCurve[2112] = {};
    float attackProgress[2], fastAttackGain[2], previousGain[2];
    float fastAttackLevel[2], limiterGain[2], releaseAccumulator[2], fastReleaseLevel[2];
    const float* windowA = nullptr;
    const float* windowB = nullptr;
    const float* windowC = nullptr;
    const float* windowD = nullptr;
    const float* window5 = nullptr;
    float* samples = nullptr;
    float* levelRows = nullptr;
    float* auxRows = nullptr;
    float* envelopeRows = nullptr;
    int32_t channelCount = 0, overlapLength = 0, blockLength = 0;  // blockLength: the Part's frameLength
    uint8_t overlapMode = 0, rmsDetection = 0, peakDetection = 0;
    float detectorScale = 1.0f, makeupGain = 1.0f;
    // Gain shape (groups of 8 samples).
    float onsetRow[2][kGroups], previousPeakRow[2][kGroups], groupPeakRow[2][kGroups];
    float fadeA[kGroups], fadeB[kGroups];
    float heldOnsetRow[2][kGroups], groupGainRow[2][kGroups];
    float shapeAdaptedLevel[2], shapeLimitedGain[2], shapeTarget[2], shapeCarry[2];
    float shapeHold2Level[2], shapeHold2Slope[2], shapeHoldLevel[2], shapeHoldSlope[2];
    float shapeReleaseState[2], shapeFloorTracker[2], shapeCeilingTracker[2];
    int32_t shapeCacheLength = -1, shapeCacheLookahead = -1, shapeCacheOverlap = -1;
    float groupPeak[2][kGroups], groupSignedSum[2][kGroups], groupAbsSum[2][kGroups];
    int32_t levelHistogram[2][512];
    float attackTable[704] = {}, releaseTable[704] = {};
    float attackTableKey[2] = {-1.0f, -1.0f}, releaseTableKey[2] = {-1.0f, -1.0f};
    float attackTable2[704] = {}, releaseTable2[704] = {};
    float attackTable2Key[2] = {-1.0f, -1.0f}, releaseTable2Key[2] = {-1.0f, -1.0f};
    float dynamicRise = 0.0f, dynamicToUnity = 0.0f, limiterRecovery = 0.0f;
    uint32_t randomSeed = 0;
    float continuousReleaseStep = 0.0f, continuousReleaseStep2 = 0.0f;
    uint8_t lowLatency = 0;
    BandDynamicsSettings* settings = nullptr;
};
