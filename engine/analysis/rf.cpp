/*
 * Simulates a signal frequency-modulated onto a carrier and holds the highest level seen at each
 * display point around that carrier. Samples collect in a ring. After each hop the latest frame is
 * interpolated fourfold, modulated and cut into short windowed pieces, whose spectral peaks can
 * raise two held curves. Window, display and mask tables depend on the rate and mask settings;
 * they are checked before use and rebuilt when a setting has changed.
 */
#include "engine/analysis/rf.h"

#include <cmath>
#include <cstring>

#include "platform/fft_table.h"
#include "dsp/common/work_context.h"
#include "platform/fft.h"
#include "dsp/clipper/stereo_clipper.h"

namespace {
constexpr double kTwoPi = 6.283185307179586476925;
}

// Clamps the order to 8..14 and derives the sizes from it: order 12 gives n = 4096, a hop of 3072
// and 16384 interpolated samples. The ring's contents and hopCount are kept, so after a switch to
// a smaller frame the next sample may complete a hop at once.
void set_fft_frame_order(Rf* b, int order) {
    if (!b) return;
    if (order < 8) order = 8;
    if (order > 14) order = 14;
    b->order = order;
    b->n = 1 << order;
    b->mask = b->n - 1;
    b->half = b->n / 2;
    b->halfMask = b->n / 2 - 1;
    b->hopLength = (3 * b->n) / 4;
    b->interpolatedLength = 4 * b->n;
    if (b->writeIndex > b->mask) b->writeIndex = 0;
}

Rf::Rf(WorkContext* context) {
    if (context) {
        AttachScratch(context->arena, context->pairs[0].buffer);
        workBuffer = context->pairs[0].buffer;
    }
    set_fft_frame_order(this, 12);
    for (auto& v : curveA) v.store(0.0f, std::memory_order_relaxed);
    for (auto& v : curveB) v.store(0.0f, std::memory_order_relaxed);
    spectra.store(0);
    upperMaskLevel = 40.0f;
    referenceLevel = 0.0f;
    std::memset(inputRing, 0, sizeof inputRing);
    std::memset(transform, 0, sizeof transform);
    std::memset(modulated, 0, sizeof modulated);
    std::memset(peakPower, 0, sizeof peakPower);
    std::memset(frame, 0, sizeof frame);
    std::memset(window, 0, sizeof window);
    for (float& m : maskTable) m = 1.0f;
    std::memset(binIndex, 0, sizeof binIndex);
    std::memset(binFraction, 0, sizeof binFraction);
    windowSum = 0.0f;
    // No valid build has this value, so the first EnsureTables builds the tables whatever the
    // settings are.
    tablesValid = -1;
    clipperValue = -1.0f;
    cachedRate = cachedRateRatio = -1.0f;
    cachedSize = -1;
    cachedMaskLevel = -1.0f;
    cachedReference = 0.0f;
    for (int k = 0; k < 4096; ++k) sineTable[k] = static_cast<float>(std::sin(kTwoPi * k / 4096.0));
    analysisStore.sine = sineTable;
    writeIndex = 0;
    hopCount = 0;
    Rf::Reset();
}

// Leaves the input ring, the hop count and the held curves as they are.
void Rf::Reset() {
    Audio::Reset();
    frame_ready = 1;
}

// Clears only the display points of curve A; curve B keeps its peaks.
void Rf::ClearCurveA() {
    for (int i = kFirstPoint; i < kFirstPoint + kPoints; ++i) curveA[i].store(0.0f, std::memory_order_relaxed);
}

void Rf::ResetPeakHold() {
    for (int i = 0; i < kCurve; ++i) {
        curveA[i].store(0.0f, std::memory_order_relaxed);
        curveB[i].store(0.0f, std::memory_order_relaxed);
    }
}

// The spectrum runs inside the call that completes a hop, so that call costs far more than the
// others. The first one comes after 3072 samples at order 12, when the oldest quarter of the frame
// is still the zeros of the constructor.
void Rf::AddSample(float x) {
    inputRing[writeIndex] = x;
    writeIndex = (writeIndex + 1) & mask;
    if (++hopCount < hopLength) return;
    hopCount = 0;
    Spectrum();
}

float Rf::MaskAttenuation(float c, float upper) { return rf_mask_attenuation(c, upper); }

Audio* make_clip2ch_rf(Clip2ChRfContext* first, Clip2ChRfContext* second) {
    Rf* rf = new Rf(nullptr);
    if (!rf) return nullptr;
    rf->analysisStore.fft_work[0] = first ? first->fft_work : nullptr;
    rf->analysisStore.fft_work[1] = second ? second->fft_work : nullptr;
    return rf;
}

// The tables are not touched here; the next EnsureTables sees the changed rate or size.
void Rf::SetAnalysisFrame(float rate, int frameOrder) {
    sampleRate = rate;
    if (frameOrder != order) set_fft_frame_order(this, frameOrder);
}

void Rf::BuildTables() {
    const float rate = sampleRate;
    // Gaussian window.
    double sum = 0.0;
    for (int k = 0; k < 256; ++k) {
        // The width in samples grows with the rate, so the window's duration stays the same: at
        // rate 192000 the standard deviation is 127.5 x 192000 / 883200, about 27.7 samples.
        const float u = (static_cast<float>(k) - 127.5f) * (1.0f / 127.5f) * (883199.938f / rate);
        window[k] = std::exp(-u * u / 2.0f);
        sum += window[k];
    }
    windowSum = static_cast<float>(sum);
    // Display points: analysis bin 64 is the carrier, bins are rate / 64 Hz apart.
    for (int k = 0; k < kPoints; ++k) {
        // Points lie 1250 Hz apart, which at rate 192000 is about 0.417 bins.
        float pos = (1.0f + static_cast<float>(k - kCentrePoint) * 1250.00012f / rate) * 64.0f;
        if (pos > 254.999f) pos = 254.999f;
        binIndex[k] = static_cast<int32_t>(std::trunc(pos));
        binFraction[k] = pos - static_cast<float>(binIndex[k]);
    }
    // Emission mask per analysis bin.
    for (int i = 0; i < kBins; ++i) {
        const float c = std::fabs(static_cast<float>(i) * (rate / 64.0f) - rate);
        const float d = MaskAttenuation(c, upperMaskLevel);
        // The permitted level as a bin magnitude: a sine of amplitude 1 peaks at about windowSum /
        // 2. Storing the inverse square lets a bin's power be multiplied by it, with a result
        // above 1 meaning over the mask.
        const float g = std::pow(10.0f, (referenceLevel - d) / 20.0f) * windowSum / 2.0f;
        maskTable[i] = 1.0f / (g * g);
    }
    // The two ranges of limited bins, in groups of eight.
    int state = 0;
    for (auto& r : maskRanges) r = 0;
    // Even states look for the start of a range and odd ones for its end. Starts round down and
    // ends round up, so limited bins 13 to 20 give the range 8 to 24.
    for (int i = 0; i < kBins; ++i) {
        const bool limited = maskTable[i] > 1e-7f;
        const bool free = maskTable[i] < 1e-7f;
        if ((state == 0 || state == 2) && limited) {
            maskRanges[state] = i & ~7;
            ++state;
        } else if ((state == 1 || state == 3) && free) {
            maskRanges[state] = (i + 7) & ~7;
            ++state;
        }
    }
    // A second range that never closed ends at 128.
    if (maskRanges[3] == 0) maskRanges[3] = 128;
}

void Rf::EnsureTables() {
    if (tablesValid != 256 || cachedRate != sampleRate || cachedRateRatio != sampleRate * 1.13224644e-6f ||
        cachedSize != n || cachedMaskLevel != upperMaskLevel || cachedReference != referenceLevel) {
        cachedRate = sampleRate;
        cachedRateRatio = sampleRate * 1.13224644e-6f;
        cachedSize = n;
        cachedMaskLevel = upperMaskLevel;
        cachedReference = referenceLevel;
        tablesValid = 256;
        BuildTables();
        ++tableBuilds;
    }
}

// Unlike SetAnalysisFrame, this brings the tables up to date before returning.
void Rf::PrepareMask(float rate, int frameOrder, float outer, float reference) {
    sampleRate = rate;
    if (frameOrder != order) set_fft_frame_order(this, frameOrder);
    upperMaskLevel = outer;
    referenceLevel = reference;
    EnsureTables();
}

void Rf::Spectrum() {
    const int q = n / 4;
    // The frame, oldest sample first, with trapezoid edges of n/8 samples.
    for (int i = 0; i < n; ++i) {
        float g = 1.0f;
        if (i < q) g = static_cast<float>(i) / static_cast<float>(q);
        else if (i >= n - q) g = static_cast<float>(n - i) / static_cast<float>(q);
        const float s = inputRing[(writeIndex + i) & mask];
        // The edges rise from 0 to 1 over n/8 samples, leaving 3n/4 untouched in the middle. That
        // equals the hop, so the flat parts of successive frames join without a gap.
        transform[i] = g <= 0.5f ? s * 2.0f * g : s;
    }
    // Fourfold interpolation through the spectrum.
    // The transforms take no work buffer: the analysers of one context may run on different threads.
    fft_forward_inplace(fft_specs[order - 1], transform, nullptr);
    // The forward transform filled bins 0 to n/2, which are n + 2 floats. The larger inverse reads
    // 4n + 2, so the rest must be zero.
    for (int i = n + 2; i <= 4 * n + 1; ++i) transform[i] = 0.0f;
    fft_inverse_inplace(fft_specs[order + 1], transform, nullptr);
    // Frequency modulation of a carrier at a quarter of the interpolated rate.
    const double dev = (18750.0 / static_cast<double>(sampleRate)) * (1.0 / 8192.0);
    double phase = 0.0;
    const int len = 4 * n;
    for (int i = 0; i < len; ++i) {
        // The mask wraps the phase to one cycle of the table, for negative phases too.
        modulated[i] = sineTable[static_cast<int64_t>(phase * 4096.0) & 4095];
        // A value of 8192 moves the frequency by 18750 / rate cycles per sample, which is 75000 Hz
        // at the interpolated rate of 4 x rate.
        phase += 0.25 - dev * static_cast<double>(transform[i]);
    }
    EnsureTables();
    // Peak power per analysis bin over short windowed pieces of the middle of the signal.
    for (float& p : peakPower) p = 0.0f;
    const FftSpec* spec8 = fft_specs[7];
    // Pieces overlap by 248 of 256 samples, so short bursts are caught near the window's centre.
    // At order 12 they start at 4032 and stay clear of the tapered edges.
    for (int s = n - 64; s < 3 * n + 64; s += 8) {
        for (int k = 0; k < 256; ++k) frame[k] = modulated[s + k] * window[k];
        fft_forward_inplace(spec8, frame, nullptr);
        for (int b = 0; b < kBins; ++b) {
            const float re = frame[2 * b], im = frame[2 * b + 1];
            const float p = re * re + im * im;
            if (p > peakPower[b]) peakPower[b] = p;
        }
    }
    // Display points.
    const float scale = 2.0f / windowSum;
    for (int k = 0; k < kPoints; ++k) {
        const int j = binIndex[k];
        const float t = binFraction[k];
        float a = 0.0f, c = 0.0f;
        if (j >= 0) {
            a = std::sqrt(peakPower[j]);
            c = std::sqrt(peakPower[j + 1]);
        } else if (j == -1) {
            c = std::sqrt(peakPower[0]);
        }
        // Interpolates between magnitudes, not powers; the scale makes an unmodulated carrier read
        // about 1.
        const float v = ((1.0f - t) * a + t * c) * scale;
        std::atomic<float>& ca = curveA[kFirstPoint + k];
        std::atomic<float>& cb = curveB[kFirstPoint + k];
        if (v > ca.load(std::memory_order_relaxed)) ca.store(v, std::memory_order_relaxed);
        if (v > cb.load(std::memory_order_relaxed)) cb.store(v, std::memory_order_relaxed);
    }
    // The release follows the curve stores, so a reader that acquires the new count also sees this
    // run's points.
    spectra.fetch_add(1, std::memory_order_release);
}
