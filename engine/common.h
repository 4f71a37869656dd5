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
#include "engine/scheduler.h"
#include "engine/service_requests.h"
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

    // ==== Per-sample entry, block-start hand-off and the application's per-block entry ========
    // (engine/common_sample_entry.cpp, engine/block_start.cpp)

    // Channel 0 (the only channel of a mono engine) and channel 1 of one frame: *sample is
    // replaced by the processed sample of the previous frame. blockStart runs the block-start
    // work first (channel 0 only).
    void StepSampleLeft(float* sample, bool blockStart, float rate, float side);
    void StepSampleRight(float* sample, bool blockStart, float rate, float side);
    // Block-start hand-off: re-plans the rates and hands the settings to framework B and chain B.
    void BlockStart(float rate);
    // Sets chain B's per-block switches; returns the AM asymmetry gain (1 - output mix goes to
    // outputMixComplement).
    float ApplyBlockSettings(ProcessingChain* chain, ChainContext* context);
    // Per-block feeds (interleaved, processed in place; restart goes with the first frame).
    void ProcessInputBlock(float* samples, bool restart, int frames, const float* second, float rate);
    void ProcessInputBlockResampled(float* samples, bool restart, int frames, float rate);
    // Rate plan for the input sample rate.
    void PlanSampleRates(float rate);
    // Auxiliary carriers of one frame into the second-side array; returns the last value.
    float FillAuxFrame(float* secondSide, float lastOutput);
    void PointFrameworkAtChain();
    // Hands the complete frame to framework B and runs the analysis when a block finished.
    void CompleteFrame(float rate);
    // Frames per analysis pass: framework B's hop in base frames times the rate factor.
    int32_t AnalysisHop() const;
    void RunAnalysisPasses(float rate);
    void RunAnalysisOnce(int32_t frames, int loudnessStep);

    // Rate plan results read by the per-sample entry and the hand-off.
    struct RatePlan {
        int32_t fftOrder = 12;
        int32_t rateFactor = 1;       // input rate / base rate (1, 2 or 4)
        int32_t rateMultiplier = 1;
        int32_t block = 4096;         // base frames
        int32_t overlap = 2048;
        int32_t frame = 4096;
        int32_t frameOverlap = 2048;
        int32_t oversampling = 1;
        float baseRate = -1.0f;
        float outputMix = 1.0f;
    } ratePlan;

    // Per-sample entry state.
    float frameNoise = 0.0f;        // the frame's anti-denormal value (channel 1 adds it too)
    int32_t frameCounter = 0;       // frames fed and not yet handed to the analysis collector
    int32_t queueDepth = 0;
    int32_t queueCeiling = 1 << 20;
    std::atomic<uint8_t> restartRequest{1};  // served at the next channel-0 sample
    std::atomic<uint8_t> bulkFeed{0};        // a bulk block of more than 120,000 frames is fed
    int32_t channels = 2;
    float loadAverageB = 0.0f;      // first average load figure of framework B's workers
    int32_t auxIterations = 4;      // auxiliary-carrier iterations per frame
    int32_t analysisRuns = 0;       // analysis passes run (diagnostics and tests)
    float outputMixComplement = 0.0f;
    float amGains[3] = {1.0f, 1.0f, 1.0f};

    // Settings the entries read (the settings passes write them).
    struct EntrySettings {
        std::atomic<uint8_t> inputTiltOn{0}, input2TiltOn{0}, fmOutputTiltOn{0};
        std::atomic<uint8_t> fmEnabled{0}, fmPreemphasisEnabled{0}, usesTransmitterSettings{0};
        std::atomic<float> fmEmphasis{-1.0f};
        std::atomic<uint8_t> secondaryOutput{0}, amPreemphasis{0}, amAsymmetryOn{0}, dualOutput{0};
        std::atomic<float> amAsymmetryStrength{1.0f};
        std::atomic<int32_t> singlebandAgcStyle{0};
        std::atomic<uint8_t> fmOutputOn{0}, fixedOversampling{0};
        std::atomic<int32_t> fmOversamplingMode{1};
        std::atomic<float> loudnessAmount{1.0f};
        std::atomic<float> outputGain{1.0f};
        std::atomic<int32_t> workerCount{1};
        std::atomic<float> rdsVolume{0.0f}, pilotVolume{0.0f};
        std::atomic<uint8_t> calibrateEnabled{0}, hightiltOn{0};
        std::atomic<float> hightiltRc{0.0f};
        std::atomic<uint8_t> auxCarrier{0};
        std::atomic<uint8_t> hearAndDifference{0};
        // Chain switches copied at each block start.
        std::atomic<uint8_t> spikePreemphasisOn{0};
        std::atomic<float> spikePreemphasisTime{0.0f};
        std::atomic<uint8_t> lowpassFilterOn{0};
        std::atomic<uint8_t> highpassPrecise{0}, highpassInSideChains{0}, highpassForcePostFilter{0};
        std::atomic<float> highpassSidechainOffset{0.0f}, highpassSidechainOffsetBigstep{0.0f};
        std::atomic<float> fmOverdriveVolume{1.0f};
        std::atomic<uint8_t> overdriveOn{0};
        std::atomic<uint8_t> stereoDelayOn{0}, naturalDynamicsOn{0}, preCompBassOn{0}, stereoReverbOn{0};
        std::atomic<uint8_t> amDownmix{0}, fmNonLinearDeemphasis{0}, multipathStereoOn{0}, streamingStereoOn{0};
        std::atomic<uint8_t> multiband5CombineWithPrevious{0};
        std::atomic<uint8_t> leavePilotOutOfSubcarrier{0};
        // Composite stage: the clipper mask and its conditions, the clipping mode and stage gain.
        std::atomic<uint8_t> clipperTirvane{0}, forceTirvane{0}, compositeClipperAllowed{0};
        std::atomic<int32_t> engineCount{0};
        std::atomic<uint8_t> engineCountFlag{0};
        std::atomic<uint8_t> clippingMode{0}, clippingAlternative{0};
        std::atomic<float> stageGainSetting{1.0f};
        float inputReferenceLevels[2] = {0.0f, 0.0f};
        std::atomic<float> inputReferenceLevel{0.0f};
        // MPX decoders of the per-block entry.
        std::atomic<uint8_t> mpx0Enabled{0}, mpx0ToAudio{1};
        std::atomic<int32_t> mpx0Source{1};
        std::atomic<int32_t> mpxMode{0};
        std::atomic<float> mpxPhaseOffset[2] = {0.0f, 0.0f};
        std::atomic<uint8_t> mpx1Enabled{0};
        std::atomic<int32_t> mpx1Source{2};
        std::atomic<int32_t> mpxSelected{0};
        std::atomic<uint8_t> mpxTwoDecoders{0};
    } entry;
    // Results of the per-block entry.
    std::atomic<uint8_t> decodedAudioInUse{0};
    std::atomic<uint8_t> displayRestartRequest{0};
    // Resampler status records: main input, second input, output.
    struct ResamplerStatus {
        std::atomic<bool> locked{false};
        std::atomic<float> values[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    } resamplerStatus[3];
    // The per-block entry's float conversion buffer (the entry's thread only).
    float* conversionBuffer = nullptr;
    int64_t conversionCapacity = 0;
    // Work raised by the audio path for a non-real-time thread.
    EngineServiceRequests requests;
    // ==== end of the per-sample entry's block ==================================================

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
