/*
 * Clips the low band of a stereo frame and then limits the resulting spectrum against that of the
 * input. Process splits the block into a band and a remainder, clips and filters the band, adds
 * the remainder back and hands the sum to the spectral step with a Loudness2. A deep-bass shaper
 * may follow, and then a second round with its own filters and limiter. The input and output
 * blocks double as storage for the reference spectra, so the order of copies and transforms
 * matters.
 */
#include "dsp/loudness/bass_protection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/loudness/loudness_frame_step.h"

// ---------------------------------------------------------------- Loudness2

Loudness2::Loudness2() {
    // Configure reads overlap_shift, so it is set first.
    overlap_shift = 0;
    Configure(11, 0, 8);
    Reset();
}

void Loudness2::Configure(int order, int /*decimation*/, int /*guard*/) {
    SetFftOrder(order);
    overlap = half_size >> overlap_shift;
}

// Each bin takes four floats: the complex value to change, then the reference value. R is
// reference over current magnitude. With u = 1 and no lift, R = 0.5 cuts the bin to its reference,
// R from 1 to 2 leaves it alone, R = 4 doubles it and R >= 6 gives the largest gain, 3.
void Loudness2::LimitBins(float* pairs, int first, int end, float u) {
    const double bin_hz = sample_rate > 0.0f ? double(sample_rate) / fft_size : 0.0;
    for (int k = first; k < end; ++k) {
        float* p = pairs + 4 * size_t(k);
        const float pp = p[0] * p[0] + p[1] * p[1];
        const float rr = p[2] * p[2] + p[3] * p[3];
        // The small terms keep R finite on silence: two empty bins give R = 1.
        const float R = std::sqrt((rr + 1e-9f) / (pp + 1e-9f));
        float lift = 1.0f;
        if (low_lift_weight != 0.0f) {
            const double f = k * bin_hz;
            // The lift falls linearly to 1.0 at 6000 Hz: a weight of 0.5 gives 1.25 at 3000 Hz, so
            // a bin may stay 25 % above its reference. Without a sample rate every bin counts as 0
            // Hz.
            if (f <= 6000.0) lift = float(1.0 + low_lift_weight * (1.0 - f / 6000.0));
        }
        const float gain = std::min(1.0f, R * lift) * std::min(3.0f, std::max(1.0f, R * u * 0.5f));
        p[0] *= gain;
        p[1] *= gain;
    }
}

// Derives one boost weight u from the whole spectrum before touching a bin, since LimitBins
// changes the magnitudes that the sums are made of.
void Loudness2::ProcessSpectrum(float* pairs) {
    const int N = fft_size;
    const int H = N / 2;
    auto mag = [&](int k) {
        const float* p = pairs + 4 * size_t(k);
        return std::sqrt(p[0] * p[0] + p[1] * p[1]);
    };
    // 1. Weighted sum of the lowest ten bins.
    float v = 0.0f;
    for (int k = 0; k < 10 && k <= H; ++k) v += mag(k) / float((k + 1) * (k + 1));
    // 2. The weakest octave band, from 20 bins up.
    float B = 2.0f * v;
    for (int lo = 20; lo < N / 4; lo *= 2) {
        float sum = 0.0f;
        for (int k = lo; k < 2 * lo && k <= H; ++k) sum += mag(k);
        B = std::min(B, sum);
    }
    // 3. Boost weight: no boost where the lowest bins stand far above every octave band.
    const float e = std::max(0.0f, v - 0.5f * B) * 0.00016276042f / float(N);
    const float u = e <= 1.0f ? 1.0f - e : 0.0f;
    // 4. Five ranges over bins 1 .. N/2 - 1; each range starts where the previous ended, so no bin
    // is limited twice whatever the rate.
    auto bin_of = [&](float f) {
        return sample_rate > 0.0f ? int(f * float(N) / sample_rate + 0.5f) : H;
    };
    // For N = 2048 at 48 kHz the edges are 1, 4, 8, 235, 469 and 1024. At small N or low rates
    // edges coincide or pass H; the limits in the loop then leave some ranges empty.
    const int edges[6] = {1, N / 512, N / 256, bin_of(5500.0f), bin_of(11000.0f), H};
    int done = 1;
    for (int r = 0; r < 5; ++r) {
        const int first = std::max({edges[r], done, 1});
        const int end = std::min(edges[r + 1], H);
        if (first < end) {
            LimitBins(pairs, first, end, u);
            done = end;
        }
    }
}

// ---------------------------------------------------------------- the block

namespace {

void set_ramp(OutputFilter* f, float start, float end) {
    f->settings->lowpass_start = start;
    f->settings->lowpass_end = end;
}

}  // namespace

ImprovedLoudnessDistortionProtection::ImprovedLoudnessDistortionProtection(BassProtectionSettings* record)
    : settings(record) {
    if (!settings) {
        // If this allocation fails settings stays null, and Process passes its blocks through.
        own_settings_.reset(new (std::nothrow) BassProtectionSettings());
        settings = own_settings_.get();
    }
    Reset();
    // Process keeps a spectrum in save_buffer of the two split filters only, the two built with
    // true.
    split_filter = std::make_unique<OutputFilter>(0, true);
    clip_filter = std::make_unique<OutputFilter>(0, false);
    second_split_filter = std::make_unique<OutputFilter>(0, true);
    second_clip_filter = std::make_unique<OutputFilter>(0, false);
    deep_bass_filter = std::make_unique<OutputFilter>(0, false);
    shaper_filter = std::make_unique<OutputFilter>(0, false);
    limiter = std::make_unique<Loudness2>();
    second_limiter = std::make_unique<Loudness2>();
    // These three ramps stay fixed; Process sets the others per block because they depend on
    // two_steps or follow another ramp.
    if (second_split_filter) set_ramp(second_split_filter.get(), 125.0f, 175.0f);
    if (deep_bass_filter) set_ramp(deep_bass_filter.get(), 0.0f, 125.0f);
    if (shaper_filter) set_ramp(shaper_filter.get(), 125.0f, 250.0f);
}

ImprovedLoudnessDistortionProtection::~ImprovedLoudnessDistortionProtection() {
    split_filter.reset();
    clip_filter.reset();
    second_split_filter.reset();
    second_clip_filter.reset();
    deep_bass_filter.reset();
    shaper_filter.reset();
    limiter.reset();
    second_limiter.reset();
    own_settings_.reset();
}

void ImprovedLoudnessDistortionProtection::Reset() { Audio::Reset(); }

// Uses the filters and limiters without a null check, so Process calls it only after its own test
// of them.
void ImprovedLoudnessDistortionProtection::Reconfigure(int order) {
    SetFftOrder(order);
    for (OutputFilter* f :
         {split_filter.get(), clip_filter.get(), second_split_filter.get(), second_clip_filter.get(), deep_bass_filter.get(), shaper_filter.get()})
        f->Configure(order, 0, 8);
    limiter->Configure(order, 0, 8);
    second_limiter->Configure(order, 0, 8);
}

// Input and output hold 2N interleaved floats; spectrum and work need 2N + 4. Unless the block is
// passed through, input is overwritten and no longer holds the signal afterwards.
void ImprovedLoudnessDistortionProtection::Process(const ScratchRecord* scratch, float* work,
                                                   const ChainContext* context, float* spectrum, float* input,
                                                   float* output) {
    if (!context || !input || !output) return;
    const int order = context->fftOrder;
    // Computed before the order is checked, because pass_through needs a length too; the clamp
    // keeps the shift valid for a bad order.
    const int N = 1 << std::clamp(order, 1, 16);
    auto pass_through = [&] {
        ++passed_through;
        if (output != input) std::memmove(output, input, sizeof(float) * 2 * size_t(N));
    };
    OutputFilter* filters[6] = {split_filter.get(),     clip_filter.get(),      second_split_filter.get(),
                                second_clip_filter.get(), deep_bass_filter.get(), shaper_filter.get()};
    bool built = settings && limiter && second_limiter;
    for (OutputFilter* f : filters) built = built && f;
    ScratchPool* pool = static_cast<ScratchPool*>(context->scratchPool);
    if (!built || order < 1 || order > kMaxOrder || !pool || !work || !spectrum) {
        pass_through();
        return;
    }
    // 1. Scratch and framing.
    AttachScratch(scratch);
    for (OutputFilter* f : filters) f->AttachScratch(scratch);
    if (order != fft_order) Reconfigure(order);
    // 2. Rates and settings, read once.
    sample_rate = context->sampleRate;
    for (OutputFilter* f : filters) f->sample_rate = sample_rate;
    limiter->sample_rate = second_limiter->sample_rate = sample_rate;
    const bool two = settings->two_steps != 0;
    const float clip_level = settings->clip_level;
    const float boost = settings->deep_bass_boost;
    const bool deep = boost > 0.0f;
    // Every buffer the settings need, and one more for the spectral step, or none at all.
    ScratchClaim claim(pool);
    float *T = nullptr, *U = nullptr, *T2 = nullptr, *X = nullptr, *T3 = nullptr, *V = nullptr, *spare = nullptr;
    const bool claimed = deep ? (two ? claim.Take(T, U, T2, X, T3, V, spare) : claim.Take(T, U, T2, X, spare))
                              : (two ? claim.Take(T, U, T3, V, spare) : claim.Take(T, U, spare));
    if (!claimed) {
        pass_through();
        return;
    }
    // The spectral step claims its buffer itself: leave one free for it.
    claim.Release();
    // The results are not tested again: the claim above has just shown that there is room, which
    // holds as long as nothing else claims from the pool in between.
    claim.Take(T, U);
    if (deep) claim.Take(T2, X);
    if (two) claim.Take(T3, V);
    // 3. Ramps.
    if (two) {
        // With two steps the first works an octave below the second, which uses 125 to 175. The
        // clip ramp is twice the split ramp in both cases.
        set_ramp(split_filter.get(), 62.5f, 87.5f);
        set_ramp(clip_filter.get(), 125.0f, 175.0f);
    } else {
        set_ramp(split_filter.get(), 125.0f, 175.0f);
        set_ramp(clip_filter.get(), 250.0f, 350.0f);
    }
    // Follows the second split, so its ramp is 250 to 350 as long as the constructor's values
    // stand.
    set_ramp(second_clip_filter.get(), 2.0f * second_split_filter->settings->lowpass_start,
             2.0f * second_split_filter->settings->lowpass_end);
    // 4. Clip level.
    const float L = 327.68f * clip_level / (1.0f + clipper_drive_offset);
    const ChainWindows* ws = context->chainWindows;
    const bool windowed = ws && ws->capacity >= N && ws->window_pairs && ws->soft_pairs;
    const float* w = windowed ? ws->window_pairs : nullptr;
    const float* c = windowed ? ws->soft_pairs : nullptr;
    const int n2 = 2 * N;
    // 5. First split; the input block then holds the input's spectrum R1.
    split_filter->ForwardFftStereo(spectrum, order, input);
    // Parked here because ApplyToSpectrum is about to change spectrum, while the samples in input
    // are still needed for U.
    std::memcpy(split_filter->save_buffer, spectrum, sizeof(float) * n2);
    split_filter->ApplyToSpectrum(spectrum);
    split_filter->InverseFftStereo(spectrum, order, work);
    for (int i = 0; i < n2; ++i) {
        T[i] = work[i];
        // Taking the remainder by subtraction means that T + U restores the input wherever nothing
        // is clipped.
        U[i] = input[i] - work[i];
    }
    std::memcpy(input, split_filter->save_buffer, sizeof(float) * n2);
    // 6. First clipping, with the edge excess.
    {
        const float w0 = w ? w[0] : 1.0f, wl = w ? w[n2 - 1] : 1.0f;
        // D is the larger overshoot of the two outermost samples above the windowed limit, as a
        // share of L. It raises the whole limit curve: with L = 10,000, w = 0.001 at the edge and
        // T[0] = 2510, D is 0.25 and the edge limit 2507.5 instead of 10, so the frame edge is
        // hardly cut.
        const float D = std::min(1.0f, std::max({std::fabs(T[n2 - 1]) - L * wl, std::fabs(T[0]) - L * w0, 0.0f}) /
                                           std::max(1.0f, L));
        for (int i = 0; i < n2; ++i) {
            const float J = L * ((w ? w[i] : 1.0f) * (1.0f - D) + D);
            T[i] = std::clamp(T[i], -J, J);
        }
    }
    feed_complex_block(clip_filter.get(), scratch, nullptr, T);
    for (int i = 0; i < n2; ++i) T[i] += U[i];
    // 7. The limiter against R1, with or without the deep-bass stage.
    if (deep) {
        // The result is used as a spectrum in this branch, whereas the calls ending in 2 leave
        // samples.
        loudness_spectral_step(limiter.get(), scratch, pool, spectrum, T, output, input, 6);
        std::memcpy(spectrum, output, sizeof(float) * n2);
        // Clears bin N/2 of both channels, which lies just past the 2N floats copied above.
        std::memset(spectrum + n2, 0, sizeof(float) * 4);
        // The full inverse runs from a copy, as spectrum is needed once more for the deep band.
        std::memcpy(work, spectrum, sizeof(float) * (n2 + 4));
        deep_bass_filter->InverseFftStereo(work, order, output);
        deep_bass_filter->ApplyToSpectrum(spectrum);
        deep_bass_filter->InverseFftStereo(spectrum, order, work);
        for (int i = 0; i < n2; ++i) {
            X[i] = work[i];
            T2[i] = output[i] - work[i];
        }
        // Settings for a sine-shaped curve that maps L to L whatever the boost. Small signals gain
        // b * (pi / 2) / sin(b * pi / 2): boost 25 gives b = 0.5 and a gain of about 1.11, boost
        // 100 gives 1.57. The tiny terms avoid a division by zero at L = 0.
        const float b = std::sqrt(0.01f * boost);
        const float half_pi = 1.5707964f;
        const float K = L / (std::sin(b * half_pi) + 1e-25f);
        const float A = half_pi / (L + 1e-25f) * b;
        for (int i = 0; i < n2; ++i) {
            const float ci = c ? c[i] : 1.0f;
            // Dividing by ci and multiplying it back applies the curve at the level before
            // windowing. The clamp stops at the crest of the sine; beyond it the output would fall
            // again.
            X[i] = K * ci * std::sin(std::clamp(X[i] / ci * A, -half_pi, half_pi));
        }
        feed_complex_block(shaper_filter.get(), scratch, nullptr, X);
        for (int i = 0; i < n2; ++i) output[i] = T2[i] + X[i];
    } else {
        loudness_spectral_step(limiter.get(), scratch, pool, spectrum, T, output, input, 2);
    }
    // 8. One step only.
    if (!two) return;
    // 9. Second split; the output block then holds R2.
    second_split_filter->ForwardFftStereo(spectrum, order, output);
    std::memcpy(second_split_filter->save_buffer, spectrum, sizeof(float) * n2);
    second_split_filter->ApplyToSpectrum(spectrum);
    second_split_filter->InverseFftStereo(spectrum, order, work);
    for (int i = 0; i < n2; ++i) {
        T3[i] = work[i];
        V[i] = output[i] - work[i];
    }
    // Must follow the loop above, which still reads the samples from output.
    std::memcpy(output, second_split_filter->save_buffer, sizeof(float) * n2);
    // 10. Second clipping, without the edge excess.
    for (int i = 0; i < n2; ++i) {
        const float J = L * (w ? w[i] : 1.0f);
        T3[i] = std::clamp(T3[i], -J, J);
    }
    feed_complex_block(second_clip_filter.get(), scratch, nullptr, T3);
    for (int i = 0; i < n2; ++i) T3[i] += V[i];
    // 11. Second limiter against R2, through the input block.
    loudness_spectral_step(second_limiter.get(), scratch, pool, spectrum, T3, input, output, 2);
    // That step needed output as its reference, so its result arrives in input and is copied last.
    std::memcpy(output, input, sizeof(float) * n2);
}
