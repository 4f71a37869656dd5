// The synchronisation passes over the parameter list. The per-section work of each pass is
// added by the section routines; what runs here is the part every parameter shares.
#include "audio_io/io_settings.h"
#include "params/p_enum.h"
#include "params/p_popup.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/lists/io_device_kind.h"
#include "settings/model.h"
#include "settings/par_set.h"

// Pass 1: react to changes.
void ParSet::ReactToChanges() { ++passRuns[1]; }

// Pass 2: apply the users' rights of every scope to every parameter.
void ParSet::ApplyUserRights(int level) {
    ++passRuns[2];
    for (Param* p : ordered) p->UpdateViewMembership(0, level, -1, rights, inclusion);
}

// Pass 3: decide what is shown; every parameter refreshes its enabled state and the cached
// bypass state.
void ParSet::UpdateVisibility() {
    ++passRuns[3];
    for (Param* p : ordered) p->RefreshShown(p->enabled.load());
}

// Pass 4: copy parameter values into the engine's settings. The popups' remembered choices
// are mirrored with their linked settings here, so that a choice made by the user reaches
// the settings file and a choice read from a file makes the popup answer itself.
void ParSet::StoreToEngine() {
    ++passRuns[4];
    if (engineIo) StoreToEngineIo(*engineIo);
    if (!model) return;
    for (const auto& list : {model->Popups(), model->WarningEntries()})
        for (PPopup* popup : list) mirror_enum_value(popup);
}

void ParSet::StoreToEngineIo(IoStatusBlock& io) {
    struct Route {
        int32_t item;
        int route;
        bool absent;
    };
    const Route routes[] = {{NOSAVEPARAM_INPUT1_Device, 2, no_input_device_list},
                            {NOSAVEPARAM_NORMALOUTPUT_Device, 4, no_output_device_list}};
    for (const Route& r : routes) {
        auto* item = r.absent ? nullptr : dynamic_cast<PEnum*>(GetParam(r.item));
        const int32_t c = item ? item->value.load() : kDeviceValueJack;
        if (item) io.device[r.route] = c;
        io.deviceKind[r.route] = io_device_kind(c);
    }
}
