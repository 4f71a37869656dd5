// Stages 21 and 24 of the low-latency chain run: the old multiband compressor, multiband
// compressor 1 and multiband compressor 2 with their emphasis pairs, through the call table.
#include "engine/low_latency/low_latency_stages_multiband.h"

#include <algorithm>

#include "dsp/common/scratch_record.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/chain_block_switches.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/chain_blocks/multiband_job_slots.h"
#include "engine/frameworks/processing_chain.h"

namespace {

// The values key[1] carries in an emphasis call. The real call maps kPre to block 0 of the pair
// and the other value to block 1.
constexpr int kPre = 1, kDe = 0;

bool passes(const LowLatencyStageRun& r, int p) { return low_latency_gate(r.sw, p); }

// The link area of the block's stage slot: each block in flight has its own, so compressor 1 of
// the next block never overwrites what compressor 2 of this one is about to read.
float* link_area(LowLatencyStageRun& r) {
    // Null without a chain or with a worker number outside 0 to kMaxChainWorkers - 1, so
    // WorkerSlot is not asked for a slot that does not exist.
    ProcessingChain* c = r.chain;
    if (!c || r.worker < 0 || r.worker >= kMaxChainWorkers) return nullptr;
    return c->CombineBuffer(c->WorkerSlot(r.worker));
}

// Settles the link state before any hear check, because stage 24 reads r.multiband even when
// compressor 1 is skipped here. Stage 21 must therefore run before stage 24 in each pass.
void stage21(LowLatencyStageRun& r) {
    const LowLatencyMultibandSwitches& s = r.sw.multiband;
    LowLatencyMultibandRun& m = r.multiband;
    m.linked = s.multiband1 && s.multiband2 && s.link;
    m.linkArea = m.linked ? link_area(r) : nullptr;
    if (s.oldMultiband && passes(r, kHearLowLatencyOldCompressor)) {
        low_latency_call(r, 21, LowLatencyBlock::OldMultiband, r.buffers, s.oldHear);
        // Process11 is not handed the direction byte, so the stage sets it: 0 makes the next block
        // that follows it start from the first channel.
        r.direction = 0;
    }
    if (s.multiband1 && passes(r, kHearLowLatencyCompressor1)) {
        const float e = s.emphasis1;
        if (e > 0.0f) low_latency_call(r, 21, LowLatencyBlock::MultibandEmphasis, r.buffers, 1, kPre, e);
        low_latency_call(r, 21, LowLatencyBlock::Multiband, r.buffers, 1, m.linked ? 1 : 0);
        r.direction = 0;
        // While linked, the undoing is left to stage 24. With both time constants at 50 and the
        // link on, the calls run: pre-emphasis 1, compressor 1, compressor 2, de-emphasis 2.
        // Unlinked, each compressor stands between its own two emphasis calls.
        if (e > 0.0f && !m.linked) low_latency_call(r, 21, LowLatencyBlock::MultibandEmphasis, r.buffers, 1, kDe, e);
    }
}

void stage24(LowLatencyStageRun& r) {
    const LowLatencyMultibandSwitches& s = r.sw.multiband;
    const LowLatencyMultibandRun& m = r.multiband;
    if (!s.multiband2 || !passes(r, kHearLowLatencyCompressor2)) return;
    const float e = s.emphasis2;
    if (e > 0.0f && !m.linked) low_latency_call(r, 24, LowLatencyBlock::MultibandEmphasis, r.buffers, 2, kPre, e);
    low_latency_call(r, 24, LowLatencyBlock::Multiband, r.buffers, 2, m.linked ? 1 : 0);
    r.direction = 0;
    // The de-emphasis after compressor 2 runs linked or not.
    if (e > 0.0f) low_latency_call(r, 24, LowLatencyBlock::MultibandEmphasis, r.buffers, 2, kDe, e);
}

}  // namespace

void low_latency_multiband_stage(LowLatencyStageRun& r, int stage) {
    if (stage == 21) stage21(r);
    if (stage == 24) stage24(r);
}

// Carries out one call on the chain's blocks. For the newer compressors key[0] is the compressor
// number, 1 or 2; key[1] is the pre/de choice for emphasis and the linked flag for the compressor
// itself.
void low_latency_multiband_real_call(LowLatencyStageRun& r, const LowLatencyCall& c) {
    ProcessingChain* chain = r.chain;
    WorkerBlockSet* set = r.set;
    ChainContext* ctx = r.context;
    float* buffers = c.buffers;
    if (!chain || !set || !ctx || !buffers) return;
    const int channels = std::clamp(int(r.channels), 0, 2);
    const ChainBlocks& b = chain->blocks;
    const LowLatencyMultibandSwitches& s = r.sw.multiband;
    switch (c.block) {
    case LowLatencyBlock::OldMultiband:
        if (Multiband2Wide* old = b.multiband2Wide)
            old->Process11(set->fft[0], set->big[0], ctx, buffers, channels, c.key[0] != 0);
        return;
    case LowLatencyBlock::MultibandEmphasis: {
        const bool second = c.key[0] == 2;
        Emphasis<false, false>* e = (second ? b.emphasisB : b.emphasisA)[c.key[1] == kPre ? 0 : 1];
        if (!e) return;
        // The settings are written before each application, so the block works with this run's
        // switches and not with values left from an earlier restart.
        e->custom_time = 1;
        e->time_us = c.value[0];
        e->flat_above_hz = second ? s.upto2 : s.upto1;
        emphasis_apply_frame(e, ctx, set->work, set->fft[0], buffers, channels, r.direction);
        return;
    }
    case LowLatencyBlock::Multiband: {
        const bool second = c.key[0] == 2;
        Multiband3* m = second ? b.multibandCompressor2 : b.multibandCompressor1;
        if (!m) return;
        // The area goes to just one of the last two Process arguments: the final one for
        // compressor 1, which writes it, and the one before for compressor 2, which reads it.
        // Unlinked, both are null.
        float* area = c.key[1] ? r.multiband.linkArea : nullptr;
        m->chainBandValue = 0.0f;  // no side-chain high-pass in this chain
        m->chainModeValue = r.sw.levelValue;
        m->gateDisabled = s.startup;
        // Compressor 2 keeps its own voice value: the run hands the measure to compressor 1 only.
        if (!second) m->speechAmount = r.state ? r.state->voiceMeasure : 0.0f;
        const ScratchRecord bare{nullptr, set->fft[1], nullptr, nullptr};
        MultibandSlots js(chain, r.worker, r.inlineJobs);
        m->Process(&bare, js.slots, ctx, buffers, channels, second ? area : nullptr, second ? nullptr : area);
        return;
    }
    default:
        return;
    }
}

// Copies the atomics once, so a block keeps one set of values while the controls change. Relaxed
// loads give no ordering between the switches.
void low_latency_take_multiband_switches(LowLatencyMultibandSwitches& k, const ProcessingChain& c) {
    constexpr auto o = std::memory_order_relaxed;
    const ChainBlockSwitches& b = c.blockSwitches;
    const ChainBlocks& blocks = c.blocks;
    k.multiband1 = b.multibandCompressor1.load(o);
    k.multiband2 = b.multibandCompressor2.load(o);
    // Uses the copy taken above and not a second load, so the old compressor and compressor 1
    // cannot both be on in one set. The link below relies on the copies in the same way.
    k.oldMultiband = k.multiband1 ? 0 : b.oldMultiband.load(o);
    k.link = k.multiband1 && k.multiband2 && b.multiband5Combine.load(o);
    k.startup = b.startup.load(o);
    k.oldHear = 0;
    if (const Multiband2Wide* old = blocks.multiband2Wide)
        if (const auto* s = static_cast<const Multiband2WideSettings*>(old->settings))
            k.oldHear = Multiband2WideSettings::Load(s->difference);
    // Both values are zeroed first, so a missing compressor or settings record yields a time
    // constant of 0, which the stages treat as no emphasis.
    const auto emphasis = [](const Multiband3* m, float& e, float& f) {
        e = f = 0.0f;
        if (const MultibandSection* s = m ? m->settings : nullptr) {
            e = s->Preemphasis;
            f = s->Preemphasis_upto;
        }
    };
    emphasis(blocks.multibandCompressor1, k.emphasis1, k.upto1);
    emphasis(blocks.multibandCompressor2, k.emphasis2, k.upto2);
}
