#pragma once
// Sound-card and audio-over-IP settings and state of one instance.
#include <cstdint>

#include "dsp/resampler/rate_follower.h"
#include "engine/aligned.h"

class InstanceAudioRoute;
struct CpuAffinitySetting;

struct IoSettings : AlignedNew<IoSettings> {
    static constexpr int kTextSize = 1024;
    static constexpr int kIoSlots = 6;

    // vlk: a VLK marker file was present when the engine was built.
    explicit IoSettings(bool vlk);

    // The first six flags (on, off in the VLK mode).
    uint8_t autoReopenDevices = 1;
    uint8_t pavolenDiscovery = 1;   // PARAM_Input1_Pavolen_Discovery_Enabled
    uint8_t listDevicesAtStart = 1;
    uint8_t streamAnnouncements = 1;
    uint8_t aoipInput1 = 1;
    uint8_t aoipInput2 = 1;
    uint8_t danteDiscovery = 0;     // PARAM_Input1_Dante_Discovery_Enabled
    uint8_t ravennaDiscovery = 1;   // PARAM_Input1_Ravenna_Discovery_Enabled

    // Audio-over-IP settings of inputs 1 and 2.
    struct Aoip {
        int32_t port = 5001;
        float maxJitterMs = 0.1f;
        int32_t multicastSubrange = 192;
    } aoip[2];

    char streamEncoding[2][kTextSize];
    char streamTexts[4][kTextSize];

    // Output enables and buffer sizes (the engine keeps copies to detect changes).
    uint8_t dsoEnabled = 0;
    uint8_t lqllEnabled = 0;
    uint8_t normalOutputEnabled = 1;
    uint8_t input2Enabled = 0;
    int32_t dsoBufferSize = 0;
    int32_t normalOutputBufferSize = 0;
    int32_t lqllBufferSize = 0;

    int32_t instanceNumber = 0;
    CpuAffinitySetting* affinity = nullptr;  // entry 22 of the engine's second table (not owned)
    InstanceAudioRoute* route = nullptr;     // not owned
    int32_t routeState = -1;

    RateFollower inputFollower;

    // Status part, cleared by io_reset_state.
    uint8_t firstStart = 1;
    uint8_t referenceMode[2] = {0, 0};
    uint8_t inputPresent[2] = {0, 0};
    uint8_t outputPresent[4] = {0, 0, 0, 0};
    float outputActivity[4] = {0, 0, 0, 0};
    float outputBuffer[4] = {0, 0, 0, 0};
    int32_t deviceState[kIoSlots] = {-3, -3, -3, -3, -3, -3};
    uint8_t overflow[kIoSlots] = {};
    uint8_t underflow[kIoSlots] = {};
};

// Resets the I/O status part of the settings.
void io_reset_state(IoSettings* io);
