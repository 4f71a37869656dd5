#include "app/process_entry.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/application.h"
#include "app/duplicate_detector.h"
#include "app/main_loop.h"
#include "app/process_modes.h"
#include "app/quit_signals.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sound_card_manager.h"
#include "platform/cpu.h"
#include "engine/instance/engine_markers.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "gui/pixel_buffer_pool.h"
#include "settings/model_services.h"

namespace {

// Built during static initialisation, in this order: the marker-file probe and the duplicate
// detector, then the pixel-buffer pool and the application object (destroyed at exit).
struct ProcessObjects {
    ProcessObjects() {
        run_static_setup();
        detector = std::make_unique<DuplicateApplicationDetector>();
        instance_end_mutex();
        PixelBufferPool::Instance();
        application.reset(new Orlavex(-1));
    }
    std::unique_ptr<DuplicateApplicationDetector> detector;
    std::unique_ptr<Orlavex> application;
};

ProcessObjects& process_objects() {
    static ProcessObjects objects;
    return objects;
}

// Touches the objects during static initialisation, before main runs.
const bool process_objects_built = (process_objects(), true);

constexpr int kMainLoopMs = 250;
constexpr int kInstanceEndWaitMs = 5000;  // bound of every wait for the route to be disabled

}  // namespace

Orlavex& the_application() { return *process_objects().application; }

DuplicateApplicationDetector& duplicate_detector() { return *process_objects().detector; }

int CvostrelApp::InitInstanceInternal(int argc, char** argv) {
    (void)process_objects_built;
    install_quit_signal_handlers();
    clear_last_error();
    gui_enabled = true;

    if (read_command_line(argc, argv, stdout, stderr) == CommandLineOutcome::ExitNow) std::exit(0);
    // The engines build the low-latency path when the process allows it (the command line and
    // the marker files decide).
    engine_low_latency_enabled.store(low_latency_allowed);

    if (XInitThreads() == 0) std::fputs("Starting X threads failed!\n", stderr);

    try {
        init_signal_library_once();
        // Measured transform plans, kept for this machine in the user's cache folder: a first
        // start plans by estimate and measures in the background once it runs.
        fft_keep_measured_plans(fft_default_wisdom_path(), FftMeasuring::kInBackground, kFftPlanTimeLimitSeconds);
        init_fft_specs();
        detect_cpu();
    } catch (...) {
        record_last_error("Error in CvostrelApp::InitInstanceInternal");
    }

    Orlavex& app = the_application();
    SoundCardManager& manager = SoundCardManager::Instance();
    manager.SetVlkMode(vlk_mode);
    manager.Start(true);
    // Until the I/O settings choose the devices, the JACK edition runs on the JACK server.
    if (SoundCardManager::prefer_jack && app.Engine()) io_select_jack_edition(*app.Engine());

    // The route's set-up starts the application (with or without window), pre-rolls it with
    // silence and marks the route ready.
    InstanceDescriptor descriptor;
    descriptor.instanceNumber = 0;
    descriptor.route = manager.Route(0);
    descriptor.routeState = descriptor.route ? 0 : -1;
    manager.SetupInstance(&app, gui_enabled ? 1 : 0, &descriptor);

    if (InstanceEngine* e = app.EngineValues()) {
        manager.SetOverseerAffinity(&e->affinity_server, true);
        manager.SetProcessingAffinity(&e->affinity_input);
    }

    Orlavex* current = &app;
    duplicate_detector().SetApplication(current);
    // Every transform of the start is planned: what the cache folder did not hold is measured now.
    fft_measure_queued_plans();

    // The process runs one instance: the loop ends when it has ended.
    MainLoopState loop_state;
    while (current != nullptr) {
        sync_instance_params(current, loop_state);
        current->RunPendingServices();
        main_loop_wait(kMainLoopMs);
        if (quit_signal_received()) current->RequestQuit();
        if (current->QuitRequested()) end_instance(manager, current, kInstanceEndWaitMs);
    }

    // Shut-down: the manager waits (at most 5 seconds) for the route to be disabled, stops its
    // threads, deletes every device and the route.
    duplicate_detector().Stop();
    manager.Shutdown();
    release_fft_specs();
    std::fflush(stdout);
    std::fflush(stderr);
    return 0;
}
