/*
 * Decodes FM stereo from a multiplex signal, one sample at a time. A software oscillator is locked
 * to the filtered 19 kHz pilot; its phase, doubled, gives the 38 kHz subcarrier that brings the
 * difference signal down to audio. The three filters of a decoder must exist before Decode runs,
 * and those of both decoders are built on one work buffer.
 */
#include "app/mpx_decoder.h"

#include <cmath>

#include "engine/multiplex/fft_bandpass_stream.h"
#include "platform/fft_table.h"
#include "engine/multiplex/lowpass_stream.h"

namespace {
constexpr double kTwoPi = 6.283185307179586476925;

LowpassStream* make_filter(void* work, float upper, float lower) {
    LowpassStream* f = new LowpassStream(work, nullptr);
    if (f) {
        f->cutoff = upper;
        f->secondParam = lower;
    }
    return f;
}
}  // namespace

MpxDecoder::MpxDecoder() {
    for (int i = 0; i < kHistory; ++i) {
        i_history[i] = 1024.0;
        q_history[i] = 0.0;
    }
}

void MpxDecoder::SetRate(float rate) {
    for (LowpassStream* f : {pilot_filter, mono_filter, stereo_filter})
        if (f) f->sampleRate = rate;
}

void MpxDecoder::Decode(float x, float inc, int mode, float phase_offset, float* left, float* right) {
    const float p = fft_bandpass_stream(pilot_filter, x);
    phase += inc;
    if (phase >= 1.0) phase -= 1.0;
    const double s = std::sin(kTwoPi * phase), c = std::cos(kTwoPi * phase);
    const int k = history_index;
    // Running sums over the last kHistory samples: the newest product enters as the oldest leaves.
    i_sum += p * s - i_history[k];
    q_sum += p * c - q_history[k];
    i_history[k] = p * s;
    q_history[k] = p * c;
    history_index = (k + 1) % kHistory;
    // The quotient stays within -1 and 1 whatever the pilot's level, and the added 1.0 prevents a
    // division by zero in silence.
    const double err = q_sum / ((std::sqrt(i_sum * i_sum + q_sum * q_sum) + 1.0) * 16384.0);
    frequency_error = 0.99999 * frequency_error + 1e-5 * err;
    phase += err;
    // The pilot filter delays the pilot by its latency; the subcarrier of the sample in hand is
    // that far ahead of the locked phase.
    const double t = phase + (frequency_error + inc) * (static_cast<double>(pilot_filter->latency) + phase_offset);
    // Keeps the fraction of a cycle, also for negative phases: -0.25 becomes 0.75.
    const float u = static_cast<float>(t - std::floor(t));
    if (mode <= 0) {
        const float m = fft_bandpass_stream(mono_filter, x);
        // Multiplying by the subcarrier halves the recovered difference, hence the factor 2 below.
        const float d = fft_bandpass_stream(stereo_filter, static_cast<float>(std::sin(2.0 * kTwoPi * u)) * x);
        *left = m + 2.0f * d;
        *right = m - 2.0f * d;
    } else {
        // Mode 1 listens in phase with the subcarrier, higher modes a quarter cycle away.
        const double shift = mode == 1 ? 0.0 : kTwoPi / 4.0;
        const float d = fft_bandpass_stream(stereo_filter, static_cast<float>(std::sin(2.0 * kTwoPi * u + shift)) * x);
        *left = *right = 2.0f * d;
    }
}

void* create_mpx_decoders(MpxDecoder decoders[2]) {
    void* work = alloc_fft_work_buffer();
    for (int k = 0; k < 2; ++k) {
        MpxDecoder& d = decoders[k];
        d.pilot_filter = make_filter(work, 20000.0f, 18000.0f);
        d.mono_filter = make_filter(work, 16600.0f, 0.0f);
        d.stereo_filter = make_filter(work, 16600.0f, 0.0f);
        // All three or none, so a non-null pilot_filter vouches for the others.
        if (!d.pilot_filter || !d.mono_filter || !d.stereo_filter) {
            delete d.pilot_filter;
            delete d.mono_filter;
            delete d.stereo_filter;
            d.pilot_filter = d.mono_filter = d.stereo_filter = nullptr;
        }
    }
    return work;
}

void free_mpx_decoders(MpxDecoder decoders[2], void* work_buffer) {
    for (int k = 0; k < 2; ++k) {
        delete decoders[k].pilot_filter;
        delete decoders[k].mono_filter;
        delete decoders[k].stereo_filter;
        decoders[k].pilot_filter = decoders[k].mono_filter = decoders[k].stereo_filter = nullptr;
    }
    // Released last, since the filters were built on it.
    free_fft_work_buffer(work_buffer);
}
