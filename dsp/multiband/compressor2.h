#pragma once
// The band compressor engine: up to nine band slots per channel, each with its own band loop
// state, gain rows, linking, output limiter and gain statistics. compressor2.cpp holds the
// object, its construction, reset and the clearing of the gain statistics;
// compressor2_analyze.cpp the per-block settings analysis (weighting, fold, smoothing kernel,
// curve tables, scratch claims) and compressor2_coefficients.cpp its coefficients;
// compressor2_process.cpp the block step, the gain curve smoothing and the fold of the gain rows;
// compressor2_levels.cpp the level step, compressor2_bands.cpp the band walk,
// compressor2_symmetric.cpp the symmetric pre-pass, compressor2_link.cpp the channel linking and
// compressor2_output.cpp the output step with its limiter, meters and gain histogram;
// compressor2_lanes.cpp the row passes that run the two channels (or several bands' channels)
// side by side.
//
// Names: the settings record keeps its built spelling. `Compressor2Settings::band` is the
// record's `params` pointer; `BandRecord` is `CompressorParams` and is the detector sub-record
// of the analysis. The block step's buffers: the main smoothing source is gainRows[0], its
// destination bandGainRow; the extra pass (linkedInUse[channel]) goes from linkSourceRows to
// linkedGainRows; the band loop reads detectRowsA and writes detectRowsB; the second level
// buffer is abruptRows; the fold is `decimated` with decimationShift / decimationFactor /
// decimationScale; the frame count is blockFrameSize.
#include <atomic>
#include <cstdint>
#include <utility>

#include "dsp/common/audio.h"
#include "dsp/multiband/compressor2_settings.h"
#include "platform/aligned.h"

namespace band_loop {
struct RunArgs;
}

struct ChainContext;
struct ScratchPool;
struct ScratchRecord;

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
    // One block over the planar channel rows (channel c at 4224 x c), in place: optional mid/side
    // encoding, Analyze, the per-channel steps in alternating channel order, mid/side decoding,
    // the scratch buffers given back. order: the caller's channel-order byte (may be null). When
    // the scratch pool cannot supply every buffer the rows leave as they came.
    void Process(const ScratchRecord* work, ChainContext* context, float* channels, int count, uint8_t* order);
    // The settings analysis: attaches the work context, takes the frame geometry and window set
    // of the context, rebuilds the derived tables whose inputs changed and claims the nine
    // buffers of the run (all or none: on a failed claim every pointer is null and
    // scratchReady is 0).
    void Analyze(const ScratchRecord* work, ChainContext* context);
    // Smooths one channel's gain curve into bandGainRow (first linkSourceRows into
    // linkedGainRows when linkedInUse[channel] is set) and applies the look-ahead minimum.
    void ChannelStep(int channel);
    // ChannelStep(0) and ChannelStep(1) in one call (the same rows bit for bit), the two
    // channels' moving averages side by side; logs both calls, channel 0 first.
    void ChannelStepBoth();
    // ChannelStep(c) then, when second, ApplyChannel(c, 1) of each channel c of channels (count
    // 1 or 2, in that order; logged so), their passes side by side.
    void ChannelSteps(const int* channels, int count, bool second);
    // ChannelStepBoth of count bands, their passes side by side.
    static void ChannelStepsBoth(Compressor2* const* bands, int count);
    // Clipped centred moving average of half-width u over the curve length of the channel
    // (N >> decimationShift values) from source to destination (channel rows 4224 apart).
    void ChannelKernel(const float* source, float* destination, int channel, int u);
    // The smoothing and look-ahead of one channel's gain row `row` (0 .. 8): into bandGainRow for
    // an even row (first linkSourceRows into linkedGainRows when linkedInUse[channel] is set),
    // into abruptRows for an odd one. ChannelStep is row 0.
    void ApplyChannel(int channel, int row);
    // Links the gains of two channel rows (4224 apart) in place: channel separation and
    // "Channel linking" of the settings, the middle gains for the output step.
    void LevelStep(float* rows, int channelCount, int topBandLink, int fullResolution);

    // Look-ahead lag and half-width of the smoothing (curve positions) of SmoothChannel.
    std::pair<int, int> SmoothChannel(int channel, int row);
    // SmoothChannel of count (1 or 2) channels: each channel's passes in their order, those of
    // the two channels side by side.
    std::pair<int, int> SmoothChannels(const int* channels, int count, int row);
    // One moving-average pass of a channel's row: source to destination (n values, half-width
    // u), then, with lookahead, the look-ahead minimum of lag `lag` over lookaheadN values.
    struct SmoothPass {
        const float* source;
        float* destination;
        int n, u, lag, lookaheadN;
        bool lookahead;
    };
    static constexpr int kMostPasses = 4;  // of one SmoothChannels call
    // The passes of SmoothChannels (into out, their number returned; a slot the walk left is
    // filled with ones here) with the look-ahead lag and half-width; RunSmoothPasses makes them.
    int SmoothPasses(const int* channels, int count, int row, SmoothPass* out, std::pair<int, int>& Lu);
    static void RunSmoothPasses(const SmoothPass* passes, int count);
    // The band slots whose gain rows the band walk (RunBands) writes this block: slot 0 (the
    // stage's own band) alone in the symmetric mode, else the main, extra and top band slots.
    int WalkedSlots() const {
        if (capInhibit) return 1;
        const int n = mainBandCount + extraBandCount + (topBandEnabled ? 1 : 0);
        return n < 1 ? 1 : n > kSlots ? kSlots : n;
    }

    // ---- the per-channel steps of the block (FoldBins and AnalyzeBins are the fold step and the
    // output step under plain names). Each records its call in stepLog.
    //
    // Level row of one channel (compressor2_levels.cpp): drives the channel's samples in place,
    // optionally filters the detector signal, rectifies its overlap-added form, applies the
    // ceiling and the fold, and speeds up the release in quiet passages. Band state that a changed
    // curve scale must follow is adapted per channel.
    void Synthesize(float* channels, float* levelRows, int channel);
    // Synthesize(.., 0) and Synthesize(.., 1) in one call (the same rows and values bit for bit),
    // the quiet level's sums of the two channels side by side; logs both calls, channel 0 first.
    void SynthesizeBoth(float* channels, float* levelRows);
    // Synthesize of count (1 or 2) channels; its parts: a channel's level row (steps up to the
    // windowed RMS; returns the level points) and its quiet release speed-up from the sums of its
    // level row (quiet: the speed-up is on this block).
    void SynthesizeChannels(float* channels, float* levelRows, const int* which, int count);
    int LevelRow(float* channels, float* levelRows, int channel);
    void QuietRelease(int channel, bool quiet, double num, double den);
    // Band walk of one channel (compressor2_bands.cpp): the band loop of every band slot over the
    // elements [startElement, endElement) (undecimated), gains into gainRows; weightRow: the
    // caller's release weights or null; auxRows receives the top band's level row.
    void RunBands(const float* levelRows, float* auxRows, int channel, const float* weightRow, int startElement,
                  float releaseFactor, int endElement);
    // The band walk in two halves with the band loops between them, for a caller that gives the
    // loops of several compressors together (band_loop::RunAcross): PrepareBands makes the runs
    // (up to kSlots into runs, their number into count; loops that a top band's level row waits
    // for are run inside it) and returns false when the walk stops there; CompleteBands, once the
    // runs are done, makes the merge, the blend and the tail.
    bool PrepareBands(const float* levelRows, float* auxRows, int channel, const float* weightRow, int startElement,
                      float releaseFactor, int endElement, band_loop::RunArgs* runs, int& count);
    void CompleteBands(const float* levelRows, int channel, int startElement, int endElement);
    void FoldBins(float* row, int count);
    // A sum the output step may add the channel's output v into while it writes it (the nine-band
    // block's output sum): out = v x gain when first, else out + v x gain; row (optional) = v x gain.
    struct OutputSum {
        float* out;
        float* row;
        float gain;
        bool first;
    };
    // Output step of one channel (compressor2_output.cpp): gain row and output gain applied, the
    // output limiter the settings select, meters and the gain histogram. singleChannel: the block
    // has one channel (its results count for channel 1 too); statisticsOnly: rows left unchanged.
    // sum: when given and no output limiter runs, the output goes into it in the same pass (true);
    // otherwise nothing is added (false).
    bool AnalyzeBins(float* channels, int channel, int singleChannel, int statisticsOnly,
                     const OutputSum* sum = nullptr);
    // Gives back the nine buffers that Analyze claimed (null entries skipped) and clears them.
    void ReleaseScratch();
    // Step-scale rows from the context's frame (compressor2_gain_tables.cpp): the soft window
    // raised to power, its running maximum from the end, normalised to 1; the decimated row holds
    // the means of 16. Called by Multiband3 when it rebuilds its band tables.
    void GainTables(const ChainContext* context, float power);

    enum class Step : uint8_t {
        kSynthesize,
        kRunBands,
        kChannelStep,
        kApplyChannel,
        kLevelStep,
        kFoldBins,
        kAnalyzeBins,
        kReleaseScratch
    };
    struct StepCall {
        Step step;
        int8_t channel;  // -1 for whole-block steps
        int32_t a, b;    // the call's small arguments (mode, count, flags)
        const float* rows;
    };
    static constexpr int kStepLog = 96;
    StepCall stepLog[kStepLog] = {};
    int32_t stepLogCount = 0;  // calls of the last Process (entries past kStepLog are dropped)
    // Records a call and returns its entry. The two channels of a multiband band record from two
    // threads at once: each call takes its own entry.
    int LogStep(const StepCall& call) {
        const int i = std::atomic_ref<int32_t>(stepLogCount).fetch_add(1, std::memory_order_relaxed);
        if (i >= 0 && i < kStepLog) stepLog[i] = call;
        return i;
    }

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
    uint8_t symmetricDetection = 0, gateMiddleBandOnly = 0, idleDrift = 0;
    // The last band walk had the caller's weight row; both channel threads of a multiband band
    // write it.
    std::atomic<uint8_t> externalWeights{0};
    // Output window stage of the band loop: share of the curve gain blended into the held gain per
    // position, and the largest rise and fall factors of the held gain per position.
    float windowBlend = 0.0f, windowRiseLimit = 1.0f, windowFallLimit = 1.0f;
    float symmetricTableScale = 0.0f;

    // Per band slot and channel values of the block that the level step sets for its own channel
    // only (the two channels of a multiband band may run on two threads): the attack factor after
    // a jump of the curve scale (0.01, else 1), the quiet release speed-up (else 1) and whether the
    // quiet speed-up sets the release onset and the release ramp step to 1.0. The analysis step
    // returns them to 1, 1 and 0 every block; the band loop reads its slot's and channel's values.
    float channelAttackFactor[kSlots][2];
    float channelReleaseSpeed[kSlots][2];
    uint8_t channelQuietOverride[kSlots][2] = {};
    // Rows the level step wrote for a channel in this block: the full-rate copy of the level row
    // in linkSourceRows (limit type 3 with folded rows), the level row before the windowed RMS in
    // detectRowsB. The spectral peak limiter reads only rows written in the block.
    uint8_t levelCopyWritten[2] = {}, preRmsWritten[2] = {};
    // Results of the output step per channel: the smallest spectral limiter gain of the block,
    // the output limiter that ran (-1 none, 0, 1, 2 the spectral limiter), the histogram bin.
    float spectralLimitMin[2] = {1.0f, 1.0f};
    int8_t outputLimiterRun[2] = {-1, -1};
    int16_t histogramIndex[2] = {};
    // Detector and output values of the band record, taken by the analysis step from its copy.
    float inputDrive = 1.0f, outputLevel = 1.0f, outputScaleValue = 1.0f, densityDriveValue = 1.0f,
          limitLevelValue = 2050000.0f, bandGate = 0.0f;
    uint8_t detectorFilter = 0;  // the detector weighting is on (the level step filters)
    float symmetricFallBoost = 1.0f;  // the symmetric pre-pass's fall boost b_F
    // Window rows of the level step and the limiter (windowRows[0..6]): a cross-fade row for the
    // overlap of two blocks, the per-element normaliser of the half-overlap arrangement; the
    // other rows are unitWeightRow.
    float levelFade[kRow];
    float levelHalfNorm[kRow];
    int32_t levelWindowKey[3] = {-1, -1, -1};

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
    // Set by the chain run before each call: 1 on the first block at a new placement of the
    // block's group, 0 after (not acted upon here yet).
    uint8_t reset_request = 0;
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

    // ---- settings analysis outputs and caches (compressor2_analyze.cpp)
    static constexpr int kMaxWeightBins = 4100;   // bins 0 .. N/2 for N up to 8192
    static constexpr int kMaxKernelHalf = 2112;
    static constexpr int kMaxRamp = 1920;
    static constexpr int kFoldedWindow = kRow / 16;
    // Window arrays of the context's set (null without a set) and the two values after
    // output_window.
    const float* ctxWindow = nullptr;
    const float* ctxAnalysis = nullptr;
    const float* ctxInverse = nullptr;
    const float* ctxSoft = nullptr;
    const float* ctxTailH = nullptr;
    const float* ctxOutputWindow = nullptr;
    float ctxOutputRms = 0.0f, ctxOutputTailRms = 0.0f;
    const float* curveWindow = nullptr;  // output_window, or foldedWindow when folded
    uint8_t frameChanged = 0;
    // Detector weighting, one factor per bin 0 .. N/2, and the PEQ curve (dB) it multiplies in.
    float frequencyWeights[kMaxWeightBins];
    float peqCurve[kMaxWeightBins];
    int32_t weightBins = 0;
    float foldedWindow[kFoldedWindow + 4];
    float envelopeNorm[kRow];
    // Smoothing kernel kernel[j + K] for j = -K .. K, and its normaliser per curve position.
    float smoothingKernel[2 * kMaxKernelHalf + 1];
    float kernelNorm[kRow];
    int32_t kernelHalf = 0;
    // The look-ahead ramp: L rising values i / L, then ones, in limitReleaseRamp; the same
    // reversed in limitRampReversed (kRampLength values each).
    float limitRampReversed[kRampLength];
    int32_t rampLength = 0, rampOnes = 0;
    // Static curve over the threshold-to-level ratio x = i / P (P = curvePoints, M = P):
    // gain and local exponent per point, 1 from x = 1 on.
    float staticGain[kMaxCurvePoints + 2];
    float staticMix[kMaxCurvePoints + 2];
    float curveExponentA = 0.0f, curveExponentB = 0.0f;
    // Per band slot: threshold (linear), knee factor, attack and release factors (per curve
    // position, after the ratio bound), time factors before it.
    float bandThreshold[kSlots] = {}, bandKneeFactor[kSlots] = {}, bandAttack[kSlots] = {},
          bandRelease[kSlots] = {};
    int32_t detectorMode = 0;
    float channelSeparation = 1.0f;  // of the band record (1: separate, 0: the larger reduction)
    int32_t lookaheadCount = 0;   // D
    // The limit level is in use ("Legacy limiter" 3: its alternate level below 1024, else the
    // band record's "Limit level" below 2050000).
    uint8_t lookaheadCapable = 0;
    // Copy of the band record's "Limit before compress": with the limit level in use the band
    // loop caps the fed-back level at levelCap before it forms the target.
    uint8_t limitBeforeCompress = 0;
    float modeLevelFactor = 1.0f;  // 1.3 for mode 1, 1.2222222 for mode 6
    float stopLevel = 0.0f;        // 130072 when off
    uint8_t scratchReady = 0;       // the nine claims of Analyze all succeeded
    struct AnalysisCache {
        int32_t frameSize = -1, overlap = -1, fftOrder = -1, weightN = -1, peqCounter = -1;
        float sampleRate = -1.0f, weightRate = -1.0f;
        uint8_t presence = 0xff, lowFrequency = 0xff, peq = 0xff, curveCode = 0xff;
        uint8_t weightsStale = 1;
        int32_t curvePoints = -1, lowLatency = -1;
        float foldWindowLast = -1.0f;
        int32_t envelopeKey[4] = {-1, -1, -1, -1};
        int32_t kernelKey[5] = {-1, -1, -1, -1, -1};
        float curveKey[5] = {-1, -1, -1, -1, -1};
        int32_t rampKey[2] = {-1, -1};
        alignas(16) uint8_t settingsBytes[512] = {};
        alignas(16) uint8_t bandBytes[256] = {};
        uint8_t haveRecords = 0;
    } cache;
    // The detector fields of the band record copy that the tables read.
    struct Detector {
        bool present = false;
        float ratio = 1.0f, attackMs = 0.001f, releaseMs = 0.001f, threshold = 32768.0f, kneeDb = 0.0f,
              limitLevel = 2050000.0f, channelSeparation = 1.0f;
        int32_t mode = 0;
        float amplification = 1.0f, amplificationOut = 1.0f, outputScale = 1.0f, densityDrive = 1.0f,
              feedback = 0.0f, gate = 0.0f, attackTrim = 1.0f;
        uint8_t limitBeforeCompress = 0;
    };
    static constexpr int kAnalysisClaims = 9;
    // The curve code handed to the PEQ curve routine for the stage's variant and chain.
    static int CurveCode(const Compressor2Settings& s, int lowLatency);
    // The fold (curve resolution reduced 16-fold) for a settings record, detector mode and
    // look-ahead count.
    static bool FoldDecision(const Compressor2Settings& s, int mode, int lookaheadCount);
    void RebuildTables(const Compressor2Settings& s, const Detector& d, float rate);
    // Static curve for ratios r1 and r2 reached through kneeDb of gain reduction; the band
    // loop's gain tables (power: the exponent of gainTable).
    void BuildStaticCurve(float r1, float r2, float kneeDb, bool linearKnee, float power);
    void ClaimAnalysisScratch();
    // The band loop's coefficients for every band slot from the records' copies (after a change),
    // and the per-block rows and per-channel values (every block).
    void SetLoopCoefficients(const Compressor2Settings& s, const Detector& d, float rate);
    void PrepareBlockRows(const ChainContext* context);
    // The symmetric pre-pass of band slot 0 (capInhibit).
    void SymmetricPrePass(const float* levelRows, int channel, const float* weights, int s, int e);
    // Removes the low frequencies below chainValue Hz from a packed spectrum of the block size.
    void LowCutTaper(float* spectrum) const;
    void ReleaseScratchRows();
    // Rebuild counters per table: tests tell a rebuild from a comparison.
    struct AnalysisBuilds {
        int32_t weights = 0, foldWindow = 0, envelope = 0, kernel = 0, curve = 0, ramp = 0, coefficients = 0;
    } builds;

    // The channel-0-twice flag the analysis collector's AGC detector reads (0: both channels
    // count).
    std::atomic<uint8_t> settingsFlag{0};
};

// Rules of the settings analysis, for its tests: the per-curve-position factor of a time in ms
// at a curve rate (6 dB growth per time, capped at 0.999), and the two detector weightings by
// frequency in Hz.
float Compressor2CurveTimeFactor(float ms, float curveRate);
float Compressor2LowFrequencyWeight(float f);
float Compressor2PresenceWeight(float f);

// Shared row of 4224 ones for band loops without a weight row; every constructor fills it.
extern float unitWeightRow[Compressor2::kRow];
