#pragma once
// Turning the engine's I/O choices into devices and route bindings.
#include "audio_io/devices/sc_device.h"

#include <vector>

class InstanceAudioRoute;
class ParSet;
struct EngineAudioIo;
struct SoundDeviceEntry;

bool refresh_route_devices(InstanceAudioRoute& route, EngineAudioIo& engine);
bool compare_io_settings(InstanceAudioRoute& route, EngineAudioIo& engine);
void commit_io_refresh(EngineAudioIo& engine);

void set_target_enabled(InstanceAudioRoute& route, int io, int target, bool on);
void set_target_rate(InstanceAudioRoute& route, int io, int target, int rate);
void set_target_latency(InstanceAudioRoute& route, int io, int target, float seconds);
void set_target_kind(InstanceAudioRoute& route, int io, int target, SCDeviceType kind);
void set_target_channel(InstanceAudioRoute& route, int io, int target, int channelSlot, int channel);
void set_target_device(InstanceAudioRoute& route, int io, int target, int deviceIndex);
void set_route_reference(InstanceAudioRoute& route, int a, int b);
void fail_route_devices(InstanceAudioRoute& route);

// The PortAudio devices of one direction (0 input, 1 output) that have channels in it and
// accept a sample rate, in PortAudio's order; empty while PortAudio is not initialised.
std::vector<SoundDeviceEntry> portaudio_device_entries(int direction);

// The operator's device choice from the settings file at path: builds the device lists from
// the PortAudio devices present, declares the device items (starting from the engine's
// current choice), loads their stored device names, runs the settings' store into the engine
// and carries the choice to the I/O record. True when the I/O choice changed. Runs while the
// application starts, before its route is ready: the lists are replaced in place, so no other
// thread may read the items meanwhile.
bool apply_device_settings(ParSet& set, const char* path, EngineAudioIo& engine);
