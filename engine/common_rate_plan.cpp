// The engine's sample-rate plan applied to its blocks, the internal-rate request and the gain
// preset of the AGC multiband blocks.
#include <algorithm>
#include <cmath>

#include "audio_io/io_settings.h"
#include "codec/control/quillex_bridge.h"
#include "dsp/agc/agc_blocks.h"
#include "engine/analysis_block.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/cpu.h"
#include "engine/lowpass_stream.h"
#include "engine/processing_chain.h"
#include "engine/tilt.h"
#include "fmrds/rds_settings.h"

// Copies the current settings into one value, so that the planner works from a single set of
// inputs and this method changes nothing in the engine. The fields come from the plan settings,
// the engine settings, the sub-chain settings and a few atomics. Each atomic is loaded on its own,
// so a change made meanwhile by another thread may show in one field and not in another.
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
    // Without sub-chain settings these fields keep whatever RatePlanInputs starts them with.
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
    // A missing ioSettings counts as DSO off.
    in.dsoEnabled = ioSettings ? ioSettings->dsoEnabled != 0 : false;
    in.ioRateMode = p.ioRateMode;
    in.ioUpsamplingMode = p.ioUpsamplingMode;
    in.syncFmOutput = p.followFmOutput;
    in.syncNormalOutput = p.followNormalOutput;
    in.dsoHostOutput = p.dsoHostOutput;
    in.bs412TargetLevel = p.bs412TargetLevel;
    in.bs412PowerPush = p.bs412PowerPush;
    in.bs412SmartDeesser = p.bs412SmartDeesser;
    in.bs412SmartDebasser = p.bs412SmartDebasser;
    in.bs412Headroom = p.bs412Headroom;
    in.input1Gain = p.input1Gain;
    in.input1Balance = p.input1Balance;
    return in;
}

namespace {
// Derives the hop and the overlap flag from one frame plan. A frame of 4096 with overlap 2048
// gives hop 2048 and flag 0; overlap 3072 gives hop 1024 and flag 1, since only an overlap above
// half the frame sets it.
void set_frame(ChainContext& c, int frame, int overlap, float overlapFactor, int order, float rate) {
    c.frameSize = frame;
    c.hop = frame - overlap;
    c.fftOrder = order;
    c.sampleRate = rate;
    c.levelValue = overlapFactor;
    c.flags = overlap > frame / 2 ? 1 : 0;
}
}  // namespace

// Recomputes the plan for a new input rate and passes the results on to the blocks. The plan must
// be filled before the steps below it, because the SCA filters, analysis, RDS and both chain
// contexts take their rates from it.
void Common::PlanSampleRates(float inputRate) {
    const float x = inputRate;
    for (Tilt* t : {tiltInput1, tiltInput2}) {
        if (!t) continue;
        // The rate has to be stored before Update, which takes no argument.
        t->sampleRate = x;
        t->Update();
    }
    plan_sample_rates(GatherPlanInputs(x), plan);
    multicoreMachine = processor_count > 1;
    // Both float copies of the input rate.
    engineSettings.sampleRate = int32_t(x);
    engineSettings.sampleRateF = x;
    // SCA audio low-passes run at the internal composite rate.
    for (LowpassStream* s : ratePlannedStreams) {
        if (!s) continue;
        s->cutoff = planSettings.scaLowpass;
        s->sampleRate = plan.internalCompositeRate;
    }
    // Each SCA band reaches the audio cutoff plus 250 to either side of its carrier: a cutoff of
    // 5000 around 67000 gives 61750 to 72250.
    const float half = planSettings.scaLowpass + 250.0f;
    const float centre[2] = {planSettings.sca1Frequency, planSettings.sca2Frequency};
    for (int k = 0; k < 2; ++k) {
        sca.passBand[k][0] = centre[k] - half;
        sca.passBand[k][1] = centre[k] + half;
    }
    sca.filterRate = plan.internalCompositeRate;
    if (analysis) analysis->header.sampleRate = plan.processingRate;
    // RDS keeps its former rate while the plan has no positive composite rate.
    if (rdsSettings && plan.internalCompositeRate > 0.0f) rdsSettings->SetSampleRate(plan.internalCompositeRate);
    set_frame(chainContexts[0], plan.block, plan.overlap, engineSettings.quality2, plan.order, plan.internalRate);
    set_frame(chainContexts[1], plan.internalBlock, plan.internalOverlap, engineSettings.quality2, plan.order,
              plan.processingRate);
    // The request flag is only read here, not cleared, so each further plan made while it is set
    // asks for another codec reset.
    if (codecLink && ioSettings && ioSettings->status.restartRequest.load(std::memory_order_acquire))
        codecLink->RequestReset();
}

// The maximum-rate request is the engine's start-up limit; its counter rises by one per frame of
// the main path up to the limit.
void Common::SetInternalRate() {
    // An idle counter means that no start-up limit is running, so the request is dropped and the
    // old limit stays.
    EngineSettings& e = engineSettings;
    if (e.startupCounter == kStartupCounterIdle) return;
    // A negative setting selects 48000, which gives a limit of 192000. A setting of 0 is kept as 0
    // and ends at the lower bound of 48000, while 500000 is cut to 1920000.
    const float configured = planSettings.internalRate < 0.0f ? 48000.0f : planSettings.internalRate;
    int64_t rate = int64_t(4.0 * double(configured));
    if (rate >= 1920004) rate = 1920000;
    if (rate < 48000) rate = 48000;
    e.startupLimit = int32_t(rate);
    e.startupCounter = 0;
}

// Derives the preset gain from the AGC target and the pre-amplified input level, then hands it to
// the multiband blocks that exist. With level and pre-amp at 1 and a target of 16384, the gain is
// 0.01 * 16384 / 32768 = 0.005.
void Common::UpdateOutputGain(bool chainAOnly) {
    if (!outputGainTracking) return;
    const float a = 32768.0f * inputLevel * planSettings.preAmp;
    // The floor of 1 keeps a silent input from dividing by zero, and the gain cannot exceed 0.01
    // however small the level is.
    const float g = std::clamp(0.01f * agcTarget / std::max(a, 1.0f), 0.0f, 0.01f);
    presetGain = g;
    // Chain B is left alone when the caller asks for chain A only; presetGain is updated in both
    // cases.
    if (!chainAOnly && chainB && chainB->blocks.agcMultiband) chainB->blocks.agcMultiband->PresetGains(g);
    if (chainA && chainA->blocks.agcMultiband) chainA->blocks.agcMultiband->PresetGains(g);
}
