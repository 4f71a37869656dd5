// Stages 30 to 32 of the main chain run: the output path loop (the output delay, the path's band
// limit, the route emphasis, the spike-protection emphasis pair, the path stereo, the path gain,
// the composite clipper with its optional mid/side pass and its serialized form, the post-clip
// filter, the hard limiters, the sanitize pass and the RF-mask limiter), then stage 34: the
// transmitter level, the transmitter history taps and the normal output (the separate path or a
// de-emphasised copy of the transmitter signal) with the marks stage 35 reads.
#include "engine/main_chain/stage_output_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_settings.h"
#include "dsp/clipper/hard_limit.h"
#include "dsp/clipper/stereo_clipper.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"
#include "dsp/stereo/stereo_blocks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/clip_jobs.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/frameworks/framework.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"

void take_output_path_switches(OutputPathSwitches& k, const ChainBlockSwitches& b) {
    constexpr auto r = std::memory_order_relaxed;
    const OutputPathBlockSwitches& o = b.outputPath;
    k = OutputPathSwitches{};
    k.hard_limit = o.hardLimit.load(r);
    k.separate = o.separate.load(r);
    k.limiter_composite = o.limiterComposite.load(r);
    k.mid_side = o.midSide.load(r);
    k.mid_side_half = o.midSideHalf.load(r);
    k.output_delay = o.outputDelay.load(r);
    k.serial_clipper = o.serialClipper.load(r);
    k.tirvane = o.tirvane.load(r);
    k.multiplex_clip = o.multiplexClip.load(r);
    k.clip_mode = o.clipMode.load(r);
    k.limiter_oversample = o.limiterOversample.load(r);
    k.final_clipper_byte = o.finalClipperByte.load(r);
    k.stereo_byte = o.stereoByte.load(r);
    k.keep_preemphasized = o.keepPreemphasized.load(r);
    k.positive_ceiling = o.positiveCeiling.load(r);
    k.negative_ceiling = o.negativeCeiling.load(r);
    k.k = o.levelFactor.load(r);
    k.limiter_drive = o.limiterDrive.load(r);
    k.limiter_speed = o.limiterSpeed.load(r);
    k.bs412_deviation = o.bs412Deviation.load(r);
    k.path_level = o.pathLevel.load(r);
    k.filter_parameter = o.filterParameter.load(r);
    k.transmitter_level = o.transmitterLevel.load(r);
    k.spike = b.spikePreemphasis.load(r);
    k.spike_time = b.spikePreemphasisTime.load(r);
    k.multipath_stereo = b.multipathStereo.load(r);
    k.streaming_stereo = b.streamingStereo.load(r);
    k.bs412 = b.outputPrep.bs412.load(r);
}

float bs412_path_gain(float v, float k) {
    if (!(k > 0.0f)) return 1.0f;
    const float x = (75.0f - v) / k;
    if (std::isnan(x)) return 1.0f;
    return 75.0f / (75.0f - std::min(x, kMaxPathGainX));
}

float post_clip_gain(float g) { return g > 0.0f ? std::min(1.0f / g, 1.0f) : 1.0f; }

void sanitize_channels(float* buffer, int stride, int C, int n) {
    for (int c = 0; c < C; ++c) {
        float* x = buffer + size_t(c) * size_t(stride);
        for (int i = 0; i < n; ++i) {
            const float v = x[i];
            x[i] = v > -4e27f && v < 4e27f ? std::max(v, -3.9e27f) : 0.0f;
        }
    }
}

PathCutoff path_cutoff(const PathCutoffInputs& in) {
    PathCutoff r;
    if (in.fm && (in.transmitter || in.selection == 4 || in.selection == 5)) {
        r.f = in.cutoffBOn ? in.cutoffB : 100000.0f;
        r.filter = true;
    } else if (in.transmitter && in.am) {
        r.f = in.cutoffCOn ? in.cutoffC : 100000.0f;
        r.filter = true;
    } else {
        r.f = in.bandpass ? in.cutoffA : 100000.0f;
    }
    return r;
}

LimiterPlan limiter_plan(bool transmitter, bool separate, bool hardLimit, bool midSide, bool limiterComposite,
                         float drive, float k) {
    LimiterPlan p;
    const bool limiter = hardLimit && !midSide;
    if (separate) {
        // Only the transmitter path has the separate flag.
        p.level = 1.0f;
        p.path_limiter = limiter;
        p.back_to_lr = true;
    } else {
        p.level = 1.0f - (1.0f - k);
        p.path_limiter = limiter;
        p.pre_gain = limiter && transmitter && limiterComposite && drive != 1.0f;
        p.back_to_lr = transmitter;
    }
    p.limiter3 = p.back_to_lr && hardLimit;
    return p;
}

NormalOutputPlan plan_normal_output(const NormalOutputInputs& in) {
    NormalOutputPlan p;
    p.normal_from_d = in.normal_from_d;
    const auto add = [&p](NormalStep s) { p.steps[p.count++] = s; };
    const auto phase2 = [&] {
        if (in.path1_mark) add(NormalStep::Phase2OnD);
    };
    bool v = false;
    bool toLateCopy = in.late_copy;
    bool lateOnly = false;  // straight to the late copy's last step
    if (!in.deemphasis) {
        p.transmitter_from_c = 0;
        phase2();
    } else if (in.paths == 2) {
        v = true;
        p.transmitter_from_c = in.keep_preemphasized ? 1 : 0;
        if (in.keep_preemphasized) add(NormalStep::CopyBlockToC);
        add(NormalStep::Phase1OnBlock);
        if (in.path1_mark) {
            p.normal_from_d = 1;
            add(NormalStep::Phase2OnD);
        } else if (in.late_copy) {
            lateOnly = true;
        } else {
            p.normal_from_d = 1;
            toLateCopy = false;
        }
    } else if (in.selection != 4) {
        v = in.keep_preemphasized;
        p.transmitter_from_c = in.keep_preemphasized ? 1 : 0;
        p.normal_from_d = in.keep_preemphasized ? 0 : 1;
        if (in.keep_preemphasized) {
            add(NormalStep::CopyBlockToC);
            add(NormalStep::Phase1OnBlock);
        } else {
            add(NormalStep::CopyBlockToD);
            add(NormalStep::Phase1OnD);
        }
        phase2();
    } else {
        v = true;
        add(NormalStep::CopyBlockToD);
        add(NormalStep::CopyBlockToC);
        add(NormalStep::Phase1OnBlock);
        p.normal_from_d = 1;
        p.transmitter_from_c = 1;
        phase2();
    }
    if (!toLateCopy) return p;
    if (!lateOnly) {
        if (v && !p.normal_from_d) return p;
        if (!v && !p.normal_from_d) add(NormalStep::CopyBlockToD);
    }
    p.normal_from_d = 1;
    if (in.override_a || in.override_b) add(NormalStep::Phase1OnD);
    return p;
}

void scale_path(float* buffer, int C, int n, float g, uint8_t& toggle) {
    for (int j = 0; j < C; ++j) {
        float* x = buffer + size_t(toggle ? C - 1 - j : j) * kMainChannelStride;
        for (int i = 0; i < n; ++i) x[i] *= g;
    }
    toggle ^= 1;
}

void copy_path(float* to, const float* from, int C, int n) {
    for (int c = 0; c < C; ++c)
        std::memcpy(to + size_t(c) * kMainChannelStride, from + size_t(c) * kMainChannelStride, sizeof(float) * size_t(n));
}

void path_sum_difference(float* buffer, int n, float scale) {
    float* a = buffer;
    float* b = buffer + kMainChannelStride;
    for (int i = 0; i < n; ++i) {
        const float l = a[i], r = b[i];
        a[i] = (l + r) * scale;
        b[i] = (l - r) * scale;
    }
}

namespace {

// The clipper weights of the passes that use 0.75 for the ceiling that is the smaller (or equal).
float small_ceiling_weight(float own, float other) { return own <= other ? 0.75f : 1.0f; }

}  // namespace

void Framework::PublishOutputBlocks(MainWorker& wk, bool serial) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    if (!c) return;
    const WorkerBlockSet& set = c->workerSets[wk.index];
    c->lastLimiter.store(set.limits[0], std::memory_order_release);
    c->lastClipper.store(serial && c->blocks.clip42 ? c->blocks.clip42 : set.clip, std::memory_order_release);
}

namespace {

// Whether the block's output paths run the worker's clipper with its intermodulation protection,
// whose frame-to-frame state the worker sets' clippers share (the chain's clipCarry): the paths'
// clipper section runs (loudness on, no bypass) and the clipper record switches the protection on.
bool WorksOnClipCarry(const MainWorker& wk, const ProcessingChain& c) {
    const WorkerBlockSet& set = c.workerSets[wk.index];
    if (!set.clip || !c.clipCarry || !wk.sw.prep.loudness || wk.sw.bypass) return false;
    const auto* s = static_cast<const ClipSettings*>(set.clip->settings);
    return s && s->bass_clip_enabled;
}

}  // namespace

// Stages 30 to 34 (stage 30 was handed on by stage 29); false: a stage wait was ended by the stop.
// The worker sets' clippers carry one state on from block to block: a block whose clipper works
// on it first waits until the block before has entered stage 34, when that block's paths (and
// its clipper passes in them) are done.
bool Framework::OutputPathStages(int w) {
    MainWorker& wk = main_[w];
    wk.run_stage = std::max(wk.run_stage, 30);
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    if (c && wk.work[0]) {
        if (!wk.sw.Passes(63)) {
            PublishOutputBlocks(wk, false);
        } else {
            if (WorksOnClipCarry(wk, *c) && !c->WaitPredecessor(w, 33)) return false;
            bool serial = false;
            const int paths = wk.path_count == 2 && wk.work[3] ? 2 : 1;
            for (int p = 0; p < paths; ++p)
                if (!OutputPath(wk, p, serial)) return false;
            PublishOutputBlocks(wk, serial);
        }
    }
    if (!Stage(w, 34)) return false;
    NormalOutputStage(wk);
    return true;
}

// Claims a scratch buffer for a clipper pass; a failed claim reports itself (and the call).
float* Framework::ClipScratch(MainWorker& wk, float* path, int pass) {
    float* s = wk.pool ? claim_ss(wk.pool) : nullptr;
    if (!s) {
        Report(wk, ChainCallKind::PathClipSkipped, path, pass);
        return nullptr;
    }
    copy_path(s, path, std::clamp(int(wk.run_params.channels), 1, 2),
                  std::clamp(int(wk.contexts[0].frameSize), 0, int(kMainChannelStride)));
    return s;
}

bool Framework::OutputPath(MainWorker& wk, int p, bool& serial) {
    const int w = wk.index;
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const WorkerBlockSet& set = c->workerSets[w];
    const ChainBlocks& k = c->blocks;
    const ChainRunSwitches& sw = wk.sw;
    const OutputPathSwitches& o = sw.path;
    ChainContext* main = &wk.contexts[0];
    const int C = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    const ScratchRecord arena{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    const ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
    uint8_t& toggle = wk.channel_order_toggle;
    float* path = p == 0 ? wk.work[0] : wk.work[3];
    const bool tx = p == 0;
    const bool loudness = sw.prep.loudness != 0;
    // 1. The path flags.
    const bool ms = tx && C == 2 && o.mid_side;
    const bool halfFlag = ms && o.mid_side_half;
    const bool separate = tx && o.separate;
    // 2. The output delay, under this stage (its line carries the blocks in order).
    if (tx && o.fm && o.output_delay && k.outputDelay) {
        Report(wk, ChainCallKind::OutputDelay, path);
        uint8_t unused = 0;
        k.outputDelay->Process(main, path, C, unused);
    }
    // 3. The cut-off and the band limit.
    PathCutoffInputs ci;
    ci.fm = o.fm;
    ci.am = o.am;
    ci.transmitter = tx;
    ci.bandpass = sw.prep.lowpass_filter;
    ci.selection = wk.selection;
    if (const AudioSubchainSettings* s = c->settings) {
        ci.cutoffA = s->filters.lowpassFrequency;
        ci.cutoffB = s->filters.fmLowpassFrequency;
        ci.cutoffBOn = s->filters.fmLowpassOn != 0;
        ci.cutoffC = s->filters.amLowpassFrequency;
        ci.cutoffCOn = s->filters.amLowpassOn != 0;
    }
    const PathCutoff cut = path_cutoff(ci);
    const float F = wk.output_lowpass;
    const auto runFilter = [&](OutputFilter* f, float lowpass, float second, ChainCallKind kind, int flag) {
        if (!f) return;
        f->sample_rate = main->sampleRate;
        f->Configure(main->fftOrder, 0, 8);
        if (OutputFilterSettings* s = f->settings) {
            s->lowpass_end = lowpass;
            if (second >= 0.0f) s->highpass_freq = second;
        }
        Report(wk, kind, path, flag, lowpass);
        f->Process(&arena, path, C, &toggle);
    };
    if (F > cut.f) runFilter(set.filters[0], cut.f, o.filter_parameter, ChainCallKind::PathBandLimit, cut.filter);
    // 5. The route emphasis, each with its custom flag.
    if ((p == 1 && wk.plan.twoPaths) || (!o.fm && !o.am))
        for (int i = 0; i < 2; ++i)
            if (set.routeEmphasis[i] && set.routeEmphasis[i]->custom_time) {
                Report(wk, ChainCallKind::RouteEmphasis, path, i);
                emphasis_apply(set.routeEmphasis[i], nullptr, main, wk.arena, wk.fft_work, path, C, toggle);
            }
    // 6. The spike-protection pre-emphasis.
    const bool spike = cut.filter && o.spike;
    const auto spikeEmphasis = [&](Emphasis<false, false>* e, int half) {
        if (!spike || !e) return;
        e->custom_time = 1;
        e->time_us = o.spike_time;
        Report(wk, ChainCallKind::SpikeEmphasis, path, half, o.spike_time);
        emphasis_apply(e, nullptr, main, wk.arena, wk.fft_work, path, C, toggle);
    };
    spikeEmphasis(set.emphasis[0], 0);
    // The clipper section.
    bool halfMark = false, clipFlag = false;
    float clipGain = 1.0f;
    const bool section = loudness && !sw.bypass;
    const float wPos = small_ceiling_weight(o.positive_ceiling, o.negative_ceiling);
    const float wNeg = small_ceiling_weight(o.negative_ceiling, o.positive_ceiling);
    Mpx* mpx = set.mpx;
    if (section) {
        // 7. The path stereo inside its Difference bracket.
        Stereo* st = cut.filter ? (o.multipath_stereo ? set.multipath : nullptr)
                                : (o.streaming_stereo ? set.streaming : nullptr);
        if (st && C > 1) {
            // The block's own Difference switch (the Hear flag gates every snapshot already).
            StoreDifference(wk, path, st->settings ? st->settings->diff : 0);
            Report(wk, ChainCallKind::PathStereo, path, cut.filter ? 0 : 1);
            st->Process(&arena, wk.side, main, set.guard, path, 0, toggle, 1);
            ApplyDifference(wk, path);
        }
        // 8. The path gain.
        float g;
        if (tx && o.bs412) {
            g = bs412_path_gain(o.bs412_deviation, o.k);
            clipGain = g;
        } else {
            g = (1.0f + (o.bs412 ? 0.0f : sw.prep.deesser_level)) * (cut.filter ? 1.0f : o.path_level) *
                (ms ? 0.5f : 1.0f);
            halfMark = loudness;
        }
        if (g != 1.0f) {
            Report(wk, ChainCallKind::PathGain, path, 0, g);
            scale_path(path, C, n, g, toggle);
        }
        clipFlag = o.multiplex_clip != 0;
        Clip* clip = set.clip;
        // The worker's job records as the clippers see them: column 0's, then column 1's, whose
        // job thread runs channel 1 of a threaded call (and the two-channel engine's tasks). A
        // record without a thread is left empty: its column runs inline.
        ClipJobSlot jobs[2];
        clip_job_slots(*c, w, jobs);
        ChainClip2ChJobSlot engineJob(c->Job(w, 1));
        const auto setClip = [&](Clip* cl, float up, float down, bool withCutoff) {
            cl->inputs.clip_upper_scale = up;
            cl->inputs.clip_lower_scale = down;
            cl->inputs.quality_mode = sw.heavy_processing_limit;
            cl->inputs.lowpass_hz = withCutoff ? cut.f : 100000.0f;
            cl->inputs.lowpass_on = withCutoff && cut.f < 99999.0f;
            cl->inputs.use_job_thread = sw.job_threads != 0;
            if (cl->stereo_engine) cl->stereo_engine->job = &engineJob;
        };
        // The engine keeps no pointer to this call's job record.
        const auto doneClip = [](Clip* cl) {
            if (cl->stereo_engine) cl->stereo_engine->job = nullptr;
        };
        const uint8_t mode = tx ? o.clip_mode : 0;
        // 9. The left/right pass before the sum and difference.
        if (ms && clip) {
            if (float* s = ClipScratch(wk, path, 0)) {
                setClip(clip, wPos, wNeg, false);
                Report(wk, ChainCallKind::PathClip, path, 0, wPos);
                clip->Process(&bare, jobs, main, wk.side, s, path, s, mode, C, false, mpx, false, false, p);
                doneClip(clip);
                copy_path(path, s, C, n);
                release_ss(wk.pool, s);
            }
            Report(wk, ChainCallKind::MidSide, path, 0);
            path_sum_difference(path, n, 1.0f);
        }
        // 10. The main pass, serialized (one shared clipper per path) or on the worker's clipper.
        if (clip || k.clip42) {
            if (float* s = ClipScratch(wk, path, 1)) {
                const float up = tx ? o.positive_ceiling : 1.0f;
                const float down = tx ? o.negative_ceiling : 1.0f;
                Clip* shared = p == 0 ? k.clip42 : k.pathClip1;
                if (!cut.filter && o.serial_clipper && shared) {
                    c->serializedClipper.store(1, std::memory_order_release);
                    if (!Stage(w, 32)) {
                        release_ss(wk.pool, s);
                        return false;
                    }
                    setClip(shared, up, down, true);
                    Report(wk, ChainCallKind::SerialClip, path, p, float(wk.run_serial));
                    shared->Process(&bare, jobs, main, wk.side, s, path, s, mode, C, false, mpx, false, true, p);
                    doneClip(shared);
                    if (tx) serial = true;
                    c->PostStage(w, 32);
                } else if (clip) {
                    setClip(clip, up, down, true);
                    // The composite path: the clip mode with the multiplex's clip flag on a
                    // separately processed transmitter path.
                    const bool composite = mode && clipFlag && separate;
                    Report(wk, ChainCallKind::PathClip, path, composite ? 2 : 1, up);
                    clip->Process(&bare, jobs, main, wk.side, s, path, s, mode, C, composite, mpx, false, false, p);
                    doneClip(clip);
                }
                copy_path(path, s, C, n);
                release_ss(wk.pool, s);
            }
        }
        // 11. The gain after the clipper.
        if (clipGain != 1.0f) {
            const float h = post_clip_gain(clipGain);
            Report(wk, ChainCallKind::PostClipGain, path, 0, h);
            scale_path(path, C, n, h, toggle);
            if (mpx && mpx->composite && clipFlag)
                for (int i = 0; i < 4 * n; ++i) mpx->composite[i] *= h;
        }
    } else if (ms) {
        // 11a. The sum and difference for the back step.
        Report(wk, ChainCallKind::MidSide, path, 0);
        path_sum_difference(path, n, 1.0f);
    }
    // 12. The post-clip output filter.
    {
        OutputFilter* f = set.filters[1];
        const bool override = false;  // no late-filter override is set earlier in this run
        if (!sw.prep.lowpass_filter || override) {
            if (cut.filter && F >= cut.f) runFilter(f, cut.f, -1.0f, ChainCallKind::PostClipFilter, 1);
        } else if (!sw.bypass) {
            const float own = f && f->settings ? f->settings->lowpass_end : 100000.0f;
            runFilter(f, cut.filter ? cut.f : own, -1.0f, ChainCallKind::PostClipFilter, cut.filter);
        } else if (cut.filter) {
            runFilter(f, cut.f, -1.0f, ChainCallKind::PostClipFilter, 1);
        }
    }
    // 13. The limiter section.
    const LimiterPlan lp =
        limiter_plan(tx, separate, o.hard_limit, ms, o.limiter_composite, o.limiter_drive, o.k);
    if (lp.pre_gain) {
        const float g = o.limiter_drive * o.k;
        Report(wk, ChainCallKind::LimiterPreGain, path, 0, g);
        scale_path(path, C, n, g, toggle);
        if (o.k > 0.0f) wk.limiter_gain = 1.0f / o.k;
    }
    HardLimit* limiter = set.limits[p];
    // The hard limiters' Difference switch: with it the path carries what they took off.
    const uint8_t limiterDifference = c->settings ? c->settings->hardLimit.diff : 0;
    const auto limit = [&](HardLimit* h, float up, float down, bool flag, Mpx* m, ChainCallKind kind, int run) {
        h->oversample = o.limiter_oversample;
        h->mode[0] = loudness ? 1 : o.final_clipper_byte;
        h->mode[1] = o.stereo_byte;
        h->drive = 1.0f - o.k;
        h->positive_ceiling = up;
        h->negative_ceiling = down;
        Report(wk, kind, path, run, up);
        h->Process(wk.arena, main, path, set.outputFilter, C, flag, m, &toggle);
    };
    if (lp.path_limiter && limiter) {
        limiter->use_extra = o.multiplex_clip ? wk.extra_request : 0;
        const float up = tx ? o.positive_ceiling : 1.0f;
        const float down = tx ? o.negative_ceiling : 1.0f;
        const bool flag = (o.separate || o.limiter_composite) && tx;
        Mpx* m = tx ? mpx : nullptr;
        StoreDifference(wk, path, limiterDifference);
        limit(limiter, up, down, flag, m, ChainCallKind::PathLimiter, 0);
        if (o.limiter_speed < 100.0f) {
            OutputFilter* lf = set.outputFilter;
            if (lf) {
                lf->sample_rate = main->sampleRate;
                lf->Configure(main->fftOrder, 0, 8);
                if (OutputFilterSettings* s = lf->settings) {
                    s->lowpass_end = cut.f + 500.0f;
                    s->highpass_freq = o.filter_parameter;
                }
                Report(wk, ChainCallKind::LimiterFilter, path, 0, cut.f + 500.0f);
                lf->Process(&arena, path, C, &toggle);
            }
            if (loudness && limiter->use_extra && mpx) fft_real_transform(mpx, 3);
            limit(limiter, up, down, flag, m, ChainCallKind::PathLimiter, 1);
        }
        ApplyDifference(wk, path);
    }
    // 14. Back to left/right and limiter 3 (the transmitter path, or a separate one).
    if (lp.back_to_lr) {
        c->limiterLevel.store(lp.level, std::memory_order_relaxed);
        if (ms) {
            Report(wk, ChainCallKind::MidSide, path, 1);
            path_sum_difference(path, n, 0.5f);
        }
        if (lp.limiter3 && set.limits[2]) {
            set.limits[2]->use_extra = 0;
            StoreDifference(wk, path, limiterDifference);
            limit(set.limits[2], wPos, wNeg, false, nullptr, ChainCallKind::Limiter3, 0);
            ApplyDifference(wk, path);
        }
    }
    // 15. The half gain.
    if (halfMark && halfFlag) {
        Report(wk, ChainCallKind::HalfGain, path);
        scale_path(path, C, n, 0.5f, toggle);
    }
    // 16. The spike-protection de-emphasis.
    spikeEmphasis(set.emphasis[1], 1);
    // 17. The sanitize pass.
    sanitize_channels(path, kMainChannelStride, C, n);
    // 18. The RF-mask limiter: the chain's one two-channel clipper follows the transmitter path
    // only, one block at a time.
    if (tx && clipFlag && o.tirvane && sw.heavy_processing_limit < 3 && k.clip2Ch && C == 2) {
        if (!Stage(w, 31)) return false;
        ChainClip2ChJobSlot slot(c->Job(w, 1));
        const bool extra = set.clip && set.clip->stereo_engine && wk.extra_request;
        Report(wk, ChainCallKind::Tirvane, path, extra, float(wk.run_serial));
        k.clip2Ch->Analyze(main, wk.arena, wk.fft_work, &slot, path, mpx, extra);
    }
    return true;
}

// Stage 34 after its wait.
void Framework::NormalOutputStage(MainWorker& wk) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    const ChainRunSwitches& sw = wk.sw;
    const OutputPathSwitches& o = sw.path;
    ChainContext* main = &wk.contexts[0];
    const int C = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    wk.normal_from_d = wk.separate_path;
    wk.transmitter_from_c = 0;
    if (c && block) {
        // 2. The transmitter level and the limiter gain.
        if (o.transmitter_level != 1.0f) {
            Report(wk, ChainCallKind::TransmitterLevel, block, 0, o.transmitter_level);
            scale_path(block, C, n, o.transmitter_level, wk.channel_order_toggle);
        }
        if (wk.limiter_gain != 1.0f) {
            Report(wk, ChainCallKind::TransmitterLevel, block, 1, wk.limiter_gain);
            scale_path(block, C, n, wk.limiter_gain, wk.channel_order_toggle);
        }
        // 3. The transmitter history taps.
        for (int i = 0; i < 2; ++i)
            if (c->transmitterHistory[i]) TapBlock(wk, c->transmitterHistory[i], ChainCallKind::TransmitterTap, i);
        // 4 and 5. The normal output.
        NormalOutputInputs in;
        in.deemphasis = deemphasis_switch.load(std::memory_order_relaxed) != 0;
        in.keep_preemphasized = o.keep_preemphasized;
        in.path1_mark = wk.path1_emphasis;
        in.late_copy = wk.late_copy;
        in.override_a = sw.prep.override_a;
        in.override_b = sw.prep.override_b;
        in.paths = wk.path_count;
        in.selection = wk.selection;
        in.normal_from_d = wk.normal_from_d;
        const NormalOutputPlan plan = plan_normal_output(in);
        const WorkerBlockSet& set = c->workerSets[wk.index];
        float* D = wk.work[3];
        float* Cb = wk.work[2];
        bool ok = true;
        for (int i = 0; i < plan.count && ok; ++i) {
            const NormalStep s = plan.steps[i];
            switch (s) {
            case NormalStep::CopyBlockToC:
                if ((ok = Cb != nullptr)) copy_path(Cb, block, C, n);
                break;
            case NormalStep::CopyBlockToD:
                if ((ok = D != nullptr)) copy_path(D, block, C, n);
                break;
            case NormalStep::Phase1OnBlock:
            case NormalStep::Phase1OnD:
            case NormalStep::Phase2OnD: {
                Emphasis<false, true>* e = set.phaseEmphasis[s == NormalStep::Phase2OnD ? 1 : 0];
                float* target = s == NormalStep::Phase1OnBlock ? block : D;
                if (e && target)
                    emphasis_apply(e, nullptr, main, wk.arena, wk.fft_work, target, C, wk.channel_order_toggle);
                break;
            }
            }
        }
        // Without its buffers the normal output stays on the block buffer.
        wk.normal_from_d = ok && D ? plan.normal_from_d : 0;
        wk.transmitter_from_c = ok && Cb ? plan.transmitter_from_c : 0;
    }
    // 6. The interleaved scratch goes back to the pool here, and only here.
    if (wk.out_scratch) {
        release_ss(wk.pool, wk.out_scratch);
        wk.out_scratch = nullptr;
    }
    ReleaseBassSide(wk);
}
