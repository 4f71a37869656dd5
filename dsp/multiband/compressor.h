#pragma once
// The wideband compressor: side-chain level detection, a gain per sample from its gain kernels,
// the gain-shape mode.
//
// Files: compressor.cpp (object, construction, reset, statistics), compressor_channel_step.cpp
// (side chain), compressor_gains.cpp (gain preparation, kernel choice, direct paths, limiter
// stage), compressor_gain_shape.cpp (gain-shape mode), compressor_link.cpp (channel linking and
// gain smoothing); the gain kernels live in gain_kernels/.
//
// Names: the settings records keep their built spelling. `BandDynamicsSettings` is
// `CompressorSettings` (its `kind` is `compressorType`, its `band` pointer is `params`), and
// `BandRecord` is `CompressorParams`.
//
// The descriptions of the gain kernels and of the block step spell fields their own way; here:
// levels / level = levelRows; aheadLevels / peak_back = auxRows; peakLevels / peak_fwd =
// envelopeRows; auxRow / gain_row = binGainRow; gainRow / slow_gain_row = gainRow; curveAbove /
// curve_above = ratioPowTable; curveKnee / curve_knee = kneeTable; drive / ceiling_comp =
// makeupGain; blockOutputGain = outputGain; binWeights = weightingCurve; noiseSeed /
// dither_seed = randomSeed (one per channel); H (gainState, fast_gain) = runningGain; G
// (fastGainState, slow_gain) = runningGain2; fastGainPrev / slow_gain_prev = previousGain;
// releaseRamp = attackProgress; fastReleaseRamp = fastAttackGain; releaseSum =
// releaseAccumulator; fastReleaseSum = fastReleaseLevel; burstWeight / drop_weight =
// fastAttackLevel; hopGain / meter_gain = kernelGain; hopAppliedGain / applied_gain =
// segmentGain; limiterMin = limiterGainMin; freshStart = firstBlock; detectionPeak,
// detectionAveraging, detectionScale = peakDetection, rmsDetection, detectorScale; gainRowMode =
// gainShapeMode; rowOnly / rows_only = the lookahead request byte; rowSmoothing / gain_smoothing
// = kernelFlag; the continuous steps releaseStep, fastReleaseStep / release_step,
// slow_release_step = continuousReleaseStep, continuousReleaseStep2; linearRelease,
// fastLinearRelease = GainKernelArgs::releaseStep, fastReleaseStep; fastAttackTable,
// fastReleaseTable = attackTable2, releaseTable2; constantTo1 / release_target_blend =
// dynamicToUnity; release_share = dynamicRise. Settings: limiterAttackDistortion /
// envelope_smoothing = limiter_attack_distortion, fastAttackRatio / slow_scale =
// fast_attack_ratio, minimumDrop / drop_ratio = fast_enable_minimum_drop, upTravelFactor /
// release_acceleration = up_travel_factor, feedback_mix = feedback, ceiling = clip.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "dsp/multiband/gain_kernels/gain_kernel_list.h"
#include "dsp/multiband/gain_kernels/gain_kernel_table.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;
struct BandDynamicsSettings;

// The floats a gain kernel is given, in the order of its parameter list: the kernels of the
// continuous-release-1 classes take outputFactor, holdRate, kneeLow, kneeHigh and threshold;
// all others outputFactor .. threshold, the dynamic-release (K) ones add releaseStep, and those
// with the fast attack as well add fastReleaseStep.
struct GainKernelArgs {
    float outputFactor = 1.0f;
    float holdRate = 1.0f;
    float gateInverse = 1e12f;
    float kneeLow = 1.0f;
    float kneeHigh = 1.0f;
    float threshold = 1.0f;
    float releaseStep = 0.0f;
    float fastReleaseStep = 0.0f;
};

// The dispatcher's record of its last choice on a channel: the kernel number (negative: inline
// variant), the request byte it passed (lookahead family only, else 0) and the floats in the
// order of the kernel's parameter list.
struct GainKernelCall {
    int number = 0;
    int channel = -1;
    uint8_t lookaheadRequest = 0;
    int argCount = 0;
    float args[8] = {};
    int64_t calls = 0;
};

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
    // One block over the planar channel rows (channel c at 4224 x c, 1 or 2 channels): the
    // analysis step, the channel steps, the channel link, the gain step of every channel and,
    // in the gain-shape mode, the held and linked gain rows; then the scratch rows go back.
    // Every channel loop reads *direction, stores it flipped and runs from the last channel down
    // when it was set (the channel steps of a stereo block run in one call, ChannelStepBoth, and
    // so does its gain step, ApplyGainsBoth; each flips the byte as a loop would). A block whose
    // scratch rows cannot be claimed passes through unchanged.
    void Process(const ScratchRecord* work, ChainContext* context, float* samples, int channelCount,
                 uint8_t* direction);
    // Prepares a block: framing fields and window rows from the chain context, the side-chain
    // weights, the detection flags, three scratch rows (levelRows, auxRows, envelopeRows), the
    // gain curve (ratioPowTable, kneeTable) and makeupGain / outputGain. Each rebuild happens
    // only when its inputs changed. The caller gives the rows back (ReleaseRows) before the next
    // call. False, with every row null and the failure logged once, when the pool cannot give
    // all three.
    bool Analyze(const ScratchRecord* work, ChainContext* context, float* samples, int channelCount);
    // Gives the three scratch rows back to the pool they came from and nulls the pointers.
    void ReleaseRows();

    // ---- block steps (the block fields that the analysis step sets must be in place)
    // Side chain of one channel: detectorFrame, detectorOverlap, the group rows and the
    // channel's rows of levelRows and envelopeRows.
    void ChannelStep(int channel);
    // ChannelStep(0) and ChannelStep(1), the same rows bit for bit; in the groups form of the peak
    // envelope the two channels' walks run in one loop.
    void ChannelStepBoth();
    // Links the two channels' level and envelope rows by the channel separation (normal mode).
    void CombineChannels();
    // The tables and coefficients that the gain step of every channel reads, and in the
    // gain-shape mode the crossfade weights: once per block on the calling thread, before any
    // channel's ApplyGains (the channels may then run on different threads).
    void PrepareGains();
    // Turns the channel's detector rows into gains and applies them (or, in the gain-shape
    // mode, makes the channel's gainRow).
    void ApplyGains(int channel, uint8_t lookaheadRequest);
    // Both channels of a stereo block: what ApplyGains(0, r) and ApplyGains(1, r) do, with the
    // two channels' gain kernel (or gain shape) run in one pass whose loops step both channels.
    void ApplyGainsBoth(uint8_t lookaheadRequest);
    // The kernel that the settings choose for the block, with its floats in args.
    GainKernelChoice KernelChoice(uint8_t lookaheadRequest, GainKernelArgs& args) const;
    // Gain-shape mode: the channel's gainRow from its group peaks and envelope.
    void GainShape(int channel);
    // GainShape(0) and GainShape(1), the same rows and state bit for bit, the two channels'
    // steps walked side by side.
    void GainShapeBoth();
    template <int L>
    void GainShapeLanes(const int (&channels)[L]);
    // Limiter stage after a kernel wrote binGainRow[channel]: holds the output at the limit
    // level and applies the gains, looking lookaheadSamples ahead in the gain row.
    void BinGain(int channel, int lookaheadSamples, float outputFactor);
    // BinGain(0, ...) and BinGain(1, ...) in one pass whose per-sample loops step both channels.
    void BinGainBoth(int lookaheadSamples, float outputFactor);
    template <int L>
    void BinGainLanes(const int (&channels)[L], int lookaheadSamples, float outputFactor);
    // Gain-shape mode: holds the gains over the lookahead, then links the channels.
    void SmoothGains();
    // Counts one dithered histogram entry of the channel's gain.
    void CountGain(int channel, float gain);
    // The kernel choice over the six switches.
    static GainKernelChoice ChooseGainKernel(FeedbackClass fb, ContinuousReleaseClass cr, bool lookahead,
                                             bool fastAttack, bool dynamicRelease, bool statistics);

    // The gain kernels (gain_kernels/); each takes the channel, the request byte (read by the
    // lookahead family only) and its floats.
#define ORLAVEX_DECLARE_GAIN_KERNEL(n) void GainKernel##n(int channel, uint8_t lookaheadRequest, const GainKernelArgs& args);
    ORLAVEX_GAIN_KERNELS(ORLAVEX_DECLARE_GAIN_KERNEL)
#undef ORLAVEX_DECLARE_GAIN_KERNEL
    // The inline variants of the choice (1 .. 7): the same template as the kernels.
    void InlineGainVariant(int variant, int channel, uint8_t lookaheadRequest, const GainKernelArgs& args);
    // Kernel number (1 .. 113) or inline variant (-1 .. -7) on both channels at once, each
    // channel bit for bit what its own call gives.
    void GainKernelBoth(int number, uint8_t lookaheadRequest, const GainKernelArgs& args);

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
    alignas(16) float detectorFrame[2][4256];
    alignas(16) float detectorOverlap[2][kRow];
    // The static curve above the knee: (k/128)^(1 - 1/ratio) for k = 0 .. 127, 1.0 at 128 and
    // (129/128)^(1 - 1/ratio) at 129 (read when a level a hair above the knee interpolates past
    // entry 128).
    float ratioPowTable[130] = {};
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
    // The bins of each channel's level histogram that may hold counts: all others are 0 (the
    // whole row until the first gain-shape pass narrows it; code that writes counts into the row
    // from outside the pass widens it to the whole row).
    int32_t histogramFrom[2] = {0, 0}, histogramTo[2] = {512, 512};
    float attackTable[704] = {}, releaseTable[704] = {};
    float attackTableKey[2] = {-1.0f, -1.0f}, releaseTableKey[2] = {-1.0f, -1.0f};
    float attackTable2[704] = {}, releaseTable2[704] = {};
    float attackTable2Key[2] = {-1.0f, -1.0f}, releaseTable2Key[2] = {-1.0f, -1.0f};
    float dynamicRise = 0.0f, dynamicToUnity = 0.0f, limiterRecovery = 0.0f;
    // Generator state of the histogram dither, one per channel: the channels may run on
    // different threads.
    uint32_t randomSeed[2] = {0, 0};
    float continuousReleaseStep = 0.0f, continuousReleaseStep2 = 0.0f;
    // Made with the tables: the kernels' releaseStep and fastReleaseStep arguments.
    float releaseStep = 0.0f, fastReleaseStep = 0.0f;
    GainKernelCall kernelCall[2];
    // The chain context's scratch pool that the three rows came from (null outside a block).
    void* rowPool = nullptr;
    // The failed claim of the scratch rows has been logged.
    uint8_t claimFailureLogged = 0;
    uint8_t lowLatency = 0;
    BandDynamicsSettings* settings = nullptr;
};
