// Stages 14 to 17 of the low-latency chain run: the stereo and effects section (pre-filter,
// stereo correction, stereo boost, stereo image and its L-R rotation, stereo delay, reverb,
// channel delay, input gain), natural dynamics with the side-chain high-pass values, the phase
// equalizer and the auto EQ, and the microphone chain with its mix into the programme.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/filters/output_filter.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/noise/pnr.h"
#include "dsp/phase/phase_equalizer.h"
#include "dsp/reverb/dereverb.h"
#include "dsp/reverb/reverb.h"
#include "dsp/stereo/boost_band_settings.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "dsp/stereo/stereo_delay.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/block_settings/single_choice_flags.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/chain_blocks/multiband_job_slots.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/stage_dynamics.h"

namespace {

// Channel c starts c x 4,224 floats into a buffer, so the second channel begins at index 4,224. It
// is also the longest frame the rows can hold, which is why frame_of clamps to it.
constexpr int kStride = 4224;

// Hear positions of the blocks of stages 14 to 16.
constexpr int kHearPreFilter = 56;
constexpr int kHearStereoCorrection = 6;
constexpr int kHearStereoBoost = 8;
constexpr int kHearStereoImage = 9;
constexpr int kHearStereoDelay = 11;
constexpr int kHearChannelDelay = 12;
constexpr int kHearReverb = 13;
constexpr int kHearPhaseEqualizer = 18;

// Samples per channel, held within 0 and one row so that a loop over a channel can't run into the
// next one. Without a context it is 0 and the sample loops do nothing.
int frame_of(const LowLatencyStageRun& r) {
    const int n = r.context ? r.context->frameSize : 0;
    return std::clamp(n, 0, kStride);
}

// Goes before a block and is paired with apply after it. The hear byte travels in key[0].
void capture(LowLatencyStageRun& r, int stage, float* buffers, uint8_t hear) {
    low_latency_call(r, stage, LowLatencyBlock::Capture, buffers, hear, 0, 0.0f);
}

// The apply after a block, with the gain x (key[0] set: value[0] is the gain).
void apply(LowLatencyStageRun& r, int stage, float* buffers, float x = 1.0f) {
    low_latency_call(r, stage, LowLatencyBlock::Apply, buffers, x != 1.0f ? 1 : 0, 0, x);
}

const ChainBlocks* blocks_of(const LowLatencyStageRun& r) { return r.chain ? &r.chain->blocks : nullptr; }

// Tests the hear position alone, without bypass: with hearGate at 0 every position passes,
// otherwise those up to hearPoint. With hearPoint 12, position 12 passes and 13 does not.
bool hear_admits(const LowLatencyRunSwitches& s, int p) { return s.hearGate == 0 || s.hearPoint >= p; }

// Missing settings count as a Difference switch that is off, so callers may pass the null they get
// when a block or its record is absent.
template <class T>
uint8_t diff_of(const T* settings) {
    return settings ? settings->diff : 0;
}

// The blocks work in place on r.buffers, so each hears the result of the ones before it and the
// order of the steps is part of the sound. On mono the correction, image and reverb skip their own
// call but still make the capture and apply around it.
void stage14(LowLatencyStageRun& r) {
    const LowLatencyRunSwitches& sw = r.sw;
    const ChainBlocks* b = blocks_of(r);
    const AudioSubchainSettings* s = r.chain ? r.chain->settings : nullptr;
    const bool stereo = r.channels > 1;
    float* x = r.buffers;
    if (sw.preFilter && low_latency_gate(sw, kHearPreFilter) && !r.filters.lowpassDiff) {
        const float limit = r.mode.lowpassLimit;
        // The cut-off sits 250 above the limit but not below 16,000: a limit of 18,000 gives
        // 18,250, while 15,000 gives 16,000. At the threshold both branches agree (15,750 + 250 =
        // 16,000), so there is no jump.
        const float cut = limit >= 15750.0f ? limit + 250.0f : 16000.0f;
        low_latency_call(r, 14, LowLatencyBlock::PreFilter, x, 0, 0, cut);
    }
    if (sw.stereoCorrection && low_latency_gate(sw, kHearStereoCorrection)) {
        const StereoSettings* a = b && b->stereo[0] ? b->stereo[0]->settings : nullptr;
        capture(r, 14, x, diff_of(a));
        if (stereo) low_latency_call(r, 14, LowLatencyBlock::StereoCorrection, x, a ? a->fixPhaseOn : 0, 0, 0.0f);
        apply(r, 14, x);
    }
    // A boost switched on but held back by its gate holds back the stereo image too.
    const bool boostHeld = sw.stereoBoost && !low_latency_gate(sw, kHearStereoBoost);
    if (sw.stereoBoost && !boostHeld) {
        StereoBoostWrapper* boost = b ? b->stereoBoost : nullptr;
        // The band settings are rebuilt from the subchain settings on each pass before the boost
        // call, so that call works with the current values.
        if (boost && boost->bands && s) refresh_boost_bands(*boost->bands, *s);
        if (stereo) low_latency_call(r, 14, LowLatencyBlock::StereoBoost, x, 0, 0, 0.0f);
        // The direction restarts at 0 whenever this step is entered, on mono too, where the boost
        // call itself is skipped.
        r.direction = 0;
    }
    // The image and the L-R rotation below share this one block and its settings; the correction
    // has its own in stereo[0].
    const StereoSettings* is = b && b->stereo[1] ? b->stereo[1]->settings : nullptr;
    if (sw.stereoImage && !boostHeld && low_latency_gate(sw, kHearStereoImage)) {
        capture(r, 14, x, diff_of(is));
        if (stereo) low_latency_call(r, 14, LowLatencyBlock::StereoImage, x, 1, 0, 0.0f);
        apply(r, 14, x);
    }
    // Without settings these are the neutral values: no rotation and a width of 1.
    const float phase = is ? is->lminRPhase : 0.0f, width = is ? is->lminRBoost : 1.0f;
    // Rotation is skipped only if both values are within 0.005 of neutral. Phase 0.003 with width
    // 1.004 does nothing; phase 0 with width 1.01 rotates.
    const bool rotate =
        is && is->lminREnabled && !(std::fabs(phase) <= 0.005f && std::fabs(width - 1.0f) <= 0.005f);
    // This second capture and apply also runs when the image is on but there is nothing to rotate.
    // It tests the image's hear position but not boostHeld.
    if ((rotate || sw.stereoImage) && low_latency_gate(sw, kHearStereoImage)) {
        capture(r, 14, x, diff_of(is));
        if (rotate && stereo) low_latency_call(r, 14, LowLatencyBlock::StereoRotation, x, 0, 0, phase, width);
        apply(r, 14, x);
    }
    // Unlike the correction and the image, the delay drops its capture and apply too when the run
    // is mono.
    if (sw.stereoDelay && stereo && low_latency_gate(sw, kHearStereoDelay)) {
        const auto* ds = b && b->stereoDelay ? static_cast<const StereoDelaySettings*>(b->stereoDelay->settings) : nullptr;
        capture(r, 14, x, diff_of(ds));
        low_latency_call(r, 14, LowLatencyBlock::StereoDelay, x, 0, 0, 0.0f);
        apply(r, 14, x);
    }
    // The reverb does not consult bypass.
    if (sw.stereoReverb && hear_admits(sw, kHearReverb)) {
        const auto* rs = b && b->reverb ? static_cast<const ReverbSettings*>(b->reverb->settings) : nullptr;
        capture(r, 14, x, diff_of(rs));
        if (stereo) low_latency_call(r, 14, LowLatencyBlock::Reverb, x, 0, 0, 0.0f);
        apply(r, 14, x);
    }
    if (sw.channelDelay && stereo && low_latency_gate(sw, kHearChannelDelay)) low_latency_call(r, 14,
        LowLatencyBlock::ChannelDelay, x, 0, 0, 0.0f);
    const float g = sw.inputGain;
    // At unity gain or under bypass both the samples and the direction stay untouched; otherwise
    // the direction flips once for the whole step, whatever the channel count.
    if (g != 1.0f && !sw.bypass && x) {
        const int channels = std::clamp(r.channels, 0, 2), n = frame_of(r);
        const bool backwards = r.direction != 0;
        for (int k = 0; k < channels; ++k) {
            // Walking backwards over two channels takes row 1 first, then row 0. The rows are
            // independent, so the order doesn't alter the samples.
            float* row = x + size_t(kStride) * size_t(backwards ? channels - 1 - k : k);
            for (int i = 0; i < n; ++i) row[i] *= g;
        }
        r.direction ^= 1;
    }
}

float voice_of(const LowLatencyStageRun& r) { return r.state ? r.state->voiceMeasure : 0.0f; }

// A programme multiband with its run values: mode byte, level value, side-chain high-pass and
// the worker's voice measure; the direction starts again at 0 after it.
void multiband_step(LowLatencyStageRun& r, int stage, LowLatencyBlock block) {
    // The side-chain value and the voice measure go out as value[0] and value[1], which
    // set_multiband writes into the block. r.sideChain is filled in by stage 15, so a stage that
    // calls this must run after that.
    low_latency_call(r, stage, block, r.buffers, r.sw.modeByte, r.sw.levelValue, r.sideChain, voice_of(r));
    r.direction = 0;
}

// The side-chain values are stored before the early return because the auto EQ of stage 16 uses
// them even when natural dynamics is off or gated.
void stage15(LowLatencyStageRun& r) {
    const int hop = r.context ? r.context->hop : 0;
    const LowLatencySideChain sc = low_latency_side_chain(r.sw, r.filters.highpassFrequency, hop, frame_of(r));
    r.sideChain = sc.value;
    r.sideChainCoarse = sc.coarse;
    if (!r.sw.naturalDynamics || !low_latency_gate(r.sw, kHearNaturalDynamics)) return;
    const AudioSubchainSettings* s = r.chain ? r.chain->settings : nullptr;
    // The multiband's Difference switch, byte 1 of its settings.
    const uint8_t difference = s ? s->vizuror.Diff : 0;
    capture(r, 15, r.buffers, difference);
    multiband_step(r, 15, LowLatencyBlock::NaturalDynamics);
    apply(r, 15, r.buffers);
}

void stage16(LowLatencyStageRun& r) {
    if (r.sw.phaseEqualizer && low_latency_gate(r.sw, kHearPhaseEqualizer))
        low_latency_call(r, 16, LowLatencyBlock::PhaseEqualizer, r.buffers, 0, 0, 0.0f);
    if (r.sw.autoEq && low_latency_gate(r.sw, kHearAutoEq)) {
        multiband_step(r, 16, LowLatencyBlock::AutoEq);
    }
}

// Works in place on the microphone buffer and mixes it into the programme at the end. With the
// microphone off or no buffer it returns before the mix, leaving the programme as it was.
void stage17(LowLatencyStageRun& r) {
    const LowLatencyRunSwitches& sw = r.sw;
    float* mic = r.mic;
    if (!sw.microphone || !mic) return;
    const int n = frame_of(r);
    const int channels = std::clamp(r.channels, 0, 2);
    // The dehummer works with a copy for the pre-cleaning clipper slot (empty here); without a
    // buffer for it the step is left out and the microphone passes as it is.
    if (sw.micPnr && !sw.bypass) {
        ScratchPool* pool = r.state ? r.state->pool : nullptr;
        if (float* copy = pool ? claim_ss(pool) : nullptr) {
            const bool backwards = r.direction != 0;
            // Flipped before the capture and the dehummer call, so both see the new direction,
            // while the copy loop uses the old one saved above.
            r.direction ^= 1;
            for (int k = 0; k < channels; ++k) {
                const int c = backwards ? channels - 1 - k : k;
                // A row is copied only if it fits the scratch buffer whole: channel 1 needs 2 x
                // 4,224 = 8,448 floats.
                if (size_t(c + 1) * kStride <= size_t(kScratchBufferFloats))
                    std::memcpy(copy + size_t(kStride) * c, mic + size_t(kStride) * c, sizeof(float) * size_t(n));
            }
            capture(r, 17, mic, sw.micPnrHear);
            low_latency_call(r, 17, LowLatencyBlock::MicDehummer, mic, 0, 0, 0.0f);
            // Returned in the branch that claimed it; otherwise each pass would take one more
            // buffer out of the pool.
            release_ss(pool, copy);
            apply(r, 17, mic);
        }
    }
    if (sw.micDeReverb && !sw.bypass) low_latency_call(r, 17, LowLatencyBlock::MicDeReverb, mic, 0, 0, 0.0f);
    // key[0] is the inverse of the Difference switch: 1 for normal output, 0 for the difference.
    // The real call hands it to the gate as a bool.
    if (sw.micGate && !sw.bypass) low_latency_call(r, 17, LowLatencyBlock::MicGate, mic, sw.micGateDifference ? 0 : 1,
        0, 0.0f);
    if (sw.micCompressor && !sw.bypass) low_latency_call(r, 17, LowLatencyBlock::MicCompressor, mic, sw.levelValue,
        sw.startup, 0.0f);
    // Here key[0] is the level value and key[1] the startup value, unlike the programme
    // multibands, whose key[0] is the mode byte.
    if (sw.micMultiband && !sw.bypass) low_latency_call(r, 17, LowLatencyBlock::MicMultiband, mic, sw.levelValue,
        sw.startup, 0.0f);
    if (sw.micCompressor2 && !sw.bypass) {
        capture(r, 17, mic, sw.micCompressor2Hear);
        low_latency_call(r, 17, LowLatencyBlock::MicCompressor2, mic, sw.levelValue, sw.startup, 0.0f);
        const ChainBlocks* b = blocks_of(r);
        // The compressor's total output gain is applied here, read after its call; without the
        // block the gain is 1.
        apply(r, 17, mic, b && b->micCompressor2 ? b->micCompressor2->outputGainTotal : 1.0f);
    }
    // The mix runs under bypass too.
    if (r.chain && r.chain->settings && r.buffers)
        mic_mix(r.chain->settings->micMixer, mic, r.buffers, kStride, channels, n, r.direction, true);
}

// Unpacks what multiband_step packed: the mode byte from key[0], the side-chain high-pass from
// value[0] and the voice measure from value[1].
void set_multiband(Multiband3* m, const LowLatencyCall& c) {
    m->chainModeValue = c.key[0];
    m->chainBandValue = c.value[0];
    m->speechAmount = c.value[1];
    m->threaded = 0;
}

}  // namespace

LowLatencySideChain low_latency_side_chain(const LowLatencyRunSwitches& s, float f, int hop, int frame) {
    LowLatencySideChain out;
    // The hop's share of the frame scales the offsets, reaching full size at half a frame. Hop 512
    // in a frame of 2,048 gives r = 0.25 and r2 = 0.5; a frame of 0 counts as full size.
    const float r = frame > 0 ? float(hop) / float(frame) : 1.0f;
    const float r2 = r <= 0.5f ? 2.0f * r : 1.0f;
    // All four switches must be set, otherwise the default result is returned.
    if (!(s.sideChainHighpass && s.highpassActive && s.highpassPrecise && s.highpassInSideChains)) return out;
    // The fine offset shrinks with the square of r2, the big-step one linearly. With f = 100, both
    // offsets 40 and r2 = 0.5, value is 100 - 10 = 90 and coarse 100 - 20 = 80. Both stop at 0.
    const float a = f - s.sidechainOffset * r2 * r2;
    const float b = f - s.sidechainOffsetBigstep * r2;
    out.value = a > 0.0f ? a : 0.0f;
    out.coarse = b < 0.0f ? 0.0f : b;
    return out;
}

void low_latency_effects_stage(LowLatencyStageRun& r, int stage) {
    switch (stage) {
    case 14: stage14(r); break;
    case 15: stage15(r); break;
    case 16: stage16(r); break;
    case 17: stage17(r); break;
    default: break;
    }
}

// The receiving end of the calls the stages make: it picks the real block and unpacks the keys and
// values, whose meaning depends on the block, so a change at one end needs the same change at the
// other. A block that is absent is skipped and the buffer keeps its samples.
void low_latency_effects_call(LowLatencyStageRun& r, const LowLatencyCall& c) {
    ProcessingChain* chain = r.chain;
    WorkerBlockSet* set = r.set;
    ChainContext* ctx = r.context;
    float* x = c.buffers;
    if (!chain || !set || !ctx || !x) return;
    const ChainBlocks& b = chain->blocks;
    const int channels = std::clamp(int(r.channels), 0, 2);
    // The stage 14 blocks get pair1, with the work area and first FFT buffer. pair2 holds only the
    // second FFT buffer, so a block moved onto it finds no work area.
    const ScratchRecord pair1{set->work, set->fft[0], nullptr, nullptr};
    const ScratchRecord pair2{nullptr, set->fft[1], nullptr, nullptr};
    float* large = set->big[0];
    switch (c.block) {
    case LowLatencyBlock::PreFilter:
        if (OutputFilter* f = b.outputFilters[0]) {
            f->sample_rate = ctx->sampleRate;
            f->Configure(ctx->fftOrder, 0, 8);
            // Written after Configure and before Process, so this pass filters with the cut-off
            // stage 14 worked out. It overwrites the value held in the filter's settings.
            if (f->settings) f->settings->lowpass_end = c.value[0];
            f->Process(&pair1, x, channels, &r.direction);
        }
        break;
    case LowLatencyBlock::StereoCorrection:
        if (Stereo* st = b.stereo[0]) st->Process(&pair1, large, ctx, set->guard, x, c.key[0], r.direction, 0);
        break;
    case LowLatencyBlock::StereoBoost:
        if (StereoBoostWrapper* w = b.stereoBoost) w->Process(&pair1, large, ctx, x);
        break;
    case LowLatencyBlock::StereoImage:
        if (Stereo* st = b.stereo[1]) st->Process(&pair1, large, ctx, set->guard, x, 1, r.direction, 0);
        break;
    case LowLatencyBlock::StereoRotation:
        // value[0] is the phase and value[1] the width, in the order stage 14 passes them.
        if (Stereo* st = b.stereo[1]) st->RotateSpectrum(&pair1, large, ctx, x, c.value[0], c.value[1]);
        break;
    case LowLatencyBlock::StereoDelay:
        if (b.stereoDelay) b.stereoDelay->Process(&pair1, ctx, x);
        break;
    case LowLatencyBlock::Reverb:
        if (b.reverb) b.reverb->Process(&pair1, ctx, x, channels, &r.direction);
        break;
    case LowLatencyBlock::ChannelDelay:
        if (b.channelDelay) b.channelDelay->Process(ctx, x, channels, r.direction);
        break;
    case LowLatencyBlock::NaturalDynamics:
    case LowLatencyBlock::AutoEq:
    case LowLatencyBlock::MicMultiband: {
        // The last branch takes whatever is not one of the first two, so a further case label
        // above needs its own branch here.
        Multiband3* m = c.block == LowLatencyBlock::NaturalDynamics ? b.naturalDynamics
                        : c.block == LowLatencyBlock::AutoEq        ? b.autoEq
                                                                    : b.micMultiband;
        if (!m) break;
        if (c.block == LowLatencyBlock::MicMultiband) {
            // The mode byte comes from the run switches because key[0] holds the level value for
            // this block; key[1], the startup value, becomes gateDisabled.
            m->chainModeValue = r.sw.modeByte;
            m->gateDisabled = uint8_t(c.key[1]);
            m->threaded = 0;
        } else {
            set_multiband(m, c);
        }
        // Has to stay alive until Process returns, since the multiband is given its slots.
        MultibandSlots js(chain, r.worker, r.inlineJobs);
        m->Process(&pair2, js.slots, ctx, x, channels);
        break;
    }
    case LowLatencyBlock::PhaseEqualizer:
        if (b.phaseEqualizer) b.phaseEqualizer->Process(&pair2, ctx, x, channels, &r.direction);
        break;
    case LowLatencyBlock::MicDehummer:
        if (b.micPnr) b.micPnr->Process(set->channelFft[0], ctx, set->guard, x, channels, r.direction, false);
        break;
    case LowLatencyBlock::MicDeReverb:
        if (b.micDeReverb) b.micDeReverb->Process(set->fft[0], ctx, set->guard, x, channels, r.direction, nullptr);
        break;
    case LowLatencyBlock::MicGate:
        if (b.micGate) b.micGate->Process8(set->fft[0], large, ctx, x, c.key[0] != 0);
        break;
    case LowLatencyBlock::MicCompressor:
        if (b.micCompressor) b.micCompressor->Process(&pair2, ctx, x, channels, &r.direction);
        break;
    case LowLatencyBlock::MicCompressor2:
        if (b.micCompressor2) b.micCompressor2->Process(&pair2, ctx, x, channels, &r.direction);
        break;
    default:
        break;
    }
}
