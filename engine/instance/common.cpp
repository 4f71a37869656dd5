/*
 * Builds one engine instance and joins its parts with raw pointers. The constructor works in
 * dependency order: paths, I/O settings and defaults first, then the signal objects, then
 * framework B and processing chain B, which receive pointers to what was made before them. The
 * engine settings are seeded once from the I/O settings during construction; after that
 * UpdateStreamSettings carries values the other way, using atomic stores because running threads
 * read them. The RDS encoder and the codec link are optional, so code that depends on them tests
 * for null. The remaining methods answer network interface queries, advance the history rings and
 * set up or take down the RDS encoder.
 */
#include <atomic>
#include "engine/instance/common.h"

#include <string>

#include "fmrds/rds_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_io/io_settings.h"
#include "codec/control/quillex_bridge.h"
#include "dsp/calibrate/calibrate.h"
#include "dsp/clipper/stereo_clipper.h"
#include "dsp/clipper/stereo_level_meter.h"
#include "dsp/common/attach_scratch.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/filters/output_filter.h"
#include "dsp/loudness/metering.h"
#include "dsp/resampler/rate_follower.h"
#include "engine/instance/affinity_entry.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/analysis/analysis_block.h"
#include "engine/frameworks/collect_services.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/engine_markers.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/instance/instance_descriptor.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/multiplex/mpx.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/analysis/rf.h"
#include "engine/multiplex/rds_dynamic_text.h"
#include "engine/multiplex/rds_sync.h"
#include "engine/instance/tilt.h"

namespace {

// Copies at most cap - 1 characters and ends the result with a zero byte, so long text is cut
// rather than overflowing: with cap 4, "stereo" becomes "ste". A null src gives an empty string.
// The "%s" format keeps percent signs in src from being read as format codes.
void copy_bounded(char* dst, size_t cap, const char* src) { std::snprintf(dst, cap, "%s", src ? src : ""); }
}  // namespace

// The descriptor may be null; the instance then gets number 0, no route, a routeState of -1, no
// host context and no codec link. Much of the order below matters, because later objects take
// pointers to earlier ones at the moment they are built.
Common::Common(Model* m, const InstanceDescriptor* descriptor) {
    // Every two-channel clipper engine built from here on owns an RF analyser.
    set_clip2ch_rf_maker(&make_clip2ch_rf);
    // Model, web server settings, users.
    model = m;
    std::memset(userTexts, 0, sizeof(userTexts));
    paths = ProgramPaths{};
    webserverEnable = 0;
    webserverPort = 8080;
    std::memset(webserverWhitelist, 0, sizeof(webserverWhitelist));
    // The /32 suffix fixes all 32 address bits, so the default entry covers just the loopback
    // host.
    copy_bounded(webserverWhitelist, sizeof(webserverWhitelist), "127.0.0.1/32");
    passwordProtectionOn = OldNew<bool>(false, false);
    passwordProtectionExcludeNative = OldNew<bool>(false, false);
    loginCheckPending = OldNew<bool>(false, true);
    adminName.Init("Admin");
    adminPassword.Init("");
    for (auto& r : adminRights) r.Init(3);
    for (int u = 0; u < kUsers; ++u) userViewRights[u] = userEditRights[u] = -1;
    adminPlain = 1;

    // Both noise tables from the same seed.
    for (int t = 0; t < 2; ++t) {
        // Seeding inside the outer loop restarts the sequence, which is what makes the two tables
        // identical. The mask keeps 15 bits, 0 to 32767, so the scaled values run from 0 to just
        // under 1e-9 and are not centred on zero.
        srand(0);
        for (int i = 0; i < kNoiseTable; ++i) noiseTable[t][i] = static_cast<float>(rand() & 0x7FFF) * 3.0517578e-14f;
        noiseIndex[t] = 0;
    }
    scheduler.Parse();
    instanceNumber = descriptor ? descriptor->instanceNumber : 0;
    // Needs instanceNumber, and has to come before the RDS encoder, the codec link and the
    // self-test folder, which all derive their directories from these paths.
    resolve_program_paths(paths, instanceNumber);
    analysis = new AnalysisBlock();
    if (analysis) {
        analysis->Init();
        analysis->ResetHeaderAndTail();
    }
    // One probe result is used twice: here for the I/O settings, and further down to override
    // processing defaults.
    const VlkMarkers markersSeen = probe_vlk_markers();
    vlk2 = markersSeen.vlk2;
    vlk4 = markersSeen.vlk4;
    ioSettings = new IoSettings(markersSeen.Any());
    if (ioSettings) {
        ioSettings->instanceNumber = instanceNumber;
        io_reset_state(ioSettings);
    }
    CreateAffinityTables();
    frameworkB = new Framework();
    frameworkA = nullptr;
    input2Follow = Input2Follow{};
    outputFollower = new RateFollower();
    // A second pointer to the same object, not a second follower, so the object must be freed
    // through one of them alone.
    outputFollowerRef = outputFollower;
    streamStatus = StreamStatus{};
    settings = new AudioSubchainSettings();
    workContext = WorkContext{};
    timing = Timing{};
    // The raw monotonic clock is unaffected by changes to the wall clock or by NTP rate
    // adjustment, so intervals measured from this start stay consistent.
    clock_gettime(CLOCK_MONOTONIC_RAW, &timing.start);
    LinkIoAffinity();
    if (ioSettings) {
        ioSettings->route = descriptor ? descriptor->route : nullptr;
        ioSettings->routeState = descriptor ? descriptor->routeState : -1;
    }
    // The engine lock is a recursive mutex by type.
    AllocFftWorkBuffers();
    exchange = new SampleExchange();
    // 25088 floats take 100352 bytes, which is a whole number of 64-byte blocks (1568).
    sca.buffer = static_cast<float*>(aligned_alloc_or_report(int32_t(25088 * sizeof(float)), 64));
    if (sca.buffer) std::memset(sca.buffer, 0, 25088 * sizeof(float));
    std::memset(texts, 0, sizeof(texts));
    // The full reset comes first; the assignments after it replace individual fields and would be
    // at risk of being lost if the order were swapped.
    ResetEngineSettings(true);
    engineSettings.screenUpdateAuto = processor_count <= 2 ? 1 : 0;
    engineSettings.quality2 = 1.0f;
    engineSettings.processAt38K = 0;
    engineSettings.processAt38KTarget = 19000;
    engineSettings.sampleRate = engine_default_sample_rate();
    engineSettings.sampleRateF = static_cast<float>(engineSettings.sampleRate);
    SetAffinityDefaults();
    // The RDS receiver's band-passes.
    {
        // Each pair is upper edge, then lower edge. The first is centred on 57000 Hz, the RDS
        // subcarrier: (59500 + 54500) / 2. The next two are centred on 2375 Hz, twice the RDS bit
        // rate of 1187.5. The last two reach down to 0.
        const float edges[kRdsReceiverStreams][2] = {
            {59500.0f, 54500.0f}, {2575.0f, 2175.0f}, {2575.0f, 2175.0f}, {4750.0f, 0.0f}, {4750.0f, 0.0f}};
        for (int i = 0; i < kRdsReceiverStreams; ++i) {
            rdsReceiverStreams[i] = new LowpassStream(workContext.Word(0), workContext.Word(1));
            if (rdsReceiverStreams[i]) {
                rdsReceiverStreams[i]->cutoff = edges[i][0];
                rdsReceiverStreams[i]->secondParam = edges[i][1];
            }
        }
        rdsSyncState = new RdsSyncState();
    }
    uecp.Reset();
    {
        EngineSettings& e = engineSettings;
        e.outputFmRfOn = 1;
        e.soundCardBufferRedundancy = 1;
        e.alwaysEncodeForHighSampleRate = 1;
        e.allStereoEnabled = 1;
        e.allBassHighsEnabled = 1;
        e.guiEnableHearAndDifference = 1;
        e.guiOldmouse = 1;
        e.bypass = 0;
        e.loudnessOn = 0;
        e.amAsymmetryAlsoForFm = 0;
        e.pollKzsFileEnabled = 0;
        e.webInterfaceSmallButtons = 0;
        e.input2AddToInput1 = 0;
        e.input2ExternalRds = 0;
        e.itu1770Display = 0;
        e.forceShowDeprecated = 0;
        e.streamingDeemphasizeOn = 0;
        e.streamingDeemphasizeTime = 0.0f;
        e.streamingHdDeemphasizeOn = 0;
        e.streamingHdDeemphasizeTime = 0.0f;
        e.fmSampleReadPosOffsetOn = 0;
        e.fmSampleReadPosOffset = 0;
        e.fmSampleReadPosOffsetDrop = 0;
        // Takes the device switches and buffer sizes from the I/O settings. UpdateStreamSettings,
        // called later in this constructor, copies the same fields back, so without this step it
        // would overwrite the I/O settings with whatever the reset had left here.
        if (ioSettings) {
            const IoSettings& io = *ioSettings;
            e.dsoEnabled = io.dsoEnabled.load(std::memory_order_relaxed);
            e.lqllEnabled = io.lqllEnabled.load(std::memory_order_relaxed);
            e.normalOutputEnabled = io.normalOutputEnabled.load(std::memory_order_relaxed);
            e.input2Enabled = io.input2Enabled.load(std::memory_order_relaxed);
            e.dsoBufferSize = io.dsoBufferSize.load(std::memory_order_relaxed);
            e.normalOutputBufferSize = io.normalOutputBufferSize.load(std::memory_order_relaxed);
            e.lqllBufferSize = io.lqllBufferSize.load(std::memory_order_relaxed);
        }
        // The idle counter value is the condition UpdateStreamSettings tests before it sets a real
        // limit and starts counting from 0.
        e.startupLimit = kStartupLimitIdle;
        e.startupCounter = kStartupCounterIdle;
    }
    // Blocks handed to framework B.
    calibrate = new Calibrate(&workContext, settings ? &settings->calibration : nullptr);
    if (calibrate) {
        // After construction the object is redirected from the general calibration block to the FM
        // block, together with the sequence field that belongs to it.
        calibrate->settings = settings ? &settings->fmCalibration : nullptr;
        calibrate->settingsSequence = settings ? &settings->fmCalibrationSequence : nullptr;
    }
    emphasis = new Emphasis<true, true>(true, settings ? &settings->emphasisPeq : nullptr);
    // The first emphasis unit is given the equalizer data inside the shared settings; the second
    // is given this separate object.
    emphasis2Peq = new peq_data(PeqUse::kEmphasis);
    emphasis2 = new Emphasis<true, true>(true, emphasis2Peq);
    if (frameworkB) {
        frameworkB->calibrate = calibrate;
        frameworkB->emphasis[0] = emphasis;
        frameworkB->emphasis[1] = emphasis2;
        frameworkB->hostContext = descriptor ? descriptor->hostContext : nullptr;
    }
    // Has to follow the defaults above, which set processAt38K to 0 and quality2 to 1.0. If both
    // markers are present vlk2 wins, so quality2 stays 1.0; with vlk4 alone it becomes 1.25.
    if (markersSeen.Any()) {
        engineSettings.processAt38K = 1;
        if (vlk2) engineSettings.quality2 = 1.0f;
        else if (vlk4) engineSettings.quality2 = 1.25f;
    }
    chainContexts[0] = ChainContext{};
    chainContexts[1] = ChainContext{};
    for (auto& s : ratePlannedStreams) s = new LowpassStream(workContext.Word(0), workContext.Word(1));
    for (auto& f : outputFilters) {
        f = new OutputFilter(14, false);
        attach_scratch(f, &workContext);
    }
    CreateRdsEncoder();
    // Must follow CreateRdsEncoder, since it takes the encoder's lists. When there is no encoder
    // it gets null instead.
    rdsTextSlots = new RdsTextSlots(rds ? rds->lists : nullptr);
    metering = new Metering();  // meter_rate -1 until the rate plan sets it
    tiltInput1 = new Tilt();
    tiltInput2 = new Tilt();
    tiltFmOutput = new Tilt();
    history = new History(&workContext, settings);
    // FM and AM signal generation run on the transmitter settings; the flag is not written again.
    entry.usesTransmitterSettings.store(1, std::memory_order_relaxed);
    // Runs after the I/O values and affinity defaults are in place, and before chain B is created
    // with affinityOther, the table this call updates.
    UpdateStreamSettings();
    CreateCodecLink(descriptor);
    // The codec link is handed over here and again to chain B below, so it has to be created
    // before both; it may be null.
    mpx = new Mpx(workContext.Word(0), workContext.Word(1), workContext.Word(2), workContext.Word(3), codecLink);
    StartRdsSync();
    SetPathsAndDefaultTexts();
    chainB = new ProcessingChain();
    if (chainB) {
        chainB->Create(affinityOther, 0, 0, settings, history, nullptr);
        chainB->AttachCodec(codecLink);
    }
    chainA = nullptr;
    if (engine_low_latency_enabled.load()) CreateLowLatencyEngine();
    // rand() shares one state across the process, and the noise tables left it seeded with 0.
    // Reseeding from the clock keeps later random numbers from repeating the same sequence at each
    // start.
    srand(static_cast<unsigned>(time(nullptr)));
    // Second half of framework B's wiring, delayed until the multiplexer, RDS settings and history
    // exist. settingsHandOver and timing are members of this object, so the framework must not use
    // them after this object is gone.
    if (frameworkB) {
        frameworkB->engine = this;
        frameworkB->ioSettings = ioSettings;
        frameworkB->mpx = mpx;
        frameworkB->rdsSettings = rdsSettings;
        frameworkB->settings = settings;
        frameworkB->settingsHandOver = &settingsHandOver;
        frameworkB->history = history;
        frameworkB->analysis = analysis;
        frameworkB->timing = &timing;
        // Self-test reports stay inside the instance's folder (the folder of its settings file).
        std::string folder = paths.settings_path;
        const size_t slash = folder.rfind('/');
        // Cuts the file name off: "/a/b/settings.ini" gives "/a/b". A path without a slash falls
        // back to the home folder.
        folder = slash == std::string::npos ? std::string(paths.home) : folder.substr(0, slash);
        frameworkB->self_test_settings.SetRoot(folder.c_str());
    }
    // Reads metering, tiltFmOutput, history, chainB and frameworkB, so it must stay below the
    // creation of all five.
    ConnectCollectServices();
    for (auto& mk : markers) {
        mk.index = -1;
        mk.level = -1.0f;
    }
    markerFlags[0] = 1;
    markerFlags[1] = 0;
}

// The codec link's interface list takes precedence over the engine's own. GetNetworkInterface
// makes the same choice, so that an index below this count refers to the same list.
int Common::GetNetworkInterfaceCount() {
    if (codecLink) return codecLink->InterfaceCount();
    return interfaces.Count();
}

// Returns a record by value. An i outside 0 to count - 1 gives empty texts and index -1, which is
// how a caller recognises a bad request. On success, index is the number stored in the entry and
// need not equal i.
NetworkInterfaceRecord Common::GetNetworkInterface(int i) {
    NetworkInterfaceRecord r{};
    r.index = -1;
    const int n = GetNetworkInterfaceCount();
    if (i < 0 || i >= n) return r;
    const InterfaceEntry e = codecLink ? codecLink->Interface(i) : interfaces.Get(i);
    copy_bounded(r.name, sizeof(r.name), e.name.c_str());
    copy_bounded(r.ipv4, sizeof(r.ipv4), e.ipv4_text.c_str());
    copy_bounded(r.ipv6, sizeof(r.ipv6), e.ipv6_text.c_str());
    r.index = e.index;
    return r;
}

// A missing history or ring is passed over, and the others are still processed.
void Common::ReadHistory(int i) {
    if (history) history->Read(i);
    // Chain B's taps are the engine's own rings, read at the same instant as the history's.
    for (OldSamples* r : {inputHistory, clipIndicatorHistory}) {
        if (!r) continue;
        r->Retire();
        r->SyncReaders(i);
    }
}

// Meant to run once per object: a further call would allocate a new level meter and two new rings
// over the existing pointers. Without framework B it stops after giving chain B its rings, and the
// collect settings are not applied.
void Common::ConnectCollectServices() {
    levelMeter = new StereoLevelMeter();
    inputHistory = new OldSamples(this, this, 192000, false);
    clipIndicatorHistory = new OldSamples(this, this, 192000, false);
    if (chainB) {
        // Chain B shares these rings with the engine, and ReadHistory advances the very same
        // objects.
        chainB->inputHistory = inputHistory;
        chainB->clipIndicatorHistory = clipIndicatorHistory;
    }
    if (!frameworkB) return;
    Framework* fw = frameworkB;
    CollectMeters& m = fw->Services().meters;
    m.metering = metering;
    m.stereo = levelMeter;
    m.tilt = tiltFmOutput;
    // The transmitter output (ring 0): its MPX scope, RF analyser and the tilt pair before and
    // after the correction.
    if (history) {
        m.rf = history->fmOutputRf;
        m.metering_history = history->fmOutputMpx;
        m.pre_tilt_history = history->fmOutputWave;
        m.post_tilt_history = history->fmOutputDetilted;
        // The played output: the normal output scope (4x) and its second channel; the
        // per-channel output rings; the transmitter audio at the ring rate.
        fw->output_history[0] = history->normalOutput;
        // The five outputRings are dealt out in order: 0 here, 1 and 2 to the channels, 3 and 4 to
        // the transmitter audio.
        fw->output_history[1] = history->outputRings[0];
        fw->channel_history[0] = history->outputRings[1];
        fw->channel_history[1] = history->outputRings[2];
        fw->transmitter_history[0] = history->outputRings[3];
        fw->transmitter_history[1] = history->outputRings[4];
    }
    ApplyCollectSettings();
}

void Common::EmptyHook() {}

// Allocates the FFT work buffers and nothing more; the workContext member is assigned in the
// constructor, not here.
void Common::CreateWorkContext() { AllocFftWorkBuffers(); }

// Values that the constructor writes after its own reset, such as the marker-driven processAt38K,
// are not set by this wrapper.
void Common::ResetDefaults(bool all) { ResetEngineSettings(all); }

// Publishes the current engine settings to the stream status, the thread affinity table and the
// I/O settings. A changed sample rate, buffer size or output switch reaches those places through
// this call.
void Common::UpdateStreamSettings() {
    streamStatus.sampleRate = engineSettings.sampleRate;
    int entries = 0;
    // The CPU choices the settings hold reach the table the threads read; each thread applies
    // its entry at the next pass of its loop.
    if (affinityMain && affinityOther)
        for (int i = 0; i < kAffinityEntries; ++i) {
            affinity_copy(affinityOther[i], affinityMain[i]);
            // Adds the flags of both tables after the copy, so an entry whose flag is 1 in both
            // contributes 2.
            entries += affinityMain[i].flag + affinityOther[i].flag;
        }
    streamStatus.affinityEntries = entries;
    // A start-up count already in progress is left alone, so changing settings in the middle of it
    // does not restart it. The limit follows the sample rate with a floor of 48000: 44100 gives
    // 48000, while 192000 gives 192000.
    if (engineSettings.startupCounter == kStartupCounterIdle) {
        const int rateBased = engineSettings.sampleRate;
        // The main input and low-latency threads read the limit while this runs.
        std::atomic_ref<int32_t>(engineSettings.startupLimit)
            .store(rateBased > 48000 ? rateBased : 48000, std::memory_order_relaxed);
        std::atomic_ref<int32_t>(engineSettings.startupCounter).store(0, std::memory_order_relaxed);
    }
    // The output enables and buffer sizes go to the I/O settings; the second input and the
    // low-latency output stay off while the instance is held. The engine's collect thread and the
    // sound routes read them while this runs.
    if (ioSettings) {
        const EngineSettings& e = engineSettings;
        IoSettings& io = *ioSettings;
        // Relaxed order makes each field atomic by itself but promises nothing about the order in
        // which another thread sees them change, so a reader must not infer one field's state from
        // another's.
        constexpr auto relaxed = std::memory_order_relaxed;
        // Negative sizes are stored as 0, here and for the two sizes below.
        io.dsoBufferSize.store(e.dsoBufferSize > 0 ? e.dsoBufferSize : 0, relaxed);
        io.normalOutputBufferSize.store(e.normalOutputBufferSize > 0 ? e.normalOutputBufferSize : 0, relaxed);
        io.lqllBufferSize.store(e.lqllBufferSize > 0 ? e.lqllBufferSize : 0, relaxed);
        // The hold masks the value on its way out and leaves engineSettings unchanged, so a later
        // call with the hold released brings back the chosen setting.
        io.input2Enabled.store(instanceHold ? 0 : e.input2Enabled, relaxed);
        io.lqllEnabled.store(instanceHold ? 0 : e.lqllEnabled, relaxed);
        io.normalOutputEnabled.store(e.normalOutputEnabled, relaxed);
        io.dsoEnabled.store(e.dsoEnabled, relaxed);
        ioSettings->status.ioChanged[0].store(false, std::memory_order_relaxed);
    }
    streamStatus.flag = 1;
    streamStatus.value = 0;
}

void Common::SetupInstanceTexts() { SetPathsAndDefaultTexts(); }

// Needs resolved paths. The encoder and its settings are taken over only on success; on failure
// rds, rdsSettings and rdsPresent keep their previous values.
void Common::CreateRdsEncoder() {
    // Script files named in RDS texts are looked up beside the instance's settings file.
    std::string scriptRoot = paths.settings_path;
    size_t slash = scriptRoot.rfind('/');
    scriptRoot = slash == std::string::npos ? std::string(paths.home) : scriptRoot.substr(0, slash);
    RdsEngine made;
    if (create_rds_encoder(&made, RdsClock{}, scriptRoot.c_str())) {
        rds = made.rds;
        rdsSettings = made.settings;
        rdsPresent = true;
    }
}

// Packs the two pointers back into the pair the destroy function expects, then clears the members.
// The copies handed to framework B and rdsTextSlots are not touched here, so they must be out of
// use by the time of the call.
void Common::DestroyRdsEncoder() {
    RdsEngine made{rds, rdsSettings};
    destroy_rds_encoder(&made);
    rds = nullptr;
    rdsSettings = nullptr;
    rdsPresent = false;
}

void Common::CreateCodecLink(const InstanceDescriptor* descriptor) {
    // The link is made only when the descriptor asks for it, the processor has SSE2 and the
    // settings exist. Otherwise the method returns without changing anything.
    if (!descriptor || !descriptor->wantsCodecLink || !sse2_supported || !settings) return;
    // Host values replace the stored codec settings only when supplied: a null pointer or a mask
    // of 0 keeps what is there. This must precede the encoder handle below, which is given the
    // resulting mask.
    if (descriptor->hostCodecSettings) settings->codec.hostSettings = descriptor->hostCodecSettings;
    if (descriptor->codecCpuMask != 0) settings->codec.cpuMask = descriptor->codecCpuMask;
    codecLink = new QuillexBridge(&settings->codec);
    if (!codecLink) return;
    // The codec's daily log files go beside the instance's own log file.
    std::string folder = paths.log_path;
    const size_t slash = folder.rfind('/');
    // A log path without a slash falls back to the program folder, not to the home folder used for
    // scripts and self-test reports.
    folder = slash == std::string::npos ? std::string(paths.program_folder) : folder.substr(0, slash);
    codecLink->handle = new QuillexEncoderHandle(folder.c_str(), descriptor->codecLogCallback,
                                                 uint32_t(settings->codec.cpuMask), QuillexEncoderHandle::kSampleRate,
                                                 QuillexEncoderHandle::kBlockSize);
    if (codecLink->handle) {
        codecLink->handle->Start();
        codecLink->handle->SetInternalBool(2, true);
        codecLink->handle->SetInternalBool(5, true);
    }
}
