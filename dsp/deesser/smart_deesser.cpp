// The smart de-esser.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/agc/agc.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/emphasis/emphasis.h"

namespace {

// The Agc objects are part of the block; without one the block cannot exist, and the allocation
// has printed its message. The process ends at once: other engine threads may be running, so no
// exit handlers run.
std::unique_ptr<Agc> required(std::unique_ptr<Agc> p) {
    if (!p) std::_Exit(1);
    return p;
}

}  // namespace

void SmartDeesser::RemoveEmphasis(Emphasis<false, false>* emphasis, const ScratchRecord* work,
                                  const ChainContext* context, float* spectrum, const float* frame, float* out) {
    emphasis->RunForDeesser(work, context, spectrum, frame, out);
}

void SmartDeesser::LimitWithAgc(Agc* agc, const ScratchRecord* work, const ChainContext* context, const float* in,
                                float* out, int frames) {
    agc_process(agc, work, context, in, in, out, 0.0f, frames, 0);
}

SmartDeesser::SmartDeesser(void* settingsRecord)
    : settings(settingsRecord ? static_cast<float*>(settingsRecord) : &default_slope_) {
    normal = required(std::make_unique<Agc>());
    preemphasis = required(std::make_unique<Agc>());
    SetUpAgc(normal.get());
    SetUpAgc(preemphasis.get());
    gain.store(1.0f, std::memory_order_relaxed);
    SmartDeesser::Reset();
}

SmartDeesser::~SmartDeesser() {
    normal.reset();
    preemphasis.reset();
}

void SmartDeesser::Reset() { Audio::Reset(); }

void SmartDeesser::SetUpAgc(Agc* agc) const {
    agc->rise_speed = kRiseSpeed;
    agc->fall_speed = kFallSpeed;
    agc->peak_allowance[0] = agc->peak_allowance[1] = 1.5f;
    agc->window_length = 0;  // one run over the frame
    agc->soft_knee = 0;
    agc->channel_link = 1.0f;
    agc->extended_range = 1;
}

void SmartDeesser::Process(const ScratchRecord* work, float* spectrum, const ChainContext* context, float* frame,
                           Emphasis<false, false>* emphasis) {
    AttachScratch(work);
    if (!context || !frame || !emphasis || !normal || !preemphasis || !limit || !removeEmphasis) return;
    const int n = context->frameSize;
    if (n < 1 || 2 * n > kScratchBufferFloats) return;
    // 1. Both thresholds of both Agc objects: A / (1 + B), at least 1,000 and finite.
    float d = threshold / (1.0f + divider);
    if (!(d >= kMinThreshold)) d = kMinThreshold;  // NaN included
    if (d > kMaxThreshold) d = kMaxThreshold;
    for (Agc* a : {normal.get(), preemphasis.get()}) a->target_level[0] = a->target_level[1] = d;
    // 2. Three buffers, all or none ("incoming_normal", "limited_normal", "limited_preemp").
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *incomingNormal, *limitedNormal, *limitedPreemp;
    if (!claim.Take(incomingNormal, limitedNormal, limitedPreemp)) return;
    // 3. The frame without its pre-emphasis.
    removeEmphasis(emphasis, work, context, spectrum, frame, incomingNormal);
    // 4. Both versions limited.
    limit(normal.get(), work, context, incomingNormal, limitedNormal, n);
    limit(preemphasis.get(), work, context, frame, limitedPreemp, n);
    // 5. The pre-emphasis part scaled by how much more the pre-emphasised version was reduced.
    const float e = *settings;
    const float knee = 1.0f - e;
    float f = 1.0f;
    float lowest = 1.0f;
    for (int k = 0; k < 2 * n; ++k) {
        const float ln = std::fabs(limitedNormal[k]);
        if (ln > 1.0f) f = std::fabs(limitedPreemp[k]) / ln;
        const float g = f < knee ? f : std::min(1.0f, 2.0f * (f - knee) + knee);
        frame[k] = incomingNormal[k] + g * (frame[k] - incomingNormal[k]);
        lowest = std::min(lowest, g);
    }
    float seen = gain.load(std::memory_order_relaxed);
    while (lowest < seen && !gain.compare_exchange_weak(seen, lowest, std::memory_order_relaxed)) {
    }
    for (int c = 0; c < 2; ++c) levels[c].store(normal->level[c], std::memory_order_relaxed);
    // 6. The buffers go back, last claimed first, when the claim ends.
}
