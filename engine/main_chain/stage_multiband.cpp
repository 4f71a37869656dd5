// Stages 21 and 24 of the main chain run: the old multiband compressor and multiband compressor
// 1 (stage 21), multiband compressor 2 (stage 24), each multiband compressor inside its optional
// pre- and de-emphasis pair, and the four history writes around them. When both compressors
// share one filter path, compressor 1 hands its band rows over through the combine buffer of the
// block's stage slot and the signal stays pre-emphasised from pre-emphasis 1 to de-emphasis 2.
#include <algorithm>

#include "dsp/common/scratch_record.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"

namespace {

constexpr int kHearOldMultiband = 39;
constexpr int kHearMultiband1 = 38;
constexpr int kHearMultiband2 = 49;

// A multiband compressor's emphasis time constant and upper frequency (0 without a record).
struct EmphasisValues {
    float time = 0.0f, upto = 0.0f;
    explicit EmphasisValues(const Multiband3* m) {
        if (const MultibandSection* s = m->settings) {
            time = s->Preemphasis;
            upto = s->Preemphasis_upto;
        }
    }
};

}  // namespace

bool Framework::MultibandStage21(int w) {
    if (!Stage(w, 21)) return false;
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    float* block = wk.work[0];
    wk.multiband_combine = 0;
    if (!c || !block) return true;
    const ChainBlocks& k = c->blocks;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    // 2. The combine flag: both compressors on and sharing one filter path (and a buffer for the
    // hand-over).
    float* combine = c->CombineBuffer(wk.run_slot);
    wk.multiband_combine = sw.multiband_combine && combine ? 1 : 0;
    // 3. The old multiband compressor; its Difference switch gives the removed part.
    Multiband2Wide* old = k.multiband2Wide;
    if (old && sw.old_multiband && sw.Passes(kHearOldMultiband) && !sw.bypass) {
        const auto* s = static_cast<const Multiband2WideSettings*>(old->settings);
        const uint8_t difference = s ? Multiband2WideSettings::Load(s->difference) : 0;
        Report(wk, ChainCallKind::OldMultiband, block, difference, float(channels));
        old->Process11(wk.fft_work, c->workerSets[w].big[0], main, block, channels, difference != 0);
        wk.channel_order_toggle = 0;
    }
    MultibandTap(wk, c->multibandHistory[0], 0);
    // 5. Multiband compressor 1 inside pre-emphasis 1 and, unless the signal stays emphasised for
    // compressor 2, de-emphasis 1.
    Multiband3* mb1 = k.multibandCompressor1;
    if (mb1 && sw.multiband1 && sw.Passes(kHearMultiband1) && !sw.bypass) {
        const EmphasisValues e(mb1);
        const float a = e.time, upto = e.upto;
        if (a > 0.0f) MultibandEmphasis(wk, k.emphasisA[0], a, upto, 1);
        RunMultiband3(wk, mb1, nullptr, wk.multiband_combine ? combine : nullptr, ChainCallKind::MultibandCompressor1);
        if (a > 0.0f && !sw.multiband_combine) MultibandEmphasis(wk, k.emphasisA[1], a, upto, 2);
    }
    MultibandTap(wk, c->multibandHistory[1], 1);
    return true;
}

bool Framework::MultibandStage24(int w) {
    if (!Stage(w, 24)) return false;
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    if (!c || !wk.work[0]) return true;
    const ChainBlocks& k = c->blocks;
    MultibandTap(wk, c->multibandHistory[2], 2);
    // 3. Multiband compressor 2: its own pre-emphasis unless it continues compressor 1's, its
    // de-emphasis in either case. The pair follows the compressor's own upper frequency.
    Multiband3* mb2 = k.multibandCompressor2;
    if (mb2 && sw.multiband2 && sw.Passes(kHearMultiband2) && !sw.bypass) {
        const EmphasisValues e(mb2);
        const float a = e.time, upto = e.upto;
        if (a > 0.0f && !sw.multiband_combine) MultibandEmphasis(wk, k.emphasisB[0], a, upto, 3);
        RunMultiband3(wk, mb2, wk.multiband_combine ? c->CombineBuffer(wk.run_slot) : nullptr, nullptr,
                      ChainCallKind::MultibandCompressor2);
        if (a > 0.0f) MultibandEmphasis(wk, k.emphasisB[1], a, upto, 4);
    }
    MultibandTap(wk, c->multibandHistory[3], 3);
    return true;
}

// One multiband compressor with its per-block values: the job-thread permission, the side-chain
// frequency of stage 15, the heavy-processing limit, the start-up flag and the worker's voice
// detector value.
void Framework::RunMultiband3(MainWorker& wk, Multiband3* m, float* combineIn, float* combineOut,
                              ChainCallKind kind) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    Multiband3JobSlot slots[2];
    c->MultibandJobSlots(wk.index, slots);
    m->threaded = sw.job_threads;
    m->chainBandValue = wk.side_chain.A;
    m->chainModeValue = sw.heavy_processing_limit;
    m->gateDisabled = sw.dyn.startup;
    m->speechAmount = wk.voice_level.load(std::memory_order_relaxed);
    Report(wk, kind, combineIn ? combineIn : combineOut, 0, float(channels));
    m->Process(&bare, slots, &wk.contexts[0], wk.work[0], channels, combineIn, combineOut);
    wk.channel_order_toggle = 0;
}

void Framework::MultibandEmphasis(MainWorker& wk, Emphasis<false, false>* e, float timeUs, float upto, int which) {
    if (!e) return;
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    e->custom_time = 1;
    e->time_us = timeUs;
    e->flat_above_hz = upto;
    Report(wk, ChainCallKind::MultibandEmphasis, wk.work[0], which, float(channels));
    emphasis_apply(e, nullptr, &wk.contexts[0], wk.arena, wk.fft_work, wk.work[0], channels, wk.channel_order_toggle);
}

void Framework::MultibandTap(MainWorker& wk, OldSamples* ring, int which) {
    TapBlock(wk, ring, ChainCallKind::MultibandTap, which);
}
