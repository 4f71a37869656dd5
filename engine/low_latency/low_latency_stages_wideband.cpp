// Stages 27 and 28 of the low-latency chain run: the band-pass low-pass and the wideband
// dynamics, through the call table.
#include "engine/low_latency/low_latency_stages_wideband.h"

#include <algorithm>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/agc/singleband_settings.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/output_filter.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/chain_block_switches.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"

namespace {

constexpr int kStride = 4224;

// Limits the frame to one channel row, because the second channel starts kStride samples after the
// first and a longer frame would run into it. Without a context the length is 0, so loops over it
// do nothing.
int frame_of(const LowLatencyStageRun& r) { return r.context ? std::clamp(r.context->frameSize, 0, kStride) : 0; }

void stage27(LowLatencyStageRun& r) {
    const LowLatencyBandpassWrite w = low_latency_bandpass_write(r);
    if (!w.runs) return;
    low_latency_call(r, 27, LowLatencyBlock::Capture, r.buffers, w.hear);
    // The argument order is a contract with low_latency_wideband_real_call, which reads the two
    // integers back as key[0] and key[1] and the two frequencies as value[0] and value[1].
    low_latency_call(r, 27, LowLatencyBlock::BandpassLowpass, r.buffers, w.highpassOn, w.precise, w.lowpass,
        w.highpass);
    low_latency_call(r, 27, LowLatencyBlock::Apply, r.buffers);
}

// The pair buffer of the old wideband compressor: the run scratch buffer of stage 12. Two
// channels are interleaved; one channel is written as both members of each pair.
bool pair(LowLatencyStageRun& r, float* pairs, int n) {
    // Pairs take two floats per frame, so 1,000 frames need 2,000. A missing or too small buffer
    // returns false before anything is written, and stage28 then skips both the compressor and
    // unpair, so stale pairs do not reach the audio.
    if (!pairs || size_t(2) * size_t(n) > size_t(kScratchBufferFloats)) return false;
    float* left = r.buffers;
    if (r.channels == 1) {
        for (int i = 0; i < n; ++i) pairs[2 * i] = pairs[2 * i + 1] = left[i];
    } else {
        interleave2(left, left + kStride, pairs, n);
    }
    return true;
}

void unpair(LowLatencyStageRun& r, const float* pairs, int n) {
    float* left = r.buffers;
    if (r.channels == 1) {
        // The mean undoes the doubling in pair: members 0.4 and 0.6 give 0.5, and equal members
        // come back as they were.
        for (int i = 0; i < n; ++i) left[i] = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f;
    } else {
        deinterleave2(left, left + kStride, pairs, n);
    }
}

// The order is fixed: old compressor, Compressor, Compressor2, then the equalizer, each working on
// what the one before left and each between its own Capture and Apply. The equalizer has its own
// gate, so it can run while the wideband gate is closed.
void stage28(LowLatencyStageRun& r) {
    const LowLatencyWidebandSwitches& s = r.sw.wideband;
    const bool wide = low_latency_gate(r.sw, kHearLowLatencyWideband);
    const int n = frame_of(r);
    // Without the pair buffer (its claim failed) the old compressor is skipped and the audio stays.
    float* pairs = r.runScratch2;
    if (wide && s.oldWideband && pairs) {
        low_latency_call(r, 28, LowLatencyBlock::Capture, r.buffers, s.oldHear);
        if (pair(r, pairs, n)) {
            // The block works on the interleaved pairs instead of r.buffers. Only unpair brings
            // the result back to the channel rows, so it has to come before Apply.
            low_latency_call(r, 28, s.rmsStyle ? LowLatencyBlock::WidebandAgc : LowLatencyBlock::Singleband, pairs);
            unpair(r, pairs, n);
        }
        // Neither old form is handed the direction byte, so Apply starts from a known 0 here.
        r.direction = 0;
        low_latency_call(r, 28, LowLatencyBlock::Apply, r.buffers, 0, 0, s.rmsStyle ? 1.0f : s.maxVolume);
    }
    for (const bool second : {false, true}) {
        if (!wide || !(second ? s.compressor2 : s.compressor)) continue;
        low_latency_call(r, 28, LowLatencyBlock::Capture, r.buffers, s.compressorHear);
        // Reset first, because the real call stores a gain only when the compressor exists;
        // without this, Apply could use the gain of an earlier run.
        r.wideband.gain = 1.0f;
        low_latency_call(r, 28, second ? LowLatencyBlock::WidebandCompressor2 : LowLatencyBlock::WidebandCompressor,
            r.buffers);
        low_latency_call(r, 28, LowLatencyBlock::Apply, r.buffers, 0, 0, r.wideband.gain);
    }
    const LowLatencyLevelSwitches& l = r.sw.level;
    // Places 0 to 3 belong to low_latency_equalizer_place, which returns stage 0 for 4, so a
    // change of the numbering has to be made in both.
    if (l.equalizerPlace == 4 && l.equalizer && low_latency_gate(r.sw, kHearLowLatencyLastEqualizer)) {
        low_latency_call(r, 28, LowLatencyBlock::Capture, r.buffers, l.equalizerHear);
        low_latency_call(r, 28, LowLatencyBlock::Equalizer, r.buffers, 7);
        low_latency_call(r, 28, LowLatencyBlock::Apply, r.buffers);
    }
}

}  // namespace

LowLatencyBandpassWrite low_latency_bandpass_write(const LowLatencyStageRun& r) {
    LowLatencyBandpassWrite w;
    const LowLatencyRunMode& m = r.mode;
    const bool active = m.lowpassLimit < 100000.0f;
    // A limit of 100,000 or more counts as no low-pass, and the high-pass is then not run here
    // either.
    if (!active || !m.lowpassOn || !low_latency_gate(r.sw, kHearLowLatencyBandpass)) return w;
    w.runs = true;
    const bool lowpassDiff = active && r.filters.lowpassDiff;
    const bool outputHighpass = r.sw.mainLowpass && r.sw.wideband.outputHighpass;
    const bool highpassDiff = outputHighpass && r.filters.highpassDiff;
    w.hear = m.lowpassHear;
    // While the difference is heard, each half of the filter stays in effect only if its own
    // difference flag is set, so the difference holds just the half asked for. With a limit of
    // 15,000, hear on and lowpassDiff off, 100,000 is written; with hear off or lowpassDiff on,
    // 15,000 is.
    w.lowpass = (!w.hear || lowpassDiff) ? m.lowpassLimit : 100000.0f;
    w.highpass = r.filters.highpassFrequency;
    w.highpassOn = outputHighpass && (highpassDiff || !w.hear) ? 1 : 0;
    w.precise = r.sw.highpassPrecise;
    return w;
}

void low_latency_wideband_stage(LowLatencyStageRun& r, int stage) {
    if (stage == 27) stage27(r);
    if (stage == 28) stage28(r);
}

void low_latency_wideband_real_call(LowLatencyStageRun& r, const LowLatencyCall& c) {
    ProcessingChain* chain = r.chain;
    WorkerBlockSet* set = r.set;
    ChainContext* ctx = r.context;
    // For the two old forms this is the interleaved pair buffer, for the other blocks the channel
    // rows, so a case must use the layout its stage function passed.
    float* x = c.buffers;
    if (!chain || !set || !ctx || !x) return;
    const ChainBlocks& b = chain->blocks;
    const int channels = std::clamp(int(r.channels), 0, 2);
    const int n = frame_of(r);
    const ScratchRecord pair1{set->work, set->fft[0], nullptr, nullptr};
    const ScratchRecord bare{nullptr, set->channelFft[0], nullptr, nullptr};
    const LowLatencyWidebandSwitches& s = r.sw.wideband;
    switch (c.block) {
    case LowLatencyBlock::BandpassLowpass:
        if (OutputFilter* f = b.outputFilters[1]) {
            f->sample_rate = ctx->sampleRate;
            f->Configure(ctx->fftOrder, 0, 8);
            if (OutputFilterSettings* fs = f->settings) {
                fs->lowpass_end = c.value[0];
                fs->highpass_freq = c.value[1];
                fs->highpass_on = uint8_t(c.key[0]);
                fs->highpass_precise = uint8_t(c.key[1]);
            }
            f->Process(&pair1, x, channels, &r.direction);
        }
        return;
    case LowLatencyBlock::WidebandAgc:
        if (SinglebandFinalAgc* f = b.finalAgc; f && f->agc) {
            Agc* a = f->agc.get();
            a->rise_speed = s.agcRise;
            a->fall_speed = s.agcFall;
            a->target_level[0] = a->target_level[1] = s.agcTarget;
            a->peak_allowance[0] = a->peak_allowance[1] = s.agcPeaks;
            agc_process(a, &pair1, ctx, x, x, x, 0.0f, n, 0);
        }
        return;
    case LowLatencyBlock::Singleband:
        if (Singleband* g = b.singleband) {
            g->overlapLength = ctx->overlap;
            g->Process(ctx, x, n);
        }
        return;
    case LowLatencyBlock::WidebandCompressor:
        if (Compressor* k = b.wideband) {
            // Stored before every block from the record, as the main chain does.
            k->thresholdScale = k->settings ? compressor_fields::thresholdScale(*k->settings) : 1.0f;
            k->Process(&pair1, ctx, x, channels, &r.direction);
            // Read after Process, so that the Apply in stage28 uses the gain this block left.
            r.wideband.gain = k->outputGain;
        }
        return;
    case LowLatencyBlock::WidebandCompressor2:
        if (Compressor2* k = b.wideband2) {
            k->chainMode = r.sw.levelValue;
            k->gateDisable2 = r.sw.startup;
            k->Process(&bare, ctx, x, channels, &r.direction);
            r.wideband.gain = k->outputGainTotal;
        }
        return;
    default:
        return;
    }
}

void low_latency_take_wideband_switches(LowLatencyWidebandSwitches& k, const ProcessingChain& c) {
    constexpr auto o = std::memory_order_relaxed;
    const ChainBlockSwitches& b = c.blockSwitches;
    const OutputPrepBlockSwitches& p = b.outputPrep;
    // Starting from the defaults clears the switches of an earlier start and leaves values where a
    // record is missing: without final AGC settings, agcTarget stays 25,000.
    k = LowLatencyWidebandSwitches{};
    k.compressor = p.compressor.load(o);
    // The Compressor wins: with both switches set, this becomes 0. With the test for oldWideband
    // below, that keeps at most one of the three forms on.
    k.compressor2 = k.compressor ? 0 : p.compressor2.load(o);
    k.rmsStyle = b.singlebandAgcStyle.load(o) ? 1 : 0;
    k.compressorHear = p.compressorDifference.load(o);
    if (const OutputFilter* f = c.blocks.outputFilters[1])
        if (const OutputFilterSettings* s = f->settings) k.outputHighpass = s->highpass_gate;
    if (const AudioSubchainSettings* s = c.settings) {
        // The old wideband compressor while neither newer form is on.
        k.oldWideband = (k.compressor || k.compressor2) ? 0 : s->oldSingleband.on;
        k.oldHear = s->oldSingleband.diff;
        k.maxVolume = s->oldSingleband.maxVolume;
    }
    if (const SinglebandFinalAgc* f = c.blocks.finalAgc)
        if (const SinglebandFinalAgcSettings* s = f->settings) {
            k.agcRise = s->rise_speed;
            k.agcFall = s->fall_speed;
            k.agcTarget = s->target_level;
            k.agcPeaks = s->peak_allowance;
        }
}
