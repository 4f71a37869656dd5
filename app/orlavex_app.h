#pragma once
// The application object as the sound I/O sees it: the instance's input queue and its
// processing worker, the per-block entry, the output-collection locks of the two processing
// frameworks and their pending-sample counters, and the engine values the route reads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/kz_thread.h"

class InstanceAudioRoute;
struct EngineAudioIo;

constexpr int kInputQueueEntries = 262144;

class Orlavex {
public:
    explicit Orlavex(EngineAudioIo* engine);
    virtual ~Orlavex();
    Orlavex(const Orlavex&) = delete;
    Orlavex& operator=(const Orlavex&) = delete;

    std::atomic<InstanceAudioRoute*> route{nullptr};
    std::atomic<bool> quit{false};
    EngineAudioIo* Engine() { return engine_; }

    // Starts the processing worker (and the other services of the application).
    virtual void Start(int startFlag, void* startData);
    // Stops the worker and sets the quit flag.
    void StopWorker();
    // Processes one block (the per-block entry of the application).
    virtual void Modify_samples(int instance, const float* input, const float* input2, int frames, int bits,
                                int channels, int rate, void* extra, int a, int b);
    // Copies frames into the input queue for the worker; waits up to 500 ms for space.
    void QueueInputAudio(const float* interleaved, int frames, int channels, int rate, const float* second,
                         bool lowLatency);
    // Frames queued since the last call for the main and the low-latency worker; resets the marks.
    bool TakeQueuedCounts(int64_t& mainCount, int64_t& lowLatencyCount);
    // Waits in 250 ms steps, at most 20, until the workers consumed the queued input.
    void WaitForProcessing();
    // Tells the frameworks how many frames were skipped and realigns the sound inputs.
    virtual void ResyncAfterDrop(int64_t mainCount, int64_t lowLatencyCount);

    // Output collection of the main and the low-latency framework (try-locks; never wait).
    bool LockMainOutput(int& pending);
    void UnlockMainOutput();
    bool LockLowLatencyOutput(int& pending);
    void UnlockLowLatencyOutput();
    // Pending-sample counters of the two frameworks.
    void AddPendingSamples(int count, bool restart, bool lowLatency);
    void TakePendingSamples(int count, bool lowLatency);
    int PendingSamples(bool lowLatency) const;

    // Engine steps used by the route set-up.
    virtual void PlanSampleRates(int rate);
    virtual void ProcessLowLatency(bool restart, int rate);

    // Frames waiting in the input queue.
    int QueuedFrames();
    int64_t ProcessedFrames() const { return processed_.load(); }
    int64_t DroppedFrames() const { return dropped_.load(); }

private:
    class WorkerThread : public KZ_Thread {
    public:
        explicit WorkerThread(Orlavex& app) : KZ_Thread(0, "Processing worker"), app_(app) {}
        ~WorkerThread() override { Stop(); }
        void LocalThreadFunction() override {
            LinuxThreadAllowNice();
            app_.Worker();
        }

    private:
        Orlavex& app_;
    };
    void Worker();

    EngineAudioIo* engine_;
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::condition_variable spaceCv_;
    float* queue_ = nullptr;   // interleaved stereo entries
    float* queue2_ = nullptr;  // second stream, same positions
    bool queueHasSecond_ = false;
    int head_ = 0;  // next entry to read
    int count_ = 0; // entries (stereo frames) queued
    int queueRate_ = 48000;
    int64_t markMain_ = 0;
    int64_t markLowLatency_ = 0;
    WorkerThread worker_{*this};
    bool workerStarted_ = false;
    bool workerStop_ = false;
    bool busy_ = false;
    std::mutex mainCollect_;
    std::mutex lowLatencyCollect_;
    std::atomic<int> pendingMain_{0};
    std::atomic<int> pendingLowLatency_{0};
    std::atomic<int64_t> processed_{0};
    std::atomic<int64_t> dropped_{0};
};
