/*
 * Drives an owned Agc from a four-value settings record. Reset fixes the options that the record
 * does not carry, and ChainStep copies the record in before each agc_process run, so a changed
 * setting takes effect at the next block.
 */
#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"

SinglebandFinalAgc::SinglebandFinalAgc(void* settingsRecord)
    : settings(settingsRecord ? static_cast<SinglebandFinalAgcSettings*>(settingsRecord) : &defaults_) {
    agc = std::make_unique<Agc>();  // AlignedNew reports a failed allocation and yields null
    SinglebandFinalAgc::Reset();
}

SinglebandFinalAgc::~SinglebandFinalAgc() = default;

void SinglebandFinalAgc::Reset() {
    Audio::Reset();
    if (!agc) return;
    agc->Reset();
    // These four values come after agc->Reset(), so they stand whatever that call sets.
    agc->gate_level = 0.0f;
    agc->channel_link = 1.0f;
    agc->soft_knee = 0;
    agc->extended_range = 1;
}

void SinglebandFinalAgc::ChainStep(const ScratchRecord* scratch, const ChainContext* context, float* pairs,
                                   int frames) {
    if (!agc || !pairs) return;
    const SinglebandFinalAgcSettings& s = *settings;
    agc->target_level[0] = agc->target_level[1] = s.target_level;
    agc->rise_speed = s.rise_speed;
    agc->fall_speed = s.fall_speed;
    agc->peak_allowance[0] = agc->peak_allowance[1] = s.peak_allowance;
    agc_process(agc.get(), scratch, context, pairs, pairs, pairs, 0.0f, frames, 0);
}
