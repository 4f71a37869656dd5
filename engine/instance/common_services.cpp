// Small services of the engine object: paths and default RDS texts, the reset of the engine
// settings, the FFT work buffers, the resample buffer, and the teardown of every sub-object.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_io/io_settings.h"
#include "codec/control/quillex_bridge.h"
#include "dsp/calibrate/calibrate.h"
#include "dsp/clipper/stereo_level_meter.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/filters/output_filter.h"
#include "dsp/loudness/metering.h"
#include "dsp/resampler/rate_follower.h"
#include "engine/instance/affinity_entry.h"
#include "engine/analysis/analysis_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/multiplex/mpx.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/multiplex/rds_dynamic_text.h"
#include "engine/multiplex/rds_sync.h"
#include "engine/instance/tilt.h"
#include "fmrds/rds_settings.h"

namespace {

constexpr int kPathChars = 255;
constexpr const char* kProductName = "Orlavex";
constexpr const char* kWebAddress = "www.orlavex.example";
constexpr const char* kMakerDomain = "orlavex.example";

// Appends src to dst (capacity kPathChars + 1), never beyond it, always terminated.
void str_append_bounded(char* dst, const char* src) {
    size_t n = std::strlen(dst);
    while (*src && n < size_t(kPathChars)) dst[n++] = *src++;
    dst[n] = '\0';
}

template <class T>
void delete_and_clear(T*& p) {
    delete p;
    p = nullptr;
}

}  // namespace

void Common::SetPathsAndDefaultTexts() {
    // A processor count the system could not tell (-1) counts as one processor.
    multicoreMachine = processor_count > 1;
    basePath[0] = '\0';
    if (instanceFolder[0]) {
        str_append_bounded(basePath, instanceFolder);
        str_append_bounded(basePath, "/");
    }
    if (programName[0]) {
        str_append_bounded(basePath, ".");
        str_append_bounded(basePath, programName);
    } else {
        str_append_bounded(basePath, "orlavex");
    }
    uploadFolder[0] = '\0';
    str_append_bounded(uploadFolder, basePath);
    str_append_bounded(uploadFolder, ".upload/");
    tlsFile[0] = '\0';
    str_append_bounded(tlsFile, basePath);
    str_append_bounded(tlsFile, ".tls");

    // Scripts: "/" ends an item, the first ":" of an item ends its timing, a ":" meant as text is
    // escaped, and a RadioText Plus tag opens with its two-letter type ("ww": a web address).
    if (rdsSettings) {
        char ps[512];
        std::snprintf(ps, sizeof(ps),
                      "2s:%s/<1=1.5s,2..-2=2t,-1=1.5s:%s/1s:\\T2h\\:\\T02m\\:\\T02s/1s:\\T2h\\.\\T02m\\:\\T02s/"
                      "1s:\\T2h\\:\\T02m\\:\\T02s",
                      kProductName, kWebAddress);
        rdsSettings->SetPsText(ps, 0, 0);
        char rt[512];
        std::snprintf(rt, sizeof(rt), "60s:%s\\: Professional Audio Processing - %s/30s:%s by %s 2024-2026 \\+ww%s\\-",
                      kProductName, kWebAddress, kProductName, kProductName, kMakerDomain);
        rdsSettings->SetRadioText(rt, 0, 0, 0);
    }
    restartRequest.store(1, std::memory_order_release);
}

void Common::ResetEngineSettings(bool full) {
    if (settings) settings->SetDefaults(full);
    PlanSettings& p = planSettings;
    EngineSettings& e = engineSettings;
    e.bypass = 0;
    EntrySettings& s = entry;
    s.lowpassFilterOn = 0;
    p.pnrAfterZivirazid = 0;
    p.highpassPhaseLinearMode = 0;
    s.spikePreemphasisOn = 0;
    p.spikePreemphOnFm = 0;
    p.spikePreemphEmphasisFm = 0.0f;
    s.singlebandAgcStyle = 0;
    e.loudnessOn = 0;
    p.loudnessRemoveDc = 0;
    e.pollKzsFileEnabled = 0;
    p.lowpassBefore = 1;
    p.phaseRotatorEarly = 1;
    s.highpassPrecise = 1;
    s.highpassInSideChains = 1;
    p.highpassForcePostFilter = 1;
    s.highpassForcePostFilterAvoidArtifacts = 1;
    p.mainLoudnessOversampling = 1;
    s.highpassSidechainOffset = 3.5f;
    s.highpassSidechainOffsetBigstep = 10.0f;
    s.spikePreemphasisTime = 15.0f;
    p.preAmp = 1.0f;
    s.outputGain = 1.0f;
    p.loudnessNormal = 1.0f;
    s.fmOverdriveVolume = 1.0f;
    p.sca1Frequency = 67000.0f;
    p.sca2Frequency = 92000.0f;
    e.extraLoudness = 0;
    if (full) {
        s.calibrateEnabled = 0;
        s.hightiltOn = 0;
        s.hightiltRc = 0.0f;
        s.inputTiltOn = 0;
        s.input2TiltOn = 0;
        s.fmOutputTiltOn = 0;
        p.sca1On = 0;
        p.sca2On = 0;
        e.input2ExternalRds = 0;
        p.input2ModeZivo = 0;
        p.input2Mode = 2;
        io_reset_state(ioSettings);
        p.sca1Volume = 10.0f;
        p.sca2Volume = 10.0f;
        p.scaLowpass = 7000.0f;
        for (auto* s : ratePlannedStreams)
            if (s) s->cutoff = p.scaLowpass;
        if (p.dsoBufferSize < 0.05f) p.dsoBufferSize = 1.0f;
        if (p.lqllBufferSize < 0.03f) p.lqllBufferSize = 0.08f;
        e.levels[0] = 10.0f;
        e.levels[1] = 10.0f;
    }
}

void Common::AllocFftWorkBuffers() {
    workContext.arena = aligned_alloc_or_report(kWorkArenaBytes, 64);
    if (!workContext.arena) std::exit(1);  // the message is out; the engine cannot run without it
    std::memset(workContext.arena, 0, kWorkArenaBytes);
    for (auto& pr : workContext.pairs) {
        pr.buffer = reinterpret_cast<float*>(alloc_fft_work_buffer());
        pr.word = 0;
    }
    workContext.seventh = reinterpret_cast<float*>(alloc_fft_work_buffer());
}

void Common::FreeFftWorkBuffers() {
    for (auto& pr : workContext.pairs) {
        free_fft_work_buffer(pr.buffer);
        pr.buffer = nullptr;
        pr.word = 0;
    }
    // The seventh buffer is freed with the table (it would otherwise outlive the engine).
    free_fft_work_buffer(workContext.seventh);
    workContext.seventh = nullptr;
    aligned_free(workContext.arena);
    workContext.arena = nullptr;
}

void Common::ReleaseResampleBuffer() {
    aligned_free(resampleBuffer);
    resampleBuffer = nullptr;
    resampleCapacity = -1;
    resampleFill = 0;
    if (ioSettings) io_init_state(*ioSettings);
}

Common::~Common() {
    // 1. Every thread of both frameworks ends before any block or buffer is freed.
    if (frameworkB) frameworkB->Stop();
    if (frameworkA) frameworkA->StopLowLatency();
    // 2.
    ReleaseResampleBuffer();
    // 3. The RDS synchronisation thread is joined before the state and streams it uses go.
    StopRdsSync();
    // 4.
    delete_and_clear(history);
    // 5. RDS generator state.
    delete_and_clear(rdsTextSlots);
    DestroyRdsEncoder();
    // 6.
    for (auto*& s : ratePlannedStreams) delete_and_clear(s);
    for (auto*& f : outputFilters) delete_and_clear(f);
    delete_and_clear(metering);
    // 7. Chains (their frameworks are stopped).
    if (chainB) {
        chainB->Destroy();
        delete_and_clear(chainB);
    }
    if (chainA) {
        chainA->DestroyLowLatency();
        delete_and_clear(chainA);
    }
    // Chain B's tap rings and the collect loop's level meter (their writers are stopped and gone).
    delete_and_clear(inputHistory);
    delete_and_clear(clipIndicatorHistory);
    delete_and_clear(levelMeter);
    // 8.
    delete_and_clear(mpx);
    delete_and_clear(codecLink);
    // 9.
    delete_and_clear(tiltInput1);
    delete_and_clear(tiltInput2);
    delete_and_clear(tiltFmOutput);
    chainContexts[0] = ChainContext{};
    chainContexts[1] = ChainContext{};
    delete_and_clear(chainAFrame);
    // 10.
    for (auto*& s : rdsReceiverStreams) delete_and_clear(s);
    delete_and_clear(rdsSyncState);
    // 11.-12.
    ReleaseResampleBuffer();
    std::free(conversionBuffer);  // the per-block entry's conversion buffer
    conversionBuffer = nullptr;
    FreeFftWorkBuffers();
    delete_and_clear(exchange);
    aligned_free(sca.buffer);
    sca.buffer = nullptr;
    // 13.
    delete_and_clear(settings);
    // 14.
    delete_and_clear(outputFollower);
    outputFollowerRef = nullptr;
    // 15. Framework A (stopped again unless it already is) and its feed.
    if (frameworkA) {
        frameworkA->StopLowLatency();
        delete_and_clear(frameworkA);
    }
    delete_and_clear(lowLatency);
    // 16.
    if (frameworkB) {
        frameworkB->Stop();
        delete_and_clear(frameworkB);
    }
    // 17. Blocks handed to framework B, the I/O settings, the analysis block, the CPU tables.
    delete_and_clear(emphasis2);
    delete_and_clear(emphasis2Peq);
    delete_and_clear(emphasis);
    delete_and_clear(calibrate);
    delete_and_clear(ioSettings);
    delete_and_clear(analysis);
    aligned_free(affinityOther);
    affinityOther = nullptr;
    aligned_free(affinityMain);
    affinityMain = nullptr;
}
