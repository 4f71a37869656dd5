// Stages 26 to 29 of the main chain run: the bass exciter (after stage 26 is posted), the
// band-pass filters (27), the bass clipper at its two places, the wideband compressor, the
// equalizer's last placement, the BS.412 step, the protection, the cleanup clip, the deferred
// band-pass and the late phase rotator (28), then the emphasis set-up, the final pre-emphasis,
// the de-esser, the final clipper, the path split and the power step (29), and the hand-over of
// stage 30. Every optional block runs with its switch set, its Hear gate passed and bypass clear
// (the BS.412 steps know neither Hear nor bypass).
#include "engine/main_chain/stage_output_prep.h"

#include <algorithm>
#include <cstring>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/clip.h"
#include "dsp/clipper/final_clipper.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/filters/output_filter.h"
#include "dsp/loudness/bass_protection.h"
#include "dsp/loudness/bs412.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "dsp/phase/phase_rotation.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/clip_jobs.h"
#include "engine/chain_blocks/declip_jobs.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/frameworks/framework.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"

void store_wideband_switches(OutputPrepBlockSwitches& o, const AudioSubchainSettings* s) {
    constexpr auto r = std::memory_order_relaxed;
    const BandRecord* record = s ? s->singleband2.band : nullptr;
    const bool on = record && compressor_fields::on(*record);
    const bool type1 = s && s->singleband2.kind == 1;
    o.wideband.store(s && s->oldSingleband.on && !on, r);
    o.compressor.store(on && type1, r);
    o.compressor2.store(on && !type1, r);
    o.singlebandDifference.store(s && s->oldSingleband.diff, r);
    o.compressorDifference.store(record && compressor_fields::difference(*record), r);
}

void take_output_prep_switches(OutputPrepSwitches& k, const ChainBlockSwitches& b, const AudioSubchainSettings* s) {
    constexpr auto r = std::memory_order_relaxed;
    const OutputPrepBlockSwitches& o = b.outputPrep;
    k = OutputPrepSwitches{};
    if (s) {
        k.bass_exciter = s->bassExciter.on;
        k.exciter_swap = s->extra.exciter_swap_channels;
        k.bass_exciter_difference = s->difference.bassExciter;
        k.highpass_frequency = s->filters.highpassFrequency;
        k.agc_target = s->finalAgc.target_level;
        k.agc_rise = s->finalAgc.rise_speed;
        k.agc_fall = s->finalAgc.fall_speed;
        k.agc_peaks = s->finalAgc.peak_allowance;
        k.equalizer_place = s->extra.equalizer_before_mb;
        k.singleband_max_volume = s->oldSingleband.maxVolume;
        k.equalizer = s->equalizer.on;
        k.equalizer_difference = s->equalizer.difference;
    }
    k.lowpass_filter = b.lowpassFilter.load(r);
    k.precise = b.highpassPrecise.load(r);
    k.bandpass_a = o.bandpassA.load(r);
    k.bandpass_b = o.bandpassB.load(r);
    k.phase_linear = o.phaseLinear.load(r);
    k.post_filter_artifacts = o.postFilterArtifacts.load(r);
    k.bass_clipper = o.bassClipper.load(r);
    k.wideband = o.wideband.load(r);
    k.agc_style = b.singlebandAgcStyle.load(r) != 0 ? 1 : 0;
    k.compressor = o.compressor.load(r);
    k.compressor2 = o.compressor2.load(r);
    k.singleband_difference = o.singlebandDifference.load(r);
    k.compressor_difference = o.compressorDifference.load(r);
    k.bs412 = o.bs412.load(r);
    k.bs412_option = o.bs412Option.load(r);
    k.protection = o.protection.load(r);
    k.protection_value = o.protectionValue.load(r);
    k.override_a = o.emphasisOverrideA.load(r);
    k.override_b = o.emphasisOverrideB.load(r);
    k.custom = o.emphasisCustom.load(r);
    k.time_constant = o.emphasisTime.load(r);
    k.nonlinear_deemphasis = b.fmNonLinearDeemphasis.load(r);
    for (int i = 0; i < 2; ++i) {
        k.route_custom[i] = o.routeEmphasisCustom[i].load(r);
        k.route_time[i] = o.routeEmphasisTime[i].load(r);
    }
    k.second_path_emphasis = o.secondPathEmphasis.load(r);
    k.final_preemphasis = o.finalPreemphasis.load(r);
    k.smart_deesser = o.smartDeesser.load(r);
    k.loudness = b.loudness.load(r);
    k.deesser_level = o.deesserLevel.load(r);
}

bool smart_deesser_selected(bool fm, bool fmPreemphasis, bool secondary, bool amPreemphasis) {
    return (fm && fmPreemphasis) || (secondary && amPreemphasis);
}

void exciter_swap(float* block, const float* O, int stride, int n, bool difference) {
    float* L = block;
    float* R = block + stride;
    const float* oL = O;
    const float* oR = O + stride;
    for (int i = 0; i < n; ++i) {
        const float l = L[i], r = R[i];
        if (difference) {
            L[i] = r;
            R[i] = l;
        } else {
            L[i] = oL[i] + (r - oR[i]);
            R[i] = oR[i] + (l - oL[i]);
        }
    }
}

void exciter_side_feed(float* S, const float* block, const float* O, int stride, int C, int n, uint8_t& toggle) {
    for (int k = 0; k < C; ++k) {
        const int ch = toggle ? C - 1 - k : k;
        const size_t at = size_t(ch) * size_t(stride);
        for (int i = 0; i < n; ++i) S[at + size_t(i)] += block[at + size_t(i)] - O[at + size_t(i)];
    }
    toggle ^= 1;
}

BandpassRecord bandpass_record_1(const OutputPrepSwitches& sw, const BandpassInputs& in) {
    BandpassRecord r;
    r.lowpass = in.difference && !in.lowpass_only ? 100000.0f : in.F;
    r.highpass = sw.highpass_frequency;
    r.highpass_on = sw.lowpass_filter && in.highpass_gate && (!in.difference || in.highpass_difference) ? 1 : 0;
    r.precise = sw.precise;
    return r;
}

BandpassRecord bandpass_record_2(const OutputPrepSwitches& sw, const BandpassInputs& in) {
    BandpassRecord r = bandpass_record_1(sw, in);
    r.lowpass = in.F + 500.0f;
    r.highpass_on = 1;
    r.non_phase_linear = sw.phase_linear ? 0 : 1;
    r.post_filter = sw.post_filter_artifacts;
    return r;
}

EmphasisSetup emphasis_setup(const OutputPrepSwitches& sw) {
    EmphasisSetup e;
    const auto flat_custom_time = [](EmphasisWrite& w, uint8_t flat, uint8_t custom, bool time, float t) {
        w.set_flat = w.set_custom = 1;
        w.flat = flat;
        w.custom = custom;
        w.set_time = time ? 1 : 0;
        w.time = time ? t : 0.0f;
    };
    if (!sw.override_a && !sw.override_b) {
        for (EmphasisWrite* w : {&e.final_[0], &e.phase[0], &e.output[0], &e.output[1]})
            flat_custom_time(*w, 0, sw.custom, true, sw.time_constant);
        flat_custom_time(e.output[2], 0, sw.custom, false, 0.0f);
    } else {
        for (EmphasisWrite* w : {&e.final_[0], &e.final_[2], &e.phase[0], &e.output[0], &e.output[1], &e.output[2]})
            flat_custom_time(*w, sw.override_b, 0, false, 0.0f);
        e.phase[0].mode_from_final = e.output[0].mode_from_final = 1;
        for (EmphasisWrite* w : {&e.final_[1], &e.phase[1]}) {
            w->set_custom = w->set_time = 1;
            w->custom = sw.second_path_emphasis;
            w->time = sw.time_constant;
        }
    }
    for (int i = 0; i < 2; ++i) flat_custom_time(e.route[i], 0, sw.route_custom[i], true, sw.route_time[i]);
    for (EmphasisWrite& w : e.phase) {
        w.set_phase = 1;
        w.phase = sw.override_a ? sw.nonlinear_deemphasis : 0;
    }
    return e;
}

namespace {

template <class E>
void write_emphasis(const EmphasisWrite& w, E* e, int32_t finalMode) {
    if (!e) return;
    if (w.set_flat) e->tables_mode = w.flat;
    if (w.set_custom) e->custom_time = w.custom;
    if (w.set_time) e->time_us = w.time;
    if (w.mode_from_final) e->mode = finalMode;
    if (w.set_phase) e->analog_phase = w.phase;
}

}  // namespace

void apply_emphasis_setup(const EmphasisSetup& s, const WorkerEmphasis& e) {
    // The mode that phase emphasis 1 and output emphasis 1 take is final emphasis 1's.
    const int32_t mode = e.final_[0] ? e.final_[0]->mode : 0;
    for (int i = 0; i < 3; ++i) write_emphasis(s.final_[i], e.final_[i], mode);
    for (int i = 0; i < 2; ++i) write_emphasis(s.phase[i], e.phase[i], mode);
    for (int i = 0; i < 3; ++i) write_emphasis(s.output[i], e.output[i], mode);
    for (int i = 0; i < 2; ++i) write_emphasis(s.route[i], e.route[i], mode);
}

namespace {

WorkerEmphasis worker_emphasis(const WorkerBlockSet& s) {
    WorkerEmphasis e;
    for (int i = 0; i < 3; ++i) e.final_[i] = s.finalEmphasis[i], e.output[i] = s.outputEmphasis[i];
    for (int i = 0; i < 2; ++i) e.phase[i] = s.phaseEmphasis[i], e.route[i] = s.routeEmphasis[i];
    return e;
}

// The Hear gate of the bass clipper by its location.
int bass_clipper_gate(int32_t location) { return location == 0 ? 62 : location == 1 ? 58 : 57; }

}  // namespace

// Stages 26 to 29 with the hand-over of stage 30; false: a stage wait was ended by the stop.
bool Framework::ClosingStages(int w) {
    MainWorker& wk = main_[w];
    if (ProcessingChain* c = chain.load(std::memory_order_acquire)) c->PostStage(w, 26);
    wk.run_stage = 26;
    return ExciterStage(wk) && BandpassStage(w) && WidebandStage(w) && FinalStage(w);
}

// Stage 26: the worker's own bass exciter, after stage 26 is posted. The worker sets' exciters
// carry one state on from block to block (the chain's bassExciterCarry): an exciter that runs
// first waits until the block before has entered stage 27, when its exciter is done with that
// state. With the channel swap or the bass side path the block before the exciter is kept in a
// scratch copy O. False: the wait was ended by the stop.
bool Framework::ExciterStage(MainWorker& wk) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    if (!c || !block) return true;
    const ChainRunSwitches& sw = wk.sw;
    const OutputPrepSwitches& p = sw.prep;
    ChainContext* main = &wk.contexts[0];
    HighInYourFace* ex = c->workerSets[wk.index].bassExciter;
    if (!ex || !p.bass_exciter || !sw.Passes(55) || main->fftOrder <= 9 || sw.bypass) return true;
    if (!c->WaitPredecessor(wk.index, 26)) return false;
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const uint8_t difference = p.bass_exciter_difference && sw.hear_active ? 1 : 0;
    float* side = wk.plan.bassSidePath ? wk.bass_side : nullptr;
    float* O = nullptr;
    if (side || p.exciter_swap) {
        O = claim_ss(wk.pool);  // a failed claim reports itself; the swap and the side feed are left out
        if (O) CopyOut(wk, O);
    }
    ex->chain_flag = sw.job_threads;
    ex->upper_limit = wk.output_lowpass;
    ex->detected_cutoff = wk.hole_filler_level;
    ex->speech_level = wk.voice_level.load(std::memory_order_relaxed);
    ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    ChainDeclipJobSlot slot(c->Job(wk.index, 1));
    Report(wk, ChainCallKind::BassExciter, block, difference, wk.hole_filler_level);
    ex->Process(&bare, wk.side, &slot, main, block, block, nullptr, difference, channels,
                wk.channel_order_toggle, 0, 1, nullptr, -1, -1);
    if (O && p.exciter_swap && channels == 2) {
        Report(wk, ChainCallKind::ExciterSwap, block, difference);
        exciter_swap(block, O, kMainChannelStride, n, difference != 0);
    }
    if (O && side) {
        Report(wk, ChainCallKind::ExciterSide, side);
        exciter_side_feed(side, block, O, kMainChannelStride, channels, n, wk.channel_order_toggle);
    }
    if (O) release_ss(wk.pool, O);
    return true;
}

// One band-pass filter on the block (and on the bass side buffer with its own toggle, the
// high-pass off there).
void Framework::RunBandpass(MainWorker& wk, OutputFilter* f, const BandpassRecord& r, int index, bool side) {
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const ScratchRecord arena{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    f->sample_rate = main->sampleRate;
    f->Configure(main->fftOrder, 0, 8);
    OutputFilterSettings* s = f->settings;
    if (s) {
        s->lowpass_end = r.lowpass;
        s->highpass_freq = r.highpass;
        s->highpass_on = r.highpass_on;
        s->highpass_precise = r.precise;
    }
    Report(wk, ChainCallKind::Bandpass, wk.work[0], index * 10 + r.highpass_on, r.lowpass);
    f->Process(&arena, wk.work[0], channels, &wk.channel_order_toggle);
    if (side && wk.plan.bassSidePath && wk.bass_side) {
        if (s) s->highpass_on = 0;
        uint8_t toggle = 0;
        Report(wk, ChainCallKind::Bandpass, wk.bass_side, index * 10, r.lowpass);
        f->Process(&arena, wk.bass_side, channels, &toggle);
    }
}

// Stage 27: band-pass filter 1, and filter 2 unless the band-pass waits for the cleanup of
// stage 28 (filter 3 there).
bool Framework::BandpassStage(int w) {
    MainWorker& wk = main_[w];
    if (!Stage(w, 27)) return false;
    wk.bandpass_pending = 0;
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    if (!c || !block) return true;
    const ChainRunSwitches& sw = wk.sw;
    const OutputPrepSwitches& p = sw.prep;
    const OutputPlan& plan = wk.plan;
    const bool A = plan.low && plan.lowpassActive;
    const bool gate = sw.Passes(56) && !sw.bypass;
    OutputFilter* f1 = c->blocks.outputFilters[1];
    BandpassInputs in;
    in.F = wk.output_lowpass;
    in.difference = plan.anyDifference;
    in.lowpass_only = plan.lowDifference;
    in.highpass_difference = plan.highpassDifference;
    in.highpass_gate = f1 && f1->settings && f1->settings->highpass_gate;
    if (A && gate && f1) {
        StoreDifference(wk, block, in.difference ? 1 : 0);
        RunBandpass(wk, f1, bandpass_record_1(p, in), 1, !in.difference);
        ApplyDifference(wk, block);
    }
    if (A && p.bandpass_a && p.bandpass_b && gate) {
        OutputFilter* f2 = c->blocks.outputFilters[2];
        if (p.wideband && !p.protection) {
            if (f2) RunBandpass(wk, f2, bandpass_record_2(p, in), 2, true);
        } else {
            wk.bandpass_pending = 1;
        }
    }
    return true;
}

// The bass clipper at place 1 (before the wideband compressor) or 0 (at the end of stage 28).
void Framework::BassClipperAt(MainWorker& wk, int32_t place) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    BassClipper* bc = c->blocks.bassClipper;
    if (!bc || !bc->settings || !sw.prep.bass_clipper) return;
    const int32_t location = c->settings ? c->settings->singleChoice.Placement(SingleChoiceFlags::kBassClipperLocation) : 0;
    ChainContext* main = &wk.contexts[0];
    if (location != place || !sw.Passes(bass_clipper_gate(location)) || main->fftOrder <= 7 || sw.bypass) return;
    float* block = wk.work[0];
    ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    StoreDifference(wk, block, bc->settings->difference);
    Report(wk, ChainCallKind::BassClipper, block, place);
    bc->Process(&bare, &c->Job(wk.index, 1), main, wk.side, block, std::clamp(int(wk.run_params.channels), 1, 2),
                &wk.channel_order_toggle, c->blocks.outputClips[0]);
    ApplyDifference(wk, block);
}

// The block's pairs in the interleaved scratch, the call on them, and back (a mono block is the
// same channel twice there and takes the mean of the pair); the toggle is cleared.
template <class F>
void Framework::Interleaved(MainWorker& wk, float* pairs, F call) {
    float* block = wk.work[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(wk.contexts[0].frameSize), 0, int(kMainChannelStride));
    agc_pairs_from_block(block, kMainChannelStride, channels, n, pairs);
    call(pairs);
    wk.channel_order_toggle = 0;
    agc_pairs_to_block(pairs, block, kMainChannelStride, channels, n);
}

// Stage 28.
bool Framework::WidebandStage(int w) {
    MainWorker& wk = main_[w];
    if (!Stage(w, 28)) return false;
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    const ChainRunSwitches& sw = wk.sw;
    const OutputPrepSwitches& p = sw.prep;
    // The block's emphasis set-up, into the worker's own emphasis blocks (the BS.412 step uses
    // two of them; stage 29 and the output stages the rest).
    wk.emphasis = emphasis_setup(p);
    if (c) apply_emphasis_setup(wk.emphasis, worker_emphasis(c->workerSets[w]));
    if (!c || !block) {
        ReleaseBassSide(wk);
        return true;
    }
    const ChainBlocks& k = c->blocks;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    const ScratchRecord arena{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    float* big = c->workerSets[w].big[0];
    // 2. The bass clipper, first place.
    BassClipperAt(wk, 1);
    // 3. The wideband compressor.
    const bool wide = sw.Passes(59) && !sw.bypass;
    float* Q = wk.out_scratch;
    if (wide && p.wideband && p.agc_style && k.finalAgc && k.finalAgc->agc && Q) {
        StoreDifference(wk, block, p.singleband_difference);
        Agc* agc = k.finalAgc->agc.get();
        agc->target_level[0] = agc->target_level[1] = p.agc_target;
        agc->rise_speed = p.agc_rise;
        agc->fall_speed = p.agc_fall;
        agc->peak_allowance[0] = agc->peak_allowance[1] = p.agc_peaks;
        Interleaved(wk, Q, [&](float* q) {
            Report(wk, ChainCallKind::WidebandAgc, q, 0, p.agc_target);
            agc_process(agc, &arena, main, q, q, q, 0.0f, n, 0);
        });
        ApplyDifference(wk, block);
    }
    if (wide && p.wideband && !p.agc_style && k.singleband && Q) {
        StoreDifference(wk, block, p.singleband_difference);
        Interleaved(wk, Q, [&](float* q) {
            Report(wk, ChainCallKind::Singleband, q);
            k.singleband->Process(main, q, n);
        });
        ApplyDifference(wk, block, p.singleband_max_volume);
    }
    if (wide && p.compressor && k.wideband) {
        StoreDifference(wk, block, p.compressor_difference);
        Report(wk, ChainCallKind::WidebandCompressor, block);
        // The wideband compressor's threshold factor is stored before every block, from the
        // record that its type sets.
        k.wideband->thresholdScale =
            k.wideband->settings ? compressor_fields::thresholdScale(*k.wideband->settings) : 1.0f;
        k.wideband->Process(&arena, main, block, channels, &wk.channel_order_toggle);
        ApplyDifference(wk, block);
    }
    if (wide && p.compressor2 && k.wideband2) {
        StoreDifference(wk, block, p.compressor_difference);
        Report(wk, ChainCallKind::WidebandCompressor2, block);
        k.wideband2->Process(&bare, main, block, channels, &wk.channel_order_toggle);
        ApplyDifference(wk, block);
    }
    // 4. The equalizer at its last placement.
    if (p.equalizer_place == 4 && p.equalizer && sw.Passes(60) && !sw.bypass && k.equalizers[3]) {
        StoreDifference(wk, block, p.equalizer_difference);
        Report(wk, ChainCallKind::Equalizer, block);
        k.equalizers[3]->Process(&arena, main, block, channels, &wk.channel_order_toggle);
        ApplyDifference(wk, block);
    }
    // 5. BS.412, whatever Hear and bypass say.
    if (p.bs412 && k.bs412 && Q) {
        const WorkerEmphasis e = worker_emphasis(c->workerSets[w]);
        Interleaved(wk, Q, [&](float* q) {
            Report(wk, ChainCallKind::Bs412, q, p.bs412_option);
            k.bs412->treble_switch = p.bs412_option;
            k.bs412->Process(&arena, wk.side, main, big, q, e.final_[2], e.output[2]);
        });
    }
    // 6. The protection: its result buffer T becomes the block's interleaved scratch.
    if (float* T = claim_ss(wk.pool)) {
        ImprovedLoudnessDistortionProtection* lp = k.loudnessProtection;
        if (lp && p.protection && sw.Passes(63) && !sw.bypass && Q) {
            lp->clipper_drive_offset = p.protection_value;
            agc_pairs_from_block(block, kMainChannelStride, channels, n, Q);
            Report(wk, ChainCallKind::Protection, T, 0, p.protection_value);
            lp->Process(&arena, big, main, wk.side, Q, T);
            wk.channel_order_toggle = 0;
            agc_pairs_to_block(T, block, kMainChannelStride, channels, n);
            release_ss(wk.pool, Q);
            Q = wk.out_scratch = T;
        } else {
            release_ss(wk.pool, T);
        }
    }
    // 7. The cleanup clip of the bass side path. The side buffer goes back here whether the clip
    // ran or not: nothing after this stage reads it.
    if (wk.plan.bassSidePath && sw.Passes(61) && wk.bass_side && k.outputClips[2]) {
        Report(wk, ChainCallKind::CleanupClip, wk.bass_side);
        k.outputClips[2]->ProcessSimple(nullptr, wk.fft_work, &c->Job(w, 1), main, wk.side, block, 1.0f, 1.125f,
                                        1.25f, wk.bass_side, 0, channels, 0);
        wk.channel_order_toggle = 0;
    }
    ReleaseBassSide(wk);
    // 8. The band-pass deferred from stage 27, on filter 3.
    if (!wk.plan.anyDifference && wk.bandpass_pending && sw.Passes(56) && !sw.bypass && k.outputFilters[3]) {
        BandpassInputs in;
        in.F = wk.output_lowpass;
        RunBandpass(wk, k.outputFilters[3], bandpass_record_2(p, in), 3, false);
    }
    // 9. The late phase rotator between its two block writes.
    if (sw.rotator_late) {
        TapBlock(wk, c->preRotationHistory);
        PhaseRotation* rot = k.phaseRotation;
        if (rot && sw.Passes(17) && !sw.bypass) {
            rot->sample_rate = main->sampleRate;
            rot->SetFftOrder(main->fftOrder);
            rot->UpdateResponse();
            Report(wk, ChainCallKind::LateRotation, block);
            rot->ProcessSpectrum(&arena, block, channels, &wk.channel_order_toggle);
        }
        TapBlock(wk, c->postRotationHistory);
    }
    // 10. The bass clipper, second place.
    BassClipperAt(wk, 0);
    return true;
}

// Without the loudness processing the worker's clipper completes the final clipper's work: in
// place on the block, neutral, with its enable bytes cleared, both weights at unity, no cut-off
// and the heavy-processing limit; the toggle is cleared afterwards.
void Framework::CompletionClip(MainWorker& wk, Clip* clip, Mpx* mpx) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    const ChainRunSwitches& sw = wk.sw;
    ClipCallInputs& in = clip->inputs;
    in.meters_on = in.stereo_limit_on = false;
    in.clip_upper_scale = in.clip_lower_scale = 1.0f;
    in.lowpass_on = false;
    in.lowpass_hz = 100000.0f;
    in.quality_mode = sw.heavy_processing_limit;
    in.use_job_thread = sw.job_threads != 0;
    ClipJobSlot jobs[2];
    clip_job_slots(*c, wk.index, jobs);
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    Report(wk, ChainCallKind::CompletionClip, block, 0, float(in.quality_mode));
    clip->Process(&bare, jobs, &wk.contexts[0], wk.side, block, block, block, 0,
                  std::clamp(int(wk.run_params.channels), 1, 2), false, mpx,
                  true, false, 0);
    wk.channel_order_toggle = 0;
}

// Stage 29.
bool Framework::FinalStage(int w) {
    MainWorker& wk = main_[w];
    if (!Stage(w, 29)) return false;
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    const ChainRunSwitches& sw = wk.sw;
    const OutputPrepSwitches& p = sw.prep;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const ScratchRecord arena{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    if (c && block) {
        const ChainBlocks& k = c->blocks;
        const WorkerBlockSet& set = c->workerSets[w];
        const WorkerEmphasis e = worker_emphasis(set);
        // 2. The emphasis set-up: the block's own record into the worker's own blocks.
        apply_emphasis_setup(wk.emphasis, e);
        // 3. The final pre-emphasis.
        if (p.final_preemphasis && e.final_[0]) {
            Report(wk, ChainCallKind::FinalEmphasis, block, e.final_[0]->custom_time, e.final_[0]->time_us);
            emphasis_apply(e.final_[0], nullptr, main, wk.arena, wk.fft_work, block, channels, wk.channel_order_toggle);
        }
        float* big = set.big[0];
        // 4. The de-esser.
        AgcDeesser* agcd = k.agcDeesser;
        const float limit = agcd && agcd->settings ? *agcd->settings : AgcDeesser::kDefaultLimit;
        if (p.loudness && sw.Passes(63) && agcd && limit < 199998.0f && wk.out_scratch) {
            float* q = wk.out_scratch;
            agc_pairs_from_block(block, kMainChannelStride, channels, n, q);
            if (p.override_a || p.smart_deesser) {
                if (SmartDeesser* smart = k.smartDeesser) {
                    // Its threshold comes to the de-esser limit over the loudness drive (the
                    // de-esser level is one less than the drive), as the AGC de-esser's target.
                    smart->threshold = std::max(p.deesser_level, limit);
                    smart->divider = p.deesser_level;
                    Report(wk, ChainCallKind::Deesser, q, 1, p.deesser_level);
                    smart->Process(&arena, wk.side, main, q, e.output[0]);
                }
            } else {
                agcd->target_offset = p.deesser_level;
                Report(wk, ChainCallKind::Deesser, q, 0, p.deesser_level);
                // The block may give the scratch back and hand its result over in a buffer of
                // its own: that one is the block's interleaved scratch from here on.
                agcd->Process(&arena, big, main, wk.side, &q);
                wk.out_scratch = q;
            }
            wk.channel_order_toggle = 0;
            if (q) agc_pairs_to_block(q, block, kMainChannelStride, channels, n);
        }
        // 5. The final clipper.
        FinalClipper* fc = k.finalClipper;
        if (fc && fc->settings && fc->settings->enabled && sw.Passes(63) && !sw.bypass) {
            fc->bypass = 0;
            StoreDifference(wk, block, fc->settings->difference);
            Report(wk, ChainCallKind::FinalClipper, block, p.loudness, wk.output_lowpass);
            fc->Process(main, block, channels, wk.channel_order_toggle);
            if (!p.loudness && set.clip) CompletionClip(wk, set.clip, set.mpx);
            ApplyDifference(wk, block);
        }
        // 6. The path split.
        wk.path1_emphasis = 0;
        wk.normal_from_d = wk.separate_path;
        if (wk.path_count == 2 && wk.work[3]) {
            float* D = wk.work[3];
            for (int j = 0; j < channels; ++j) {
                const int ch = wk.channel_order_toggle ? channels - 1 - j : j;
                std::memcpy(D + size_t(ch) * kMainChannelStride, block + size_t(ch) * kMainChannelStride,
                            sizeof(float) * size_t(n));
            }
            wk.channel_order_toggle ^= 1;
            wk.second_path = 1;
            // The bypass-time emphasis: the final pre-emphasis switch while bypassed or streaming.
            if (p.final_preemphasis && (sw.bypass || wk.selection == 6)) {
                if (e.output[1])
                    emphasis_apply(e.output[1], nullptr, main, wk.arena, wk.fft_work, D, channels,
                                   wk.channel_order_toggle);
                if (e.final_[1] && e.final_[1]->custom_time) {
                    emphasis_apply(e.final_[1], nullptr, main, wk.arena, wk.fft_work, D, channels,
                                   wk.channel_order_toggle);
                    wk.path1_emphasis = 1;
                }
            }
            Report(wk, ChainCallKind::PathSplit, D, wk.second_path + 2 * wk.path1_emphasis, float(wk.normal_from_d));
        } else {
            wk.second_path = 0;
        }
        // 7. The power step.
        BS412* bs = k.bs412;
        if (p.bs412 && bs && wk.out_scratch) {
            // The reference is read only here, in block order. The frame order is not set here:
            // ApplyPowerLimit and Process each set it when it changed, and setting it again on
            // every block would reconfigure the block's filters while the next block runs
            // Process in stage 28.
            if (bs->settings) bs->reference = bs->settings->target_amplitude;
            Interleaved(wk, wk.out_scratch, [&](float* q) {
                Report(wk, ChainCallKind::PowerStep, q);
                bs->ApplyPowerLimit(main, q);
            });
        }
    }
    // 8. The hand-over of stage 30: after a block that used the serialized clipper this block
    // waits for it; the byte is taken in one step, so no block can see it twice. The output delay
    // of stage 30 carries its line from block to block: with it the block waits as well.
    const bool serialBefore = c && c->serializedClipper.exchange(0, std::memory_order_acq_rel);
    const bool outputDelay = c && c->blocks.outputDelay && wk.sw.path.fm && wk.sw.path.output_delay;
    if (serialBefore || outputDelay) {
        if (!Stage(w, 30)) return false;
    } else if (c) {
        c->PostStage(w, 30);
    }
    wk.limiter_gain = 1.0f;
    return true;
}
