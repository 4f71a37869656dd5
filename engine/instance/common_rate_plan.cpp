// The engine's sample-rate plan applied to its blocks, the internal-rate request and the gain
// preset of the AGC multiband blocks.
#include <atomic>
#include <algorithm>
#include <cmath>

#include "audio_io/io_settings.h"
#include "codec/control/quillex_bridge.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/filters/output_filter.h"
#include "engine/analysis/analysis_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "engine/analysis/history.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/phase/phase_rotation.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/instance/tilt.h"
#include "fmrds/rds_settings.h"

namespace {
template <class T>
T relaxed_load(const T& v) {
    return std::atomic_ref<T>(const_cast<T&>(v)).load(std::memory_order_relaxed);
}
// The Hot Sound compressor's switch: the low byte of its band record's first word.
bool hot_sound_on(const AudioSubchainSettings& s) {
    const Compressor2Settings* c = s.bs412.compressor;
    if (!c || !c->band) return false;
    return relaxed_load(reinterpret_cast<const uint8_t*>(&c->band->ints[0])[0]) != 0;
}
template <class T>
void relaxed_store(T& field, T v) {
    std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
}
}  // namespace

RatePlanInputs Common::GatherPlanInputs(float inputRate) const {
    RatePlanInputs in;
    const PlanSettings& p = planSettings;
    const EngineSettings& e = engineSettings;
    in.inputRate = inputRate;
    in.order = p.blockSize;
    in.overlapFactor = e.quality2;
    in.channels = channelCount;
    in.at38K = e.processAt38K != 0;
    in.autoTarget = p.autoTarget != 0;
    in.target = e.processAt38KTarget;
    in.blockHeavyProcessing = p.blockHeavyProcessing;
    in.allowMulticore = p.allowMulticore != 0;
    in.processors = processor_count;
    in.cpuThreads = entry.workerCount.load(std::memory_order_relaxed);
    in.bypass = e.bypass != 0;
    in.restartRequested = restartRequest.load(std::memory_order_acquire) != 0;
    if (settings) {
        const auto& fm = settings->fm;
        const auto& am = settings->am;
        in.fmEnabled = fm.enabled;
        in.amEnabled = am.enabled;
        in.stereoEncoder = fm.stereoEncoder;
        in.polar = fm.stereoEncoderPolar;
        in.rdsEncoder = fm.rdsEncoder;
        in.fmPreemphasisEnabled = fm.preemphasisEnabled;
        in.fmPreemphasizeOutput = fm.preemphasizeOutput;
        in.amPreemphasis = am.preemphasis;
        in.amPreemphasizeOutput = am.preemphasizeOutput;
        in.amAsymmetry = am.asymmetryEnabled;
        in.tirvane = fm.tirvane;
        in.multipathClipper = fm.multipathClipperOn;
        in.compositeClipper = fm.compositeClipperOn;
        in.codecEncoder = settings->codec.encoderEnabled;
        in.rdsVolume = fm.rdsVolume;
        in.pilotVolume = fm.pilotVolume;
    }
    in.fmPreemphasisTime = entry.fmPreemphasisTime.load(std::memory_order_relaxed);
    in.amAsymmetryAlsoForFm = e.amAsymmetryAlsoForFm;
    in.alwaysEncodeHighRate = e.alwaysEncodeForHighSampleRate;
    in.sca1Volume = p.sca1Volume;
    in.sca2Volume = p.sca2Volume;
    in.sca1On = p.sca1On;
    in.sca2On = p.sca2On;
    in.input2Mode = p.input2Mode;
    in.noPilot = p.noPilot;
    in.loudnessOn = e.loudnessOn;
    in.loudnessNormal = p.loudnessNormal;
    in.loudnessComposite = p.loudnessComposite;
    in.loudnessOffset = loudnessOffset;
    in.lowpassEnabled = entry.lowpassFilterOn.load(std::memory_order_relaxed) != 0;
    in.lowpassBefore = p.lowpassBefore;
    in.highpassPhaseLinearMode = p.highpassPhaseLinearMode;
    in.phaseRotatorEarly = p.phaseRotatorEarly;
    // The low-latency rotator (the early rotator at small blocks) delays the audio by its
    // look-ahead.
    const PhaseRotationIIR* lowLatencyRotator = chainB ? chainB->blocks.phaseRotationIIR : nullptr;
    const bool rotatorOn = allPhaseEnabled.load(std::memory_order_relaxed) && settings && settings->phaseRotator.enabled;
    in.earlyExtraDelay = rotatorOn && lowLatencyRotator ? lowLatencyRotator->LookAhead() : 0;
    in.dsoEnabled = ioSettings ? ioSettings->dsoEnabled.load(std::memory_order_relaxed) != 0 : false;
    in.ioRateMode = p.ioRateMode;
    in.ioUpsamplingMode = p.ioUpsamplingMode;
    in.syncFmOutput = p.followFmOutput;
    in.syncNormalOutput = p.followNormalOutput;
    in.dsoHostOutput = p.dsoHostOutput;
    // The BS.412 limiter's settings and the Hot Sound compressor's switch and extra dynamics (the
    // settings passes store them with atomic stores).
    if (settings) {
        const Bs412Settings& b = settings->bs412;
        in.bs412TargetLevel = relaxed_load(b.target_level);
        in.bs412PowerPush = relaxed_load(b.power_push);
        in.bs412SmartDeesser = relaxed_load(b.smart_deesser);
        in.bs412SmartDebasser = relaxed_load(b.smart_debasser);
        in.bs412Headroom = relaxed_load(b.headroom);
        in.singleband412On = hot_sound_on(*settings);
        in.singleband412ExtraDynamics = relaxed_load(b.hot_extra_dynamics);
    }
    in.input1Gain = p.input1Gain;
    in.input1Balance = p.input1Balance;
    // Multiband compressors 1 and 2: their settings and the activity their band work reports.
    if (settings) {
        const MultibandSection* sections[2] = {&settings->multiband1, &settings->multiband2};
        for (int s = 0; s < 2; ++s) {
            const MultibandSection& m = *sections[s];
            RatePlanInputs::BandSection& b = in.bandSections[s];
            b.on = m.on != 0;
            b.type = m.Type12;
            b.bands = m.Bands;
            for (int k = 0; k < MultibandSection::kBands; ++k) {
                b.releaseThreshold[k] = m.compressors[k] && m.compressors[k]->releaseSpeedThreshold > 0.0f;
                b.option[k] = m.dynamics[k] && m.dynamics[k]->alternative != 0;
                b.active[k] = m.BandActive(k);
            }
        }
    }
    return in;
}

namespace {
// One frame record of chain B: frame, overlap (also the tail), overlap factor, order and rate. The
// record derives its hop and half-overlap flag and rebuilds its window set (when it has one) only
// when a field differs.
void set_frame(ChainContext& c, int frame, int overlap, float overlapFactor, int order, float rate) {
    if (c.frameSize == frame && c.overlap == overlap && c.tail == overlap && c.overlapFactor == overlapFactor &&
        c.fftOrder == order && c.sampleRate == rate)
        return;
    c.frameSize = frame;
    c.overlap = overlap;
    c.tail = overlap;
    c.overlapFactor = overlapFactor;
    c.fftOrder = order;
    c.sampleRate = rate;
    c.levelValue = overlapFactor;
    c.SetFrame(false);
    c.flags = c.halfOverlap;
}
}  // namespace

void Common::PlanSampleRates(float inputRate) {
    const float x = inputRate;
    for (Tilt* t : {tiltInput1, tiltInput2}) {
        if (!t) continue;
        t->sampleRate = x;
        t->Update();
    }
    plan_sample_rates(GatherPlanInputs(x), plan);
    lowLatencyPlanFlags.store(uint8_t((plan.flags.forcedOutput ? kLowLatencyPlanForcedOutput : 0) |
                                      (plan.flags.amPath ? kLowLatencyPlanAmPath : 0) |
                                      (plan.flags.amAsymmetry ? kLowLatencyPlanAmAsymmetry : 0) |
                                      (plan.flags.compositeClipper ? kLowLatencyPlanCompositeClipper : 0) |
                                      (plan.flags.lowpassActive ? kLowLatencyPlanLowpass : 0) |
                                      (plan.flags.highpassActive ? kLowLatencyPlanHighpass : 0) |
                                      (plan.decimation > 1 ? kLowLatencyPlanDecimated : 0)),
                              std::memory_order_relaxed);
    fmProcessingActive.store(plan.flags.fmOutput ? 1 : 0, std::memory_order_relaxed);
    internalRateUnreduced.store(plan.decimation <= 1 ? 1 : 0, std::memory_order_relaxed);
    multicoreMachine = processor_count > 1;
    // The sound-card layer's rates and its input upsampling; the I/O settings count as changed.
    if (IoSettings* io = ioSettings) {
        io->inputUpsampling.store(plan.flags.ioUpsampling ? 1 : 0, std::memory_order_relaxed);
        io->inputStreamRate.store(plan.inputStreamRate, std::memory_order_relaxed);
        for (int k = 0; k < 3; ++k) io->ioRates[k].store(plan.ioRates[k], std::memory_order_relaxed);
        io->status.ioChanged[0].store(true, std::memory_order_release);
    }
    // Both float copies of the input rate.
    engineSettings.sampleRate = int32_t(x);
    engineSettings.sampleRateF = x;
    // The history rings' base rates (atomics: the collect loop and the views read them).
    if (history) {
        const float* r = plan.historyRates;
        history->SetRingRates(r[0], r[1], r[2], r[3], r[4]);
    }
    // SCA audio low-passes run at the internal composite rate.
    for (LowpassStream* s : ratePlannedStreams) {
        if (!s) continue;
        s->cutoff = planSettings.scaLowpass;
        s->sampleRate = plan.internalCompositeRate;
    }
    const float half = planSettings.scaLowpass + 250.0f;
    const float centre[2] = {planSettings.sca1Frequency, planSettings.sca2Frequency};
    for (int k = 0; k < 2; ++k) {
        sca.passBand[k][0] = centre[k] - half;
        sca.passBand[k][1] = centre[k] + half;
    }
    sca.filterRate = plan.internalCompositeRate;
    // The SCA band-pass filters: a hard cut above the band, the high-pass below it; they keep the
    // order they were configured with at construction.
    for (int k = 0; k < 2; ++k) {
        OutputFilter* f = outputFilters[k];
        if (!f || !f->settings) continue;
        f->sample_rate = sca.filterRate;
        f->settings->lowpass_hard = 1;
        f->settings->lowpass_end = sca.passBand[k][1];
        f->settings->highpass_on = 1;
        f->settings->highpass_freq = sca.passBand[k][0];
    }
    if (analysis) analysis->header.sampleRate = plan.processingRate;
    if (rdsSettings && plan.internalCompositeRate > 0.0f) rdsSettings->SetSampleRate(plan.internalCompositeRate);
    if (settings) settings->fm.compositeOutputRate = plan.compositeOutputRate;
    if (settings) WriteBs412Derived(*settings);
    set_frame(chainContexts[0], plan.block, plan.overlap, engineSettings.quality2, plan.order, plan.internalRate);
    set_frame(chainContexts[1], plan.internalBlock, plan.internalOverlap, engineSettings.quality2, plan.order,
              plan.processingRate);
    if (codecLink && ioSettings && ioSettings->status.restartRequest.load(std::memory_order_acquire))
        codecLink->RequestReset();
}

// The BS.412 record's derived values from the plan's targets: the target amplitude (the level
// reference), the gate amplitude (the audio target, the pilot and RDS powers taken off while the
// transmitter counts them), the power budget (with the Hot Sound extra dynamics while that
// compressor is on), the multiplex peak factor and the treble and bass limiters' factors; and the
// Hot Compressor's switch, which the block reads in its record.
void Common::WriteBs412Derived(AudioSubchainSettings& s) const {
    Bs412Settings& b = s.bs412;
    const RatePlanBs412& d = plan.bs412;
    relaxed_store(b.target_amplitude, d.levelTarget);
    relaxed_store(b.gate_amplitude, d.audioTarget);
    relaxed_store(b.power_budget, d.pushTarget);
    relaxed_store(b.peak_factor, d.multiplexFactor);
    relaxed_store(b.treble_factor, d.deesserRatio);
    relaxed_store(b.bass_factor, d.debasserRatio);
    relaxed_store(b.hot_compressor_on, uint8_t(hot_sound_on(s) ? 1 : 0));
}

// The maximum-rate request is the engine's start-up limit; its counter rises by one per frame of
// the main path up to the limit.
void Common::SetInternalRate() {
    EngineSettings& e = engineSettings;
    if (e.startupCounter == kStartupCounterIdle) return;
    const float configured = planSettings.internalRate < 0.0f ? 48000.0f : planSettings.internalRate;
    int64_t rate = int64_t(4.0 * double(configured));
    if (rate >= 1920004) rate = 1920000;
    if (rate < 48000) rate = 48000;
    e.startupLimit = int32_t(rate);
    std::atomic_ref<int32_t>(e.startupCounter).store(0, std::memory_order_relaxed);
}

void Common::UpdateOutputGain(bool chainAOnly) {
    if (!outputGainTracking) return;
    const float a = 32768.0f * inputLevel * planSettings.preAmp;
    const float g = std::clamp(0.01f * agcTarget / std::max(a, 1.0f), 0.0f, 0.01f);
    presetGain = g;
    if (!chainAOnly && chainB && chainB->blocks.agcMultiband) chainB->blocks.agcMultiband->PresetGains(g);
    if (chainA && chainA->blocks.agcMultiband) chainA->blocks.agcMultiband->PresetGains(g);
}
