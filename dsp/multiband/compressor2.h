#pragma once
// The band compressor engine: up to nine band slots per channel, each with its own band loop
// state, gain rows, linking, output limiter and gain statistics. This file holds the object,
// its construction, reset and the clearing of the gain statistics; the block processing leaves
// the samples unchanged until the band walk and the gain steps are built.
//
// Names: the settings record keeps its built spelling. `Compressor2Settings::band` is the
// record's `params` pointer; `BandRecord` is `CompressorParams`.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "dsp/multiband/compressor2_settings.h"
#include "platform/aligned.h"

struct ChainContext;

class Compressor2 : public AlignedNew<Compressor2>, public Audio {
public:
    static constexpr int kSlots = 9;          // band slots
    static constexpr int kRow = 4224;         // floats of one channel row
    static constexpr int kStateFloats = 42;   // floats of one band slot's state per channel
    static constexpr int kMaxCurvePoints = 512;
    static constexpr int kRampLength = 6176;
    static constexpr int kChangeTable = 2048;
    static constexpr int kGainTable = 2064;   // entries of each static-curve gain table

    // settings: the stage's record (not owned); lowLatency: 1 for the low-latency chain;
    // count: points of the curve tables, at most 512 (larger counts are limited).
    Compressor2(Compressor2Settings* settings, int lowLatency, int count);
    ~Compressor2() override;
    Compressor2(const Compressor2&) = delete;
    Compressor2& operator=(const Compressor2&) = delete;

    // Returns the band loops, meters and statistics to their start state.
    void Reset() override;
    // Clears the gain histograms and their totals.
    void InitGainTables();
    // One block over the planar channel rows (channel c at 4224 x c); the rows pass unchanged
    // for now.
    void Process(ChainContext*, float*, int, uint8_t&) {}

    // Band loop without exponential release and without attack speed limit: walks positions
    // [startPosition, endPosition) of one band and channel (dsp/multiband/band_loop/).
    // externalReleaseRow: the caller gave its own release row.
    void BandLoopUnlimitedAttack(const float* levelRows, int channel, const float* releaseRow, int startPosition,
                                 int endPosition, float releaseFactor, int band, int parameterBand,
                                 bool externalReleaseRow = false);
    // The three other forms: attack speed limited, exponential release, or both.
    void BandLoopLimitedAttack(const float* levelRows, int channel, const float* releaseRow, int startPosition,
                               int endPosition, float releaseFactor, int band, int parameterBand,
                               bool externalReleaseRow = false);
    void BandLoopUnlimitedAttackExpRelease(const float* levelRows, int channel, const float* releaseRow,
                                           int startPosition, int endPosition, float releaseFactor, int band,
                                           int parameterBand, bool externalReleaseRow = false);
    void BandLoopLimitedAttackExpRelease(const float* levelRows, int channel, const float* releaseRow,
                                         int startPosition, int endPosition, float releaseFactor, int band,
                                         int parameterBand, bool externalReleaseRow = false);
    // The form the settings choose ("Max attack speed" below 49 or NaN: limited; "Exponential
    // Release" other than 0 and not NaN: exponential), decided at every call.
    void BandLoopForSettings(const float* levelRows, int channel, const float* releaseRow, int startPosition,
                             int endPosition, float releaseFactor, int band, int parameterBand,
                             bool externalReleaseRow = false);

    // ---- per-block copies and coefficients (written by the analysis step)
    int32_t splitIndex = 0;
    float attackSpeedLetThrough = 0.0f, releaseSpeedLetThrough = 0.0f, attackOilRiseSpeed = 0.0f,
          attackOilRiseSpeedSq = 0.0f, releaseOilRiseSpeed = 0.0f, releaseOilRiseSpeedSq = 0.0f,
          feedbackMix = 0.0f, attackSpeedStep = 0.0f, releaseSpeedStep = 0.0f;
    uint32_t loopFlags = 0;
    float releaseSpeedScale[kSlots] = {};
    float peakMode = 0.0f, peakAttackSpeedup = 0.0f;
    float envelopeFloor[kSlots] = {}, envelopeFloorPower[kSlots] = {};
    float gateThreshold = 0.0f, gateSlope = 0.0f, curveSlope = 0.0f, peakShrink = 0.0f, peakRestore = 0.0f;
    float gainIndexScale[kSlots] = {};
    float levelCap = 0.0f;
    float holdHigh[kSlots] = {}, holdLow[kSlots] = {};
    float releaseCompensation = 0.0f, levelCeiling = 0.0f, limitCurveScale = 0.0f;
    int32_t mainBandCount = 0, extraBandCount = 0;
    float symmetricFallRate[kSlots] = {};
    float attackCoef[kSlots] = {}, attackScale[kSlots] = {}, attackLimitScale[kSlots] = {},
          momentumUp[kSlots] = {}, curveOffset[kSlots] = {}, releaseCoef[kSlots] = {},
          releaseScale[kSlots] = {}, momentumDown[kSlots] = {}, gateSmoothing[kSlots] = {}, differenceSmoothing[kSlots] = {},
          symmetricFallLimit[kSlots] = {};
    uint8_t topBandEnabled = 0;
    float topBandGainScale = 0.0f, topBandRatioKnee = 0.0f, topBandLevelScale = 0.0f, topBandRiseStep = 0.0f,
          topBandMixWeight = 0.0f;
    float attackSlowdownRatio = 0.0f;
    int32_t rmsSize = 0, legacyLimiter = 0;
    float symmetricRiseRate[kSlots] = {};
    float releaseBlendFloor[kSlots] = {}, allowanceRecovery[kSlots] = {}, idleTarget[kSlots] = {};
    float idleStepLimit = 0.0f, idleRate = 0.0f, idleWeightRate = 0.0f;
    uint8_t symmetricDetection = 0, gateMiddleBandOnly = 0, idleDrift = 0, externalWeights = 0;
    // Output window stage of the band loop: share of the curve gain blended into the held gain per
    // position, and the largest rise and fall factors of the held gain per position.
    float windowBlend = 0.0f, windowRiseLimit = 1.0f, windowFallLimit = 1.0f;
    float symmetricTableScale = 0.0f;

    // ---- band loop state per band slot and channel: the committed record (state at the split
    // element) and the running record (state after the last element). The first twelve floats
    // are the band loop's; slot 0 also holds the symmetric pre-pass (12 to 40) and the spectral
    // peak limiter (41).
    float committedState[kSlots][2][kStateFloats];
    float runningState[kSlots][2][kStateFloats] = {};
    float symmetricSteadiness[2] = {};

    // ---- block scalars
    float limitLevelScale = 1.0f, abruptReduce = 0.0f;
    uint8_t abruptSwitch = 0;
    uint8_t gateDisable1 = 0, gateDisable2 = 0;
    int32_t chainMode = 1;
    float outputGainTotal = 1.0f, bandLevelScale = 8192.0f, chainValue = 0.0f;
    uint8_t capInhibit = 0, symmetricRowsBLevel = 0, symmetricOddStages = 0, levelCapEnable = 0;
    int32_t blockInt = 1;        // an int of the block's set-up, 1 after reset
    float blockFactors[6] = {};  // six factors of the block's set-up, 1.0 after reset
    float committedEnvelope[kSlots][2];
    float committedWeight[kSlots][2];

    // ---- meters: written by the processing thread, read by the interfaces and the analysis
    // collector without a lock; the collector restarts the running extremes with the read flags.
    std::atomic<float> bandPeakLevel[2];
    std::atomic<float> blockGainMeter[2];
    std::atomic<float> minGainSinceRead[2];
    std::atomic<uint8_t> minGainRead[2];
    std::atomic<float> maxQuietSinceRead[2];
    std::atomic<uint8_t> maxLevelRead[2];

    float runningEnvelope[kSlots][2] = {};
    float midGain[2] = {1.0f, 1.0f};
    const float* windowRows[7] = {};
    float topRmsNorm = 0.0f, topRmsNormHigh = 0.0f;
    int32_t blockFrameSize = -1, overlap = -1;  // the Part's frameSize (Audio has its own)
    void* scratchPool = nullptr;
    uint8_t linkedInUse[2] = {};
    float* gainRows[kSlots] = {};
    float bandGainRow[2][kRow];
    float* abruptRows = nullptr;
    float* coupledGainRows = nullptr;
    float* bandOutput = nullptr;
    float* detectRowsA = nullptr;
    float* detectRowsB = nullptr;
    float* linkSourceRows = nullptr;
    float* linkedGainRows = nullptr;
    float rmsElementWeights[kRow];
    float rmsWindowWeights[kRow];
    float rmsNorm[kRow];
    int32_t rmsHalfWindow = 0;
    uint8_t rmsActive = 0;
    uint8_t coupledInUse[2] = {};
    float detectorWeighting[2112];
    float limitCurve[513];

    // ---- gain statistics (read by the analysis collector on another thread)
    std::atomic<int64_t> gainHistogram[2][256];
    std::atomic<int64_t> histogramTotal[2];

    int32_t loopMode = 0;
    int32_t curvePoints = 0;
    float curvePointsF = 0.0f;
    float feedbackGainTable[kGainTable];
    float gainTable[kGainTable];
    float releaseShapeTable[kSlots][258];
    uint8_t slotActive[kSlots][2] = {};
    float limitReleaseRamp[kRampLength];
    float limitReleaseRampWide[kRampLength];
    int32_t limitWindow = -1;
    uint32_t histogramSeed = 0;
    float topBandMidRatio[2] = {1.0f, 1.0f}, limitRatio[2] = {1.0f, 1.0f}, topBandMixA[2] = {1.0f, 1.0f},
          topBandMixB[2] = {1.0f, 1.0f};
    // Each row carries one entry past its last (equal to entry 2047), so a saturated position
    // reads only its row.
    float symmetricChangeTable[kSlots][kChangeTable + 1];
    float symmetricTableFloor[kSlots];
    float overlapTail[2][kRow];
    float stepScaleFull[kRow];
    float stepScaleDecimated[264];
    const float* stepScaleRow = nullptr;
    const float* rmsWeightRow = nullptr;
    float lastGainIndexScale[kSlots][2] = {};
    int32_t lastHop[2] = {};
    uint8_t lowLatency = 0;
    uint8_t decimated = 0;
    int32_t decimationFactor = 1, decimationShift = 0;
    float decimationScale = 1.0f;
    float limitMinLimited[2] = {}, limitMinOriginal[2] = {}, linkFactorActive[2] = {}, linkFactor[2] = {};
    Compressor2Settings* settings = nullptr;
    float makeupGain = 1.0f;
    // The analysis step's copy of the settings record, taken at every block start.
    Compressor2Settings settingsCopy;

    // ---- analysis state: caches that make the first block rebuild every table.
    struct Analysis {
        uint8_t firstBlock = 1;
        uint8_t firstBlock2 = 1;
        float scalar = 0.0f;
        int32_t cachedFrameSize = -1, cachedOverlap = -1, cachedBins = -1;
        float cachedSampleRate = -1.0f;
        float bandCache[kSlots] = {};   // -1.0 at construction
        float bandValues[kSlots][6] = {};  // five 0 and one -1.0 at construction
    } analysis;

    // Mirrors of two values of the settings record for the analysis collector (the AGC's mode
    // and its channel-0-twice flag); the analysis step keeps them in step with the record.
    std::atomic<int32_t> settingsMode{0};
    std::atomic<uint8_t> settingsFlag{0};
};

// Shared row of 4224 ones for band loops without a weight row; every constructor fills it.
extern float unitWeightRow[Compressor2::kRow];
