#pragma once
// Sample-rate plan of the engine: decimation, FM upsampling, the internal rate of the block-based
// main processing, block and overlap lengths, injection headroom, latency and the block-need
// flags; and the frame plan of the low-latency path. The computations are pure: the engine
// gathers its settings into RatePlanInputs, runs plan_sample_rates and then applies the results
// to its blocks.
#include <cstdint>

// Everything the plan reads, as the engine's settings hold it.
struct RatePlanInputs {
    float inputRate = 48000.0f;           // PARAM_INPUT_SampleRate (the rate the plan runs for)
    int32_t order = 12;                   // PARAM_QualityLatency_BlockSize
    float overlapFactor = 1.0f;           // PARAM_QualityLatency_Quality2
    int32_t channels = 2;
    bool at38K = false;                   // PARAM_process_at_38K
    bool autoTarget = false;              // PARAM_process_at_38K_auto_target
    int32_t target = 19000;               // PARAM_process_at_38K_target (Hz of audio bandwidth)
    int32_t highestFrequency = 15000;     // highest frequency used by the audio chain
    int32_t blockHeavyProcessing = 0;     // PARAM_block_heavy_processing
    bool reducedLoad = false;
    bool allowMulticore = true;           // PARAM_ALLOW_MULTICORE_new
    int32_t processors = 1;               // processor count of the machine (-1: unknown)
    int32_t cpuThreads = 1;               // PARAM_cpu_nof_threads
    bool bypass = false;                  // PARAM_Bypass
    bool restartRequested = false;
    // FM and AM.
    bool fmEnabled = false, amEnabled = false;
    bool stereoEncoder = false, polar = false, rdsEncoder = false;
    bool fmPreemphasisEnabled = true, fmPreemphasizeOutput = false;
    float fmPreemphasisTime = 50.0f;
    bool amPreemphasis = false, amPreemphasizeOutput = true;
    bool amAsymmetry = false, amAsymmetryAlsoForFm = false;
    bool tirvane = false, multipathClipper = false, compositeClipper = true;
    bool alwaysEncodeHighRate = false;    // PARAM_always_encode_for_high_sample_rate
    bool codecEncoder = false;            // PARAM_QLX_Encoder_Enabled
    float rdsVolume = 4.5f, pilotVolume = 9.0f;
    float sca1Volume = 10.0f, sca2Volume = 10.0f;
    bool sca1On = false, sca2On = false;
    int32_t input2Mode = 2;               // PARAM_INPUT2_Mode (4: the second input carries SCA audio)
    bool noPilot = false;
    // Loudness.
    bool loudnessOn = false;
    float loudnessNormal = 1.0f, loudnessComposite = 1.0f, loudnessOffset = 0.0f, extraLoudness = 1.0f;
    // Filters.
    bool lowpassEnabled = false, lowpassBefore = true;
    float highpassFrequency = 0.0f;
    int32_t highpassPhaseLinearMode = 0;
    // Multiband compressors 1 and 2: what their settings and their band work report per band.
    struct BandSection {
        bool on = false;
        int32_t type = 2;    // compressor type; 1 (the old bands) needs none of the band flags
        int32_t bands = 0;
        bool releaseThreshold[9] = {};  // the band's release-speed threshold is above 0
        bool option[9] = {};            // the band's option byte is set
        bool active[9] = {};            // the band work reports the band active
    } bandSections[2];
    // Latency inputs of the audio settings.
    bool phaseRotatorEarly = true;
    int32_t earlyExtraDelay = 0;
    bool lookAheadPair = false;
    int32_t lookAhead1Delay = 0;
    bool lookAhead2On = false;
    int32_t lookAhead2Delay = 0;
    // Sound I/O.
    bool dsoEnabled = false;              // PARAM_DSO_Enabled
    int32_t ioRateMode = 0;
    int32_t ioUpsamplingMode = 0;
    bool syncFmOutput = false, syncNormalOutput = false, syncFurther = false;
    int32_t dsoHostOutput = 1;            // PARAM_DSO_HostOutput
    // BS.412 and input balance.
    float bs412TargetLevel = 0.0f, bs412PowerPush = 0.0f, bs412SmartDeesser = 0.0f, bs412SmartDebasser = 0.0f;
    float bs412Headroom = 0.0f, singleband412ExtraDynamics = 1.0f;
    bool singleband412On = false;
    float input1Gain = 1.0f, input1Balance = 1.0f;
};

// Block-need flags of the mode decision (read by the chain runs and the low-latency restart).
struct RatePlanFlags {
    bool amPath = false;
    bool codecEncoder = false;
    bool highRateComposite = false;
    bool fmUpsampling = false;
    bool stereoEncoder = false, polar = false, rdsOn = false;
    bool compositeClipper = false;
    bool amAsymmetry = false;
    bool lowpassActive = false, lowpassBefore = false, highpassActive = false, highpassPhaseLinear = false;
    bool bandReleaseThreshold = false, bandOption = false, bandActive = false;
    bool sca1 = false, sca2 = false, scaOn = false;
    bool fmOutput = false;   // an FM composite output is produced
    bool forcedOutput = false;
    bool multicore = false;
    bool ioUpsampling = false;
};

struct RatePlanBs412 {
    float levelTarget = 0.0f, pushFactor = 1.0f, deesserFactor = 1.0f, debasserFactor = 1.0f;
    float multiplexFactor = 1.1218199f;
    float audioTarget = 0.0f, pushTarget = 0.0f, debasserRatio = 0.0f, deesserRatio = 0.0f;
};

// The plan's results, and the previous inputs that decide what must be recomputed.
struct RatePlan {
    int32_t order = 12;
    bool shortBlock = false;
    int32_t upsampling = 1;
    float upsampledRate = 0.0f;
    float compositeRate = 0.0f;
    int32_t decimation = 1;
    float processingRate = 0.0f;
    int32_t combinedFactor = 1;
    float combinedRate[2] = {0.0f, 0.0f};
    float internalRate = 0.0f;
    int32_t internalBlock = 4096;
    int32_t block = 4096, overlap = 0, hop = 4096;
    int32_t internalOverlap = 0, internalHop = 4096;
    int32_t hopTotal = 0, hopTotalDecimated = 0;
    float rateRatio = 1.0f;
    float internalCompositeRate = 0.0f;
    float injectionHeadroom = 1.0f;
    int32_t latencyBase = 2, latencyBlock = 2, latencyTotal = 2;
    float inputRateReciprocal = 0.0f, compositeRateReciprocal = 0.0f;
    float targetRate = 0.0f;
    int32_t stereoDivisor = 1;
    float compositeOutputRate = 0.0f;
    int32_t perOutputDivision = 1;
    float inputStreamRate = 0.0f;   // the sound-card input's rate: x, or the upsampled rate
    int32_t ioRates[3] = {0, 0, 0}; // the further I/O rates: int(x)
    float historyRate = 0.0f;
    // Base rates of the history rings' rate groups 1..5 (History::SetRingRates): the chain-written
    // rings (groups 1 and 5) at the upsampled rate, the input, FM and output rings at the input
    // rate (the oversampling rings scale it by their own factor).
    float historyRates[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool compositeClipperHold = false;
    RatePlanFlags flags;
    RatePlanBs412 bs412;
    float inputGain[2] = {1.0f, 1.0f};
    // Change tracking.
    bool changed = false;
    bool internalChanged = false;
    bool blocksChanged = false;
    float keptOverlapFactor = -1.0f;
    int32_t keptOrder = -1, keptChannels = -1, kept38K = -1;
    float keptTarget = -1.0f, keptInputRate = -1.0f;
    int32_t keptN = -1, keptInternalBlock = -1, keptBlock = -1;
    int32_t internalKept38K = -1, internalKeptOrder = -1;
    float internalKeptC = -1.0f, internalKeptTarget = -1.0f;
    bool keptShortBlock = false;
    bool planned = false;
};

// Decimation of the main path: factor 1, 2 or 4 and the processing rate.
int rate_plan_decimation(float inputRate, float& processingRate);
// FM upsampling factor (1, 2 or 4) for an input rate.
int rate_plan_upsampling(float inputRate, bool fmUpsampling);
// Internal rate search: the rate H <= C at which the main processing runs with a whole block.
// Returns H and sets the internal block length.
float rate_plan_internal_rate(float C, int order, bool at38K, float targetRate, bool codecEncoder, int32_t& internalBlock);
// Overlap at the processing rate for block M, internal block and overlap factor.
int rate_plan_overlap(int M, int internalBlock, float overlapFactor, int order);
// The three band flags of the two multiband compressors, ORed over each section's first bands
// (at most nine) while the section is on, not of type 1 and has bands.
void rate_plan_band_flags(const RatePlanInputs& in, bool& releaseThreshold, bool& option, bool& active);
// The whole plan for one input rate. plan keeps its previous inputs between calls.
void plan_sample_rates(const RatePlanInputs& in, RatePlan& plan);

// Frame plan of the low-latency path at a restart.
struct LowLatencyPlan {
    int32_t order = 7;
    int32_t frame = 128;
    int32_t overlap = 64;
    float overlapFactor = 1.0f;
    int32_t hop = 64;
    bool halfOverlap = false;
    int32_t oversampling = 1;
    float processingRate = 48000.0f;
    int32_t inputFrame = 128;
    int32_t inputOverlap = 64;
};
LowLatencyPlan plan_low_latency(float rate, int blockSizeSetting, int quality);
