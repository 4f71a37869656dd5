// The low-latency chain's preparation for a frame geometry, ahead of its first pass.
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "dsp/agc/agc_blocks.h"
#include "dsp/bass/bass_in_your_face.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/highs_exciter.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/reverb/reverb.h"
#include "dsp/stereo/stereo_delay.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/low_latency/low_latency_stages_agc.h"

namespace {

// madvise over the whole pages that [p, p + bytes) touches.
void advise_pages(uintptr_t p, size_t bytes, int advice) {
    if (!p || bytes == 0) return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    const uintptr_t start = p & ~(page - 1);
    const uintptr_t end = (p + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(start), end - start, advice);
}

// Maps the pages over [p, p + bytes) for writing without writing them: what they hold stays, and
// the first writes of a pass take no page fault there.
void populate(const void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    advise_pages(reinterpret_cast<uintptr_t>(p), bytes, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Maps the program's own code for reading. A first pass runs much of the blocks' code for the
// first time in the process, and the first call into each page of it would take a page fault in
// the pass. The program is the first object the loader lists.
void populate_code() {
#ifdef MADV_POPULATE_READ
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& h = info->dlpi_phdr[i];
                if (h.p_type == PT_LOAD && (h.p_flags & PF_X))
                    advise_pages(uintptr_t(info->dlpi_addr + h.p_vaddr), size_t(h.p_memsz), MADV_POPULATE_READ);
            }
            return 1;
        },
        nullptr);
#endif
}

template <class T>
void populate_block(const T* block) {
    if (block) populate(block, sizeof(T));
}

// The block and the band compressors of its band plan (PrepareTables made it): the bands beyond
// it do not run.
void populate_multiband(const Multiband3* m) {
    if (!m) return;
    populate_block(m);
    const int bands = std::clamp(int(m->bandCount), 0, Multiband3::kBands);
    for (int i = 0; i < bands; ++i) {
        populate_block(m->compressorBands[i]);
        populate_block(m->compressor2Bands[i]);
    }
}

}  // namespace

void ProcessingChain::PrepareLowLatency(int w, ChainContext* context, ScratchPool* pool,
                                        const LowLatencyRunSwitches& sw) {
    ChainBlocks& b = blocks;
    const LowLatencyLevelSwitches& l = sw.level;
    const LowLatencyMultibandSwitches& m = sw.multiband;
    // The record the stages hand the multiband blocks: worker w's second transform buffer.
    const WorkerBlockSet* set = w >= 0 && w < kMaxChainWorkers ? &workerSets[w] : nullptr;
    const ScratchRecord bare{nullptr, set ? set->fft[1] : nullptr, nullptr, nullptr};
    const struct {
        Multiband3* block;
        bool on;
    } multibands[] = {{b.naturalDynamics, sw.naturalDynamics != 0},
                      {b.autoEq, sw.autoEq != 0},
                      {b.preAgc, l.agc != 0},
                      {b.bassEqMultiband, l.bassEq != 0},
                      {b.multibandCompressor1, sw.multiband.multiband1 != 0},
                      {b.multibandCompressor2, sw.multiband.multiband2 != 0},
                      {b.micMultiband, sw.microphone && sw.micMultiband}};
    for (const auto& m : multibands) {
        if (!m.block || !m.on) continue;
        if (context) m.block->PrepareTables(&bare, context);
        populate_multiband(m.block);
    }
    // The noise gates' band layouts (the programme's in stage 11, the microphone's in stage 17).
    const struct {
        Multiband2Gate* block;
        bool on;
    } gates[] = {{b.noiseGate, sw.noiseGate && low_latency_gate(sw, kHearNoiseGate)},
                 {b.micGate, sw.microphone && sw.micGate && !sw.bypass}};
    for (const auto& g : gates)
        if (g.block && g.on && context) g.block->PrepareLayout8(context);
    // The AGC's main compressor is the pre-AGC multiband's band 1, whatever its band plan.
    if (b.preAgc && l.agc) populate_block(b.preAgc->compressor2Bands[1]);
    if (b.reverb && sw.stereoReverb) {
        populate_block(b.reverb);
        if (context) b.reverb->Prepare(context);
    }
    if (context && w >= 0 && w < kMaxChainWorkers) low_latency_level_prepare(*this, workerSets[w], context, sw);
    if (l.lowLevelBoost)
        for (const Compressor2* c : b.naturalCompressors) populate_block(c);
    if (l.preAgcLinked) populate_block(b.preAgcCompressor);
    if (l.postAgc1) populate_block(b.agcCompressor);
    if (l.postAgc2) populate_block(b.agcCompressor2);
    if (l.bassAgc) {
        populate_block(b.agcBass);
        for (const Compressor2* c : b.bassCompressors) populate_block(c);
    }
    if ((l.agcMultiband || l.agcAlternate) && b.agcMultiband) {
        populate_block(b.agcMultiband);
        // Its side chain's emphasis, a block of its own (its compensation's magnitude rows).
        populate_block(b.agcMultiband->emphasis.get());
    }
    if (l.equalizer)
        for (const Equalizer* e : b.equalizers) populate_block(e);
    if (l.bassEq)
        for (const Equalizer* e : b.bassEqualizers) populate_block(e);
    if (l.highsExciter) populate_block(b.highsExciter);
    if (sw.stereoDelay) populate_block(b.stereoDelay);
    if (sw.microphone) {
        populate_block(b.micCompressor);
        populate_block(b.micCompressor2);
    }
    populate_block(b.wideband);
    populate_block(b.wideband2);
    populate_block(b.finalAgc);
    populate_block(b.singleband);
    for (const BassInYourFace* e : b.bassInYourFace) populate_block(e);
    populate_block(pool);
    populate_code();
    // The workers' own buffers, which the blocks are handed as their work areas: every worker's,
    // as the rotation hands the next blocks to the others.
    for (int k = 0; k < kMaxChainWorkers; ++k) {
        if (!workerCreated[k]) continue;
        const WorkerBlockSet& ws = workerSets[k];
        populate(ws.work, sizeof(float) * kWorkerWorkFloats);
        for (const float* big : ws.big) populate(big, sizeof(float) * kWorkerBigFloats);
    }
    // Linked multiband compressors hand over their band rows in the stage slot's combine buffer:
    // the first frame of each row, in every slot the blocks rotate through.
    if (m.multiband1 && m.multiband2 && m.link && context) {
        const size_t used = size_t(std::clamp(1 << std::clamp(int(context->fftOrder), 0, 12), 0, kCombineRow));
        for (int slot = 0; slot < kCombineSlots; ++slot)
            if (const float* area = CombineBuffer(slot))
                for (int row = 0; row < kCombineRows; ++row)
                    populate(area + size_t(row) * kCombineRow, sizeof(float) * used);
    }
}
