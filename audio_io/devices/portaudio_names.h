#pragma once
// Names of PortAudio devices for one direction (0 input, 1 output): the raw name, a display
// name with the host interface, and a list name with the host interface and the sample rates
// the device accepts; the device count and a small code for the host interface.
//
// The texts live in buffers of the calling thread (one set per direction); they stay valid until
// the same thread asks again for the same direction.
#include <cstdint>

bool portaudio_input_names(int index, const char** rawName, const char** displayName, const char** listName);
bool portaudio_output_names(int index, const char** rawName, const char** displayName, const char** listName);
bool portaudio_device_display_name(int direction, int index, const char** displayName, const char** listName);
int portaudio_device_count(int direction);
int portaudio_host_api_code(int direction, int index);

// Code of a device name: the first (at most four) bytes after its first "(", first byte highest.
int32_t device_name_code(const char* name);
// Copies a device name (at most limit source bytes), mending two-byte sequences that start with
// 0xC5; always terminated.
void clean_device_name_bytes(char* out, const char* source, int limit);
// The rate list of a rate mask (bit 0 = 32 kHz ... bit 7 = 192 kHz), e.g. " 44.1 - 96 kHz".
void portaudio_rate_list(unsigned mask, char* out, int size);
