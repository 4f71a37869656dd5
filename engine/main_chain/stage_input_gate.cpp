// Stage 11 of the main chain run, the end of the input cleaning: the de-reverberation, the FM
// hiss remover (which works on interleaved stereo pairs in the block's scratch buffer of stage
// 4) and the input noise gate; then the scratch buffer goes back to the worker's pool.
#include <algorithm>

#include "dsp/clipper/clip.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/scratch.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/reverb/dereverb.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"

bool Framework::InputGateStage(int w) {
    MainWorker& wk = main_[w];
    const auto release = [&] {
        if (wk.stage4_buffer && wk.pool) release_ss(wk.pool, wk.stage4_buffer);
        wk.stage4_buffer = nullptr;
    };
    if (!Stage(w, 11)) {
        release();
        return false;
    }
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    if (!c || !block) {
        release();
        return true;
    }
    // Readers outside the run find the hole filler that processed the latest block.
    c->currentHoleFiller.store(c->workerSets[w].enhancer, std::memory_order_release);
    const ChainRunSwitches& sw = wk.sw;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
    float* side = c->workerSets[w].big[0];

    // De-reverberation (no Hear gate).
    DeReverb* dr = c->blocks.deReverb;
    if (dr && dr->settings && dr->settings->enabled && !sw.bypass) {
        const uint8_t diff = dr->settings->diff;
        StoreDifference(wk, block, diff);
        Report(wk, ChainCallKind::DeReverb, block, channels);
        dr->Process(wk.fft_work, main, wk.side, block, channels, wk.channel_order_toggle, c->blocks.inputClip);
        ApplyDifference(wk, block);
    }

    // FM hiss removal on the interleaved pairs (gate 7). A mono block goes in as (x, x) and
    // comes back as the mean of the two.
    FmHiss* hiss = c->blocks.fmHiss;
    float* left = block;
    float* right = block + kMainChannelStride;
    if (hiss && sw.fm_hiss && sw.Passes(7) && !sw.bypass && wk.stage4_buffer) {
        float* pairs = wk.stage4_buffer;
        if (channels == 2) {
            interleave2(left, right, pairs, n);
        } else {
            for (int i = 0; i < n; ++i) pairs[2 * i] = pairs[2 * i + 1] = left[i];
        }
        const FmHissSettings* hs = hiss->settings;
        const bool diff = hs && hs->diff;
        Report(wk, ChainCallKind::FmHiss, pairs, diff ? 1 : 0);
        hiss->Process(wk.arena, wk.fft_work, side, main, wk.side, wk.stage4_buffer, diff);
        wk.channel_order_toggle = 0;
        // The block may have given the buffer back and handed over another that holds the result.
        pairs = wk.stage4_buffer;
        Report(wk, ChainCallKind::FmHissDone, pairs);
        if (pairs) {
            if (channels == 2) {
                deinterleave2(left, right, pairs, n);
            } else {
                for (int i = 0; i < n; ++i) left[i] = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f;
            }
        }
    }

    // The input noise gate (gate 7): the block minus its limited bands, or with its Difference
    // switch the removed part.
    Multiband2Gate* gate = c->blocks.noiseGate;
    if (gate && sw.noise_gate && sw.Passes(7) && !sw.bypass) {
        const auto* gs = static_cast<const Multiband2Settings*>(gate->settings);
        const bool subtract = !(gs && Multiband2Settings::Load(gs->difference));
        Report(wk, ChainCallKind::NoiseGate, block, subtract ? 1 : 0);
        gate->Process8(wk.fft_work, side, main, block, subtract);
        wk.channel_order_toggle = 0;
    }
    release();
    return true;
}
