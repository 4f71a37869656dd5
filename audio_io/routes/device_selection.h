#pragma once
// Turning the engine's I/O choices into devices and route bindings.
#include "audio_io/devices/sc_device.h"
#include "audio_io/devices/sound_device_entry.h"

#include <vector>

class InstanceAudioRoute;
struct EngineAudioIo;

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
