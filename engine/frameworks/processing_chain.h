#pragma once
#include "engine/frameworks/chain_block_switches.h"
// The chain of blocks of one processing framework.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "engine/analysis/analysis_chain_records.h"
#include "engine/multiplex/codec_feed.h"
#include "engine/frameworks/chain_stages.h"
#include "engine/main_chain/stage_enhancers.h"

struct AudioSubchainSettings;
class History;
class OldSamples;
struct AffinityEntry;
class Audio;
class Mpx;
class QuillexBridge;
class OutputFilter;
class FmHiss;
template <bool A, bool B>
class Emphasis;
template <int K>
class Declip;
template <int K>
class ZivirazidWrapper;
template <int Bands, bool A, bool B, bool C, bool D, bool E>
class Multiband2;
template <bool Output>
class ChannelDelay;
class VoiceDetection;
class Pnr;
struct SpectrumRecord;
struct SpectrumHistory;
class DaDiruzadud;
class OutputFilterIIR;
class PhaseRotationIIR;
class PhaseRotation;
class Clip;
struct ImdCarry;
class Clip2Ch;
class BassClipper;
class FinalClipper;
class HardLimit;
class DeReverb;
class Reverb;
class Multiband3;
class Compressor2;
class Stereo;
struct StereoSettings;
class StereoBoostWrapper;
class StereoDelay;
class AgcMultiband;
class AgcBass;
class Compressor;
class SinglebandFinalAgc;
class Singleband;
class Equalizer;
class PhaseEqualizer;
class BassInYourFace;
class BassBoost;
class Vudadororeza;
class HighInYourFace;
struct GeneratorCarry;
class HighsExciter;
class BS412;
class ImprovedLoudnessDistortionProtection;
class AgcDeesser;
class SmartDeesser;

using Multiband2Gate = Multiband2<8, false, true, true, false, true>;
using Multiband2Wide = Multiband2<11, true, true, true, true, true>;

// Emphasis record private to a chain (shared by the emphasis blocks built on it).
struct EmphasisSettings {
    int32_t switches[8];
    int32_t indices[4];
    uint8_t indexTables[2][64];
    float groups[59][4];
    int32_t size;
    int32_t count;
    float values[27];
    float single[3];
    uint8_t flags[2];
    float* valuesPointer;
    // Default fill: switches and counters 0, indices -1, index tables 0xFF, groups -1.0, size 256,
    // count 12, thirteen values 10.0, ten values 1.0, then 0.5, 0.5, 1.0, 6.0; the single values
    // 16.0, 16000.0, 6.0; both flags 1; the pointer to the record's own values.
    static void SetDefaults(EmphasisSettings* record);
};

// Floats of a worker's work buffer and of each of its two large buffers.
constexpr size_t kWorkerWorkFloats = 263200;
constexpr size_t kWorkerBigFloats = 65536;

// The blocks that exist once per worker, with the worker's buffers.
struct WorkerBlockSet {
    float* work = nullptr;       // kWorkerWorkFloats
    void* fft[2] = {nullptr, nullptr};
    void* channelFft[2] = {nullptr, nullptr};  // work context of channels 0 and 1
    float* guard = nullptr;      // 8,448 floats, last value 9029.0
    float* big[2] = {nullptr, nullptr};  // kWorkerBigFloats each
    Audio* difference = nullptr;
    HighInYourFace* enhancer = nullptr;      // job base 75
    OutputFilter* filters[2] = {nullptr, nullptr};
    Stereo* multipath = nullptr;
    Stereo* streaming = nullptr;
    Emphasis<false, false>* emphasis[2] = {nullptr, nullptr};
    Clip* clip = nullptr;                    // main only
    HardLimit* limits[3] = {nullptr, nullptr, nullptr};  // main only
    OutputFilter* outputFilter = nullptr;
    Mpx* mpx = nullptr;
    Stereo* mono = nullptr;
    HighInYourFace* bassExciter = nullptr;   // job base 120
    // The worker's own emphasis blocks of the closing stages (stages 28 to 34): final emphasis
    // 1-3 (pre-emphasis), phase emphasis 1-2, output emphasis 1-3 and route emphasis 1-2. Each
    // block's set-up is written into its worker's blocks, so a block still in its output stages
    // never sees the next block's set-up.
    Emphasis<false, false>* finalEmphasis[3] = {};
    Emphasis<false, true>* phaseEmphasis[2] = {};
    Emphasis<false, false>* outputEmphasis[3] = {};
    Emphasis<false, false>* routeEmphasis[2] = {};
};

// Every chain-wide block, in construction order; null where the chain does not build it.
struct ChainBlocks {
    void* enhancerWork1 = nullptr;  // main only
    Emphasis<false, false>* inputEmphasis = nullptr;
    VoiceDetection* voiceDetection = nullptr;
    Pnr* pnr = nullptr;
    Declip<1>* declip1 = nullptr;
    ZivirazidWrapper<1>* zivirazid1 = nullptr;
    Declip<2>* declip2 = nullptr;
    ZivirazidWrapper<2>* zivirazid2 = nullptr;
    DaDiruzadud* dadiruzadud = nullptr;  // main only
    OutputFilterIIR* iirFilters[4] = {};
    PhaseRotationIIR* phaseRotationIIR = nullptr;  // main only
    FmHiss* fmHiss = nullptr;
    Clip* inputClip = nullptr;  // main only
    DeReverb* deReverb = nullptr;
    Multiband2Gate* noiseGate = nullptr;
    PhaseRotation* phaseRotation = nullptr;  // main only
    OutputFilter* outputFilters[5] = {};
    Stereo* stereo[2] = {};
    StereoBoostWrapper* stereoBoost = nullptr;
    StereoDelay* stereoDelay = nullptr;
    ChannelDelay<false>* channelDelay = nullptr;
    Multiband3* naturalDynamics = nullptr;  // job base 20
    Compressor2* naturalCompressors[2] = {};
    Multiband3* preAgc = nullptr;  // job base 110: the pre-AGC
    Compressor2* preAgcCompressor = nullptr;
    AgcMultiband* agcMultiband = nullptr;
    AgcBass* agcBass = nullptr;
    PhaseEqualizer* phaseEqualizer = nullptr;
    Compressor* agcCompressor = nullptr;
    Compressor2* agcCompressor2 = nullptr;
    Equalizer* equalizers[4] = {};
    BassInYourFace* bassInYourFace[3] = {};
    Equalizer* bassEqualizers[3] = {};
    Compressor2* bassCompressors[3] = {};
    void* enhancerWork2 = nullptr;  // main only
    HighInYourFace* enhancers[3] = {};
    Multiband2Gate* multiband2 = nullptr;
    HighsExciter* highsExciter = nullptr;
    Multiband2Wide* multiband2Wide = nullptr;
    Multiband3* multibandCompressor1 = nullptr;  // job base 30
    Emphasis<false, false>* emphasisA[2] = {};   // its pre- and de-emphasis
    Multiband3* multibandCompressor2 = nullptr;  // job base 60
    Emphasis<false, false>* emphasisB[2] = {};   // its pre- and de-emphasis
    Multiband3* autoEq = nullptr;  // job base 80: the auto EQ
    Multiband3* bassEqMultiband = nullptr;       // job base 90: the bass EQ
    // Bass group, main only.
    Vudadororeza* bassVudadororeza[8] = {};
    Clip* bassClips[2] = {};
    BassBoost* bassBoost = nullptr;
    BassClipper* bassClipper = nullptr;
    Reverb* reverb = nullptr;
    OutputFilter* bs412Filters[2] = {};  // main only
    BS412* bs412 = nullptr;              // main only
    SinglebandFinalAgc* finalAgc = nullptr;
    Singleband* singleband = nullptr;
    Compressor* wideband = nullptr;
    Compressor2* wideband2 = nullptr;
    ImprovedLoudnessDistortionProtection* loudnessProtection = nullptr;  // main only
    Emphasis<false, false>* preEmphasis[3] = {};
    Emphasis<false, true>* deEmphasisA[2] = {};
    Emphasis<false, false>* deEmphasisB[5] = {};
    AgcDeesser* agcDeesser = nullptr;
    SmartDeesser* smartDeesser = nullptr;
    FinalClipper* finalClipper = nullptr;  // main only
    Clip* clip42 = nullptr;
    ChannelDelay<true>* outputDelay = nullptr;
    Clip* outputClips[3] = {};  // main only
    Clip2Ch* clip2Ch = nullptr;  // main only
    Clip* pathClip1 = nullptr;   // main only: the serialized clipper of the second output path (clip42: the first)
    // Microphone chain.
    Pnr* micPnr = nullptr;
    Clip* micClip = nullptr;  // main only
    DeReverb* micDeReverb = nullptr;
    Multiband2Gate* micGate = nullptr;
    Compressor2* micCompressor = nullptr;
    Multiband3* micMultiband = nullptr;  // job base 100
    Compressor2* micCompressor2 = nullptr;
};

// The main framework's per-worker frame geometry, written by each worker's chain run at the
// start of its block (only that worker's entries, so workers never write the same field) and
// read by the blocks of its stages.
struct ChainContext;
struct ScratchPool;
struct ChainGeometry {
    int32_t fft_order[kMaxChainWorkers] = {};
    int32_t hop[kMaxChainWorkers] = {};
    int32_t n[kMaxChainWorkers] = {};
    int32_t overlap[kMaxChainWorkers] = {};
    int32_t tail[kMaxChainWorkers] = {};
    uint8_t overlap_mismatch[kMaxChainWorkers] = {};  // block and main contexts overlap differently
    ChainContext* chain_context[kMaxChainWorkers] = {};
    ScratchPool* chain_pool[kMaxChainWorkers] = {};
    int32_t chain_channels[kMaxChainWorkers] = {};
    int32_t stage_slot[kMaxChainWorkers] = {};
};

// Stage slots and job threads: ChainStages (4 slots for the low-latency chain, 8 for the main one).
struct Multiband3JobSlot;
struct LowLatencyRunSwitches;
class ProcessingChain : public AlignedNew<ProcessingChain>, public ChainStages {
public:
    // ---- per-block switches, written by the engine's block-start hand-off (engineentry) ----
    ChainBlockSwitches blockSwitches;
    ProcessingChain();
    ~ProcessingChain();
    ProcessingChain(const ProcessingChain&) = delete;
    ProcessingChain& operator=(const ProcessingChain&) = delete;

    // Builds the chain on the engine's records: every chain-wide block (the main-only ones stay
    // null in the low-latency chain), and for the main chain worker 0's block set.
    void Create(AffinityEntry* affinityTable, int lowLatency, int b, AudioSubchainSettings* settings, History* history,
                const char* instanceFolder);
    // Builds worker w's block set and starts its job thread; the caller marks it created.
    void CreateOutputBlocks(int w);
    void CreateOutputBlocksLowLatency(int w) { CreateOutputBlocks(w); }
    // Tears the chain down after its framework has stopped: ends the job threads and deletes
    // every block. Safe to call more than once.
    void Destroy();
    void DestroyLowLatency() { Destroy(); }
    // Before the low-latency chain's first pass at the geometry of context (worker w's processing
    // context, which the pass hands its blocks): builds what the chain-wide blocks that the run's
    // switches turn on build on their first call for it, and maps for writing the pages of their
    // state and of worker w's scratch pool. No pass may run meanwhile.
    void PrepareLowLatency(int w, ChainContext* context, ScratchPool* pool, const LowLatencyRunSwitches& sw);
    // The highs enhancer step of placement k (0 .. 2) on worker w's block: n channels of x (rows
    // 4224 apart, the worker's frame length each) through enhancer 70 + k while the highs-enhancer
    // switch of worker w's block is on (enhancerValues.highs_step), in place, with the worker's
    // channel work buffers and guard buffer, its second channel on the worker's job thread when
    // the block may use it, level as its upper limit and the block's hole-filler top frequency as
    // its detected cutoff. With the exciters' channel swap on (two channels) each channel takes
    // the other's enhancement. With the seven-band stage
    // active (its first band limit above 1.0) the enhancement difference goes through that stage
    // and is added back (left as the difference when the enhancer's Difference switch and the
    // chain's hear-and-difference switch are both set); with add set it is also added into y. The
    // enhancer then is the chain's current one. Channel loops follow *toggle (inverted by each).
    // Runs on worker w's thread.
    void RunOutputJobs(int w, float* x, int n, uint8_t add, float* y, float level, uint8_t* toggle, int k);
    bool WorkerSetCreated(int w) const { return w >= 0 && w < kMaxChainWorkers && workerCreated[w]; }

    ChainBlocks blocks;
    // The job slots of worker w as a Multiband3 sees them (its two job records).
    void MultibandJobSlots(int w, Multiband3JobSlot (&slots)[2]);
    // The hand-over of multiband compressor 1 to multiband compressor 2 when they share one
    // filter path: one buffer per stage slot (the next block may run stage 21 while this one is
    // still before stage 24), each the per-band rows [9][2][4224] of the nine-band block. Null
    // when it could not be allocated (the compressors then do not combine).
    static constexpr int kCombineSlots = 8;
    static constexpr int kCombineRows = 9 * 2;  // band, channel
    static constexpr int kCombineRow = 4224;
    static constexpr size_t kCombineFloats = size_t(kCombineRows) * kCombineRow;
    float* combineBuffers = nullptr;
    float* CombineBuffer(int slot) {
        return combineBuffers && slot >= 0 && slot < kCombineSlots ? combineBuffers + size_t(slot) * kCombineFloats
                                                                   : nullptr;
    }
    WorkerBlockSet workerSets[kMaxChainWorkers];
    bool workerCreated[kMaxChainWorkers] = {};
    uint8_t lowLatency = 0;
    uint8_t secondFlag = 0;
    void* fftWork = nullptr;
    float* codecStreams = nullptr;  // main chain: left, right, composite, 16,416 floats each
    float codecScalars[3] = {0.0f, 0.0f, 0.0f};  // the low-latency chain's stand-ins for them
    float pilotPhaseStore = 0.0f;
    // The engine's codec link: the main chain's workers hand their composite to it, and note in
    // codecFeed whether each block did.
    QuillexBridge* codecBridge = nullptr;
    CodecFeedReport codecFeed;
    // Sets the codec link and gives it to every worker already made (main chain only).
    void AttachCodec(QuillexBridge* bridge);
    EmphasisSettings* emphasisSettings[3] = {nullptr, nullptr, nullptr};
    StereoSettings* monoStereoSettings = nullptr;  // private stereo record of the mono fold, mode 1
    void* phaseEqualizerField = nullptr;  // filled by the run
    // Run state.
    // Set by a block that used the serialized clipper in the output paths; the next block takes
    // it (one exchange) in stage 29 and then waits for stage 30.
    std::atomic<uint8_t> serializedClipper{0};
    // The last clipper and the last transmitter-path hard limiter of the output paths, and the
    // limiter level they published (read by the displays).
    std::atomic<Clip*> lastClipper{nullptr};
    std::atomic<HardLimit*> lastLimiter{nullptr};
    std::atomic<float> limiterLevel{1.0f};
    // The two transmitter history rings of stage 34 (null: not kept; the rings are the engine's).
    OldSamples* transmitterHistory[2] = {};
    std::atomic<float> publishedLowpass{100000.0f};  // written by a pass of any worker
    uint8_t hearAndDifference = 1;
    // The spectral hole filler's detection of the last block (-1.0 when it did not run); read by
    // the interface.
    std::atomic<float> holeFillerLevel{-1.0f};
    // The hole filler of the worker whose block last entered stage 11; read by other threads.
    std::atomic<HighInYourFace*> currentHoleFiller{nullptr};
    // The input phase shift the stereo phase repair applies (1.0 = 180 degrees); read by the
    // phase inversion status.
    std::atomic<float> inputPhaseShift{0.0f};
    std::atomic<uint8_t> publishedMode{0};
    float levels[3] = {1.0f, 1.0f, 1.0f};
    int32_t runIndex = -1;
    // The enhancers' values read outside the run (engine/main_chain/stage_enhancers.h).
    EnhancerChainValues enhancerValues;
    // Meter records read by the analysis collector.
    ChainMeterRecords meters;
    static constexpr int kCodecStreamFloats = 16416;

    bool created = false;
    ChainGeometry geometry;  // main framework, per worker

    // ---- history taps of the input cleaning (null: not kept; the rings are the engine's) ----
    // inputHistory: channel 0 of the block after the input cleaning, at the block rate.
    // clipIndicatorHistory: per sample of a block's hop, 4.0 where the first declipper found no
    // clipping, 0.0 where it did and while it does not run.
    OldSamples* inputHistory = nullptr;
    OldSamples* clipIndicatorHistory = nullptr;
    // preRotationHistory, postRotationHistory: channel 0 of the block before and after the
    // phase rotation.
    OldSamples* preRotationHistory = nullptr;
    OldSamples* postRotationHistory = nullptr;
    // Stage 14: left and right of the block before the stereo section, after the azimuth repair
    // and after the stereo section.
    OldSamples* preStereoHistory[2] = {};
    OldSamples* postAzimuthHistory[2] = {};
    OldSamples* postStereoHistory[2] = {};
    // The spectrum records the displays read (main chain only, null in the low-latency chain):
    // the highs block's (its three places share one), the spectral hole filler's (worker set 0's),
    // the dehummer's and the microphone dehummer's; and the magnitude histories the highs block
    // and the hole filler keep their statistics in (the dehummers keep their own). Owned.
    SpectrumRecord* highsSpectrum = nullptr;
    SpectrumRecord* holeSpectrum = nullptr;
    SpectrumRecord* pnrSpectrum = nullptr;
    SpectrumRecord* micPnrSpectrum = nullptr;
    SpectrumHistory* highsHistory = nullptr;
    SpectrumHistory* holeHistory = nullptr;
    // postDynamicsHistory: channel 0 of the block after the natural dynamics (stage 15).
    OldSamples* postDynamicsHistory = nullptr;
    // Stages 21 and 24: channel 0 after the old multiband compressor, after multiband compressor
    // 1, before and after multiband compressor 2.
    OldSamples* multibandHistory[4] = {};
    // ---- end of the history taps ----
    // What the worker block sets' hole fillers carry from block to block (the shape collection,
    // the reconstruction tops, the drop statistics): the sets take the chain's blocks in turn,
    // and each set's filler carries on where the block before left it (stage 8 and the fillers'
    // wait for stage 9 hand it on in block order). Owned.
    GeneratorCarry* holeCarry = nullptr;
    // The same for the worker sets' bass exciters (the shape collection, over the chain's first
    // blocks rather than those of each set): each exciter waits at stage 26 until the block before
    // has left it, which hands the state on in block order. Owned.
    GeneratorCarry* bassExciterCarry = nullptr;
    // The same for the worker sets' output path clippers: what the intermodulation protection of
    // each of their two channel engines carries from frame to frame (main chain only). A block
    // whose clipper works on it waits until the block before has left its output paths (stage
    // 34; Framework::OutputPathStages), which hands it on in block order. Owned, two entries.
    ImdCarry* clipCarry = nullptr;

private:
    template <class T, class... Args>
    T* Make(Args... args);
    template <class T, class... Args>
    T* MakeForWorker(int w, Args... args);
    static constexpr int kMaxOwned = 160;
    static constexpr int kMaxWorkerOwned = 32;
    Audio* owned_[kMaxOwned] = {};
    int ownedCount_ = 0;
    Audio* workerOwned_[kMaxChainWorkers][kMaxWorkerOwned] = {};
    int workerOwnedCount_[kMaxChainWorkers] = {};

public:
    AffinityEntry* affinityTable = nullptr;
    AudioSubchainSettings* settings = nullptr;
    History* history = nullptr;
    const char* instanceFolder = nullptr;
};
