#pragma once
// The nine-band dynamics block: splits a block into up to nine bands, runs a Compressor or a
// Compressor2 per band and sums the bands again.
//
// Files: multiband3.cpp (object, construction, reset, band-statistics reset, destruction),
// multiband3_tables.cpp (band tables), multiband3_jobs.cpp (band jobs, flat-response correction,
// gain-row links), multiband3_synthesis.cpp (band synthesis, band clipper, output sum, flat band
// tops), multiband3_process.cpp (Process: block set-up, release gate, channel hand-off to the
// job thread, release), multiband3_coupling.cpp (band link flags, coupling matrix, coupling and
// links of the gain rows), multiband3_autoeq.cpp (the Auto EQ level path).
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
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/aligned.h"
#include "platform/published_record.h"
#include "platform/semaphore.h"
#include "dsp/common/audio.h"

struct ChainContext;
struct MultibandSection;
struct ScratchPool;
struct ScratchRecord;
class Compressor;
class Compressor2;

// The chain's job slot of one channel as the block sees it (the chain fills it from its own job
// record): the job thread (0: none), its start and done semaphores, the job-code word and the
// byte the thread sets when its body has failed. Slot k serves channel k.
struct Multiband3JobSlot {
    pthread_t thread = 0;
    Semaphore* start = nullptr;
    Semaphore* done = nullptr;
    std::atomic<int32_t>* jobCode = nullptr;
    std::atomic<uint8_t>* failed = nullptr;
};

// The adjacent-band link flags of one block from its settings (pure, for the block set-up and its
// tests). thresholdForm: type 3; A and B: the speech-dependent 2 -> 1 link values; the other
// values as the record holds them. Every flag is computed from these inputs alone.
struct Multiband3LinkInputs {
    int bandCount = 0;
    uint8_t thresholdForm = 0;
    float A = 0.0f, B = 32.0f;
    float link21 = 0.0f, linkNm2Nm1 = 0.0f, linkNm1N = 0.0f;
    float thresholds[4] = {32.0f, 32.0f, 32.0f, 32.0f};
};
// Returns anyBandLinked; flags[9] receives bandLinked.
uint8_t multiband3_link_flags(const Multiband3LinkInputs& in, uint8_t flags[9]);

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
    // One block over the planar channel rows (channel c at 4224 x c), in place. work: the chain's
    // work context; slots: the job slots of the chain worker (slot 1 runs channel 1 when the block
    // is threaded; null: no job thread); bandIn / bandOut: optional per-band input and output rows
    // [9][2][4224]. Carries out a pending band-statistics reset first. The rows pass unchanged
    // while a band is missing, without a context, for an FFT size the band tables do not take and
    // when the scratch pool cannot supply every buffer of the block (counted in claimFailures).
    void Process(const ScratchRecord* work, const Multiband3JobSlot* slots, ChainContext* context, float* samples,
                 int channelCount, float* bandIn = nullptr, float* bandOut = nullptr);

    // ---- block set-up and hand-off (multiband3_process.cpp)
    // Band count, coupling and monitor flags, link flags, corner gains and enabled bands.
    void PlanBands();
    // The push-down of block values into the band compressors and their analysis, and every
    // scratch buffer of the block; false (everything given back) when the pool runs out.
    bool PrepareBands(const ScratchRecord* work, ChainContext* context);
    // Release-gate tables of channels first .. first + channels - 1 (one or two; rows at
    // c x 4224) from the block's samples (channel c at c x 4224); two channels run side by side
    // and give what two one-channel calls give.
    void GateTable(const ChainContext* context, const float* samples, int first, int channels, float pole);
    // Phase 3: the band jobs of every channel, channel 1 on its job thread when threaded.
    void ChannelWork(int channelCount);
    // Runs the job code on slot 1 for channel 1 while the caller runs its own stage of channel
    // 0; a failed or missing job thread runs channel 1 on the calling thread (jobFallbacks).
    void HandOff(int32_t code);
    // The combine step of Compressor bands (their channel combination, then BandJobA per channel).
    void CombineStep(int channelCount);
    // After a band's band walk and channel step: the second smoothing (Auto EQ with abrupt-change
    // protection) and the flat-response correction.
    void FinishBand(int channel, int band);
    // Row c of the release-gate table, or null when the block does not use it.
    const float* GateRow(int channel) const { return useBandBinTable && bandBinTable ? bandBinTable + channel * kRow : nullptr; }
    // Gives back every buffer the block holds (idempotent).
    void ReleaseBlock();
    // The scratch pool of the block (null outside Process).
    ScratchPool* pool = nullptr;

    // ---- gain post-processing (multiband3_coupling.cpp)
    // Rebuilds couplingMatrix from the settings when they changed (or writes the identity once
    // when coupling went off).
    void UpdateCouplingMatrix();
    // Phases 4a to 4e on the band gain rows of every channel.
    void PostProcessGains(int channelCount);
    // The matrix-weighted harmonic mean of the band gains into the coupled rows (phase 4c).
    void CoupleBandRows(int channelCount);
    // Adjacent-band links (phase 4d).
    void LinkBands(int channelCount);
    // Pulls dst towards src x x over n elements (links of Compressor bands).
    void BandGain(float* dst, const float* src, float* work, int n, float x);
    // The 2 -> 1 link values A and B of this block.
    float linkA = 0.0f, linkB = 32.0f;
    int32_t matrixRebuilds = 0;

    // ---- Auto EQ level path (multiband3_autoeq.cpp)
    void AutoEqLevels(int channelCount);
    // Frame geometry of the block (frame size, hop and overlap of the context).
    int32_t blockFrame = 0, blockHop = 0, blockOverlap = 0;
    // Coupled gain rows of the Compressor bands (type 1), per band and channel.
    float coupledRows1[kBands][2][kRow];
    float* autoEqRows[2] = {};  // the path's two scratch rows (the sums A and B)
    float autoEqRatio[kBands][kRow];  // per band the ratio of target to limited gain
    float* linkWork = nullptr;        // work row of the threshold-form links (type 3)
    float* sharedGainRows[7] = {};    // band 0's gain rows 2 .. 8, shared by every band

    // ---- band tables (multiband3_tables.cpp). Both run on the chain thread only.
    // True when an input of the band tables differs from its copy at the last rebuild (floats
    // compared by bit pattern, so a setting that is not a number counts as changed only once).
    // Never true while the block's FFT size does not fit the tables (see BandTablesFit).
    bool NeedsTableRebuild(const ChainContext* context) const;
    // Rebuilds bandWeights, bandFlatGains and weightNormalizer when NeedsTableRebuild says so.
    // The rows are made in the staging rows, then copied into the live rows behind tableSequence
    // (no lock: the chain thread never waits for a reader).
    void UpdateBandTables(const ChainContext* context);
    // What the first Process call for this context's frame geometry would build, built ahead of
    // it: the FFT size and rate taken from the context, the band plan, the band tables (with the
    // band compressors' gain tables) and the band compressors' settings analysis. The first
    // Process then finds them current and builds nothing; the tables are the same as it would
    // have made. work: the record Process is given. Runs where Process would (never beside a
    // Process call of the block).
    void PrepareTables(const ScratchRecord* work, ChainContext* context);
    // The block's FFT size fits the table rows: at most 4096 and a divisor of 16384. A block whose
    // size does not fit keeps its tables and must pass its audio through.
    bool BandTablesFit() const { return fft_size >= 2 && fft_size <= 4096 && 16384 % fft_size == 0; }
    // Copies count values (at most kFftRow) of band b's live weight row for readers on other
    // threads (the band display): word by word between two reads of tableSequence, again while a
    // rebuild overlapped the copy. False for a band outside 0 .. 8, or when every try overlapped
    // one (out then holds a torn copy).
    bool CopyBandWeights(int band, float* out, int count);
    // The same for band b's flat-response gains.
    bool CopyBandFlatGains(int band, float* out, int count);
    // The rate, FFT size and flat-response amount as the band display reads them: copies the
    // chain thread stores whenever it sets the plain values.
    std::atomic<float> shownSampleRate{60000.0f};
    std::atomic<int32_t> shownFftSize{4096};
    std::atomic<float> shownFlatResponse{-1.0f};

    // ---- band jobs (multiband3_jobs.cpp): the band work of one channel, on the chain thread
    // for channel 0 and on a job thread for channel 1; each touches only its channel's rows.
    // Splits the channel into the band signals, prepares every enabled band's side chain, links
    // detection levels in the two-pass form and, with finalStage, runs every band's final stage.
    void BandJobB(int channel, uint8_t finalStage);
    // BandJobB without the final stages: returns the bands whose final stage follows (in finals;
    // -1 when the channel or the settings are missing).
    int BandJobStage(int channel, uint8_t finalStage, int* finals);
    // BandJobStage of k (1 or 2) channels cs, the two channels' steps of each band together
    // (finals[j] and finalCounts[j] of channel cs[j]); false where BandJobStage returns -1.
    bool BandJobStages(const int* cs, int k, uint8_t finalStage, int* const* finals, int* finalCounts);
    // BandJobB of both channels on this thread with the Compressor2 bands' loops of both given
    // together (walked side by side across the channels); the same results as one after the other.
    void BothChannelsBandJobs(uint8_t finalStage);
    // The band work of both channels of a block of Compressor bands on this thread:
    // BandJobB(c, finalStage) of both, the combine step's channel combination when combining,
    // then BandJobA of both, each band's two channels' gains in one call; the same rows as the
    // channels one after the other.
    void BothChannelsCompressorJobs(uint8_t finalStage, bool combine);
    // RunBandWalks of channels first .. first + channels - 1 (bands[k], factors[k], counts[k] for
    // channel first + k) with all their loops given together.
    void RunBandWalksOf(int first, int channels, const int* const* bands, const float* const* factors,
                        const int* counts, int start, int end);
    // The second stage: the Compressor bands' gain application, or the spectral balance of the
    // Compressor2 bands.
    void BandJobA(int channel);
    // Multiplies the bins of band b's time row of the channel by its flat-response gains.
    void ApplyFlatResponse(int channel, int band);
    // The final gain stage of one enabled band (BandJobB; with spectral balance on, the
    // Compressor2 bands take theirs in BandJobA).
    void BandFinalStage(int channel, int band);
    // The final stages of the given bands (count of them, in order), as BandFinalStage of each; the
    // Compressor2 bands' loops are given together (walked side by side across the bands).
    void BandFinalStages(int channel, const int* bands, int count);
    // The band walks of the given Compressor2 bands of the channel over [start, end) with
    // releaseFactors[i] (1.0 when null), as RunBands of each in turn, their loops given together.
    void RunBandWalks(int channel, const int* bands, const float* releaseFactors, int count, int start, int end);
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
    float* bandBinTable = nullptr;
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
    const Multiband3JobSlot* jobSlots = nullptr;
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
    PublishedSequence tableSequence;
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
    // Channel runs on the calling thread because the job thread had failed or was missing, failed
    // semaphore operations, blocks passed through for want of scratch buffers, and the most
    // scratch buffers of the pool in use at once during a block.
    std::atomic<int32_t> jobFallbacks{0};
    std::atomic<int32_t> semaphoreFailures{0};
    std::atomic<int32_t> claimFailures{0};
    std::atomic<int32_t> poolHighWater{0};
    void NoteHighWater();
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
