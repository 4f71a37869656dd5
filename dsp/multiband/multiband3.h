#pragma once
// The nine-band dynamics block: splits a block into up to nine bands, runs a Compressor or a
// Compressor2 per band and sums the bands again. This file holds the object, its construction,
// reset, the band-statistics reset and destruction; the block processing leaves the samples
// unchanged until the band plan and the band jobs are built.
//
// Names: the settings record keeps its built spelling `MultibandSection` (the record called
// Multiband3Settings elsewhere): `flags` is `bandKinds`, `Type12` is `compressorType`,
// `dynamics` is `compressorSettings` and `compressors` is `compressor2Settings`.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct MultibandSection;
class Compressor;
class Compressor2;

class Multiband3 : public AlignedNew<Multiband3>, public Audio {
public:
    static constexpr int kBands = 9;
    static constexpr int kRow = 4224;
    static constexpr int kFftRow = 2144;

    // Builds the block on its record (see Init); the caller allocates through AlignedNew.
    Multiband3(bool isNaturalDynamics, MultibandSection* settings, int jobCodeBase, bool lowLatency,
               bool autoEqMode, bool agcMode);
    // Deletes the band compressors that the record's band kinds say the block owns.
    ~Multiband3() override;
    Multiband3(const Multiband3&) = delete;
    Multiband3& operator=(const Multiband3&) = delete;

    // Sets the block up on its record and builds its band compressors: nine Compressor bands
    // when the record's band kinds have bit 0, nine Compressor2 bands with bit 1 (curve points
    // 4096 for Auto EQ, 128 for the AGC, else 64). A band that cannot be allocated is reported
    // and marks the block: it then passes audio through unchanged (bandMissing).
    void Init(bool isNaturalDynamics, MultibandSection* settings, int jobCodeBase, bool lowLatency, bool autoEqMode,
              bool agcMode);
    // Returns the block's own state to rest; the band compressors and band tables stay.
    void Reset() override;
    // Asks for the band compressors' gain statistics to be cleared, all nine slots, whatever
    // the band count. Any thread may ask; the processing thread clears them at the start of its
    // next block, so the statistics are never written from two threads.
    void ResetBands() { resetBandsRequest.store(1, std::memory_order_release); }
    // Clears the statistics when a ResetBands request is pending; the processing thread calls
    // it at every block start.
    void TakeResetBands();
    // The chain run's band-monitoring switch, handed over before every block.
    void SetFlag(uint8_t on) { monitorEnabled.store(on, std::memory_order_relaxed); }
    // One block over the planar channel rows (channel c at 4224 x c): carries out a pending
    // band-statistics reset; the rows pass unchanged for now (and always while a band is missing).
    void Process(ChainContext*, float*, int, uint8_t&);

    float chainBandValue = 0.0f;
    float flatResponse = -1.0f;
    uint8_t flatBandTops = 0;
    uint8_t couplingWasActive = 1;
    float flatTopsValue[kBands] = {};
    uint8_t cachedBandEnabled[kBands] = {};
    uint8_t differenceMode = 0;
    uint8_t flatTopsProtect = 0;
    int32_t forceAllBands = 0;
    float couplingMatrix[kBands][kBands] = {};
    int32_t couplingFirst[kBands] = {}, couplingLast[kBands] = {};
    Compressor* compressorBands[kBands] = {};
    Compressor2* compressor2Bands[kBands] = {};
    float bandWeights[kBands][kFftRow];
    float bandFlatGains[kBands][kFftRow];
    float weightNormalizer[kFftRow];
    uint8_t bandsChanged = 0;
    uint8_t couplingActiveShown = 0;
    uint8_t bandLinkedShown[kBands] = {};
    float autoEqSpeedRatio[kBands] = {};
    uint32_t bandKinds = 0;
    // 1: the Compressor bands do the work; else the Compressor2 bands. Read by the collector.
    std::atomic<int32_t> compressorType{0};
    uint8_t spectralBalance = 0;
    std::atomic<float> protectionFactorShown[kBands][2];  // read by the chain's meters
    float autoEqGateDepth[kBands] = {};
    float bandClipRatio[2][kBands] = {};
    uint8_t bandClipRestart[2][kBands] = {};
    uint8_t singlebandLink = 0;
    float speechAmount = 0.0f;
    int32_t chainModeValue = 0;
    uint8_t gateDisabled = 0;
    int32_t bandCenterBin[kBands] = {};
    float bandShape[8193];
    float bandSignal[kBands][2][kRow];
    float couplingAccumulator[kRow];
    uint8_t bandEnabled[kBands] = {};
    float cachedBandFreq[kBands] = {}, cachedSlopeLeft[kBands] = {}, cachedSlopeRight[kBands] = {};
    int32_t cachedBandCount = -1, cachedFftSize = -1;
    float cachedDrive = -1.0f, cachedSampleRate = -1.0f;
    uint8_t cachedBandDistance = 1;
    int32_t rebuildDepth = 0;
    uint8_t monitorActive = 0;
    float* inputSignal = nullptr;
    float* inputSpectrum = nullptr;
    float* bandSpectrumScratch = nullptr;
    int32_t* bandBinTable = nullptr;
    float gateOverlap[2][kRow];
    uint8_t useBandBinTable = 0;
    uint8_t flatCompatMode = 0;
    int32_t bandCount = 0;
    uint8_t autoEqLevelMode = 0;
    float bandCoupling = 0.0f;
    uint8_t couplingActive = 0;
    uint8_t bandLinked[kBands] = {};
    uint8_t anyBandLinked = 0;
    uint8_t twoPassBands = 0;
    uint8_t isNaturalDynamics = 0;
    uint8_t autoEqMode = 0;
    uint8_t agcMode = 0;
    float autoEqDeviation = 0.0f;
    std::atomic<uint8_t> monitorEnabled{1};
    uint8_t abruptChangeProtection = 0;
    void* jobSlots = nullptr;
    int32_t jobCodeBase = 0;
    float bandWeightsNew[kBands][kFftRow];
    float bandFlatGainsNew[kBands][kFftRow];
    float weightNormalizerNew[kFftRow];
    float gateEnvelope[2] = {1.0f, 1.0f};
    float abruptHold[2] = {1.0f, 1.0f};
    float cachedCoupling = -1.0f;
    int32_t cachedCouplingBands = -1;
    float cachedLoosen[2] = {-1.0f, -1.0f};
    uint8_t cachedAutoRows[kBands] = {};
    uint8_t cachedNormRows[kBands] = {};
    float cachedMatrix[kBands][kBands];
    float* externalBandSignals = nullptr;
    uint8_t windowVariant = 0;
    uint8_t tablesInvalid = 1;
    float protectionFactor[kBands];
    float autoEqGainDb[kBands] = {};
    float autoEqBandLevel[kBands][2];
    std::recursive_mutex tableMutex;
    float clipScratch[kRow];
    MultibandSection* settings = nullptr;
    // Block values that the Audio base does not carry yet: the sample rate (60000 until the
    // first block) and the threaded flag that the chain run writes before every block.
    float sampleRate = 0.0f;
    uint8_t threaded = 0;
    uint8_t lowLatency = 0;
    // A band compressor could not be allocated: the block passes audio through unchanged.
    uint8_t bandMissing = 0;
    std::atomic<uint8_t> resetBandsRequest{0};

    // Meter figures the analysis collector reads (the band processing fills them in); atomics,
    // as the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> outputFactor[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::atomic<float> referenceFigure[kBands] = {};  // normalised display: the band's reference level
    std::atomic<uint8_t> bandNormalised[kBands] = {};
    std::atomic<uint8_t> normalised = 0;
    std::atomic<float> bandGain[kBands] = {};   // gain figure g of a band (NCME display)
    std::atomic<float> bandEvent[kBands] = {};  // event figure e of a band; reset by the collector
    std::atomic<float> strength = 0.0f;
    std::atomic<float> mix = 0.0f;
    std::atomic<uint8_t> medianOff = 0;      // the settings byte that switches the band medians off
    std::atomic<int32_t> reportedBand = 0;   // used as AGC: the band index it reports (sign ignored)
};
