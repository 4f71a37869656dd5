// Stage 14 of the main chain run: the FFT phase rotator between its two taps, the band limit
// before processing, and the stereo section (azimuth repair, stereo boost, stereo image and its
// phase step, stereo delay, reverb, fake-stereo channel delay) with its history taps, then the
// input gain. Everything runs on the worker's thread; no job threads.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/reverb/reverb.h"
#include "dsp/stereo/boost_band_settings.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "dsp/stereo/stereo_delay.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/chain_block_switches.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"

void take_stereo_section_switches(ChainRunSwitches& k, const ChainBlockSwitches& b) {
    constexpr auto r = std::memory_order_relaxed;
    k.band_limit = b.bandLimit.load(r);
    k.azimuth = b.azimuth.load(r);
    k.stereo_boost = b.stereoBoost.load(r);
    k.stereo_image = b.stereoImage.load(r);
    k.stereo_delay = b.stereoDelay.load(r);
    k.stereo_reverb = b.stereoReverb.load(r);
    k.channel_delay = b.channelDelay.load(r);
    k.input_gain = b.inputGain.load(r);
}

// The stereo boost's band record from the engine's records: per band k = 1 .. 5 the floor is the
// sum of the eleven-band record's two band values (bands 2k - 1 and 2k), the decay and attack
// half the sums of their two values; then the boost's strength, increase limit, multiplier and
// floor switch as they are.
void refresh_boost_bands(BoostBandSettings& b, const AudioSubchainSettings& s) {
    const auto& m = s.oldMultiband;
    for (int k = 1; k <= 5; ++k) {
        b.floor[k] = m.max_volume[2 * k - 1] + m.max_volume[2 * k];
        b.decay[k] = 0.5f * (m.upspeed[2 * k - 1] + m.upspeed[2 * k]);
        b.attack[k] = 0.5f * (m.downspeed[2 * k - 1] + m.downspeed[2 * k]);
    }
    b.strength = s.oldMultiband.enhancer_strength;
    b.maxIncrease = s.oldMultiband.enhancer_max_increase;
    b.multiply = s.oldMultiband.enhancer_multiply;
    b.notBelowOriginal = s.oldMultiband.enhancer_not_below_input;
}

bool Framework::StereoSectionStage(int w) {
    if (!Stage(w, 14)) return false;
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    if (!c || !block) return true;
    const ChainRunSwitches& sw = wk.sw;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const bool stereo = channels > 1;
    const ScratchRecord scratch{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
    const ChainBlocks& k = c->blocks;
    const AudioSubchainSettings* settings = c->settings;
    auto* d = static_cast<Difference*>(c->workerSets[w].difference);
    const auto capture = [&](uint8_t flag) {
        Report(wk, ChainCallKind::Capture, block, flag);
        if (d) d->Store(block, flag);
    };
    const auto apply = [&] {
        Report(wk, ChainCallKind::Apply, block);
        if (d) d->Apply(block, 1.0f);
    };
    // A tap of channel ch into a ring: the block write cross-faded over the overlap.
    const auto tap = [&](OldSamples* ring, int ch, int id) {
        if (!ring || ch >= channels) return;
        Report(wk, ChainCallKind::StereoTap, block + size_t(ch) * kMainChannelStride, id);
        const ChainWindows* cw = main->chainWindows;
        const int n = main->frameSize;
        if (cw && cw->inverse && n > 0 && n <= cw->capacity && n <= kMainChannelStride)
            ring->WriteBlock(block + size_t(ch) * kMainChannelStride, n, main->overlap, cw->inverse, wk.run_slot);
        else
            ring->MarkBlock(wk.run_slot);
    };

    // Phase rotation between its two taps (both taken also when the rotator is gated out or
    // bypassed).
    if (sw.rotator_fft) {
        TapBlock(wk, c->preRotationHistory);
        PhaseRotation* rot = k.phaseRotation;
        if (rot && sw.Passes(17) && !sw.bypass) {
            if (rot->fft_order != main->fftOrder || rot->sample_rate != main->sampleRate) {
                rot->sample_rate = main->sampleRate;
                rot->SetFftOrder(main->fftOrder);
            }
            rot->UpdateResponse();
            Report(wk, ChainCallKind::FftRotation, block);
            rot->ProcessSpectrum(&scratch, block, channels, &wk.channel_order_toggle);
        }
        TapBlock(wk, c->postRotationHistory);
    }

    // Band limit before processing: the output low-pass F of stage 12 plus 250 Hz, at least
    // 16 kHz.
    OutputFilter* band = k.outputFilters[0];
    if (band && sw.band_limit && sw.Passes(56) && !(settings && settings->filters.lowpassDiff) && !sw.bypass) {
        band->sample_rate = main->sampleRate;
        band->Configure(main->fftOrder, 0, 8);
        const float F = wk.output_lowpass;
        const float cut = F >= 15750.0f ? F + 250.0f : 16000.0f;
        if (band->settings) band->settings->lowpass_end = cut;
        Report(wk, ChainCallKind::BandLimit, block, 0, cut);
        band->Process(&scratch, block, channels, &wk.channel_order_toggle);
    }

    tap(c->preStereoHistory[0], 0, 0);
    tap(c->preStereoHistory[1], 1, 1);

    // Azimuth repair.
    Stereo* azimuth = k.stereo[0];
    if (sw.azimuth && sw.Passes(6) && !sw.bypass) {
        const StereoSettings* a = azimuth ? azimuth->settings : nullptr;
        capture(a ? a->diff : 0);
        if (stereo && azimuth) {
            const uint8_t mode = a ? a->fixPhaseOn : 0;
            Report(wk, ChainCallKind::Azimuth, block, mode);
            azimuth->Process(&scratch, wk.side, main, wk.side, block, mode, wk.channel_order_toggle, 0);
        }
        apply();
    }
    // The phase inversion status shows how far the repair turns the input (0 while it does not run).
    const bool turned = azimuth && stereo && sw.azimuth && sw.Passes(6) && !sw.bypass;
    c->inputPhaseShift.store(turned ? azimuth->phaseFixState : 0.0f, std::memory_order_relaxed);
    tap(c->postAzimuthHistory[0], 0, 2);
    tap(c->postAzimuthHistory[1], 1, 3);

    // Stereo boost.
    StereoBoostWrapper* boost = k.stereoBoost;
    if (sw.stereo_boost && sw.Passes(8) && !sw.bypass) {
        if (boost && boost->bands && settings) refresh_boost_bands(*boost->bands, *settings);
        if (stereo && boost) {
            Report(wk, ChainCallKind::StereoBoost, block);
            boost->Process(&scratch, wk.side, main, block);
        }
        wk.channel_order_toggle = 0;
    }

    // Stereo image, then its phase step.
    Stereo* image = k.stereo[1];
    const StereoSettings* is = image ? image->settings : nullptr;
    if (sw.stereo_image && sw.Passes(9) && !sw.bypass) {
        capture(is ? is->diff : 0);
        if (stereo && image) {
            Report(wk, ChainCallKind::StereoImage, block, 1);
            image->Process(&scratch, wk.side, main, wk.side, block, 1, wk.channel_order_toggle, 0);
        }
        apply();
    }
    const float amount = is ? is->lminRPhase : 0.0f, width = is ? is->lminRBoost : 1.0f;
    const bool rot = is && is->lminREnabled && (std::fabs(amount) > 0.005f || std::fabs(width - 1.0f) > 0.005f);
    if ((rot || sw.stereo_image) && sw.Passes(9) && !sw.bypass) {
        capture(is ? is->diff : 0);
        if (stereo && rot) {
            Report(wk, ChainCallKind::StereoPhase, block, 0, amount);
            image->RotateSpectrum(&scratch, wk.side, main, block, amount, width);
        }
        apply();
    }

    // Stereo delay.
    StereoDelay* delay = k.stereoDelay;
    if (sw.stereo_delay && stereo && sw.Passes(11) && !sw.bypass) {
        const auto* ds = delay ? static_cast<const StereoDelaySettings*>(delay->settings) : nullptr;
        capture(ds ? ds->diff : 0);
        if (delay) {
            Report(wk, ChainCallKind::StereoDelay, block);
            delay->Process(&scratch, main, block);
        }
        apply();
    }

    // Reverb: also under bypass.
    Reverb* reverb = k.reverb;
    if (sw.stereo_reverb && sw.Passes(13)) {
        const auto* rs = reverb ? static_cast<const ReverbSettings*>(reverb->settings) : nullptr;
        capture(rs ? rs->diff : 0);
        if (stereo && reverb) {
            Report(wk, ChainCallKind::Reverb, block);
            reverb->Process(&scratch, main, block, channels, &wk.channel_order_toggle);
        }
        apply();
    }

    // Fake-stereo channel delay.
    if (sw.channel_delay && stereo && sw.Passes(12) && !sw.bypass && k.channelDelay) {
        Report(wk, ChainCallKind::ChannelDelay, block);
        k.channelDelay->Process(main, block, channels, wk.channel_order_toggle);
    }

    tap(c->postStereoHistory[0], 0, 4);
    tap(c->postStereoHistory[1], 1, 5);

    // Input gain, walking the channels by the toggle.
    const float g = sw.input_gain;
    if (g != 1.0f && !sw.bypass) {
        Report(wk, ChainCallKind::InputGain, block, 0, g);
        const int n = std::clamp(int(main->frameSize), 0, int(kMainChannelStride));
        for (int i = 0; i < channels; ++i) {
            const int ch = wk.channel_order_toggle ? channels - 1 - i : i;
            float* x = block + size_t(ch) * kMainChannelStride;
            for (int t = 0; t < n; ++t) x[t] *= g;
        }
        wk.channel_order_toggle ^= 1;
    }
    return true;
}
