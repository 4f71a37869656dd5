/*
 * Mirrors the window state and the name of the instance into the model's parameters, and shuts the
 * instance down on quit. The mirroring compares against what MainLoopState remembers, so an
 * unchanged value causes no parameter write. The shutdown quiets the sound card manager, moves the
 * route towards its disabled state, polls for that state and tears the application down, whether
 * or not the route got there in time.
 */
#include "app/main_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/application.h"
#include "app/process_modes.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sound_card_manager.h"
#include "settings/model_services.h"

void sync_instance_params(Orlavex* current, MainLoopState& state) {
    if (current == nullptr) return;
    if (!current->MainWindowPtr()->has_x_window.load()) instance_window_visible[0].store(false);
    const bool visible = instance_window_visible[0].load();
    if (visible != state.visible_written) {
        if (ModelServices* m = current->GetModel()) m->SetInstanceVisibleParam(visible);
        state.visible_written = visible;
    }
    if (InstanceEngine* e = current->EngineValues()) {
        const std::string name = e->InstanceName();
        // name_copy has room for 31 characters and the terminator, so only 31 are compared: a
        // 40-character name still matches its shortened copy and is not written again on every
        // pass.
        if (std::strncmp(name.c_str(), state.name_copy, 31) != 0) {
            std::snprintf(state.name_copy, sizeof state.name_copy, "%s", name.c_str());
            if (ModelServices* m = current->GetModel()) m->SetInstanceNameParam(state.name_copy);
        }
    }
}

bool end_instance(SoundCardManager& manager, Orlavex*& current, int wait_ms) {
    manager.BeginQuit();
    manager.SetOverseerAffinity(nullptr, false);
    manager.SetProcessingAffinity(nullptr);
    ::usleep(10000);
    bool disabled = true;
    {
        std::lock_guard<std::recursive_mutex> end_lock(instance_end_mutex());
        InstanceAudioRoute* r = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(manager.InstanceMutex());
            r = manager.Route(0);
            if (r) {
                // A route that was set up but never ran goes straight to stopped.
                r->state.store(r->state.load() == InstanceRouteState::Ready ? InstanceRouteState::Stopped
                                                                           : InstanceRouteState::StopRequested);
            }
        }
        // The manager's threads take its instance mutex while they walk the route to disabled,
        // so the wait holds only instance_end_mutex. Bounded: a route that never stops must not
        // hold the process forever.
        if (r) {
            disabled = false;
            // The state is read before the time is checked, so a wait_ms of 0 still gets one look;
            // with 25 the reads come at about 0, 10, 20 and 30 ms.
            for (int waited = 0;; waited += 10) {
                if (r->state.load() == InstanceRouteState::Disabled) {
                    disabled = true;
                    break;
                }
                if (waited >= wait_ms) break;
                ::usleep(10000);
            }
            if (!disabled)
                std::fprintf(stderr, "Instance %d did not enter Disabled state after %d seconds, aborting wait.\n",
                             1, wait_ms / 1000);
        }
    }
    // By now instance_end_mutex has been released, so the teardown runs without it.
    current->Teardown();
    current = nullptr;
    return disabled;
}
