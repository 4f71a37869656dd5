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
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "engine/aligned.h"
#include "engine/chain_context.h"
#include "engine/chain_stages.h"
#include "dsp/common/ring_share_estimate.h"

class Common;
class Mpx;
class History;
struct AnalysisBlock;
struct AudioSubchainSettings;
struct IoSettings;
class RdsSettings;
class Audio;
class ProcessingChain;
class InstanceAudioRoute;
class Framework;
class R128;

// ---- Main framework: what the engine's per-sample entry writes and reads (engineentry) -------
constexpr int kMainWorkers = 7;

// The block plan the engine hands to the main framework (14 values).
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
// ---- end of the per-sample entry's block --------------------------------------------------

constexpr int kLowLatencyWorkers = 3;
constexpr int kLowLatencyRingFrames = 3072;
constexpr int kLowLatencyInputStride = 25088;  // floats per channel of the input and output blocks
constexpr int kLowLatencyChannelStride = 4224;  // floats per channel of the working buffers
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
    std::atomic<int32_t> inputReadIndex{0};
    std::atomic<int32_t> ringPositions[kLowLatencyOutputKinds];
    float* input = nullptr;           // main input block, planar (channel c at 25088 x c)
    float* input2 = nullptr;          // second input block
    float* buffers = nullptr;         // main channel buffers (channel c at 4224 x c)
    float* buffers2 = nullptr;        // second-input channel buffers
    float* output[kLowLatencyOutputKinds] = {};  // output of kinds 0-3, planar (25088 x c)
    // Processing, spectral, input-rate, scaled processing, scaled spectral.
    ChainContext contexts[kLowLatencyContexts];
    int32_t overlaps[kLowLatencyContexts] = {};
    sem_t slotFree;
    sem_t start;
    sem_t outputReady;
    sem_t gathered;
    sem_t blockDone;
    sem_t outputTaken;
    LowLatencyTiming timing;
    bool gatheredTaken = true;  // this pass has taken its gathered semaphore
    bool affinityApplied = false;
};

class Framework : public AlignedNew<Framework> {
public:
    Framework();
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    // Stops the framework's threads; safe to call more than once.
    void Stop();
    bool Running() const { return running; }

    float outputGain = 1.0f;  // first field: read by the per-block entry
    bool running = false;
    void* hostContext = nullptr;
    Common* engine = nullptr;
    IoSettings* ioSettings = nullptr;
    Mpx* mpx = nullptr;
    RdsSettings* rdsSettings = nullptr;
    AudioSubchainSettings* settings = nullptr;
    History* history = nullptr;
    AnalysisBlock* analysis = nullptr;
    void* timing = nullptr;
    // Blocks the engine hands over (owned by the engine).
    Audio* calibrate = nullptr;
    Audio* emphasis[2] = {nullptr, nullptr};

    // ---- Main framework as the engine's per-sample entry drives it (engineentry) -------------
    // Stores one frame (pending_params.channels values of frame and of aux_frame) and, by
    // output_mode, leaves the output frame in frame; sets block_finished[last_finished] when a
    // worker finished a block.
    void FeedSample(float* frame, float* aux_frame);
    int32_t worker_count = 1;
    BlockParams pending_params;
    BlockParams current_params;
    int32_t frames_since_block = 0;
    int32_t output_mode = 2;
    std::atomic<uint8_t> block_finished[kMainWorkers] = {};
    std::atomic<int32_t> last_finished{0};
    WorkerTimingRing worker_timing[kMainWorkers];
    ProcessingChain* chain = nullptr;
    R128* loudness = nullptr;            // the collect loop's loudness meter
    Audio* fmOutputTilt = nullptr;       // the FM output's tilt filter
    uint8_t fmOutputTiltOn = 0;
    float inputRate = 0.0f;
    int32_t rateMultiplier = 1;
    uint8_t outputEnable = 0;
    uint8_t auxCarrier = 0;
    uint8_t routeDescriptors[2][17] = {};
    float engineValues[8] = {};
    FrameworkStageValues stage;
    float outputMix = 1.0f;
    int32_t processingMode = 2;
    // ---- end of the per-sample entry's block ------------------------------------------------

    // ---- Low-latency framework --------------------------------------------------------------

    // Sets the chain and the number of worker threads (0..3; 0 = inline) and starts the collect
    // thread. The worker threads start when their slot first receives a block.
    void StartLowLatency(ProcessingChain* chain, int threads);
    // Stops workers and the collect thread: stop flag, every wait posted, bounded joins.
    void StopLowLatency();
    bool StoppingLowLatency() const { return stop_.load(std::memory_order_acquire) != 0; }

    // Allocates the buffers of the current worker slot.
    void StartWorkerLowLatency(int w);
    // Hands one block (planar, channel c at `stride` x c, `frames` frames) with its frame
    // settings to the current slot and waits until the next slot's previous block is in the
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
    std::atomic<float> levelValue{1.0f};
    // Called on the worker's thread right after each stage of a pass has been entered (tests use
    // it to follow the stage order and to make a pass fail). Set before the framework starts.
    using StageProbe = void (*)(void* context, int worker, int stage);
    StageProbe stageProbe = nullptr;
    void* stageProbeContext = nullptr;
    std::atomic<uint8_t> lockFailed{0};

private:
    void RunPassLowLatency(int w, bool threaded);
    void SetupPassLowLatency(int w, bool threaded);
    void StagesLowLatency(int w);
    bool EndPassLowLatency(int w, bool threaded);
    void GatherLowLatency(int j, bool threaded);
    void StartWorkerThreadLowLatency(int w);
    void WorkerThreadBody(LowLatencyWorker& worker);

    ProcessingChain* chain_ = nullptr;
    LowLatencyWorker workers_[kLowLatencyWorkers];
    std::atomic<int32_t> threadCount_{0};
    std::atomic<int32_t> rotation_{1};     // slots in the feeder's rotation (copied by worker 0)
    std::atomic<int32_t> collectRotation_{1};
    std::atomic<uint8_t> stop_{0};
    std::atomic<uint8_t> collectEnded_{1};
    pthread_t collectThread_ = 0;
    bool collectAffinity_ = false;
    float* rings_[kLowLatencyOutputKinds] = {};
    int32_t ringWrite_[kLowLatencyOutputKinds] = {};
    int32_t lastHop_[kLowLatencyOutputKinds] = {};
    float* mainInputRing_ = nullptr;
    float* deviceBuffer_ = nullptr;
    std::atomic<int32_t> pending_{0};
    std::mutex collectLock_;
    sem_t lockTaken_;
    sem_t lockReleased_;
    int32_t currentSlot_ = 0;
    int32_t sequence_ = 0;
    std::atomic<int64_t> collected_{0};
    bool lowLatencyStarted_ = false;
};
