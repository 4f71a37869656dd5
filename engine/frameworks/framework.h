#pragma once
// One processing framework: feeds blocks of frames to the chain workers and collects output.
//
// The low-latency framework (framework A) runs its chain on up to three worker threads. The
// feeder hands block k to worker slot k mod W; each worker runs the chain over its block stage by
// stage (the stage slots keep every stage in block order) and publishes its output; the collect
// thread gathers the finished blocks in the same rotation and writes them into the output rings,
// so blocks enter the rings in block order. With no worker threads the chain and the collect step
// run inline on the feeder's thread.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "platform/aligned.h"
#include "platform/published_record.h"
#include "platform/semaphore.h"
#include "platform/spsc_ring.h"
#include "platform/thread_registry.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/safety_limiter.h"
#include "engine/frameworks/chain_stages.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/main_chain/output_plan.h"
#include "engine/main_chain/stage_dynamics.h"
#include "engine/main_chain/stage_output_path.h"
#include "engine/main_chain/stage_output_prep.h"
#include "engine/main_chain/stage_enhancers.h"
#include "dsp/common/ring_share_estimate.h"
#include "dsp/selftest/self_test_settings.h"

class Common;
class Mpx;
class Clip;
struct CompositeState;
class History;
struct AnalysisBlock;
struct AudioSubchainSettings;
struct IoSettings;
class RdsSettings;
class Audio;
class ProcessingChain;
class InstanceAudioRoute;
class OldSamples;
class Framework;
class R128;
struct ScratchPool;
struct ChainWindows;
struct SpectralContext;
class DownsampleBlock;
struct CollectServices;
class SelfTest;
class OutputFilter;
class Multiband3;
struct LowLatencyFrames;
template <bool A, bool B>
class Emphasis;

// The framework's AM stage record and FM calibration values, written at each block start.
struct FrameworkStageValues {
    float amGains[3] = {1.0f, 1.0f, 1.0f};
    uint8_t secondaryOutput = 0;
    float subcarrierInjection = 0.0f;
    uint8_t calibrate = 0;
    float tiltRc = 0.0f;
    float tiltLevel = 0.0f;
    uint8_t tiltOn = 0;
};

constexpr int kLowLatencyWorkers = 3;
constexpr int kLowLatencyRingFrames = 3072;
constexpr int kLowLatencyInputStride = 25088;  // floats per channel of the input and output blocks
// The low-latency output's ceiling in sample units (full scale 32,768): -1 dBFS (0.891 of full
// scale). Below full scale with a margin for the conversions after it, and above the normal
// output's 0.75: the factory volume keeps this path as loud as the normal output, and a lower
// ceiling would take the hot programme's peaks, and with them its loudness, down with it.
constexpr float kLowLatencyOutputCeiling = 0.8912509f * 32768.0f;
constexpr int kLowLatencyChannelStride = 4224;  // floats per channel of the working buffers
// The longest processing frame whose channel-1 jobs run on the worker itself, after channel 0:
// at 128 and 256 samples a job is shorter than posting it and waking the job thread (the split
// pass took longer than the whole pass on one thread, bench/low_latency_full_pass_bench.cpp);
// from 512 samples on the split saves more than the hand-offs cost.
constexpr int kLowLatencyInlineJobFrame = 256;
constexpr int kLowLatencyOutputKinds = 4;
constexpr int kLowLatencyContexts = 5;
constexpr int kLowLatencyTimingEntries = 256;

// The frame settings a block is handed with (14 values).
struct LowLatencyFrameSettings {
    int32_t fftOrder = 7;
    int32_t inputFrame = 128;
    int32_t inputOverlap = 0;
    int32_t frame = 128;
    int32_t overlap = 0;
    int32_t frame2 = 128;
    int32_t overlap2 = 0;
    float inputRate = 48000.0f;
    float rate = 48000.0f;
    float rate2 = 48000.0f;
    float rate3 = 48000.0f;
    int32_t oversampling = 1;
    int32_t mode = 4;
    int32_t channels = 2;
};

// How long each pass of a worker took and how long it waited before it (seconds).
struct LowLatencyTiming {
    timespec start{};
    timespec end{};
    float gap = 0.0f;
    float durations[kLowLatencyTimingEntries] = {};
    float gaps[kLowLatencyTimingEntries] = {};
    int32_t index = 0;
};

// One worker slot of the low-latency framework.
struct LowLatencyWorker {
    Framework* framework = nullptr;
    int32_t index = 0;
    pthread_t thread = 0;
    std::atomic<uint8_t> threadStarted{0};
    uint8_t buffersReady = 0;
    const char* threadName = nullptr;
    std::atomic<uint8_t> failed{0};
    FailureRing failures;
    std::atomic<uint8_t> busy{0};
    std::atomic<uint8_t> pending{0};
    std::atomic<uint8_t> running{0};
    int32_t channels = 2;
    LowLatencyFrameSettings frame;    // copy handed with the block
    int32_t sequence = 0;             // sequence number (0..3) of the block handed to this slot
    int32_t blockStart = 0;           // where the block starts in the input rings
    std::atomic<int32_t> publishedSequence{0};
    RingPosition<> inputReadIndex;
    RingPosition<> ringPositions[kLowLatencyOutputKinds];
    float* input = nullptr;           // main input block, planar (channel c at 25088 x c)
    float* input2 = nullptr;          // second input block
    float* buffers = nullptr;         // main channel buffers (channel c at 4224 x c)
    float* buffers2 = nullptr;        // second-input channel buffers
    float* output[kLowLatencyOutputKinds] = {};  // output of kinds 0-3, planar (25088 x c)
    // Processing, spectral, input-rate, scaled processing, scaled spectral.
    ChainContext contexts[kLowLatencyContexts];
    int32_t overlaps[kLowLatencyContexts] = {};
    Semaphore slotFree;
    Semaphore start;
    Semaphore outputReady;
    Semaphore gathered;
    Semaphore blockDone;
    Semaphore outputTaken;
    LowLatencyTiming timing;
    bool gatheredTaken = true;  // this pass has taken its gathered semaphore
    bool affinityApplied = false;
    // Stages 4 to 12: the run switches handed with the block and the block's number (written by
    // the feeder with the block), the worker's own stage state and the current pass's values.
    LowLatencyRunSwitches switches;
    int64_t blockNumber = 0;
    LowLatencyStageState* stageState = nullptr;
    LowLatencyStageRun run;
    LowLatencyFrames* frames = nullptr;  // window sets and frame converters
    // The finished block as the collect loop takes it, written with the output buffers (between
    // the gathered wait and the output-ready post): frame length and overlap of the output of
    // kinds 0-1 (index 0) and kinds 2-3 (index 1), and the weight that the frame windows gave
    // each frame of the output of kinds 2-3.
    int32_t outputFrame[2] = {};
    int32_t outputOverlap[2] = {};
    float* outputWeight = nullptr;
};


// ---- Main framework: records -----------------------------------------------------------------

constexpr int kMainWorkers = 7;
constexpr int kMainRingFrames = 175616;   // 7 x 25,088 frames of two floats
constexpr int kMainPlaneFrames = 25088;   // floats per channel of a plane buffer
constexpr int kMainChannelStride = 4224;  // floats per channel of the work buffers
constexpr int kMainOutputRings = 4;
constexpr int kMainContexts = 5;          // main, block, ring, frame x, block x
constexpr int kMainDownsampleBlocks = 6;   // frame converters per worker
constexpr int kMainArenaBytes = 1052800;   // the worker's arena shared by its frame converters
constexpr int kMainMaxFrame = 4096;       // largest frame at the block rate (FFT order 12)
constexpr int kMainMinOrder = 6;
constexpr int kMainMaxOrder = 12;

// The geometry a block is cut and processed with.
struct BlockParams {
    int32_t fft_order = 12;
    int32_t ring_block = 16384;
    int32_t ring_overlap = 8192;
    int32_t block = 4096;
    int32_t block_overlap = 2048;
    int32_t frame = 4096;
    int32_t frame_overlap = 2048;
    float ring_rate = 176400.0f;
    float oversampled_rate = 176400.0f;
    float block_rate = 44100.0f;
    float frame_rate = 44100.0f;
    int32_t ring_factor = 4;
    int32_t oversample_factor = 4;
    int32_t channels = 2;
};

// Brings every value into what the planes, work buffers and contexts hold: sizes within their
// buffers, overlaps below their frames, orders within the FFT table, positive finite rates.
void sanitize_block_params(BlockParams& p);

// The block parameters the engine writes at any time and the feed reads between blocks. A
// sequence lock keeps the reader from seeing half of a write; the reader never waits.
class PendingBlockParams {
public:
    PendingBlockParams();
    PendingBlockParams& operator=(const BlockParams& p) {
        Store(p);
        return *this;
    }
    operator BlockParams() const { return Load(); }
    void Store(const BlockParams& p);
    BlockParams Load() const;

private:
    static constexpr int kWords = 14;
    std::mutex writer_;
    std::atomic<uint32_t> sequence_{0};
    std::atomic<uint32_t> words_[kWords];
};

// The switches a block of the main chain runs with, copied once when the worker takes the block
// (the engine writes the next block's switches while earlier blocks still run: read live, one
// block could see two values of a switch, half of it bypassed).
class Vudadororeza;
struct ChainRunSwitches {
    uint8_t bypass = 0;
    uint8_t hear_active = 0;  // the chain's hear-and-difference switch
    int32_t hear_point = 99;  // 99: Hear off
    uint8_t input_emphasis = 0;
    int32_t input_emphasis_mode = -1;
    uint8_t noise_print = 0, noise_print_late = 0, pnr_difference = 0;
    uint8_t zivirazid = 0, zivirazid_detail = 0, zivirazid_mode = 0, repeat = 0, audio_option = 0;
    int32_t zivirazid_counter = 0;
    uint8_t dequantizer = 0, dequantizer_detail = 0, job_threads = 0;
    uint8_t dadiruzadud = 0, hole_filler_permission = 0, hole_filler_engine = 0;
    int32_t heavy_processing_limit = 0;
    // Stage 12's recursive filters: the output high-pass (not phase-linear) and the low-latency
    // phase rotator; the FFT rotators of stages 14 and 28 take the rotation taps there.
    uint8_t iir_highpass = 0, rotator_iir = 0, rotator_fft = 0, rotator_late = 0;
    uint8_t fm_hiss = 0, noise_gate = 0;  // stage 11
    // Stage 14's stereo section and its input gain (engine/main_chain/stage_stereo_section.cpp).
    uint8_t band_limit = 0, azimuth = 0, stereo_boost = 0, stereo_image = 0, stereo_delay = 0, stereo_reverb = 0,
            channel_delay = 0;
    float input_gain = 1.0f;
    DynamicsSwitches dyn;  // stages 15 to 18
    OutputPrepSwitches prep;  // stages 26 to 29
    OutputPathSwitches path;  // stages 30 to 34
    // Stages 21 and 24: the old multiband compressor, multiband compressors 1 and 2 and the
    // combine switch (both on and sharing one filter path; engine/main_chain/stage_multiband.cpp).
    uint8_t old_multiband = 0, multiband1 = 0, multiband2 = 0, multiband_combine = 0;
    EnhancerSwitches enh;  // stages 20, 22, 23 and 25
    // Hear gate: a block gated at k runs while Hear is off or the Hear point is at least k.
    bool Passes(int k) const { return !hear_active || hear_point >= k; }
};
struct ChainBlockSwitches;
// Stage 14's part of the block's switches (engine/main_chain/stage_stereo_section.cpp).
void take_stereo_section_switches(ChainRunSwitches& k, const ChainBlockSwitches& b);

// One call of the chain run into a block or an inline step of its own (tests follow the chain
// with them: which blocks ran, in which stage, on which buffer, with which switch).
enum class ChainCallKind : int32_t {
    SelfTest,            // flag, value: its second and third context (index in the worker + 1, 0: none)
    InputEmphasis,       // flag: the mode
    VoiceDetection,
    Capture,             // flag: the block's Difference switch
    Apply,
    Pnr,
    ClipSimple,          // buffer: the reference; flag: single pass
    Zivirazid,           // flag: the mode byte
    Dequantizer,         // flag: the first-repair byte
    DaDiruzadud,         // flag: the difference flag
    DaDiruzadudStopped,  // the running flag was cleared
    HoleFiller,          // flag: the difference flag; value: its detection
    CopyOut,             // buffer: the copy
    AddBack,             // buffer: the copy
    PoolInUse,           // value: buffers held at the end of stage 10
    IirHighpass,         // value: the frequency
    IirRotation,
    RotationTap,         // flag: 0 the ring before the rotation, 1 the ring after it
    DeReverb,            // stage 11; flag: the channel count
    FmHiss,              // buffer: the interleaved pairs handed over; flag: the difference flag
    FmHissDone,          // buffer: the pairs the block left (its replacement, if it made one)
    NoiseGate,           // flag: subtract
    // Stage 14.
    FftRotation,
    BandLimit,           // value: the cut-off
    Azimuth,             // flag: the mode byte
    StereoBoost,
    StereoImage,
    StereoPhase,         // value: the rotation amount
    StereoDelay,
    Reverb,
    ChannelDelay,
    StereoTap,           // flag: 0/1 pre-stereo, 2/3 post-azimuth, 4/5 post-stereo (left/right)
    InputGain,           // value: the gain
    // Stages 15 to 18 (engine/main_chain/stage_dynamics_run.cpp).
    NaturalDynamics,     // value: the side-chain frequency A
    ImmersiveBass,       // flag: the mode; value: the overlap factor g
    PhaseEqualizer,
    AutoEq,              // value: A
    MicPnr,              // buffer: the microphone
    MicDeReverb,
    MicGate,             // flag: subtract (not the gate's Difference switch)
    MicCompressor,
    MicMultiband,
    MicCompressor2,
    MicMix,              // flag: the mixer's mode
    LowLevelBoost,       // buffer: the block; flag: 1 the gains-only run of the second compressor
    PreAgc,              // value: the side-chain frequency B
    PreAgcCompanion,     // the linked companion compressor
    PreAgcSingle,        // the one-band pre-AGC: its main compressor alone; value: the voice value
    Agc,                 // buffer: the AGC's result buffer
    AgcAlternate,        // buffer: the new pairs
    BassSide,            // buffer: S; flag: 0 none made; value: T (g_s follows in a second call)
    BassSideGain,        // value: g_s
    BassAgc,             // buffer: the AGC's pairs
    PostAgc1,
    PostAgc2,
    // Stages 26 to 29 (engine/main_chain/stage_output_prep.cpp).
    BassExciter,         // flag: the difference flag; value: the hole-filler level it was given
    ExciterSwap,         // flag: the difference flag (the channels exchanged)
    ExciterSide,         // buffer: S, which takes what the exciter added
    Bandpass,            // flag: 10 x the filter (1 .. 3) + its high-pass switch; value: the low-pass
    BassClipper,         // flag: the place (1 before the wideband compressor, 0 at the end of stage 28)
    WidebandAgc,         // buffer: the pairs; value: the target level
    Singleband,          // buffer: the pairs
    WidebandCompressor,
    WidebandCompressor2,
    Equalizer,           // the last equalizer placement
    Bs412,               // buffer: the pairs; flag: the option byte
    Protection,          // buffer: its result T; value: the protection value
    CleanupClip,         // buffer: the bass side buffer
    LateRotation,
    FinalEmphasis,       // flag, value: the custom flag and time constant it runs with
    Deesser,             // buffer: the pairs; flag: 1 the smart de-esser; value: the level
    FinalClipper,        // flag: the loudness switch; value: F
    CompletionClip,      // the worker's clipper on the block in neutral mode after the final clipper
    PathSplit,           // two paths; buffer: D; flag: second path + 2 x path-1 emphasis; value: normal-from-D
    PowerStep,           // buffer: the pairs
    // Stages 21 and 24 (engine/main_chain/stage_multiband.cpp); value: the channel count.
    OldMultiband,          // flag: subtract (the block's Difference switch)
    MultibandCompressor1,  // buffer: the combine output (null: none)
    MultibandCompressor2,  // buffer: the combine input (null: none)
    MultibandEmphasis,     // flag: 1 pre-emphasis 1, 2 de-emphasis 1, 3 pre-emphasis 2, 4 de-emphasis 2
    MultibandTap,          // flag: the ring (0 after the old multiband .. 3 after multiband compressor 2)
    // Stages 20, 22, 23 and 25 (engine/main_chain/stage_enhancers.cpp).
    PlacementWait,       // flag: the previous block's placement key; value: this block's
    MainEqualizer,       // flag: the instance (0, 1, 2)
    BassEq,
    VidodevezEded,       // buffer: the block or the bass side buffer; flag: the placement
    VozaZiri,            // buffer: the output O_k; flag: k
    VozaZiriHighpass,    // buffer: the output; flag: 1 the FFT filter, 2 the IIR filter; value: cut-off
    VozaZiriMix,         // buffer: the output added; flag: k
    SubBassEqualizer,    // flag: the reset request
    SubBassCompressor,   // flag: the reset request
    HighsEnhancer,       // flag: the placement
    HighsExciter,        // buffer: the block or the bass side buffer; flag: the placement
    BassBoostLegacy,     // buffer: the interleaved pairs; flag: the placement; value: the clip level
    BassBoost,           // buffer: the block or the bass side buffer; flag: the placement
    // Stages 30 to 34 (engine/main_chain/stage_output_path.cpp); buffer: the path buffer.
    OutputDelay,
    PathBandLimit,       // flag: the path filter flag; value: f_p
    RouteEmphasis,       // flag: the route emphasis (0, 1)
    SpikeEmphasis,       // flag: 0 the pre-emphasis, 1 the de-emphasis; value: the time constant
    PathStereo,          // flag: 0 the multipath, 1 the streaming stereo
    PathGain,            // value: g
    PathClip,            // flag: 0 the left/right pass, 1 the main pass; value: the positive weight
    PathClipSkipped,     // no scratch buffer: flag: the pass that was skipped
    SerialClip,          // the shared clipper; flag: the path; value: the block's hand-out number
    MidSide,             // flag: 0 into sum and difference, 1 back to left/right
    PostClipGain,        // value: the gain
    PostClipFilter,      // flag: the path filter flag; value: the low-pass
    LimiterPreGain,      // value: drive x k
    PathLimiter,         // flag: the run (0, 1); value: the positive ceiling
    LimiterFilter,       // value: the low-pass
    Limiter3,            // value: the positive weight
    HalfGain,
    Tirvane,             // flag: the extra-signal byte; value: the block's hand-out number
    TransmitterLevel,    // flag: 0 the level, 1 the limiter gain; value: the gain
    TransmitterTap,      // flag: the ring (0, 1)
};
struct ChainCall {
    ChainCallKind kind;
    int32_t stage;
    int32_t worker;
    int64_t block;         // hand-out number
    const float* buffer;   // the buffer the call works on
    int32_t flag;
    float value;
};

// One worker slot of the main framework: the thread, its buffers, contexts and hand-over
// semaphores.
struct MainWorker {
    Framework* framework = nullptr;
    int32_t index = 0;
    std::atomic<uint8_t> ended{0};
    pthread_t thread = 0;
    std::atomic<uint8_t> started{0};
    std::atomic<uint8_t> thread_live{0};
    bool named = false;  // the worker thread took its system name (its own thread only)
    const char* context_name = nullptr;
    BlockParams params;  // the copy the block was cut with
    float* work[4] = {};  // work buffers A..D, 2 x 4,224 floats
    float* side = nullptr;  // spectrum side buffer, 2 x 4,224 floats
    float* main_planes = nullptr;
    float* aux_planes = nullptr;
    float* output_planes[kMainOutputRings] = {};
    ScratchPool* pool = nullptr;
    // main_context, block_context, ring_context, frame_context_x, block_context_x.
    ChainContext contexts[kMainContexts];
    ChainWindows* windows = nullptr;
    SpectralContext* spectral[kMainContexts - 1] = {};
    // ---- Frame converters and stage-4 values of the worker --------------------------------------
    // Frame converters: 0 and 1 bring the main and auxiliary planes to the block rate; 4 and 5
    // bring the normal and transmitter outputs back to the ring rate; 2 and 3 serve the
    // oversampled outputs. All share the worker's arena.
    DownsampleBlock* downsample[kMainDownsampleBlocks] = {};
    void* arena = nullptr;       // kMainArenaBytes, zeroed
    uint8_t* fft_work = nullptr;  // FFT work buffer of the global size
    // The voice detector's speech value of the worker's last block (0 while it does not run).
    std::atomic<float> voice_level{0.0f};
    uint8_t channel_order_toggle = 0;
    uint8_t first_repair = 0;  // stage 4 on: no repair block has run in this block yet
    ChainRunSwitches sw;       // the block's switches (taken with the block)
    int32_t run_stage = 0;     // the stage the block last entered
    float* stage4_buffer = nullptr;  // the block's scratch buffer from stage 4 to stage 11
    float hole_filler_level = -1.0f;  // run-local copy of the hole-filler level
    // ---- end of the frame converters and stage-4 values --------------------------------------
    Semaphore worker_free, block_ready, block_done, planes_free, out_ready, context_lock;
    std::atomic<uint8_t> dispatched{0};
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> recreate_thread{0};
    FailureRing failures;
    timespec stamp{};
    float gap = 0.0f;
    float durations[256] = {};
    int32_t timing_index = 0;
    int32_t block_start_of = 0;
    int32_t stage_slot_of = 0;
    int64_t block_serial = 0;   // hand-out number of the worker's block
    int32_t mark_run = 0;
    int32_t restart_mark = 0;
    int32_t collect_positions[kMainOutputRings] = {};
    uint8_t collected_once = 0;  // a block of this worker is in the output rings
    double last_recreate = -1e9;  // monotonic seconds of the last recreation of the thread
    uint8_t slot_freed = 0;    // worker_free was posted for the current block
    uint8_t planes_taken = 0;  // planes_free was taken for the current block
    uint8_t finished_posted = 0;  // stage 99 was published for the current block
    // The chain run's own copy of what the feed handed over: the feed may hand the next block
    // to this worker as soon as the set-up has posted worker_free.
    BlockParams run_params;
    int32_t run_block_start = 0;
    int32_t run_slot = 0;
    int64_t run_serial = 0;
    // What the collect loop needs of the finished block, written by the chain run after it has
    // taken planes_free and read by the collect loop before it posts planes_free again.
    struct DoneBlock {
        int32_t ring_n = 0, ring_overlap = 0;      // ring_context
        int32_t ringx_n = 0, ringx_overlap = 0;    // block_context_x
        int32_t main_n = 0, block_n = 0;
        int32_t block_overlap = 0;  // block_context's overlap and rate (the display delays)
        float block_rate = 0.0f;
        int32_t channels = 2;
        int32_t block_start = 0;  // finished_block_start
        int32_t slot = 0;         // slot_at_end
        uint8_t tilt = 0;         // tilt_request
    } done;
    // Output planning of the block (stage 12) and the output marks of stage 34.
    float* out_scratch = nullptr;  // interleaved scratch of the output paths, one claim per block
    int32_t path_count = 1;
    int32_t selection = 3;
    uint8_t late_copy = 0;
    uint8_t separate_path = 0;
    float output_lowpass = 100000.0f;
    uint8_t normal_from_d = 0;
    uint8_t transmitter_from_c = 0;
    // The block's extra-signal request, taken at stage 12 (read by stage 35's multiplex).
    uint8_t extra_request = 0;
    OutputPlan plan;  // the whole output plan of stage 12
    // The recursive output high-pass's frequency in this block (0.0: it did not run).
    float iir_highpass_frequency = 0.0f;
    // Stage 15: the overlap factor and the side-chain frequencies. Stage 18: the bass side
    // buffer S (null when the bass side path is off; held until the end of the block) and its
    // expected gain g_s.
    SideChainFrequencies side_chain;
    float* bass_side = nullptr;
    float bass_side_gain = 1.0f;
    // Stages 27 to 29: the band-pass deferred to stage 28, the block's emphasis set-up (written
    // into the worker's own emphasis blocks), the second-path byte, the path-1 emphasis mark and
    // the limiter gain of stage 34.
    uint8_t bandpass_pending = 0;
    EmphasisSetup emphasis;
    uint8_t second_path = 0;
    uint8_t path1_emphasis = 0;
    float limiter_gain = 1.0f;
    // Stage 21: the block's combine flag (multiband compressors 1 and 2 share one filter path).
    uint8_t multiband_combine = 0;
};

class Framework : public AlignedNew<Framework> {
public:
    Framework();
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    // Stops the framework's threads; safe to call more than once.
    void Stop();
    // Makes the self-test object with its buffer (once; the framework owns it) and publishes it.
    // For a non-real-time thread (the request of a self-test). False when memory is short.
    bool CreateSelfTest();
    // Switches the self-test's sending and checking (a non-real-time thread): the first switch-on
    // makes the object; when it cannot be made both stay off (the message printed). False then.
    bool SetSelfTestSwitches(bool send, bool check);
    bool Running() const { return running; }

    float outputGain = 1.0f;  // first field: read by the per-block entry
    bool running = false;
    void* hostContext = nullptr;
    Common* engine = nullptr;
    IoSettings* ioSettings = nullptr;
    Mpx* mpx = nullptr;
    RdsSettings* rdsSettings = nullptr;
    AudioSubchainSettings* settings = nullptr;
    // The engine's order with the settings passes: every block opens and closes its reads on it.
    SettingsHandOver* settingsHandOver = nullptr;
    History* history = nullptr;
    AnalysisBlock* analysis = nullptr;
    void* timing = nullptr;
    // Blocks the engine hands over (owned by the engine).
    Audio* calibrate = nullptr;
    Audio* emphasis[2] = {nullptr, nullptr};

    // ---- What the engine's block-start hand-off writes and its per-sample entry reads ---------
    // Load figures of the main workers (busy and total nanoseconds per block).
    WorkerTimingRing worker_timing[kMainWorkers];
    R128* loudness = nullptr;            // the collect loop's loudness meter
    float inputRate = 0.0f;
    int32_t rateMultiplier = 1;
    uint8_t outputEnable = 0;
    uint8_t auxCarrier = 0;
    uint8_t routeDescriptors[2][17] = {};
    float engineValues[8] = {};
    FrameworkStageValues stage;
    float outputMix = 1.0f;
    int32_t processingMode = 2;
    // ---- end of the block-start values ---------------------------------------------------------

    // ---- Low-latency framework --------------------------------------------------------------

    // Sets the chain and the number of worker threads (0..3; 0 = inline) and starts the collect
    // thread. The worker threads start when their slot first receives a block. With the frame
    // geometry the blocks will come in, the start prepares the blocks for it (PrepareLowLatency).
    void StartLowLatency(ProcessingChain* chain, int threads, const LowLatencyFrameSettings* geometry = nullptr);
    // Builds ahead of the first pass of a frame geometry what the blocks that the run's switches
    // (lowLatencySwitches) turn on would build on their first call for it (the multiband blocks'
    // band tables and band analysis, the reverb's room response for the rate, the contexts'
    // windows) and maps the pages of their state for writing, so that the pass takes neither the
    // work nor the page faults. A block switched on later builds on its first call, as before. The blocks it builds are shared by the
    // workers: it first waits for the passes in flight to end. Called by the thread that feeds the
    // blocks (the feeder calls it itself for a block whose geometry was not prepared).
    void PrepareLowLatency(const LowLatencyFrameSettings& geometry);
    // How many prepares ran since construction.
    int64_t PreparesLowLatency() const { return prepares_; }
    // Stops workers and the collect thread: stop flag, every wait posted, bounded joins.
    void StopLowLatency();
    bool StoppingLowLatency() const { return stop_.load(std::memory_order_acquire) != 0; }

    // Allocates the buffers of the current worker slot.
    void StartWorkerLowLatency(int w);
    // Hands one block (planar: frame.inputFrame samples of channel c from input + stride x c, so
    // the caller's buffers hold that many per channel) with its frame settings to the current slot and waits until the next slot's previous block is in the
    // output rings. Returns the output read index (kind-3 ring) for the frames that follow, or -1
    // when the framework stops.
    int FeedBlockLowLatency(const float* input, const float* input2, int stride, const LowLatencyFrameSettings& frame);

    // The chain run of worker w (a worker thread stays inside until the framework stops).
    void RunChainLowLatency(int w, bool threaded);
    // The collect loop: gathers finished blocks in block order into the output rings.
    void CollectLowLatency(bool threaded);
    static void* WorkerThreadLowLatency(void* worker);
    static void* CollectThreadLowLatency(void* framework);

    // Pending-sample counter and block-collect lock of the sound-card side.
    void AddPendingSamplesLowLatency(int n, bool restart);
    void SubPendingSamplesLowLatency(int n);
    void SubPartialBlockLowLatency(int n);
    int PendingSamplesLowLatency() const { return pending_.load(std::memory_order_acquire); }
    bool LockBlockCollectLowLatency(int& count);
    void ReleaseBlockCollectLowLatency();

    // Output rings (interleaved stereo, kinds 0-3) and where the next frame goes in each.
    const float* RingLowLatency(int kind) const { return rings_[kind]; }
    int RingWritePositionLowLatency(int kind) const { return ringWrite_[kind]; }
    LowLatencyWorker& WorkerLowLatency(int w) { return workers_[w]; }
    int ThreadsLowLatency() const { return threadCount_; }
    int64_t CollectedBlocksLowLatency() const { return collected_.load(std::memory_order_acquire); }
    int32_t WorkerFailuresLowLatency(int w) const { return workers_[w].failures.count; }
    // Passes of the workers since the start, and those of them that took longer than the input
    // hops their worker had for them (one hop per worker thread).
    int64_t PassesLowLatency() const { return passesLowLatency_.load(std::memory_order_relaxed); }
    int64_t LatePassesLowLatency() const { return latePassesLowLatency_.load(std::memory_order_relaxed); }

    // Output switches of the chain (kinds 0 and 1 are gathered only when one is set).
    uint8_t outputSwitches[2] = {0, 0};
    uint8_t alternateOutput = 0;
    // Device output of the collect loop.
    uint8_t deviceOutput = 0;
    int32_t outputMode = 2;
    uint8_t crossfade = 0;
    float ioFade = 1.0f;
    float ioFadeStep = 0.001f;
    int32_t deviceChannel = 0;
    InstanceAudioRoute* route = nullptr;
    // The low-latency output's own volume per channel (the route's level; this output has no
    // clipper, so the volume is what keeps its headroom). Written by the engine, read per block.
    std::atomic<float> routeGains[2] = {1.0f, 1.0f};
    std::atomic<float> levelValue{1.0f};
    // Called on the worker's thread right after each stage of a pass has been entered (tests use
    // it to follow the stage order and to make a pass fail). Set before the framework starts.
    using StageProbe = void (*)(void* context, int worker, int stage);
    StageProbe stageProbe = nullptr;
    // Called on the worker's thread right after it publishes a stage it does not wait for (1 at
    // the start of a pass, 26, and 99 when the block is finished), with the probe's context.
    StageProbe postProbe = nullptr;
    void* stageProbeContext = nullptr;
    std::atomic<uint8_t> lockFailed{0};
    // Chain A's run switches: written by the engine's restart on the feeding thread and handed
    // to each worker with its block. The call table the stages reach their blocks through (tests
    // put a spy there; set before the framework starts).
    LowLatencyRunSwitches lowLatencySwitches;
    LowLatencyCallTable lowLatencyCalls;

    // ---- Main framework -------------------------------------------------------------------------
    // Cuts the fed frames into overlapping blocks, hands them in turn to up to seven workers that
    // run the chain, collects the finished blocks into four output rings and plays ring 3 back
    // one frame per frame fed (engine/frameworks/framework_main.cpp, main_chain_run.cpp, framework_collect.cpp).

    // Stores the frame (pending_params.channels values; aux_frame as many) and, when a block is
    // due, hands it to the next worker; frame then holds the output frame by output_mode.
    void FeedSample(float* frame, const float* aux_frame);
    // Allocates worker w's buffers and contexts and starts its thread.
    void StartWorker(int w);
    // The chain run of worker w (threaded: the whole life of its thread).
    void RunChain(int w, bool threaded);
    // The collect loop (threaded: until stop; otherwise one cycle).
    void Collect(bool threaded);
    static void* WorkerThread(void* record);
    static void* CollectThread(void* framework);

    // Block-collect lock and pending-sample counter.
    bool LockBlockCollect(int32_t* count);
    void ReleaseBlockCollect();
    void AddPendingSamples(int32_t n, bool restart);
    void SubPendingSamples(int32_t n);
    int32_t SubPartialBlock();
    int32_t PendingSamples() const { return pending.load(std::memory_order_acquire); }

    std::atomic<ProcessingChain*> chain{nullptr};
    PendingBlockParams pending_params;
    BlockParams current_params;
    std::atomic<int32_t> worker_count{1};
    std::atomic<int32_t> output_mode{2};   // 1 silence, 2 processed, other: input unchanged
    std::atomic<float> output_gain{0.0f};
    std::atomic<float> second_gain{1.0f};
    std::atomic<float> head_level{1.0f};   // 1.0, or 0.99 while block and frame sizes differ
    std::atomic<int32_t> last_finished{0};
    // Set by the chain run at the end of worker w's block; the engine's audio entry looks at
    // block_finished[last_finished], clears it and does its once-per-block work.
    std::atomic<uint8_t> block_finished[kMainWorkers] = {};
    std::atomic<uint8_t> stop{0};
    std::atomic<uint8_t> stopping{0};
    std::atomic<uint8_t> exit_flags[8];
    std::atomic<uint8_t> lock_failed{0};
    std::atomic<int32_t> pending{0};
    std::atomic<int64_t> blocks_fed{0};
    std::atomic<int64_t> blocks_collected{0};
    std::atomic<int64_t> collect_ns_total{0};  // time spent collecting blocks (monotonic clock)
    // Transmitter outputs (rings 0 and 1 are filled only when one is set).
    std::atomic<uint8_t> fm_switch{0};
    std::atomic<uint8_t> am_switch{0};
    std::atomic<uint8_t> transmitter_output{0};
    // The normal output's signal selection: 0 silence, 1 nothing, 2 unprocessed input, 3 normal,
    // 4 FM pre-emphasized, 5 FM de-emphasized, 6 streaming.
    std::atomic<int32_t> normal_selection{3};
    std::atomic<uint8_t> bypass{0};
    std::atomic<uint8_t> deemphasis_switch{0};
    // ---- Input cleaning of stage 4 (written by the engine between blocks) ---------------------
    // The noise-print reduction runs in stage 4 while noise_print is set and noise_print_late is
    // clear; pnr_difference is its Difference switch. hear_point is the Hear listening point
    // (99 = off); Hear is active while the chain's hear-and-difference switch is set.
    std::atomic<uint8_t> noise_print{0};
    std::atomic<uint8_t> noise_print_late{0};
    std::atomic<uint8_t> pnr_difference{0};
    std::atomic<int32_t> hear_point{99};
    // The first zivirazid: its switch, detail and mode bytes, the repeat flag (set while the
    // engine repeats blocks), the counter it is given, and the option byte of its Audio base.
    std::atomic<uint8_t> zivirazid{0};
    std::atomic<uint8_t> zivirazid_detail{0};
    std::atomic<uint8_t> zivirazid_mode{0};
    std::atomic<uint8_t> repeat{0};
    std::atomic<int32_t> zivirazid_counter{0};
    std::atomic<uint8_t> audio_option{0};
    // The input emphasis runs while its switch is set and its mode is at least 0.
    std::atomic<uint8_t> input_emphasis{0};
    std::atomic<int32_t> input_emphasis_mode{-1};
    // ---- end of the stage-4 values ---------------------------------------------------------------
    // History rings the collect loop appends to, one per channel (null: not kept); the engine
    // points them at its own rings. Output: what the feed plays; transmitter: ring 2; channel:
    // the per-channel input-side histories, fed from the output while ring 0 is not written.
    OldSamples* output_history[2] = {nullptr, nullptr};
    OldSamples* transmitter_history[2] = {nullptr, nullptr};
    OldSamples* channel_history[2] = {nullptr, nullptr};

    MainWorker& MainWorkerAt(int w) { return main_[w]; }
    const float* OutputRing(int k) const { return output_ring_[k]; }
    // Frames the last collected block added to ring k (for a collect probe: the worker's own
    // record of the block is its again once the collect loop has handed the planes back).
    int RingNewFrames(int k) const { return ring_new_frames_[k]; }
    const float* InputRing() const { return input_ring_; }
    int32_t RingWrite(int k) const { return ring_write_[k]; }
    int32_t WriteIndex() const { return write_index_; }
    int32_t FramesSinceBlock() const { return frames_since_block_.load(std::memory_order_relaxed); }
    int32_t CycleWorkers() const { return cycle_workers_.load(std::memory_order_relaxed); }
    bool MainConstructed() const { return main_constructed_; }

    // Called on the worker's thread right after each stage of a block has been entered, with the
    // block's hand-out number (tests follow the stage order with it; a throw fails the block).
    using MainStageProbe = void (*)(void* context, int worker, int stage, int64_t block);
    MainStageProbe mainStageProbe = nullptr;
    void* mainStageProbeContext = nullptr;
    // Called on the worker's thread with every call of the chain run into a block or inline step
    // of the stages that report them (tests). Set before the framework starts.
    using ChainCallProbe = void (*)(void* context, const ChainCall& call);
    ChainCallProbe chainCallProbe = nullptr;
    void* chainCallProbeContext = nullptr;
    // Called on the collecting thread once per block after its rings are written (tests).
    using CollectProbe = void (*)(void* context, int worker, int slot);
    CollectProbe collectProbe = nullptr;
    void* collectProbeContext = nullptr;
    // Back-off before a failed worker's thread is created again when it was already recreated
    // within the last second (milliseconds).
    int32_t recreate_backoff_ms = 20;

    // ---- Collect-loop services (engine/frameworks/collect_services.h) -------------------------------------
    // The meters, histories, route writes and level watches the collect loop serves after each
    // block, with the settings the engine copies in from its switches and its I/O record. Made
    // with the framework (a few megabytes: kept out of its own record).
    struct CollectServicesOwner {
        CollectServicesOwner();
        ~CollectServicesOwner();
        CollectServicesOwner(const CollectServicesOwner&) = delete;
        CollectServicesOwner& operator=(const CollectServicesOwner&) = delete;
        CollectServices* services;
    };
    CollectServicesOwner collect_services;
    CollectServices& Services() { return *collect_services.services; }
    // The engine's tilt-filter switch (the transmitter output's tilt correction in the collect
    // loop, with the histories before and after it).
    std::atomic<uint8_t> tilt_switch{0};
    // Self-test: while self_test is set and its settings' send is on, the collect loop writes the
    // test signal (SelfTest::GenerateBlock) into the output rings in place of the processed
    // blocks; while check is on, the workers hand every block's raw input to SelfTest::Process
    // (stages 2 and 3). The object is made by CreateSelfTest, on a thread that may allocate,
    // before either is switched on; a worker that finds none skips the measurement. The settings'
    // root is the instance folder: reports are written only inside it.
    std::atomic<SelfTest*> self_test{nullptr};
    SelfTestSettings self_test_settings;
    // Called on the collecting thread with every route write (tests follow the writes with it):
    // slot, channels, the planes (25,088 floats apart), new frames, frames with the provisional
    // tail, the gain pair and the offset.
    using RouteWriteProbe = void (*)(void* context, int slot, int channels, const float* planes, int frames,
                                     int total, const float* gains, int offset);
    RouteWriteProbe routeWriteProbe = nullptr;
    void* routeWriteProbeContext = nullptr;
    // The composite codec's delay in samples at the block rate while the chain runs it (0
    // otherwise); the history displays lag by it.
    std::atomic<float> codec_delay{0.0f};
    // ---- end of the collect-loop services ------------------------------------------------------

    // The FM multiplex's switches and synthesis state (engine/multiplex/chain_composite.h).
    CompositeState& Composite() { return *composite_; }

private:
    // Main framework internals.
    void ConstructMain();
    void DestroyMain();
    void StartWorkerThread(int w);
    void WorkerThreadBody(MainWorker& worker);
    void HandOutBlock();
    bool SetupBlock(int w, bool threaded);  // false: a stage wait was ended by the stop
    bool RunStages(int w);  // false: a stage wait was ended by the stop
    void PlanOutputs(MainWorker& wk);
    void RecursiveFilters(MainWorker& wk);  // stage 12: output high-pass, rotator and its taps
    void TapBlock(MainWorker& wk, OldSamples* ring);  // channel 0 of the block into a history ring
    void TapBlock(MainWorker& wk, OldSamples* ring, ChainCallKind kind, int32_t flag);  // reported as kind
    void FinishBlock(MainWorker& wk);
    void EndBlock(int w, bool threaded);
    bool Stage(int w, int v);  // false: the wait was ended by the stop; the stage did not run
    void CleanInput(int w);
    bool SelfTestStages(int w);  // stages 2 and 3; false: the stage wait was ended by the stop
    void EarlyNoiseReduction(int w);  // stage 4, inside CleanInput
    void NoiseReductionLimited(MainWorker& wk);  // the noise-print reduction limited by its input
    bool RepairStages(int w);  // stages 5 to 10; false: a stage wait was ended by the stop
    // Stage 11 (engine/main_chain/stage_input_gate.cpp); gives back the block's buffer of stage 4 whatever
    // ran; false: the stage wait was ended by the stop.
    bool InputGateStage(int w);
    bool DynamicsStages(int w);  // stages 15 to 17; false: a stage wait was ended by the stop
    bool AgcStage(int w);        // stage 18 (its wait included); false: ended by the stop
    void MicrophoneChain(MainWorker& wk);  // stage 17's blocks on work buffer B and the mix
    void ReleaseBassSide(MainWorker& wk);  // gives S back (idempotent)
    // Stages 26 to 29 with the hand-over of stage 30 (engine/main_chain/stage_output_prep.cpp); false: a
    // stage wait was ended by the stop.
    bool ClosingStages(int w);
    bool ExciterStage(MainWorker& wk);
    bool BandpassStage(int w);
    bool WidebandStage(int w);
    bool FinalStage(int w);
    void RunBandpass(MainWorker& wk, OutputFilter* f, const BandpassRecord& r, int index, bool side);
    void BassClipperAt(MainWorker& wk, int32_t place);
    void CompletionClip(MainWorker& wk, Clip* clip, Mpx* mpx);
    template <class F>
    void Interleaved(MainWorker& wk, float* pairs, F call);
    // Stages 30 to 34 (engine/main_chain/stage_output_path.cpp); false: a stage wait was ended by the stop.
    bool OutputPathStages(int w);
    bool OutputPath(MainWorker& wk, int p, bool& serial);
    float* ClipScratch(MainWorker& wk, float* path, int pass);
    void PublishOutputBlocks(MainWorker& wk, bool serial);
    void NormalOutputStage(MainWorker& wk);
    // Stages 20, 22, 23 and 25 (engine/main_chain/stage_enhancers.cpp), each with its wait; false: ended by
    // the stop. The placement group of p, the Voza Ziri and Sub Bass Boost procedure at p (true
    // when its gate, bypass and frame-size conditions held) and a Vidodevez Eded pair.
    bool EnhancerStage(int w, int stage);
    void PlacementGroup(MainWorker& wk, int p);
    bool VozaZiriSubBass(MainWorker& wk, int p);
    void VidodevezEdedPair(MainWorker& wk, Vudadororeza* a, Vudadororeza* b, int place);
    // A Vudadororeza pair in a Difference bracket: a (mode 2) on the block, b (mode 1) on the bass
    // side buffer when there is one; reference: both take the chain's input gain first.
    void VudadororezaPair(MainWorker& wk, Vudadororeza* a, Vudadororeza* b, uint8_t difference, ChainCallKind kind,
                          int flag, bool reference);
    void TakeSwitches(MainWorker& wk);
    bool StereoSectionStage(int w);  // stage 14 (engine/main_chain/stage_stereo_section.cpp)
    // Stages 21 and 24 with their waits (engine/main_chain/stage_multiband.cpp); false: ended by the stop.
    bool MultibandStage21(int w);
    bool MultibandStage24(int w);
    void RunMultiband3(MainWorker& wk, Multiband3* m, float* combineIn, float* combineOut, ChainCallKind kind);
    // Emphasis apply of one block of a multiband compressor's pair (which: 1 .. 4 as reported).
    void MultibandEmphasis(MainWorker& wk, Emphasis<false, false>* e, float timeUs, float upto, int which);
    void MultibandTap(MainWorker& wk, OldSamples* ring, int which);
    void Report(MainWorker& wk, ChainCallKind kind, const float* buffer, int32_t flag = 0, float value = 0.0f);
    // The worker's Difference bracket around a block (nothing without one), each step reported:
    // StoreDifference keeps the buffer before the block (with the block's Difference switch on),
    // ApplyDifference adds back x times what the block took away.
    void StoreDifference(MainWorker& wk, float* buffer, uint8_t on);
    void ApplyDifference(MainWorker& wk, float* buffer, float x = 1.0f);
    void CopyOut(MainWorker& wk, float* copy);
    void AddBack(MainWorker& wk, const float* copy);
    void CollectBlock(int j, bool threaded);
    void OutputServices(MainWorker& wk, const MainWorker::DoneBlock& d, bool ring0Written, bool powerRan);
    // Collect-loop services (engine/frameworks/framework_collect.cpp).
    void LevelWatches(const MainWorker::DoneBlock& d);
    void RingZeroServices(MainWorker& wk, const MainWorker::DoneBlock& d, bool& powerRan);
    void WriteRoute(int slot, const float* planes, int channels, int frames, int total, const float* gains, int offset);
    int CopyTail(const float* ring, int start, int count, const ChainContext* ctx, int hop, float gain,
                 int channels, float* left, float* right);
    void FailBlock(MainWorker& wk, bool threaded);

    MainWorker main_[kMainWorkers];
    float* input_ring_ = nullptr;
    float* aux_ring_ = nullptr;
    float* output_ring_[kMainOutputRings] = {};
    float* staging_ = nullptr;
    float* metering_planes_ = nullptr;
    std::atomic<int32_t> cycle_workers_{1};
    std::atomic<int32_t> cycle_workers_run_{1};
    int32_t cycle_workers_collect_ = 1;
    bool chainArmed_ = false;  // the chain's stages were armed for this framework (feeder only)
    int32_t next_worker_ = 0;
    int32_t next_worker_copy_ = 0;
    int32_t write_index_ = 0;
    int32_t block_start_ = 0;
    std::atomic<int32_t> frames_since_block_{0};
    int32_t output_positions_[kMainOutputRings] = {};
    int32_t stage_slot_counter_ = 0;
    std::atomic<uint8_t> restart_{0};
    bool play_silence_ = false;  // the positions taken over belong to no collected block yet
    std::atomic<int32_t> partial_taken_{0};
    int32_t ring_write_[kMainOutputRings] = {};
    const ChainContext* ring_context_of_[kMainOutputRings] = {};
    int32_t ring_new_frames_[kMainOutputRings] = {};
    std::recursive_mutex collect_lock_;
    Semaphore released_event_;
    Semaphore locked_event_;
    pthread_t collect_thread_ = 0;
    bool main_constructed_ = false;
    bool collect_affinity_applied_ = false;
    // The low-latency collect thread's own (the two collect threads run side by side).
    bool low_latency_collect_affinity_applied_ = false;
    bool main_stopped_ = false;
    std::mutex stop_mutex_;
    SelfTest* self_test_owned_ = nullptr;
    CompositeState* composite_ = nullptr;  // owned

    void RunPassLowLatency(int w, bool threaded);
    void SetupPassLowLatency(int w, bool threaded);
    // Writes worker w's contexts for the geometry (and their windows); true when an FFT order
    // changes. The caller holds the worker's output-taken semaphore or knows the collect loop is
    // not reading them.
    static bool OrdersChangeLowLatency(const LowLatencyWorker& wk, const LowLatencyFrameSettings& f);
    static void WriteContextsLowLatency(LowLatencyWorker& wk, const LowLatencyFrameSettings& f);
    // Waits until no slot has a block in flight (false: the framework stops).
    bool WaitPassesEndedLowLatency();
    void BeginStagesLowLatency(int w);
    bool StagesLowLatency(int w);  // false: a stage wait was ended by the stop
    void PostStageLowLatency(int w, int stage);  // posts a stage not waited for (and probes it)
    bool EndPassLowLatency(int w, bool threaded);
    void GatherLowLatency(int j, bool threaded);
    void StartWorkerThreadLowLatency(int w);
    void WorkerThreadBody(LowLatencyWorker& worker);

    ProcessingChain* chain_ = nullptr;
    LowLatencyWorker workers_[kLowLatencyWorkers];
    std::atomic<int32_t> threadCount_{0};
    std::atomic<int64_t> passesLowLatency_{0};
    std::atomic<int64_t> latePassesLowLatency_{0};
    std::atomic<int32_t> rotation_{1};     // slots in the feeder's rotation (copied by worker 0)
    std::atomic<int32_t> collectRotation_{1};
    std::atomic<uint8_t> stop_{0};
    std::atomic<uint8_t> collectEnded_{1};
    pthread_t collectThread_ = 0;
    bool collectAffinity_ = false;
    float* rings_[kLowLatencyOutputKinds] = {};
    int32_t ringWrite_[kLowLatencyOutputKinds] = {};
    int32_t lastHop_[kLowLatencyOutputKinds] = {};
    // Per ring: the summed frame weights of what was overlap-added there, and how many frames
    // from the write position on hold a partial sum that the next block adds onto (the frames
    // beyond are stale and are overwritten).
    float* weights_[kLowLatencyOutputKinds] = {};
    int32_t partialAhead_[kLowLatencyOutputKinds] = {};
    float* mainInputRing_ = nullptr;
    float* deviceBuffer_ = nullptr;
    SafetyLimiter safetyLimiter_;  // the low-latency output's ceiling (collect thread only)
    std::atomic<int32_t> pending_{0};
    std::mutex collectLock_;
    Semaphore lockTaken_;
    Semaphore lockReleased_;
    int32_t currentSlot_ = 0;
    int32_t sequence_ = 0;
    int64_t blocksFed_ = 0;
    // The geometry the blocks were last prepared for (valid once prepared since the start).
    LowLatencyFrameSettings prepared_;
    bool preparedValid_ = false;
    int64_t prepares_ = 0;
    std::atomic<int64_t> collected_{0};
    bool lowLatencyStarted_ = false;
};
