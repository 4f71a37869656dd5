#pragma once
// The operator's sound-device choice as the settings hold it: the device lists, the device
// items and their stored device names, carried to the engine's I/O record.
class ParSet;
class SettingsMap;
struct EngineAudioIo;

// The operator's device choice from the settings file at path: builds the device lists from
// the PortAudio devices present, gives the device items their lists (starting from the route's
// current choice), loads every item's stored value (the device names among them), copies the
// loaded values into the engine's fields (the value-copying pass) and carries the choice, with the
// FM output's switch, to the I/O record. True when the I/O choice changed. Runs while the
// application starts, before its route is ready: the lists are replaced in place, so no other
// thread may read the items meanwhile.
bool apply_device_settings(ParSet& set, const char* path, EngineAudioIo& engine);
// The same with the settings file already read (null: none was read).
bool apply_device_settings(ParSet& set, const SettingsMap* settings, EngineAudioIo& engine);
