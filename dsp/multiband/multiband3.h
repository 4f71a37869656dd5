#pragma once
// The nine-band dynamics block: splits a block into up to nine bands, runs a Compressor or a
// Compressor2 per band and sums the bands again.
//
// Files: multiband3.cpp (object, construction, reset, band-statistics reset, destruction),
// multiband3_tables.cpp (band tables), multiband3_jobs.cpp (band jobs, flat-response correction,
// gain-row links), multiband3_synthesis.cpp (band synthesis, band clipper, output sum, flat band
// tops). The block set-up of Process (band plan, channel hand-off, coupling) is still to come:
// until then Process leaves the samples unchanged.
//
// Names: the settings record keeps its built spelling `MultibandSection` (the record called
// Multiband3Settings elsewhere): `flags` is `bandKinds`, `Type12` is `compressorType`,
// `dynamics` is `compressorSettings`, `compressors` is `compressor2Settings`, `Bands` is the
// band count, `Freq_band` `bandFreq`, `perBand[0..8]` and `perBand[9..17]` the left and right
// steepness, `compensate_for_band_distance` `bandDistance`, `Drive` `drive`,
// `flat_frequency_response` `flatResponse`, `wavessquared` `flatBandTops`, `wavessquaredvalue`
// `flatTopsValue`, `protect_weird_shapes` `flatTopsProtect`, `skip_flat_frequency`
// `flatCompatMode`, `Amplification` the output level, `link_1_0` `link10`, `voice_link`
// `voiceLink10`, `link_method` `linkNonLinear`, `activityA` / `activityC` `linkMax` / `linkMin`;
// of a band's CompressorParams record (`BandRecord`) `clip` is the band clipper's `clipLevel`
// and `amplification_out` `amplificationOut`; the section's `clip_soft` is `softClip`.
// Compressor2's `AnalyzeBins` is its output limiter step (applies the band's final gains).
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

    // ---- band tables (multiband3_tables.cpp). Both run on the chain thread only.
    // True when an input of the band tables differs from its copy at the last rebuild (floats
    // compared by bit pattern, so a setting that is not a number counts as changed only once).
    // Never true while the block's FFT size does not fit the tables (see BandTablesFit).
    bool NeedsTableRebuild(const ChainContext* context) const;
    // Rebuilds bandWeights, bandFlatGains and weightNormalizer when NeedsTableRebuild says so.
    // The rows are made in the staging rows without a lock; tableMutex is held only while they
    // are copied into the live rows.
    void UpdateBandTables(const ChainContext* context);
    // The block's FFT size fits the table rows: at most 4096 and a divisor of 16384. A block whose
    // size does not fit keeps its tables and must pass its audio through.
    bool BandTablesFit() const { return fft_size >= 2 && fft_size <= 4096 && 16384 % fft_size == 0; }
    // Copies count values (at most kFftRow) of band b's live weight row under tableMutex; for
    // readers on other threads (the band display). False for a band outside 0 .. 8.
    bool CopyBandWeights(int band, float* out, int count);

    // ---- band jobs (multiband3_jobs.cpp): the band work of one channel, on the chain thread
    // for channel 0 and on a job thread for channel 1; each touches only its channel's rows.
    // Splits the channel into the band signals, prepares every enabled band's side chain, links
    // detection levels in the two-pass form and, with finalStage, runs every band's final stage.
    void BandJobB(int channel, uint8_t finalStage);
    // The second stage: the Compressor bands' gain application, or the spectral balance of the
    // Compressor2 bands.
    void BandJobA(int channel);
    // Multiplies the bins of band b's time row of the channel by its flat-response gains.
    void ApplyFlatResponse(int channel, int band);
    // The final gain stage of one enabled band (BandJobB; with spectral balance on, the
    // Compressor2 bands take theirs in BandJobA).
    void BandFinalStage(int channel, int band);
    // Pulls out[] down towards other[] x amount over n elements (adjacent-band links).
    void CoupleGains(uint8_t thresholdForm, float* out, const float* in, const float* other, float* work,
                     float amount, uint8_t* workValid, int n);
    // Job entry of the chain's job threads (a ChainJobFn): code J+1 BandJobB(channel, 0), J+2
    // BandJobA(channel), J+3 both (J = jobCodeBase); other codes do nothing.
    static void RunJob(void* block, int32_t code, int32_t channel);

    // ---- synthesis and output (multiband3_synthesis.cpp), chain thread only.
    // Brings every band's signal of every channel through its final gains and the band clipper,
    // scales it by the output level and sums it into samples (channel c at 4224 x c); bandOut
    // (optional, [9][2][4224]) receives each band's contribution. context gives the clipper's
    // envelope (the frame window; 1.0 without one).
    void SynthesizeBands(float* samples, int channelCount, float* bandOut, const ChainContext* context);
    // Band clipper of band b, channel c, on the band signal s (N values): clips at L x envelope
    // (hard, or soft), keeps the clipping products inside the band and holds the smallest
    // ratio in bandClipRatio.
    void ClipBand(float* s, int channel, int band, float level, uint8_t soft, const float* envelope);
    // With flat band tops: each channel's bins times weightNormalizer.
    void FlatTopsOutput(float* samples, int channelCount);
    // The clip curve of the band clipper for one sample (limit L, envelope e).
    static float ClipSample(float s, float level, float envelope, uint8_t soft);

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
    std::atomic<uint8_t> bandsChanged{0};  // set by a rebuild; the band display reads and clears it
    uint8_t couplingActiveShown = 0;
    uint8_t bandLinkedShown[kBands] = {};
    float autoEqSpeedRatio[kBands] = {};
    uint32_t bandKinds = 0;
    // 1: the Compressor bands do the work; else the Compressor2 bands. Read by the collector.
    std::atomic<int32_t> compressorType{0};
    uint8_t spectralBalance = 0;
    std::atomic<float> protectionFactorShown[kBands][2];  // read by the chain's meters
    float autoEqGateDepth[kBands] = {};
    // Held band-clipper ratio (read by the meters) and its restart request (set by the meter
    // reader, cleared by the synthesis).
    std::atomic<float> bandClipRatio[2][kBands];
    std::atomic<uint8_t> bandClipRestart[2][kBands];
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
    // Mid/side of the block (set by the block set-up from band 0's record) and each band's side
    // output scale; off and 1.0 until the set-up fills them.
    uint8_t midSideActive = 0;
    float sideOutputScale[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Band-table rebuilds since construction.
    int32_t tableRebuilds = 0;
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
