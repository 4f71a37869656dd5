/*
 * Levels the audio in stages 18, 20, 22, 23 and 25 of a low-latency pass. Small pure functions
 * turn settings into gains, stages and hear positions; the step functions use them to decide what
 * runs and call the blocks through the run's table, and the real-call switch maps such a call to a
 * chain block. Stage 18 works on planar buffers, then on interleaved pairs in the run's second
 * scratch buffer, then on planar buffers again. Stage 20 resolves the placements and the hand-over
 * result that stages 22, 23 and 25 read, so it has to come first in a pass. Separate functions
 * copy the live settings into the switches and run the compressors' settings analysis ahead of a
 * pass.
 */
#include "engine/low_latency/low_latency_stages_agc.h"

#include <algorithm>
#include <cmath>

#include "dsp/common/block_helpers.h"
#include "engine/main_chain/stage_dynamics.h"

namespace {

// Distance in samples between the starts of two channels in a planar buffer; frame lengths are
// clamped to it so that one channel never runs into the next.
constexpr int kStride = 4224;
constexpr int kGains = 9;

}  // namespace

// Band 1 can stand for several merged bands: a negative merge value makes its gain the root of the
// summed squares of bands 1 to -merge - 1. With merge -4 and gains 1, 2, 2 in bands 1 to 3 the
// result is sqrt(9) = 3. An index outside the nine gains gives unity.
float low_latency_agc_band_gain(const float gains[9], int k, int merge) {
    if (k < 0 || k >= kGains) return 1.0f;
    if (k != 1 || merge >= 0) return gains[k];
    // Bands 1 .. -x - 1, within the nine gains.
    const int last = std::min(-merge - 1, kGains - 1);
    // A merge of -1 gives last = 0; the empty sum would return 0 and silence the band, so band 1
    // keeps its own gain.
    if (last < 1) return gains[1];
    float sum = 0.0f;
    for (int j = 1; j <= last; ++j) sum += gains[j] * gains[j];
    return std::sqrt(sum);
}

// One band with a above 0.25 or c below 4 is enough to ask for the extra band. Exactly 0.25 and 4
// do not count, and n of 0 or less gives false.
bool low_latency_agc_extra_band(const float a[9], const float c[9], int n) {
    const int count = std::min(n, kGains);
    for (int k = 0; k < count; ++k)
        if (a[k] > 0.25f || c[k] < 4.0f) return true;
    return false;
}

// Each row holds stage, kind and hear position. Value 3, for example, gives stage 22, kind 6 and
// hear position 48, and the real call later turns kind 6 into equalizer instance 2. Settings 0 and
// 1 share one place.
LowLatencyPlacement low_latency_equalizer_place(int32_t v) {
    switch (v) {
    case 0:
    case 1: return {20, 0, 26};
    case 2: return {23, 1, 40};
    case 3: return {22, 6, 48};
    default: return {};
    }
}

// Stage 0 means the bass EQ runs nowhere, because its step is asked for at stages 20 and 23 alone.
// The hear position comes from h separately; with b and h both 1 the result is stage 23 and hear
// position 41.
LowLatencyPlacement low_latency_bass_eq_place(int32_t b, int32_t h) {
    LowLatencyPlacement p;
    p.stage = b == 0 ? 20 : b == 1 ? 23 : 0;
    p.hear = h == 0 ? 28 : h == 1 ? 41 : 27;
    return p;
}

// Locations 0, 1 and 2 belong to stages 20, 22 and 25. A location outside the table gives 0
// instead of reading past it.
int low_latency_highs_exciter_hear(int L) {
    static constexpr int kHear[] = {36, 45, 53};
    return L >= 0 && L < 3 ? kHear[L] : 0;
}

// The clamps keep the boost inside two channels of one stride each, whatever counts the caller
// passes.
void low_latency_boost(float* buffers, const float* g1, const float* g2, int channels, int frame, float b,
                       uint8_t& direction) {
    low_level_boost(buffers, g1, g2, kStride, std::clamp(channels, 0, 2), std::clamp(frame, 0, kStride), b, direction);
}

// Samples the gain curves once, at the middle of the frame, instead of averaging them: channel 1
// with a 512-sample frame reads index 4,224 + 256 = 4,480. The first meter shows the first curve,
// the second the smaller of both. A gain of 8 with b = 2 reads 8 x 2 / 16 = 1.
void low_latency_boost_meters(const float* g1, const float* g2, int ch, int frame, float b, float meters[2]) {
    const size_t at = size_t(kStride) * size_t(std::clamp(ch, 0, 1)) + size_t(std::clamp(frame / 2, 0, kStride - 1));
    meters[0] = g1[at] * b * 0.0625f;
    meters[1] = std::min(g1[at], g2[at]) * b * 0.0625f;
}

// A mono channel is written to both halves of each pair, so the stereo-only pair blocks can work
// on it. A channel count other than 1 reads a second channel one stride further on, so the caller
// must not pass 0.
void low_latency_interleave(const float* buffers, int channels, int frame, float* pairs, bool fast) {
    frame = std::clamp(frame, 0, kStride);
    if (channels == 1) {
        for (int i = 0; i < frame; ++i) pairs[2 * i] = pairs[2 * i + 1] = buffers[i];
    } else if (fast) {
        block_vector::interleave2(buffers, buffers + kStride, pairs, frame);
    } else {
        block_scalar::interleave2(buffers, buffers + kStride, pairs, frame);
    }
}

void low_latency_deinterleave(const float* pairs, float* buffers, int channels, int frame, bool fast) {
    frame = std::clamp(frame, 0, kStride);
    if (channels == 1) {
        // The mean of both halves undoes the duplication of the interleave: an untouched pair (x,
        // x) gives x again, and a pair the blocks made unequal is folded to mono.
        for (int i = 0; i < frame; ++i) buffers[i] = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f;
    } else if (fast) {
        block_vector::deinterleave2(buffers, buffers + kStride, pairs, frame);
    } else {
        block_scalar::deinterleave2(buffers, buffers + kStride, pairs, frame);
    }
}

// ---- the stages ----

#include <atomic>
#include <cstring>

#include "dsp/agc/agc_blocks.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/common/scratch.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/highs_exciter.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/chain_block_switches.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/chain_blocks/multiband_job_slots.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/stage_dynamics.h"
#include "engine/main_chain/stage_enhancers.h"

// Packs the four placements into four bits each, so two blocks can compare them with one integer
// test. Places 2, 1, 0 and 3 give 2 + (1 << 4) + (0 << 8) + (3 << 12) = 0x3012. Values outside 0
// to 14 become 15, which keeps them from spilling into the neighbouring field.
uint32_t LowLatencyLevelSwitches::PlacementKey() const {
    const auto part = [](int32_t v) { return uint32_t(v >= 0 && v < 15 ? v : 15); };
    return part(equalizerPlace) | part(bassEqPlace) << 4 | part(highsExciterPlace) << 8 | part(absoluteHighsPlace) << 12;
}

namespace {

// Without a context the frame is 0 samples long, which turns the sample loops of these stages into
// no-ops.
int frame_of(const LowLatencyStageRun& r) {
    const int n = r.context ? r.context->frameSize : 0;
    return std::clamp(n, 0, kStride);
}

bool passes(const LowLatencyStageRun& r, int p) { return low_latency_gate(r.sw, p); }
// The hear point alone (the bass EQ's runnable test; bypass is asked separately).
bool hears(const LowLatencyStageRun& r, int p) { return r.sw.hearGate == 0 || r.sw.hearPoint >= p; }

// Null when the run has no state or its pool could not be made; callers handle that like a failed
// claim.
ScratchPool* pool_of(const LowLatencyStageRun& r) { return r.state ? r.state->pool : nullptr; }

// Two compressors each deliver a gain curve, and the boost combines them on the buffers. The first
// call processes the run's buffers themselves, the second works on a copy and contributes its
// gains alone. Capture and Apply enclose the whole step.
void boost_step(LowLatencyStageRun& r) {
    const LowLatencyLevelSwitches& s = r.sw.level;
    if (!s.lowLevelBoost || !passes(r, kHearLowLevelBoost)) return;
    const int n = frame_of(r);
    const int channels = std::clamp(r.channels, 0, 2);
    low_latency_call(r, 18, LowLatencyBlock::Capture, r.buffers, s.boostHear);
    // Cleared first because a call that cannot run leaves its slot untouched; a pointer from an
    // earlier frame would otherwise pass the test below.
    r.level.boostCurves[0] = r.level.boostCurves[1] = nullptr;
    low_latency_call(r, 18, LowLatencyBlock::LowLevelBoost, r.buffers, 0);
    low_latency_call(r, 18, LowLatencyBlock::LowLevelBoost, r.buffers, 1);
    const float* g1 = r.level.boostCurves[0];
    const float* g2 = r.level.boostCurves[1];
    if (g1 && g2) {
        low_latency_boost(r.buffers, g1, g2, channels, n, s.boostFactor, r.direction);
        for (int ch = 0; ch < channels; ++ch) low_latency_boost_meters(g1, g2, ch, n, s.boostFactor,
            r.level.boostMeters[ch]);
    }
    // Runs even when a curve was missing, so the capture above always gets its matching apply.
    low_latency_call(r, 18, LowLatencyBlock::Apply, r.buffers);
}

// One band runs the main compressor alone; other counts go to the band multiband with gains worked
// out here. The extra-band flag is cleared up front, so it never carries over from the previous
// frame.
void agc_step(LowLatencyStageRun& r) {
    const LowLatencyLevelSwitches& s = r.sw.level;
    if (!s.agc || !passes(r, kHearAgc)) return;
    low_latency_call(r, 18, LowLatencyBlock::Capture, r.buffers, s.agcHear);
    if (s.preAgcLinked) low_latency_call(r, 18, LowLatencyBlock::PreAgc, r.buffers);
    const int bands = s.agcBands;
    r.level.extraBand = 0;
    if (bands == 1) {
        low_latency_call(r, 18, LowLatencyBlock::AgcMain, r.buffers);
    } else {
        // The gain tables hold nine entries, so a larger band count must not drive the loop; the
        // call below still gets the count as it was set.
        const int count = std::clamp(bands, 0, 9);
        for (int k = 0; k < count; ++k) r.level.bandGains[k] = low_latency_agc_band_gain(s.agcGains, k, s.agcMerge);
        // The extra band takes slot n, which only a multiband with more slots has.
        if (bands > 0 && low_latency_agc_extra_band(s.agcA, s.agcC, bands) &&
            low_latency_agc_extra_band_fits(bands, std::min(s.agcSlots, 9))) {
            // With four bands, slots 0 to 3 hold their own gains and the extra band takes slot 4
            // at unity.
            r.level.extraBand = 1;
            r.level.bandGains[bands] = 1.0f;
        }
        low_latency_call(r, 18, LowLatencyBlock::AgcBands, r.buffers, bands, r.level.extraBand);
        // The multiband is not handed the run's direction, so the direction is set here before
        // Apply and the later blocks read it.
        r.direction = 0;
    }
    low_latency_call(r, 18, LowLatencyBlock::Apply, r.buffers);
}

// Works in place, so both samples are read before either is written. The pair 0.8, 0.2 becomes mid
// 0.5 and side 0.3; their sum and difference give 0.8 and 0.2 back without further scaling.
void mid_side(float* pairs, int n) {
    for (int i = 0; i < n; ++i) {
        const float l = pairs[2 * i], rr = pairs[2 * i + 1];
        pairs[2 * i] = (l + rr) * 0.5f;
        pairs[2 * i + 1] = (l - rr) * 0.5f;
    }
}

// The interleaved AGC multiband and bass AGC; the interleave buffer is the run's second scratch
// buffer. A failed claim leaves out the step that needed it and keeps the interleave buffer.
void pair_steps(LowLatencyStageRun& r) {
    const LowLatencyLevelSwitches& s = r.sw.level;
    ScratchPool* pool = pool_of(r);
    const int n = frame_of(r);
    if (s.agcMultiband && passes(r, kHearAgcMultiband)) {
        // The output buffer is claimed before anything touches the pairs. If the claim fails,
        // drive, alternate and mid/side are skipped together and the audio goes on unchanged.
        float* out = pool ? claim_ss(pool) : nullptr;
        if (out) {
            float* pairs = r.runScratch2;
            if (s.agcDrive != 1.0f)
                for (int i = 0; i < 2 * n; ++i) pairs[i] *= s.agcDrive;
            if (s.agcAlternate) {
                // The alternate reads the current interleave buffer and writes into the fresh one,
                // so the swap has to wait until the call is done. A failed claim leaves out the
                // alternate alone.
                if (float* fresh = claim_ss(pool)) {
                    low_latency_call(r, 18, LowLatencyBlock::AgcAlternate, fresh);
                    r.direction = 0;
                    release_ss(pool, r.runScratch2);
                    // Both names must move to the new buffer: the old one is already back in the
                    // pool, and the multiband takes its input from runScratch2.
                    pairs = r.runScratch2 = fresh;
                }
            }
            if (s.agcMidSide) mid_side(pairs, n);
            low_latency_call(r, 18, LowLatencyBlock::AgcMultiband, out);
            r.direction = 0;
            if (s.agcMidSide)
                for (int i = 0; i < n; ++i) {
                    const float m = pairs[2 * i], d = pairs[2 * i + 1];
                    pairs[2 * i] = m + d;
                    pairs[2 * i + 1] = m - d;
                    // The side factor scales the processed side before decoding. Mid 0.5, side 0.2
                    // and factor 1.5 give 0.5 + 0.3 = 0.8 and 0.5 - 0.3 = 0.2; factor 0 makes the
                    // output mono.
                    const float om = out[2 * i], od = out[2 * i + 1] * s.agcSideFactor;
                    out[2 * i] = om + od;
                    out[2 * i + 1] = om - od;
                }
            r.direction = 0;
            release_ss(pool, r.runScratch2);
            // The run takes over the claimed output as its interleave buffer, so it is not
            // released here; the old input went back one line earlier, which keeps the number of
            // held buffers the same.
            r.runScratch2 = out;
        }
    }
    // Works in place on whichever buffer is current, so it follows the multiband when that ran and
    // the plain interleaved input when it did not. Both share one hear position.
    if (s.bassAgc && passes(r, kHearAgcMultiband)) {
        low_latency_call(r, 18, LowLatencyBlock::AgcBass, r.runScratch2);
        r.direction = 0;
    }
}

// The two compressors run in series, and each has its own capture and apply with its own gain. One
// hear test covers both.
void post_agc_steps(LowLatencyStageRun& r) {
    const LowLatencyLevelSwitches& s = r.sw.level;
    if (!passes(r, kHearPostAgc)) return;
    if (s.postAgc1) {
        low_latency_call(r, 18, LowLatencyBlock::Capture, r.buffers, s.postAgc1Hear);
        low_latency_call(r, 18, LowLatencyBlock::PostAgc1, r.buffers);
        low_latency_call(r, 18, LowLatencyBlock::Apply, r.buffers, 0, 0, s.postAgc1Gain);
    }
    if (s.postAgc2) {
        low_latency_call(r, 18, LowLatencyBlock::Capture, r.buffers, s.postAgc2Hear);
        low_latency_call(r, 18, LowLatencyBlock::PostAgc2, r.buffers);
        low_latency_call(r, 18, LowLatencyBlock::Apply, r.buffers, 0, 0, s.postAgc2Gain);
    }
}

void stage18(LowLatencyStageRun& r) {
    boost_step(r);
    agc_step(r);
    // The interleaving runs under bypass too; without the buffer the pair steps are left out.
    if (float* pairs = r.runScratch2) {
        const int n = frame_of(r);
        // At least one channel is assumed here, unlike in the boost step, because the interleave
        // would take a count of 0 for stereo.
        const int channels = std::clamp(r.channels, 1, 2);
        const bool fast = r.sw.level.fastPairs != 0;
        low_latency_interleave(r.buffers, channels, n, pairs, fast);
        pair_steps(r);
        // Reads runScratch2 again instead of the local pointer: the pair steps may have released
        // that buffer and put another in its place.
        low_latency_deinterleave(r.runScratch2, r.buffers, channels, n, fast);
    }
    post_agc_steps(r);
}

// Stages 20, 22 and 23 all ask, and the placement resolved in stage 20 lets at most one of them
// run the equalizer in a pass.
void equalizer_at(LowLatencyStageRun& r, int stage) {
    const LowLatencyLevelSwitches& s = r.sw.level;
    const LowLatencyPlacement& p = r.level.equalizer;
    if (p.stage != stage || !s.equalizer || !passes(r, p.hear)) return;
    low_latency_call(r, stage, LowLatencyBlock::Capture, r.buffers, s.equalizerHear);
    low_latency_call(r, stage, LowLatencyBlock::Equalizer, r.buffers, p.kind);
    low_latency_call(r, stage, LowLatencyBlock::Apply, r.buffers);
}

// The hear test was settled in stage 20, so bypass is what remains to be asked here. The block
// takes no direction, hence the reset after it, and it has no capture or apply around it.
void bass_eq_at(LowLatencyStageRun& r, int stage) {
    if (!r.level.bassEqRunnable || r.level.bassEq.stage != stage || r.sw.bypass) return;
    low_latency_call(r, stage, LowLatencyBlock::BassEq, r.buffers);
    r.direction = 0;
}

// The effects step of location L: the absolute-highs bookkeeping and the Highs Exciter. The
// other members of the group have no body in this chain.
void effects(LowLatencyStageRun& r, int stage, int L) {
    const LowLatencyLevelSwitches& s = r.sw.level;
    if (s.absoluteHighsPlace == L && passes(r, kHearAbsoluteHighs))
        low_latency_call(r, stage, LowLatencyBlock::AbsoluteHighs, r.buffers, L);
    if (s.highsExciter && s.highsExciterPlace == L && passes(r, low_latency_highs_exciter_hear(L))) {
        low_latency_call(r, stage, LowLatencyBlock::Capture, r.buffers, s.highsExciterHear);
        low_latency_call(r, stage, LowLatencyBlock::HighsExciter, r.buffers, L);
        low_latency_call(r, stage, LowLatencyBlock::Apply, r.buffers);
    }
}

// A block whose placements differ from its predecessor's waits until the predecessor has left
// the placeable stages (20 to 25), so one shared block never runs two blocks at once. False:
// the wait was ended by the stop.
bool placement_handover(LowLatencyStageRun& r) {
    ProcessingChain* c = r.chain;
    // A run without a chain or with a worker number out of range has no predecessor to look up and
    // goes straight on, as does a chain with fewer than two slots.
    if (!c || r.worker < 0 || r.worker >= kMaxChainWorkers) return true;
    const int S = c->StageSlots();
    if (S < 2) return true;
    const int slot = c->WorkerSlot(r.worker);
    const uint32_t key = r.sw.level.PlacementKey();
    EnhancerChainValues& v = c->enhancerValues;
    // The own key is published before the predecessor's is read, and before a possible wait, so
    // the worker in the next slot can compare against it. Release here pairs with the acquire load
    // of that worker.
    v.placement_key[slot].store(key, std::memory_order_release);
    // Slots form a ring: with four slots, slot 0 looks at (0 + 4 - 1) % 4 = 3. Adding S first
    // keeps the index from going negative.
    const uint32_t before = v.placement_key[(slot + S - 1) % S].load(std::memory_order_acquire);
    // Equal placements run the shared blocks in the same stages, so the usual stage order already
    // keeps the two workers apart and no extra wait is needed.
    if (before == EnhancerChainValues::kNoKey || before == key) return true;
    return c->WaitPredecessor(r.worker, 25);
}

// Placements are resolved once per pass and kept in the run, so the later stages follow the same
// decision.
void stage20(LowLatencyStageRun& r) {
    const LowLatencyLevelSwitches& s = r.sw.level;
    r.level.equalizer = low_latency_equalizer_place(s.equalizerPlace);
    r.level.bassEq = low_latency_bass_eq_place(s.bassEqPlace, s.bassEqHearPlace);
    r.level.bassEqRunnable = s.bassEq && hears(r, r.level.bassEq.hear) ? 1 : 0;
    r.level.held = placement_handover(r);
    // held stays false after a wait ended by the stop, which also makes stages 22, 23 and 25 skip
    // their blocks.
    if (!r.level.held) return;
    equalizer_at(r, 20);
    bass_eq_at(r, 20);
    effects(r, 20, 0);
}

}  // namespace

// The order inside a stage matters, since the blocks work in place: stage 22 runs the effects
// before the equalizer, while stage 20 runs them last. Other stage numbers do nothing.
void low_latency_level_stage(LowLatencyStageRun& r, int stage) {
    switch (stage) {
    case 18: stage18(r); break;
    case 20: stage20(r); break;
    case 23:
        if (!r.level.held) break;
        equalizer_at(r, 23);
        bass_eq_at(r, 23);
        break;
    case 22:
        if (!r.level.held) break;
        effects(r, 22, 1);
        equalizer_at(r, 22);
        break;
    case 25:
        if (r.level.held) effects(r, 25, 2);
        break;
    default: break;
    }
}

namespace {

// The run values a levelling compressor takes before its call: the chain's level value and the
// start-up flag.
void hand_run_values(Compressor2& k, const LowLatencyStageRun& r) {
    k.chainMode = r.sw.levelValue;
    k.gateDisable2 = r.sw.startup;
}

// The AGC multiband's run values: the coarse side-chain high-pass, the level value, the start-up
// flag, the voice measure and the extra-band flag (the multiband then runs band n as well).
void hand_run_values(Multiband3& m, const LowLatencyStageRun& r, float voice, uint8_t extra) {
    m.chainBandValue = r.sideChainCoarse;
    m.chainModeValue = r.sw.levelValue;
    m.gateDisabled = r.sw.startup;
    m.speechAmount = voice;
    // Written on every call, also with 0, because the multiband keeps the field between frames and
    // would go on running the extra band.
    m.singlebandLink = extra ? 1 : 0;
}

}  // namespace

// Runs the real block behind one table call. A missing chain, block set, context or buffer makes
// the call do nothing, and so does a block the chain does not have. The layout of the buffers
// depends on the block: planar channels for most, interleaved pairs for the alternate, the AGC
// multiband and the bass AGC.
void low_latency_level_real_call(LowLatencyStageRun& r, const LowLatencyCall& c) {
    ProcessingChain* chain = r.chain;
    WorkerBlockSet* set = r.set;
    ChainContext* ctx = r.context;
    float* buffers = c.buffers;
    if (!chain || !set || !ctx || !buffers) return;
    const int channels = std::clamp(int(r.channels), 0, 2);
    const ChainBlocks& b = chain->blocks;
    ScratchPool* pool = pool_of(r);
    // Two scratch records on different FFT areas: this one carries no work memory, the other one
    // adds the set's work area for the blocks that need it.
    const ScratchRecord bare{nullptr, set->fft[1], nullptr, nullptr};
    const ScratchRecord arena{set->work, set->fft[0], nullptr, nullptr};
    float* big = set->big[0];
    const float voice = r.state ? r.state->voiceMeasure : 0.0f;
    Multiband3* bands = b.preAgc;
    // Band 1 of the AGC multiband doubles as the main compressor, both when it runs alone and as
    // the source of the other bands' settings.
    Compressor2* main = bands ? bands->compressor2Bands[1] : nullptr;
    switch (c.block) {
    case LowLatencyBlock::LowLevelBoost: {
        Compressor2* L = b.naturalCompressors[c.key[0] ? 1 : 0];
        if (!L) return;
        hand_run_values(*L, r);
        if (c.key[0] == 0) {
            L->Process(&bare, ctx, buffers, channels, &r.direction);
            r.level.boostCurves[0] = L->bandGainRow[0];
            return;
        }
        // The second one for its gains only: on a copy whose changes are dropped.
        float* copy = pool ? claim_ss(pool) : nullptr;
        // Leaves the second curve null, which makes the boost step skip the gain stage for this
        // frame.
        if (!copy) return;
        const int n = frame_of(r);
        for (int ch = 0; ch < channels; ++ch)
            std::memcpy(copy + size_t(ch) * kStride, buffers + size_t(ch) * kStride, sizeof(float) * size_t(n));
        L->Process(&bare, ctx, copy, channels, &r.direction);
        release_ss(pool, copy);
        r.level.boostCurves[1] = L->bandGainRow[0];
        return;
    }
    case LowLatencyBlock::PreAgc:
        if (Compressor2* p = b.preAgcCompressor; p && p->settings && main && main->settings) {
            // Copied on each call, before processing, so the linked compressor follows a change of
            // the AGC's settings from the next block on.
            pre_agc_link_copy(*p->settings, *main->settings);
            hand_run_values(*p, r);
            p->Process(&bare, ctx, buffers, channels, &r.direction);
        }
        return;
    case LowLatencyBlock::AgcMain:
        if (main) {
            // One band: the multiband does not run, its extra band is off.
            if (bands) hand_run_values(*bands, r, voice, 0);
            hand_run_values(*main, r);
            main->Process(&bare, ctx, buffers, channels, &r.direction);
        }
        return;
    case LowLatencyBlock::AgcBands:
        if (bands && bands->settings && main && main->settings) {
            // The other bands are rebuilt from the main band's settings on each block: section
            // values first, then the band copies. Band 1 is left out of the loop because it is the
            // source.
            MultibandSection& m = *bands->settings;
            pre_agc_section_copy(m, *main->settings, main->settings->band);
            const int count = std::clamp(c.key[0], 0, int(MultibandSection::kBands));
            const Compressor2Settings& from = *main->settings;
            // A band other than the main one: the band copy and the band's curve.
            const auto band_copy = [&](Compressor2Settings& to) {
                low_latency_agc_band_copy(to, from);
                if (to.band && from.band) pre_agc_band_curve_copy(*to.band, *from.band);
            };
            for (int k = 0; k < count; ++k)
                if (k != 1 && m.compressors[k]) band_copy(*m.compressors[k]);
            // The extra band in slot n: the band copy, then its own fields.
            if (c.key[1] && count < int(MultibandSection::kBands))
                if (Compressor2Settings* extra = m.compressors[count]) {
                    band_copy(*extra);
                    // Must follow the band copy, which would otherwise overwrite the extra band's
                    // own fields with those of an ordinary band.
                    pre_agc_extra_band_copy(*extra, from);
                }
            // The flag is raised only when slot n exists, by the same test as above; with the
            // slots full the multiband runs without an extra band.
            hand_run_values(*bands, r, voice, c.key[1] && count < int(MultibandSection::kBands) ? 1 : 0);
            MultibandSlots js(chain, r.worker, r.inlineJobs);
            bands->Process(&bare, js.slots, ctx, buffers, channels);
        }
        return;
    case LowLatencyBlock::AgcAlternate:
        // Input is the run's interleave buffer, output the fresh buffer the step passed in; the
        // step swaps them afterwards.
        if (AgcMultiband* a = b.agcMultiband) a->ProcessNewStyle(&arena, ctx, set->guard, r.runScratch2, r.runScratch2,
            buffers);
        return;
    case LowLatencyBlock::AgcMultiband:
        if (AgcMultiband* a = b.agcMultiband; a && r.runScratch2)
            a->Process(&arena, big, ctx, set->guard, r.runScratch2, r.runScratch2, buffers, nullptr);
        return;
    case LowLatencyBlock::AgcBass:
        if (AgcBass* a = b.agcBass) a->Process(&arena, big, ctx, set->guard, buffers);
        return;
    case LowLatencyBlock::PostAgc1:
        if (Compressor* p = b.agcCompressor) p->Process(&arena, ctx, buffers, channels, &r.direction);
        return;
    case LowLatencyBlock::PostAgc2:
        if (Compressor2* p = b.agcCompressor2) {
            hand_run_values(*p, r);
            p->Process(&bare, ctx, buffers, channels, &r.direction);
        }
        return;
    case LowLatencyBlock::Equalizer: {
        // Kinds are not consecutive: 0, 1, 6 and 7 select instances 0 to 3, and another kind
        // selects none, so the call does nothing.
        const int instance = c.key[0] == 0 ? 0 : c.key[0] == 1 ? 1 : c.key[0] == 6 ? 2 : c.key[0] == 7 ? 3 : -1;
        if (Equalizer* q = instance >= 0 ? b.equalizers[instance] : nullptr)
            q->Process(&bare, ctx, buffers, channels, &r.direction);
        return;
    }
    case LowLatencyBlock::BassEq:
        if (Multiband3* q = b.bassEqMultiband) {
            q->speechAmount = voice;
            MultibandSlots js(chain, r.worker, r.inlineJobs);
            q->Process(&bare, js.slots, ctx, buffers, channels);
        }
        return;
    case LowLatencyBlock::HighsExciter:
        if (HighsExciter* h = b.highsExciter) h->Process(&bare, ctx, buffers, channels, &r.direction);
        return;
    case LowLatencyBlock::AbsoluteHighs: {
        const int L = std::clamp(c.key[0], 0, 2);
        // Processes no audio: it only notes which enhancer is current. Relaxed order suffices for
        // the pointer value itself but publishes nothing else along with it.
        chain->enhancerValues.current_enhancer.store(b.enhancers[L], std::memory_order_relaxed);
        return;
    }
    default: return;
    }
}

namespace {
// Loads a plain settings field atomically, so a single value is never torn. Relaxed loads give no
// order between fields, so two values read in a row may stem from different updates.
template <class T>
T relaxed(T& v) {
    return std::atomic_ref<T>(v).load(std::memory_order_relaxed);
}
}  // namespace

// Fills a worker-side copy of the switches from the live chain. Where the settings or a block are
// absent, the matching fields keep the values k came in with.
void low_latency_take_level_switches(LowLatencyLevelSwitches& k, const ProcessingChain& c) {
    constexpr auto o = std::memory_order_relaxed;
    const ChainBlockSwitches& b = c.blockSwitches;
    const ChainBlocks& blocks = c.blocks;
    k.lowLevelBoost = b.lowLevelBoost.load(o);
    k.agc = b.preAgc.load(o);
    k.agcMultiband = b.agc.load(o);
    k.agcAlternate = b.agcAlternate.load(o);
    k.bassAgc = b.bassAgc.load(o);
    k.postAgc1 = b.postAgc1.load(o);
    k.postAgc2 = b.postAgc2.load(o);
    k.bassEq = b.bassEq.load(o);
    if (AudioSubchainSettings* s = c.settings) {
        // The low level boost's factor: its "Boost audio max gain".
        k.boostFactor = relaxed(s->llb.threshold_max_boost);
        k.equalizer = relaxed(s->equalizer.on);
        k.equalizerHear = relaxed(s->equalizer.difference);
        k.equalizerPlace = relaxed(s->extra.equalizer_before_mb);
        k.absoluteHighsPlace = relaxed(s->highsEnhancer.place);
        k.bassEqPlace = relaxed(s->bassEq.after_mb1);
        // Stage and hear position follow one setting: 0 gives stage 20 with position 28, and 1
        // gives stage 23 with position 41.
        k.bassEqHearPlace = k.bassEqPlace;
        k.preAgcLinked = relaxed(s->extra.DualbandEnabled_PRE);
    }
    if (const HighsExciter* he = blocks.highsExciter; he && he->settings) {
        k.highsExciter = relaxed(he->settings->on);
        k.highsExciterHear = relaxed(he->settings->difference);
        if (const AudioSubchainSettings* s = c.settings)
            k.highsExciterPlace = s->singleChoice.Placement(SingleChoiceFlags::kHePlace);
    }
    if (const Multiband3* m = blocks.preAgc; m && m->settings) {
        k.agcBands = relaxed(m->settings->Bands);
        k.agcSlots = int32_t(MultibandSection::kBands);
    }
    if (const AgcMultiband* a = blocks.agcMultiband; a && a->settings) {
        k.agcMidSide = relaxed(a->settings->mid_side);
        // Without a core record the drive is 1, and the pair step then skips the scaling loop.
        k.agcDrive = a->settings->core ? relaxed(a->settings->core->drive) : 1.0f;
        k.agcSideFactor = relaxed(a->settings->stereo_width);
    }
}

// Runs the settings analysis of the switched-on compressors before a pass needs it, with the same
// level value and start-up flag the stage calls hand over. Switched-off blocks are left alone, and
// without a context nothing happens.
void low_latency_level_prepare(ProcessingChain& chain, WorkerBlockSet& set, ChainContext* ctx,
                               const LowLatencyRunSwitches& sw) {
    if (!ctx) return;
    const LowLatencyLevelSwitches& s = sw.level;
    const ChainBlocks& b = chain.blocks;
    const ScratchRecord bare{nullptr, set.fft[1], nullptr, nullptr};
    const ScratchRecord arena{set.work, set.fft[0], nullptr, nullptr};
    // A compressor's settings analysis with the run values its call hands it; the claimed rows
    // go back at once.
    const auto analyse = [&](Compressor2* k) {
        if (!k) return;
        k->chainMode = sw.levelValue;
        k->gateDisable2 = sw.startup;
        k->Analyze(&bare, ctx);
        k->ReleaseScratch();
    };
    if (s.lowLevelBoost)
        for (Compressor2* k : b.naturalCompressors) analyse(k);
    Multiband3* bands = b.preAgc;
    Compressor2* main = bands ? bands->compressor2Bands[1] : nullptr;
    if (s.agc) {
        // The linked compressor analyses the AGC's settings as the stage copies them into it.
        if (Compressor2* p = b.preAgcCompressor; s.preAgcLinked && p && p->settings && main && main->settings) {
            pre_agc_link_copy(*p->settings, *main->settings);
            analyse(p);
        }
        // Only the one-band AGC is analysed here; with another band count this function leaves the
        // bands to the multiband's own call.
        if (s.agcBands == 1) analyse(main);
    }
    if (Compressor* p = b.agcCompressor; s.postAgc1 && p && set.big[0]) {
        // Its analysis keeps the row it is given without reading it; the gain step's tables follow.
        if (p->Analyze(&arena, ctx, set.big[0], 2)) p->PrepareGains();
        // Outside the success test on purpose: the rows go back even when the analysis fails and
        // the gain tables are not built.
        p->ReleaseRows();
    }
    if (s.postAgc2) analyse(b.agcCompressor2);
}
