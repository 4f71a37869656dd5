// The low-latency chain's preparation for a frame geometry, ahead of its first pass.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

#include "dsp/agc/agc_blocks.h"
#include "dsp/bass/bass_in_your_face.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/highs_exciter.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/reverb/reverb.h"
#include "dsp/stereo/stereo_delay.h"
#include "engine/frameworks/processing_chain.h"

namespace {

// Maps the pages over [p, p + bytes) for writing without writing them: what they hold stays, and
// the first writes of a pass take no page fault there.
void populate(const void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!p || bytes == 0) return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    const uintptr_t start = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

template <class T>
void populate_block(const T* block) {
    if (block) populate(block, sizeof(T));
}

void populate_multiband(const Multiband3* m) {
    if (!m) return;
    populate_block(m);
    for (const Compressor* c : m->compressorBands) populate_block(c);
    for (const Compressor2* c : m->compressor2Bands) populate_block(c);
}

}  // namespace

void ProcessingChain::PrepareLowLatency(int w, ChainContext* context, ScratchPool* pool) {
    ChainBlocks& b = blocks;
    // The record the stages hand the multiband blocks: worker w's second transform buffer.
    const WorkerBlockSet* set = w >= 0 && w < kMaxChainWorkers ? &workerSets[w] : nullptr;
    const ScratchRecord bare{nullptr, set ? set->fft[1] : nullptr, nullptr, nullptr};
    for (Multiband3* m : {b.naturalDynamics, b.preAgc, b.autoEq, b.bassEqMultiband, b.multibandCompressor1,
                          b.multibandCompressor2, b.micMultiband}) {
        if (!m) continue;
        populate_multiband(m);
        if (context) m->PrepareTables(&bare, context);
    }
    if (b.reverb) {
        populate_block(b.reverb);
        if (context) b.reverb->Prepare(context);
    }
    for (const Compressor2* c : {b.naturalCompressors[0], b.naturalCompressors[1], b.preAgcCompressor,
                                 b.agcCompressor2, b.bassCompressors[0], b.bassCompressors[1], b.bassCompressors[2],
                                 b.wideband2, b.micCompressor, b.micCompressor2})
        populate_block(c);
    populate_block(b.agcCompressor);
    populate_block(b.wideband);
    populate_block(b.agcMultiband);
    populate_block(b.agcBass);
    populate_block(b.finalAgc);
    populate_block(b.singleband);
    populate_block(b.stereoDelay);
    populate_block(b.highsExciter);
    for (const Equalizer* e : b.equalizers) populate_block(e);
    for (const Equalizer* e : b.bassEqualizers) populate_block(e);
    for (const BassInYourFace* e : b.bassInYourFace) populate_block(e);
    populate_block(pool);
}
