/*
 * Estimates, as a value from 0 to 1, how much a programme resembles speech. Process overlap-adds
 * incoming frames into one ring per channel, cuts windowed blocks from the rings at a fixed step
 * and hands their spectra to Step. Step multiplies two optional scores: how close the channels are
 * to mono, and how far vowel and sibilant bands take turns instead of sounding together. Ring
 * positions, envelopes and scores persist between calls, so frames must arrive in order, with
 * Reset at a break in the signal.
 */
#include "dsp/voice/voice_detection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/context_windows.h"
#include "dsp/common/chain_context.h"
#include "platform/fft_table.h"
#include "dsp/common/scratch.h"
#include "platform/fft.h"

namespace {

// Wrapping positions with a mask works only while the ring size is a power of two.
constexpr int kMask = kVoiceRingSize - 1;
constexpr int kOrder = 11;
constexpr int kBins = kVoiceWindowSize / 2;  // 1024
// Floats from one channel to the next, in the input as well as in both scratch buffers.
constexpr int kStride = 4224;
const VoiceDetectionSettings kDefaults{};

// 2.3025851 is ln 10, so this is 10^(db/20): 20 dB gives 10.
float db_to_gain(float db) { return std::exp(0.05f * 2.3025851f * db); }

// Rounds down: 1000 Hz at 44100 Hz gives 46.4, so bin 46. The negated comparisons also send NaN to
// 0, and the cap keeps band_power inside the spectrum.
int band_bin(float f, float rate) {
    if (!(rate > 0.0f) || !(f > 0.0f)) return 0;
    const double bin = double(f) / double(rate) * kVoiceWindowSize;
    return bin >= kBins ? kBins : int(bin);
}

// Sum of |X[k]|^2 for lo <= k < hi over a packed spectrum.
float band_power(const float* X, int lo, int hi) {
    float s = 0.0f;
    for (int k = lo; k < hi; ++k) s += X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1];
    return s;
}

// Values decaying towards zero would end as denormals after minutes of silence.
float flush(float x) { return std::fabs(x) < 1e-30f ? 0.0f : x; }

// Rises linearly from 0 at the trigger to the full speed at a ratio of 1: ratio 0.75 with trigger
// 0.5 gives half the speed.
float trigger_rate(float ratio, float trigger, float speed) {
    float r = (ratio - trigger) / (1.0f - trigger);
    if (!(r >= 0.0f)) r = 0.0f;  // also a trigger of 1 meeting an equal ratio
    if (r > 1.0f) r = 1.0f;
    return r * speed;
}

}  // namespace

VoiceDetection::VoiceDetection(void* s) : settings(s) {
    // A Hann window sampled at half-sample offsets, which makes it symmetric; the angle step is 2
    // pi / 2048.
    for (int i = 0; i < kVoiceWindowSize; ++i) window[i] = 0.5f * (1.0f - std::cos((float(i) + 0.5f) * 0.0030679617f));
    for (int i = 0; i < 3; ++i) window[kVoiceWindowSize - 1 - i] = window[i];
    Reset();
}

void VoiceDetection::Reset() {
    Audio::Reset();
    // The states start on the side of no speech: full stereo here, tracks at 1 and indicators at 0
    // below. Detection has to be earned by the signal.
    stereo_state = 1.0f;
    for (int c = 0; c < kVoiceChannels; ++c) {
        env_a[c] = env_b[c] = 0.0f;
        slow_a[c] = slow_b[c] = 1.0f;
        track_f[c] = track_w[c] = 1.0f;
        indicator[c] = 0.0f;
    }
    std::memset(ring, 0, sizeof ring);
    write_pos = read_pos = 0;
    mean_track_f = mean_track_w = mean_peak = 1.0f;
    mean_indicator = stereo_free = detection = 0.0f;
}

void VoiceDetection::Process(void* word0, void* word1, ChainContext* context, const float* channels, int channelCount) {
    AttachScratch(word0, word1);
    if (!context || !channels) return;
    const int order = context->fftOrder;
    if (order < 1 || order > 12) return;  // a frame must fit the 4,224-float channel stride
    SetFftOrder(order);
    rate = context->sampleRate;
    const VoiceDetectionSettings& s = settings ? *static_cast<const VoiceDetectionSettings*>(settings) : kDefaults;
    const int n = 1 << order;
    const int hop = context->hop;
    if (hop < 1 || hop > n) return;
    const int nc = std::clamp(channelCount, 0, kVoiceChannels);

    // Overlap-add the frame into the rings.
    const int overlap = n - hop;
    // Works out as overlap in both cases. The first L samples add to the tails of earlier frames;
    // the remaining hop samples are assigned, which wipes what the ring held from its last lap.
    const int L = 2 * overlap > n ? std::max(n - overlap, overlap) : overlap;
    const float* analysis = context_analysis(context);
    for (int c = 0; c < nc; ++c) {
        const float* x = channels + size_t(kStride) * c;
        float* r = ring[c];
        for (int j = 0; j < L; ++j) r[(write_pos + j) & kMask] += x[j] * (analysis ? analysis[j] : 1.0f);
        for (int j = L; j < n; ++j) r[(write_pos + j) & kMask] = x[j] * (analysis ? analysis[j] : 1.0f);
    }
    write_pos = (write_pos + hop) & kMask;

    // Complete samples lie behind write_pos; a step needs a whole window of them after read_pos.
    const int behind = (write_pos - read_pos) & kMask;
    // With a window of 2048 and a step of 512, 2047 samples behind give no step, 2048 give one and
    // 2560 give two. When there is none, detection keeps its last value.
    int steps = behind >= kVoiceWindowSize - kVoiceStep ? (behind - (kVoiceWindowSize - kVoiceStep)) / kVoiceStep : 0;
    if (steps < 1) return;
    auto* pool = static_cast<ScratchPool*>(context->scratchPool);
    if (!pool) return;
    float* frames = claim_ss(pool);
    if (!frames) return;
    const FftSpec* fft = fft_specs[kOrder - 1];
    bool reversed = false;
    for (; steps > 0; --steps) {
        for (int k = 0; k < nc; ++k) {
            // Alternating order from step to step; the result does not depend on it.
            const int c = reversed ? nc - 1 - k : k;
            float* f = frames + size_t(kStride) * c;
            const float* r = ring[c];
            for (int i = 0; i < kVoiceWindowSize; ++i) f[i] = r[(read_pos + i) & kMask] * window[i];
        }
        reversed = !reversed;
        // Moves on before the second claim, so a window whose spectra buffer can't be claimed is
        // skipped, not retried. The break still reaches the release of frames.
        read_pos = (read_pos + kVoiceStep) & kMask;
        float* spectra = claim_ss(pool);
        if (!spectra) break;
        if (fft) {
            for (int c = 0; c < nc; ++c)
                fft_forward(fft, frames + size_t(kStride) * c, spectra + size_t(kStride) * c, fft_work);
            Step(s, spectra, nc);
        }
        release_ss(pool, spectra);
    }
    release_ss(pool, frames);
}

void VoiceDetection::Step(const VoiceDetectionSettings& s, const float* spectra, int nc) {
    const float stepRate = rate > 0.0f ? float(kVoiceStep) / rate : 0.0f;  // 512 / rate
    float c = 1.0f;

    if (s.monoDetection) {
        float Dd, speed, start, C, a;
        if (nc >= 2) {
            const float* X0 = spectra;
            const float* X1 = spectra + kStride;
            float sum = 0.0f, diff = 0.0f;
            for (int k = 0; k < kBins; ++k) {
                const float r0 = X0[2 * k], i0 = X0[2 * k + 1], r1 = X1[2 * k], i1 = X1[2 * k + 1];
                sum += r0 * r0 + i0 * i0 + r1 * r1 + i1 * i1;
                diff += (r1 - r0) * (r1 - r0) + (i1 - i0) * (i1 - i0);
            }
            // S covers both channels and Dd their difference. Dd / S is 0 for identical channels,
            // 1 when only one carries signal and about 1.41 for opposite polarity.
            const float S = std::sqrt(sum) / float(kBins);
            Dd = std::sqrt(diff) / float(kBins);
            // Quiet input slows the adjustment in proportion, so near-silence hardly moves the
            // state.
            const float level = s.levelReference > 0.0f ? std::min(S / s.levelReference, 1.0f) : 1.0f;
            speed = s.monoAdjustTime > 0.0f ? level * stepRate / s.monoAdjustTime : 1.0f;
            start = stereo_state;
            if (S > 0.0f) {
                // K is 1 where the difference ratio equals stereoMusicAbove in dB. Up to K = 1.5
                // the state falls or holds, above it rises: K = 1.75 gives a = 0.25, half the full
                // rate.
                const float K = (Dd / S) * db_to_gain(-s.stereoMusicAbove);
                if (K <= 2.0f) {
                    C = std::max(K - 1.0f, 0.0f);
                    a = C - 0.5f;
                } else {
                    C = 1.0f;
                    a = 0.5f;
                }
            } else {
                C = 0.0f;
                a = -0.5f;
            }
        } else {
            // With fewer than two channels the state drops to 0 at once, which counts as fully
            // mono.
            Dd = 0.0f;
            speed = 0.0f;
            start = 0.0f;
            C = 0.0f;
            a = -0.5f;
        }
        const float H = db_to_gain(-s.stereoVoiceBelow);
        // Scales only the floor C, as a is already fixed: H * Dd of 32768 or less cancels it,
        // 49152 halves it, and from 65536 on it stays whole.
        if (H * Dd <= 65536.0f) C *= std::max(0.0f, H * Dd / 32768.0f - 1.0f);
        // The first term drifts by at most speed per step, while C lifts the state immediately
        // when the difference is strong.
        float M = std::min(std::max(start + 2.0f * a * speed, C), 1.0f);
        // A NaN would otherwise stay in stereo_state for good; it is turned into full stereo,
        // hence no detection.
        if (!std::isfinite(M)) M = 1.0f;
        stereo_state = M;
        stereo_free = 1.0f - M;
        c = 1.0f - M;
    }

    if (s.sibilanceDetection) {
        if (nc < 1) {
            mean_track_f = mean_track_w = mean_peak = mean_indicator = 0.0f;
            c = 0.0f;
        } else {
            const float k = rate > 0.0f ? 44100.0f / rate : 1.0f;
            // Decay factors per step, 0.9, 0.99 and 0.99875 at 44100 Hz. The exponent grows as the
            // rate drops, because a step of fixed length then lasts longer.
            const float P = std::exp(-0.105360545f * k);
            const float Q0 = std::exp(-0.010050327f * k);
            const float N = std::exp(-0.0012508106f * k);
            const int aLo = band_bin(s.vowelsFrom, rate), aHi = band_bin(s.vowelsTo, rate);
            const int bLo = band_bin(s.sibilantsFrom, rate), bHi = band_bin(s.sibilantsTo, rate);
            const float U = s.topSliderTime > 0.0f ? stepRate / s.topSliderTime : 1.0f;
            const float V = s.decisionSpeed > 0.0f ? stepRate / s.decisionSpeed : 1.0f;
            float sumF = 0.0f, sumW = 0.0f, sumPeak = 0.0f, sumInd = 0.0f;
            for (int i = nc - 1; i >= 0; --i) {
                const float* X = spectra + size_t(kStride) * i;
                const float d = std::sqrt(band_power(X, aLo, aHi));
                slow_a[i] = flush(N * slow_a[i] + 0.001f * d);
                // The envelope follows a rise by a tenth per step, falls by no more than about 1%
                // per step, and never drops below a quarter of the slow average, so faint remnants
                // after a loud passage give low ratios.
                float E = std::max({P * env_a[i] + 0.1f * d, Q0 * env_a[i], 0.25f * slow_a[i]});
                env_a[i] = E;
                const float e = std::sqrt(band_power(X, bLo, bHi));
                slow_b[i] = flush(N * slow_b[i] + 0.001f * e);
                // The floor from the other band keeps a nearly empty band from looking active:
                // with e at 0.01 of E, e / F stays below 0.14. Line order matters, since E gets
                // its own floor from the finished F.
                const float F =
                    flush(std::max({P * env_b[i] + 0.1f * e, 0.075f * E, 0.25f * slow_b[i], Q0 * env_b[i]}));
                env_b[i] = F;
                E = flush(std::max(E, 0.075f * F));
                env_a[i] = E;
                const float ra = E > 0.0f ? d / E : 0.0f;
                const float rb = F > 0.0f ? (e / F) * s.sibilantMultiplier : 0.0f;
                // While vowels are strong, track_w learns how strong the sibilants are; the next
                // block does the reverse. Alternating bands pull both tracks down, simultaneous
                // ones keep them up.
                if (ra > s.vowelThreshold) {
                    const float r = trigger_rate(ra, s.vowelThreshold, U);
                    track_w[i] = track_w[i] * (1.0f - r) + r * rb;
                }
                if (rb > s.sibilantThreshold) {
                    const float r = trigger_rate(rb, s.sibilantThreshold, U);
                    track_f[i] = track_f[i] * (1.0f - r) + r * ra;
                }
                const float peak = std::max(track_w[i], track_f[i]);
                // Between the two thresholds g stays 0 and the indicator holds. Below, it rises at
                // up to 2 * V; above, it falls up to eight times faster: an excess of 0.25 gives
                // -4 * V.
                float g = 0.0f;
                if (peak < s.voiceThreshold)
                    g = 2.0f * (1.0f - peak / s.voiceThreshold);
                else if (peak > s.musicThreshold)
                    g = -16.0f * std::min(peak - s.musicThreshold, 1.0f);
                indicator[i] = std::clamp(indicator[i] + g * V, 0.0f, 1.0f);
                sumF += track_f[i];
                sumW += track_w[i];
                sumPeak += peak;
                sumInd += indicator[i];
            }
            mean_track_f = sumF / float(nc);
            mean_track_w = sumW / float(nc);
            mean_peak = sumPeak / float(nc);
            mean_indicator = sumInd / float(nc);
            // Both scores must be high: 0.5 and 0.8 give 0.4. A disabled test contributes a factor
            // of 1, so with both off the detection is 1.
            c *= mean_indicator;
        }
    }
    detection = c;
}
