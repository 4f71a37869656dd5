#pragma once
// What an instance's audio route asks of the application that runs it: the engine's I/O record,
// the start with its pre-roll, the input queue and the locks of the output collection. The
// application implements it and hands itself to SoundCardManager::SetupInstance.
#include <cstdint>

class InstanceAudioRoute;
struct EngineAudioIo;

class AudioRouteClient {
public:
    virtual ~AudioRouteClient() = default;

    // The engine's sound I/O record (null: the route runs without one).
    virtual EngineAudioIo* Engine() = 0;
    // The route that runs the application, or null once it is gone.
    virtual void SetRoute(InstanceAudioRoute* route) = 0;
    // The route set-up's start: start_flag is the window flag, start_data the instance
    // descriptor (null: only the processing workers start).
    virtual void Start(int start_flag, void* start_data) = 0;
    // Engine steps of the route set-up and its pre-roll.
    virtual void PlanSampleRates(int rate) = 0;
    virtual void ProcessLowLatency(bool restart, int rate) = 0;
    virtual void Modify_samples(int flag, const float* input, const float* second, int frames, int bits,
                                int channels, int rate, void* output, int unused_a, int unused_b) = 0;
    // Pending-sample counters of the main and the low-latency output.
    virtual void AddPendingSamples(int count, bool restart, bool low_latency) = 0;
    // Set once the application quits: the route stops queueing input.
    virtual bool QuitRequested() const = 0;

    // ---- input queue ----
    virtual bool QueueInputAudio(const float* samples, int frames, int channels, int rate,
                                 const float* second_samples, bool low_latency_flag) = 0;
    // The drain after a resynchronisation: the frames still queued, the wait until the workers
    // took them, and the application's resynchronisation.
    virtual bool TakeQueuedCounts(int64_t& out_main, int64_t& out_low_latency) = 0;
    virtual void WaitForProcessing() = 0;
    virtual void ResyncAfterDrop(int64_t frames_main, int64_t frames_low_latency) = 0;

    // ---- output collection of the main and the low-latency output (try-locks; never wait) ----
    virtual bool LockMainOutput(int& pending) = 0;
    virtual bool LockLowLatencyOutput(int& pending) = 0;
    virtual void UnlockMainOutput() = 0;
    virtual void UnlockLowLatencyOutput() = 0;
};
