// The bass AGC: the block's bass split off, ridden by one Agc and added back.
#include <cstring>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/agc/agc_crossover.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/filters/output_filter.h"

AgcBass::AgcBass(void* settingsRecord)
    : settings(settingsRecord ? static_cast<AgcBassSettings*>(settingsRecord) : &defaults_) {
    // AlignedNew reports a failed allocation and yields null; the block then passes its audio.
    filter = std::make_unique<OutputFilter>(0, false);
    agc = std::make_unique<Agc>();
    AgcBass::Reset();
}

AgcBass::~AgcBass() {
    filter.reset();
    agc.reset();
}

void AgcBass::Reset() {
    Audio::Reset();
    target_scale = 32768.0f;
    channel_separation = 1.0f;
    ratio = 1000.0f;
    ratio_type = 0;
}

void AgcBass::Process(const ScratchRecord* scratch, float* /*filterWork*/, const ChainContext* context,
                      float* /*spectrum*/, float* block) {
    if (!block || !context || !filter || !agc || !filter->settings || !agc_crossover::Usable(scratch)) return;
    const int O = context->frameSize;
    // 1. The split filter at the chain's rate and order.
    filter->sample_rate = context->sampleRate;
    if (context->fftOrder != filter->fft_order) filter->Configure(context->fftOrder, 0, 8);
    const int N = filter->fft_size;
    if (O != N || context->fftOrder != filter->fft_order || O > Agc::kMaxRunFrames) return;
    // 2. The bass buffer; without it the block passes unchanged.
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float* B = nullptr;
    if (!claim.Take(B)) return;
    // 3. B = the block below 150 .. 250 Hz; the block keeps the rest.
    filter->settings->lowpass_start = 150.0f;
    filter->settings->lowpass_end = 250.0f;
    filter->AttachScratch(scratch);
    filter->ApplyInterleaved(block, B);
    for (int i = 0; i < 2 * N; ++i) block[i] -= B[i];
    // 4. The Agc from the settings and the multiband AGC's values.
    const AgcBassSettings& s = *settings;
    agc->rise_speed = s.rise_speed;
    agc->fall_speed = s.fall_speed;
    agc->target_level[0] = agc->target_level[1] = target_scale * s.max_relative_volume;
    agc->peak_allowance[0] = agc->peak_allowance[1] = s.peak_allowance;
    agc->channel_link = channel_separation;
    // 5. The bass ridden in place; a ratio below 1 (or not a number) is 1: floor 1, unchanged.
    const float r = ratio >= 1.0f ? ratio : 1.0f;
    agc_process(agc.get(), scratch, context, B, B, B, 1.0f / r, O, ratio_type);
    // 6. Joined again.
    for (int i = 0; i < 2 * O; ++i) block[i] += B[i];
    for (int c = 0; c < 2; ++c) {
        level[c].store(agc->level[c], std::memory_order_relaxed);
        gain[c].store(agc->max_applied_gain[c], std::memory_order_relaxed);
    }
}
