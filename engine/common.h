#pragma once
// The engine of one running instance: owns everything the audio path of the instance needs.
#include <cstdint>
#include <ctime>
#include <mutex>

#include "app/net_interfaces.h"
#include "app/program_paths.h"
#include "engine/aligned.h"
#include "engine/chain_context.h"
#include "engine/io_frame.h"
#include "engine/old_new.h"
#include "engine/rate_plan.h"
#include "engine/scheduler.h"
#include "engine/work_context.h"
#include "fmrds/uecp_config.h"

class Model;
struct InstanceDescriptor;
struct AnalysisBlock;
struct IoSettings;
class Framework;
class ProcessingChain;
struct RateFollower;
struct AudioSubchainSettings;
struct peq_data;
class LowpassStream;
class OutputFilter;
class RdsSettings;
class RDS;
struct RdsTextSlots;
class Metering;
class Tilt;
class History;
class QuillexBridge;
class Mpx;
class RdsSync;
struct RdsSyncState;
class Calibrate;
template <bool A, bool B>
class Emphasis;
struct AffinityEntry;
struct SampleExchange;
struct LowLatencyFeed;

struct NetworkInterfaceRecord {
    char name[64];
    char ipv4[64];
    char ipv6[64];
    int32_t index;
};

class CommonBase : public AlignedNew<CommonBase> {
public:
    virtual ~CommonBase() {}
    virtual int GetNetworkInterfaceCount() = 0;
    virtual NetworkInterfaceRecord GetNetworkInterface(int i) = 0;
    virtual void ReadHistory(int i) = 0;
    virtual void EmptyHook() = 0;
};

class Common : public AlignedNew<Common>, public CommonBase {
public:
    using AlignedNew<Common>::operator new;
    using AlignedNew<Common>::operator delete;

    static constexpr int kUsers = 31;
    static constexpr int kAffinityEntries = 25;
    static constexpr int kAffinityRdsIo = 22;
    static constexpr int kUecpSlots = 10;
    static constexpr int kNoiseTable = 4096;
    static constexpr int kRdsReceiverStreams = 5;
    static constexpr int kStartupLimitIdle = 1920000;
    static constexpr int kStartupCounterIdle = 1920001;

    // descriptor may be null: instance 0, no codec link, no host context, route state -1.
    Common(Model* model, const InstanceDescriptor* descriptor);
    ~Common() override;
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;

    int GetNetworkInterfaceCount() override;
    NetworkInterfaceRecord GetNetworkInterface(int i) override;
    void ReadHistory(int i) override;
    void EmptyHook() override;

    // Engine methods used by construction.
    void CreateWorkContext();
    void ResetDefaults(bool all);
    void UpdateStreamSettings();
    void SetupInstanceTexts();
    void CreateLowLatencyEngine();
    // RDS synchronisation of one block of the external RDS input (every stride-th value).
    void RunRdsSync(const float* input, int count, int stride, float rate);

    // Back pointer (not owned).
    Model* model = nullptr;
    // Web server settings.
    uint8_t webserverEnable = 0;
    int32_t webserverPort = 8080;
    char webserverWhitelist[1024];
    // Program paths of the instance.
    ProgramPaths paths{};
    // Users and log-in.
    OldNew_cstr<32ul> userNames[kUsers];
    OldNew_cstr<64ul> userPasswords[kUsers];
    char userTexts[kUsers][33];
    OldNew<bool> passwordProtectionOn;
    OldNew<bool> passwordProtectionExcludeNative;
    OldNew<bool> loginCheckPending;
    OldNew_cstr<33ul> adminName;
    OldNew_cstr<65ul> adminPassword;
    OldNew<int> adminRights[9];
    int32_t adminPlain = 1;
    // Users and rights: see engine/users.cpp.
    char adminPasswordConfirm[65] = {};
    int32_t userViewRights[kUsers];
    int32_t userEditRights[kUsers];
    bool userLoginFailed[kUsers] = {};
    bool userNameRejected[kUsers] = {};
    bool userPasswordRejected[kUsers] = {};
    bool userRightsIssue[kUsers] = {};
    bool adminPasswordRejected = false;
    bool adminConfirmRejected = false;
    void ApplyUserRights(int slot);
    void ClearUser(int slot);
    void ClearUserSlot(int slot);
    void AcceptUserSettings();
    bool UserSettingsChanged(bool onlyWhenProtectionUnchanged) const;
    void CheckAdminLogin(int slot);
    // Settings file of the instance: see engine/settings_load.cpp.
    int LoadSettingsWithOverride(const char* path, bool resetFirst);
    int SaveSettings(const char* path, int saveFlag);
    // Anti-denormal noise tables.
    float noiseTable[2][kNoiseTable];
    int32_t noiseIndex[2] = {0, 0};
    // Preset scheduler.
    Scheduler scheduler;
    int32_t instanceNumber = 0;
    // Measurement area.
    AnalysisBlock* analysis = nullptr;
    // Sound I/O settings.
    IoSettings* ioSettings = nullptr;
    // CPU-affinity tables: main processing threads, other engine threads.
    AffinityEntry* affinityMain = nullptr;
    AffinityEntry* affinityOther = nullptr;
    // Frameworks.
    Framework* frameworkB = nullptr;
    Framework* frameworkA = nullptr;
    // Follow record of the second input.
    struct Input2Follow {
        int32_t state = 0;
        float speed = 0.005f;
        int32_t count = 16;
        float steps[4] = {1.0f, 0.1f, 0.01f, 0.001f};
        float values[4] = {0.0f, 1.0f, 1.0f, 1.0f};
        float ratio = 1.0f;
        uint8_t flag = 0;
        int32_t last = 0;
    } input2Follow;
    // Output sample-rate follower, referenced twice.
    RateFollower* outputFollower = nullptr;
    RateFollower* outputFollowerRef = nullptr;
    // Stream status record and the audio settings object.
    struct StreamStatus {
        uint8_t flag = 1;
        int32_t value = 0;
        float pair[2] = {1.0f, 10.0f};
        int32_t sampleRate = 0;
        int32_t affinityEntries = 0;
    } streamStatus;
    AudioSubchainSettings* settings = nullptr;
    IoFrame ioFrame;
    WorkContext workContext;
    // Timing record.
    struct Timing {
        timespec start{};
        int64_t blocks = 0;
        double busy = 0.0;
        double total = 0.0;
    } timing;
    std::recursive_mutex engineLock;
    char texts[20][256];
    // Engine settings proper.
    struct EngineSettings {
        uint8_t outputFmRfOn = 0, soundCardBufferRedundancy = 0, alwaysEncodeForHighSampleRate = 0,
                allStereoEnabled = 0, allBassHighsEnabled = 0, guiEnableHearAndDifference = 0, guiOldmouse = 0;
        uint8_t bypass = 0, loudnessOn = 0, amAsymmetryAlsoForFm = 0, pollKzsFileEnabled = 0,
                webInterfaceSmallButtons = 0, input2AddToInput1 = 0, input2ExternalRds = 0, itu1770Display = 0,
                forceShowDeprecated = 0;
        uint8_t streamingDeemphasizeOn = 0;
        float streamingDeemphasizeTime = 0.0f;
        uint8_t streamingHdDeemphasizeOn = 0;
        float streamingHdDeemphasizeTime = 0.0f;
        uint8_t fmSampleReadPosOffsetOn = 0;
        int32_t fmSampleReadPosOffset = 0;
        uint8_t fmSampleReadPosOffsetDrop = 0;
        // Copies of the I/O output enables and buffer sizes.
        uint8_t dsoEnabled = 0, lqllEnabled = 0, normalOutputEnabled = 0, input2Enabled = 0;
        int32_t dsoBufferSize = 0, normalOutputBufferSize = 0, lqllBufferSize = 0;
        int32_t startupLimit = 0;
        int32_t startupCounter = 0;
        uint8_t screenUpdateAuto = 0;
        float quality2 = 0.0f;
        uint8_t processAt38K = 0;
        int32_t processAt38KTarget = 0;
        int32_t sampleRate = 0;
        float sampleRateF = 0.0f;
        int32_t muteLength = 2;
        uint8_t overloadWatchdog = 0;
        float overloadLimit = 1.0f;
        uint8_t extraLoudness = 0;
        uint8_t windowVisible = 0;
        float guiFrameRate = 0.0f;
        char instanceName[32] = {};
        float levels[2] = {0.0f, 0.0f};
    } engineSettings;
    // External RDS receiver: subcarrier band, two clock bands, two baseband low-passes; the
    // synchronisation state and its output rings.
    LowpassStream* rdsReceiverStreams[kRdsReceiverStreams] = {};
    RdsSyncState* rdsSyncState = nullptr;
    // RDS remote-control settings, shared with the remote-control servers.
    UecpConfig uecp;
    // Chain contexts.
    ChainContext chainContexts[2];
    // Rate-planned low-pass streams and output filters.
    LowpassStream* ratePlannedStreams[2] = {nullptr, nullptr};
    OutputFilter* outputFilters[2] = {nullptr, nullptr};
    // RDS state (built by the RDS encoder).
    RDS* rds = nullptr;                 // the RDS encoder, with its stored settings below
    RdsSettings* rdsSettings = nullptr;
    bool rdsPresent = false;
    RdsTextSlots* rdsTextSlots = nullptr;  // the eight dynamic-text slots
    Metering* metering = nullptr;
    Tilt* tiltInput1 = nullptr;
    Tilt* tiltInput2 = nullptr;
    Tilt* tiltFmOutput = nullptr;
    History* history = nullptr;
    // Codec link (only when asked for and the processor has SSE2).
    QuillexBridge* codecLink = nullptr;
    Mpx* mpx = nullptr;
    // RDS synchronisation thread.
    RdsSync* rdsSync = nullptr;
    // Chains.
    ProcessingChain* chainB = nullptr;
    ProcessingChain* chainA = nullptr;

    // Blocks handed to framework B.
    Calibrate* calibrate = nullptr;
    Emphasis<true, true>* emphasis = nullptr;
    peq_data* emphasis2Peq = nullptr;
    Emphasis<true, true>* emphasis2 = nullptr;

    // The program's own list of network interfaces (enumerated on first demand).
    NetworkInterfaceList interfaces;

    // Remaining markers.
    struct LevelMarker {
        int32_t index = 0;
        float level = 0.0f;
    } markers[3];
    uint8_t markerFlags[2] = {0, 0};

    // The VLK marker files seen at construction.
    bool vlk2 = false;
    bool vlk4 = false;

    // ==== Sample-rate plan, low-latency entry, main-path block entries and engine services ====
    // (engine/common_rate_plan.cpp, common_low_latency.cpp, common_block_entries.cpp,
    // common_services.cpp)

    // Engine copies of the settings that the plan, the entries and the reset read; the settings
    // synchronisation writes them.
    struct PlanSettings {
        int32_t blockSize = 12;            // PARAM_QualityLatency_BlockSize
        int32_t blockSizeLqll = 7;         // PARAM_QualityLatency_BlockSize_LQLL
        int32_t quality2Lqll = 1;          // PARAM_QualityLatency_Quality2_LQLL
        int32_t cpuThreads = 1;            // PARAM_cpu_nof_threads
        int32_t cpuThreadsLqll = 1;        // PARAM_cpu_nof_threads_LQLL
        uint8_t allowMulticore = 1;        // PARAM_ALLOW_MULTICORE_new
        uint8_t autoTarget = 0;            // PARAM_process_at_38K_auto_target
        int32_t blockHeavyProcessing = 0;  // PARAM_block_heavy_processing
        float internalRate = -1.0f;        // configured internal rate (negative: 48000)
        float preAmp = 1.0f, postAmp = 1.0f;              // PARAM_PreAmp, PARAM_PostAmp
        float loudnessNormal = 1.0f;                      // PARAM_Loudness_Normal
        float loudnessComposite = 1.0f;                   // PARAM_Loudness_composite
        uint8_t loudnessRemoveDc = 0;                     // PARAM_LoudnessRemoveDC
        float fmOverdriveVolume = 1.0f;                   // PARAM_FM_overdrive_volume
        int32_t dsoHostOutput = 1;                        // PARAM_DSO_HostOutput
        uint8_t lowpassEnabled = 0, lowpassBefore = 1;    // PARAM_LowpassFilterEnabled, ..BeforeProcessing
        uint8_t pnrAfterZivirazid = 0;                    // PARAM_pnr_after_zivirazid
        int32_t highpassPhaseLinearMode = 0;              // PARAM_HighpassFilterPhaseLinearMode
        uint8_t phaseRotatorEarly = 1;                    // PARAM_PhaseRotator_EARLY
        uint8_t highpassPrecise2019 = 1, highpassInSideChains = 1, highpassForcePostFilter = 1,
                highpassForcePostFilterAvoidArtifacts = 1, mainLoudnessOversampling = 1;
        float highpassSidechainOffset = 3.5f, highpassSidechainOffsetBigstep = 10.0f;
        uint8_t spikePreemphOn = 0, spikePreemphOnFm = 0;  // PARAM_SpikeProtection_preemphasize_on(_FM)
        float spikePreemphEmphasis = 15.0f, spikePreemphEmphasisFm = 0.0f;
        uint8_t singlebandAgcStyle = 0;                   // PARAM_Singleband_AgcStyle
        float fmPreemphasisTime = 50.0f;                  // PARAM_FM_PreemphasisTime (microseconds)
        uint8_t fmCalibrateEnabled = 0, fmCalibrateHighTiltOn = 0;
        float fmCalibrateHighTiltRc = 0.0f;
        uint8_t inputTiltOn = 0, inputTilt2On = 0, fmOutputTiltOn = 0;
        uint8_t sca1On = 0, sca2On = 0;                   // PARAM_FM_Sca1On, PARAM_FM_Sca2On
        float sca1Volume = 10.0f, sca2Volume = 10.0f;     // percent of full deviation
        float sca1Frequency = 67000.0f, sca2Frequency = 92000.0f, scaLowpass = 7000.0f;
        int32_t input2Mode = 2, input2ModeZivo = 0;       // PARAM_INPUT2_Mode, PARAM_INPUT2_MODE_ZIVO
        uint8_t amAsymmetryDirection = 0;
        float amAsymmetryHeadroom = 1.0f;
        uint8_t noPilot = 0;
        float bs412TargetLevel = 0.0f, bs412PowerPush = 0.0f, bs412SmartDeesser = 0.0f, bs412SmartDebasser = 0.0f,
              bs412Headroom = 0.0f;
        float input1Gain = 1.0f, input1Balance = 1.0f;
        uint8_t sampleRateFollow = 0;                     // PARAM_sample_rate_follow_enabled
        uint8_t followFmOutput = 0, followNormalOutput = 0;  // what the I/O settings synchronise to
        int32_t ioRateMode = 0, ioUpsamplingMode = 0;
        float dsoBufferSize = 1.0f, normalOutputBufferSize = 1.0f, lqllBufferSize = 0.08f;  // seconds
    } planSettings;
    RatePlan plan;
    int32_t channelCount = 2;
    bool restartRequested = true;   // the main path re-plans on its next frame
    bool multicoreMachine = false;
    bool outputGainTracking = true;
    bool instanceHold = false;      // the instance is held: no second input, no low-latency output
    float agcTarget = 32767.0f;
    float inputLevel = 1.0f;
    float presetGain = 0.0f;        // the last gain preset handed to the AGC multiband blocks
    float loudnessOffset = 0.0f;
    // The per-sample exchange record (96 floats).
    SampleExchange* exchange = nullptr;
    // Low-latency path: feed state, chain A's frame record and the run values of chain A.
    LowLatencyFeed* lowLatency = nullptr;
    ChainContext* chainAFrame = nullptr;
    struct LowLatencyRunConfig {
        uint8_t switches[3] = {1, 1, 1};
        int32_t outputKind = 1;
        bool spikePreemphasis = false;
        bool streamingDeemphasis = false;
        float streamingDeemphasisTime = 0.0f;
        bool hdDeemphasis = false;
        float hdDeemphasisTime = 0.0f;
        float amPositiveGain = 1.0f, amNegativeGain = 1.0f, amHeadroom = 1.0f;
        float injection = 0.0f;
        uint8_t outputRouting = 1;
    } chainARun;
    // The main framework's per-run values written at a restart of the multichannel entry.
    struct MainRunConfig {
        int32_t outputKind = 1;
        float outputGain = 1.0f;
        float injection = 0.0f;
        float injectionHeadroom = 1.0f;
        float amPositiveGain = 1.0f, amNegativeGain = 1.0f, amHeadroom = 1.0f;
        int32_t threads = 1;
    } mainRun;
    // Synchronising resampler of the main input.
    float* resampleBuffer = nullptr;
    int32_t resampleCapacity = -1;   // frames; -1 when no buffer is held
    int32_t resampleFill = 0;
    bool resamplingActive = false;   // status: the input follows an output clock
    bool resamplerActive = false;
    // SCA generation and the main path's frame state.
    struct ScaState {
        int32_t samplesPerFrame = 4;
        double phase[2] = {0.0, 0.0};
        float passBand[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};  // band-pass edges of SCA 1 and 2, Hz
        float filterRate = 0.0f;      // rate of the SCA filters (the internal composite rate)
        float* buffer = nullptr;      // one worker slot's SCA buffer (25088 floats)
        int32_t position = 0;
    } sca;
    double outputSampleCounter = 0.0;
    float mainFrameOffset = 0.0f;
    // Engine paths.
    char instanceFolder[256] = {};
    char programName[256] = {};
    char basePath[256] = {};
    char uploadFolder[256] = {};
    char tlsFile[256] = {};

    void PlanSampleRates(float inputRate);
    RatePlanInputs GatherPlanInputs(float inputRate) const;
    void SetInternalRate();
    void UpdateOutputGain(bool chainAOnly);
    void ProcessLowLatency(bool restart, float sample, float secondSample, float inputRate, float rate);
    int SetResamplerRatio(int count, double ratio);
    void ProcessInputBlock(float* samples, bool restart, int frames, const float* second, float rate);
    void ProcessInputBlockResampled(float* samples, bool restart, int frames, float rate);
    void ProcessSampleMulti(float* sample, bool restart, int channel, float rate, float second);
    void GenerateSca(const float* second);
    void SetPathsAndDefaultTexts();
    void ResetEngineSettings(bool full);
    void AllocFftWorkBuffers();
    void FreeFftWorkBuffers();
    void ReleaseResampleBuffer();
    // Per-sample entries of the main path (channel 0 and channel 1).
    void StepSampleLeft(float* sample, bool blockStart, float rate, float side);
    void StepSampleRight(float* sample, bool blockStart, float rate, float side);

private:
    void RestartLowLatency(float inputRate, float rate);
    void HandOverLowLatencyBlock();
    void RestartMainPath(float rate);
    // Hands one frame (floats 0.. of the exchange record, second input at 32..) to the main
    // framework, which leaves its output frame in floats 0...
    void FeedMainFramework();
    void StartLowLatencyFramework(int threads);
    void DestroyLowLatencyEngine();
    // ==== end of the block ====
public:
private:
    void LinkIoAffinity();
    void CreateAffinityTables();
    void SetAffinityDefaults();
    void CreateRdsEncoder();
    void DestroyRdsEncoder();
    void StartRdsSync();
    void StopRdsSync();
    void CreateCodecLink(const InstanceDescriptor* descriptor);
};

// The engine as the model keeps it.
class ModelCommon : public Common {
public:
    using Common::Common;
    ~ModelCommon() override = default;
};
