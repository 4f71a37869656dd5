#pragma once
// The device lists that the operator chooses the sound devices from: JACK first, then every
// sound device present for the direction, grouped under its host interface. An option's name
// is what a settings file stores, so a device is found again by name when the devices are
// counted in another order at the next start.
#include <cstdint>
#include <string>
#include <vector>

#include "audio_io/devices/sound_device_entry.h"
#include "params/p_enum.h"

// The caption and stored name of the JACK option.
inline constexpr const char* kJackDeviceName = "Jack";

// Builds a device list: the JACK option (value kDeviceValueJack) and, per host interface in
// the order the devices come, a heading (level 1, not selectable) and its devices. Headings
// get values below -1000000 so that no device value and no choice of the engine meets them.
// Devices whose display name is empty are left out; of two devices with the same display
// name the first keeps it (the settings file could not tell them apart). With aes67 (the main
// input's list outside the VLK mode) a tree node "AES67 (AoIP)" with the three audio-over-IP
// choices follows: -299999 "AES67 Generic", -299998 "AES67 Pavolen", -299997 "AES67 Dante".
std::vector<EnumOption> build_device_list(const std::vector<SoundDeviceEntry>& devices, bool aes67 = false);

// The same list without the audio-over-IP node and choices (Input 2's list).
std::vector<EnumOption> without_aes67_entries(const std::vector<EnumOption>& list);

// The option list of a JACK port item: the server's hardware ports in its order, each valued and
// written as its number ("0", "1", ...), as the port choices count them, and shown by its name.
std::vector<EnumOption> build_jack_port_list(const std::vector<std::string>& portNames);
