#pragma once
// The engine of one running instance: owns everything the audio path of the instance needs.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/net_interfaces.h"
#include "platform/program_paths.h"
#include "platform/aligned.h"
#include "platform/published_record.h"
#include "dsp/common/chain_context.h"
#include "platform/old_new.h"
#include "engine/instance/rate_plan.h"
#include "engine/instance/scheduler.h"
#include "engine/instance/service_requests.h"
#include "dsp/common/work_context.h"
#include "fmrds/uecp_config.h"
struct LowLatencyRunSwitches;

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
class OldSamples;
struct StereoLevelMeter;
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
    // The stored form of the password (old copy, up to 128 characters) and the digest of a newly
    // typed one (new copy, 64).
    OldNew_cstr<129ul> adminPassword;
    OldNew<int> adminRights[9];
    int32_t adminPlain = 1;
    // Users and rights: the functions of settings/users.h work on these.
    char adminPasswordConfirm[65] = {};
    int32_t userViewRights[kUsers];
    int32_t userEditRights[kUsers];
    bool userLoginFailed[kUsers] = {};
    bool userNameRejected[kUsers] = {};
    bool userPasswordRejected[kUsers] = {};
    bool userRightsIssue[kUsers] = {};
    // The account in force when every slot's rights were last worked out (settings/users.h).
    std::string userRightsAccount;
    bool adminPasswordRejected = false;
    bool adminConfirmRejected = false;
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
    // The settings passes store into the records above and the processing reads them in place:
    // each pass and each block of the feed, the workers and the low-latency threads open and
    // close on it (platform/published_record.h), and both frameworks are handed it.
    SettingsHandOver settingsHandOver;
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
        // The stereo group switch: the passes write it while the feeding thread reads it.
        bool StereoGroupOn() const {
            return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(allStereoEnabled)).load(std::memory_order_relaxed) != 0;
        }
        uint8_t bypass = 0, loudnessOn = 0, amAsymmetryAlsoForFm = 0, pollKzsFileEnabled = 0,
                webInterfaceSmallButtons = 0, input2AddToInput1 = 0, input2ExternalRds = 0, itu1770Display = 0,
                forceShowDeprecated = 0, forceKeepDeprecated = 0;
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
    // Settings of the configuration pages that no other record holds: the CPU and latency page,
    // the general page and the scheduler page. The passes write them; the thread set-up, the
    // window and the scheduler read them off the audio path.
    struct ConfigSettings {
        int32_t cpuPreset = 0;          // PARAM_CPU_PRESETS (0 user defined, 1..15)
        int32_t cpuPreference = 2;      // PARAM_CPU_PREFERENCES: 0 none, 1 throughput, 2 latency, 3 manual
        int32_t throughputChoice = 1;   // PARAM_CPU_OPT_THRGHPT (a preset number; the engine sets the default)
        int32_t latencyChoice = 1;      // PARAM_CPU_OPT_LATENCY
        uint8_t assignCores = 1;        // PARAM_CPU_MULTIPLE
        float screenRefresh = 1.0f;     // PARAM_ScreenUpdate
        uint8_t unlimitedDraw = 1;      // PARAM_OVERRULE_GUI_BEHAVIOR_TEST_FULL_REDRAW
        int32_t operatingMode = 1;      // PARAM_OperatingMode
        uint8_t blockDuringRecalculation = 0;  // PARAM_ALL_collect_immediately
        uint8_t hideMedians = 0;        // PARAM_ALL_HIDEMEDIAN
        uint8_t pollLoadAll = 0;        // NOSAVEPARAM_PollKzsFileLoadAll
        char pollFile[257] = {};        // NOSAVEPARAM_PollKzsFileName
        int32_t scheduleShown = 1;      // PARAM_LISTMANAGER_TIMESCHEDULE
        int32_t scheduleActive = -1;    // the entry whose preset was loaded last, -1 for none
    } config;
    // External RDS receiver: subcarrier band, two clock bands, two baseband low-passes; the
    // synchronisation state and its output rings.
    LowpassStream* rdsReceiverStreams[kRdsReceiverStreams] = {};
    RdsSyncState* rdsSyncState = nullptr;
    // RDS remote-control settings, shared with the remote-control servers.
    UecpConfig uecp;
    // The RDS codes sent as slow labelling and the programme item number, with their switches
    // (what the RDS data page holds; the stored RDS settings get the codes themselves).
    struct RdsCodes {
        uint8_t eccOn = 0, languageOn = 0, ewsOn = 0, pinOn = 0;
        int64_t ecc = 0, language = 0, ews = 0;
        int32_t pinDay = 1, pinHour = 0, pinMinute = 0;
        // The number of EON entries in use (the EON list's count).
        int64_t eonActive = 1;
    } rdsCodes;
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

    // ==== Framework B's collect-loop services and chain B's history taps =======================
    // (engine/instance/common_collect_settings.cpp; connected at construction, freed in the teardown)
    // Points framework B's collect services and chain B's taps at the engine's own meters, tilt
    // filter and history rings (construction).
    void ConnectCollectServices();
    // Copies the engine's switches and output values into framework B's collect settings; runs
    // at each block start, between blocks.
    void ApplyCollectSettings();
    // The transmitter output's sum/difference level meter.
    StereoLevelMeter* levelMeter = nullptr;
    // Chain B's taps of the cleaned input: channel 0 at the block rate, and the clip indicator
    // (4.0 where the first declipper found no clipping).
    OldSamples* inputHistory = nullptr;
    OldSamples* clipIndicatorHistory = nullptr;
    // The collect loop's per-block values kept by the engine (the settings write them; the block
    // start copies them into framework B).
    struct CollectSettings {
        std::atomic<uint8_t> levelMetering{0};    // one-minute MPX power metering of the transmitter output
        std::atomic<uint8_t> powerMeter{0};       // the sum/difference level meter (or the power meter)
        // The external meter: while it is on with a device index of 0 or more, and the engine
        // does not meter itself, the level meters take the transmitter audio at the ring rate.
        std::atomic<uint8_t> externalMeterOn{0};
        std::atomic<int32_t> externalMeterIndex{-1};
        std::atomic<uint8_t> ownMeter{0};
        std::atomic<float> historyGain{1.0f};     // gain of the transmitter tilt histories
        std::atomic<uint8_t> outputHold{0};       // no sound-card output writes at all
        std::atomic<uint8_t> slot2Reserved{0};    // the normal output's route slot serves something else
        std::atomic<uint8_t> wholeFrame{0};       // output writes carry the provisional tail
        struct Route {
            std::atomic<float> gain{1.0f};
            std::atomic<float> secondGain{1.0f};
            std::atomic<uint8_t> separateGain{0};
            std::atomic<float> fadeStep{0.001f};
        } routes[6];
        // FM output device: delay line of one channel, polarity, rate reduction and offset.
        std::atomic<uint8_t> delayOn{0};
        std::atomic<int32_t> delayChannel{0};
        std::atomic<float> delay{0.0f};           // samples
        std::atomic<uint8_t> polarity{0};
        std::atomic<uint8_t> decimate{0};
        std::atomic<int32_t> offsetCount{0};
        std::atomic<float> offsetFactor{0.0f};
        // Output level watches: 0 on the FM output device, 1 on the normal output.
        struct Watch {
            std::atomic<uint8_t> on{0};
            std::atomic<float> low{0.1f};
            std::atomic<float> high{2.0f};
            std::atomic<float> time{0.0f};
        } watches[2];
    } collect;
    // ==== end of the collect-loop services block ===============================================

    // ==== Main audio path: per-sample entries, block-start hand-off, block entries, rate plan,
    // low-latency entry and engine services ====================================================
    // (engine/instance/common_sample_entry.cpp, block_start.cpp, common_block_entries.cpp,
    // common_rate_plan.cpp, common_low_latency.cpp, common_services.cpp)

    // Channel 0 (the only channel of a mono engine) and channel 1 of one frame: *sample is
    // replaced by the processed sample of the previous frame. blockStart runs the block-start
    // work first (channel 0 only).
    void StepSampleLeft(float* sample, bool blockStart, float rate, float side);
    void StepSampleRight(float* sample, bool blockStart, float rate, float side);
    // Any other channel count: channel i of N; the frame completes after the last channel.
    void ProcessSampleMulti(float* sample, bool restart, int channel, float rate, float second);
    // Block-start hand-off: re-plans the rates and hands the settings to framework B and chain B.
    void BlockStart(float rate);
    // The stage-4 switches of the input cleaning into the framework (part of the block start).
    void WriteInputCleaningSwitches(Framework& fw);
    // The normal output's signal choice ("Signal selection") into the framework (part of the
    // block start): the chain's signal selection and the framework's output mode, and the
    // output planning's bypass ("Bypass processing").
    void WriteSignalSelection(Framework& fw);
    // The main framework's output mode for the selection: 0 (the unprocessed input) for
    // "Unprocessed input" (2), else 2 (the processed output; also while the output-routing byte
    // is 0).
    static int32_t MainOutputKind(int32_t selection, uint8_t outputRouting);
    // Sets chain B's per-block switches; returns the AM asymmetry gain (1 - output mix goes to
    // outputMixComplement).
    float ApplyBlockSettings(ProcessingChain* chain, ChainContext* context);
    // Per-block feeds (interleaved, processed in place; restart goes with the first frame).
    void ProcessInputBlock(float* samples, bool restart, int frames, const float* second, float rate);
    void ProcessInputBlockResampled(float* samples, bool restart, int frames, float rate);
    // SCA subcarriers of one frame from the frame's second-input samples.
    void GenerateSca(const float* second);
    void PointFrameworkAtChain();
    // Hands the complete frame of n channels to framework B and runs the analysis when a block
    // finished.
    void CompleteFrame(int n, float rate);
    // Frames per analysis pass: framework B's hop in base frames times the decimation factor.
    int32_t AnalysisHop() const;
    void RunAnalysisPasses(float rate);
    void RunAnalysisOnce(int32_t frames, int loudnessStep);
    // Rate plan for the input sample rate, its inputs, and the settings services that go with it.
    void PlanSampleRates(float inputRate);
    RatePlanInputs GatherPlanInputs(float inputRate) const;
    // The BS.412 record's derived fields from the last plan (run by PlanSampleRates).
    void WriteBs412Derived(AudioSubchainSettings& s) const;
    void SetInternalRate();
    void UpdateOutputGain(bool chainAOnly);
    // Low-latency entry and the synchronising input resampler.
    void ProcessLowLatency(bool restart, float sample, float secondSample, float inputRate, float rate);
    // ==== low-latency drop: after queued input was dropped, takes the partial block off framework
    // A's pending count and makes the next frame start a fresh ring; answers the frames of the
    // partial block (0 without the low-latency path) ===========================================
    int SubPartialBlockLowLatency();
    // ==== end of the low-latency drop ===========================================================
    int SetResamplerRatio(int count, double ratio);
    void SetPathsAndDefaultTexts();
    void ResetEngineSettings(bool full);
    void AllocFftWorkBuffers();
    void FreeFftWorkBuffers();
    void ReleaseResampleBuffer();

    // Per-sample entry state.
    float frameNoise = 0.0f;        // the frame's anti-denormal value (channel 1 adds it too)
    int32_t frameCounter = 0;       // frames fed and not yet handed to the analysis collector
    int32_t queueDepth = 0;
    int32_t queueCeiling = 1 << 20;
    std::atomic<uint8_t> restartRequest{1};  // the main path re-plans at its next channel-0 sample
    std::atomic<uint8_t> bulkFeed{0};        // a bulk block of more than 120,000 frames is fed
    int32_t channelCount = 2;
    float loadAverageB = 0.0f;      // first average load figure of framework B's workers
    int32_t analysisRuns = 0;       // analysis passes run (diagnostics and tests)
    float outputMixComplement = 0.0f;
    float amGains[3] = {1.0f, 1.0f, 1.0f};

    // Settings the entries and the rate plan read on the feeding thread (the settings passes
    // write them).
    struct EntrySettings {
        std::atomic<uint8_t> inputTiltOn{0}, input2TiltOn{0}, fmOutputTiltOn{0};
        std::atomic<uint8_t> fmEnabled{0}, fmPreemphasisEnabled{0}, usesTransmitterSettings{0};
        std::atomic<float> fmPreemphasisTime{0.0f};       // PARAM_FM_PreemphasisTime (0 = 50 us, 1 = 75 us)
        std::atomic<uint8_t> secondaryOutput{0}, amPreemphasis{0}, amAsymmetryOn{0}, dualOutput{0};
        std::atomic<float> amAsymmetryStrength{1.0f};
        std::atomic<int32_t> singlebandAgcStyle{0};       // PARAM_Singleband_AgcStyle
        std::atomic<uint8_t> fmOutputOn{0}, fixedOversampling{0};
        std::atomic<int32_t> fmOversamplingMode{1};
        std::atomic<float> loudnessAmount{1.0f};
        std::atomic<float> outputGain{1.0f};              // PARAM_PostAmp
        // PARAM_cpu_nof_threads: the feed hands it to the framework at each block start, which
        // takes it at worker 0's next turn.
        std::atomic<int32_t> workerCount{1};
        std::atomic<float> rdsVolume{4.5f}, pilotVolume{9.0f};  // PARAM_FM_RdsVolume, PARAM_FM_PilotVolume (%)
        std::atomic<uint8_t> calibrateEnabled{0}, hightiltOn{0};  // PARAM_FM_Calibrate_Enabled, ..hightilt_on
        std::atomic<float> hightiltRc{0.0f};
        std::atomic<uint8_t> hearAndDifference{1};        // PARAM_GUI_enable_hear_and_difference (on)
        // Chain switches copied at each block start.
        std::atomic<uint8_t> spikePreemphasisOn{0};       // PARAM_SpikeProtection_preemphasize_on
        std::atomic<float> spikePreemphasisTime{15.0f};   // PARAM_SpikeProtection_preemphasize_emphasis
        std::atomic<uint8_t> lowpassFilterOn{0};          // PARAM_LowpassFilterEnabled
        std::atomic<uint8_t> highpassPrecise{1}, highpassInSideChains{1}, highpassForcePostFilterAvoidArtifacts{1};
        std::atomic<float> highpassSidechainOffset{3.5f}, highpassSidechainOffsetBigstep{10.0f};
        std::atomic<float> fmOverdriveVolume{1.0f};       // PARAM_FM_overdrive_volume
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
    // Further engine copies of the settings that the plan, the low-latency entry and the reset
    // read (each setting has one copy: those the per-sample entries read are in entry).
    struct PlanSettings {
        int32_t blockSize = 12;            // PARAM_QualityLatency_BlockSize
        int32_t blockSizeLqll = 7;         // PARAM_QualityLatency_BlockSize_LQLL
        int32_t quality2Lqll = 1;          // PARAM_QualityLatency_Quality2_LQLL
        int32_t cpuThreadsLqll = 1;        // PARAM_cpu_nof_threads_LQLL
        uint8_t allowMulticore = 1;        // PARAM_ALLOW_MULTICORE_new
        uint8_t autoTarget = 0;            // PARAM_process_at_38K_auto_target
        int32_t blockHeavyProcessing = 0;  // PARAM_block_heavy_processing
        float internalRate = -1.0f;        // configured internal rate (negative: 48000)
        float preAmp = 1.0f;                              // PARAM_PreAmp
        float loudnessNormal = 1.0f;                      // PARAM_Loudness_Normal
        float loudnessComposite = 1.0f;                   // PARAM_Loudness_composite
        uint8_t loudnessRemoveDc = 0;                     // PARAM_LoudnessRemoveDC
        int32_t dsoHostOutput = 1;                        // PARAM_DSO_HostOutput
        uint8_t lowpassBefore = 1;                        // PARAM_LowpassBeforeProcessing
        uint8_t pnrAfterZivirazid = 0;                    // PARAM_pnr_after_zivirazid
        int32_t highpassPhaseLinearMode = 0;              // PARAM_HighpassFilterPhaseLinearMode
        uint8_t phaseRotatorEarly = 1;                    // PARAM_PhaseRotator_EARLY
        uint8_t highpassForcePostFilter = 1, mainLoudnessOversampling = 1;  // PARAM_highpass_force_post_filter
        uint8_t spikePreemphOnFm = 0;                     // PARAM_SpikeProtection_preemphasize_on_FM
        float spikePreemphEmphasisFm = 0.0f;
        uint8_t sca1On = 0, sca2On = 0;                   // PARAM_FM_Sca1On, PARAM_FM_Sca2On
        float sca1Volume = 10.0f, sca2Volume = 10.0f;     // percent of full deviation
        float sca1Frequency = 67000.0f, sca2Frequency = 92000.0f, scaLowpass = 7000.0f;
        int32_t input2Mode = 2, input2ModeZivo = 0;       // PARAM_INPUT2_Mode, PARAM_INPUT2_MODE_ZIVO
        uint8_t amAsymmetryDirection = 0;
        float amAsymmetryHeadroom = 1.0f;
        uint8_t noPilot = 0;
        float input1Gain = 1.0f, input1Balance = 1.0f;
        uint8_t sampleRateFollow = 0;                     // PARAM_sample_rate_follow_enabled
        uint8_t followFmOutput = 0, followNormalOutput = 0;  // what the I/O settings synchronise to
        int32_t ioRateMode = 0, ioUpsamplingMode = 0;
        float dsoBufferSize = 1.0f, normalOutputBufferSize = 1.0f, lqllBufferSize = 0.08f;  // seconds
    } planSettings;
    // Quick adjust's values (PARAM_QUICK_*): the settings passes store them here and hand them on
    // to the compressors' and bass effects' quick inputs.
    struct QuickAdjust {
        float extraLoudness = 1.0f, aggressiveness = 1.0f, density = 1.0f;
        float bassDensity = 1.0f, bassBandMix = 1.0f, biyf = 1.0f, bb = 1.0f;
        float midsDensity = 1.0f, midsBandMix = 1.0f, presenceDensity = 1.0f, presenceBandMix = 1.0f;
        float highsDensity = 1.0f, highsBandMix = 1.0f;
    } quickAdjust;
    // The sample-rate plan: decimation (the rate factor of the main path), combined factor (its
    // rate multiplier), processing rate (its base rate), block lengths and injection headroom
    // (its output mix).
    RatePlan plan;
    // The plan's flags the low-latency thread reads at its restarts (the plan itself is rewritten
    // by the main path's feeding thread at every block start): bits of kLowLatencyPlan*.
    static constexpr uint8_t kLowLatencyPlanForcedOutput = 1, kLowLatencyPlanAmPath = 2,
                             kLowLatencyPlanAmAsymmetry = 4, kLowLatencyPlanCompositeClipper = 8,
                             kLowLatencyPlanLowpass = 16, kLowLatencyPlanHighpass = 32,
                             kLowLatencyPlanDecimated = 64;
    std::atomic<uint8_t> lowLatencyPlanFlags{0};
    // What the meter bar shows of the plan, read by the settings passes: the FM transmitter
    // processing runs; the processing block keeps its nominal length (no internal rate reduction).
    std::atomic<uint8_t> fmProcessingActive{0};
    std::atomic<uint8_t> internalRateUnreduced{1};
    // Set while the main chain's multiband block meters its wideband stage (the pass-3 condition
    // of the AGC's wideband scale); nothing sets it until that block reports it.
    std::atomic<uint8_t> widebandMeterActive{0};
    bool multicoreMachine = false;
    bool outputGainTracking = true;
    bool instanceHold = false;      // the instance is held: no second input, no low-latency output
    float agcTarget = 32767.0f;
    float inputLevel = 1.0f;
    float presetGain = 0.0f;        // the last gain preset handed to the AGC multiband blocks
    float loudnessOffset = 0.0f;
    // The per-sample exchange record (96 floats): the main path's frame (input, output, second
    // input twice) and the low-latency path's frame.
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
        int32_t samplesPerFrame = 4;  // 4, 2 or 1 at decimation 1, 2 or 4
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
    // Off the audio thread, periodically: allocates the frame slots that the noise-print blocks
    // of both chains have asked for (engine/instance/noise_print_slots.cpp).
    void PrepareNoisePrintSlots();

    // ---- Engine switches read only by the block-start hand-off (block_start.cpp) ----
    // All phase effects (PARAM_AllPhase_Enabled). The item is never saved, so the engine starts
    // with it on (its last-loaded value): the phase rotator's and the phase equalizer's own
    // switches, which files do save, decide. Off, no file could ever switch either on.
    std::atomic<uint8_t> allPhaseEnabled{1};
    // Separate processing of the FM transmitter path: the normal output gets its own path and
    // the transmitter path its own limiters (written by the settings model's output-routing
    // update; the engine starts with it off).
    std::atomic<uint8_t> separateFmProcessing{0};
    // ---- end of the block-start switches ----

private:
    void RestartLowLatency(float inputRate, float rate);
    LowLatencyRunSwitches LowLatencySwitches(uint8_t planFlags, int32_t outputKind) const;
    void HandOverLowLatencyBlock();
    void RestartMainPath(float rate);
    // Framework B's plan values of item 1 of the block-start work (also written by the
    // multichannel restart); they become active at once while no partial block is held.
    void WriteFrameworkPlan(float rate);
    void StartLowLatencyFramework(int threads);
    void DestroyLowLatencyEngine();
    // ==== end of the main audio path's block ===================================================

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
