#include "settings/device_settings.h"

#include "audio_io/devices/jack_device.h"
#include "audio_io/routes/device_selection.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/sound_card_manager.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "settings/declarations/io_device_items.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/lists/device_lists.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

bool apply_device_settings(ParSet& set, const char* path, EngineAudioIo& engine) {
    SettingsMap map;
    const bool read = path && path[0] && SettingsMap::ReadFile(path, map);
    return apply_device_settings(set, read ? &map : nullptr, engine);
}

bool apply_device_settings(ParSet& set, const SettingsMap* settings, EngineAudioIo& engine) {
    IoSettings& io = engine.io;
    // The main input also offers the AES67 streams (not in the VLK mode).
    set.inputDeviceList = build_device_list(portaudio_device_entries(0), !set.startup.vlk);
    set.outputDeviceList = build_device_list(portaudio_device_entries(1));
    // The JACK port items list the hardware ports of the server the JACK client is open on.
    SCDeviceBase* jack = SoundCardManager::Instance().JackDevice();
    if (SCJackDevice* j = jack ? jack->AsJackDevice() : nullptr) {
        set.jackCapturePorts = build_jack_port_list(j->HardwarePortNames(true));
        set.jackPlaybackPorts = build_jack_port_list(j->HardwarePortNames(false));
    }
    give_io_device_lists(set, &io);
    if (settings) {
        set.ReadSettings(*settings, ID_SAVE_TOTALINI);
        // The loaded values reach the engine's fields before the devices start.
        set.StoreToEngine();
    }
    set.engineIo = &io.status;
    set.routeFollowers = engine.followers;
    set.routeFollowerSequence = &engine.followerSequence;
    set.routeFollowerStatus = engine.followerStatus;
    set.routeInputs = &engine;
    store_route_device_choices(set, io);
    set.StoreRouteInputs();
    set.StoreRateFollowers();
    set.StoreToEngineIo(io.status);
    // The FM output is wanted as its switch says; without the switch (VLK mode) the record's own
    // value stands.
    if (Param* fm = set.GetParam(PARAM_DSO_Enabled)) io.dsoEnabled = get_current_bool_value(fm) ? 1 : 0;
    // The route's refresh reads the requested choices; it skips its comparison meanwhile.
    const bool wasSuspended = io.status.suspendDeviceChanges.exchange(true);
    const bool changed = io_take_device_choices(engine);
    io.status.suspendDeviceChanges.store(wasSuspended);
    return changed;
}
