// The AGC de-esser: the block's highs split off, ridden by one Agc towards the de-esser limit
// and added back.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_crossover.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/filters/output_filter.h"

namespace {

// True when p is the start of a buffer of the pool that is claimed now.
bool claimed_in(const ScratchPool* pool, const float* p) {
    if (!pool || !p) return false;
    // On addresses, so that a pointer from anywhere is compared without undefined arithmetic.
    const auto base = reinterpret_cast<uintptr_t>(pool->buffers);
    const auto addr = reinterpret_cast<uintptr_t>(p);
    constexpr uintptr_t kBytes = sizeof(float) * kScratchBufferFloats;
    if (addr < base || (addr - base) % kBytes != 0) return false;
    const uintptr_t index = (addr - base) / kBytes;
    return index < uintptr_t(kScratchBufferCount) && pool->in_use[index] != 0;
}

}  // namespace

AgcDeesser::AgcDeesser(void* settingsRecord)
    : settings(settingsRecord ? static_cast<float*>(settingsRecord) : &default_limit_) {
    // AlignedNew reports a failed allocation and yields null; the block then passes its audio.
    filter = std::make_unique<OutputFilter>(0, false);
    agc = std::make_unique<Agc>();
    AgcDeesser::Reset();
    target_offset = 0.0f;
    if (agc) {
        agc->rise_speed = 0.99f;
        agc->fall_speed = 0.0f;
        agc->peak_allowance[0] = agc->peak_allowance[1] = 1.0f;
        agc->gate_level = 0.0f;
        agc->channel_link = 1.0f;
        agc->soft_knee = 0;
        agc->peak_min_mode = 1;
    }
}

AgcDeesser::~AgcDeesser() {
    filter.reset();
    agc.reset();
}

void AgcDeesser::Reset() { Audio::Reset(); }

void AgcDeesser::Process(const ScratchRecord* scratch, float* /*filterWork*/, const ChainContext* context,
                         float* /*spectrum*/, float** blockPointer) {
    if (!blockPointer || !*blockPointer || !context || !filter || !agc || !filter->settings ||
        !agc_crossover::Usable(scratch))
        return;
    float* block = *blockPointer;
    const int O = context->frameSize;
    // 1. The split filter at the chain's rate and order.
    filter->sample_rate = context->sampleRate;
    if (context->fftOrder != filter->fft_order) filter->Configure(context->fftOrder, 0, 8);
    const int N = filter->fft_size;
    if (O != N || context->fftOrder != filter->fft_order || O > Agc::kMaxRunFrames) return;
    // 2. The result buffer; without it the block passes unchanged.
    ScratchPool* pool = static_cast<ScratchPool*>(context->scratchPool);
    float* C = pool ? claim_ss(pool) : nullptr;
    if (!C) return;
    // 3. C = the block below 4 .. 8 kHz; the block keeps the highs.
    filter->settings->lowpass_start = 4000.0f;
    filter->settings->lowpass_end = 8000.0f;
    filter->AttachScratch(scratch);
    filter->ApplyInterleaved(block, C);
    for (int i = 0; i < 2 * N; ++i) block[i] -= C[i];
    // 4. The limit over the overall loudness drive (a drive that is not positive counts as 1).
    // The limit is written by the settings passes while the chain runs.
    const float limit = std::atomic_ref<float>(*settings).load(std::memory_order_relaxed);
    const float drive = 1.0f + target_offset;
    const float t = drive > 0.0f && drive < 3.4e38f ? limit / drive : limit;
    agc->target_level[0] = agc->target_level[1] = t;
    // 5. The highs ridden in place, without floor.
    agc_process(agc.get(), scratch, context, block, block, block, 0.0f, O, 0);
    // 6. Joined in C, which becomes the block when the caller's buffer is one of the pool's;
    // a buffer from anywhere else is kept and receives the result.
    for (int i = 0; i < 2 * O; ++i) C[i] += block[i];
    if (claimed_in(pool, block)) {
        release_ss(pool, block);
        *blockPointer = C;
    } else {
        std::memcpy(block, C, sizeof(float) * 2 * size_t(O));
        release_ss(pool, C);
    }
    for (int c = 0; c < 2; ++c) {
        levels[c].store(agc->level[c], std::memory_order_relaxed);
        gains[c].store(agc->max_applied_gain[c], std::memory_order_relaxed);
    }
}
