#include "app/main_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/application.h"
#include "app/process_modes.h"
#include "audio_io/route_services.h"
#include "settings/model_services.h"

void sync_instance_params(Orlavex* current, MainLoopState& state) {
    if (current == nullptr) return;
    if (!current->MainWindowPtr()->has_x_window.load()) instance_window_visible[0].store(false);
    const bool visible = instance_window_visible[0].load();
    if (visible != state.visible_written) {
        if (ModelServices* m = current->GetModel()) m->SetInstanceVisibleParam(visible);
        state.visible_written = visible;
    }
    if (InstanceEngine* e = current->Engine()) {
        const std::string name = e->InstanceName();
        if (std::strncmp(name.c_str(), state.name_copy, 31) != 0) {
            std::snprintf(state.name_copy, sizeof state.name_copy, "%s", name.c_str());
            if (ModelServices* m = current->GetModel()) m->SetInstanceNameParam(state.name_copy);
        }
    }
}

bool end_instance(DeviceManagerServices& manager, Orlavex*& current, int wait_ms) {
    manager.SetAffinityUse(false, nullptr);
    manager.SetProcessingAffinity(nullptr);
    ::usleep(10000);
    bool disabled = true;
    {
        std::lock_guard<std::recursive_mutex> end_lock(instance_end_mutex());
        std::lock_guard<std::recursive_mutex> lock(manager.InstanceMutex());
        manager.instance_count.fetch_sub(1);
        if (RouteServices* r = current->route) {
            r->SetState(r->State() == kRouteSetUp ? kRouteStopping : kRouteStopRequested);
            // Bounded: a route that never stops must not hold the process forever.
            disabled = r->WaitDisabled(wait_ms);
            if (!disabled)
                std::fprintf(stderr, "Instance %d did not enter Disabled state after %d seconds, aborting wait.\n",
                             1, wait_ms / 1000);
        }
    }
    current->Teardown();
    current = nullptr;
    return disabled;
}
