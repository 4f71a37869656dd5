#pragma once
// Sound-card and audio-over-IP settings and state of one instance.
#include <cstdint>

#include <atomic>
#include <mutex>

#include "platform/thread_registry.h"
#include "audio_io/devices/sc_device.h"
#include "dsp/resampler/rate_follower.h"
#include "platform/aligned.h"

class InstanceAudioRoute;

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
    uint32_t interfaceAddress = 0;  // network byte order, 0 = the system's choice
    int32_t addressPlan = 0;
    int32_t subrange = 0;
    int32_t streamNumber = 0;
    char streamText[8] = {};
    char streamId[25] = {};
    int32_t sampleRepeat = 1;  // times each received sample is written
    float maxJitter = 0.0f;    // seconds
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
    // Each I/O's applied audio-over-IP address plan (the settings passes read it: atomics).
    std::atomic<int32_t> addressPlan[kIoCount] = {};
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
    // Each I/O's applied enable as the route's refresh last set it (read by other threads).
    std::atomic<bool> enabledApplied[kIoCount] = {};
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
    // The operator's device choice per I/O as the settings store it: the device value (a
    // PortAudio device index, kDeviceValueJack, or an audio-over-IP value) and its kind
    // (0 sound card, 1 JACK, 3 audio over IP, 4 and 5 the values -400000 and -500000).
    int32_t device[kIoCount] = {};
    int32_t deviceKind[kIoCount] = {};
    // The inputs' AES67 kind (0 generic, 1 Pavolen, 2 Dante; -1 no audio-over-IP choice).
    int32_t aes67Kind[kIoCount] = {-1, -1, -1, -1, -1, -1};
    // The operator's block-size choice per I/O for a sound card: 0 the card's default, 1 the block
    // size as the suggested latency, 2 the block size as PortAudio's frames per buffer (the
    // PortAudio latency modes); the block size in frames at rates up to 63999 Hz.
    std::atomic<int32_t> overruleBlocksize[kIoCount] = {};
    std::atomic<int32_t> blocksizeSamples[kIoCount] = {1024, 1024, 1024, 1024, 1024, 1024};
};

// Device values of the device choices.
constexpr int32_t kDeviceValueJack = -200000;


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

    // The factory jitter allowance of an AES67 input: above the longest pause between two
    // packets that a loaded host shows (docs/audio-over-ip.md), so that late packets are not
    // taken for lost ones.
    static constexpr float kFactoryMaxJitterMs = 10.0f;
    // Audio-over-IP settings of inputs 1 and 2.
    struct Aoip {
        int32_t port = 5001;
        // The jitter allowance in milliseconds (the settings hold seconds).
        std::atomic<float> maxJitterMs{kFactoryMaxJitterMs};
        int32_t multicastSubrange = 192;
        // The receiving interface (network byte order, 0 the system's choice) and the Dante
        // plan's last two octets ("X.Y"), as the sound route's device choice takes them.
        uint32_t interfaceAddress = 0;
        char danteText[8] = {};
    } aoip[2];

    char streamEncoding[2][kTextSize];
    char streamTexts[4][kTextSize];

    // Output enables and buffer sizes (the engine keeps copies to detect changes). The control
    // thread writes them while the engine's collect thread and the sound routes read them: each
    // is a value of its own, so relaxed atomics hand them over.
    std::atomic<uint8_t> dsoEnabled{0};           // PARAM_DSO_Enabled (FM output)
    std::atomic<uint8_t> lqllEnabled{0};          // PARAM_LQLL_Enabled (low-latency output)
    std::atomic<uint8_t> normalOutputEnabled{1};  // PARAM_NORMALOUTPUT_Enabled
    std::atomic<uint8_t> input2Enabled{0};        // PARAM_INPUT2_Enabled
    std::atomic<int32_t> dsoBufferSize{0};
    std::atomic<int32_t> normalOutputBufferSize{0};
    std::atomic<int32_t> lqllBufferSize{0};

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

    // Mode flags of the shell that choose the output defaults at a reset.
    bool plmMode = false;
    bool vlkMode = false;

    // Device choices per I/O and the I/O status of the sound routes.
    IoSelection requested[kIoCount];
    IoSelection applied[kIoCount];
    bool requestedEnabled[kIoCount] = {};  // per I/O index; Input (2) is always wanted
    bool appliedEnabled[kIoCount] = {};
    bool streamingEnabled = false;
    bool lowLatencyActive = false;
    // What the low-latency path needs of its output's lead, in frames at the input rate, as its
    // last restart planned it (0 before the first): its frame and one hop per worker beyond the
    // first; and its hop. The low-latency output's stream is sized from these, not from the
    // output latency that serves the main path's large blocks.
    std::atomic<int32_t> lowLatencyLeadFrames{0};
    std::atomic<int32_t> lowLatencyHopFrames{0};
    // Input 2 is applied as wanted (the route's refresh writes it on the thread that runs the
    // exchange passes, which reads it).
    bool input2Active = false;
    float inputBufferSeconds = 0.5f;
    float fmExtraLatency = 0.0f;
    float normalExtraLatency = 0.0f;
    // JACK port choice per I/O: two sets of six channel pairs, chosen by jackSet (the settings
    // pass writes them, the route's device selection reads them).
    std::atomic<int32_t> jackPorts[2][kIoCount][2] = {};
    int32_t jackSet = 0;
    // Route-wide values behind the route's selections A and B.
    int32_t routeValueA = -1;
    int32_t routeValueB = 0;
    int32_t lastRouteValueA = -1;
    int32_t lastRouteValueB = 0;
    // CPU affinity of the audio-over-IP delivery.
    CpuAffinitySetting aoipAffinity;
    bool aoipAffinityOn = false;
    CpuAffinitySetting lastAoipAffinity;
    bool lastAoipAffinityOn = false;
    IoStatusBlock status;

    // ==== Rates the engine's sample-rate plan writes (feeding thread, at every plan); the
    // sound-card layer reads them when it opens or refreshes its streams. status.ioChanged[0]
    // is raised with every write. ====
    std::atomic<float> inputStreamRate{0.0f};  // the input stream: the input rate with rate mode 1, else the upsampled rate
    std::atomic<int32_t> ioRates[3] = {};      // the further I/O rates: the input rate in whole Hz
    std::atomic<uint8_t> inputUpsampling{0};   // upsample the input for the FM output
    // ==== end of the plan's rates ====
    // The operator's sample rate for a sound-card input, in Hz (0: none chosen), which the settings
    // store and the device choice takes when the sound cards are set up.
    std::atomic<int32_t> requestedInputRate{0};
    // Hands the requested choices (requested, requestedEnabled) from the thread that takes the
    // operator's choices to the route's refresh. The refresh only tries it: a refresh that finds
    // it held compares nothing and the next pass tries again, so the exchange never waits.
    std::mutex choiceMutex;
    // An I/O that the JACK server cannot carry (too few ports for its pair, or too low a rate for
    // the FM output) stays off, said once while it lasts.
    bool jackRefusalReported[kIoCount] = {};
};

// Resets the I/O status part of the settings: reset values, then the start values (io_init_state).
void io_reset_state(IoSettings* io);
// Start values of the I/O choices and status.
void io_init_state(IoSettings& io);
