// The low-latency path as the engine drives it: creation of framework A and chain A, the
// per-sample entry that cuts overlapping blocks and returns one output frame per input frame,
// the restart that re-plans the frames; and the ratio of the synchronising input resampler.
#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_io/io_settings.h"
#include "dsp/resampler/rate_follower.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/frameworks/processing_chain.h"

LowLatencyFeed::LowLatencyFeed() {
    // Settings at creation, before the first restart plans the real ones.
    LowLatencyFrameSettings s;
    s.fftOrder = 12;
    s.inputFrame = 16384;
    s.inputOverlap = 8192;
    s.frame = s.frame2 = 4096;
    s.overlap = s.overlap2 = 2048;
    s.inputRate = s.rate = 176400.0f;
    s.rate2 = s.rate3 = 44100.0f;
    s.oversampling = 4;
    s.mode = 4;
    s.channels = 2;
    pending = active = s;
    threads = 1;
}

namespace {

template <class T>
T* must_allocate() {
    T* p = new T();
    if (!p) std::exit(1);  // the message has been printed; the engine cannot run without it
    return p;
}

// The I/O index of the low-latency output in the engine's I/O record.
constexpr int kLowLatencyIo = 1;

template <class T>
void set_if_changed(T& field, T value) {
    if (!(field == value)) field = value;
}

// One route description: the output's device kind, device index and two channels (16 bytes),
// then its enabled flag.
void describe_route(uint8_t (&out)[17], const IoSelection& sel, bool enabled) {
    const int32_t words[4] = {static_cast<int32_t>(sel.kind), sel.deviceIndex, sel.channelA, sel.channelB};
    std::memcpy(out, words, sizeof words);
    out[16] = enabled ? 1 : 0;
}

// What the collect thread of framework A reads between blocks to play the low-latency output:
// output mode and gain, the output's volume, the route descriptions (requested and applied choice of the
// low-latency output), the instance's route and the device output switch (the low-latency
// output's enable). A restart comes with every queued block, so each value is written only
// when it changes.
void publish_low_latency_output(Framework& fw, const LowLatencyFeed& f, IoSettings* io, const float (&volume)[2]) {
    set_if_changed(fw.outputMode, f.outputMode);
    set_if_changed(fw.outputGain, f.outputGain);
    for (int c = 0; c < 2; ++c) fw.routeGains[c].store(volume[c], std::memory_order_relaxed);
    uint8_t descriptions[2][17] = {};
    if (io) {
        describe_route(descriptions[0], io->requested[kLowLatencyIo], io->requestedEnabled[kLowLatencyIo]);
        describe_route(descriptions[1], io->applied[kLowLatencyIo], io->appliedEnabled[kLowLatencyIo]);
    }
    if (std::memcmp(fw.routeDescriptors, descriptions, sizeof descriptions) != 0)
        std::memcpy(fw.routeDescriptors, descriptions, sizeof descriptions);
    set_if_changed(fw.route, io ? io->route : nullptr);
    set_if_changed(fw.deviceOutput, static_cast<uint8_t>(io && io->lqllEnabled.load(std::memory_order_relaxed) ? 1 : 0));
}

}  // namespace

void Common::CreateLowLatencyEngine() {
    if (frameworkA) return;
    if (!exchange) exchange = must_allocate<SampleExchange>();
    lowLatency = must_allocate<LowLatencyFeed>();
    StartLowLatencyFramework(std::clamp(planSettings.cpuThreadsLqll, 0, kLowLatencyWorkers));
    chainAFrame = must_allocate<ChainContext>();
    *chainAFrame = ChainContext{};
    chainAFrame->frameSize = 4096;
    chainAFrame->hop = 2048;
    chainAFrame->fftOrder = -1;
    chainAFrame->sampleRate = -1.0f;
    chainAFrame->flags = 0;
}

void Common::StartLowLatencyFramework(int threads) {
    frameworkA = must_allocate<Framework>();
    chainA = must_allocate<ProcessingChain>();
    chainA->Create(affinityOther, 1, 0, settings, history, nullptr);
    frameworkA->engine = this;
    frameworkA->settings = settings;
    frameworkA->settingsHandOver = &settingsHandOver;
    frameworkA->history = history;
    frameworkA->ioSettings = ioSettings;
    frameworkA->outputMode = lowLatency->outputMode;
    frameworkA->outputGain = lowLatency->outputGain;
    // A start after a restart's plan prepares the blocks for its geometry here; otherwise the
    // first block does (the geometry is known from the first restart on).
    frameworkA->StartLowLatency(chainA, threads, lowLatency->planned ? &lowLatency->pending : nullptr);
    lowLatency->startedThreads = threads;
    lowLatency->dispatchedSinceStart = 0;
    UpdateOutputGain(true);
}

void Common::DestroyLowLatencyEngine() {
    // The framework stops (and joins its threads) before the chain it runs is freed.
    if (frameworkA) {
        frameworkA->StopLowLatency();
        delete frameworkA;
        frameworkA = nullptr;
    }
    if (chainA) {
        chainA->DestroyLowLatency();
        delete chainA;
        chainA = nullptr;
    }
}

void Common::RestartLowLatency(float inputRate, float rate) {
    const SettingsReads reads(&settingsHandOver);
    LowLatencyFeed& f = *lowLatency;
    const LowLatencyPlan p = plan_low_latency(rate, planSettings.blockSizeLqll, planSettings.quality2Lqll);
    if (chainAFrame) {
        chainAFrame->frameSize = p.frame;
        chainAFrame->hop = p.hop;
        // The block start of the main path reads the order while this thread restarts.
        std::atomic_ref<int32_t>(chainAFrame->fftOrder).store(p.order, std::memory_order_relaxed);
        chainAFrame->flags = p.halfOverlap ? 1 : 0;
        chainAFrame->levelValue = p.overlapFactor;
        chainAFrame->sampleRate = p.processingRate;
    }
    f.threads = std::clamp(planSettings.cpuThreadsLqll, 0, kLowLatencyWorkers);
    LowLatencyFrameSettings& s = f.pending;
    s.fftOrder = p.order;
    s.inputFrame = p.inputFrame;
    s.inputOverlap = p.inputOverlap;
    s.frame = s.frame2 = p.frame;
    s.overlap = s.overlap2 = p.overlap;
    s.inputRate = inputRate;
    s.rate = s.rate2 = s.rate3 = p.processingRate;
    s.oversampling = p.oversampling;
    s.mode = 1;
    s.channels = 2;
    f.planned = 1;
    if (f.framesSinceBlock.load(std::memory_order_relaxed) == 0) f.active = f.pending;
    const int inputHop = p.inputFrame - p.inputOverlap;
    const int lead = p.inputFrame + (f.threads > 1 ? f.threads - 1 : 0) * inputHop;
    if (f.leadFrames.load(std::memory_order_relaxed) != lead) f.leadFrames.store(lead, std::memory_order_relaxed);
    if (f.hopFrames.load(std::memory_order_relaxed) != inputHop) f.hopFrames.store(inputHop, std::memory_order_relaxed);

    // Framework A runs with a fixed number of worker threads: another number starts it anew.
    if (f.startedThreads != f.threads && frameworkA && chainA) {
        DestroyLowLatencyEngine();
        StartLowLatencyFramework(f.threads);
        f.readIndex = 0;
        f.stopped = false;
        f.active = f.pending;
    }

    f.outputMode = 2;
    f.outputGain = engineSettings.bypass ? 1.0f : entry.outputGain.load(std::memory_order_relaxed);
    if (frameworkA) {
        // The low-latency output's volume (route slot 3), as the normal routes take theirs.
        const auto& r = collect.routes[3];
        const float g = r.gain.load(std::memory_order_relaxed);
        const float volume[2] = {g, r.separateGain.load(std::memory_order_relaxed) ? r.secondGain.load(std::memory_order_relaxed) : g};
        publish_low_latency_output(*frameworkA, f, ioSettings, volume);
    }

    // Chain A's run values derived from the settings and the rate plan.
    LowLatencyRunConfig& r = chainARun;
    r.switches[0] = r.switches[1] = r.switches[2] = 1;
    const bool fm = settings && settings->fm.enabled;
    const float normal = planSettings.loudnessNormal;
    const uint8_t planFlags = lowLatencyPlanFlags.load(std::memory_order_relaxed);
    const bool outputByHost =
        (planFlags & kLowLatencyPlanForcedOutput) || (fm && engineSettings.loudnessOn && (normal <= 0.99f || normal >= 1.01f)) ||
        (fm && settings->fm.preemphasisEnabled && entry.fmPreemphasisTime.load(std::memory_order_relaxed) >= 0.0f) ||
        ((planFlags & kLowLatencyPlanAmPath) && settings && settings->am.preemphasis);
    r.outputKind = outputByHost ? planSettings.dsoHostOutput : 1;
    if (r.outputRouting == 0) r.outputKind = 1;
    r.spikePreemphasis = entry.spikePreemphasisOn.load(std::memory_order_relaxed) &&
                         entry.spikePreemphasisTime.load(std::memory_order_relaxed) > 0.0f;
    r.streamingDeemphasis = engineSettings.streamingDeemphasizeOn && engineSettings.streamingDeemphasizeTime > 0.0f;
    r.streamingDeemphasisTime = engineSettings.streamingDeemphasizeTime;
    r.hdDeemphasis = engineSettings.streamingHdDeemphasizeOn && engineSettings.streamingHdDeemphasizeTime > 0.0f;
    r.hdDeemphasisTime = engineSettings.streamingHdDeemphasizeTime;
    r.amPositiveGain = r.amNegativeGain = r.amHeadroom = 1.0f;
    if ((planFlags & kLowLatencyPlanAmAsymmetry) && !(planFlags & kLowLatencyPlanCompositeClipper) && settings) {
        const float strength = std::max(settings->am.asymmetryStrength, 1.0f);
        if (planSettings.amAsymmetryDirection)
            r.amNegativeGain = strength;
        else
            r.amPositiveGain = strength;
        r.amHeadroom = planSettings.amAsymmetryHeadroom;
    }
    const float rds = settings ? settings->fm.rdsVolume : 0.0f;
    const float pilot = (settings && !planSettings.noPilot) ? settings->fm.pilotVolume : 0.0f;
    r.injection = std::sqrt(rds * rds + pilot * pilot) * 0.01f;
    if (frameworkA) frameworkA->lowLatencySwitches = LowLatencySwitches(planFlags, r.outputKind);
}

// Chain A's run switches of stages 4 to 12 from the engine values, the settings and the rate
// plan's flags. The mode and level values and the dadiruzadud switches are fixed in chain A.
LowLatencyRunSwitches Common::LowLatencySwitches(uint8_t planFlags, int32_t outputKind) const {
    LowLatencyRunSwitches w;
    const AudioSubchainSettings* s = settings;
    w.bypass = engineSettings.bypass ? 1 : 0;
    w.hearAndDifference = entry.hearAndDifference.load(std::memory_order_relaxed);
    w.dehummer = s && s->dehummer.on;
    w.dehummerAfterZivirazid = planSettings.pnrAfterZivirazid;
    w.zivirazid = s && s->zivirazid.on;
    w.dequantizer = s && s->dequantizer.on;
    w.zivirazidOptionA = 0;
    w.zivirazidOptionB = (planFlags & kLowLatencyPlanDecimated) ? 1 : 0;
    w.fmHiss = s && s->fmHiss.on;
    w.noiseGate = s && Multiband2Settings::Load(s->noiseGate.enabled);
    w.outputKind = outputKind;
    w.mainLowpass = (planFlags & kLowLatencyPlanLowpass) ? 1 : 0;
    w.highpass = (planFlags & kLowLatencyPlanHighpass) ? 1 : 0;
    if (chainA) low_latency_take_level_switches(w.level, *chainA);
    constexpr auto relaxed = std::memory_order_relaxed;
    const bool stereoGroup = engineSettings.StereoGroupOn() && s;
    w.preFilter = entry.lowpassFilterOn.load(relaxed) != 0 && planSettings.lowpassBefore;
    w.stereoCorrection = stereoGroup && s->azimuth.azimuthEnabled;
    w.stereoBoost = stereoGroup && s->stereoImage.boostEnabled;
    w.stereoImage = stereoGroup && s->stereoImage.enabled;
    w.channelDelay = stereoGroup && s->channelDelay.on;
    w.stereoDelay = entry.stereoDelayOn.load(relaxed);
    w.stereoReverb = entry.stereoReverbOn.load(relaxed);
    w.inputGain = planSettings.preAmp;
    w.naturalDynamics = entry.naturalDynamicsOn.load(relaxed);
    // The main input thread counts the start-up frames while this thread reads them.
    w.startup = std::atomic_ref<int32_t>(const_cast<int32_t&>(engineSettings.startupCounter)).load(relaxed) <
                std::atomic_ref<int32_t>(const_cast<int32_t&>(engineSettings.startupLimit)).load(relaxed);
    w.highpassActive = w.highpass;
    w.highpassPrecise = entry.highpassPrecise.load(relaxed);
    w.highpassInSideChains = entry.highpassInSideChains.load(relaxed);
    w.sidechainOffset = entry.highpassSidechainOffset.load(relaxed);
    w.sidechainOffsetBigstep = entry.highpassSidechainOffsetBigstep.load(relaxed);
    // The settings passes store these switches while this thread reads them.
    w.micPnr = s && PublishedAccess::Load(s->micDehummer.on);
    w.micPnrHear = s && PublishedAccess::Load(s->micDehummer.diff);
    w.micDeReverb = s && PublishedAccess::Load(s->micDeReverb.enabled);
    w.micGate = s && Multiband2Settings::Load(s->micNoiseGate.enabled);
    w.micGateDifference = s && Multiband2Settings::Load(s->micNoiseGate.difference);
    if (chainA) low_latency_take_multiband_switches(w.multiband, *chainA);
    if (chainA) low_latency_take_wideband_switches(w.wideband, *chainA);
    const LowLatencyRunConfig& run = chainARun;
    if (chainA)
        low_latency_take_output_switches(w.output, *chainA, run.streamingDeemphasis, run.streamingDeemphasisTime,
                                         run.hdDeemphasis, run.hdDeemphasisTime);
    return w;
}

void Common::HandOverLowLatencyBlock() {
    const SettingsReads reads(&settingsHandOver);
    LowLatencyFeed& f = *lowLatency;
    const LowLatencyFrameSettings& a = f.active;
    const int frames = std::clamp(a.inputFrame, 0, LowLatencyFeed::kRingFrames);
    int start = f.writeIndex - frames;
    while (start < 0) start += LowLatencyFeed::kRingFrames;
    f.blockStart = start;
    const int channels = a.channels > 1 ? 2 : 1;
    for (int c = 0; c < channels; ++c) {
        float* dst = f.block + size_t(kLowLatencyInputStride) * c;
        float* dst2 = f.block2 + size_t(kLowLatencyInputStride) * c;
        int k = start;
        for (int i = 0; i < frames; ++i) {
            dst[i] = f.ring[2 * k + c];
            dst2[i] = f.ring2[2 * k + c];
            if (++k == LowLatencyFeed::kRingFrames) k = 0;
        }
    }
    const int read = frameworkA ? frameworkA->FeedBlockLowLatency(f.block, f.block2, kLowLatencyInputStride, a) : -1;
    f.framesSinceBlock.store(0, std::memory_order_relaxed);
    ++f.dispatched;
    // The output comes back at the input rate: one input hop of new frames per block.
    f.hops[f.dispatchedSinceStart & 3] = a.inputFrame - a.inputOverlap;
    ++f.dispatchedSinceStart;
    if (read < 0) {
        f.stopped = true;
        return;
    }
    // The output step reads the kind-3 ring only, and only the region of the block that the
    // current slot finished: the block handed over one rotation ago.
    f.ringPositions[3] = read;
    f.readIndex = read;
    const int rotation = f.startedThreads > 1 ? f.startedThreads : 1;
    f.available = f.dispatchedSinceStart >= rotation ? f.hops[(f.dispatchedSinceStart - rotation) & 3] : 0;
    f.active = f.pending;
}

void Common::ProcessLowLatency(bool restart, float sample, float secondSample, float inputRate, float rate) {
    LowLatencyFeed* fp = lowLatency;
    if (!fp || !exchange) return;
    LowLatencyFeed& f = *fp;
    if (restart) RestartLowLatency(inputRate, rate);
    float* x = exchange->v;
    const int c = f.channelToggle;
    if (c == 0) {
        // One offset per frame, the same for both channels.
        f.offset = noiseTable[0][noiseIndex[0]];
        noiseIndex[0] = (noiseIndex[0] + 1) & (kNoiseTable - 1);
    }
    x[SampleExchange::kLowLatency + c] = sample + f.offset;
    x[SampleExchange::kLowLatencySecond + c] = secondSample;
    if (c == 0) {
        f.channelToggle = 1;
        return;
    }
    f.channelToggle = 0;
    const int n = f.pending.channels > 1 ? 2 : 1;
    int since;
    if (f.restartPending.exchange(0, std::memory_order_acq_rel)) {
        f.writeIndex = 0;
        since = 1;
    } else {
        since = f.framesSinceBlock.load(std::memory_order_relaxed) + 1;
    }
    f.framesSinceBlock.store(since, std::memory_order_relaxed);
    for (int ch = 0; ch < n; ++ch) {
        f.ring[2 * f.writeIndex + ch] = x[SampleExchange::kLowLatency + ch];
        f.ring2[2 * f.writeIndex + ch] = x[SampleExchange::kLowLatencySecond + ch];
    }
    if (++f.writeIndex == LowLatencyFeed::kRingFrames) f.writeIndex = 0;
    if (since >= f.active.inputFrame - f.active.inputOverlap) HandOverLowLatencyBlock();
    // A stopped framework takes no block and gives no output.
    if (f.stopped) return;
    // Output step.
    if (f.outputMode == 1) {
        for (int ch = 0; ch < n; ++ch) x[SampleExchange::kLowLatency + ch] = 0.0f;
    } else if (f.outputMode == 2 && frameworkA) {
        const float* ring = frameworkA->RingLowLatency(3);
        // In the first rotation the current slot has never had a block: its ring position is
        // not published yet and the blocks in flight are still being written. Silence then.
        if (f.dispatchedSinceStart < f.startedThreads) {
            for (int ch = 0; ch < n; ++ch) x[SampleExchange::kLowLatency + ch] = 0.0f;
        } else if (f.available > 0 && ring) {
            for (int ch = 0; ch < n; ++ch) {
                f.held[ch] = ring[2 * f.readIndex + ch] * f.outputGain;
                x[SampleExchange::kLowLatency + ch] = f.held[ch];
            }
            --f.available;
            if (++f.readIndex == LowLatencyFeed::kRingFrames) f.readIndex = 0;
        } else {
            // A restart lengthened the hop: the frames beyond the finished region are still being
            // written, so the last finished frame is held until the next block is in.
            for (int ch = 0; ch < n; ++ch) x[SampleExchange::kLowLatency + ch] = f.held[ch];
        }
    }
}

int Common::SubPartialBlockLowLatency() {
    LowLatencyFeed* fp = lowLatency;
    if (!fp) return 0;
    LowLatencyFeed& f = *fp;
    const int since = f.framesSinceBlock.load(std::memory_order_relaxed);
    // A drop that follows another before any new frame came takes nothing off twice.
    int d = since;
    if (f.restartPending.load(std::memory_order_acquire)) d -= f.partialTaken;
    if (frameworkA && d > 0) frameworkA->SubPartialBlockLowLatency(d);
    f.partialTaken = since;
    f.restartPending.store(1, std::memory_order_release);
    return since;
}

int Common::SetResamplerRatio(int count, double ratio) {
    const bool follow = planSettings.sampleRateFollow == 1 &&
                        (planSettings.followFmOutput || planSettings.followNormalOutput);
    RateFollower* r = outputFollower;
    if (!follow || !r) {
        resamplingActive = false;
        resamplerActive = false;
        return count;
    }
    resamplingActive = true;
    if (count > 0) {
        resamplerActive = true;
        // The followed output's measured clock ratio; 1.0 while the sound layer reports none.
        const double measured = 1.0;
        const float bufferSize = planSettings.followFmOutput ? planSettings.dsoBufferSize
                                                              : planSettings.normalOutputBufferSize;
        r->SetRatio(bufferSize * 1000.0f, 0.5f, static_cast<float>(measured), static_cast<float>(ratio * measured));
    }
    // Output frames that the ring yields once count more frames are in.
    const int produced = follower_output_frames(*r, count > 0 ? count : 0);
    if (produced > resampleCapacity) {
        aligned_free(resampleBuffer);
        resampleBuffer = nullptr;
        resampleCapacity = -1;
        const int frames = produced + 34;
        resampleBuffer = static_cast<float*>(aligned_alloc_or_report(int32_t(frames * 2 * sizeof(float)), 64));
        if (resampleBuffer) resampleCapacity = frames;
    }
    resampleFill = 0;
    return produced;
}
