#include "app/application.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/process_modes.h"
#include "platform/thread_registry.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sound_card_manager.h"
#include "codec/control/quillex_bridge.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_feed.h"
#include "platform/thread_failure.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/device_settings.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "fmrds/uecp_server.h"
#include "web/server/web_server.h"

namespace {
// Identifier of the codec's error-list parameter (ID_VARNOK_KOEK_ERRORS); -1 until the
// identifier table declares it, so no parameter is found under it.
constexpr int kCodecErrorListId = -1;
// Built-in presets loaded at the first start of an instance.
constexpr char kFirstStartProcessingPreset[] = "S01000_-_Standard_processing.kzs";
// The processing preset holds the FM transmitter's multiplex settings too: it is loaded into the
// audio and FM scope, of which the audio scope is the part before the transmitter items.
constexpr SettingsScope kFirstStartProcessingScope = SettingsScope::AudioFm;
constexpr char kFirstStartRepairPreset[] = "R01300_-_Standard_declipping.kzs";
// The simple clipper's factory drive, and the low-latency output's factory volume (-5.2 dB, the
// setting's text as a settings file holds it).
constexpr float kFactorySimpleClipperDrive = 0.7f;
constexpr char kFactoryLowLatencyVolume[] = "0.55";
}  // namespace

// ---------------------------------------------------------------- ApplicationBase

ApplicationBase::ApplicationBase(KZ_Window* main_window_)
    : KZ_Thread(0, "GUI FrameTicker (vuThread)"), main_window(main_window_), windows{main_window_} {}

ApplicationBase::~ApplicationBase() {
    if (Handle() != 0) {
        RequestStop();
        ticker_wake.Post();
        KZ_Thread::Stop();
    }
    model.reset();
}

void ApplicationBase::Stop() {
    RequestStop();
    ticker_wake.Post();
    KZ_Thread::Stop();
}

// ---------------------------------------------------------------- Orlavex

Orlavex::Orlavex(int)
    : ApplicationBase(nullptr),
      start_clock(std::chrono::steady_clock::now()),
      own_audio_engine(std::make_unique<EngineAudioIo>()),
      audio_engine(own_audio_engine.get()) {
    main_window = &window;
    windows.assign(1, &window);
    web_server_shared = new WebServerShared();
    std::srand(0);
    for (float& d : dither) d = static_cast<float>(std::rand() & 0x7fff) * 2.746582e-5f - 0.45f;
    dither_index = 0;
}

Orlavex::Orlavex(EngineAudioIo* io) : Orlavex(-1) {
    audio_engine = io;
    external_audio_engine = io != nullptr;
}

Orlavex::~Orlavex() {
    StopScheduler();
    input_queue.Stop();
    // The model (and with it the engine) goes in the base's destructor.
    AttachEngine(nullptr);
    StopNetworkServers();
    if (message_thread_running) {
        bool joined = false;
        join_thread_timeout(message_thread, 250, joined);
        if (!joined) {
            pthread_cancel(message_thread);
            pthread_join(message_thread, nullptr);
        }
        forget_thread_registration(message_thread);
        message_thread_running = false;
    }
    if (Handle() != 0) ApplicationBase::Stop();
    FreeMpxDecoders();
    delete web_server_shared;
    web_server_shared = nullptr;
}

int Orlavex::FrameIntervalMs() {
    InstanceEngine* e = EngineValues();
    if (e == nullptr) return 30;
    float fps = e->gui_frame_rate.load(std::memory_order_relaxed);
    if (!(fps >= 0.25f)) fps = 60.0f;
    fps = std::min(250.0f, std::max(0.5f, fps));
    return static_cast<int>(1000.0f / fps);
}

void Orlavex::CreateModel(InstanceDescriptor& descriptor) {
    // The model creates the instance's engine from the descriptor; the per-block entry is
    // attached to it once the instance is built.
    AttachEngine(nullptr);
    // The model's show and hide reach the main loop through the process-wide window flag.
    const int instance = descriptor.instanceNumber;
    auto show = [instance](bool visible) {
        if (instance >= 0 && instance < kMaxInstances) instance_window_visible[instance].store(visible);
    };
    set_startup_flags({plm_mode, vlk_mode, low_latency_allowed, standard_mode});
    model = std::make_unique<ModelServices>(instance, [this] { RequestQuit(); }, &descriptor, show);
}

void Orlavex::LoadSettings(InstanceDescriptor& descriptor) {
    affinity_restricted = false;
    CreateModel(descriptor);
    par_set = model->GetParSet();
    window.AttachModel(model->GetRegistryModel());
    not_ready.store(false, std::memory_order_release);
}

void Orlavex::LoadAndBuild(bool with_window, InstanceDescriptor& descriptor) {
    LoadSettings(descriptor);
    CreateMpxDecoders();
    engine.store(model->GetEngine(), std::memory_order_release);
    AttachEngine(model->GetCommon());
    InstanceEngine* e = EngineValues();
    // The codec reports its errors into the error list; only an engine with a codec link has
    // a status ring to hand it to.
    if (e && e->codec_bridge) {
        if (Param* errors = model->FindParam(kCodecErrorListId))
            e->codec_bridge->SetStatusCallback(errors);
    }
    try {
        InstallDefaultPresets();
    } catch (...) {
    }
    ApplyLowLatencyOutput();
    if (with_window) {
        // The event, timer and modal threads follow the engine's GUI affinity, as the ticker does.
        if (e) KZ_Window::SetGuiAffinity(&e->affinity_gui);
        window.ReapplyGuiAffinity();
        BuildMainWindow();
        window_built.store(true);
        StartModalThread();
    }
    StopNetworkServers();
    if (verify_build) {
        std::fputs("OK\n", stdout);
        std::fflush(stdout);
        AttachEngine(nullptr);
        model->StopThreads();
        // The process entry ends the instance in order and exits with code 0.
        verify_finished.store(true);
        RequestQuit();
        return;
    }
    ApplyNetworkServices();
    if (e) e->save_on_close.store(true);
}

int Orlavex::Start(bool with_window, InstanceDescriptor& descriptor) {
    try {
        if (!with_window) {
            if (EngineValues() != nullptr) return 0;
            StartProcessingThreads();
            LoadAndBuild(false, descriptor);
            return 0;
        }
        gui = true;
        instance_started.store(true);
        closing.store(false);
        preset_load_idle.store(false);
        if (EngineValues() == nullptr) {
            StartProcessingThreads();
            LoadAndBuild(true, descriptor);
            if (verify_finished.load()) return 0;
        } else if (!window_built.load()) {
            BuildMainWindow();
            window_built.store(true);
        }
        StartTicker();
        ShowWindow();
        restore_placement = false;
        not_ready.store(false);
        if (InstanceEngine* e = EngineValues()) e->save_on_close.store(true);
        preset_load_idle.store(true);
        if (!message_thread_running &&
            pthread_create(&message_thread, nullptr, MessageEntry, this) == 0) {
            message_thread_running = true;
        }
        return 0;
    } catch (...) {
        record_last_error("Orlavex::Start");
        return 1;
    }
}

void Orlavex::Start(int start_flag, void* start_data) {
    if (start_data == nullptr) {
        StartProcessingThreads();
        return;
    }
    Start(start_flag != 0, *static_cast<InstanceDescriptor*>(start_data));
}

void Orlavex::ShowWindow() {
    if (InstanceEngine* e = EngineValues()) e->window_visible.store(true);
    // The window paints only on Expose, and the model's reports (a synchroniser's lock, a value
    // set over the web) reach its widgets only in a paint: the frame ticker asks a shown window
    // for one every frame, so that a page with nothing else moving keeps taking them. Stopping
    // the interface clears the flag.
    window.visible.store(true);
    if (restore_placement) window.RestorePlacement(placement_hint);
}

void Orlavex::BuildMainWindow() { window.LoadLayout(0); }

void Orlavex::InstallDefaultPresets() {
    InstanceEngine* e = EngineValues();
    if (e == nullptr || !model) return;
    // The settings file is read once; the engine's own keys, the parameter tree and the
    // operator's sound devices (stored by name in the same file) take their lines from it.
    SettingsMap settings;
    std::string readPath;
    const SettingsFileState state = model->ReadInstanceSettings(settings, readPath);
    const bool loaded = state == SettingsFileState::Read;
    // A first start: no settings file yet (an unreadable one is no first start).
    e->first_start.store(state == SettingsFileState::Absent);
    // Every start builds the factory state first and reads the settings file (or the fallback
    // file) over it: a line the file lacks, or whose value is none, keeps its factory value, and
    // a start without a readable file runs on the factory state.
    InstallFactoryState();
    if (loaded) e->LoadSettings(settings);
    // The factory output settings are lines as a settings file holds them, read with the file's
    // own lines and under them: the low-latency output, which has neither the clippers nor the
    // hard limiter, plays 5.2 dB down so that it is about as loud as the normal output (which the
    // simple clipper's drive of 0.7 takes down by 3.1 dB and the hard limiter's last stage holds
    // at 0.75 of full scale) and keeps headroom for the peaks those take off; the JACK edition
    // routes the FM output too where the server carries it.
    SettingsMap factoryLines;
    factoryLines.Add("Low latency output", "Volume", kFactoryLowLatencyVolume);
    if (Engine() && io_jack_carries_fm_output(*Engine())) {
        factoryLines.Add("Direct soundcard access", "Enabled", "1");
        factoryLines.Add("Direct soundcard access", "Device ID", "Jack");
    }
    for (const SettingsSection& section : factoryLines.Sections())
        for (const SettingsLine& line : section.lines)
            if (!loaded || settings.Count(section.name, line.key) == 0) settings.Add(section.name, line.key, line.value);
    if (par_set && Engine()) apply_device_settings(*par_set, &settings, *Engine());
    // The web server, low-latency, frame-rate and low-latency thread items and the engine values
    // agree (a file of the earlier form holds those values in "[Orlavex]").
    if (par_set) model->JoinInstanceItems(settings);
    if (loaded && par_set && Engine()) report_unplaced_lines(readPath, settings);
}

void Orlavex::InstallFactoryState() {
    // Each preset loads whole or leaves its scope on the plain defaults (said once).
    model->LoadBuiltinPreset(kFirstStartProcessingPreset, kFirstStartProcessingScope);
    model->LoadBuiltinPreset(kFirstStartRepairPreset, SettingsScope::Repair);
    // The factory choices over both presets: no declipper and no Vizuror Idiravev, the bass
    // clipper on with its drive, and the simple clipper's drive.
    if (Common* c = model->GetCommon(); c && c->settings) {
        AudioSubchainSettings& s = *c->settings;
        s.zivirazid.on = 0;
        s.vizuror.on = 0;
        s.bassClipper.enabled = 1;
        s.bassClipper.drive = 1.26f;
        s.simpleClipper.drive = kFactorySimpleClipperDrive;
    }
    model->RefreshFromEngine();
}

void Orlavex::StopUserInterface(bool with_ticker) {
    closing.store(true);
    InstanceEngine* e = EngineValues();
    if (e) e->window_visible.store(false);
    window.visible.store(false);
    if (with_ticker) ApplicationBase::Stop();
    if (e && e->save_on_close.exchange(false)) SaveSettingsAtQuit();
    ::usleep(250000);
    for (int i = 0; i < 10 && busy_count.load() != 0; ++i) ::usleep(100000);
    if (with_ticker) {
        window_built.store(false);
        StopModalThread();
        window.Close();
        window.DeleteInterface();
    }
    closing.store(false);
}

void Orlavex::StartModalThread() {
    Model* m = model ? model->GetRegistryModel() : nullptr;
    if (!m || modal_thread) return;
    modal_operations = std::make_unique<ModelModalOperations>(m);
    modal_thread = std::make_unique<ModalThread>(modal_operations.get());
    modal_thread->Begin(KZ_Window::GuiAffinity());
    modal_requests = std::make_unique<ModalWindowRequests>(modal_thread.get());
    modal_requests->window = &window;
    m->SetWindowRequests(modal_requests.get());
}

void Orlavex::StopModalThread() {
    if (!modal_thread) return;
    if (Model* m = model ? model->GetRegistryModel() : nullptr) m->SetWindowRequests(nullptr);
    modal_thread->Stop();
    modal_requests.reset();
    modal_thread.reset();
    modal_operations.reset();
}

void Orlavex::SaveSettingsAtQuit() {
    if (!model || model->SaveSettings()) return;
    std::fprintf(stderr, "The settings could not be saved to \"%s\"\n", model->SettingsSavePath().c_str());
}

void Orlavex::Teardown() {
    try {
        StopProcessingThreads();
        StopScheduler();
        not_ready.store(true);
        InstanceEngine* e = EngineValues();
        if (gui) {
            StopUserInterface(true);
            if (e) e->window_visible.store(false);
        } else if (e && e->save_on_close.exchange(false)) {
            // A headless quit saves the settings as closing the window does.
            SaveSettingsAtQuit();
        }
        StopNetworkServers();
        // The processing worker is stopped: nothing feeds the engine any more. Detached before
        // its threads stop, so a late block passes through instead of reaching a stopped engine.
        AttachEngine(nullptr);
        if (model) model->StopThreads();
        par_set = nullptr;
        engine.store(nullptr, std::memory_order_release);
    } catch (...) {
        record_last_error("Orlavex::Teardown");
    }
    if (gui) {
        restore_placement = true;
        if (message_thread_running) {
            bool joined = false;
            join_thread_timeout(message_thread, 250, joined);
            if (!joined) {
                pthread_cancel(message_thread);
                pthread_join(message_thread, nullptr);
            }
            forget_thread_registration(message_thread);
            message_thread_running = false;
        }
    }
}

// ---------------------------------------------------------------- input queue

void Orlavex::StartProcessingThreads() { input_queue.Start(this, low_latency_allowed); }

void Orlavex::StopProcessingThreads() { input_queue.Stop(); }

void Orlavex::StopWorker() {
    quit.store(true, std::memory_order_release);
    StopProcessingThreads();
}

bool Orlavex::QueueInputAudio(const float* samples, int frames, int channels, int rate,
                              const float* second_samples, bool low_latency_flag) {
    return input_queue.Queue(samples, frames, channels, rate, second_samples, low_latency_flag);
}

bool Orlavex::TakeQueuedCounts(int64_t& out_main, int64_t& out_low_latency) {
    int m = 0, l = 0;
    if (!input_queue.TakeQueuedCounts(m, l)) return false;
    out_main = m;
    out_low_latency = l;
    return true;
}

void Orlavex::WaitForProcessing() { input_queue.WaitForProcessing(); }

// With the engine, the main framework keeps the pending count and the block-collect lock (its
// collect loop lowers the count per collected block); without it the application's own counters
// stand in for it.
Framework* Orlavex::MainFramework() const {
    Common* c = EngineCore();
    return c ? c->frameworkB : nullptr;
}

Framework* Orlavex::LowLatencyFramework() const {
    Common* c = EngineCore();
    return c ? c->frameworkA : nullptr;
}

void Orlavex::ApplyLowLatencyOutput() {
    InstanceEngine* e = EngineValues();
    Common* c = EngineCore();
    // The path's frame and worker count as the settings hold them; its next restart plans them.
    if (e && c) {
        c->planSettings.blockSizeLqll = e->lqll_block_size.load();
        c->planSettings.cpuThreadsLqll = e->lqll_threads.load();
    }
    const bool wanted = e && e->lqll_enabled.load();
    // Only an engine with the low-latency path (the process may not allow it) plays the output.
    bool on = wanted && c && c->lowLatency;
    if (on && audio_engine && SoundCardManager::prefer_jack && !io_select_jack_low_latency(*audio_engine)) {
        std::fputs("Low latency output: the JACK server has too few playback ports\n", stderr);
        on = false;
    }
    IoSettings* io = audio_engine ? &audio_engine->io : nullptr;
    if (io) {
        io->lqllEnabled.store(on ? 1 : 0, std::memory_order_relaxed);
        io->requestedEnabled[1] = on;
        io->lowLatencyActive = on;
        // The route's pre-roll: 256 samples per low-latency worker thread.
        audio_engine->lowLatencyFrames = c ? std::clamp(c->planSettings.cpuThreadsLqll, 0, kLowLatencyWorkers) : 1;
    }
    if (c) {
        c->engineSettings.lqllEnabled = on ? 1 : 0;
        c->UpdateStreamSettings();
        // The engine's own I/O record learns the output's device choice: the low-latency
        // restart hands it to framework A as the output's route description.
        if (io && c->ioSettings && c->ioSettings != io) {
            c->ioSettings->requested[1] = io->requested[1];
            c->ioSettings->requestedEnabled[1] = io->requestedEnabled[1];
        }
    }
}

void Orlavex::ResyncAfterDrop(int64_t frames_main, int64_t frames_low_latency) {
    Framework* fw = MainFramework();
    if (fw)
        fw->SubPendingSamples(static_cast<int32_t>(frames_main));
    else
        TakePendingSamples(static_cast<int>(frames_main), false);
    Common* core = EngineCore();
    Framework* low = core ? core->frameworkA : nullptr;
    if (low)
        low->SubPendingSamplesLowLatency(static_cast<int>(frames_low_latency));
    else if (low_latency_allowed)
        TakePendingSamples(static_cast<int>(frames_low_latency), true);
    if (InstanceAudioRoute* r = route.load()) r->RealignInputs();
    // The samples of the main framework's partial block are forgotten as well (none without it).
    const int c = fw ? fw->SubPartialBlock() : 0;
    // The low-latency path forgets its partial block too and starts a fresh ring with the next
    // frame.
    if (low) core->SubPartialBlockLowLatency();
    const long remainder = (65536 - (frames_main + c)) % 512;
    if (InstanceEngine* e = EngineValues()) e->output_alignment.store(remainder < 0 ? 0 : static_cast<int>(remainder));
}

bool Orlavex::LockMainOutput(int& pending) {
    pending = -1;
    if (Framework* fw = MainFramework()) {
        int32_t count = -1;
        if (!fw->LockBlockCollect(&count)) return false;
        main_locked_framework.store(fw, std::memory_order_relaxed);
        pending = count;
        return true;
    }
    if (!main_collect.try_lock()) return false;
    pending = pending_main.load();
    return true;
}

bool Orlavex::LockLowLatencyOutput(int& pending) {
    pending = -1;
    if (Framework* fw = LowLatencyFramework()) {
        int count = -1;
        if (!fw->LockBlockCollectLowLatency(count)) return false;
        low_latency_locked_framework.store(fw, std::memory_order_relaxed);
        pending = count;
        return true;
    }
    if (!low_latency_collect.try_lock()) return false;
    pending = pending_low_latency.load();
    return true;
}

void Orlavex::UnlockMainOutput() {
    // Released where it was taken, even when the engine was detached in between.
    if (Framework* fw = main_locked_framework.exchange(nullptr, std::memory_order_relaxed))
        fw->ReleaseBlockCollect();
    else
        main_collect.unlock();
}

void Orlavex::UnlockLowLatencyOutput() {
    if (Framework* fw = low_latency_locked_framework.exchange(nullptr, std::memory_order_relaxed))
        fw->ReleaseBlockCollectLowLatency();
    else
        low_latency_collect.unlock();
}

void Orlavex::AddPendingSamples(int count, bool restart, bool low_latency) {
    if (!low_latency) {
        if (Framework* fw = MainFramework()) {
            fw->AddPendingSamples(count, restart);
            return;
        }
    } else if (Framework* fw = LowLatencyFramework()) {
        fw->AddPendingSamplesLowLatency(count, restart);
        return;
    }
    std::atomic<int>& p = low_latency ? pending_low_latency : pending_main;
    if (restart)
        p.store(count < 4096 ? 8192 : 2 * count);
    else
        p.fetch_add(count);
}

void Orlavex::TakePendingSamples(int count, bool low_latency) {
    // The frameworks' collect loops take their pending samples block by block.
    if (!low_latency && MainFramework()) return;
    if (low_latency && LowLatencyFramework()) return;
    std::atomic<int>& p = low_latency ? pending_low_latency : pending_main;
    int v = p.load();
    while (!p.compare_exchange_weak(v, v > count ? v - count : 0)) {
    }
}

int Orlavex::PendingSamples(bool low_latency) const {
    if (!low_latency)
        if (Framework* fw = MainFramework()) return fw->PendingSamples();
    if (low_latency)
        if (Framework* fw = LowLatencyFramework()) return fw->PendingSamplesLowLatency();
    return low_latency ? pending_low_latency.load() : pending_main.load();
}

void Orlavex::PlanSampleRates(int) {
    if (!audio_engine) return;
    take_io_changed(audio_engine->io.status);
    take_route_device_change(audio_engine->io.status);
}

// The lead and hop that the low-latency path planned at its last restart go to the sound
// routes, which size the low-latency output's stream from them (atomics: this runs on the
// low-latency worker).
void Orlavex::PublishLowLatencyLead(const Common& c) {
    if (!audio_engine || !c.lowLatency) return;
    IoSettings& io = audio_engine->io;
    const int32_t lead = c.lowLatency->leadFrames.load(std::memory_order_relaxed);
    const int32_t hop = c.lowLatency->hopFrames.load(std::memory_order_relaxed);
    if (io.lowLatencyLeadFrames.load(std::memory_order_relaxed) != lead)
        io.lowLatencyLeadFrames.store(lead, std::memory_order_relaxed);
    if (io.lowLatencyHopFrames.load(std::memory_order_relaxed) != hop)
        io.lowLatencyHopFrames.store(hop, std::memory_order_relaxed);
}

// The route's pre-roll: one silent sample through the engine's low-latency entry.
void Orlavex::ProcessLowLatency(bool restart, int rate) {
    Common* c = EngineCore();
    if (c && c->lowLatency) {
        c->ProcessLowLatency(restart, 0.0f, 0.0f, static_cast<float>(rate), static_cast<float>(rate));
        if (restart) PublishLowLatencyLead(*c);
        return;
    }
    TakePendingSamples(1, true);
}

void Orlavex::ProcessQueuedBlock(float* samples, int frames, int channels, int rate, float* second) {
    Modify_samples(0, samples, second, frames, 32, channels, rate, samples, 0, 0);
    processed_frames.fetch_add(frames, std::memory_order_relaxed);
}

void Orlavex::ProcessLowLatencySample(bool block_start, float sample, float second, float rate) {
    // The engine's low-latency entry when the engine has the low-latency path; its framework's
    // collect loop plays the result to the low-latency output route.
    Common* c = EngineCore();
    if (c && c->lowLatency) {
        c->ProcessLowLatency(block_start, sample, second, rate, rate);
        if (block_start) PublishLowLatencyLead(*c);
        return;
    }
    if (InstanceEngine* e = EngineValues()) e->ProcessLowLatency(block_start, sample, second, rate);
    TakePendingSamples(1, true);
}

void Orlavex::DropPendingMain(int positions) {
    if (Framework* fw = MainFramework())
        fw->SubPendingSamples(positions);
    else
        TakePendingSamples(positions, false);
}

float Orlavex::QueueInputRate() { return audio_engine ? static_cast<float>(audio_engine->sampleRate) : 0.0f; }

const CpuAffinitySetting* Orlavex::MainWorkerAffinity() {
    InstanceEngine* e = EngineValues();
    return e ? &e->affinity_recombine : nullptr;
}

const CpuAffinitySetting* Orlavex::LowLatencyWorkerAffinity() {
    InstanceEngine* e = EngineValues();
    return e ? &e->affinity_input : nullptr;
}

// ---------------------------------------------------------------- frame ticker

void Orlavex::StartTicker() {
    if (Handle() != 0) return;
    // Start clears the stop flag, waits for the registration (printing the time-out message
    // when it does not come) and gives the ticker nice +5.
    KZ_Thread::Start(kPriorityNice5);
    KZ_Window::SetFrameTicker(Handle());
}

void Orlavex::LocalThreadFunction() {
    LinuxThreadAllowNice();
    if (InstanceEngine* e = EngineValues()) affinity = &e->affinity_gui;
    while (Handle() == 0) {
        if (StopRequested()) return;
        std::printf("Waiting for thread %s to be created\n", Name());
        ::usleep(1000);
    }
    while (!StopRequested()) {
        ApplyAffinity();
        for (KZ_Window* w : windows) {
            if (w == nullptr) continue;
            if (w->has_x_window.load() && w->mapped.load() && w->visible.load() && !w->paint_pending.load())
                w->SendExpose(w->RootBox());
        }
        ticker_wake.WaitFor(FrameIntervalMs());
    }
}
