/*
 * Takes one windowed frame at a time through the declipper or the dequantizer and writes the
 * result back over the input. Process fills a view of the frame inside the block (windows, scratch
 * pointers, copies, settings), RunChannelJob works on one channel of that view, and the results
 * return through restored, restored_flag and marks. Channel 1 may run on another thread, so the
 * view has to be complete before the post and unchanged until the wait ends. Display curves leave
 * through a front/hold pair of atomics, meters and traces through single atomic values.
 */
#include "dsp/zivirazid/declip_block.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/zivirazid/declip.h"
#include "dsp/zivirazid/declip_job.h"
#include "dsp/zivirazid/declip_settings.h"
#include "platform/thread_registry.h"

namespace {

// Caps of the CPU limit level: step reduction, distortion, quality.
struct CpuCaps {
    float stepReduction, distortion;
    int quality;
};
// Each step up tightens all three caps. Levels below 0 act as 0 and levels above 4 act as 4, so
// any integer is accepted.
CpuCaps cpu_caps(int level) {
    if (level <= 0) return {0.99f, 0.25f, 1000};
    if (level == 1) return {0.93f, 0.12f, 40};
    if (level == 2) return {0.87f, 0.10f, 32};
    if (level == 3) return {0.78f, 0.08f, 26};
    return {0.71f, 0.06f, 20};
}

}  // namespace

// Turns the even number d, taken from quality and corrected for distortion, into a pass count by
// dividing it by a multiple of -ln(s): the closer the step factor s is to 1, the more passes. With
// level 1, quality 50, step 0.95 and distortion 0.1, s is 0.93, d is capped to 40, the divisor is
// about 0.377 and the result is 106.
int zivirazid_iterations(float quality, float stepReduction, float maxDistortion, int cpuLimit) {
    const CpuCaps caps = cpu_caps(cpuLimit);
    const float s = std::min(caps.stepReduction, stepReduction);
    float L = std::max(0.01f, maxDistortion);
    int d = int(quality);  // toward zero
    d -= d % 2;            // toward zero to an even number
    // The cap comes before the distortion correction, which can still move d past it. The caps are
    // even, so d stays even.
    d = std::min(d, caps.quality);
    // Adds 2 for each factor of 0.68 needed to bring L down to about 0.1. For L = 0.25 the passes
    // give 0.170, 0.116 and 0.079, so d grows by 6. Exactly 0.1f takes neither branch.
    if (L > 0.1f) {
        float prev;
        do {
            d += 2;
            prev = L;
            L *= 0.68062496f;
        } while (!(prev <= 0.14692379f));
    } else if (L < 0.1f) {
        // The mirror case: 2 less for each factor of 1.47 needed to bring L up to about 0.1. The
        // lower bound of 0.01 on L keeps this to six passes, so d falls by 12 at most. L has to be
        // positive here, as multiplying zero would never end the loop.
        float prev;
        do {
            d -= 2;
            prev = L;
            L *= 1.4692379f;
        } while (!(prev >= 0.0680625f));
    }
    const float ln = float(std::log(double(s)));
    const float product = -5.198264602161067f * ln;
    const float v = std::round(float(d) / product);  // half away from zero; s = 0 gives 0
    // A negative step factor makes the logarithm NaN, which must not reach the integer conversion;
    // it gives the minimum of 8, as does a count that came out small or negative.
    return std::max(8, std::isfinite(v) ? int(v) : 8);
}

int dequantizer_iterations(float quality, float W, float* X) {
    const float limit = 1.0f - quality;
    int I = 0;
    // Negated comparisons send a NaN into the loop, where the limit of 40 ends it.
    if (!(W <= limit)) {
        float p = W * W;  // W^(i + 1) for i = 1
        I = 1;
        while (!(p <= limit) && I < 40) {
            p *= W;
            ++I;
        }
    }
    float sum = 1.0f, term = 1.0f;
    for (int i = 0; i <= I; ++i) {  // 1 + W + ... + W^(I + 1)
        term *= W;
        sum += term;
    }
    if (X) *X = sum;
    return I;
}

// Above 512 the ring spans about 65,536 samples whatever the size: 64 blocks at 1,024 and 16 at
// 4,096. Sizes beyond 65,536 still get one block.
int zivirazid_history_blocks(int fftSize) {
    return fftSize <= 512 ? kDeclipMaxHistoryBlocks : std::max(1, 65536 / std::max(fftSize, 1));
}

// ---------------------------------------------------------------- Declip

template <int K>
Declip<K>::Declip(void* settingsRecord, int jobCode) : job_code(jobCode), settings(settingsRecord) {
    latency = 0;
    // All samples start as kept, so nothing counts as restored before the first frame.
    std::memset(marks, 1, sizeof marks);
    std::memset(dewindowed, 0, sizeof dewindowed);
    std::memset(restored, 0, sizeof restored);
    std::memset(framed_input, 0, sizeof framed_input);
    if constexpr (K == 1)
        for (auto& ch : channels) ch.peakReference = ch.peakRestored = 0.0f;
    Reset();
}

template <int K>
void Declip<K>::Reset() {
    Audio::Reset();
    chain_flag = 1;
    cpu_limit = 0;
    // Setting the order again, even though it is unchanged, is what puts the channels back to
    // their start: for the zivirazid it restarts the level history.
    SetFftOrder(fft_order);
}

template <int K>
void Declip<K>::SetFftOrder(int order) {
    // The base goes first because the channels below take fft_order and fft_size from it, not from
    // the argument.
    Audio::SetFftOrder(order);
    for (auto& ch : channels) {
        if constexpr (K == 1) {
            // Until the block has been given a rate, the channel keeps the one it already holds.
            ch.SetBlock(fft_order, sample_rate > 0.0f ? sample_rate : ch.sampleRate);
            ch.RestartHistory(fft_size);
        } else {
            ch.SetFftOrder(fft_order);
        }
    }
}

template <int K>
void Declip<K>::RunChannelJob(int c) {
    if (c < 0 || c > 1) return;
    const int at = c * kDeclipChannelStride;
    if constexpr (K == 1) {
        Declip1Ch& ch = channels[c];
        // Detection tags the clipped samples from the de-windowed frame, and the tags must exist
        // before the restoration uses them. The restoration itself works on the windowed frame,
        // while input_copy supplies the signal as it was before any taper conversion.
        declip_detect_clipping(&ch, dewindowed[c], peak[c]);
        ch.MarkMp3Margin(dewindowed[c]);
        restored_flag[c] = declip_spectral_step(&ch, chain_buffers + at, framed_input[c], restored[c], iterations,
                                                &gain_cap[c], input_copy + at, work_a + at, &ch.frames,
                                                overlap_lead, overlap_tail)
                               ? 1
                               : 0;
    } else {
        channels[c].Dequantize(spectrum_buffer + at, framed_input[c], restored[c], iterations, work_b + at);
    }
}

template <int K>
void Declip<K>::RunJob(void* block, int32_t, int32_t channel) {
    if (block) static_cast<Declip<K>*>(block)->RunChannelJob(channel);
}

// The member templates are defined in this file, so both variants have to be instantiated here for
// other files to link against them.
template class Declip<1>;
template class Declip<2>;

// ---------------------------------------------------------------- wrapper

template <int K>
ZivirazidWrapper<K>::ZivirazidWrapper() {
    cpu_limit = 0;
    std::memset(own_window, 0, sizeof own_window);
    std::memset(own_soft_inverse, 0, sizeof own_soft_inverse);
    std::memset(own_inverse, 0, sizeof own_inverse);
    Reset();
}

template <int K>
void ZivirazidWrapper<K>::Reset() {
    Audio::Reset();
    // Process hands this flag on to the block, where a nonzero value allows a two-channel frame to
    // use the job thread.
    chain_flag = 1;
    convert_window = 0;
    edge_window = 0;
    for (int c = 0; c < 2; ++c) {
        peak_in[c].store(0.0f, std::memory_order_relaxed);
        peak_out[c].store(0.0f, std::memory_order_relaxed);
    }
    meters_new.store(0, std::memory_order_relaxed);
    display_count.store(2, std::memory_order_relaxed);
    std::memset(curves, 0, sizeof curves);
    for (auto& u : display_updated) u.store(0, std::memory_order_relaxed);
    display_hold.store(0, std::memory_order_relaxed);
    display_front.store(0, std::memory_order_relaxed);
    display_margin.store(0, std::memory_order_relaxed);
    cpu_limit = 0;
    // Makes the next frame overwrite the stored peaks instead of taking the maximum with them.
    meters_restart.store(1, std::memory_order_release);
}

template <int K>
const float (*ZivirazidWrapper<K>::AcquireDisplay())[kCurveFloats] {
    for (;;) {
        const uint8_t i = display_front.load(std::memory_order_seq_cst);
        display_hold.store(uint8_t(i + 1), std::memory_order_seq_cst);
        if (display_front.load(std::memory_order_seq_cst) == i) return curves[i];
    }
}

template <int K>
bool ZivirazidWrapper<K>::PrepareWindows(ChainContext* ctx, const float* buffers, int C, const float** window,
                                         const float** soft, const float** inverse) {
    const ChainWindows* set = ctx->chainWindows;
    const int N = fft_size;
    // A false return makes Process leave the frame alone, so a window set too short for the frame
    // is never read past its end.
    if (!set || set->capacity < N) return false;
    const float t = set->floor;
    if (convert_window) {
        // The raised taper M = 0.96 T + 0.04: 1 / (M (1 - t) + t), 1 / max(M, 1e-10).
        *window = set->wide;
        *soft = set->wide_inverse;
        *inverse = set->wide_reciprocal;
    } else {
        *window = set->window;
        *soft = set->inverse;
        *inverse = set->reciprocal_eps;
    }
    if (!*window || !*soft || !*inverse) return false;
    if (edge_window) {
        // Lifts the window's floor when the frame's edges are loud relative to its peak. With an
        // edge of 100 and a peak of 1,000, H is 0.4: a window value of 0 becomes 0.4 and a value
        // of 1 stays 1. Silent edges give H = 0 and the same window. The peak starts at 1 so that
        // silence does not divide by zero, and both channels share one H so their windows match.
        float e = 0.0f, p = 1.0f;
        for (int c = 0; c < C; ++c) {
            const float* x = buffers + c * kDeclipChannelStride;
            e = std::max({e, std::fabs(x[0]), std::fabs(x[N - 1])});
            for (int i = 0; i < N; ++i) p = std::max(p, std::fabs(x[i]));
        }
        const float H = std::min(0.5f, 4.0f * e / p);
        const float* w = *window;
        for (int i = 0; i < N; ++i) {
            own_window[i] = H + (1.0f - H) * w[i];
            // Both inverses must be rebuilt from the lifted window, or de-windowing would no
            // longer undo it.
            own_soft_inverse[i] = 1.0f / (own_window[i] * (1.0f - t) + t);
            own_inverse[i] = 1.0f / std::max(own_window[i], 1e-10f);
        }
        *window = own_window;
        *soft = own_soft_inverse;
        *inverse = own_inverse;
    }
    return true;
}

namespace {

// The zivirazid channel's settings snapshot. The record's names map onto the channel's roles:
// tilt = the phase of the detection's rotation, the veils = its peak envelopes, the margins =
// its thresholds, the history removal = its percentiles.
void write_snapshot(Declip1Ch& ch, const ZivirazidSettings& s, float fs, int order, float stepReduction,
                    float maxDistortion, int cpuLimit, const float* window, const float* soft) {
    // Comes first because the copies at the end take their length from ch.n. The snapshot is
    // written anew for each frame, so a changed setting takes effect with the next one.
    ch.SetBlock(order, fs > 0.0f ? fs : 48000.0f);
    ch.widen = s.analogInput != 0;
    ch.levelLimit = s.maxRestoredPeak;
    ch.shrinkDecay = stepReduction;
    // A lower distortion limit starts the shrink nearer to 1: 0.12 gives 0.88.
    ch.shrinkStart = 1.0f - maxDistortion;
    ch.consistent = s.doNotAllowPeaksLower != 0;
    ch.baseStrength = s.notIfNotNeededStrength;
    ch.slopeThreshold = s.notIfNotNeededStrengthMore;
    ch.alpha1 = s.marginDefinitely;
    ch.alpha2 = s.marginLikely;
    ch.alpha3 = s.marginMaybe;
    ch.minThreshold = s.notClippedIfBelow;
    ch.tiltRequired = s.onlyIfTiltFound != 0;
    ch.runShapeMargin = s.straightLineMargin;
    ch.neighbourEpsilon = s.clippedIfBelowShortTermMargin;
    ch.neighbourTest = s.clippedIfBelowShortTermOn != 0;
    ch.percentLong = s.percentageToRemove;
    ch.percentFrame = s.percentageToRemoveShort;
    ch.phaseDefault = s.defaultCenterTilt;
    ch.phaseStepLimit = s.tiltMaximumMotion;
    ch.phaseSearch = s.tiltLevelDetection != 0;
    ch.phaseLow = s.tiltMinimumLevel;
    ch.phaseHigh = s.tiltMaximumLevel;
    ch.symmetricLevels = s.histogramSymmetrical != 0;
    ch.levelSourceMode = s.declipIf;
    ch.levelSourceFactor = s.declipIfLongMargin;
    ch.combineMaximum = s.adjustLikely != 0;
    ch.combineMinimum = s.adjustMaybe != 0;
    ch.decayFast = s.veilNormalDownspeed;
    ch.decaySlow = s.veilAfterSpikeDownspeed;
    ch.recoveryMs = s.veilReductionTime;
    ch.envelopeFactor = s.veilMargin;
    ch.mp3Input = s.mp3 != 0;
    // With the MP3 option off, the margin is 1 and the sample count 0, whatever the record holds.
    ch.mp3Margin = ch.mp3Input ? s.mp3Margin : 1.0f;
    ch.mp3MarginSamples = ch.mp3Input ? s.mp3MarginSamples : 0;
    ch.finalLimit = s.allowAddDynamics;
    ch.finalGain = s.allowAddDynamicsDynamic;
    ch.finalMode = cpuLimit;
    // The restoration's peak measure and change weights de-window the frame; its level limit
    // follows the window.
    const int n = ch.n;
    std::memcpy(ch.weightWindow, soft, sizeof(float) * size_t(n));
    std::memcpy(ch.changeWeights, soft, sizeof(float) * size_t(n));
    std::memcpy(ch.levelEnvelope, window, sizeof(float) * size_t(n));
}

}  // namespace

template <int K>
void ZivirazidWrapper<K>::Process(ScratchPool* pool, DeclipJobSlot* slot, ChainContext* ctx, float* spectrum,
                                  float* buffers, Declip<K>* block, int C) {
    // Only what the blocks can serve is processed; everything else passes through unchanged.
    if (!ctx || !buffers || !block || C < 1 || C > 2) return;
    const int F = ctx->frameSize;
    if (ctx->fftOrder < 8 || ctx->fftOrder > 12 || F < 1 || F > kDeclipMaxFrame) return;
    if constexpr (K == 2) {
        if (!spectrum) return;
    }
    // 1. Orders and rate.
    if (ctx->fftOrder != fft_order) Audio::SetFftOrder(ctx->fftOrder);
    sample_rate = block->sample_rate = ctx->sampleRate;
    // Called only on a change, since it restarts the zivirazid's level history and doing so for
    // each frame would leave none. The rate is stored beforehand because the channels are set up
    // with it.
    if (block->fft_order != fft_order) block->SetFftOrder(fft_order);
    const int S = fft_size;
    if (F > S) return;
    // 2, 3. Window triple.
    const float *window = nullptr, *soft = nullptr, *inverse = nullptr;
    if (!PrepareWindows(ctx, buffers, C, &window, &soft, &inverse)) return;
    const ChainWindows* set = ctx->chainWindows;
    // 4, 7. Scratch, all or nothing: with a short pool the block passes through.
    ScratchClaim claim(pool);
    float *input_copy = nullptr, *output = nullptr, *work_a = nullptr, *work_b = nullptr;
    if constexpr (K == 1) {
        if (!claim.Take(input_copy, output, work_a)) return;
    } else {
        if (!claim.Take(output, work_b)) return;
    }
    // Has to be taken before the taper conversion, because the restoration wants the unconverted
    // frame as its reference signal.
    if constexpr (K == 1)
        for (int c = 0; c < C; ++c)
            std::memcpy(input_copy + c * kDeclipChannelStride, buffers + c * kDeclipChannelStride, sizeof(float) * size_t(F));
    // 5. Into the raised taper.
    if (convert_window)
        for (int c = 0; c < C; ++c) {
            float* x = buffers + c * kDeclipChannelStride;
            // Multiplying by the ratio of the two windows swaps the taper in one step, without
            // dividing by window values near zero. The opposite ratio is applied to the output.
            for (int i = 0; i < F; ++i) x[i] *= set->wide_over_narrow[i];
        }
    // 6, 8. The block's view of this frame.
    block->chain_flag = chain_flag;
    block->frame_window = window;
    block->frame_soft_inverse = soft;
    block->frame_inverse = inverse;
    block->frame_accumulator = set;
    block->window_sum = set->window_sum;
    block->cpu_limit = cpu_limit;
    block->job_slot = slot;
    block->input_copy = input_copy;
    block->work_a = work_a;
    block->work_b = work_b;
    block->chain_buffers = buffers;
    block->spectrum_buffer = spectrum;
    block->overlap_lead = ctx->overlap;
    block->overlap_tail = ctx->tail;

    // A single channel gains nothing from the second thread, and a failed job thread is not used
    // again by this test.
    const bool threaded = block->chain_flag != 0 && C == 2 && slot && !slot->Failed();
    if constexpr (K == 1) {
        const auto* s = static_cast<const ZivirazidSettings*>(block->settings);
        const ZivirazidSettings defaults;
        if (!s) s = &defaults;
        // 9. CPU limit caps.
        const CpuCaps caps = cpu_caps(cpu_limit);
        const float stepReduction = std::min(caps.stepReduction, s->stepReduction);
        const float L = std::max(0.01f, s->maxDistortion);
        // The smaller of cap and setting, but at least 0.01: at level 1 a setting of 0.2 becomes
        // 0.12, and 0.005 becomes 0.01.
        const float distortion = caps.distortion < s->maxDistortion ? std::max(0.01f, caps.distortion) : L;
        // 10. Snapshots, frames, de-windowed frames and their peaks.
        for (int c = 0; c < C; ++c) {
            write_snapshot(block->channels[c], *s, ctx->sampleRate, fft_order, stepReduction, distortion, cpu_limit,
                           window, soft);
            const float* x = buffers + c * kDeclipChannelStride;
            std::memcpy(block->framed_input[c], x, sizeof(float) * size_t(S));
            float most = 0.0f;
            for (int i = 0; i < S; ++i) {
                // Undoes the window so that detection compares true levels along the frame;
                // otherwise clipped tops near the edges would look lower than those in the middle.
                block->dewindowed[c][i] = inverse[i] * x[i];
                most = std::max(most, std::fabs(block->dewindowed[c][i]));
            }
            block->peak[c] = most;
        }
        // 11, 12.
        block->gain_cap[0] = block->gain_cap[1] = 0.0f;
        // Gets the settings uncapped, as the function applies the step and quality caps itself.
        block->iterations = zivirazid_iterations(s->quality, s->stepReduction, s->maxDistortion, cpu_limit);
    } else {
        const auto* s = static_cast<const DequantizerSettings*>(block->settings);
        const DequantizerSettings defaults;
        if (!s) s = &defaults;
        float X = 1.0f;
        block->iterations = dequantizer_iterations(s->quality, s->stepReduction, &X);
        for (int c = 0; c < C; ++c) {
            DequantizerChannel& ch = block->channels[c];
            ch.SetFftOrder(fft_order);
            ch.sample_rate = ctx->sampleRate;
            ch.stepReduction = s->stepReduction;
            ch.window = window;
            ch.windowSum = set->window_sum;
            ch.bits = float(s->bits);
            ch.maxReduction = s->maxReductionMultiplier;
            // Dividing by X makes the geometric series add up to the setting: with X = 1.9375 and
            // a multiplier of 1 the first share is about 0.516, and the shares with factors 1,
            // 0.5, 0.25, 0.125 and 0.0625 total 1.
            ch.startShare = s->reductionStartMultiplier / X;
            ch.sizes = s->sizes;
            std::memcpy(block->framed_input[c], buffers + c * kDeclipChannelStride, sizeof(float) * size_t(S));
        }
    }
    // 13. Channel work: channel 1 on the job thread when threaded, else here. A job thread that
    // has failed (before the post or while it ran) leaves channel 1 to this thread.
    if (threaded) {
        block->job_slot = slot;
        if (const pthread_t job = slot->Thread()) copy_thread_priority(pthread_self(), job);
        // Everything channel 1 reads must be in the block by now. This thread does channel 0
        // meanwhile and may not touch the results or give up the scratch buffers until Wait
        // returns.
        slot->Post(block->job_code);
        block->RunChannelJob(0);
        slot->Wait();
        if (slot->Failed()) block->RunChannelJob(1);
    } else if constexpr (K == 1) {
        // The same calls with the same arguments as in RunChannelJob, but detection is finished
        // for all channels before the first restoration. A change to one of the two paths belongs
        // in the other as well.
        for (int c = 0; c < C; ++c) {
            declip_detect_clipping(&block->channels[c], block->dewindowed[c], block->peak[c]);
            block->channels[c].MarkMp3Margin(block->dewindowed[c]);
        }
        for (int c = 0; c < C; ++c) {
            const int at = c * kDeclipChannelStride;
            Declip1Ch& ch = block->channels[c];
            block->restored_flag[c] =
                declip_spectral_step(&ch, buffers + at, block->framed_input[c], block->restored[c], block->iterations,
                                     &block->gain_cap[c], input_copy + at, work_a + at, &ch.frames,
                                     block->overlap_lead, block->overlap_tail)
                    ? 1
                    : 0;
        }
    } else {
        for (int c = 0; c < C; ++c) block->RunChannelJob(c);
    }
    // 14. Output and marks.
    for (int c = 0; c < C; ++c) {
        float* out = output + c * kDeclipChannelStride;
        if constexpr (K == 1) {
            // A restoration not judged real is dropped whole: the frame goes out as it came in and
            // its marks say that all samples were kept, so display and clip flags agree with the
            // audio.
            if (block->restored_flag[c]) {
                std::memcpy(out, block->restored[c], sizeof(float) * size_t(S));
                std::memcpy(block->marks[c], block->channels[c].reliable, size_t(S));
            } else {
                std::memcpy(out, block->framed_input[c], sizeof(float) * size_t(S));
                std::memset(block->marks[c], 1, size_t(S));
            }
        } else {
            std::memcpy(out, block->restored[c], sizeof(float) * size_t(S));
        }
    }
    if constexpr (K == 1) {
        // Marks are 0 for restored samples, hence the negation. Channel 1 is consulted only with
        // two channels, since in mono its marks may stem from an earlier frame.
        for (int i = 0; i < S; ++i)
            block->clipFlags[i] = uint8_t(!block->marks[0][i] || (C == 2 && !block->marks[1][i]));
        // 16. Display (before the conversion back, as the curves are de-windowed).
        Publish(block, ctx, buffers, output, C);
    }
    // 17. Back to the frame window.
    if (convert_window)
        for (int c = 0; c < C; ++c) {
            float* x = output + c * kDeclipChannelStride;
            for (int i = 0; i < F; ++i) x[i] *= set->narrow_over_wide[i];
        }
    // 19. Meters.
    if constexpr (K == 1) {
        // Read once, so that both channels restart with the same frame. Without a restart a new
        // peak of 0.7 leaves a stored 0.9 in place; with one, 0.7 replaces it.
        const bool restart = meters_restart.load(std::memory_order_acquire) != 0;
        for (int c = 0; c < C; ++c) {
            const float in = block->channels[c].peakReference, out = block->channels[c].peakRestored;
            peak_in[c].store(restart ? in : std::max(in, peak_in[c].load(std::memory_order_relaxed)),
                             std::memory_order_relaxed);
            peak_out[c].store(restart ? out : std::max(out, peak_out[c].load(std::memory_order_relaxed)),
                              std::memory_order_relaxed);
        }
        meters_restart.store(0, std::memory_order_release);
        meters_new.store(1, std::memory_order_release);
        // One flag for each reader, so one reader can clear its own without hiding the update from
        // the others.
        for (auto& u : display_updated) u.store(1, std::memory_order_release);
    }
    // 20. Into the channel buffers.
    for (int c = 0; c < C; ++c)
        std::memcpy(buffers + c * kDeclipChannelStride, output + c * kDeclipChannelStride, sizeof(float) * size_t(F));
    // These point into scratch claimed for this call only, so they must not outlive it.
    block->input_copy = block->work_a = block->work_b = nullptr;
}

template <int K>
void ZivirazidWrapper<K>::Publish(Declip<K>* block, ChainContext* ctx, const float* buffers, const float* output,
                                  int C) {
    if constexpr (K == 1) {
        const int F = ctx->frameSize;
        // Takes the middle of the frame, in lengths that are multiples of 8. For a frame of 4,096
        // this gives n = 2,368 from sample 864 on, inner = 1,216 and a margin of 1,152; a frame of
        // 1,000 is shown whole with margin 0.
        int n = std::min(F, kCurveFloats);
        n -= n % 8;
        int inner = std::min(F, 1216);
        inner -= inner % 8;
        const int s0 = (F - n) / 2;
        const float* w = block->frame_inverse;
        // Runs before the hold test, so the integer traces stay current even when the display
        // keeps the curve set busy.
        PublishTraces(block, buffers, output, C, n, s0);
        const uint8_t back = uint8_t(1 - display_front.load(std::memory_order_seq_cst));
        // Skipping the frame is the price of never waiting for the display on the audio path. The
        // other set stays published.
        if (display_hold.load(std::memory_order_seq_cst) == back + 1) return;  // the display reads it
        float(*set)[kCurveFloats] = curves[back];
        for (int c = 0; c < 2; ++c) {
            if (c >= C) break;
            const Declip1Ch& ch = block->channels[c];
            const float* x = buffers + c * kDeclipChannelStride;
            const float* y = output + c * kDeclipChannelStride;
            for (int j = 0; j < n; ++j) {
                const int i = s0 + j;
                set[0 + c][j] = x[i] * w[i];
                set[2 + c][j] = ch.rotated[i];
                set[4 + c][j] = ch.envelopeUpper[i];
                set[6 + c][j] = ch.envelopeLower[i];
                set[8 + c][j] = y[i] * w[i];
                // Inverted against marks: the curve is 1 where a sample was restored.
                set[10 + c][j] = block->marks[c][i] ? 0.0f : 1.0f;
            }
        }
        display_count.store(n, std::memory_order_relaxed);
        display_margin.store(n - inner, std::memory_order_relaxed);
        // Must be the last store: it makes the finished curves, the count and the margin visible
        // to whoever reads the new front.
        display_front.store(back, std::memory_order_seq_cst);
    }
}

namespace {
// A sample of the display traces as an integer of the engine's scale (full scale 32768), beyond
// the drawing's range limited to it.
int32_t trace_value(float x) {
    // The negated test also catches NaN, which becomes the lower limit. Limiting before the
    // rounding keeps the value within the integer's range.
    if (!(x > -262144.0f)) return -262144;
    if (!(x < 262144.0f)) return 262144;
    return static_cast<int32_t>(std::lrint(x));
}
}  // namespace

template <int K>
void ZivirazidWrapper<K>::PublishTraces(Declip<K>* block, const float* buffers, const float* output, int C, int n,
                                        int s0) {
    if constexpr (K == 1) {
        const float* w = block->frame_inverse;
        // The array holds plain integers, so each store goes through an atomic reference. Single
        // values are never torn, but a reader may see a mix of two frames, as there is no second
        // set.
        const auto store = [this](int curve, int j, int32_t v) {
            std::atomic_ref<int32_t>(traces[curve][j]).store(v, std::memory_order_relaxed);
        };
        for (int c = 0; c < 2 && c < C; ++c) {
            const Declip1Ch& ch = block->channels[c];
            const float* x = buffers + c * kDeclipChannelStride;
            const float* y = output + c * kDeclipChannelStride;
            for (int j = 0; j < n; ++j) {
                const int i = s0 + j;
                store(0 + c, j, trace_value(x[i] * w[i]));
                store(2 + c, j, trace_value(ch.rotated[i]));
                store(4 + c, j, trace_value(ch.envelopeUpper[i]));
                store(6 + c, j, trace_value(ch.envelopeLower[i]));
                store(8 + c, j, trace_value(y[i] * w[i]));
                store(10 + c, j, block->marks[c][i] ? 1 : 0);
            }
        }
    }
}

template class ZivirazidWrapper<1>;
template class ZivirazidWrapper<2>;
