/*
 * Keeps the buffers of the FM multiplex, band-limits its frames through an FFT and hands finished
 * samples to the composite codec. HandOffToCodec overlap-adds windowed frames into chain-wide
 * streams, so it works between two chain stages and carries the pilot phase on from frame to
 * frame. BandLimitFrame and fft_real_transform both end in mpx_band_limit, which rewrites its
 * input in place. ModelSignal lends out the model rows together with the windows that fit them.
 */
#include "engine/multiplex/mpx.h"

#include <cmath>
#include <cstring>

#include "codec/control/quillex_bridge.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft.h"
#include "platform/vecmath.h"

Mpx::Mpx(void* word0, void* word1, void* streamWord0, void* record, void* last) {
    AttachScratch(word0, word1);
    fftRecord = record;
    Mpx::Reset();
    level = -1.0f;
    index = -1;
    levelPair[0] = -1.0f;
    levelPair[1] = -1.0f;
    position = -1;
    level2 = -1.0f;
    index2 = -1;
    // The stream gets the same record as its FFT work buffer that this object keeps, so record
    // must outlive both. The upper cut has no effect until the stream has a sample rate.
    stream = new LowpassStream(streamWord0, record);
    if (stream) stream->cutoff = 2430.0f;
    counters[0] = 0;
    counters[1] = 0;
    for (float& g : gainTable) g = 1.0f;
    lastRecord = last;
}

Mpx::~Mpx() {
    delete stream;
    stream = nullptr;
}

void Mpx::Reset() {
    Audio::Reset();
    resetFlagsA[0] = resetFlagsA[1] = 0;
    resetGain = 1.0f;
    resetMode = 3;
    for (uint8_t& b : resetFlagsB) b = 0;
    resetFlagsC[0] = resetFlagsC[1] = 0;
    resetFlagsC[2] = 1;
    frequency = 16000.0f;
    // Rows lie kRowStride apart, but only the first kSampleRow floats of each are cleared.
    for (int r = 0; r < kRunRows; ++r) std::memset(sampleRun + size_t(r) * kRowStride, 0, kSampleRow * sizeof(float));
    std::memset(sampleRow, 0, sizeof(sampleRow));
    resetFlagD = 0;
    count = 22;
    resetWords[0] = resetWords[1] = 0;
    for (int32_t& v : resetValues) v = 0;
    // The multiplex frame: the next frame's carry-over reads these rows.
    for (float* row : {add_full, carrier_full, quadrature_full, add_half, carrier_half, quadrature_half, extra_signal,
                       carrier_prev, quadrature_prev, additive, additive_prev, rds_monitor})
        std::memset(row, 0, sizeof(float) * kFrame);
    extra_used = 0;
    std::memset(side_signal, 0, sizeof(side_signal));
    for (float* row : {model_frame, model_tail, model_output}) std::memset(row, 0, sizeof(float) * (kFrame + 8));
    for (float& v : side_limit) v = 1.0f;
    side_valid = 0;
    pilot_level_prev = -1.0f;
    pilot_value = subcarrier_sin = subcarrier_cos = rds_carrier = rds_wave = rds_signal = 0.0f;
    fade_length = fade_flat = 0;
}

// Returns false only when the stop ended the first wait; a missing bridge or refused settings
// still give true. Each return clears handoffChain, so the caller sets it anew for every block,
// and handoffPassed tells whether the second stage was passed here.
bool Mpx::HandOffToCodec(const float* left, const float* right, int N, int H, bool overlapMode,
                         const float* window) {
    handedSamples = 0;
    if (!bridge || N <= 0 || H < 0 || H > N || !window) {
        handoffChain = nullptr;
        return true;
    }
    // The codec settings and the hand-off streams are chain-wide: the previous block must have
    // finished its hand-off before this one touches them.
    // A wait ended by the stop leaves the hand-off: other workers may be in it. The codec was not
    // asked, so the block has nothing to say about it.
    if (handoffChain && !handoffChain->WaitStage(handoffWorker, handoffStage1)) {
        handoffChain = nullptr;
        return false;
    }
    bridge->SetHostSampleRate(static_cast<int32_t>(sampleRate));
    if (!bridge->TryApplySettings()) {
        if (handoffChain && handoffChain->WaitStage(handoffWorker, handoffStage2)) handoffPassed = handoffStage2;
        handoffChain = nullptr;
        return true;
    }
    // D is the number of new samples per frame. After the overlap-add the first D samples of each
    // stream are complete, and only these go to the codec.
    const int D = N - H;
    const int M = H > D ? H : D;
    const float* frames[3] = {left, right, composite};
    for (int s = 0; s < 3; ++s) {
        float* G = handoffStreams[s];
        const float* x = frames[s];
        if (!G || !x) continue;
        // With N = 8 and H = 6, D is 2: samples 0 .. 5 add the old 2 .. 7, and 6 .. 7 start
        // afresh. The other branch, with H = 2, adds the old 6 .. 7 to samples 0 .. 1.
        if (overlapMode) {
            // G[i + D] is read before it is overwritten: the loops run upward.
            for (int i = 0; i < M && i < N; ++i) G[i] = x[i] * window[i] + G[i + D];
            for (int i = M; i < N; ++i) G[i] = x[i] * window[i];
        } else {
            for (int i = 0; i < H; ++i) G[i] = x[i] * window[i] + G[i + M];
            for (int i = H; i < N; ++i) G[i] = x[i] * window[i];
        }
    }
    const float fs = sampleRate > 0.0f ? sampleRate : 1.0f;
    const float P = pilotPhase;
    const float Q = pilotPhaseStore ? *pilotPhaseStore : 0.0f;
    // P is the pilot phase in cycles at the frame's last sample, Q the one stored for its first.
    // The remainder e is what the pilot gained or lost against exactly 19 kHz, wrapped to half a
    // cycle either way.
    float e = std::fmod(P - Q - 19000.0f / fs * float(N - 1), 1.0f);
    if (e > 0.5f)
        e -= 1.0f;
    else if (e < -0.5f)
        e += 1.0f;
    // A jump beyond 0.4 cycle counts as a break in phase, not as a frequency offset, and the
    // nominal 19 kHz is used.
    if (std::fabs(e) > 0.4f) e = 0.0f;
    // At 192 kHz with N = 8192, e = 0.1 gives 0.1 x 192000 / 8192 = 2.34 Hz, so F is 19002.34 Hz.
    const float F = 19000.0f + e * fs / float(N);
    const float level = codecLevelOn ? codecLevel * 0.01f : 0.0f;
    QuillexEncoderHandle* codec = bridge->handle;
    int R = 0;
    while (R < D) {
        const int Z = D - R < kCodecPiece ? D - R : kCodecPiece;
        for (int i = 0; i < Z; ++i) {
            // Left and right reach 1.0 at 8192, the composite at 16384; a stream that is absent is
            // sent as silence.
            staging[0][i] = handoffStreams[0] ? handoffStreams[0][R + i] * (1.0f / 8192.0f) : 0.0f;
            staging[1][i] = handoffStreams[1] ? handoffStreams[1][R + i] * (1.0f / 8192.0f) : 0.0f;
            staging[2][i] = handoffStreams[2] ? handoffStreams[2][R + i] * (1.0f / 16384.0f) : 0.0f;
        }
        // Worked back from P for every piece, so no rounding error builds up across pieces; floor
        // then brings it to a fraction of a cycle.
        float phase = P - float(N - R - 1) * F / fs;
        phase -= std::floor(phase);
        if (codec)
            codec->WriteAudio(staging[0], staging[1], auxSignal ? auxSignal + R : nullptr, staging[2], Z, phase,
                              level);
        R += Z;
    }
    if (codec) handedSamples = R;
    // R equals D here, so this is the phase at sample D, the first sample of the next frame, which
    // reads it as Q.
    if (pilotPhaseStore) *pilotPhaseStore = P - F / fs * float(N - R - 1);
    if (handoffChain && handoffChain->WaitStage(handoffWorker, handoffStage2)) handoffPassed = handoffStage2;
    handoffChain = nullptr;
    return true;
}

// Gives a default signal unless the context's windows were made for exactly this frame length and
// overlap. The result only points into this object and the context, so it must not outlive either.
CompositeModelSignal Mpx::ModelSignal() {
    CompositeModelSignal s;
    const auto* context = static_cast<const ChainContext*>(frame_context);
    const SpectralContext* windows = context ? context->spectral : nullptr;
    const int T = frame_length;
    if (!windows || !windows->analysis || !windows->tail || T <= 0 || T > kFrame || context->frameSize != T ||
        windows->capacity < T || windows->cached_n != T || windows->cached_o != context->overlap ||
        context->overlap < 0 || context->overlap > T)
        return s;
    s.length = T;
    s.overlap = context->overlap;
    s.window_a = windows->analysis;
    s.window_b = windows->tail;
    s.frame = model_frame;
    s.tail = model_tail;
    s.output = model_output;
    return s;
}

// Leaves the frame as it is when its length is not the power of two that fft_order names.
void Mpx::BandLimitFrame() {
    if (frame_length > kFrame || frame_length != (1 << fft_order)) return;
    mpx_band_limit(model_frame, model_bins, nullptr, frame_length, fft_order, rate, cutoff);
}

// Kind 1 filters the first half of the composite and kind 2 the second, each with its own bins and
// work buffer; other kinds take the whole frame. For N = 8192, kind 2 starts at sample 4096 with
// order 12.
void fft_real_transform(Mpx* mpx, int kind) {
    if (!mpx || !mpx->composite) return;
    const int N = mpx->frameLengthN;
    int order = mpx->frameOrder;
    float* input = mpx->composite;
    float* bins = mpx->spectrum1;
    void* work = mpx->fftWork2;
    int n = N;
    if (kind == 1 || kind == 2) {
        n = N / 2;
        order -= 1;
        if (kind == 1) {
            work = mpx->fftWork1;
        } else {
            input += N / 2;
            bins = mpx->spectrum2;
        }
    }
    mpx_band_limit(input, bins, work, n, order, mpx->sampleRate, mpx->cutoff);
}

// Low-passes n samples in place. bins needs n + 2 floats, as bin n / 2 is written too. A failed
// forward transform returns before the inverse.
void mpx_band_limit(float* input, float* bins, void* work, int n, int order, float rate, float cutoff) {
    if (order < kFftMinOrder || order > kFftMaxOrder || n != (1 << order) || !bins || !input) return;
    const FftSpec* setup = fft_specs[order - 1];
    if (fft_forward(setup, input, bins, work) != kFftOk) return;
    // Worked in double and bounded, so that any rate or cut-off gives a bin inside the spectrum.
    double bin = rate > 0.0f ? double(n) * double(cutoff) / double(rate) + 0.5 : 0.0;
    // Written as a negation so that a NaN also becomes 0. A rate of 0 or below ends here as well
    // and silences the whole frame.
    if (!(bin >= 0.0)) bin = 0.0;
    if (bin > double(n)) bin = double(n);
    // Rounds to the nearest multiple of 8: n = 4096, 16 kHz and 192 kHz give 341, then 345 & ~7 =
    // 344. The fade begins at m = 324.
    int h = (int(bin) + 4) & ~7;
    const int g = n > 2687 ? 20 : n / 128;
    const int m = h - g > 0 ? h - g : 0;
    const float l = 1.0f / float(h - m + 1);
    for (int k = m; k < h && k <= n / 2; ++k) {
        const float x = 1.0f - float(k - m + 1) * l;
        // Two reciprocal roots make the fourth root of x. In that example the gain falls from
        // about 0.99 at bin 324 to 0.47 at bin 343, and the bins from 344 up are zeroed.
        const float gain = x > 0.0f ? rsqrt_estimate(rsqrt_estimate(x)) : 0.0f;
        bins[2 * k] *= gain;
        bins[2 * k + 1] *= gain;
    }
    for (int k = h; k <= n / 2; ++k) {
        bins[2 * k] = 0.0f;
        bins[2 * k + 1] = 0.0f;
    }
    fft_inverse(setup, bins, input, work);
}
