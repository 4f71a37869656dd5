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
#include "audio_io/route_services.h"
#include "engine/cpu.h"
#include "engine/fft_specs.h"
#include "engine/thread_failure.h"
#include "gui/pixel_buffer_pool.h"
#include "settings/model_services.h"

namespace {

// Built during static initialisation, in this order: the marker-file probe and the duplicate
// detector, then the pixel-buffer pool and the application object (destroyed at exit).
struct ProcessObjects {
    ProcessObjects() {
        probe_marker_files();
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

    if (XInitThreads() == 0) std::fputs("Starting X threads failed!\n", stderr);

    try {
        init_signal_library_once();
        init_fft_specs();
        detect_cpu();
    } catch (...) {
        record_last_error("Error in CvostrelApp::InitInstanceInternal");
    }

    Orlavex& app = the_application();
    DeviceManagerServices& manager = DeviceManagerServices::Instance();
    manager.Start(0);

    InstanceDescriptor descriptor;
    {
        std::lock_guard<std::recursive_mutex> lock(manager.InstanceMutex());
        RouteServices* r = manager.Route();
        if (r == nullptr) {
            r = new RouteServices(0);
            manager.SetRoute(r);
        }
        app.route = r;
        descriptor.instanceNumber = 0;
        descriptor.routeState = 0;
        manager.instance_count.fetch_add(1);
        if (r) r->Setup(&app, 0, gui_enabled, descriptor);
    }

    if (InstanceEngine* e = app.Engine()) {
        manager.SetAffinityUse(true, &e->affinity_server);
        manager.SetProcessingAffinity(&e->affinity_input);
    }

    Orlavex* current = &app;
    duplicate_detector().SetApplication(current);

    MainLoopState loop_state;
    while (manager.instance_count.load() > 0) {
        sync_instance_params(current, loop_state);
        main_loop_wait(kMainLoopMs);
        if (current && quit_signal_received()) current->RequestQuit();
        if (current && current->QuitRequested()) end_instance(manager, current, kInstanceEndWaitMs);
    }

    // Shut-down.
    duplicate_detector().Stop();
    if (RouteServices* r = manager.Route()) {
        bool told = false;
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const int s = r->State();
            if (s == kRouteNone || s == kRouteDisabled) break;
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start).count();
            if (waited > 1000 && !told) {
                std::printf("Waining for instance %d to enter Disabled state...\n", 1);
                std::fflush(stdout);
                told = true;
            }
            if (waited >= kInstanceEndWaitMs) {
                std::fprintf(stderr, "Instance %d did not enter Disabled state after %d seconds, aborting wait.\n",
                             1, kInstanceEndWaitMs / 1000);
                break;
            }
            ::usleep(50000);
        }
    }
    manager.Stop();
    if (!vlk_mode) stop_stream_announcement_listener();
    release_fft_specs();
    std::fflush(stdout);
    std::fflush(stderr);
    return 0;
}
