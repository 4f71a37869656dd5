// Block-start hand-off: on the first sample of a block (and on the next sample after a restart
// request) the feeding thread re-plans the rates and hands the engine's settings to framework B
// and chain B, so the workers see one consistent set for the whole block that follows.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "audio_io/io_settings.h"
#include "dsp/calibrate/calibrate.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/instance/tilt.h"
#include "platform/published_record.h"

namespace {
int processing_mode(bool fmOutputOn, int fmOversamplingMode) {
    if (!fmOutputOn) return 2;
    if (fmOversamplingMode == 2) return 0;
    if (fmOversamplingMode >= 3 && fmOversamplingMode <= 6) return 2;
    return 1;
}

template <class T>
void set_if_changed(T& field, T value) {
    if (field != value) field = value;
}

// SCA samples per input frame: 4 at the plain rate, fewer as the input rate rises.
int sca_samples_per_frame(int decimation) {
    if (decimation == 4) return 1;
    if (decimation == 2) return 2;
    return 4;
}
// The chain's group switches from the settings (below).
void apply_group_switches(const Common& c, ChainBlockSwitches& sw, int fftOrder);
}  // namespace

void Common::WriteFrameworkPlan(float rate) {
    Framework* fw = frameworkB;
    if (!fw) return;
    // Base frames are at the processing rate; the ring holds them times the decimation factor.
    const RatePlan& r = plan;
    BlockParams p;
    p.fft_order = r.order;
    p.ring_block = r.internalBlock * r.decimation;
    p.ring_overlap = r.internalOverlap * r.decimation;
    p.block = r.internalBlock;
    p.block_overlap = r.internalOverlap;
    p.frame = r.block;
    p.frame_overlap = r.overlap;
    p.ring_rate = rate;
    p.oversampled_rate = static_cast<float>(r.combinedFactor) * chainContexts[1].sampleRate;
    p.block_rate = chainContexts[1].sampleRate;
    p.frame_rate = chainContexts[0].sampleRate;
    p.ring_factor = r.decimation;
    p.oversample_factor = r.combinedFactor;
    p.channels = std::clamp(channelCount, 1, 16);  // the exchange record holds 16 channels
    fw->worker_count.store(std::clamp(entry.workerCount.load(std::memory_order_relaxed), 0, kMainWorkers),
                           std::memory_order_relaxed);
    fw->pending_params = p;
    fw->inputRate = rate;
    fw->rateMultiplier = r.combinedFactor;
    // The active copy changes only while no partial block is held.
    if (fw->FramesSinceBlock() == 0) fw->current_params = p;
}

void Common::WriteInputCleaningSwitches(Framework& fw) {
    constexpr auto r = std::memory_order_relaxed;
    // The settings passes store these bytes with atomic stores while the feed reads them.
    const auto byte = [](const uint8_t& b) { return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(b)).load(r); };
    const AudioSubchainSettings* s = settings;
    fw.noise_print.store(s && byte(s->dehummer.on) ? 1 : 0, r);
    fw.noise_print_late.store(byte(planSettings.pnrAfterZivirazid) ? 1 : 0, r);
    fw.pnr_difference.store(s && byte(s->dehummer.diff) ? 1 : 0, r);
    fw.zivirazid.store(s && byte(s->zivirazid.on) ? 1 : 0, r);
    fw.zivirazid_detail.store(0, r);
    fw.zivirazid_mode.store(0, r);
    fw.repeat.store(0, r);
}

int32_t Common::MainOutputKind(int32_t selection, uint8_t outputRouting) {
    return selection == 2 && outputRouting != 0 ? 0 : 2;
}

void Common::WriteSignalSelection(Framework& fw) {
    constexpr auto r = std::memory_order_relaxed;
    // The settings pass stores the value while the feed reads it. The item's choices are
    // "Unprocessed input" 2 to "Streaming" 6; anything else (the engine's value before the item
    // holds one of them, or with the item absent) is "Normal".
    const int32_t host = std::atomic_ref<int32_t>(const_cast<int32_t&>(planSettings.dsoHostOutput)).load(r);
    const int32_t selection = host >= 2 && host <= 6 ? host : 3;
    fw.normal_selection.store(selection, r);
    fw.output_mode.store(MainOutputKind(selection, chainARun.outputRouting), r);
    // "Bypass processing" overrides the selection in the output planning (a bypassed block takes
    // the streaming output's two paths); the chain's blocks take it from the block switches.
    const uint8_t bypass = std::atomic_ref<uint8_t>(const_cast<uint8_t&>(engineSettings.bypass)).load(r);
    fw.bypass.store(bypass ? 1 : 0, r);
}

void Common::BlockStart(float rate) {
    // The hand-off reads the settings records as the passes closed before it left them.
    const SettingsReads reads(&settingsHandOver);
    PlanSampleRates(rate);
    Framework* fw = frameworkB;
    const EntrySettings& e = entry;
    if (fw) {
        // 1. The rate plan (3: its active copy).
        WriteFrameworkPlan(rate);
        // The elected Hear point holds for the whole block.
        if (settings) fw->hear_point.store(settings->singleChoice.HearPosition(), std::memory_order_relaxed);
        // The input cleaning's switches of stage 4: the dehummer (early or after the zivirazid)
        // and the first zivirazid from their records; the detail, mode and repeat bytes are 0
        // (the blocks do not read them).
        WriteInputCleaningSwitches(*fw);
        // Which signal the normal output plays.
        WriteSignalSelection(*fw);
        // 2. Engine objects (the collect thread reads them: written only when they change).
        set_if_changed(fw->history, history);
        set_if_changed(fw->analysis, analysis);
        // The FM output's tilt filter was connected with the collect services; its switch, the
        // meters' switches and the route values go with the other collect settings.
        ApplyCollectSettings();
        // 4. Processing mode.
        fw->processingMode = processing_mode(e.fmOutputOn.load(std::memory_order_relaxed),
                                             e.fmOversamplingMode.load(std::memory_order_relaxed));
        // 5. Output enables and routes.
        fw->outputEnable = ioSettings ? ioSettings->normalOutputEnabled.load(std::memory_order_relaxed) : 0;
        fw->auxCarrier = plan.flags.scaOn ? 1 : 0;
        fw->engineValues[0] = e.dualOutput.load(std::memory_order_relaxed);
        // 6. Output gain.
        fw->output_gain.store(engineSettings.bypass ? 1.0f : e.outputGain.load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
        // 7. AM stage record (the gains of the previous block start) and the subcarrier injection.
        const bool secondary = e.secondaryOutput.load(std::memory_order_relaxed) != 0;
        for (int i = 0; i < 3; ++i) fw->stage.amGains[i] = secondary ? amGains[i] : 1.0f;
        fw->stage.secondaryOutput = secondary ? 1 : 0;
        fw->stage.subcarrierInjection =
            (e.rdsVolume.load(std::memory_order_relaxed) + e.pilotVolume.load(std::memory_order_relaxed)) * 0.01f;
        // 8. FM calibration and the high tilt.
        // The calibration record: its enable byte (the tone switch) and its level.
        const bool recordOn = settings && settings->calibration.toneOn;
        const float level = settings ? settings->calibration.level : 0.0f;
        const bool calibrateOn = recordOn && e.calibrateEnabled.load(std::memory_order_relaxed);
        fw->stage.calibrate = calibrateOn ? 1 : 0;
        if (recordOn && e.hightiltOn.load(std::memory_order_relaxed)) {
            fw->stage.tiltRc = e.hightiltRc.load(std::memory_order_relaxed);
            fw->stage.tiltLevel = level;
            fw->stage.tiltOn = (fw->stage.tiltRc > 0.0f || level > 0.0f) ? 1 : 0;
        } else if (recordOn) {
            fw->stage.tiltRc = 0.0f;
            fw->stage.tiltLevel = level;
            fw->stage.tiltOn = level > 0.0f ? 1 : 0;
        } else {
            fw->stage.tiltRc = 0.0f;
            fw->stage.tiltLevel = 0.0f;
            fw->stage.tiltOn = 0;
        }
        // 10. The FM multiplex: the transmitter switch, the synthesis switches and levels, the
        // multiplex mode of the oversampled output and its calibration and tilt bytes. The pilot
        // and subcarrier run only with the stereo encoder on, the RDS carrier only with the RDS
        // encoder on (both as the rate plan decided them, which also leaves their injection out
        // of the headroom when they are off).
        {
            constexpr auto r = std::memory_order_relaxed;
            CompositeState& cs = fw->Composite();
            const bool fm = e.fmEnabled.load(r) != 0;
            const bool composite = fm && e.fmOutputOn.load(r);
            const float rdsLevel = e.rdsVolume.load(r);
            fw->fm_switch.store(fm, r);
            // The processing runs pre-emphasized for FM (the final pre-emphasis of the closing
            // stages); the normal output is de-emphasized back to flat unless the settings ask for
            // a pre-emphasized output. The multiplex always takes the pre-emphasized signal.
            const bool preemphasis = fm && e.fmPreemphasisEnabled.load(r) != 0 && e.fmPreemphasisTime.load(r) >= 0.0f;
            const bool keepOutput =
                settings && std::atomic_ref<uint8_t>(const_cast<uint8_t&>(settings->fm.preemphasizeOutput)).load(r);
            fw->deemphasis_switch.store(preemphasis && !keepOutput, r);
            cs.composite_on.store(composite, r);
            cs.stereo_on.store(composite && plan.flags.stereoEncoder, r);
            cs.rds_on.store(composite && plan.flags.rdsOn && rdsLevel > 0.0f, r);
            cs.pilot_level.store(e.pilotVolume.load(r), r);
            cs.rds_level.store(rdsLevel, r);
            cs.pilot_off.store(planSettings.noPilot, r);
            cs.fm_engine.store(fm, r);
            cs.multiplex.store(composite, r);
            cs.injection_headroom.store(plan.compositeClipperHold ? 1.0f : plan.injectionHeadroom, r);
            cs.calibration.store(fw->stage.calibrate, r);
            cs.tilt.store(fw->stage.tiltOn, r);
            cs.tilt_rc[0].store(fw->stage.tiltRc, r);
            cs.tilt_rc[1].store(fw->stage.tiltLevel, r);
            // The calibration test tone: the running test of the calibration record, lowered by
            // the share of the modulation the pilot and RDS take.
            const float share = fw->stage.subcarrierInjection;
            if (calibrate) calibrate->pilot_rds_share.store(share, r);
            const FmCalibrationSettings* fc = calibrate ? calibrate->settings : nullptr;
            cs.tone_mode.store(fc ? PublishedAccess::Load(fc->testMode) : 0, r);
            cs.tone_index.store(fc ? PublishedAccess::Load(fc->testIndex) : 0, r);
            cs.tone_level.store(share, r);
        }
        // 9. Output mix and the back pointer.
        fw->outputMix = plan.injectionHeadroom;
        set_if_changed(fw->engine, this);
    }
    sca.samplesPerFrame = sca_samples_per_frame(plan.decimation);
    restartRequest.store(0, std::memory_order_release);
    if (chainB) ApplyBlockSettings(chainB, &chainContexts[0]);
    // Chain A (the low-latency output) runs the same blocks: its group switches follow the
    // settings as chain B's do (its run switches are taken from them). Its transform order is the
    // low-latency thread's, which sets it as that path restarts.
    if (chainA) {
        const int32_t orderA =
            chainAFrame ? std::atomic_ref<int32_t>(chainAFrame->fftOrder).load(std::memory_order_relaxed) : -1;
        apply_group_switches(*this, chainA->blockSwitches, orderA);
    }
    // The block-start work ends by taking the frame's anti-denormal value again.
    frameNoise = noiseTable[1][(noiseIndex[1] + kNoiseTable - 1) % kNoiseTable];
}

namespace {
// A band record's switch, the low byte of its first word, as the settings passes store it (one
// byte store while this thread reads).
bool band_switch_on(const BandRecord& b) {
    return std::atomic_ref<uint8_t>(*reinterpret_cast<uint8_t*>(const_cast<int32_t*>(&b.ints[0])))
               .load(std::memory_order_relaxed) != 0;
}
// The phase, bass/highs and repair groups and the engine values the chain takes one to one.
void apply_group_switches(const Common& c, ChainBlockSwitches& sw, int fftOrder) {
    constexpr auto r = std::memory_order_relaxed;
    const AudioSubchainSettings* s = c.settings;
    const Common::EngineSettings& engineSettings = c.engineSettings;
    const Common::PlanSettings& planSettings = c.planSettings;
    // Phase group.
    const bool phase = c.allPhaseEnabled.load(r) != 0;
    sw.phaseEqualizer.store(phase && s && s->phaseEqualizer.on, r);
    sw.phaseRotator.store(phase && s && s->phaseRotator.enabled && !planSettings.phaseRotatorEarly &&
                              planSettings.blockSize > 10,
                          r);
    // At the start of processing the rotator works on FFT bins above 1024-sample blocks and as
    // the low-latency FIR at and below them (whose look-ahead the latency counts at those
    // sizes).
    const bool early = phase && s && s->phaseRotator.enabled && planSettings.phaseRotatorEarly;
    sw.phaseRotatorFft.store(early && planSettings.blockSize > 10, r);
    sw.phaseRotatorIir.store(early && planSettings.blockSize <= 10, r);
    // The output high-pass: active with the band-pass switch above 1 Hz; phase-linear always (1),
    // never (2), or above 1024-sample blocks (0). Otherwise stage 12 runs the recursive filter.
    const int linearMode = planSettings.highpassPhaseLinearMode;
    const bool linear = linearMode != 0 ? linearMode == 1 : planSettings.blockSize > 10;
    const bool highpass =
        c.entry.lowpassFilterOn.load(r) != 0 && s && s->filters.highpassFrequency > 1.0f;
    sw.iirHighpass.store(highpass && !linear, r);
    // Bass and highs group.
    const bool bassHighs = engineSettings.allBassHighsEnabled != 0 && s;
    const bool vozaZiri = bassHighs && s->vozaZiri.on;
    sw.wideband1.store(vozaZiri && s->vozaZiri.band1_settings.on, r);
    sw.wideband2.store(vozaZiri && s->vozaZiri.band2_settings.on, r);
    sw.subBass.store(vozaZiri && s->vozaZiri.equalizer.on, r);
    sw.highsEnhancer.store(bassHighs && s->highsEnhancer.on, r);
    const bool boost = bassHighs && s->bassBoost.enabled;
    sw.legacyBassBoost.store(boost && s->vudadororeza.on, r);
    sw.bassBoost.store(boost && !s->vudadororeza.on, r);
    sw.vidodevezEded.store(bassHighs && s->vidodevezEded.enabled, r);
    // The Bass EQ multiband by its section's switch.
    sw.bassEq.store(s && s->bassEq.on, r);
    if (s) sw.bassQuendelPlace.store(s->singleChoice.Placement(SingleChoiceFlags::kBassBrenkelPlace), r);
    // Repair switches by the first context's frame size: the hole filler from 2048 samples on,
    // the dadiruzadud from 4096.
    const bool repair = s && s->dadiruzadud.enabled;
    sw.dadiruzadud.store(fftOrder >= 12 && repair, r);
    sw.holeFillerPermission.store(fftOrder >= 11 && repair, r);
    sw.dequantizer.store(s && s->dequantizer.on, r);
    sw.dequantizerDetail.store(0, r);
    sw.fmHiss.store(s && s->fmHiss.on, r);
    sw.noiseGate.store(s && Multiband2Settings::Load(s->noiseGate.enabled), r);
    sw.oldMultiband.store(s && Multiband2WideSettings::Load(s->oldMultiband.enabled) && !s->multiband1.on, r);
    sw.multibandCompressor1.store(s && s->multiband1.on, r);
    sw.multibandCompressor2.store(s && s->multiband2.on, r);
    // The auto EQ by its section's switch, the low level boost by its band record's (the low byte
    // of the record's first word, as the wideband compressor's).
    sw.autoEq.store(s && s->autoEq.on, r);
    // The microphone chain (stage 17): the second input used for it, then each block's own
    // switch and the two Difference switches (the AGC's and the wideband compressor's switches
    // are the low bytes of their band records' first words).
    const bool zivo = planSettings.input2ModeZivo != 0;
    sw.microphone.store(zivo, r);
    sw.micPnr.store(s && PublishedAccess::Load(s->micDehummer.on) != 0, r);
    sw.micPnrDifference.store(s && PublishedAccess::Load(s->micDehummer.diff) != 0, r);
    sw.micDeReverb.store(s && PublishedAccess::Load(s->micDeReverb.enabled) != 0, r);
    sw.micGate.store(s && Multiband2Settings::Load(s->micNoiseGate.enabled), r);
    sw.micGateDifference.store(s && Multiband2Settings::Load(s->micNoiseGate.difference), r);
    sw.micCompressor.store(s && band_switch_on(s->micAgcBand), r);
    sw.micMultiband.store(s && PublishedAccess::Load(s->micMultiband.on) != 0, r);
    sw.micCompressor2.store(s && band_switch_on(s->micSingleband3Band), r);
    sw.lowLevelBoost.store(s && compressor_fields::on(s->llbBand), r);
    // The AGC group, from the AGC's core record: its switch and type choose the generation that
    // runs (type 1 the legacy multiband AGC, type 2 the current one, Multiband3 #110 on the
    // dual-band section). The legacy AGC's new-style bass and highs stage runs with it when it
    // lifts the bass or the highs. The bass AGC and the post-AGC compressor belong to the legacy
    // AGC: they run while the type is 1, by their own switches (the post-AGC compressor's on its
    // band record's low byte, its type 2 choosing the analog engine, any other type the digital).
    const bool legacyType = s && s->agcCore.type == 1;
    const bool agcOn = s && s->agcCore.enabled;
    const bool legacyAgc = agcOn && legacyType;
    sw.agc.store(legacyAgc, r);
    sw.agcAlternate.store(legacyAgc && (s->agcMultiband.separate_bass || s->agcMultiband.separate_highs), r);
    sw.preAgc.store(agcOn && s->agcCore.type == 2, r);
    if (s) {
        // The current AGC tracks the wideband level while a band in use links to it.
        const MultibandSection& a = s->dualbandAgc;
        const int n = std::clamp(PublishedAccess::Load(a.Bands), 0, 4);
        bool tracking = false;
        for (int b = 0; b < n && !tracking; ++b) {
            const float above = b < 2 ? PublishedAccess::Load(a.bass_link_max[b]) : PublishedAccess::Load(a.link_max_upper[b - 2]);
            const float below = b < 2 ? PublishedAccess::Load(a.bass_link_min[b]) : PublishedAccess::Load(a.link_min_upper[b - 2]);
            tracking = above > 0.25f || below < 4.0f;
        }
        const_cast<MultibandSection&>(a).widebandTracking.store(tracking ? 1 : 0, std::memory_order_relaxed);
    }
    sw.bassAgc.store(legacyType && s->agcBass.on, r);
    const bool postAgc = legacyType && compressor_fields::on(s->singleband1Band);
    sw.postAgc1.store(postAgc && s->singleband1.kind != 2, r);
    sw.postAgc2.store(postAgc && s->singleband1.kind == 2, r);
    // Engine values, one member each.
    sw.loudness.store(engineSettings.loudnessOn, r);
    sw.heavyProcessingLimit.store(planSettings.blockHeavyProcessing, r);
    // The main input thread counts the start-up frames while this runs.
    auto& counted = const_cast<Common::EngineSettings&>(engineSettings);
    sw.startup.store(std::atomic_ref<int32_t>(counted.startupCounter).load(r) <
                         std::atomic_ref<int32_t>(counted.startupLimit).load(r),
                     r);
    sw.inputGain.store(planSettings.preAmp, r);
    // Stereo section: each block's own switch with the stereo group's (the azimuth correction
    // on the input correction record's azimuth byte; the stereo boost and the stereo image on the
    // stereo image record's boost and on bytes); the band limit with the band-pass switch when it
    // runs before processing.
    const bool stereoGroup = engineSettings.StereoGroupOn() && s;
    sw.azimuth.store(stereoGroup && s->azimuth.azimuthEnabled, r);
    sw.stereoBoost.store(stereoGroup && s->stereoImage.boostEnabled, r);
    sw.stereoImage.store(stereoGroup && s->stereoImage.enabled, r);
    sw.channelDelay.store(stereoGroup && s->channelDelay.on, r);
    sw.bandLimit.store(c.entry.lowpassFilterOn.load(r) != 0 && planSettings.lowpassBefore, r);
    // Closing stages: the band-pass (A: with the high-pass above 1 Hz; B: the forced post filter
    // above 1024-sample blocks), the high-pass's phase-linear flag and artifact option, the bass
    // clipper, BS.412 and the protection (with the loudness switch).
    OutputPrepBlockSwitches& o = sw.outputPrep;
    o.bandpassA.store(highpass, r);
    o.bandpassB.store(planSettings.highpassForcePostFilter && planSettings.blockSize > 10, r);
    o.phaseLinear.store(linear, r);
    o.postFilterArtifacts.store(c.entry.highpassForcePostFilterAvoidArtifacts.load(r), r);
    o.bassClipper.store(s && s->bassClipper.enabled, r);
    o.bs412.store(s && s->fm.bs412On, r);
    // The BS.412 limiter's treble branch limits the pre-emphasised highs that the multiplex power
    // carries: it runs while the transmitter signal is pre-emphasised.
    o.bs412Option.store(s && s->fm.preemphasisEnabled, r);
    store_wideband_switches(o, s);
    o.protection.store(engineSettings.loudnessOn && s && s->bassProtection.enabled, r);
    // Output paths: the hard limiters' switch; the separately processed transmitter path; the
    // multiplex clip flag from the rate plan's composite clipping; the clippers' oversampled
    // clipping while composite clipping is planned (the composite path clips the oversampled
    // multiplex; without it the plain clipper keeps its base-rate iterations).
    OutputPathBlockSwitches& path = sw.outputPath;
    path.hardLimit.store(s && s->hardLimit.on, r);
    path.limiterOversample.store(planSettings.mainLoudnessOversampling, r);
    path.limiterSpeed.store(s ? s->hardLimit.faster : 100.0f, r);
    path.separate.store(c.separateFmProcessing.load(r), r);
    const bool composite = c.plan.flags.compositeClipper;
    path.multiplexClip.store(composite, r);
    path.clipMode.store(composite && planSettings.mainLoudnessOversampling, r);
}
}  // namespace

float Common::ApplyBlockSettings(ProcessingChain* chain, ChainContext* context) {
    ChainBlockSwitches& sw = chain->blockSwitches;
    const EntrySettings& e = entry;
    const bool dual = e.dualOutput.load(std::memory_order_relaxed) != 0;
    const bool secondary = e.secondaryOutput.load(std::memory_order_relaxed) != 0;
    const bool amPre = e.amPreemphasis.load(std::memory_order_relaxed) != 0;
    const bool transmitter = e.usesTransmitterSettings.load(std::memory_order_relaxed) != 0;
    const bool fmOn = e.fmEnabled.load(std::memory_order_relaxed) != 0;
    const bool fmPre = e.fmPreemphasisEnabled.load(std::memory_order_relaxed) != 0 &&
                       e.fmPreemphasisTime.load(std::memory_order_relaxed) >= 0.0f;
    // 2. Cleared switches and bypass.
    for (auto& c : sw.cleared) c.store(0, std::memory_order_relaxed);
    sw.bypass.store(engineSettings.bypass, std::memory_order_relaxed);
    // 3. Oversampling factor.
    const int m = e.fmOversamplingMode.load(std::memory_order_relaxed);
    const bool fixed = e.fixedOversampling.load(std::memory_order_relaxed) != 0;
    const int plain = fixed ? m : (secondary && amPre ? m : 1);
    int d = plain;
    if (transmitter && !fixed && fmOn) {
        const float amount = e.loudnessAmount.load(std::memory_order_relaxed);
        if (engineSettings.loudnessOn && (amount <= 0.99f || amount >= 1.01f))
            d = m;
        else if (fmPre)
            d = m;
    }
    sw.oversampling.store(d, std::memory_order_relaxed);
    // The routing byte is recombined by the model's thread (it walks the parameter set).
    requests.outputRouting.Raise();
    if (!e.fmOutputOn.load(std::memory_order_relaxed)) d = 1;
    // 4. De-emphasis switches and the switch copies.
    sw.streamDeemphasis.store(engineSettings.streamingDeemphasizeOn && engineSettings.streamingDeemphasizeTime > 0.0f,
                              std::memory_order_relaxed);
    sw.streamDeemphasisTime.store(engineSettings.streamingDeemphasizeTime, std::memory_order_relaxed);
    sw.codecDeemphasis.store(
        engineSettings.streamingHdDeemphasizeOn && engineSettings.streamingHdDeemphasizeTime > 0.0f,
        std::memory_order_relaxed);
    sw.codecDeemphasisTime.store(engineSettings.streamingHdDeemphasizeTime, std::memory_order_relaxed);
    sw.hearAndDifference.store(e.hearAndDifference.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.amPreemphasis[0].store(secondary && amPre, std::memory_order_relaxed);
    sw.amPreemphasis[1].store(secondary && amPre, std::memory_order_relaxed);
    sw.fmPreemphasis.store(fmOn && fmPre, std::memory_order_relaxed);
    // The final pre-emphasis of the closing stages and the time constant of the chain's emphasis
    // blocks (the same constant de-emphasizes the normal output): 75 us for emphasis value 1,
    // else 50 us. The custom curve of a time constant t is the fixed 50 or 75 us curve exactly.
    sw.outputPrep.finalPreemphasis.store(fmOn && fmPre, std::memory_order_relaxed);
    sw.outputPrep.smartDeesser.store(smart_deesser_selected(transmitter && fmOn, fmPre, secondary, amPre),
                                     std::memory_order_relaxed);
    sw.outputPrep.emphasisCustom.store(1, std::memory_order_relaxed);
    sw.outputPrep.emphasisTime.store(e.fmPreemphasisTime.load(std::memory_order_relaxed) == 1.0f ? 75.0f : 50.0f,
                                     std::memory_order_relaxed);
    const float spikeTime = e.spikePreemphasisTime.load(std::memory_order_relaxed);
    sw.spikePreemphasis.store(e.spikePreemphasisOn.load(std::memory_order_relaxed) && spikeTime > 0.0f,
                              std::memory_order_relaxed);
    sw.spikePreemphasisTime.store(spikeTime, std::memory_order_relaxed);
    sw.lowpassFilter.store(e.lowpassFilterOn.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.highpassPrecise.store(e.highpassPrecise.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.highpassInSideChains.store(e.highpassInSideChains.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.highpassSidechainOffset.store(e.highpassSidechainOffset.load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
    sw.highpassSidechainOffsetBigstep.store(e.highpassSidechainOffsetBigstep.load(std::memory_order_relaxed),
                                            std::memory_order_relaxed);
    sw.highpassForcePostFilter.store(e.highpassForcePostFilterAvoidArtifacts.load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
    sw.singlebandAgcStyle.store(e.singlebandAgcStyle.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.fmOverdrive.store(e.fmOverdriveVolume.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.stereoDelay.store(engineSettings.StereoGroupOn() && e.stereoDelayOn.load(std::memory_order_relaxed),
                         std::memory_order_relaxed);
    sw.naturalDynamics.store(e.naturalDynamicsOn.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.preCompBass.store(e.preCompBassOn.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.stereoReverb.store(e.stereoReverbOn.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.amDownmix.store(secondary && e.amDownmix.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.fmNonLinearDeemphasis.store(e.fmNonLinearDeemphasis.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.multipathStereo.store(e.multipathStereoOn.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.streamingStereo.store(e.streamingStereoOn.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sw.multiband5Combine.store(e.multiband5CombineWithPrevious.load(std::memory_order_relaxed),
                               std::memory_order_relaxed);
    apply_group_switches(*this, sw, context ? context->fftOrder : -1);
    // 5. AM asymmetry gains.
    if (e.amAsymmetryOn.load(std::memory_order_relaxed)) {
        const float strength = std::max(e.amAsymmetryStrength.load(std::memory_order_relaxed), 1.0f);
        amGains[0] = dual ? 1.0f : strength;
        amGains[1] = dual ? 1.0f : strength;
        amGains[2] = 1.0f;
    } else {
        amGains[0] = amGains[1] = amGains[2] = 1.0f;
    }
    for (int i = 0; i < 3; ++i) sw.amGains[i].store(amGains[i], std::memory_order_relaxed);
    // 6. Subcarrier level.
    const float rds = e.rdsVolume.load(std::memory_order_relaxed);
    const float pilot = e.pilotVolume.load(std::memory_order_relaxed);
    const float pilotTerm = e.leavePilotOutOfSubcarrier.load(std::memory_order_relaxed) ? 0.0f : pilot * pilot;
    sw.subcarrierLevel.store(std::sqrt(rds * rds + pilotTerm) * 0.01f, std::memory_order_relaxed);
    // 7. Composite stage (transmitter settings with FM on).
    if (transmitter && fmOn) {
        bool mask = e.clipperTirvane.load(std::memory_order_relaxed) &&
                    e.compositeClipperAllowed.load(std::memory_order_relaxed) &&
                    (dual || e.forceTirvane.load(std::memory_order_relaxed));
        if (e.engineCount.load(std::memory_order_relaxed) > 2) mask = !e.engineCountFlag.load(std::memory_order_relaxed);
        sw.compositeClipperMask.store(mask, std::memory_order_relaxed);
        sw.fmPreemphasisStage.store(fmPre ? 1 : e.fmPreemphasisEnabled.load(std::memory_order_relaxed),
                                    std::memory_order_relaxed);
        const float overdrive = e.fmOverdriveVolume.load(std::memory_order_relaxed);
        const float mix = plan.injectionHeadroom;
        if (dual) {
            sw.stageGain.store(1.0f, std::memory_order_relaxed);
            sw.stageGainInverse.store(1.0f, std::memory_order_relaxed);
        } else if (e.clippingMode.load(std::memory_order_relaxed) || e.clippingAlternative.load(std::memory_order_relaxed)) {
            const float gain = e.overdriveOn.load(std::memory_order_relaxed) ? mix * overdrive : mix;
            sw.stageGain.store(gain, std::memory_order_relaxed);
            sw.stageGainInverse.store(mix != 0.0f ? 1.0f / mix : 1.0f, std::memory_order_relaxed);
        } else {
            sw.stageGain.store(e.stageGainSetting.load(std::memory_order_relaxed), std::memory_order_relaxed);
            sw.stageGainInverse.store(1.0f, std::memory_order_relaxed);
        }
    }
    // 8. Final values.
    sw.oversampledProcessing.store(plan.decimation > 1, std::memory_order_relaxed);
    sw.transmitter.store(transmitter, std::memory_order_relaxed);
    sw.secondaryOutput.store(secondary, std::memory_order_relaxed);
    sw.queueBelowCeiling.store(queueDepth < queueCeiling, std::memory_order_relaxed);
    outputMixComplement = 1.0f - plan.injectionHeadroom;
    sw.outputMixComplement.store(outputMixComplement, std::memory_order_relaxed);
    return amGains[0];
}
