/*
 * Finishes a low-latency frame: it prepares the output emphasis, fills a second buffer set when
 * the run has two passes, filters and sanitises each pass, then applies the gain and routes the
 * de-emphasis so that the result ends in the main buffers. The stage functions decide what to do
 * and issue calls, and low_latency_output_real_call carries these out on the blocks. Routing,
 * cut-off and parameter choices sit in functions that work on plain values only. The stages share
 * the run's mode, alternateOutput and direction byte; stage 34 depends on what stage 29 left
 * there, so the order 29, 30, 34 must hold.
 */
#include "engine/low_latency/low_latency_stages_output.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"
#include "dsp/stereo/stereo_blocks.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"

namespace {

constexpr float kUpper = 4e27f;
constexpr float kLower = -4e27f;
constexpr float kFloor = -3.9e27f;

void sanitize_channel(float* x, int n) {
    const __m128 upper = _mm_set1_ps(kUpper);
    const __m128 lower = _mm_set1_ps(kLower);
    const __m128 floor = _mm_set1_ps(kFloor);
    int i = 0;
    // Whole groups of four only. With n = 10 this loop covers samples 0 to 7 and the scalar loop
    // takes 8 and 9. The unaligned loads and stores put no alignment demand on x.
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(x + i);
        // Ordered compares: a NaN fails both and is masked to 0.
        const __m128 inside = _mm_and_ps(_mm_cmplt_ps(v, upper), _mm_cmpgt_ps(v, lower));
        // The mask is built from the raw v, so the floor value that _mm_max_ps returns for a NaN
        // is cleared as well.
        _mm_storeu_ps(x + i, _mm_and_ps(inside, _mm_max_ps(v, floor)));
    }
    for (; i < n; ++i) {
        const float v = x[i];
        // The range test comes first, so std::max never sees a NaN, for which its result would
        // depend on argument order.
        x[i] = v > kLower && v < kUpper ? std::max(v, kFloor) : 0.0f;
    }
}

}  // namespace

void low_latency_sanitize(float* buffers, int stride, int channels, int frame, uint8_t& direction) {
    if (!buffers || channels <= 0 || frame <= 0) {
        // The byte flips even with nothing to process, so an empty frame leaves the same direction
        // as a full one.
        direction ^= 1;
        return;
    }
    const bool backwards = direction != 0;
    for (int k = 0; k < channels; ++k) {
        // With two channels and the byte set, channel 1 is visited before channel 0.
        const int c = backwards ? channels - 1 - k : k;
        sanitize_channel(buffers + size_t(c) * size_t(stride), frame);
    }
    direction ^= 1;
}

void low_latency_output_gain(float* buffers, int stride, int channels, int frame, float gain, uint8_t& direction) {
    if (gain == 1.0f || std::isnan(gain)) return;
    const bool backwards = direction != 0;
    // Null buffers skip the loop but still flip the byte, unlike a gain of 1, which returned
    // above.
    for (int k = 0; k < channels && buffers; ++k) {
        float* x = buffers + size_t(backwards ? channels - 1 - k : k) * size_t(stride);
        for (int i = 0; i < frame; ++i) x[i] *= gain;
    }
    direction ^= 1;
}

namespace {

// Builds the step list as a small decision tree whose methods hand over to one another. The step
// method has no bounds check: the longest path is CopyMToS, T1OnM, T2OnS, T1OnS, which just fills
// the four entries of steps, so a further step needs a larger array.
struct Router {
    const LowLatencyRouteInputs& in;
    LowLatencyRoute out;
    void step(LowLatencyRouteStep s) { out.steps[out.count++] = s; }
    // Makes S the output in either case; T1 is added on S only in the alternative or fixed set-up.
    void r4() {
        if (in.alternativeSetup || in.fixedEmphasis) step(LowLatencyRouteStep::T1OnS);
        out.alternateOutput = true;
    }
    void r3() {
        // The copy is skipped when S is already the output, since it would overwrite the signal S
        // holds.
        if (!out.alternateOutput) step(LowLatencyRouteStep::CopyMToS);
        r4();
    }
    void r2() {
        step(LowLatencyRouteStep::T2OnS);
        if (!in.modeFlagB) return;
        if (!in.deemphasis) return r3();
        if (out.alternateOutput) r4();
    }
    void r1() {
        if (in.mode6Option) return r2();
        if (in.modeFlagB && out.alternateOutput) r4();
    }
};

}  // namespace

// Walks the switches once and returns the steps in the order stage 34 must run them. Example:
// de-emphasis on, modeFlag off, mode 4, mode6Option off, modeFlagB on and fixedEmphasis on gives
// CopyMToS, T1OnM, T1OnS with S as the output.
LowLatencyRoute low_latency_output_route(const LowLatencyRouteInputs& in) {
    Router r{in, {}};
    r.out.alternateOutput = in.alternateOutput;
    if (in.deemphasis) {
        if (in.modeFlag) {
            r.step(LowLatencyRouteStep::T1OnM);
            if (in.mode6Option) {
                r.out.alternateOutput = true;
                r.r2();
            } else if (in.modeFlagB) {
                r.r4();
            } else {
                r.out.alternateOutput = true;
            }
        } else if (in.mode == 4) {
            // The copy has to precede T1OnM, so that S receives the signal before T1 has worked on
            // M.
            r.step(LowLatencyRouteStep::CopyMToS);
            r.step(LowLatencyRouteStep::T1OnM);
            r.out.alternateOutput = true;
            r.r1();
        } else {
            // With this cleared, neither branch of r1 reaches r4, so M stays the output here even
            // when T2OnS is added.
            r.out.alternateOutput = false;
            r.step(LowLatencyRouteStep::T1OnM);
            r.r1();
        }
    } else if (in.mode6Option) {
        r.r2();
    } else if (in.modeFlagB) {
        r.r3();
    }
    return r.out;
}

void low_latency_emphasis_setup(const LowLatencyEmphasisSwitches& s, LowLatencyEmphasisParams (&b)[kEmphasisBlocks],
                                int32_t preFirstWord, int32_t& deFirstWord) {
    if (!s.alternativeSetup && !s.fixed) {
        for (int k : {kP1, kT1, kD1, kD2}) {
            b[k].fixedResponse = 0;
            b[k].custom = s.custom;
            b[k].timeConstant = s.customTimeConstant;
        }
        // Only the switch is written for D3; its time constant stays as it was. P2 and P3 are not
        // touched at all in this branch.
        b[kD3].fixedResponse = 0;
        b[kD3].custom = s.custom;
    } else {
        for (int k : {kP1, kP3, kT1, kD1, kD2, kD3}) {
            // The fixed response and a custom time constant exclude each other here: these six
            // blocks lose their custom flag, and only P2 and T2 may still use one, through
            // secondCustom.
            b[k].custom = 0;
            b[k].fixedResponse = s.fixed;
        }
        deFirstWord = preFirstWord;
        for (int k : {kP2, kT2}) {
            b[k].custom = s.secondCustom;
            b[k].timeConstant = s.customTimeConstant;
        }
    }
    // The fixed switch alone does not request a phase; only the alternative set-up does.
    const uint8_t phase = s.alternativeSetup ? s.phase : 0;
    b[kT1].phaseRequest = phase;
    b[kT2].phaseRequest = phase;
    // The whole record is replaced, so the phase request is passed back in to keep its value.
    b[kD4] = {0, s.d4Custom, s.d4TimeConstant, b[kD4].phaseRequest};
    b[kD5] = {0, s.d5Custom, s.d5TimeConstant, b[kD5].phaseRequest};
}

// ---- Stages 29, 30 and 34 ----------------------------------------------------------------------

LowLatencyPassCutoff low_latency_pass_cutoff(const LowLatencyPassCutoffInputs& in) {
    LowLatencyPassCutoff out;
    const bool first = in.pass == 0;
    // In modes 4 and 5 the second limit holds on each pass, in other modes on pass 0 only. If the
    // limit is set while secondOn is clear, the cut-off is 100000 but the on flag is still set. In
    // mode 1, pass 1 skips both limits and can only take the main low-pass.
    if ((in.mode == 4 || in.mode == 5 || first) && in.secondLimit) {
        out.on = true;
        out.c = in.secondOn ? in.secondFrequency : 100000.0f;
    } else if (first && in.thirdLimit) {
        out.on = true;
        out.c = in.thirdOn ? in.thirdFrequency : 100000.0f;
    } else if (in.mainLowpass) {
        // The on flag stays clear, so this cut-off can start filter B, but filter A then runs only
        // through the force switch.
        out.c = in.lowpassFrequency;
    }
    return out;
}

bool low_latency_filter_a_runs(uint8_t force, bool lowpassHear, bool bypass, float limit,
    const LowLatencyPassCutoff& cut) {
    if (force == 1 && !lowpassHear) return !(bypass && !cut.on);
    // With the flag on and c at 18000, a limit of 20000 runs the filter and one of 16000 does not.
    return limit >= cut.c && cut.on;
}

namespace {

constexpr int kStride = 4224;

// Clamped to the stride, so work on one channel cannot run into the next.
int frame_of(const LowLatencyStageRun& r) { return r.context ? std::clamp(r.context->frameSize, 0, kStride) : 0; }
int channels_of(const LowLatencyStageRun& r) { return std::clamp(int(r.channels), 0, 2); }

// The ten output emphasis blocks of the chain, in LowLatencyEmphasisBlock order.
EmphasisResponse* emphasis_block(const LowLatencyStageRun& r, int k) {
    if (!r.chain) return nullptr;
    const ChainBlocks& b = r.chain->blocks;
    // The subtractions rely on the enum order P1 to P3, T1 to T2, D1 to D5: kT2 is 4 and kT1 is 3,
    // giving deEmphasisA[1]. Callers must pass k within the enum.
    if (k <= kP3) return b.preEmphasis[k - kP1];
    if (k <= kT2) return b.deEmphasisA[k - kT1];
    return b.deEmphasisB[k - kD1];
}

template <class E>
LowLatencyEmphasisParams read_params(const E* e, bool phase) {
    return {e->tables_mode, e->custom_time, e->time_us, phase ? e->analog_phase : uint8_t(0)};
}
template <class E>
void write_params(E* e, const LowLatencyEmphasisParams& p, bool phase) {
    e->tables_mode = p.fixedResponse;
    e->custom_time = p.custom;
    e->time_us = p.timeConstant;
    if (phase) e->analog_phase = p.phaseRequest;
}

// The set-up of this pass written into the given blocks only; each block's parameters as they
// now stand (a missing block: what the set-up gives). Each shared block is set up inside the
// waited stage that uses it, so the next block's set-up never changes a block this one still uses.
struct EmphasisParamsSet {
    LowLatencyEmphasisParams p[kEmphasisBlocks] = {};
};
// Reads the listed blocks, applies the set-up rules to the full array and writes back the listed
// ones only. In the result, entries of unlisted blocks started from zeros and not from the block,
// so callers should read only those they listed.
EmphasisParamsSet set_up(LowLatencyStageRun& r, std::initializer_list<int> blocks) {
    EmphasisParamsSet out;
    LowLatencyEmphasisParams (&p)[kEmphasisBlocks] = out.p;
    static const ChainBlocks kNone{};
    const ChainBlocks& b = r.chain ? r.chain->blocks : kNone;
    const auto phased = [](int k) { return k == kT1 || k == kT2; };
    const auto get = [&](int k) -> LowLatencyEmphasisParams {
        if (phased(k)) {
            const auto* e = b.deEmphasisA[k - kT1];
            return e ? read_params(e, true) : LowLatencyEmphasisParams{};
        }
        const auto* e = k <= kP3 ? b.preEmphasis[k - kP1] : b.deEmphasisB[k - kD1];
        return e ? read_params(e, false) : LowLatencyEmphasisParams{};
    };
    // Reading comes first because the set-up leaves some fields alone, such as D3's time constant
    // in the normal set-up; without it the write-back would zero them.
    for (int k : blocks) p[k] = get(k);
    // The first word of a settings record stands in the block's mode (the emphasis standard).
    const int32_t preWord = b.preEmphasis[0] ? b.preEmphasis[0]->mode : 0;
    int32_t deWord = 0;
    low_latency_emphasis_setup(r.sw.output.emphasis, p, preWord, deWord);
    // The same condition under which the set-up assigns deWord. Otherwise deWord is still 0 and
    // must not replace a block's mode.
    const bool copyWord = r.sw.output.emphasis.alternativeSetup || r.sw.output.emphasis.fixed;
    for (int k : blocks) {
        if (phased(k)) {
            if (auto* e = b.deEmphasisA[k - kT1]) {
                write_params(e, p[k], true);
                if (copyWord) e->mode = deWord;
            }
            continue;
        }
        auto* e = k <= kP3 ? b.preEmphasis[k - kP1] : b.deEmphasisB[k - kD1];
        if (!e) continue;
        write_params(e, p[k], false);
        if (copyWord && k >= kD1) e->mode = deWord;
    }
    return out;
}

// The first n samples of every channel from one buffer set to another, in direction order (the
// byte then flips).
void copy_buffers(LowLatencyStageRun& r, float* to, const float* from) {
    const int n = frame_of(r), channels = channels_of(r);
    const bool backwards = r.direction != 0;
    // With either pointer null nothing is copied, yet the byte still flips. The two buffer sets
    // must not overlap, as memcpy requires.
    if (to && from)
        for (int k = 0; k < channels; ++k) {
            const int c = backwards ? channels - 1 - k : k;
            std::memcpy(to + size_t(c) * kStride, from + size_t(c) * kStride, sizeof(float) * size_t(n));
        }
    r.direction ^= 1;
}

float* second_output(const LowLatencyStageRun& r) { return r.state ? r.state->secondOutput : nullptr; }

// P1 runs before the copy, so the second output starts from the signal with P1 already applied.
void stage29(LowLatencyStageRun& r) {
    const EmphasisParamsSet e = set_up(r, {kP1, kP2, kP3, kD1, kD2, kD3});
    if (r.sw.output.outputEmphasis) low_latency_call(r, 29, LowLatencyBlock::OutputEmphasis, r.buffers, kP1, 0, 0.0f);
    r.alternateOutput = r.mode.modeFlag;
    if (r.mode.passCount != 2) {
        // S is not filled in a single-pass run, so the option is cleared to keep stage 34 from
        // taking the r2 path for it.
        r.mode.mode6Option = 0;
        return;
    }
    float* S = second_output(r);
    copy_buffers(r, S, r.buffers);
    if (r.mode.mode6Option) {
        low_latency_call(r, 29, LowLatencyBlock::OutputEmphasis, S, kD2, 0, 0.0f);
        const uint8_t p2 = e.p[kP2].custom;
        if (p2) low_latency_call(r, 29, LowLatencyBlock::OutputEmphasis, S, kP2, 0, 0.0f);
        // From here on the option tells whether P2 was applied to S, and stage 34 enters its T2
        // step only in that case.
        r.mode.mode6Option = p2;
    }
}

// Needs two channels one stride apart. Scale 1 followed by scale 0.5 restores the input: 0.6 and
// 0.2 become 0.8 and 0.4, then 0.6 and 0.2 again.
void sum_difference(float* x, int n, float scale) {
    float* y = x + kStride;
    for (int i = 0; i < n; ++i) {
        const float l = x[i], rr = y[i];
        x[i] = (l + rr) * scale;
        y[i] = (l - rr) * scale;
    }
}

void stage30(LowLatencyStageRun& r) {
    // Done ahead of the hear check, so D4 and D5 receive their parameters even when the passes are
    // skipped.
    const EmphasisParamsSet e = set_up(r, {kD4, kD5});
    const LowLatencyRunSwitches& sw = r.sw;
    const LowLatencyOutputSwitches& o = sw.output;
    if (sw.hearGate && sw.hearPoint < kHearLowLatencyOutputPasses) return;
    const int n = frame_of(r), channels = channels_of(r);
    const LowLatencyRunMode& m = r.mode;
    const uint8_t d4 = e.p[kD4].custom, d5 = e.p[kD5].custom;
    for (int k = 0; k < m.passCount && k < 2; ++k) {
        float* x = k == 0 ? r.buffers : second_output(r);
        // Without a second output the pass loop ends after the main buffers.
        if (!x) break;
        bool midSide = false;
        if (k == 0) {
            if (sw.secondLimit && o.outputDelay) low_latency_call(r, 30, LowLatencyBlock::OutputDelay, x, 0, 0, 0.0f);
            midSide = channels == 2 && o.midSide;
        }
        LowLatencyPassCutoffInputs in;
        in.mode = m.mode;
        in.pass = k;
        in.secondLimit = sw.secondLimit, in.secondOn = r.filters.secondOn,
        in.secondFrequency = r.filters.secondFrequency;
        in.thirdLimit = sw.thirdLimit, in.thirdOn = r.filters.thirdOn, in.thirdFrequency = r.filters.thirdFrequency;
        in.mainLowpass = sw.mainLowpass, in.lowpassFrequency = r.filters.lowpassFrequency;
        const LowLatencyPassCutoff cut = low_latency_pass_cutoff(in);
        // Filter B is needed only when the run's limit lies above the cut-off: 20000 against 16000
        // filters at 16000, while the default of 100000 leaves it out.
        if (m.lowpassLimit > cut.c) low_latency_call(r, 30, LowLatencyBlock::OutputFilterB, x, k, 0, cut.c,
            m.highpassFrequency);
        if (k == 0 && o.workerStereo && channels == 2) low_latency_call(r, 30, LowLatencyBlock::WorkerStereo, x, 0, 0,
            0.0f);
        // D4 and D5 run on the second pass in full mode, and on either pass when neither limit is
        // set.
        if ((k % 2 == 1 && m.fullMode) || (!sw.secondLimit && !sw.thirdLimit)) {
            if (d4) low_latency_call(r, 30, LowLatencyBlock::OutputEmphasis, x, kD4, 0, 0.0f);
            if (d5) low_latency_call(r, 30, LowLatencyBlock::OutputEmphasis, x, kD5, 0, 0.0f);
        }
        // Both conversions depend on midSide alone and not on whether filter A runs, so the
        // channels are always restored before sanitising.
        if (midSide) sum_difference(x, n, 1.0f);
        if (low_latency_filter_a_runs(o.force, m.lowpassHear != 0, sw.bypass != 0, m.lowpassLimit, cut))
            low_latency_call(r, 30, LowLatencyBlock::OutputFilterA, x, k, cut.on ? 1 : 0, cut.c);
        if (midSide) sum_difference(x, n, 0.5f);
        low_latency_sanitize(x, kStride, channels, n, r.direction);
    }
}

void stage34(LowLatencyStageRun& r) {
    // Only the writing into T1 and T2 matters here; the returned parameters are not needed.
    set_up(r, {kT1, kT2});
    const LowLatencyOutputSwitches& o = r.sw.output;
    const int n = frame_of(r), channels = channels_of(r);
    // The gain comes before the routing, so a CopyMToS step copies samples that already carry it.
    low_latency_output_gain(r.buffers, kStride, channels, n, o.outputGain, r.direction);
    LowLatencyRouteInputs in;
    in.deemphasis = o.deemphasis;
    in.modeFlag = r.mode.modeFlag;
    in.mode = r.mode.mode;
    in.mode6Option = r.mode.mode6Option;
    in.modeFlagB = r.mode.modeFlagB;
    in.alternativeSetup = o.emphasis.alternativeSetup;
    in.fixedEmphasis = o.emphasis.fixed;
    in.alternateOutput = r.alternateOutput;
    const LowLatencyRoute route = low_latency_output_route(in);
    float* S = second_output(r);
    for (int i = 0; i < route.count; ++i) {
        switch (route.steps[i]) {
        case LowLatencyRouteStep::T1OnM: low_latency_call(r, 34, LowLatencyBlock::OutputEmphasis, r.buffers, kT1, 0,
            0.0f); break;
        case LowLatencyRouteStep::T2OnS: low_latency_call(r, 34, LowLatencyBlock::OutputEmphasis, S, kT2, 0,
            0.0f); break;
        case LowLatencyRouteStep::T1OnS: low_latency_call(r, 34, LowLatencyBlock::OutputEmphasis, S, kT1, 0,
            0.0f); break;
        case LowLatencyRouteStep::CopyMToS: copy_buffers(r, S, r.buffers); break;
        }
    }
    r.alternateOutput = route.alternateOutput;
    // The end of the pass converts the main buffers: the second output is moved into them.
    if (r.alternateOutput && S) {
        // The copy flips the direction byte; putting the old value back leaves it as the routing
        // steps ended.
        const uint8_t keep = r.direction;
        copy_buffers(r, r.buffers, S);
        r.direction = keep;
    }
}

}  // namespace

void low_latency_output_stage(LowLatencyStageRun& r, int stage) {
    if (stage == 29) stage29(r);
    if (stage == 30) stage30(r);
    if (stage == 34) stage34(r);
}

void low_latency_output_real_call(LowLatencyStageRun& r, const LowLatencyCall& c) {
    WorkerBlockSet* set = r.set;
    ChainContext* ctx = r.context;
    float* x = c.buffers;
    // Also catches a missing second output, which stages 29 and 34 pass on without checking.
    if (!r.chain || !set || !ctx || !x) return;
    const int channels = channels_of(r);
    const ScratchRecord pair{set->work, set->fft[0], nullptr, nullptr};
    switch (c.block) {
    case LowLatencyBlock::OutputEmphasis:
        // The range check guards the index arithmetic in emphasis_block, which has no check of its
        // own.
        if (c.key[0] >= 0 && c.key[0] < kEmphasisBlocks)
            if (EmphasisResponse* e = emphasis_block(r, c.key[0]))
                emphasis_apply_frame(e, ctx, set->work, set->fft[0], x, channels, r.direction);
        return;
    case LowLatencyBlock::OutputDelay:
        if (auto* d = r.chain->blocks.outputDelay) d->Process(ctx, x, channels, r.direction);
        return;
    case LowLatencyBlock::OutputFilterB:
    case LowLatencyBlock::OutputFilterA: {
        const bool b = c.block == LowLatencyBlock::OutputFilterB;
        // Slot 0 of the worker's filters serves filter B and slot 1 filter A.
        OutputFilter* f = set->filters[b ? 0 : 1];
        if (!f) return;
        f->sample_rate = ctx->sampleRate;
        f->Configure(ctx->fftOrder, 0, 8);
        if (OutputFilterSettings* s = f->settings) {
            if (b) {
                s->lowpass_end = c.value[0];
                s->highpass_freq = c.value[1];
            } else {
                // key[1] carries the cut-off's on flag. When it is clear, the start is set equal
                // to the lowpass_end in the same settings record and the cut-off value is ignored.
                s->lowpass_start = c.key[1] ? c.value[0] : s->lowpass_end;
            }
        }
        f->Process(&pair, x, channels, &r.direction);
        return;
    }
    case LowLatencyBlock::WorkerStereo:
        if (Stereo* st = set->mono) st->Process(&pair, set->big[0], ctx, set->guard, x, 1, r.direction, 0);
        return;
    default:
        return;
    }
}

void low_latency_take_output_switches(LowLatencyOutputSwitches& k, const ProcessingChain& c, bool streamingDeemphasis,
                                      float streamingTime, bool hdDeemphasis, float hdTime) {
    // Resetting first means fields not assigned below hold their defaults, a gain of 1 and
    // switches at 0, and nothing survives from an earlier restart. The delay switch likewise stays
    // 0 without a delay block or its settings.
    k = LowLatencyOutputSwitches{};
    // The two free de-emphasis blocks serve the streaming and the HD streaming de-emphasis.
    k.emphasis.d4Custom = streamingDeemphasis ? 1 : 0;
    k.emphasis.d4TimeConstant = streamingTime;
    k.emphasis.d5Custom = hdDeemphasis ? 1 : 0;
    k.emphasis.d5TimeConstant = hdTime;
    if (const auto* d = c.blocks.outputDelay)
        if (const ChannelDelaySettings* s = d->settings) k.outputDelay = s->on;
}
