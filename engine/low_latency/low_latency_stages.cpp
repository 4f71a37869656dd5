/*
 * Runs one frame of the low-latency chain stage by stage. low_latency_stage picks the stage
 * function, which reads the run's switches and sends each block operation through
 * low_latency_call, either to an installed hook or to low_latency_real_call, which runs the
 * chain's own block. The run record carries state from stage to stage: the channel direction,
 * whether a cleaner has already run, the filter mode and the claimed scratch buffers. Stages
 * therefore have to run in ascending order, because stage 4 claims and sets what stages 5 and 11
 * use.
 */
#include "engine/low_latency/low_latency_stages.h"

#include <algorithm>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"
#include "dsp/filters/output_filter_iir.h"
#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/noise/pnr.h"
#include "dsp/reverb/dereverb.h"
#include "dsp/voice/voice_detection.h"
#include "dsp/zivirazid/declip_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/declip_jobs.h"
#include "engine/chain_blocks/difference.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/frameworks/processing_chain.h"

namespace {

// Floats from one channel to the next in the planar buffers, and so also the longest frame a
// channel can hold.
constexpr int kStride = 4224;

float* channel(float* buffers, int c) { return buffers + size_t(kStride) * size_t(c); }

// The frame length of the pass, held within a channel buffer.
int frame_of(const LowLatencyStageRun& r) {
    // Without a context the length is 0, so the copy loops do nothing.
    const int n = r.context ? r.context->frameSize : 0;
    return std::clamp(n, 0, kStride);
}

const AudioSubchainSettings* settings_of(const LowLatencyStageRun& r) {
    return r.chain ? r.chain->settings : nullptr;
}

// The flag comes from the dehummer settings and travels with the capture taken before that block.
uint8_t pnr_hear(const LowLatencyStageRun& r) {
    const AudioSubchainSettings* s = settings_of(r);
    return s ? s->dehummer.diff : 0;
}

// The dehummer with the copy for the pre-cleaning clipper slot (empty in chain A, so the copy
// only keeps the channel direction alternating as the slot's walk would). Without a buffer for
// the copy the step is skipped and the audio passes through.
void devovodi_step(LowLatencyStageRun& r, int stage) {
    ScratchPool* pool = r.state ? r.state->pool : nullptr;
    float* copy = pool ? claim_ss(pool) : nullptr;
    if (!copy) return;
    const int n = frame_of(r);
    const int channels = std::clamp(r.channels, 0, 2);
    // Reads the direction before the toggle: a value of 1 copies channel 1 and then 0, and leaves
    // 0 for the calls that follow.
    const bool backwards = r.direction != 0;
    r.direction ^= 1;
    for (int k = 0; k < channels; ++k) {
        const int c = backwards ? channels - 1 - k : k;
        // Skips a channel that would run past the scratch buffer; channel 1 needs 2 x 4224 = 8448
        // floats.
        if (size_t(c + 1) * kStride <= size_t(kScratchBufferFloats))
            std::memcpy(channel(copy, c), channel(r.buffers, c), sizeof(float) * size_t(n));
    }
    // Capture has to see the audio before the dehummer changes it, and Apply has to come after, on
    // the same buffers.
    low_latency_call(r, stage, LowLatencyBlock::Capture, r.buffers, pnr_hear(r));
    low_latency_call(r, stage, LowLatencyBlock::Dehummer, r.buffers);
    release_ss(pool, copy);
    low_latency_call(r, stage, LowLatencyBlock::Apply, r.buffers);
}

// The zivirazid option bytes of stage 4 (the level value too) and of stage 5 (without it).
template <int K>
void set_zivirazid_bytes(ZivirazidWrapper<K>* z, const LowLatencyStageRun& r, bool level) {
    if (!z) return;
    z->detail = r.sw.modeByte;
    // Option A counts only for the first cleaner of the pass. Once the dehummer has run in stage
    // 4, mode is 0 and followUp is 1.
    z->mode = (r.firstCleaner && r.sw.zivirazidOptionA) ? 1 : 0;
    z->followUp = r.firstCleaner ? 0 : 1;
    if (level) z->counter = r.sw.levelValue;
}

void stage4(LowLatencyStageRun& r) {
    ScratchPool* pool = r.state ? r.state->pool : nullptr;
    // Stays claimed beyond this stage: FM hiss reduction uses it in stage 11, which then gives it
    // back. A null result is allowed and makes that step drop out.
    r.runScratch = pool ? claim_ss(pool) : nullptr;
    if (r.sw.inputEmphasis && r.sw.inputEmphasisType >= 0)
        low_latency_call(r, 4, LowLatencyBlock::InputEmphasis, r.buffers, r.sw.inputEmphasisType);
    // Cleared first, so that a pass without voice detection does not keep the measure of the one
    // before.
    if (r.state) r.state->voiceMeasure = 0.0f;
    const AudioSubchainSettings* s = settings_of(r);
    if (s && s->voiceDetection.on) low_latency_call(r, 4, LowLatencyBlock::VoiceDetection, r.buffers);
    // Option B makes the first cleaner act as a follow-up from the start.
    r.firstCleaner = r.sw.zivirazidOptionB ? 0 : 1;
    if (r.sw.dehummer && !r.sw.dehummerAfterZivirazid && low_latency_gate(r.sw, kHearDehummer)) {
        devovodi_step(r, 4);
        // Tells the following zivirazid or dequantizer step that the audio has been cleaned once.
        r.firstCleaner = 0;
    }
    if (r.sw.zivirazid && low_latency_gate(r.sw, kHearZivirazid)) {
        const uint8_t cleaning = (r.firstCleaner && r.sw.zivirazidOptionA) ? 1 : 0;
        // The keys repeat what set_zivirazid_bytes derives from the run, so a hook sees them as
        // well. The flag may be cleared only after this call, because the real call reads it
        // again.
        low_latency_call(r, 4, LowLatencyBlock::Zivirazid, r.buffers, cleaning, r.firstCleaner ? 0 : 1);
        r.direction = 0;
        r.firstCleaner = 0;
    }
}

void stage5(LowLatencyStageRun& r) {
    if (!r.sw.dequantizer || !low_latency_gate(r.sw, kHearDequantizer)) return;
    // Relies on stage 4 having set firstCleaner: it is still 1 here if neither the dehummer nor
    // zivirazid ran there and option B is off.
    const uint8_t cleaning = (r.firstCleaner && r.sw.zivirazidOptionA) ? 1 : 0;
    low_latency_call(r, 5, LowLatencyBlock::Dequantizer, r.buffers, cleaning, r.firstCleaner ? 0 : 1);
    r.direction = 0;
}

void stage6(LowLatencyStageRun& r) {
    // The same conditions as in stage 4 but with the opposite placement switch, so with unchanged
    // switches the dehummer runs at most once per pass.
    if (r.sw.dehummer && r.sw.dehummerAfterZivirazid && low_latency_gate(r.sw, kHearDehummer)) devovodi_step(r, 6);
}

void stage11(LowLatencyStageRun& r) {
    const AudioSubchainSettings* s = settings_of(r);
    // De-reverberation is tied to the bypass switch directly, where the other steps of this stage
    // ask low_latency_gate.
    if (s && s->deReverb.enabled && !r.sw.bypass) {
        low_latency_call(r, 11, LowLatencyBlock::Capture, r.buffers, s->deReverb.diff);
        low_latency_call(r, 11, LowLatencyBlock::DeReverb, r.buffers);
        low_latency_call(r, 11, LowLatencyBlock::Apply, r.buffers);
    }
    const int n = frame_of(r);
    // FM hiss reduction on stereo pairs in the run scratch buffer; without that buffer the step
    // is skipped and the audio passes through.
    if (r.sw.fmHiss && low_latency_gate(r.sw, kHearFmHiss) && r.runScratch &&
        size_t(2) * size_t(n) <= size_t(kScratchBufferFloats)) {
        float* left = channel(r.buffers, 0);
        if (r.channels == 1) {
            // Mono is written to both sides of each pair, and the way back takes their mean, so
            // equal sides return the same sample.
            for (int i = 0; i < n; ++i) r.runScratch[2 * i] = r.runScratch[2 * i + 1] = left[i];
        } else {
            interleave2(left, channel(r.buffers, 1), r.runScratch, n);
        }
        low_latency_call(r, 11, LowLatencyBlock::FmHiss, r.runScratch, s ? s->fmHiss.diff : 0);
        r.direction = 0;
        // The block may have swapped the run scratch buffer for another claimed one.
        if (float* pairs = r.runScratch) {
            if (r.channels == 1) {
                for (int i = 0; i < n; ++i) left[i] = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f;
            } else {
                deinterleave2(left, channel(r.buffers, 1), pairs, n);
            }
        }
    }
    if (r.sw.noiseGate && low_latency_gate(r.sw, kHearNoiseGate)) {
        // The setting is loaded once, and the key carries its inverse: 0 when the difference is to
        // be heard, 1 otherwise.
        const uint8_t hear = s ? Multiband2Settings::Load(s->noiseGate.difference) : 0;
        low_latency_call(r, 11, LowLatencyBlock::NoiseGate, r.buffers, hear ? 0 : 1);
        r.direction = 0;
    }
    if (r.runScratch && r.state && r.state->pool) release_ss(r.state->pool, r.runScratch);
    // Cleared after the release so that low_latency_release_run_scratch cannot give the buffer
    // back a second time.
    r.runScratch = nullptr;
}

void stage12(LowLatencyStageRun& r) {
    r.direction = 0;
    // Derived anew in each pass; the two values below are published as atomics for readers outside
    // the run.
    r.mode = low_latency_run_mode(r.sw, r.filters);
    if (r.chain) {
        r.chain->publishedMode.store(r.mode.modeFlag, std::memory_order_relaxed);
        r.chain->publishedLowpass.store(r.mode.lowpassLimit, std::memory_order_relaxed);
    }
    const float rate = r.context ? r.context->sampleRate : 0.0f;
    // Adds a margin of 100 but stays at or below half the sample rate: 15000 gives 15100, and an
    // open limit of 100000 gives 24000 at 48000 Hz.
    r.lowpassCutoff = std::min(r.mode.lowpassLimit + 100.0f, rate * 0.5f);
    if (r.set && r.set->filters[1] && r.set->filters[1]->settings)
        r.set->filters[1]->settings->lowpass_end = r.lowpassCutoff;
    ScratchPool* pool = r.state ? r.state->pool : nullptr;
    // This stage does not give the buffer back; low_latency_release_run_scratch does so if it is
    // still held at that point.
    r.runScratch2 = pool ? claim_ss(pool) : nullptr;
    r.mode.bassClipRequest = 0;
    if (r.sw.highpass && low_latency_gate(r.sw, kHearHighpass)) {
        r.mode.highpassFrequency = r.filters.highpassFrequency;
        low_latency_call(r, 12, LowLatencyBlock::Capture, r.buffers, r.filters.highpassDiff);
        // The key is an integer, so the filter gets the frequency without its fraction: 30.7
        // arrives as 30. The run's mode keeps the full value.
        low_latency_call(r, 12, LowLatencyBlock::Highpass, r.buffers, int32_t(r.mode.highpassFrequency));
        low_latency_call(r, 12, LowLatencyBlock::Apply, r.buffers);
    } else {
        // Zero records that no high-pass ran in this pass.
        r.mode.highpassFrequency = 0.0f;
    }
    const int n = frame_of(r);
    if (r.state && n > 0) {
        // Independent of the switches above: noise is added in every pass that has a state and a
        // non-empty frame, since the generator lives in the state.
        low_latency_add_noise(*r.state, r.buffers, std::clamp(r.channels, 0, 2), n);
        r.direction = 0;
    }
}

}  // namespace

void low_latency_call(LowLatencyStageRun& r, int stage, LowLatencyBlock block, float* buffers, int32_t key0,
                      int32_t key1, float value, float value1) {
    LowLatencyCall c;
    c.stage = stage;
    c.block = block;
    c.buffers = buffers;
    // A snapshot for hooks; the real call works on the run's own direction, which a block may
    // change.
    c.direction = r.direction;
    c.key[0] = key0;
    c.key[1] = key1;
    c.value[0] = value;
    c.value[1] = value1;
    if (r.calls.call)
        r.calls.call(r.calls.context, r, c);
    else
        low_latency_real_call(nullptr, r, c);
}

LowLatencyRunMode low_latency_run_mode(const LowLatencyRunSwitches& s, const LowLatencyFilterValues& f) {
    LowLatencyRunMode m;
    const int kind = s.outputKind;
    // Bypass overrides the output kind and is treated exactly like kind 6.
    if (s.bypass || kind == 6) {
        m.mode = 6;
        m.modeFlag = 1;
        m.modeFlagB = 0;
        m.passCount = 2;
        m.fullMode = true;
        m.mode6Option = s.modeOption6;
    } else if (kind == 4 || kind == 5) {
        m.mode = kind;
        m.modeFlag = s.modeOption45 ? 1 : 0;
        m.modeFlagB = kind == 5 ? 1 : 0;
        // The number of passes decides below how several low-pass limits combine.
        m.passCount = m.modeFlag ? 2 : 1;
    } else {
        m.mode = kind;
        m.modeFlagB = (kind == 3 && !s.modeOption3) ? 1 : 0;
        m.passCount = 1;
    }
    m.lowpassOn = s.mainLowpass;
    // 100000 stands for no limit and is compared as such further down.
    m.lowpassLimit = s.mainLowpass ? f.lowpassFrequency : 100000.0f;
    const auto admit = [&](uint8_t limitSwitch, uint8_t on, float frequency) {
        if (!limitSwitch || !on) return;
        m.lowpassOn = on;
        // With one pass the frequency admitted last replaces the earlier one; with two passes the
        // highest stays. From 15000, then 16000, then 12000, one pass ends at 12000 and two passes
        // at 16000. The order of the two calls below therefore matters.
        m.lowpassLimit = m.passCount == 1 ? frequency : std::max(m.lowpassLimit, frequency);
    };
    admit(s.secondLimit, f.secondOn, f.secondFrequency);
    admit(s.thirdLimit, f.thirdOn, f.thirdFrequency);
    // Set for the low-pass difference when a real limit is in force, or for the high-pass
    // difference when it is to be heard further on and the main low-pass is on.
    m.lowpassHear = ((m.lowpassLimit < 100000.0f && f.lowpassDiff) ||
                     (s.mainLowpass && f.highpassDiff && f.furtherHear))
                        ? 1
                        : 0;
    return m;
}

// Carries out one call on the chain's blocks. A block that is absent is passed over and leaves the
// audio as it is. The unused first parameter takes the place of the hook's context.
void low_latency_real_call(void*, LowLatencyStageRun& r, const LowLatencyCall& c) {
    ProcessingChain* chain = r.chain;
    WorkerBlockSet* set = r.set;
    ChainContext* ctx = r.context;
    float* buffers = c.buffers;
    const int channels = std::clamp(int(r.channels), 0, 2);
    if (!buffers) return;
    ScratchPool* pool = r.state ? r.state->pool : nullptr;
    auto* difference = set ? static_cast<Difference*>(set->difference) : nullptr;
    // Capture and Apply come before the check of chain and context because they need nothing but
    // the difference block of the worker's set.
    switch (c.block) {
    case LowLatencyBlock::Capture:
        if (difference) difference->Store(buffers, uint8_t(c.key[0]));
        return;
    case LowLatencyBlock::Apply:
        if (difference) difference->Apply(buffers, c.value[0]);
        return;
    default:
        break;
    }
    if (!chain || !set || !ctx) return;
    const ChainBlocks& b = chain->blocks;
    switch (c.block) {
    case LowLatencyBlock::InputEmphasis:
        if (auto* e = b.inputEmphasis) {
            e->mode = c.key[0];
            emphasis_apply_frame(e, ctx, set->work, set->fft[0], buffers, channels, r.direction);
        }
        break;
    case LowLatencyBlock::VoiceDetection:
        if (auto* v = b.voiceDetection) {
            v->Process(nullptr, set->channelFft[0], ctx, buffers, channels);
            // Kept in the state so that it outlasts this call; stage 4 resets it before each
            // detection.
            if (r.state) r.state->voiceMeasure = v->detection;
        }
        break;
    case LowLatencyBlock::Dehummer:
        if (auto* p = b.pnr) p->Process(set->channelFft[0], ctx, set->guard, buffers, channels, r.direction, true);
        break;
    case LowLatencyBlock::Zivirazid:
        if (auto* z = b.zivirazid1; z && b.declip1) {
            set_zivirazid_bytes(z, r, true);
            // Both slot objects live until Process returns, and the cast gives the two pointer
            // types a common base. The dequantizer uses job 1 of the same worker, so the two steps
            // must not overlap.
            ChainDeclipJobSlot slot(chain->Job(r.worker, 1));
            InlineDeclipJobSlot here(*chain);
            z->Process(pool, r.inlineJobs ? static_cast<DeclipJobSlot*>(&here) : &slot, ctx, set->guard, buffers, b.declip1,
                       channels);
        }
        break;
    case LowLatencyBlock::Dequantizer:
        if (auto* z = b.zivirazid2; z && b.declip2) {
            set_zivirazid_bytes(z, r, false);
            ChainDeclipJobSlot slot(chain->Job(r.worker, 1));
            InlineDeclipJobSlot here(*chain);
            z->Process(pool, r.inlineJobs ? static_cast<DeclipJobSlot*>(&here) : &slot, ctx, set->guard, buffers, b.declip2,
                       channels);
        }
        break;
    case LowLatencyBlock::DeReverb:
        if (auto* d = b.deReverb) d->Process(set->fft[0], ctx, set->guard, buffers, channels, r.direction, nullptr);
        break;
    case LowLatencyBlock::FmHiss:
        if (auto* f = b.fmHiss) {
            // The scratch buffer holds interleaved pairs, so the frame count per channel is set
            // before the block runs.
            ctx->stereoFrames = ctx->frameSize;
            // Works on the run's scratch pointer and not on the call's buffers, because the block
            // may replace that pointer and stage 11 reads it again afterwards.
            f->Process(set->work, set->fft[0], set->big[0], ctx, set->guard, r.runScratch, c.key[0] != 0);
        }
        break;
    case LowLatencyBlock::NoiseGate:
        if (auto* g = b.noiseGate) g->Process8(set->fft[0], set->big[0], ctx, buffers, c.key[0] != 0);
        break;
    case LowLatencyBlock::Highpass:
        if (auto* h = b.iirFilters[0]) {
            h->frequency = float(c.key[0]);
            // The direction goes in by address, so the filter can change it for the steps that
            // follow.
            h->Process(ctx, buffers, channels, &r.direction);
        }
        break;
    case LowLatencyBlock::OldMultiband:
    case LowLatencyBlock::Multiband:
    case LowLatencyBlock::MultibandEmphasis:
        low_latency_multiband_real_call(r, c);
        break;
    case LowLatencyBlock::BandpassLowpass:
    case LowLatencyBlock::WidebandAgc:
    case LowLatencyBlock::Singleband:
    case LowLatencyBlock::WidebandCompressor:
    case LowLatencyBlock::WidebandCompressor2:
        low_latency_wideband_real_call(r, c);
        break;
    case LowLatencyBlock::OutputEmphasis:
    case LowLatencyBlock::OutputDelay:
    case LowLatencyBlock::OutputFilterB:
    case LowLatencyBlock::OutputFilterA:
    case LowLatencyBlock::WorkerStereo:
        low_latency_output_real_call(r, c);
        break;
    default:
        // A range test on the enumeration: effect blocks must stay contiguous between these two
        // names, and whatever is neither listed above nor in the range goes to the level handler.
        if (c.block >= LowLatencyBlock::PreFilter && c.block <= LowLatencyBlock::MicCompressor2)
            low_latency_effects_call(r, c);
        else
            low_latency_level_real_call(r, c);
        break;
    }
}

// Owns the scratch pool and a zeroed second output of two channels, 8448 floats in all; both are
// freed with the state.
LowLatencyStageState::LowLatencyStageState() {
    pool = new ScratchPool();
    secondOutput = new float[size_t(2) * kStride]();
}

LowLatencyStageState::~LowLatencyStageState() {
    delete pool;
    delete[] secondOutput;
}

void low_latency_add_noise(LowLatencyStageState& state, float* buffers, int channels, int frame) {
    if (!buffers) return;
    // Frame and channel count are held within the buffers here, whatever the caller passes. The
    // generator stays in the state and so carries on from call to call.
    add_block_dither(state.noise, buffers, kStride, std::clamp(frame, 0, kStride), std::clamp(channels, 0, 2));
}

// Gives back whatever the run still holds. Null pointers are skipped and both are cleared at the
// end, so it can be called after any stage and more than once.
void low_latency_release_run_scratch(LowLatencyStageRun& r) {
    ScratchPool* pool = r.state ? r.state->pool : nullptr;
    if (pool) {
        if (r.runScratch) release_ss(pool, r.runScratch);
        if (r.runScratch2) release_ss(pool, r.runScratch2);
    }
    r.runScratch = r.runScratch2 = nullptr;
}

// Stage numbers have gaps, and a number without a case of its own goes to the level stages. The
// caller sets the order; nothing here checks it.
void low_latency_stage(LowLatencyStageRun& r, int stage) {
    switch (stage) {
    case 4: stage4(r); break;
    case 5: stage5(r); break;
    case 6: stage6(r); break;
    case 7:
        if (r.chain) r.chain->holeFillerLevel.store(-1.0f, std::memory_order_relaxed);
        break;
    case 11: stage11(r); break;
    case 12: stage12(r); break;
    case 14:
    case 15:
    case 16:
    case 17: low_latency_effects_stage(r, stage); break;
    case 21:
    case 24: low_latency_multiband_stage(r, stage); break;
    case 27:
    case 28: low_latency_wideband_stage(r, stage); break;
    case 29:
    case 30:
    case 34: low_latency_output_stage(r, stage); break;
    default: low_latency_level_stage(r, stage); break;
    }
}
