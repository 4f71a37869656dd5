/*
 * Gives the I/O settings their start values: the constructor derives six switches from the VLK
 * flag and fills the text buffers, while io_reset_state puts the status part back and then has the
 * route state reset.
 */
#include "audio_io/io_settings.h"

#include "audio_io/routes/engine_io.h"

#include <cstdio>
#include <cstring>

IoSettings::IoSettings(bool vlk) {
    vlkMode = vlk;
    const uint8_t first = vlk ? 0 : 1;
    autoReopenDevices = first;
    pavolenDiscovery = first;
    listDevicesAtStart = first;
    streamAnnouncements = first;
    aoipInput1 = first;
    aoipInput2 = first;
    // Neither text array has an initialiser in the class, so without these clears the unused
    // entries would hold indeterminate bytes.
    std::memset(streamEncoding, 0, sizeof(streamEncoding));
    std::memset(streamTexts, 0, sizeof(streamTexts));
    static const char kEncoding[] =
        "#transcode{vcodec=none,acodec=mp3,ab=128,channels=2,samplerate=44100}:std{access=http,mux=raw,"
        "dst=127.0.0.1:8080}";
    std::snprintf(streamEncoding[0], kTextSize, "%s", kEncoding);
    std::snprintf(streamEncoding[1], kTextSize, "%s", kEncoding);
}

void io_reset_state(IoSettings* io) {
    if (!io) return;
    io->firstStart = 1;
    io->referenceMode[0] = io->referenceMode[1] = 0;
    for (auto& p : io->inputPresent) p = 0;
    for (auto& p : io->outputPresent) p = 0;
    for (auto& a : io->outputActivity) a = 0.0f;
    for (auto& b : io->outputBuffer) b = 0.0f;
    for (int i = 0; i < IoSettings::kIoSlots; ++i) {
        io->deviceState[i] = -3;
    }
    io_reset_route_state(*io);
}
