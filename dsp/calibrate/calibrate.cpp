/*
 * Generates calibration tones and corrects the gain and phase of a frame over frequency. Process
 * advances a phase and, for the sweeps, a frequency per sample, has ToneLevel turn the phase into
 * a level, and writes it to the channels. That state carries over between calls, rewound by the
 * overlap. ApplyCorrection is a separate path: it transforms a frame, scales and turns its bins
 * along curves interpolated between fixed frequencies, and transforms it back.
 */
#include "dsp/calibrate/calibrate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/work_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

// The entries must stay ascending: ApplyCorrection takes each neighbouring pair as the start and
// end of one interpolation segment.
const float Calibrate::kPointHz[21] = {0.0f,     20.0f,    40.0f,    80.0f,    160.0f,   320.0f,   640.0f,
                                       1280.0f,  2560.0f,  5120.0f,  10240.0f, 19000.0f, 23000.0f, 28000.0f,
                                       33000.0f, 38000.0f, 43000.0f, 48000.0f, 53000.0f, 57000.0f, 192000.0f};

namespace {

constexpr double kPi = 3.14159265358979323846;

float fixed_frequency(int waveform) {
    switch (waveform) {
        case 3: return 400.0f;
        case 4: return 5023.11f;
        case 5: return 6360.78f;
        case 6: return 8665.62f;
        case 7: return 13587.0f;
        case 8: return 31189.4f;
        default: return 0.0f;
    }
}

}  // namespace

Calibrate::Calibrate(WorkContext* wc, void* rec) : workContext(wc), record(rec) {
    if (wc) AttachScratch(wc->Word(0), wc->Word(1));
    tone_phase = 0.0f;
    SetFftOrder(13);
    peak_positive.store(1.0f);
    peak_negative.store(1.0f);
    am_level.store(1.0f);
    Calibrate::Reset();
}

void Calibrate::Reset() {
    Audio::Reset();
    test_angle = 0.0;
    pilot_rds_share.store(0.0f);
    sweep_frequency = 400.0f;
    // A factor of exactly 1 marks a sweep that has not started: its first sample stays at 400 Hz,
    // then Process picks the rising factor.
    sweep_factor = 1.0f;
}

float Calibrate::ToneLevel(int waveform, float phi, float h, float R, float toneHz) const {
    if ((waveform == 1 || waveform == 2) && h < 0.025f) {
        // Each edge follows a sine that reaches full level 0.025 of a period from the crossing,
        // where sin(20 pi 0.025) = 1 meets the flat part.
        if (waveform == 1 && h < 0.002f) {  // a square with sine-shaped edges
            if (phi < 0.025f) return 32767.0f * std::sin(float(20.0 * kPi) * phi);
            if (phi > 0.475f && phi < 0.525f) return 32767.0f * std::sin(float(20.0 * kPi) * (0.5f - phi));
            if (phi > 0.975f) return 32767.0f * std::sin(float(20.0 * kPi) * (phi - 1.0f));
            return phi < 0.5f ? 32767.0f : -32768.0f;
        }
        // Band-limited square.
        const long K = long(R / std::max(toneHz, 0.01f));
        // M bounds the harmonics below half the sample rate and caps the loop at 5000. For 1000 Hz
        // at 192 kHz, K is 192 and M is 96, so the last odd harmonic is 95, at 95 kHz.
        const long M = K > 10001 ? 5000 : K / 2;
        const float s = std::sin(float(2.0 * kPi) * phi);
        if (h < 5.6689343e-5f) return s < 0.0f ? -32767.0f : 32767.0f;
        // Away from the edges the series is skipped and the flat level returned. M = 96 gives T of
        // about 0.68; up to M = 32, T is 1 and the series always runs.
        const float T = std::max(std::min(2.0f * (1.0f - 0.1f * std::log2(float(std::max(M, 1L)))), 1.0f), 0.025f);
        if (s < -T) return -32767.0f;
        if (s > T) return 32767.0f;
        float S = s;
        for (long k = 3; k < M; k += 2) {
            float wk = 1.0f - float(k - 1) / float(M);
            if (M <= 50) wk *= wk;
            S += wk * std::sin(float(2.0 * kPi) * float(k) * phi) / float(k);
        }
        if (S < -float(kPi / 4.0)) return -32767.0f;
        return 32767.0f * std::min(S * float(4.0 / kPi), 1.0f);
    }
    if (waveform == 9 || waveform == 10) {  // sawtooth tones with a pause
        const float P = peak_positive.load(std::memory_order_relaxed);
        const float Q = peak_negative.load(std::memory_order_relaxed);
        // The first tenth of the period is the pause with r = 0; the rest stretches r from 0 to 1.
        float r = std::max(1.1111112f * (phi - 0.1f), 0.0f);
        float J, c, m, t;
        if (waveform == 9) {
            J = P + Q;
            // This split puts the top at P and the bottom at -Q: P = 1 and Q = 1.25 give J = 2.25
            // and c = 0.444, so c J = 1 and (c - 1) J = -1.25. With both peaks 0, c avoids the
            // division and J silences the tone.
            c = J > 0.0f ? P / J : 0.5f;
            m = c - 0.033333331f;
            t = 32767.0f * c;
        } else {
            c = 0.5f;
            m = 0.46666667f;
            t = 16383.5f;
            J = Q > P ? 2.0f * Q : 2.0f * P;
        }
        if (r > c) r -= 1.0f;
        float v;
        if (r > m) {
            // K grows from 0 to 1 over the last thirtieth before the jump, fading the ramp into a
            // cosine that ends at 0. The branch below mirrors this after the jump, so both sides
            // meet at 0.
            float K = (r - c) * 30.000002f + 1.0f;
            K *= K;
            v = (r * 32767.0f * (1.0f - K) + K * t * std::cos(K * float(kPi / 2.0))) * J;
        } else if (r < c - 0.9666667f) {
            float K = ((c - 0.9666667f) - r) * 30.000002f;
            K *= K;
            v = (r * 32767.0f * (1.0f - K) + (c - 1.0f) * 32767.0f * std::cos(K * float(kPi / 2.0)) * K) * J;
        } else {
            v = r * J * 32767.0f;
        }
        return std::max(std::min(1.0280299f * v, 32767.0f * P), -32767.0f * Q);
    }
    // Waveforms 1 and 2 also end here once h reaches 0.025, which is 4800 Hz at 192 kHz.
    return 32767.0f * std::sin(float(2.0 * kPi) * phi);
}

void Calibrate::Process(const ChainContext* context, float* block, int channels, int n, int a, float x) {
    const FmCalibrationSettings* s = settings;
    // The shared block reads the live record while the settings passes write it: each tone field
    // is one load of its own.
    if (!s || !PublishedAccess::Load(s->toneOn) || !context || !block || n < 1) return;
    const float R = context->sampleRate;
    if (!(R > 0.0f)) return;
    // Entry 2i of the pairs array is frame position i's value (each value is held twice).
    const ChainWindows* set = context->chainWindows;
    const float* lifted_inverse = set && set->capacity >= n ? set->inverse_pairs : nullptr;
    const float G = 1.0f + 0.5f / R;
    const int waveform = PublishedAccess::Load(s->toneWaveform);
    const float toneHz = PublishedAccess::Load(s->toneFrequency);
    const bool am = am_mode.load(std::memory_order_relaxed) != 0;
    const float gain = am ? am_level.load(std::memory_order_relaxed) * 0.5f * x : x;
    float saved_phase = tone_phase, saved_freq = sweep_frequency, saved_factor = sweep_factor;
    channels = std::max(channels, 0);
    for (int i = 0; i < n; ++i) {
        // The last a samples are produced again by the next call, so the state is saved before the
        // first of them. With n = 4096 and a = 1024, the next call resumes from the state ahead of
        // sample 3072.
        if (i == n - a) {
            saved_phase = tone_phase;
            saved_freq = sweep_frequency;
            saved_factor = sweep_factor;
        }
        float f;
        if (waveform >= 3 && waveform <= 8) {
            f = fixed_frequency(waveform);
        } else if (waveform == 11 || waveform == 12) {
            const float offset = waveform == 11 ? 512.0f : 64.0f;
            const float lo = waveform == 11 ? 30.0f : 10.0f, hi = waveform == 11 ? 60000.0f : 80000.0f;
            // Equals (frequency + offset) * factor - offset, so the sweep is nearly linear well
            // below the offset and exponential above it. With G adding 0.5 / R per sample,
            // waveform 11 rises from 30 to 60000 Hz in about 9.4 seconds of signal at any rate.
            sweep_frequency = sweep_frequency * sweep_factor + (sweep_factor - 1.0f) * offset;
            if (sweep_frequency < lo || sweep_factor == 1.0f)
                sweep_factor = G;
            else if (sweep_frequency > hi)
                sweep_factor = 1.0f / G;
            f = sweep_frequency;
        } else {
            f = toneHz;
        }
        const float h = f * (1.0f / R);
        tone_phase += h;
        if (tone_phase > 1.0f) tone_phase -= 1.0f;
        const float l = ToneLevel(waveform, tone_phase, h, R, toneHz);
        const float w = lifted_inverse ? lifted_inverse[2 * i] : 1.0f;
        const float v = w * gain * l;
        for (int c = 0; c < channels; ++c) block[size_t(c) * kChannelStride + size_t(i)] = v;
    }
    if (a >= 0 && a < n) {
        tone_phase = saved_phase;
        sweep_frequency = saved_freq;
        sweep_factor = saved_factor;
    }
}

void Calibrate::ApplyCorrection(int order, const float* input, float* output, float R) {
    if (!input || !output) return;
    if (order < 1 || order > 16 || !fft_work || !fft_specs[order - 1] || !(R > 0.0f)) {
        // The frame passes uncorrected when it can't be transformed; memmove allows input and
        // output to overlap. An order outside 1 to 16 gives no usable length, so nothing is
        // written.
        if (order >= 1 && order <= 16) std::memmove(output, input, sizeof(float) << order);
        return;
    }
    if (order != fft_order) SetFftOrder(order);
    sample_rate = R;
    const int N = 1 << order;
    fft_forward(fft_specs[order - 1], input, output, fft_work);

    float V[21], P[21];
    const FmCalibrationSettings defaults;
    const FmCalibrationSettings& s = settings ? *settings : defaults;
    // The curves are local copies, so the test modes below can change them without touching the
    // settings.
    for (int j = 1; j <= FmCalibrationSettings::kPoints; ++j) {
        V[j] = s.gain[j];
        P[j] = s.phase[j];
    }
    V[0] = V[1];
    P[0] = P[1];
    V[20] = V[19];
    P[20] = P[19];
    const int mode = s.testMode, index = s.testIndex;
    if (mode == 3) {
        // Phases count in units of pi, so 0.25 adds 45 degrees at the 19 kHz point, fading out
        // towards its neighbours.
        P[11] += 0.25f;
        P[14] = P[15] = P[16] = P[17] = 0.0f;
    } else if (mode == 4 || (mode == -1 && index == -2)) {  // lower sideband only
        // Doubles the points at 23, 28 and 33 kHz and clears those at 43, 48 and 53 kHz; the 38
        // kHz point between them keeps its gain.
        V[12] *= 2.0f;
        V[13] *= 2.0f;
        V[14] *= 2.0f;
        V[16] = V[17] = V[18] = 0.0f;
    } else if (mode == 5 || (mode == -1 && index == -3)) {  // upper sideband only
        V[16] *= 2.0f;
        V[17] *= 2.0f;
        V[18] *= 2.0f;
        V[12] = V[13] = V[14] = 0.0f;
    }

    const float g = float(N) / R;
    const float H = float(N / 2);
    const int E = int(std::min(192000.0f * g, H));
    for (int b = 1; b <= 20; ++b) {
        const int start = int(std::min(kPointHz[b - 1] * g, H));
        const int end = b < 20 ? int(std::min(kPointHz[b] * g, H)) : E;
        // Skips segments narrower than a bin or wholly above half the rate, which also keeps span
        // from being 0. With N = 8192 at 192 kHz, 0 to 20 Hz is empty and 19 to 23 kHz covers bins
        // 810 to 980.
        if (end <= start) continue;
        const float span = float(end - start);
        for (int k = start; k < end; ++k) {
            const float u = float(k - start) / span;
            const float A = V[b - 1] * (1.0f - u) + V[b] * u;
            const float theta = float(kPi) * (P[b - 1] * (1.0f - u) + P[b] * u);
            const float cs = std::cos(theta), sn = std::sin(theta);
            const float re = output[2 * k], im = output[2 * k + 1];
            // Multiplies the bin by A e^(-i theta), so a positive phase setting turns it
            // backwards.
            output[2 * k] = A * (re * cs + im * sn);
            output[2 * k + 1] = A * (im * cs - re * sn);
        }
    }
    // The loop stops before bin N / 2, which is cleared here; output therefore needs room for N +
    // 2 floats.
    output[N] = output[N + 1] = 0.0f;
    fft_inverse_inplace(fft_specs[order - 1], output, fft_work);
}
