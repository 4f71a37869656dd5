#pragma once
// The one application object of the process and its base: the instance's model, main window,
// input queue and processing workers, network services, scheduler and message threads, and
// (through the base's thread) the GUI frame ticker.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/input_queue.h"
#include "app/kz_thread.h"
#include "app/semaphore.h"
#include "audio_io/route_services.h"
#include "engine/aligned.h"
#include "engine/instance_descriptor.h"
#include "fmrds/uecp_server.h"
#include "window/window_services.h"

class ModelServices;
class InstanceEngine;
class ParSet;
class WebServer;
struct WebServerShared;

class ApplicationBase : public AlignedNew<ApplicationBase>, public KZ_Thread {
public:
    explicit ApplicationBase(KZ_Window* main_window);
    ~ApplicationBase() override;

    // Stops the frame ticker: stop flag, wake, join.
    void Stop() override;
    virtual int FrameIntervalMs() = 0;
    virtual void CreateModel(InstanceDescriptor& descriptor) = 0;

    ModelServices* GetModel() const { return model.get(); }
    bool QuitRequested() const { return quit_requested.load(std::memory_order_acquire); }
    bool NotReady() const { return not_ready.load(std::memory_order_acquire); }
    KZ_Window* MainWindowPtr() const { return main_window; }

protected:
    std::unique_ptr<ModelServices> model;
    ParSet* par_set = nullptr;
    KZ_Window* main_window;
    Semaphore ticker_wake;
    std::atomic<bool> instance_started{true};
    std::atomic<bool> window_built{false};
    std::atomic<bool> quit_requested{false};
    std::atomic<bool> not_ready{false};
    void* placement_hint = nullptr;
    std::vector<KZ_Window*> windows;
};

class Orlavex : public ApplicationBase, public InputQueueClient, public RouteApplication {
public:
    explicit Orlavex(int ignored);
    ~Orlavex() override;

    // ---- instance lifecycle ----
    void RequestQuit() { quit_requested.store(true, std::memory_order_release); }
    int FrameIntervalMs() override;
    void CreateModel(InstanceDescriptor& descriptor) override;
    void LoadSettings(InstanceDescriptor& descriptor);
    void LoadAndBuild(bool with_window, InstanceDescriptor& descriptor);
    // Starts the instance; 0, or 1 when a failure was caught.
    int Start(bool with_window, InstanceDescriptor& descriptor);
    void ShowWindow();
    void BuildMainWindow();
    void StopUserInterface(bool with_ticker);
    void Teardown();
    void InstallDefaultPresets();
    // "--verify-build" printed its "OK": the entry ends the process in order.
    bool VerifyFinished() const { return verify_finished.load(); }

    // ---- input queue and workers ----
    void StartProcessingThreads();
    void StopProcessingThreads();
    bool QueueInputAudio(const float* samples, int frames, int channels, int rate,
                         const float* second_samples, bool low_latency_flag);
    bool TakeQueuedCounts(int& out_main, int& out_low_latency);
    void WaitForProcessing();
    bool ResyncAfterDrop(int frames_main, int frames_low_latency);
    bool LockMainOutput(int& pending);
    bool LockLowLatencyOutput(int& pending);
    void UnlockMainOutput();
    void UnlockLowLatencyOutput();
    InputQueue& Queue() { return input_queue; }

    // The per-block entry: hands one block of input to the engine.
    int Modify_samples(bool flag, const void* in, void* out, int frames, int bits, int channels, int rate,
                       const float* second, int unused_a, int unused_b);

    // ---- network services, scheduler and message thread ----
    void ApplyNetworkServices();
    void StartScheduler();
    void StopScheduler();
    void ApplySchedulerAffinity(const CpuAffinitySetting& setting);
    void SchedulerLoop();
    void WebThread();
    bool SchedulerRunning() const { return scheduler_running.load(); }
    // Starts the next scheduler pass now; passes counts the finished ones.
    void WakeScheduler() { scheduler_wake.Post(); }
    int SchedulerPasses() const { return scheduler_passes.load(); }
    WebServer* GetWebServer() const { return web_server; }
    UecpServer* GetUecpServer(int slot) const { return uecp_servers[slot]; }
    bool MessageIsNotice() const { return message_is_notice.load(); }
    const char* MessageText() const { return message_text; }

    // ---- frame ticker ----
    void StartTicker();
    void LocalThreadFunction() override;

    InstanceEngine* Engine() const { return engine.load(std::memory_order_acquire); }
    RouteServices* route = nullptr;
    bool PresetLoadIdle() const { return preset_load_idle.load(); }
    bool Gui() const { return gui; }

    // RouteApplication
    int StartInstance(bool with_window, InstanceDescriptor& descriptor) override {
        return Start(with_window, descriptor);
    }
    int ModifySamples(bool flag, const void* in, void* out, int frames, int bits, int channels, int rate,
                      const float* second) override {
        return Modify_samples(flag, in, out, frames, bits, channels, rate, second, 0, 0);
    }

private:
    // InputQueueClient
    bool QueueHasEngine() override { return Engine() != nullptr; }
    void ProcessQueuedBlock(float* samples, int frames, int channels, int rate, float* second) override;
    void ProcessLowLatencySample(bool block_start, float sample, float second, float rate) override;
    void DropPendingMain(int positions) override;
    float QueueInputRate() override;
    const CpuAffinitySetting* MainWorkerAffinity() override;
    const CpuAffinitySetting* LowLatencyWorkerAffinity() override;

    static void* SchedulerEntry(void* self);
    static void* MessageEntry(void* self);
    void StopNetworkServers();

    bool gui = false;
    std::atomic<bool> preset_load_idle{false};
    std::atomic<InstanceEngine*> engine{nullptr};
    std::recursive_mutex message_mutex;
    bool restore_placement = true;
    char message_text[1024] = {};
    std::atomic<bool> message_is_notice{false};
    pthread_t message_thread{};
    bool message_thread_running = false;
    MainWindow window;
    std::atomic<bool> closing{false};
    std::atomic<int> busy_count{0};
    std::chrono::steady_clock::time_point start_clock;
    std::atomic<bool> audio_arriving{false};
    std::atomic<bool> verify_finished{false};

    std::mutex services_mutex;  // one reconciliation of the network services at a time
    WebServer* web_server = nullptr;
    UecpServer* uecp_servers[kUecpServerSlots] = {};
    bool rds_clients_seen = false;
    WebServerShared* web_server_shared = nullptr;

    InputQueue input_queue;

    std::atomic<bool> scheduler_running{false};
    pthread_t scheduler_thread{};
    bool scheduler_thread_exists = false;
    Semaphore scheduler_wake;
    bool scheduler_affinity_applied = false;
    std::atomic<int> scheduler_passes{0};
    int64_t watched_file_mtime = -1;
    char scheduled_preset[257] = {};
};

// Fetches the notice text from host_setting ("host" or "host:port"; port 80 when not given)
// at the path "/message/10.11/" into text (capacity bytes, terminated); returns the length
// fetched, 0 when nothing came, -1 when the host is empty or cannot be reached.
int fetch_notice_text(const std::string& host_setting, char* text, int capacity);
