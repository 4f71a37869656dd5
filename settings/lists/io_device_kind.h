#pragma once
// The kind of a device value: 3 for the audio-over-IP values (-300000 to -200001), 4 for
// -400000, 5 for -500000, 1 for JACK (-200000), 0 for a sound card (every other value).
#include <cstdint>

constexpr int32_t io_device_kind(int32_t c) {
    if (c >= -300000 && c <= -200001) return 3;
    if (c == -400000) return 4;
    if (c == -500000) return 5;
    if (c == -200000) return 1;
    return 0;
}

// The AES67 kind of an audio-over-IP value: 0 generic (-299999), 1 Pavolen (-299998), 2 Dante
// (-299997); -1 for every other value (-300000 included).
constexpr int32_t io_aes67_kind(int32_t c) {
    return static_cast<uint32_t>(c + 300000) <= 99999u ? c + 299999 : -1;
}
