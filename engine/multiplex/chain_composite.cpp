// The FM multiplex of the main chain run: stage 12's synthesis and stage 35's transmitter outputs.
#include "engine/multiplex/chain_composite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "dsp/calibrate/calibrate.h"
#include "dsp/calibrate/calibration_frequencies.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/resampler/downsample_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/multiplex/fft_bandpass_stream.h"
#include "engine/frameworks/framework.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/multiplex/rds_sync.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

const SpectralContext* spectral_of(const ChainContext& c) { return c.spectral; }

// The oscillator's pilot phase in cycles: from the table position in table mode, the
// accumulator (already in cycles) otherwise.
float pilot_phase_cycles(const RdsSettings* s, const RdsRateTables* t, float rate) {
    if (!s) return 0.0f;
    const ModulatorTables& m = s->mod;
    double p;
    if (m.mode == 1 && t && t->period > 0 && rate > 0.0f)
        p = double(t->reference) / double(rate) * double(m.tablePos);
    else
        p = double(m.phaseAccumulator);
    return float(p - std::floor(p));
}

void attach_sync(Framework& fw, CompositeState& cs) {
    if (cs.sync_attached) return;
    Common* engine = fw.engine;
    RdsSyncState* st = engine ? engine->rdsSyncState : nullptr;
    if (!st) return;
    static constexpr int order[6] = {RdsSyncState::kSin19, RdsSyncState::kSin38,    RdsSyncState::kCos38,
                                     RdsSyncState::kSin57, RdsSyncState::kBaseband, RdsSyncState::kPhase19};
    for (int i = 0; i < 6; ++i) cs.sync.rings[i] = st->rings[order[i]];
    cs.sync.writeIndex = &st->writeIndex;
    cs.sync.size = RdsSyncState::kRing;
    // Only what is written from now on is read.
    cs.sync.readIndex = st->writeIndex.Observe();
    cs.sync_attached = true;
}

}  // namespace

void composite_synthesis(Framework& fw, MainWorker& wk, ProcessingChain* chain) {
    CompositeState& cs = fw.Composite();
    Mpx* M = fw.mpx;
    Mpx* W = chain ? chain->workerSets[wk.index].mpx : nullptr;
    if (!M) return;
    if (!cs.composite_on.load(kRelaxed)) {
        M->stereo_variant = 0;
        if (W) W->stereo_variant = 0;
        return;
    }
    // 1. Settings.
    const uint8_t pilotOff = cs.pilot_off.load(kRelaxed);
    const float pilotLevel = pilotOff ? 0.0f : cs.pilot_level.load(kRelaxed);
    const uint8_t stereoOn = cs.stereo_on.load(kRelaxed);
    const uint8_t rdsOn = cs.rds_on.load(kRelaxed);
    const uint8_t variant = cs.pilot_variant.load(kRelaxed);
    for (Mpx* x : {M, W}) {
        if (!x) continue;
        x->pilot_level = pilotLevel;
        x->rds_level = cs.rds_level.load(kRelaxed);
        x->fm_option_a = pilotOff;
        x->fm_option_b = cs.fm_option_b.load(kRelaxed);
        x->sideband_mode = cs.sideband_mode.load(kRelaxed);
        x->sideband_shaping = cs.sideband_switch.load(kRelaxed) && x->sideband_mode != 0 ? 1 : 0;
        x->sideband_value = cs.sideband_value.load(kRelaxed);
        x->pilot_mode = cs.fm_engine.load(kRelaxed) ? cs.pilot_mode.load(kRelaxed) : 0;
        x->stereo_on = stereoOn;
        x->rds_on = rdsOn;
        x->mono_guard = variant && !cs.mono.load(kRelaxed) ? 1 : 0;
        x->stereo_variant = variant || cs.composite_mode.load(kRelaxed) || stereoOn ? 1 : 0;
    }
    // 3. Frame set-up from the oversampled frame context.
    const ChainContext& fx = wk.contexts[3];
    const SpectralContext* sx = spectral_of(fx);
    if (fx.fftOrder != M->fft_order) M->SetFftOrder(fx.fftOrder);
    const float r = fx.sampleRate;
    const int n = M->frame_length;
    const int h = fx.overlap;
    if (!sx || !sx->window || n != fx.frameSize || n > Mpx::kFrame || h < 0 || h >= n || !(r > 0.0f)) return;
    M->rate = r;
    M->frame_context = &fx;
    const float* window = sx->window;
    // 2. The additive input.
    const float* plane = cs.additive_planes[CompositeState::kPlanes - 1];
    if (wk.contexts[3].frameSize == wk.contexts[4].frameSize && cs.additive_valid.load(kRelaxed) &&
        wk.index < CompositeState::kPlanes - 1)
        plane = cs.additive_planes[wk.index];
    // 4. Band gates.
    float g19 = r > 38000.0f ? 1.0f : 0.0f;
    float g38 = r > 114000.0f ? 1.0f : 0.0f;
    float g57 = r > 120000.0f ? 1.0f : 0.0f;
    if (!stereoOn) {
        M->pilot_value = M->subcarrier_sin = M->subcarrier_cos = 0.0f;
        g19 = g38 = 0.0f;
    }
    if (!rdsOn) {
        M->rds_carrier = 0.0f;
        g57 = 0.0f;
    }
    // 5. Carry-over of the overlap.
    // The arrays lie a power of two apart, so they are walked one at a time: a loop over all of
    // them at once keeps missing the cache.
    const int d = n - h;
    const size_t carried = sizeof(float) * size_t(h);
    const std::pair<float*, float*> kept[] = {{M->carrier_full, M->carrier_prev},
                                              {M->quadrature_full, M->quadrature_prev},
                                              {M->additive, M->additive_prev}};
    for (const auto& [X, prev] : kept) {
        std::memcpy(prev, X, carried);
        std::memmove(X, X + d, carried);
    }
    std::memmove(M->rds_monitor, M->rds_monitor + d, carried);
    std::memcpy(M->carrier_half, M->carrier_full, carried);
    std::memcpy(M->quadrature_half, M->quadrature_full, carried);
    for (int i = 0; i < h; ++i) M->add_full[i] = 0.5f * window[i] * M->additive[i];
    std::memcpy(M->add_half, M->add_full, carried);
    // 6. Pilot level ramp over the new samples.
    float ramp = M->pilot_level_prev < 0.0f ? pilotLevel : M->pilot_level_prev;
    const float step = (pilotLevel - ramp) / float(std::max(n - h, 1));
    M->pilot_level_prev = pilotLevel;
    // The oscillator runs for the block's new samples in one pass; sample i uses the values of
    // the advance after sample i - 1.
    const bool advance = stereoOn || rdsOn;
    RdsSettings* rs = fw.rdsSettings;
    const RdsRateTables* tables = nullptr;
    if (advance && rs) {
        attach_sync(fw, cs);
        tables = rs->AcquireTables();
        rds_modulator_run(rs, tables, cs.samples, d, nullptr, 0, nullptr, cs.sync_attached ? &cs.sync : nullptr,
                          rdsOn != 0);
    } else if (advance) {
        std::memset(static_cast<void*>(cs.samples), 0, sizeof(RdsModulatorSample) * size_t(d));
    }
    LowpassStream* bp = M->stream;
    if (bp && rdsOn && bp->sampleRate != r) {
        bp->sampleRate = r;
        bp->secondParam = 0.0f;
    }
    const float rdsLevel = M->rds_level;
    // 7. The new samples (the previous frame's values and the half sets copied array by array).
    const size_t fresh = sizeof(float) * size_t(n - h);
    for (const auto& [X, prev] : kept) std::memcpy(prev + h, X + h, fresh);
    for (int i = h; i < n; ++i) {
        M->carrier_full[i] = M->subcarrier_sin;
        M->quadrature_full[i] = M->subcarrier_cos;
        float rdsTerm = 0.0f;
        if (rdsOn && bp) {
            const float y = fft_bandpass_stream(bp, M->rds_wave);
            M->rds_wave = y;
            M->rds_signal = y * 317.84961f * M->rds_carrier * rdsLevel;
            rdsTerm = M->rds_signal;
        }
        const float v = rdsTerm + 327.66998f * M->pilot_value * ramp + plane[i];
        ramp += step;
        M->additive[i] = v;
        M->rds_monitor[i] = M->rds_wave * rdsLevel * 0.00485f;
        M->add_full[i] = v * 0.5f * window[i];
        if (advance) {
            const RdsModulatorSample& o = cs.samples[i - h];
            M->pilot_value = o.pilot * g19;
            M->subcarrier_sin = o.stereoSin * g38;
            M->subcarrier_cos = o.stereoCos * g38;
            M->rds_carrier = o.carrier * g57;
            // The biphase wave goes through the band-pass first (above), as it was made.
            M->rds_wave = rdsOn ? o.wave : 0.0f;
        }
    }
    std::memcpy(M->carrier_half + h, M->carrier_full + h, fresh);
    std::memcpy(M->quadrature_half + h, M->quadrature_full + h, fresh);
    std::memcpy(M->add_half + h, M->add_full + h, fresh);
    std::memset(M->extra_signal, 0, sizeof(float) * size_t(n));
    // 8. The pilot phase for the output side, in cycles in every mode.
    if (advance) {
        cs.pilot_phase = pilot_phase_cycles(rs, tables, r);
        cs.oscillator_samples += d;
        M->pilot_phase_out = cs.pilot_phase;
        M->pilot_phase_samples = cs.oscillator_samples;
    }
    if (tables) rs->ReleaseTables();
    // 9. Cross-fade window of the half sets.
    const int order = wk.contexts[0].fftOrder;
    const int S0 = order <= 9 ? 16 : (order == 10 ? 24 : 32);
    int L = 4 * S0, D = 4;
    if (M->sideband_shaping && M->stereo_variant) {
        L = 8 * S0;
        D = 2;
    }
    const int S = L / D;
    if (L != M->fade_length || S != M->fade_flat) {
        for (int j = 0; j < L; ++j) {
            const float x = std::clamp(float(j - S) / float(L - S), 0.0f, 1.0f);
            M->fade_window[j] = 0.5f * (1.0f + std::cos(float(M_PI) * x));
        }
        M->fade_length = L;
        M->fade_flat = S;
    }
    // 10. Half-set blending around the middle and the ends.
    const int m = n / 2;
    if (L <= m) {
        for (float* X : {M->carrier_half, M->quadrature_half, M->add_half})
            for (int j = 0; j < L; ++j) {
                const float w = M->fade_window[j];
                X[j] = X[m + j] * w + X[j] * (1.0f - w);
                X[n - 1 - j] = X[m - 1 - j] * w + X[n - 1 - j] * (1.0f - w);
            }
    }
    // 11. Marks.
    M->extra_used = 0;
    M->rds_present = rs ? (rs->mod.mode.load(std::memory_order_relaxed) == 2 ? 1 : 0) : 0;
    M->pilotPhase = M->pilot_phase_out;
    // 12. The worker's copy.
    if (!W) return;
    if (W->fft_order != fx.fftOrder) W->SetFftOrder(fx.fftOrder);
    W->rate = r;
    W->frame_context = &fx;
    const size_t bytes = sizeof(float) * size_t(std::min(W->frame_length, n));
    std::memcpy(W->carrier_full, M->carrier_full, bytes);
    std::memcpy(W->quadrature_full, M->quadrature_full, bytes);
    std::memcpy(W->add_full, M->add_full, bytes);
    std::memcpy(W->carrier_half, M->carrier_half, bytes);
    std::memcpy(W->quadrature_half, M->quadrature_half, bytes);
    std::memcpy(W->add_half, M->add_half, bytes);
    std::memcpy(W->carrier_prev, M->carrier_prev, bytes);
    std::memcpy(W->rds_monitor, M->rds_monitor, bytes);
    std::memcpy(W->additive, M->additive, bytes);
    std::memcpy(W->additive_prev, M->additive_prev, bytes);
    std::memset(W->extra_signal, 0, sizeof(W->extra_signal));
    W->rds_present = M->rds_present;
    W->pilot_phase_out = M->pilot_phase_out;
    W->pilot_phase_samples = M->pilot_phase_samples;
    W->pilotPhase = M->pilot_phase_out;
    W->extra_used = 0;
}

static_assert(CompositeState::kPlanes - 1 == kMainWorkers, "one additive plane and one correction per worker");

CompositeState::CompositeState() {
    for (Calibrate*& c : corrections) c = new Calibrate(nullptr, nullptr);
    for (auto& pair : tilt_emphasis)
        for (Emphasis<true, true>*& e : pair) e = new Emphasis<true, true>(true, nullptr);
}

CompositeState::~CompositeState() {
    for (Calibrate* c : corrections) delete c;
    for (auto& pair : tilt_emphasis)
        for (Emphasis<true, true>* e : pair) delete e;
}

void DitherGenerator::Seed(unsigned seed) {
    state = random_data{};
    initstate_r(seed, buffer, sizeof buffer, &state);
}

int32_t DitherGenerator::Next() {
    int32_t v = 0;
    random_r(&state, &v);
    return v;
}

void add_block_dither(DitherGenerator& g, float* block, size_t stride, int n, int channels) {
    if (!block || n <= 0 || channels <= 0) return;
    for (int i = 0; i < n; ++i) {
        const float r = float(g.Next() & 0xFFFF) * 1.5258789e-14f;
        for (int c = 0; c < channels; ++c) block[size_t(c) * stride + size_t(i)] += r;
    }
}

void calibration_test_tone(float* a, float* b, int n_o, int o_o, float rate, float level, int mode, unsigned index,
                           double& phase, const float* analysis) {
    if (!a || n_o <= 0 || !(rate > 0.0f)) return;
    float f = frequency_choice(index);
    if (mode != 1 && f >= 23000.0f && f <= 53000.0f) f = std::fabs(38000.0f - f);
    double remembered = 0.0;
    const float increment = float(2.0 * M_PI) * f / rate;
    for (int i = 0; i < n_o; ++i) {
        if (i == n_o - o_o) remembered = phase;
        if (f < 0.5f * rate) {
            phase += double(increment);
            if (phase > 2.0 * M_PI) phase -= 2.0 * M_PI;
        } else {
            phase = 0.707;
        }
        const float value = float(std::sin(phase) * 32767.0) * level * (analysis ? analysis[i] : 1.0f);
        if (mode == -1) {
            if (b) b[i] = 0.0f;
            continue;
        }
        a[i] = value;
        if (!b) continue;
        switch (mode) {
        case 1: b[i] = value; break;
        case 2:
        case 4:
        case 5: b[i] = 0.0f; break;
        case 3: b[i] = -value; break;
        default: break;
        }
    }
    phase = remembered;
}

static Calibrate* worker_calibration(Framework& fw, CompositeState& cs, int worker) {
    const auto* shared = dynamic_cast<const Calibrate*>(fw.calibrate);
    if (worker < 0 || worker >= CompositeState::kPlanes - 1) return nullptr;
    Calibrate* own = cs.corrections[worker];
    if (!own) return nullptr;
    // One copy of the record serves the whole block (the tone and the correction). The settings
    // passes may be writing the record: a copy that a write overlapped is dropped and the last
    // whole one kept.
    FmCalibrationSettings& record = cs.calibration_records[worker];
    if (shared && shared->settings) {
        if (!shared->settingsSequence) {
            record = *shared->settings;
        } else {
            FmCalibrationSettings fresh;
            if (read_published_record(shared->settings, &fresh, sizeof fresh, shared->settingsSequence->value))
                record = fresh;
        }
        own->settings = &record;
    } else {
        own->settings = nullptr;
    }
    return own;
}

static Calibrate* step_calibration_tone(Framework& fw, Calibrate* own, const ChainContext& fx) {
    auto* shared = dynamic_cast<Calibrate*>(fw.calibrate);
    if (!shared || !own || !own->settings || !own->settings->toneOn || fx.frameSize < 1) return nullptr;
    constexpr auto r = std::memory_order_relaxed;
    own->tone_phase = shared->tone_phase;
    own->sweep_frequency = shared->sweep_frequency;
    own->sweep_factor = shared->sweep_factor;
    own->am_mode.store(shared->am_mode.load(r), r);
    own->am_level.store(shared->am_level.load(r), r);
    own->peak_positive.store(shared->peak_positive.load(r), r);
    own->peak_negative.store(shared->peak_negative.load(r), r);
    // No channel to write: the pass only moves the shared generator on by one frame.
    float unused = 0.0f;
    shared->Process(&fx, &unused, 0, fx.frameSize, fx.overlap, 0.5f);
    return own;
}

TransmitterResult transmitter_outputs(Framework& fw, MainWorker& wk, ProcessingChain* chain) {
    TransmitterResult res;
    CompositeState& cs = fw.Composite();
    // What the block handed the codec, for the operator's report (main chain with a codec only).
    CodecFeedReport* feed = chain && chain->codecBridge ? &chain->codecFeed : nullptr;
    // 2. The transmitter outputs exist while a transmitter switch is set.
    if (!fw.fm_switch.load(kRelaxed) && !fw.am_switch.load(kRelaxed) && !fw.transmitter_output.load(kRelaxed)) {
        if (feed) feed->Note(CodecFeedReason::TransmitterOff, 0);
        return res;
    }
    float* P0 = wk.output_planes[0];
    float* P1 = wk.output_planes[1];
    float* block = wk.work[0];
    const ChainContext& mc = wk.contexts[0];
    const ChainContext& bc = wk.contexts[1];
    const ChainContext& fx = wk.contexts[3];
    const ChainContext& bx = wk.contexts[4];
    const int N = mc.frameSize;
    const int Nx = bx.frameSize;
    const int C = std::clamp(int(wk.run_params.channels), 1, 2);
    if (!P0 || !block || N <= 0 || N > kMainChannelStride || Nx <= 0 || Nx > kMainPlaneFrames) return res;
    res.ran = true;
    constexpr size_t kStride = kMainPlaneFrames;
    // 3. Calibration and tilt marks (only for blocks of the chain's own size).
    const bool M1 = N == bc.frameSize && cs.calibration.load(kRelaxed);
    const bool M2 = N == bc.frameSize && cs.tilt.load(kRelaxed) &&
                    (cs.tilt_rc[0].load(kRelaxed) > 0.0f || cs.tilt_rc[1].load(kRelaxed) > 0.0f);
    res.tilt_mark = M1 || M2 ? 1 : 0;
    // The worker's calibration object with this block's copy of the calibration record.
    Calibrate* calibration = worker_calibration(fw, cs, wk.index);
    // 4. Codec hand-off set-up.
    Mpx* W = chain ? chain->workerSets[wk.index].mpx : nullptr;
    if (W) {
        W->handoffChain = chain;
        W->handoffWorker = wk.index;
        W->handoffStage1 = 97;
        W->handoffStage2 = 98;
        W->handoffPassed = 0;
        if (chain) W->pilotPhaseStore = &chain->pilotPhaseStore;
        // The level handed to the codec with every piece: the FM record's RDS switch and level.
        if (const AudioSubchainSettings* s = fw.settings) {
            W->codecLevelOn = s->fm.rdsEncoder;
            W->codecLevel = s->fm.rdsVolume;
        }
    }
    // 5. Multiplex mode and the transmitter gain. In the multiplex the programme takes only what
    // the injection leaves of full modulation: a programme at full scale plus the pilot and RDS
    // would otherwise go past it, where the output's sample limit cuts the composite (and with it
    // the guard band and the bands above the RDS subcarrier fill with the clipping's products).
    const bool multiplex = cs.multiplex.load(kRelaxed) != 0;
    const float F = cs.transmitter_gain.load(kRelaxed) * (multiplex ? cs.injection_headroom.load(kRelaxed) : 1.0f);
    const float* source = block;
    size_t sourceStride = kMainChannelStride;
    if (F != 1.0f) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N; ++i) P0[c * kStride + i] = block[c * kMainChannelStride + i] * F;
        source = P0;
        sourceStride = kStride;
    }
    // 6. Up to the oversampled rate.
    const bool upsample = multiplex ? (N != bc.frameSize || N != Nx) : (N == bc.frameSize && N != Nx);
    DownsampleBlock* up = wk.downsample[2];
    if (upsample && up && up->upsampler) {
        for (int c = 0; c < C; ++c)
            up->upsampler->UpsampleByFft(up->upsampler_scratch, source + c * sourceStride, mc.fftOrder, P0 + c * kStride,
                                         bx.fftOrder, 0);
        source = P0;
        sourceStride = kStride;
    }
    // 7. The multiplex section at four times the block rate.
    const bool section = multiplex && bx.fftOrder == bc.fftOrder + 2 && source == P0 && W;
    if (feed && !section)
        feed->Note(multiplex ? CodecFeedReason::NotFourTimes : CodecFeedReason::MultiplexOff, 0);
    Calibrate* tone = nullptr;
    if (section) {
        float* a = P0;
        float* b = C == 2 ? P0 + kStride : P0;
        const SpectralContext* sfx = fx.spectral;
        const int32_t mode = cs.tone_mode.load(kRelaxed);
        if (fw.calibrate && mode != 0 && sfx && sfx->analysis) {
            const float level = (fx.sampleRate > 0.0f ? mc.sampleRate / fx.sampleRate : 0.0f) *
                                (1.0f - cs.tone_level.load(kRelaxed));
            calibration_test_tone(a, C == 2 ? b : nullptr, fx.frameSize, fx.overlap, fx.sampleRate, level, mode,
                                  unsigned(cs.tone_index.load(kRelaxed)), cs.tone_phase, sfx->analysis);
        }
        // The calibration step replaces the composite frame with the tone of the framework's
        // Calibrate. Its generator runs on from block to block, and the next block may enter
        // this stage once this one has reached the codec hand-off, so the shared generator is
        // advanced here, before the hand-off (a pass over the frame that writes no channel), and
        // this worker's own object, started from the state the shared one had, writes the tone
        // after the multiplex combination.
        tone = step_calibration_tone(fw, calibration, fx);
        if (sfx && sfx->analysis) {
            // The codec takes the frame at the composite rate, overlap-added as the outputs of
            // step 10 are: the frames carry the frame window, so the weight is `analysis`, whose
            // product with the window sums to 1 over overlapping frames (`inverse`, about
            // 1 / window, would swell the tone at every frame join).
            if (fx.sampleRate > 0.0f) W->sampleRate = fx.sampleRate;
            // A hand-off that the stop ended notes nothing: the block never reached the codec,
            // and a note of "no bit rate" would stand as the chain's last word on the codec.
            const bool asked = W->HandOffToCodec(a, b, 4 * N, 4 * mc.overlap, mc.halfOverlap != 0, sfx->analysis);
            res.handoff_passed = W->handoffPassed == 98;
            if (feed && asked)
                feed->Note(W->handedSamples > 0 ? CodecFeedReason::HandedOver : CodecFeedReason::CodecOff,
                           W->handedSamples);
        } else if (feed) {
            feed->Note(CodecFeedReason::NotFourTimes, 0);
        }
        W->CombineFrame(3, a, b, N, wk.extra_request != 0);
        if (tone) {
            tone->Process(&fx, P0, C, fx.frameSize, fx.overlap, 0.5f);
            // The tone frame carries the frame window, as the programme's frames do, so that
            // the output weight of step 10 adds the overlapping frames up to a steady tone.
            const float* window = sfx ? sfx->window : nullptr;
            const int n = std::min(fx.frameSize, int(kStride));
            for (int c = 0; window && c < C; ++c)
                for (int i = 0; i < n; ++i) P0[c * kStride + i] *= window[i];
        }
    }
    // 8. Rate conversion when the chain's frame is not the block's size: a forward FFT at the
    // source's order into P0 and the inverse real DFT of the oversampled block length (the DFT
    // setup of downsample block 3, made again only when N_x changes). The bins above the
    // source's Nyquist bin are cleared up to float N_x, so no stale plane content is read back.
    if (N != bc.frameSize) {
        const int a = multiplex ? bx.fftOrder : mc.fftOrder;
        const int sourceRoom = source == P0 ? int(kStride) : kMainChannelStride;
        const bool fits = up && a >= kFftMinOrder && a <= kFftMaxOrder && (1 << a) + 2 <= int(kStride) &&
                          (1 << a) <= sourceRoom && Nx + 2 <= int(kStride);
        FftSpec* dft = fits ? up->PrepareDft(Nx) : nullptr;
        const FftSpec* forward = fits ? fft_specs[a - 1] : nullptr;
        for (int c = 0; c < (section ? 1 : C); ++c) {
            float* out = P0 + c * kStride;
            if (!dft || !forward) {
                // No transform: silence rather than transform bins read as samples.
                std::memset(out, 0, sizeof(float) * size_t(Nx));
                continue;
            }
            fft_forward(forward, source + c * sourceStride, out, up->fft_work);
            const int from = 1 << a;
            if (from <= Nx) std::memset(out + from, 0, sizeof(float) * size_t(Nx - from + 1));
            fft_inverse(dft, out, out, up->dft_work);
        }
        source = P0;
        sourceStride = kStride;
    }
    // 9. The tilt emphasis (M2): E1 and then E2, each with a time constant above 0, designed for
    // the oversampled block and applied from P0 into P1 (E2 in place on P1 when E1 ran). P0 keeps
    // the transmitter signal. A block that is not a whole FFT length has no tilt form: P1 then
    // carries the plain output.
    bool tilted = false;
    if (M2 && P1 && wk.fft_work && wk.index >= 0 && wk.index < CompositeState::kPlanes - 1 &&
        Nx == (1 << bx.fftOrder) && Nx + 2 <= int(kStride) && (source != block || N == Nx)) {
        if (source == block) {
            for (int c = 0; c < C; ++c)
                std::memcpy(P0 + c * kStride, block + c * kMainChannelStride, sizeof(float) * size_t(N));
            source = P0;
            sourceStride = kStride;
        }
        uint8_t& toggle = cs.tilt_toggle[wk.index];
        const bool backwards = toggle != 0;
        toggle ^= 1;
        for (int k = 0; k < 2; ++k) {
            const float rc = cs.tilt_rc[k].load(kRelaxed);
            Emphasis<true, true>* e = cs.tilt_emphasis[wk.index][k];
            if (!(rc > 0.0f) || !e) continue;
            e->AttachScratch(nullptr, wk.fft_work);
            e->sample_rate = bx.sampleRate;
            e->SetFftOrder(bx.fftOrder);
            e->custom_time = 1;
            e->time_us = rc;
            e->Process(nullptr);
            // After the multiplex section only channel 0 carries the composite.
            const int channels = section ? 1 : C;
            for (int j = 0; j < channels; ++j) {
                const int c = backwards ? channels - 1 - j : j;
                float* p1 = P1 + c * kStride;
                emphasis_copy_apply(e, bx.fftOrder, tilted ? p1 : source + c * sourceStride, p1, wk.fft_work);
            }
            tilted = true;
        }
    }
    // 10. Output scaling by the oversampled block's overlap-add weight. The block's frames carry
    // the frame window (as the synthesis window carries the additive signal), so the weight is
    // `analysis`, whose product with the window sums to 1 over overlapping frames, as for the
    // ring-rate outputs; `inverse` (about 1 / window) would add up the overlaps twice.
    const SpectralContext* sbx = bx.spectral;
    const float* w = sbx ? sbx->analysis : nullptr;
    const int count = section ? 1 : C;
    const float g = float(Nx) / (float(N) * (section ? 2.0f : 1.0f));
    const int len = source == P0 ? Nx : std::min(Nx, N);
    // The calibration correction of a whole oversampled block, on the worker's own object.
    Calibrate* correction = nullptr;
    if (M1 && P1 && wk.fft_work && wk.index >= 0 && wk.index < CompositeState::kPlanes - 1 &&
        bx.fftOrder >= 1 && bx.fftOrder <= 16 && len == (1 << bx.fftOrder) && len + 2 <= int(kStride)) {
        correction = calibration;
        if (correction) correction->AttachScratch(nullptr, wk.fft_work);
    }
    for (int c = 0; c < count; ++c) {
        const float* s = source + c * sourceStride;
        float* p0 = P0 + c * kStride;
        float* p1 = P1 ? P1 + c * kStride : nullptr;
        if (correction) {
            correction->ApplyCorrection(bx.fftOrder, s, p1, bx.sampleRate);
            for (int i = 0; i < len; ++i) p1[i] *= (w ? w[i] : 1.0f) * g;
        } else if (tilted) {
            for (int i = 0; i < len; ++i) p1[i] *= (w ? w[i] : 1.0f) * g;
        } else if ((M1 || M2) && p1) {
            // No correction object and no tilt form: the second output is the transmitter output.
            for (int i = 0; i < len; ++i) p1[i] = s[i] * (w ? w[i] : 1.0f) * g;
        }
        for (int i = 0; i < len; ++i) p0[i] = s[i] * (w ? w[i] : 1.0f) * g;
    }
    if (section && C == 2) {
        std::memcpy(P0 + kStride, P0, sizeof(float) * size_t(Nx));
        if (res.tilt_mark && P1) std::memcpy(P1 + kStride, P1, sizeof(float) * size_t(Nx));
    }
    return res;
}
