// Stages 15 to 18 of the main chain run: natural dynamics, the early immersive bass, the phase
// equalizer, the auto EQ, the microphone chain and its mix (stages 15 to 17), then the second
// immersive-bass placement, the low-level boost, the pre-AGC and the AGC group with the bass
// side buffer (stage 18). Every optional block runs with its switch set, its Hear gate passed
// and bypass clear; the microphone mix runs whenever the microphone switch is set.
#include <algorithm>
#include <cstring>

#include "dsp/agc/agc_blocks.h"
#include "dsp/bass/vudadororeza.h"
#include "dsp/clipper/clip.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/loudness/bs412.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/noise/pnr.h"
#include "dsp/phase/phase_equalizer.h"
#include "dsp/reverb/dereverb.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "dsp/kernels/chain_windows.h"
#include "engine/frameworks/framework.h"
#include "engine/chain_blocks/multiband_job_slots.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"

namespace {

// A Difference switch that the settings keep outside its block's record (0 without settings).
template <class F>
uint8_t difference_switch(const ProcessingChain* c, F field) {
    return c && c->settings ? field(c->settings->difference) : 0;
}

// The inputs of the expected gains that the chain holds so far: the AGC's gain meters (with its
// switch) and its alternate stage's (with that switch); the legacy bass boost's strength (with
// its switch and block); the placements of the Voza Ziri, the legacy bass boost, the main
// equalizer and the bass EQ, and the enhancer's legacy copy byte; the post-AGC compressors'
// output level and scale (g2 x g3 of their records, with their switches); the largest gain of
// the main equalizer (with its settings' enable byte) and of the Sub Bass Boost equalizer of
// placement 0 (with its switch), as their records hold it; multiband compressors 1 and 2, the old
// multiband's equalizer and the wideband compressors (with their switches); the final stage's
// BS.412 gain or protection factor.
ExpectedGainInputs expected_gain_inputs(const ProcessingChain& c, const DynamicsSwitches& d) {
    ExpectedGainInputs in;
    const ChainBlocks& k = c.blocks;
    const auto largest_gain = [](const Equalizer* e) {
        return e && e->settings ? e->settings->max_gain.load(std::memory_order_relaxed) : 1.0f;
    };
    // The main equalizer's instance of its placement (0 and 1 share the first).
    if (c.settings && c.settings->equalizer.on) {
        const int place = c.settings->extra.equalizer_before_mb;
        in.equalizer = largest_gain(k.equalizers[place < 2 ? 0 : std::min(place - 1, 3)]);
    }
    // Multiband compressors 1 and 2 (1 may run its bands as Compressors), the old multiband's
    // band equalizer while it is on, the wideband Compressor and Compressor2.
    if (const AudioSubchainSettings* s = c.settings) {
        if (d.multiband1) {
            in.multiband1 = multiband_factor(s->multiband1, s->multiband1.Type12 == 1);
            in.multiband1_bands = s->multiband1.Bands;
        }
        if (d.multiband2) {
            in.multiband2 = multiband_factor(s->multiband2, false);
            in.multiband2_bands = s->multiband2.Bands;
        }
        const Multiband2WideSettings& old = s->oldMultiband;
        if (d.old_multiband && Multiband2WideSettings::Load(old.equalize)) {
            float top = Multiband2WideSettings::Load(old.band_gain[0]);
            for (const float& g : old.band_gain) top = std::max(top, Multiband2WideSettings::Load(g));
            in.old_multiband = top;
        }
    }
    const auto all_gains = [](const BandRecord* r) {
        const CompressorGains g = compressor_gains(r);
        return g.g1 * g.g2 * g.g3;
    };
    if (const Compressor* w = k.wideband; w && d.wideband_compressor)
        in.wideband_compressor = all_gains(w->settings ? w->settings->band : nullptr);
    if (const Compressor2* w = k.wideband2; w && d.wideband_compressor2)
        in.wideband_compressor2 = all_gains(w->settings ? w->settings->band : nullptr);
    // The final stage: the BS.412 limiter's applied gain while it runs, else the protection factor
    // of the bass protection's clip level and deep-bass boost (the settings' filter level and bass
    // boost) with the protection switch (which holds the loudness switch).
    if (d.bs412 && k.bs412)
        in.final_stage = k.bs412->applied_gain.load(std::memory_order_relaxed);
    else if (c.settings && d.protection)
        in.final_stage = protection_factor(c.settings->bassProtection.clip_level, c.settings->bassProtection.deep_bass_boost);
    if (d.sub_bass) in.sub_bass_equalizer = largest_gain(k.bassEqualizers[0]);
    if (const Compressor* post = k.agcCompressor; post && d.post_agc1) {
        const CompressorGains g = compressor_gains(post->settings ? post->settings->band : nullptr);
        in.post_agc1 = g.g2 * g.g3;
    }
    if (const Compressor2* post = k.agcCompressor2; post && d.post_agc2) {
        const CompressorGains g = compressor_gains(post->settings ? post->settings->band : nullptr);
        in.post_agc2 = g.g2 * g.g3;
    }
    if (const AgcMultiband* agc = k.agcMultiband; agc && d.agc)
        in.agc = 1.125f * std::max(agc->meter_gain[0], agc->meter_gain[1]);
    // The alternate stage's added bass (meters 0, 1) and highs (meters 4, 5).
    if (const AgcMultiband* agc = k.agcMultiband; agc && agc->settings && d.agc_alternate)
        in.alternate = alternate_factor(agc->settings->separate_bass, &agc->new_style_meter[0],
                                        agc->settings->separate_highs, &agc->new_style_meter[4]);
    if (const AudioSubchainSettings* s = c.settings) {
        in.voza_place = s->singleChoice.Placement(SingleChoiceFlags::kBiyfBeforeMb);
        in.bass_boost_place = s->singleChoice.Placement(SingleChoiceFlags::kBassBoostBeforeMb);
        in.equalizer_place = s->extra.equalizer_before_mb;
        in.bass_eq_place = s->bassEq.after_mb1;
        in.legacy_incoming_copy = s->vozaZiri.legacy_incoming_copy;
        if (k.bassBoost && d.legacy_bass_boost) in.legacy_bass_boost = legacy_bass_boost_factor(s->bassBoost.strength);
    }
    return in;
}

// The run values a compressor of stage 18 takes before its call: the heavy-processing limit and
// the start-up flag.
void hand_run_values(Compressor2* k, const ChainRunSwitches& sw) {
    k->chainMode = sw.heavy_processing_limit;
    k->gateDisable2 = sw.dyn.startup;
}

}  // namespace

bool Framework::DynamicsStages(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    const DynamicsSwitches& d = sw.dyn;
    float* block = wk.work[0];
    const bool ready = c && block;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    // Stage 15: the overlap factor, the side-chain frequencies and the natural dynamics.
    if (!Stage(w, 15)) return false;
    wk.side_chain = side_chain_frequencies(main->frameSize, main->hop, d);
    Multiband3* natural = ready ? c->blocks.naturalDynamics : nullptr;
    if (natural && d.natural_dynamics && sw.Passes(14) && !sw.bypass) {
        // Its Difference switch, byte 1 of its settings.
        StoreDifference(wk, block, natural->settings ? natural->settings->Diff : 0);
        MultibandSlots js(c, w);
        natural->threaded = sw.job_threads;
        Report(wk, ChainCallKind::NaturalDynamics, block, 0, wk.side_chain.A);
        natural->Process(&bare, js.slots, main, block, channels);
        wk.channel_order_toggle = 0;
        ApplyDifference(wk, block);
    }
    // Channel 0 after the natural dynamics into its history ring, cross-faded over the overlap.
    if (OldSamples* ring = ready ? c->postDynamicsHistory : nullptr) {
        const ChainWindows* cw = main->chainWindows;
        const int n = main->frameSize;
        if (cw && cw->inverse && n > 0 && n <= cw->capacity && n <= kMainChannelStride)
            ring->WriteBlock(block, n, main->overlap, cw->inverse, wk.run_slot);
        else
            ring->MarkBlock(wk.run_slot);
    }
    // Stage 16: the early immersive bass, the phase equalizer and the auto EQ.
    if (!Stage(w, 16)) return false;
    Vudadororeza* early = ready ? c->blocks.bassVudadororeza[0] : nullptr;
    if (early && c->blocks.bassVudadororeza[1] && d.immersive_bass && d.bass_place == 0 &&
        sw.Passes(immersive_bass_gate(d.bass_place)) && !sw.bypass) {
        StoreDifference(wk, block, early->settings->difference);
        early->chain_gain = d.input_gain;
        Report(wk, ChainCallKind::ImmersiveBass, block, 3, wk.side_chain.g);
        early->Process(&bare, main, block, channels, &wk.channel_order_toggle, 3);
        ApplyDifference(wk, block);
    }
    PhaseEqualizer* peq = ready ? c->blocks.phaseEqualizer : nullptr;
    if (peq && d.phase_equalizer && sw.Passes(18) && !sw.bypass) {
        Report(wk, ChainCallKind::PhaseEqualizer, block);
        peq->Process(&bare, main, block, channels, &wk.channel_order_toggle);
    }
    Multiband3* autoEq = ready ? c->blocks.autoEq : nullptr;
    if (autoEq && d.auto_eq && sw.Passes(19) && !sw.bypass) {
        MultibandSlots js(c, w);
        autoEq->threaded = sw.job_threads;
        Report(wk, ChainCallKind::AutoEq, block, 0, wk.side_chain.A);
        autoEq->Process(&bare, js.slots, main, block, channels);
        wk.channel_order_toggle = 0;
    }
    // Stage 17: the microphone chain. Its wait, like stage 18's, is kept whatever the
    // microphone switch says (a block whose switch differs from its neighbour's must still
    // find the stage-18 blocks free).
    if (!Stage(w, 17)) return false;
    if (ready && d.microphone && wk.work[1]) MicrophoneChain(wk);
    return true;
}

void Framework::MicrophoneChain(MainWorker& wk) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    const DynamicsSwitches& d = sw.dyn;
    float* block = wk.work[0];
    float* mic = wk.work[1];
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    const ChainBlocks& k = c->blocks;
    // The microphone's noise-print reduction, limited against its own input by the spare clip.
    if (k.micPnr && d.mic_pnr && !sw.bypass) {
        float* copy = claim_ss(wk.pool);  // a failed claim reports itself; the limit is then left out
        if (copy) {
            for (int j = 0; j < channels; ++j) {
                const int ch = wk.channel_order_toggle ? channels - 1 - j : j;
                std::memcpy(copy + size_t(ch) * kMainChannelStride, mic + size_t(ch) * kMainChannelStride,
                            sizeof(float) * size_t(n));
            }
            wk.channel_order_toggle ^= 1;
            Report(wk, ChainCallKind::CopyOut, copy);
        }
        StoreDifference(wk, mic, d.mic_pnr_difference);
        Report(wk, ChainCallKind::MicPnr, mic);
        k.micPnr->Process(wk.fft_work, main, wk.side, mic, channels, wk.channel_order_toggle, false);
        if (copy && k.micClip) {
            Report(wk, ChainCallKind::ClipSimple, copy, 1);
            k.micClip->ProcessSimple(nullptr, wk.fft_work, &c->Job(wk.index, 1), main, wk.side, mic, 1.0f, 1.0f, 1.0f,
                                     copy, 1, channels, 0);
        }
        if (copy) release_ss(wk.pool, copy);
        ApplyDifference(wk, mic);
    }
    if (k.micDeReverb && d.mic_dereverb && !sw.bypass) {
        Report(wk, ChainCallKind::MicDeReverb, mic);
        k.micDeReverb->Process(wk.fft_work, main, wk.side, mic, channels, wk.channel_order_toggle, k.micClip);
    }
    // The noise gate subtracts what it removes unless its Difference switch asks for the removed
    // part.
    if (k.micGate && d.mic_gate && !sw.bypass) {
        Report(wk, ChainCallKind::MicGate, mic, d.mic_gate_difference ? 0 : 1);
        k.micGate->Process8(wk.fft_work, c->workerSets[wk.index].big[0], main, mic, !d.mic_gate_difference);
        wk.channel_order_toggle = 0;
    }
    // Compressor A: bypass leaves out the rest of the microphone's blocks.
    const bool compressA = k.micCompressor && d.mic_compressor;
    if (!(compressA && sw.bypass)) {
        if (compressA) {
            Report(wk, ChainCallKind::MicCompressor, mic);
            k.micCompressor->Process(&bare, main, mic, channels, &wk.channel_order_toggle);
        }
        if (k.micMultiband && d.mic_multiband && !sw.bypass) {
            MultibandSlots js(c, wk.index);
            k.micMultiband->threaded = sw.job_threads;
            Report(wk, ChainCallKind::MicMultiband, mic);
            k.micMultiband->Process(&bare, js.slots, main, mic, channels);
            wk.channel_order_toggle = 0;
        }
        if (k.micCompressor2 && d.mic_compressor2 && !sw.bypass) {
            StoreDifference(wk, mic, 0);
            Report(wk, ChainCallKind::MicCompressor2, mic);
            k.micCompressor2->Process(&bare, main, mic, channels, &wk.channel_order_toggle);
            ApplyDifference(wk, mic);
        }
    }
    // The mix, whatever the blocks above did.
    if (c->settings) {
        MicMixerSettings& m = c->settings->micMixer;
        Report(wk, ChainCallKind::MicMix, block, m.mode);
        mic_mix(m, mic, block, kMainChannelStride, channels, n, wk.channel_order_toggle);
    }
}

void Framework::ReleaseBassSide(MainWorker& wk) {
    if (wk.bass_side && wk.pool) release_ss(wk.pool, wk.bass_side);
    wk.bass_side = nullptr;
    wk.bass_side_gain = 1.0f;
}

// Stage 18. The block's interleaved scratch of stage 12 is the AGC's pair buffer I; the AGC's
// result buffer W takes its place when the AGC ran, the alternate stage's buffer when that ran.
// Every buffer claimed here is given back here, except S, which stays with the block.
bool Framework::AgcStage(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    const DynamicsSwitches& d = sw.dyn;
    float* block = wk.work[0];
    const bool ready = c && block;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    const ScratchRecord arena{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    if (!Stage(w, 18)) return false;
    if (!ready) return true;
    const ChainBlocks& k = c->blocks;
    // 1. The second immersive-bass placement.
    Vudadororeza* second = k.bassVudadororeza[1];
    if (second && d.immersive_bass && d.bass_place == 1 && sw.Passes(immersive_bass_gate(d.bass_place)) &&
        !sw.bypass) {
        StoreDifference(wk, block, second->settings->difference);
        second->chain_gain = d.input_gain;
        Report(wk, ChainCallKind::ImmersiveBass, block, 3, wk.side_chain.g);
        second->Process(&bare, main, block, channels, &wk.channel_order_toggle, 3);
        ApplyDifference(wk, block);
    }
    // 2. The low-level boost: the first compressor on the block, the second for its gain curves
    // alone (on a copy whose changes are dropped), then the combined gain, never below 1.
    Compressor2* L1 = k.naturalCompressors[0];
    Compressor2* L2 = k.naturalCompressors[1];
    if (L1 && L2 && d.low_level_boost && sw.Passes(21) && !sw.bypass) {
        StoreDifference(wk, block, c->settings && compressor_fields::difference(c->settings->llbBand) ? 1 : 0);
        Report(wk, ChainCallKind::LowLevelBoost, block, 0);
        hand_run_values(L1, sw);
        hand_run_values(L2, sw);
        L1->Process(&bare, main, block, channels, &wk.channel_order_toggle);
        if (float* copy = claim_ss(wk.pool)) {
            for (int ch = 0; ch < channels; ++ch)
                std::memcpy(copy + size_t(ch) * kMainChannelStride, block + size_t(ch) * kMainChannelStride,
                            sizeof(float) * size_t(n));
            Report(wk, ChainCallKind::LowLevelBoost, copy, 1);
            L2->Process(&bare, main, copy, channels, &wk.channel_order_toggle);
            release_ss(wk.pool, copy);
            // The boost factor is the first compressor's "Boost audio max gain": a quiet signal,
            // which the compressors leave at unity, is raised by all of it.
            low_level_boost(block, L1->bandGainRow[0], L2->bandGainRow[0], Compressor2::kRow, channels, n,
                            L1->settingsCopy.threshold_max_boost, wk.channel_order_toggle);
        }
        ApplyDifference(wk, block);
    }
    // 3. The pre-AGC. Its main compressor is band 1's of the pre-AGC multiband; its settings go
    // to the linked companion, which runs first, and with two bands or more to the other bands
    // and the multiband's own copies. One band: the main compressor runs alone.
    Multiband3* pre = k.preAgc;
    MultibandSection* preSettings = pre ? pre->settings : nullptr;
    Compressor2* preMain = pre ? pre->compressor2Bands[1] : nullptr;
    if (preSettings && preMain && preMain->settings && d.pre_agc && sw.Passes(23) && !sw.bypass) {
        const float voice = wk.voice_level.load(std::memory_order_relaxed);
        pre->speechAmount = voice;
        StoreDifference(wk, block, difference_switch(c, [](const auto& h) { return h.dualbandPre; }));
        Compressor2* companion = k.preAgcCompressor;
        // Linked by its own switch, the settings object's copy of the pre-AGC's enable byte.
        if (companion && companion->settings && c->settings && c->settings->extra.DualbandEnabled_PRE) {
            pre_agc_link_copy(*companion->settings, *preMain->settings);
            hand_run_values(companion, sw);
            Report(wk, ChainCallKind::PreAgcCompanion, block);
            companion->Process(&bare, main, block, channels, &wk.channel_order_toggle);
        }
        const int bands = preSettings->Bands;
        if (bands == 1) {
            Report(wk, ChainCallKind::PreAgcSingle, block, 0, voice);
            hand_run_values(preMain, sw);
            preMain->Process(&bare, main, block, channels, &wk.channel_order_toggle);
        } else {
            if (bands >= 2) {
                pre_agc_section_copy(*preSettings, *preMain->settings);
                for (int b = 0; b < std::min(bands, int(MultibandSection::kBands)); ++b)
                    if (b != 1 && preSettings->compressors[b])
                        pre_agc_band_copy(*preSettings->compressors[b], *preMain->settings);
            }
            MultibandSlots js(c, w);
            pre->threaded = sw.job_threads;
            // The multiband's run values (it hands the limit and the flag on to its bands).
            pre->chainBandValue = wk.side_chain.B;
            pre->chainModeValue = sw.heavy_processing_limit;
            pre->gateDisabled = d.startup;
            Report(wk, ChainCallKind::PreAgc, block, 0, wk.side_chain.B);
            pre->Process(&bare, js.slots, main, block, channels);
            wk.channel_order_toggle = 0;
        }
        const CompressorGains g = compressor_gains(preMain->settings->band);
        ApplyDifference(wk, block, g.g2 * g.g3);
    }
    bool claimed = false;  // the AGC's or the bass side path's buffers were claimed
    // 4. The pairs: a mono block is seen as the same channel twice.
    // Without stage 12's buffer the pair steps (4 to 9) are left out.
    if (float* I = wk.out_scratch) {
        agc_pairs_from_block(block, kMainChannelStride, channels, n, I);
        // 5. The AGC into W; I keeps its input.
        AgcMultiband* agc = k.agcMultiband;
        float* W = nullptr;
        float* big = c->workerSets[w].big[0];
        if (agc && d.agc && sw.Passes(24) && !sw.bypass) W = claim_ss(wk.pool);  // a failed claim reports itself
        if (W) {
            const AgcMultibandSettings& as = *agc->settings;
            agc->preamp_factor = d.input_gain;
            agc->bs412_active = d.bs412;
            // The drive: the AGC's input level (its core record's).
            if (const float drive = agc->Core().drive; drive != 1.0f)
                for (int i = 0; i < 2 * n; ++i) I[i] *= drive;
            if (d.agc_alternate) {
                if (float* fresh = claim_ss(wk.pool)) {
                    Report(wk, ChainCallKind::AgcAlternate, fresh);
                    agc->ProcessNewStyle(&arena, main, wk.side, I, I, fresh);
                    wk.channel_order_toggle = 0;
                    release_ss(wk.pool, I);
                    I = wk.out_scratch = fresh;
                }
            }
            if (as.mid_side)
                for (int i = 0; i < n; ++i) {
                    const float l = I[2 * i], r = I[2 * i + 1];
                    I[2 * i] = (l + r) * 0.5f;
                    I[2 * i + 1] = (l - r) * 0.5f;
                }
            Report(wk, ChainCallKind::Agc, W);
            agc->Process(&arena, big, main, wk.side, I, I, W, nullptr);
            wk.channel_order_toggle = 0;
            if (as.mid_side)
                for (int i = 0; i < n; ++i) {
                    const float m = I[2 * i], s = I[2 * i + 1];
                    I[2 * i] = m + s;
                    I[2 * i + 1] = m - s;
                    const float wm = W[2 * i], ws = W[2 * i + 1] * as.stereo_width;
                    W[2 * i] = wm + ws;
                    W[2 * i + 1] = wm - ws;
                }
        }
        // 6. The bass side buffer S from the AGC's input, and its gain.
        if (wk.plan.bassSidePath) {
            claimed = true;
            const ExpectedGains g = expected_gains(expected_gain_inputs(*c, d));
            float* S = claim_ss(wk.pool);
            if (S) {
                for (int i = 0; i < n; ++i) S[i] = I[2 * i] * g.T;
                if (channels > 1)
                    for (int i = 0; i < n; ++i) S[kMainChannelStride + i] = I[2 * i + 1] * g.T;
            }
            wk.bass_side = S;
            wk.bass_side_gain = g.g_s;
            Report(wk, ChainCallKind::BassSide, S, S ? 1 : 0, g.T);
            Report(wk, ChainCallKind::BassSideGain, S, 0, g.g_s);
        }
        // 7. The AGC's result takes the place of its input.
        if (W) {
            release_ss(wk.pool, I);
            I = wk.out_scratch = W;
        }
        // 8. The bass AGC on the pairs.
        if (k.agcBass && d.bass_agc && sw.Passes(24) && !sw.bypass) {
            // The AGC's band-1 target, channel separation, ratio and ratio type.
            if (agc && agc->settings) {
                const AgcCoreSettings& core = agc->Core();
                k.agcBass->target_scale = core.target_level;
                k.agcBass->channel_separation = agc->settings->channel_separation;
                k.agcBass->ratio = core.ratio;
                k.agcBass->ratio_type = agc->settings->ratio_type;
            }
            Report(wk, ChainCallKind::BassAgc, I);
            k.agcBass->Process(&arena, big, main, wk.side, I);
        }
        // 9. Back into the block (a mono block takes the mean of the pair).
        agc_pairs_to_block(I, block, kMainChannelStride, channels, n);
        claimed = claimed || W;
    }
    // 10, 11. The post-AGC compressors; each adds back its Difference by its output level and
    // scale (g2 x g3 of its record). Their thresholds are relative to the AGC's target level L
    // (band 1's, in sample units): without it a threshold of 1.5 would sit 87 dB under full
    // scale and the compressor would take the programme down by tens of dB.
    const float agcLevel = k.agcMultiband ? k.agcMultiband->Core().target_level : 32768.0f;
    if (Compressor* post = k.agcCompressor; post && d.post_agc1 && sw.Passes(25) && !sw.bypass) {
        StoreDifference(wk, block, difference_switch(c, [](const auto& h) { return h.singleband1; }));
        post->thresholdScale = agcLevel;
        Report(wk, ChainCallKind::PostAgc1, block);
        post->Process(&arena, main, block, channels, &wk.channel_order_toggle);
        const CompressorGains g = compressor_gains(post->settings ? post->settings->band : nullptr);
        ApplyDifference(wk, block, g.g2 * g.g3);
    }
    if (Compressor2* post = k.agcCompressor2; post && d.post_agc2 && sw.Passes(25) && !sw.bypass) {
        StoreDifference(wk, block, difference_switch(c, [](const auto& h) { return h.singleband1; }));
        Report(wk, ChainCallKind::PostAgc2, block);
        hand_run_values(post, sw);
        post->Process(&bare, main, block, channels, &wk.channel_order_toggle);
        const CompressorGains g = compressor_gains(post->settings ? post->settings->band : nullptr);
        ApplyDifference(wk, block, g.g2 * g.g3);
    }
    // The buffers this stage claimed are all back (S excepted): the count after the AGC group.
    if (claimed && chainCallProbe && wk.pool) {
        int held = 0;
        for (uint8_t u : wk.pool->in_use) held += u ? 1 : 0;
        Report(wk, ChainCallKind::PoolInUse, nullptr, 0, float(held));
    }
    return true;
}
