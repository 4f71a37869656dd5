#pragma once
// The one application object of the process and its base: the instance's model, main window,
// input queue and processing workers, network services, scheduler and message threads, and
// (through the base's thread) the GUI frame ticker.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/aligned.h"
#include "platform/kz_thread.h"
#include "platform/semaphore.h"
#include "app/input_queue.h"
#include "app/mpx_decoder.h"
#include "audio_io/routes/audio_route_client.h"
#include "engine/instance/instance_descriptor.h"
#include "engine/instance/service_requests.h"
#include "fmrds/uecp_config.h"
#include "window/dialogs/modal_thread.h"
#include "window/x11/kz_window.h"

class Common;
class Framework;
class InstanceAudioRoute;
class ModelServices;
struct EngineAudioIo;
class InstanceEngine;
class ParSet;
class UecpServer;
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
    bool QuitRequested() const { return quit.load(std::memory_order_acquire); }
    // Set by RequestQuit (and when the workers are stopped); read by the main loop and the
    // sound route, which stops queueing input once it is set.
    std::atomic<bool> quit{false};
    bool NotReady() const { return not_ready.load(std::memory_order_acquire); }
    KZ_Window* MainWindowPtr() const { return main_window; }

protected:
    std::unique_ptr<ModelServices> model;
    ParSet* par_set = nullptr;
    KZ_Window* main_window;
    Semaphore ticker_wake;
    std::atomic<bool> instance_started{true};
    std::atomic<bool> window_built{false};
    std::atomic<bool> not_ready{false};
    void* placement_hint = nullptr;
    std::vector<KZ_Window*> windows;
};

class Orlavex : public ApplicationBase, public InputQueueClient, public AudioRouteClient {
public:
    explicit Orlavex(int ignored);
    // An application on the given engine I/O record, without settings (the sound I/O's own
    // tests run routes against it).
    explicit Orlavex(EngineAudioIo* io);
    ~Orlavex() override;

    // ---- instance lifecycle ----
    void RequestQuit() { quit.store(true, std::memory_order_release); }
    int FrameIntervalMs() override;
    void CreateModel(InstanceDescriptor& descriptor) override;
    void LoadSettings(InstanceDescriptor& descriptor);
    // Saves the settings at the quit; a failure is said on standard error.
    void SaveSettingsAtQuit();
    // The modal thread lives while the window does.
    void StartModalThread();
    void StopModalThread();
    void LoadAndBuild(bool with_window, InstanceDescriptor& descriptor);
    // Starts the instance; 0, or 1 when a failure was caught.
    int Start(bool with_window, InstanceDescriptor& descriptor);
    // The route set-up's call: start_flag is the window flag, start_data the instance
    // descriptor (null: only the processing workers start).
    void Start(int start_flag, void* start_data) override;
    void ShowWindow();
    void BuildMainWindow();
    void StopUserInterface(bool with_ticker);
    void Teardown();
    void InstallDefaultPresets();
    // The factory state: the two built-in presets and the factory choices over them.
    void InstallFactoryState();
    // "--verify-build" printed its "OK": the entry ends the process in order.
    bool VerifyFinished() const { return verify_finished.load(); }

    // ---- input queue and workers ----
    void StartProcessingThreads();
    void StopProcessingThreads();
    // Stops the workers and sets the quit flag.
    void StopWorker();
    bool QueueInputAudio(const float* samples, int frames, int channels, int rate,
                         const float* second_samples, bool low_latency_flag) override;
    bool TakeQueuedCounts(int64_t& out_main, int64_t& out_low_latency) override;
    void WaitForProcessing() override;
    void ResyncAfterDrop(int64_t frames_main, int64_t frames_low_latency) override;
    // Output collection of the main and the low-latency framework (try-locks; never wait).
    bool LockMainOutput(int& pending) override;
    bool LockLowLatencyOutput(int& pending) override;
    void UnlockMainOutput() override;
    void UnlockLowLatencyOutput() override;
    // Pending-sample counters of the two frameworks (a restart sets the start value); with an
    // engine attached, the main framework's own counter and block-collect lock.
    // ==== low-latency output: hands the loaded low-latency output setting to the engine and
    // the sound I/O (the route's enables, the JACK edition's device choice, the pre-roll count)
    void ApplyLowLatencyOutput();
    void PublishLowLatencyLead(const Common& c);
    // ==== end of the low-latency output ========================================================
    void AddPendingSamples(int count, bool restart, bool low_latency) override;
    void TakePendingSamples(int count, bool low_latency);
    int PendingSamples(bool low_latency) const;
    // Engine steps used by the route set-up.
    void PlanSampleRates(int rate) override;
    void ProcessLowLatency(bool restart, int rate) override;
    // Frames waiting for the processing worker, and frames it handed to the per-block entry.
    int QueuedFrames() const { return input_queue.PendingMain() / 2; }
    int64_t ProcessedFrames() const { return processed_frames.load(); }
    // The queue never drops input: the writer waits for room instead.
    int64_t DroppedFrames() const { return 0; }
    InputQueue& Queue() { return input_queue; }

    // The per-block entry: hands one block of input (frames x channels samples in the given
    // bits per sample) to the engine; the processed block goes to output when it is not null.
    void Modify_samples(int flag, const float* input, const float* second, int frames, int bits, int channels,
                        int rate, void* output, int unused_a, int unused_b) override;

    // ==== per-block entry (app/modify_samples.cpp) ===========================================
    // The engine the per-block entry feeds (not owned); null: blocks go to the engine values'
    // feed, or pass through unchanged without those.
    void AttachEngine(Common* core) { engine_core.store(core, std::memory_order_release); }
    Common* EngineCore() const { return engine_core.load(std::memory_order_acquire); }
    // The output dither: 4096 values of (rand() & 0x7fff) x 2.746582e-5 - 0.45 after srand(0).
    static constexpr int kDitherSize = 4096;
    float NextDither() {
        const float d = dither[dither_index];
        dither_index = (dither_index + 1) % kDitherSize;
        return d;
    }
    const float* DitherTable() const { return dither; }
    void CreateMpxDecoders();
    void FreeMpxDecoders();
    // Carries out the work the audio path raised (network services, the model's load figures and
    // output routing). Runs on non-real-time threads (the main loop).
    void RunPendingServices();
    // The network services request of the per-block entry.
    ServiceRequest network_request;
    // ==== end of the per-block entry's block ===================================================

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

    // The engine values of the instance (null before the settings are loaded).
    InstanceEngine* EngineValues() const { return engine.load(std::memory_order_acquire); }
    // The engine's sound I/O record (exists from construction).
    EngineAudioIo* Engine() override { return audio_engine; }
    // The route that runs the application (set and cleared by the route).
    std::atomic<InstanceAudioRoute*> route{nullptr};
    void SetRoute(InstanceAudioRoute* r) override { route.store(r); }
    bool QuitRequested() const override { return ApplicationBase::QuitRequested(); }
    bool PresetLoadIdle() const { return preset_load_idle.load(); }
    bool Gui() const { return gui; }

private:
    // InputQueueClient
    bool QueueHasEngine() override { return external_audio_engine || EngineValues() != nullptr; }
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
    // The settings-file dialogs' thread, started with the window; the model's buttons reach it.
    std::unique_ptr<ModelModalOperations> modal_operations;
    std::unique_ptr<ModalThread> modal_thread;
    std::unique_ptr<ModalWindowRequests> modal_requests;  // the model's window requests while the window runs
    std::atomic<bool> closing{false};
    std::atomic<int> busy_count{0};
    std::chrono::steady_clock::time_point start_clock;
    std::atomic<bool> audio_arriving{false};
    std::atomic<bool> verify_finished{false};
    std::atomic<int64_t> processed_frames{0};
    std::unique_ptr<EngineAudioIo> own_audio_engine;
    EngineAudioIo* audio_engine = nullptr;
    bool external_audio_engine = false;
    std::mutex main_collect, low_latency_collect;
    std::atomic<int> pending_main{0}, pending_low_latency{0};
    // ==== engine wiring: the attached engine's main framework, and the one whose block-collect
    // lock LockMainOutput took (released there by UnlockMainOutput) ============================
    Framework* MainFramework() const;
    std::atomic<Framework*> main_locked_framework{nullptr};
    // The low-latency twins: the attached engine's low-latency framework (null without the
    // low-latency path) and the one whose block-collect lock LockLowLatencyOutput took.
    Framework* LowLatencyFramework() const;
    std::atomic<Framework*> low_latency_locked_framework{nullptr};
    // ==== end of the engine wiring ============================================================

    std::mutex services_mutex;  // one reconciliation of the network services at a time
    WebServer* web_server = nullptr;
    UecpServer* uecp_servers[kUecpServerSlots] = {};
    bool rds_clients_seen = false;
    WebServerShared* web_server_shared = nullptr;

    InputQueue input_queue;

    // ==== per-block entry state (app/modify_samples.cpp) ======================================
    void ModifySamplesCore(Common* c, const float* input, const float* second, int frames, int bits, int channels,
                           int rate, void* output);
    void RunMpxDecoders(Common* c, float* input, const float* second, int frames, int channels, int rate);
    void ConvertIn(Common* c, const void* input, int count, int bits);
    void ConvertOut(Common* c, void* output, int count, int bits);
    bool RefreshDue(Common* c, int frames, int rate);
    std::atomic<Common*> engine_core{nullptr};
    bool refresh_due = true;
    int refresh_rate = -1;
    int64_t frames_since_refresh = 0;
    int mute_rate = -1;
    float mute_quality = -1.0f;
    int mute_remaining = 0;
    bool muting = false;
    std::clock_t last_clock = 0;
    int frames_total = 0;
    float dither[kDitherSize];
    int dither_index = 0;
    MpxDecoder mpx_decoders[2];
    void* mpx_work = nullptr;
    float mpx_scratch[2][256] = {};  // one chunk of MPX samples per source (main, second)
    // ==== end of the per-block entry state ====================================================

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
