// Stages 20, 22, 23 and 25 of the main chain run: the equalizer, the bass EQ, Vidodevez Eded and
// the placement group (Voza Ziri and Sub Bass Boost, highs enhancer, highs exciter, bass boost)
// at their placements. Every block runs with its switch set, its Hear gate passed and bypass
// clear. A block whose placements differ from its predecessor's waits before stage 20 until the
// predecessor has left stage 25, so no shared block ever holds two blocks.
#include "engine/main_chain/stage_enhancers.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "dsp/bass/bass_boost.h"
#include "dsp/bass/bass_in_your_face.h"
#include "dsp/bass/vudadororeza.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/filters/output_filter.h"
#include "dsp/filters/output_filter_iir.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/multiband/multiband3.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/declip_jobs.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/chain_blocks/multiband_job_slots.h"
#include "engine/frameworks/processing_chain.h"

namespace {
// A setting the settings pass may write while blocks run, read once per block.
template <class T>
T relaxed(const T& v) {
    // The const_cast is there only because atomic_ref needs a non-const object; nothing is written
    // through it. The relaxed load gives an untorn value but no ordering, so two settings read one
    // after the other may come from different settings passes.
    return std::atomic_ref<T>(const_cast<T&>(v)).load(std::memory_order_relaxed);
}
}  // namespace

// Each placement is raised by one so that -1 packs as 0, then clamped to its field: 3 bits hold -1
// to 6, 4 bits hold -1 to 14. The default placements give 0x121249. Only the low 23 bits are used,
// so a key can't equal kNoKey. On and off switches are left out, since they don't change which
// stage uses a shared block.
uint32_t EnhancerSwitches::PlacementKey() const {
    auto b = [](int32_t v, int bits) { return uint32_t(std::clamp(v + 1, 0, (1 << bits) - 1)); };
    return b(voza_place, 3) | b(highs_place, 3) << 3 | b(exciter_place, 3) << 6 | b(bass_boost_place, 3) << 9 |
           b(equalizer_place, 4) << 12 | b(bass_quendel_place, 4) << 16 | b(bass_eq_place, 3) << 20;
}

// The record is reset first, which also clears the bass EQ's Hear result of the last block until
// stage 20 writes it again. Nothing here is loaded twice, so all stages of the block work from one
// set of values.
void take_enhancer_switches(EnhancerSwitches& k, const ProcessingChain& c) {
    constexpr auto r = std::memory_order_relaxed;
    const ChainBlockSwitches& b = c.blockSwitches;
    const ChainBlocks& blocks = c.blocks;
    k = EnhancerSwitches{};
    k.wideband1 = b.wideband1.load(r);
    k.wideband2 = b.wideband2.load(r);
    k.sub_bass = b.subBass.load(r);
    k.highs_enhancer = b.highsEnhancer.load(r);
    k.legacy_bass_boost = b.legacyBassBoost.load(r);
    k.bass_boost = b.bassBoost.load(r);
    k.vidodevez_eded = b.vidodevezEded.load(r);
    k.bass_eq = b.bassEq.load(r);
    k.highpass_precise = b.highpassPrecise.load(r);
    k.input_gain = b.inputGain.load(r);
    k.bass_quendel_place = b.bassQuendelPlace.load(r);
    // Without a settings object the placements read here stay at 0 and the equalizer stays off;
    // the Vidodevez Eded placement still comes from the block switches above.
    if (AudioSubchainSettings* s = c.settings) {
        k.voza_place = s->singleChoice.Placement(SingleChoiceFlags::kBiyfBeforeMb);
        k.exciter_place = s->singleChoice.Placement(SingleChoiceFlags::kHePlace);
        k.bass_boost_place = s->singleChoice.Placement(SingleChoiceFlags::kBassBoostBeforeMb);
        k.highs_place = relaxed(s->highsEnhancer.place);
        k.equalizer_place = relaxed(s->extra.equalizer_before_mb);
        k.bass_eq_place = relaxed(s->bassEq.after_mb1);
        // Copied from the value just read instead of loaded again, so the gate and the placement
        // of one block can't disagree when the setting changes in between.
        k.bass_eq_hear_place = k.bass_eq_place;
        k.equalizer = relaxed(s->equalizer.on);
        k.equalizer_difference = relaxed(s->equalizer.difference);
    }
    if (const HighsExciter* he = blocks.highsExciter; he && he->settings) k.highs_exciter = relaxed(he->settings->on);
}

int voza_ziri_gate(int p) { return p == 0 ? 31 : p == 1 ? 43 : p == 2 ? 51 : 30; }
int sub_bass_gate(int p) { return p == 0 ? 33 : p == 1 ? 44 : p == 2 ? 52 : 32; }
int highs_exciter_gate(int p) { return p == 0 ? 36 : p == 1 ? 45 : p == 2 ? 53 : 35; }
// Placement 0 has no gate of its own and falls to 46, but PlacementGroup leaves before asking for
// it when p is 0.
int bass_boost_gate(int p) { return p == 1 ? 47 : p == 2 ? 54 : 46; }
int bass_eq_gate(int p) { return p == 0 ? 28 : p == 1 ? 41 : 27; }

// Summing first means one high-pass run instead of two: with both widebands filtered and no
// Difference switch set, O_1 + O_2 is filtered once and added once. Unfiltered outputs gain
// nothing from a sum, so they are added one by one.
VozaAddPlan voza_add_plan(bool run1, bool run2, bool filtered, bool d1, bool d2) {
    VozaAddPlan a;
    if (run1 && run2) {
        if (filtered) {
            if (d2 && !d1)
                a.add2 = true;
            else
                a.sum = a.add1 = true;
        } else if (d1 != d2) {
            // With exactly one wideband in Difference mode, only that one is added and the other
            // is dropped for this block, so it can't leak into what is heard.
            a.add1 = d1;
            a.add2 = d2;
        } else {
            a.add1 = a.add2 = true;
        }
    } else {
        // At most one of the two ran here, so its Difference switch makes no difference to what is
        // added.
        a.add1 = run1;
        a.add2 = run2;
    }
    return a;
}

void voza_mix(float* block, float* side, const float* O, int stride, int C, int n, bool legacy, bool side_path,
              float g_s, uint8_t& toggle) {
    // The toggle is read and then flipped, so successive passes walk the channels in opposite
    // orders. The channels don't depend on each other, so the order doesn't change the samples.
    const bool descending = toggle != 0;
    toggle ^= 1;
    // With g_s = 0.5 and an output sample of 100, the block gets 50 in legacy mode and 100
    // otherwise; the side buffer gets 50 in both cases.
    const float g = legacy ? g_s : 1.0f;
    for (int j = 0; j < C; ++j) {
        const int c = descending ? C - 1 - j : j;
        float* x = block + size_t(c) * size_t(stride);
        const float* o = O + size_t(c) * size_t(stride);
        for (int i = 0; i < n; ++i) x[i] += g * o[i];
        if (side_path && side) {
            float* y = side + size_t(c) * size_t(stride);
            for (int i = 0; i < n; ++i) y[i] += g_s * o[i];
        }
    }
}

void interleaved_call(float* block, float* Q, int stride, int C, int n, void (*run)(void*, float*), void* context) {
    // For one channel the right pointer aliases the left, so both halves of each pair start equal
    // and no second row is read.
    float* right = C == 2 ? block + stride : block;
    interleave2(block, right, Q, n);
    run(context, Q);
    if (C == 2) {
        deinterleave2(block, right, Q, n);
    } else {
        // run may have changed the two halves differently, so the mean is taken rather than one
        // half.
        for (int i = 0; i < n; ++i) block[i] = (Q[2 * i] + Q[2 * i + 1]) * 0.5f;
    }
}

// Only the upper end is limited. The default of 1.0, used when there are no settings, therefore
// becomes 0.99.
float sub_bass_reduction(float r) { return std::min(r, 0.99f); }

// For example, voice_effect 0.5, voice 0.4, strength 1.5, scale 2 and r 0.9 give 0.8 * (1.0 + 0.9)
// = 1.52. With strength 1 and no voice the gain is r itself, so a boost the compressor leaves
// alone equals R in sub_bass_join and the block returns to X.
float sub_bass_gain(float voice_effect, float voice, float strength, float scale, float r) {
    return (1.0f - voice_effect * voice) * ((strength - 1.0f) * scale + r);
}

// Going back to an earlier placement counts as a change too: placements 0, 0, 1, 0 return 1, 0, 1,
// 1. The load and the store are separate steps, so this relies on one block at a time being in the
// Sub Bass Boost, which the placement wait in stage 20 keeps when placements change.
uint8_t EnhancerChainValues::TakeSubPlacement(int p) {
    if (sub_place.load(std::memory_order_relaxed) == p) return 0;
    sub_place.store(p, std::memory_order_relaxed);
    return 1;
}

// The block is overwritten with the equalizer's addition alone, so from here on X is the only copy
// of the input. R and P must be taken now, because the compressor then changes the block in place
// and sub_bass_join still needs the uncompressed values.
void sub_bass_split(float* block, const float* X, float* R, int stride, int C, int n, float r, float P[2],
                    uint8_t& toggle) {
    const bool descending = toggle != 0;
    toggle ^= 1;
    P[0] = P[1] = 0.0f;
    for (int j = 0; j < C; ++j) {
        const int c = descending ? C - 1 - j : j;
        const size_t o = size_t(c) * size_t(stride);
        for (int i = 0; i < n; ++i) {
            const float d = block[o + i] - X[o + i];
            block[o + i] = d;
            R[o + i] = d * r;
        }
        // For n = 512 this is sample 256 and for n = 1 sample 0. For n = 0 the test fails and P
        // keeps its 0.0, which the join treats as a ratio of 1.0.
        if (c < 2 && n / 2 < n) P[c] = block[o + size_t(n / 2)];
    }
}

// Take X = 1000 and an equalizer output of 1400: d = 400 and, with r = 0.9, R = 360. If the
// compressor leaves 300 and g is 1.5, y = 450, m = 450 and the output is 1090, with a meter ratio
// of (400 - 360 + 450) / 400 = 1.225. If it leaves only 200, y = 300 is below R, so m = 360 and
// the output is X again.
void sub_bass_join(float* block, const float* X, const float* R, int stride, int C, int n, float g,
                   const float P[2], EnhancerChainValues& values, uint8_t& toggle) {
    const bool descending = toggle != 0;
    toggle ^= 1;
    for (int j = 0; j < C; ++j) {
        const int c = descending ? C - 1 - j : j;
        const size_t o = size_t(c) * size_t(stride);
        for (int i = 0; i < n; ++i) {
            const float y = block[o + i] * g, Ri = R[o + i];
            // The sign is that of the compressed sample. R acts as a floor on the size of the
            // boost for either polarity, so strong compression can't pull the result to the inner
            // side of X.
            const float m = block[o + i] < 0.0f ? std::min(y, Ri) : std::max(y, Ri);
            block[o + i] = X[o + i] - Ri + m;
            if (c < 2 && i == n / 2) {
                const float q = P[c] != 0.0f ? (P[c] - Ri + m) / P[c] : 1.0f;
                std::atomic<float>& meter = values.sub_meter[c];
                // The exchange consumes a request once, and a request arriving later waits for the
                // next block. The reset comes before the max, so this block's ratio already counts
                // in the new measuring period and the meter doesn't drop below 1.0.
                if (values.sub_meter_reset[c].exchange(0, std::memory_order_relaxed)) meter.store(1.0f, std::memory_order_relaxed);
                meter.store(std::max(meter.load(std::memory_order_relaxed), q), std::memory_order_relaxed);
            }
        }
    }
}

// Runs the highs enhancer k in place on x and, with add set, puts what it added into y as well. As
// only a worker index comes in, the switches are read from the values EnhancerStage latched for
// that worker in stage 20. y may be null, x and toggle may not.
void ProcessingChain::RunOutputJobs(int w, float* x, int n, uint8_t add, float* y, float level, uint8_t* toggle,
                                    int k) {
    if (w < 0 || w >= kMaxChainWorkers || k < 0 || k > 2 || !x || !toggle) return;
    HighInYourFace* E = blocks.enhancers[k];
    ChainContext* context = geometry.chain_context[w];
    ScratchPool* pool = geometry.chain_pool[w];
    WorkerBlockSet& set = workerSets[w];
    EnhancerChainValues& v = enhancerValues;
    // The length is held to one channel row, so the loops below can't run into the next channel.
    const int L = std::clamp(geometry.n[w], 0, int(kMainChannelStride));
    n = std::clamp(n, 0, 2);
    // One channel loop in toggle order.
    auto each = [&](auto f) {
        // Each use of this helper flips the toggle once, so the order left for the next step
        // depends on how many of the optional passes below ran.
        const bool descending = *toggle != 0;
        *toggle ^= 1;
        for (int j = 0; j < n; ++j) f(size_t(descending ? n - 1 - j : j) * kMainChannelStride);
    };
    if (E && context && set.guard && v.highs_step[w]) {
        Multiband2Gate* bands = blocks.multiband2;
        const auto* bs = bands ? static_cast<const Multiband2Settings*>(bands->settings) : nullptr;
        const bool stage = bs && bs->max_volume[0] > 1.0f;
        const bool swap = v.highs_swap[w] && n > 1;
        // The input copy, for every step that needs the enhancement apart from the input.
        float* a = nullptr;
        // Process works in place, so the input must be copied before it; afterwards the
        // enhancement can only be found as x - a. When no step needs that, no scratch buffer is
        // claimed.
        if (stage || (add && y) || swap) {
            a = claim_ss(pool);  // a failed claim reports itself; the steps on the copy are left out
            if (a) each([&](size_t o) { std::memcpy(a + o, x + o, sizeof(float) * size_t(L)); });
        }
        const uint8_t hear = blockSwitches.hearAndDifference.load(std::memory_order_relaxed);
        // With the band stage on, the enhancer is not asked for the difference alone, because the
        // stage must subtract the input itself. The listening mode is then made at the end, by not
        // adding the input back.
        const uint8_t m = E->Record().difference && !stage ? hear : 0;
        E->chain_flag = v.highs_threaded[w];
        E->upper_limit = level;
        E->detected_cutoff = v.highs_cutoff[w];
        // Slice 0 on this thread with the worker's first channel work buffer, slice 1 on the
        // worker's job thread with the second.
        ScratchRecord channels{nullptr, set.channelFft[0], nullptr, set.channelFft[1]};
        ChainDeclipJobSlot job(Job(w, 1));
        E->Process(&channels, set.guard, &job, context, x, x, nullptr, m, n, *toggle, 0, 1, nullptr, -1, -1);
        // The exciters' channel swap: each channel takes the other's enhancement (the enhancement
        // alone, exchanged, while it is being heard as a difference).
        if (swap && a) exciter_swap(x, a, int(kMainChannelStride), L, m != 0);
        // This comes after the swap and before the band stage, so the bass side gets the exchanged
        // channels but nothing of what Process8 does to the enhancement.
        if (add && y && a)
            each([&](size_t o) {
                for (int i = 0; i < L; ++i) y[o + size_t(i)] += x[o + size_t(i)] - a[o + size_t(i)];
            });
        if (stage && a) {
            each([&](size_t o) {
                for (int i = 0; i < L; ++i) x[o + size_t(i)] -= a[o + size_t(i)];
            });
            // x holds only the enhancement at this point, so the bands act on what was added and
            // leave the input itself alone.
            bands->Process8(set.fft[0], set.big[0], context, x, true);
            if (!(E->Record().difference && hear))
                each([&](size_t o) {
                    for (int i = 0; i < L; ++i) x[o + size_t(i)] += a[o + size_t(i)];
                });
        }
        if (a) release_ss(pool, a);
    }
    // Stored even when the enhancer's switch is off, so readers get the enhancer of the current
    // placement; it is null if that placement has none.
    v.current_enhancer.store(E, std::memory_order_relaxed);
}

// Runs what is placed at one stage. False means that the wait for the predecessor or the entry
// into the stage failed, and nothing of this stage was processed; true also covers a block with no
// chain or no work buffer.
bool Framework::EnhancerStage(int w, int stage) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    EnhancerSwitches& e = wk.sw.enh;
    if (stage == 20 && c) {
        EnhancerChainValues& hv = c->enhancerValues;
        // Copied into the chain because RunOutputJobs sees only the chain and a worker index, not
        // this worker's switch record.
        hv.highs_step[w] = e.highs_enhancer;
        hv.highs_threaded[w] = wk.sw.job_threads;
        hv.highs_swap[w] = wk.sw.prep.exciter_swap;
        hv.highs_cutoff[w] = wk.hole_filler_level;
        // The placements of this block against those of the block before it.
        const int S = c->StageSlots();
        const int slot = c->WorkerSlot(w);
        const uint32_t key = e.PlacementKey();
        EnhancerChainValues& v = c->enhancerValues;
        // Published before the comparison and the wait, so a following block can compare itself
        // with this one even while this one is still waiting.
        v.placement_key[slot].store(key, std::memory_order_release);
        // The slots form a ring: with four of them, slot 0 looks at (0 + 3) % 4 = 3. The acquire
        // pairs with the release store above.
        const uint32_t before = v.placement_key[(slot + S - 1) % S].load(std::memory_order_acquire);
        if (before != EnhancerChainValues::kNoKey && before != key) {
            Report(wk, ChainCallKind::PlacementWait, nullptr, int32_t(before), float(key));
            if (!c->WaitPredecessor(w, 25)) return false;
        }
    }
    if (!Stage(w, stage)) return false;
    float* block = wk.work[0];
    if (!c || !block) return true;
    const ChainRunSwitches& sw = wk.sw;
    const ChainBlocks& k = c->blocks;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    // The main equalizer's instance of a placement.
    auto equalizer = [&](int instance, int gate) {
        Equalizer* q = k.equalizers[instance];
        if (!q || !e.equalizer || !sw.Passes(gate) || sw.bypass) return;
        // The early returns all lie before this call, so each StoreDifference here is followed by
        // its ApplyDifference.
        StoreDifference(wk, block, e.equalizer_difference);
        Report(wk, ChainCallKind::MainEqualizer, block, instance);
        q->Process(&bare, main, block, channels, &wk.channel_order_toggle);
        ApplyDifference(wk, block);
    };
    auto bass_eq = [&] {
        Multiband3* m = k.bassEqMultiband;
        if (!m) return;
        MultibandSlots js(c, w);
        m->threaded = sw.job_threads;
        Report(wk, ChainCallKind::BassEq, block);
        m->Process(&bare, js.slots, main, block, channels);
        // Process took no toggle, so the channel order is set back to a fixed start for the next
        // step.
        wk.channel_order_toggle = 0;
    };
    switch (stage) {
    case 20:
        if (e.equalizer_place < 2) equalizer(0, 26);
        // The gate is asked once, whatever the placement, and the answer is kept. Stage 23 uses it
        // instead of asking again, so a block can't change its mind about the bass EQ halfway
        // through.
        e.bass_eq_hear = e.bass_eq && sw.Passes(bass_eq_gate(e.bass_eq_hear_place)) ? 1 : 0;
        if (e.bass_eq_hear && e.bass_eq_place == 0 && !sw.bypass) bass_eq();
        // Vidodevez Eded, third placement: the single block.
        if (Vudadororeza* v = k.bassVudadororeza[1];
            v && e.bass_quendel_place == 2 && e.vidodevez_eded && sw.Passes(immersive_bass_gate(2)) && !sw.bypass) {
            StoreDifference(wk, block, v->settings->difference);
            // Written right before Process because the instance is shared by successive blocks,
            // each of which latched its own input gain.
            v->chain_gain = e.input_gain;
            Report(wk, ChainCallKind::VidodevezEded, block, 2);
            v->Process(&bare, main, block, channels, &wk.channel_order_toggle, 3);
            ApplyDifference(wk, block);
        }
        PlacementGroup(wk, 0);
        // Placements 3 and 4 share instances 2 and 3. A block has only one placement, and one with
        // a different placement waits in stage 20, so the pair isn't used from two stages at once.
        // This pair runs after the placement group, while in stage 25 the pair runs first.
        if (e.bass_quendel_place == 3 && e.vidodevez_eded)
            VidodevezEdedPair(wk, k.bassVudadororeza[2], k.bassVudadororeza[3], 3);
        break;
    case 23:
        if (e.equalizer_place == 2) equalizer(1, 40);
        if (e.bass_eq_place == 1 && e.bass_eq && e.bass_eq_hear && !sw.bypass) bass_eq();
        if (e.bass_quendel_place == 4 && e.vidodevez_eded)
            VidodevezEdedPair(wk, k.bassVudadororeza[2], k.bassVudadororeza[3], 4);
        break;
    case 22:
        PlacementGroup(wk, 1);
        if (e.equalizer_place == 3) equalizer(2, 48);
        break;
    case 25:
        if (e.bass_quendel_place == 5 && e.vidodevez_eded)
            VidodevezEdedPair(wk, k.bassVudadororeza[4], k.bassVudadororeza[5], 5);
        PlacementGroup(wk, 2);
        break;
    default:
        break;
    }
    return true;
}

// One instance handles the block and the other the bass side buffer, each in place. Both must
// exist even when there is no side buffer. The Difference bracket covers the block only; the side
// buffer keeps the processed signal.
void Framework::VudadororezaPair(MainWorker& wk, Vudadororeza* a, Vudadororeza* b, uint8_t difference,
                                 ChainCallKind kind, int flag, bool reference) {
    if (!a || !b) return;
    float* block = wk.work[0];
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    StoreDifference(wk, block, difference);
    if (reference) a->chain_gain = wk.sw.enh.input_gain;
    Report(wk, kind, block, flag);
    a->Process(&bare, main, block, channels, &wk.channel_order_toggle, 2);
    if (wk.bass_side) {
        if (reference) b->chain_gain = wk.sw.enh.input_gain;
        Report(wk, kind, wk.bass_side, flag);
        b->Process(&bare, main, wk.bass_side, channels, &wk.channel_order_toggle, 1);
    }
    ApplyDifference(wk, block);
}

void Framework::VidodevezEdedPair(MainWorker& wk, Vudadororeza* a, Vudadororeza* b, int place) {
    const ChainRunSwitches& sw = wk.sw;
    // a is tested here because its settings are read on the next line; b is tested in
    // VudadororezaPair.
    if (!a || !sw.Passes(immersive_bass_gate(place)) || sw.bypass) return;
    VudadororezaPair(wk, a, b, a->settings->difference, ChainCallKind::VidodevezEded, place, true);
}

// The four steps run in this order, each on the output of the one before, so moving one changes
// what the later ones hear. Each compares its own placement with p, so one call may run any mix of
// them or none. The chain and the work buffer must exist, which EnhancerStage checks before it
// calls.
void Framework::PlacementGroup(MainWorker& wk, int p) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    const EnhancerSwitches& e = sw.enh;
    const ChainBlocks& k = c->blocks;
    float* block = wk.work[0];
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    const ScratchRecord arena{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    // 1. Voza Ziri and Sub Bass Boost.
    if (e.voza_place == p && VozaZiriSubBass(wk, p))
        c->enhancerValues.current_voza.store(k.bassInYourFace[p], std::memory_order_relaxed);
    // 2. The highs enhancer of the placement.
    if (e.highs_place == p && sw.Passes(34) && !sw.bypass) {
        // The switch guards only the report. RunOutputJobs is called either way, because it tests
        // the latched switch itself and also records the current enhancer.
        if (e.highs_enhancer) Report(wk, ChainCallKind::HighsEnhancer, block, p);
        c->RunOutputJobs(wk.index, block, channels, wk.bass_side ? 1 : 0, wk.bass_side, wk.output_lowpass,
                         &wk.channel_order_toggle, p);
    }
    // 3. The highs exciter, on the bass side buffer too.
    if (HighsExciter* he = k.highsExciter;
        he && e.highs_exciter && e.exciter_place == p && sw.Passes(highs_exciter_gate(p)) && !sw.bypass) {
        StoreDifference(wk, block, he->settings->difference);
        Report(wk, ChainCallKind::HighsExciter, block, p);
        he->Process(&bare, main, block, channels, &wk.channel_order_toggle);
        // The same exciter instance runs a second time, inside the Difference bracket, but
        // StoreDifference and ApplyDifference are given only the block.
        if (wk.bass_side) {
            Report(wk, ChainCallKind::HighsExciter, wk.bass_side, p);
            he->Process(&bare, main, wk.bass_side, channels, &wk.channel_order_toggle);
        }
        ApplyDifference(wk, block);
    }
    // 4. The bass boost (no position before the multiband compressors).
    BassBoost* bb = k.bassBoost;
    if (p == 0 || !bb || e.bass_boost_place != p || !sw.Passes(bass_boost_gate(e.bass_boost_place)) || sw.bypass)
        return;
    if (e.legacy_bass_boost) {
        float* Q = wk.out_scratch;
        if (!Q) return;
        // The clip base: full scale, or, relative to the old multiband compressor while it runs, the
        // band limits of its three lowest bands.
        float base = 32768.0f;
        if (const AudioSubchainSettings* s = c->settings;
            s && s->bassBoost.clip_relative && Multiband2WideSettings::Load(s->oldMultiband.enabled)) {
            const float* v = s->oldMultiband.max_volume;
            // Limits of 8000, 10000 and 6000 give 8000 + 10000 + 3000 = 21000, and a clip factor
            // of 0.5 then sets the clip level to 10500. Without the relative mode the same factor
            // gives 16384.
            base = v[0] + v[1] + 0.5f * v[2];
        }
        bb->clip_level = base * bb->settings->clip_factor;
        Report(wk, ChainCallKind::BassBoostLegacy, Q, p, bb->clip_level);
        // interleaved_call takes a plain function pointer, so the lambda can't capture; this
        // record carries what it needs through the void pointer and lives until the call returns.
        struct Call {
            BassBoost* block;
            const ScratchRecord* arena;
            ChainContext* context;
        } call{bb, &arena, main};
        interleaved_call(
            block, Q, kMainChannelStride, channels, n,
            [](void* k, float* pairs) {
                auto* a = static_cast<Call*>(k);
                a->block->Process(a->arena, a->context, pairs);
            },
            &call);
        wk.channel_order_toggle = 0;
    } else if (e.bass_boost) {
        // The legacy form wins when both switches are set. The last argument is false, so the
        // block's input gain is not written to these two instances.
        VudadororezaPair(wk, k.bassVudadororeza[6], k.bassVudadororeza[7], bb->settings->difference,
                         ChainCallKind::BassBoost, p, false);
    }
}

// Adds the two widebands to the block first, then runs the Sub Bass Boost on the result. True
// means that the gate was passed, even if no switch was on, and PlacementGroup then records this
// placement's bass enhancer as current.
bool Framework::VozaZiriSubBass(MainWorker& wk, int p) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    const EnhancerSwitches& e = sw.enh;
    const ChainBlocks& k = c->blocks;
    EnhancerChainValues& values = c->enhancerValues;
    float* block = wk.work[0];
    ChainContext* main = &wk.contexts[0];
    // This one test covers both steps: when the Voza Ziri gate is closed, the Sub Bass Boost isn't
    // reached even if its own gate would pass. An FFT order of 9 is the smallest that runs.
    if (!sw.Passes(voza_ziri_gate(p)) || sw.bypass || main->fftOrder <= 8) return false;
    BassInYourFace* biyf = k.bassInYourFace[p];
    const int C = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    const ScratchRecord arena{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    const float voice = wk.voice_level.load(std::memory_order_relaxed);
    float* side = wk.bass_side;
    const bool side_path = side != nullptr;
    const float g_s = wk.bass_side_gain;
    const float f = wk.iir_highpass_frequency;
    // 1. Voza Ziri.
    BassInYourFace_Wideband* stages[2] = {biyf ? biyf->band1.get() : nullptr, biyf ? biyf->band2.get() : nullptr};
    const bool on[2] = {e.wideband1 && stages[0], e.wideband2 && stages[1]};
    if (biyf && (on[0] || on[1])) {
        const BassInYourFaceSettings& bs = *biyf->settings;
        float* O[2] = {nullptr, nullptr};
        for (int b = 0; b < 2; ++b) {
            if (!on[b]) continue;
            O[b] = claim_ss(wk.pool);  // a failed claim reports itself; that wideband adds nothing
            if (!O[b]) continue;
            stages[b]->voice_effect = bs.voice_effect;
            stages[b]->speech_level = voice;
            Report(wk, ChainCallKind::VozaZiri, O[b], b + 1);
            // The output goes to a separate buffer and is mixed in only after both widebands have
            // run, so the second doesn't get the first one's result as its input.
            stages[b]->Process(&bare, main, block, O[b], C, &wk.channel_order_toggle);
        }
        // Testing the buffer as well keeps a wideband whose claim failed out of the Difference
        // choice, where it would otherwise suppress the one that did run.
        const bool d1 = O[0] && bs.band1_settings.diff && sw.hear_active;
        const bool d2 = O[1] && bs.band2_settings.diff && sw.hear_active;
        const VozaAddPlan plan = voza_add_plan(O[0] != nullptr, O[1] != nullptr, f > 0.0f, d1, d2);
        if (plan.sum)
            for (int ch = 0; ch < C; ++ch) {
                float* a = O[0] + size_t(ch) * kMainChannelStride;
                const float* b2 = O[1] + size_t(ch) * kMainChannelStride;
                for (int i = 0; i < n; ++i) a[i] += b2[i];
            }
        // The high-pass of each output that is added.
        if (f > 0.0f) {
            const float cutoff = f * bs.relative_hpf_frequency;
            // The filters are offset by one from the placement: placements 0, 1 and 2 use entries
            // 1, 2 and 3.
            OutputFilter* fir = k.outputFilters[p + 1];
            OutputFilterIIR* iir = k.iirFilters[p + 1];
            for (int b = 0; b < 2; ++b) {
                if (!(b == 0 ? plan.add1 : plan.add2) || !O[b]) continue;
                // The FIR filter needs an FFT order of at least 11, while the IIR filter below has
                // no such limit. When both exist and the order allows it, the output passes
                // through both in turn.
                if (fir && main->fftOrder > 10) {
                    fir->sample_rate = main->sampleRate;
                    fir->Configure(main->fftOrder, 0, 8);
                    fir->settings->lowpass_end = 100000.0f;
                    fir->settings->highpass_freq = cutoff;
                    fir->settings->highpass_on = 1;
                    fir->settings->highpass_precise = e.highpass_precise;
                    Report(wk, ChainCallKind::VozaZiriHighpass, O[b], 1, cutoff);
                    fir->Process(&arena, O[b], C, &wk.channel_order_toggle);
                }
                if (iir) {
                    iir->frequency = cutoff;
                    Report(wk, ChainCallKind::VozaZiriHighpass, O[b], 2, cutoff);
                    iir->Process(main, O[b], C, &wk.channel_order_toggle);
                }
            }
        }
        // The mix, inside the Difference bracket when a wideband listens to its own part.
        const bool diff = d1 || d2;
        if (diff) StoreDifference(wk, block, 1);
        for (int b = 0; b < 2; ++b) {
            if (!(b == 0 ? plan.add1 : plan.add2) || !O[b]) continue;
            Report(wk, ChainCallKind::VozaZiriMix, O[b], b + 1);
            voza_mix(block, side, O[b], kMainChannelStride, C, n, bs.legacy_incoming_copy != 0, side_path, g_s,
                     wk.channel_order_toggle);
        }
        if (diff) {
            // Looked up before ApplyDifference, so the answer describes the bracket as
            // StoreDifference left it.
            const bool snapshot = c->workerSets[wk.index].difference &&
                                  static_cast<Difference*>(c->workerSets[wk.index].difference)->snapshot;
            ApplyDifference(wk, block);
            // The side buffer is overwritten rather than added to: it must carry the same
            // difference signal as the block, scaled by g_s, and not the full bass mixed in
            // before. With g_s = 0.5, a block sample of 200 puts 100 there.
            if (snapshot && side_path)
                for (int ch = 0; ch < C; ++ch)
                    for (int i = 0; i < n; ++i)
                        side[size_t(ch) * kMainChannelStride + i] = g_s * block[size_t(ch) * kMainChannelStride + i];
        }
        // Both buffers go back here, including one that the plan left out of the mix.
        for (float* b : O)
            if (b) release_ss(wk.pool, b);
        // This is the base frequency, before the relative factor is applied; 0 means that no
        // high-pass ran.
        values.voza_frequency.store(f, std::memory_order_relaxed);
    } else {
        values.voza_frequency.store(0.0f, std::memory_order_relaxed);
    }
    // 2. Sub Bass Boost.
    Equalizer* eq = k.bassEqualizers[p];
    Compressor2* comp = k.bassCompressors[p];
    // Leaving here comes before the Difference bracket is opened and before any scratch is
    // claimed, so there is nothing to undo.
    if (!e.sub_bass || !sw.Passes(sub_bass_gate(p)) || !eq || !comp) return true;
    const AudioSubchainSettings* s = c->settings;
    // The settings passes store these while the chain runs.
    StoreDifference(wk, block, s ? relaxed(s->vozaZiri.equalizer.difference) : 0);
    const float r = sub_bass_reduction(s ? relaxed(s->vozaZiri.equalizerReduction) : 1.0f);
    const float strength = s ? relaxed(s->vozaZiri.equalizerStrength) : 1.0f;
    const float scale = eq->settings ? eq->settings->user_floats[0] : 1.0f;
    const float g = sub_bass_gain(biyf ? biyf->settings->voice_effect : 0.0f, voice, strength, scale, r);
    ScratchClaim claim(wk.pool);
    float *X = nullptr, *R = nullptr;
    // Both buffers are needed together. If they can't be had, the block stays as it was, but the
    // Difference bracket is still closed below.
    if (claim.Take(X, R)) {
        for (int ch = 0; ch < C; ++ch)
            std::memcpy(X + size_t(ch) * kMainChannelStride, block + size_t(ch) * kMainChannelStride,
                        sizeof(float) * size_t(n));
        // Taken only once the buffers are there, so a failed claim doesn't use up the reset of a
        // new placement. The equalizer and the compressor get the same answer and so restart on
        // the same block.
        const uint8_t reset = values.TakeSubPlacement(p);
        eq->reset_request = reset;
        comp->reset_request = reset;
        Report(wk, ChainCallKind::SubBassEqualizer, block, reset);
        eq->Process(&bare, main, block, C, &wk.channel_order_toggle);
        float P[2];
        sub_bass_split(block, X, R, kMainChannelStride, C, n, r, P, wk.channel_order_toggle);
        Report(wk, ChainCallKind::SubBassCompressor, block, reset);
        comp->Process(&bare, main, block, C, &wk.channel_order_toggle);
        // Set only on the path where the equalizer and the compressor have really run, not when
        // the step was merely switched on.
        values.sub_ran.store(1, std::memory_order_relaxed);
        sub_bass_join(block, X, R, kMainChannelStride, C, n, g, P, values, wk.channel_order_toggle);
    }
    claim.Release();
    ApplyDifference(wk, block);
    return true;
}
