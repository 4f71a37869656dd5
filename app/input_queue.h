#pragma once
// The ring between the device manager's processing thread (one writer) and the application's
// two workers (two readers): the processing worker takes one queued block at a time, the
// low-latency worker walks the ring sample by sample. The writer only copies; a full ring
// never drops data: the writer waits for room, recording a time-out message every 500 ms.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/semaphore.h"


struct CpuAffinitySetting;

// What the workers call; implemented by the application.
class InputQueueClient {
public:
    virtual ~InputQueueClient() = default;
    // Whether the engine exists (the workers consume nothing before).
    virtual bool QueueHasEngine() = 0;
    // One queued block, in place: frames x channels interleaved samples, second stream or null.
    virtual void ProcessQueuedBlock(float* samples, int frames, int channels, int rate,
                                    float* second) = 0;
    // One position for the low-latency path.
    virtual void ProcessLowLatencySample(bool block_start, float sample, float second,
                                         float rate) = 0;
    // A flush dropped n positions queued for the processing worker.
    virtual void DropPendingMain(int positions) = 0;
    // The engine's input sample rate, stored with each position for the low-latency path.
    virtual float QueueInputRate() = 0;
    // CPU-affinity settings of the two workers (null: not managed).
    virtual const CpuAffinitySetting* MainWorkerAffinity() = 0;
    virtual const CpuAffinitySetting* LowLatencyWorkerAffinity() = 0;
};

class InputQueue {
public:
    static constexpr int kSize = 262144;      // positions (samples) in the ring
    static constexpr int kMaxBlock = 32768;   // samples of one queued block
    static constexpr int kSpaceWaitMs = 500;  // writer's wait step when the ring is full
    static constexpr int kDataWaitMs = 250;   // workers' wait step when the ring is empty
    static constexpr int kLowLatencyPass = 2048;  // positions per pass of the low-latency worker
    static constexpr char kTimeoutText[] =
        "A piece of audio was ignored due to a timeout. This may have caused an audio glitch.\n\n"
        "This may have been caused by a (momentary) spike in CPU usage on your pc.";

    InputQueue();
    ~InputQueue();
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // Resets the indices and starts the processing worker and, when low_latency, the
    // low-latency worker (both with priority code 7).
    void Start(InputQueueClient* client, bool low_latency);
    // Stops and joins both workers; nothing when already stopped.
    void Stop();
    bool Stopped() const { return queue_stop.load(std::memory_order_acquire); }
    bool HasLowLatencyWorker() const { return low_latency; }

    // Queues frames x channels interleaved samples (and the second stream at the same
    // positions, when not null). A block longer than kMaxBlock samples is queued as several
    // blocks of whole frames. Returns true when the queue has been stopped.
    bool Queue(const float* samples, int frames, int channels, int rate, const float* second,
               bool low_latency_flag);

    // Frames written since the last call, for each worker; false when a lock failed.
    bool TakeQueuedCounts(int& out_main, int& out_low_latency);
    // Waits until both workers have consumed everything queued, at most 20 waits of 250 ms.
    void WaitForProcessing();
    // Asks the processing worker to drop everything queued; waits up to ms for it.
    bool Flush(int ms);

    // Positions queued and not yet consumed by each reader.
    int PendingMain() const;
    int PendingLowLatency() const;
    // How often the writer's wait for room timed out.
    int SpaceTimeouts() const { return space_timeouts.load(std::memory_order_acquire); }

    static int Distance(int a, int b) { return ((a - b) % kSize + kSize) % kSize; }

private:
    static void* MainEntry(void* self);
    static void* LowLatencyEntry(void* self);
    void ProcessingLoop();
    void LowLatencyLoop();
    bool QueueOne(const float* samples, int count, int frames, int channels, int rate,
                  const float* second, bool low_latency_flag);
    bool HasRoom(int w, int count) const;

    InputQueueClient* client = nullptr;
    bool low_latency = false;

    std::unique_ptr<float[]> sample;
    std::unique_ptr<float[]> second_sample;
    std::unique_ptr<uint8_t[]> block_start;
    std::unique_ptr<uint8_t[]> low_latency_enable;
    std::unique_ptr<float[]> low_latency_rate;
    std::unique_ptr<int32_t[]> block_frames;
    std::unique_ptr<int32_t[]> block_channels;
    std::unique_ptr<int32_t[]> block_rate;
    std::unique_ptr<int32_t[]> block_has_second;

    std::atomic<int> read_main{0};
    std::atomic<int> read_low_latency{0};
    std::atomic<int> write{0};

    std::unique_ptr<float[]> main_buffer;
    std::unique_ptr<float[]> second_buffer;

    std::atomic<bool> queue_stop{true};
    std::atomic<bool> main_stop{false};
    std::atomic<bool> low_latency_stop{false};
    std::atomic<bool> flush_request{false};
    bool main_affinity_applied = false;
    bool low_latency_affinity_applied = false;
    pthread_t main_worker{};
    pthread_t low_latency_worker{};
    bool main_running = false;
    bool low_latency_running = false;

    std::recursive_mutex main_mutex;
    std::recursive_mutex low_latency_mutex;
    Semaphore data_main, data_low_latency, space, processed, low_latency_done, flushed;

    int taken_main = 0;
    int taken_low_latency = 0;
    std::atomic<int> space_timeouts{0};
};
