#pragma once
// The engine's I/O settings record and the engine values that the sound routes read and write.
// The engine object holds one EngineAudioIo; the settings passes fill the requested choices.
#include <atomic>
#include <cstdint>

#include "audio_io/devices/sc_device.h"
#include "dsp/resample/rate_follower.h"

class InstanceAudioRoute;
class Orlavex;

constexpr int kIoCount = 6;
constexpr int kIoNone = -9999;  // device index / JACK port: nothing chosen

// One I/O's device choice; the engine keeps a requested and an applied copy.
struct IoSelection {
    SCDeviceType kind = SC_DEVICE_PORTAUDIO;
    int32_t deviceIndex = -1;
    int32_t channelA = -1;
    int32_t channelB = -1;
    int32_t sampleRate = 44100;
    // PortAudio values.
    int32_t latencyMode = 0;
    int32_t framesPerBuffer = 0;
    double latencyFactor = 1.0;
    // Audio-over-IP values.
    int32_t interfaceAddress = 0;
    int32_t addressPlan = 0;
    int32_t subrange = 0;
    int32_t streamNumber = 0;
    char streamText[8] = {};
    char streamId[25] = {};
    bool sampleRepeat = false;
    int32_t maxJitter = 0;
    // Device and stream texts.
    char deviceText[1024] = {};
    char apiText[65] = {};
    char streamName[257] = {};
    char streamAddress[65] = {};
    char sourceName[65] = {};
    char sessionA[129] = {};
    char sessionB[129] = {};
    bool flags[2] = {};
    float outputLatency = 0.1f;

    // True when any compared value differs (the output latency only when withLatency).
    bool Differs(const IoSelection& o, bool withLatency) const;
};

// Status of the six I/Os: what is chosen, whether it works, why not.
struct IoStatusBlock {
    std::atomic<InstanceAudioRoute*> route{nullptr};
    std::atomic<int32_t> requestedKind[kIoCount] = {};
    std::atomic<int32_t> appliedKind[kIoCount] = {};
    int32_t addressPlan[kIoCount] = {};
    int32_t configuredRate = 48000;
    int32_t requestedRate[kIoCount] = {};
    std::atomic<bool> overflow[kIoCount] = {};
    std::atomic<bool> underflow[kIoCount] = {};
    std::atomic<int32_t> counterA[kIoCount] = {};
    std::atomic<int32_t> counterB[kIoCount] = {};
    std::atomic<float> statValue[kIoCount] = {};
    std::atomic<float> statTimeConstant[kIoCount] = {};
    bool fastStatistics = false;
    struct Copy {
        int32_t kind = -1;
        int32_t deviceIndex = -1;
    } statusCopy[kIoCount];
    std::atomic<bool> ioChanged[2] = {};
    std::atomic<bool> restartRequest{false};
    std::atomic<bool> inputUsed{false};
    std::atomic<bool> input2Used{false};
    int32_t refreshCounter = 0;
    std::atomic<bool> suspendDeviceChanges{false};
    std::atomic<bool> fmUpsamplingWarning{false};
    int64_t lastRefreshNs = 0;
    bool accumulatedChange = false;
    float levels[kIoCount] = {};
    float gains[kIoCount] = {};
};

struct IoSettings {
    IoSelection requested[kIoCount];
    IoSelection applied[kIoCount];
    bool requestedEnabled[kIoCount] = {};  // per I/O index; Input (2) is always wanted
    bool appliedEnabled[kIoCount] = {};
    bool dsoEnabled = false;               // PARAM_DSO_Enabled (FM output)
    bool lqllEnabled = false;              // PARAM_LQLL_Enabled (low-latency output)
    bool normalOutputEnabled = true;       // PARAM_NORMALOUTPUT_Enabled
    bool input2Enabled = false;            // PARAM_INPUT2_Enabled
    bool streamingEnabled = false;
    bool lowLatencyActive = false;
    bool input2Active = false;
    float inputBufferSeconds = 0.5f;
    float fmExtraLatency = 0.0f;
    float normalExtraLatency = 0.0f;
    // JACK port choice per I/O: two sets of six channel pairs, chosen by jackSet.
    int32_t jackPorts[2][kIoCount][2] = {};
    int32_t jackSet = 0;
    // Route-wide values behind the route's selections A and B.
    int32_t routeValueA = -1;
    int32_t routeValueB = 0;
    int32_t lastRouteValueA = -1;
    int32_t lastRouteValueB = 0;
    // CPU affinity of the audio-over-IP delivery.
    ScAffinity aoipAffinity;
    bool aoipAffinityOn = false;
    ScAffinity lastAoipAffinity;
    bool lastAoipAffinityOn = false;
    IoStatusBlock status;
};

// The engine values of the sound I/O.
struct EngineAudioIo {
    int32_t sampleRate = 48000;
    int32_t mainStepLength = 4096;
    int32_t pipelineFactor = 1;
    int32_t lowLatencyFrames = 1;
    std::atomic<bool> soundIoStarted{false};
    std::atomic<bool> ioChanged{false};
    float inputGainL = 1.0f;      // from PARAM_INPUT1_Gain and PARAM_INPUT1_Gain_Balance
    float inputGainR = 1.0f;
    float input2Gain = 1.0f;      // PARAM_INPUT2_Gain
    int32_t selectDifferentChannels = 0;  // PARAM_TRIPLEAUDIO_select_different_channels
    bool input2AddToInput1 = false;       // PARAM_INPUT2_AddToInput1
    bool input2AsBackup = false;          // PARAM_INPUT2_AddToInput1_AsBackup
    float backupLevel = 0.0f;             // PARAM_INPUT2_AddToInput1_AsBackup_Level (full scale 1)
    float backupTime = 65.0f;             // PARAM_INPUT2_AddToInput1_AsBackup_Time (seconds)
    float backupFadeIn = 1.0f;
    float backupFadeBack = 0.25f;
    bool inputFreeRun = true;             // Input plays the signal-loss tone when its device fails
    float excessTimer = 0.0f;
    float excessLimit = 30.0f;
    RateFollowerParams followers[3];      // Input, Input 2, Normal output
    // Meters' alert request for OUTPUT_LEVEL_INPUT and OUTPUT_LEVEL_INPUT2 (written per pass,
    // carried to the meters by the model's periodic update).
    std::atomic<bool> inputAlert{false};
    IoSettings io;
};

// ---- I/O status operations ----
const char* io_route_name(int io);
bool io_is_running(const IoStatusBlock& s, int io);
void update_route_sample_rate(Orlavex* app);
bool io_error_text(const IoStatusBlock& s, int io, char* out);
bool io_query_state(const IoStatusBlock& s, int io, int target, float& fill, int& code);
bool io_input_fill(const IoStatusBlock& s, int io, float& fill, int& code);
bool io_warning_flag(const IoStatusBlock& s);
void set_io_warning_flag(IoStatusBlock& s, bool on);
bool take_io_changed(IoStatusBlock& s);
bool take_route_device_change(IoStatusBlock& s);
bool realign_route_inputs(IoStatusBlock& s);
void io_reset_statistics(IoStatusBlock& s, int io, bool full);
void io_init_state(IoSettings& io);
// Mode flags of the shell that choose the output defaults.
void io_reset_state(IoSettings& io, bool plmMode, bool vlkMode);

class PDisplayTwo;
// Carries the exchange pass's alert request to the Input and Input 2 level meters; run by the
// model's periodic update, never by an audio thread.
void apply_input_alerts(const EngineAudioIo& engine, PDisplayTwo* input, PDisplayTwo* input2);
