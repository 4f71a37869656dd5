// Band synthesis and output of the Multiband3 block: every band's signal through its final gains
// and its band clipper, scaled by the output level and summed into the block; monitoring of single
// bands; the flat-band-tops correction of the sum.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "dsp/common/context_windows.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr float kClipOff = 2.05e6f;  // clip levels from here up switch the band clipper off

// Envelope of 1.0 for blocks without a frame window.
struct UnitRow {
    float v[kRow];
    UnitRow() { std::fill(v, v + kRow, 1.0f); }
};
const float* unit_row() {
    static const UnitRow row;
    return row.v;
}

// out[k] = x[k] g (first band) or out[k] + x[k] g, and row[k] = x[k] g when row is given, for
// k < n, four at a time: the same product and sum per element.
void AddScaled(float* out, float* row, const float* x, float g, int n, bool first) {
    const __m128 G = _mm_set1_ps(g);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(x + k), G);
        _mm_storeu_ps(out + k, first ? v : _mm_add_ps(_mm_loadu_ps(out + k), v));
        if (row) _mm_storeu_ps(row + k, v);
    }
    for (; k < n; ++k) {
        const float v = x[k] * g;
        out[k] = first ? v : out[k] + v;
        if (row) row[k] = v;
    }
}

}  // namespace

float Multiband3::ClipSample(float s, float level, float e, uint8_t soft) {
    if (!soft) return std::min(std::max(s, -level * e), level * e);
    // Where the envelope is 0 or below nothing passes (and 0 / 0 never happens).
    if (!(e > 0.0f)) return 0.0f;
    const float a = 1.8849558f * level;
    const float b = 0.88495576f * a;
    if (s >= 0.0f) return s / (s + b * e) * a * e;
    return -(s / (s - b * e)) * a * e;
}

void Multiband3::ClipBand(float* s, int c, int band, float level, uint8_t soft, const float* envelope) {
    const int N = std::min(fft_size, static_cast<int>(kRow));
    const int H = half_size;
    if (!envelope) envelope = unit_row();
    float D = 0.0f;
    for (int k = 0; k < N; ++k) {
        const float d = ClipSample(s[k], level, envelope[k], soft) - s[k];
        clipScratch[k] = d;
        D = std::max(D, std::fabs(d));
    }
    const FftSpec* plan = fft_plan_of_order(fft_order);
    if (D > 0.0f && plan) {
        // Keep the clipping products inside the band: a bin keeps all of them where the band's
        // weight is 0.5 or more and 2w of them below.
        fft_forward_inplace(plan, clipScratch, nullptr);
        const float* w = bandWeights[band];
        const float* fg = bandFlatGains[band];
        const bool flat = flatResponse > 0.0f;
        for (int k = 0; k <= H; ++k) {
            const float weight = flat ? fg[k] * w[k] : w[k];
            const float q = weight <= 0.5f ? 2.0f * weight : 1.0f;
            clipScratch[2 * k] *= q;
            clipScratch[2 * k + 1] *= q;
        }
        fft_inverse_inplace(plan, clipScratch, nullptr);
        for (int k = 0; k < N; ++k) s[k] += clipScratch[k];
    }
    const float ratio = (level + 1e-9f) / (D + level + 1e-9f);
    const float previous = bandClipRestart[c][band].exchange(0, std::memory_order_acq_rel)
                               ? 1.0f
                               : bandClipRatio[c][band].load(std::memory_order_relaxed);
    bandClipRatio[c][band].store(std::min(ratio, previous), std::memory_order_relaxed);
}

void Multiband3::SynthesizeBands(float* samples, int channelCount, float* bandOut, const ChainContext* context) {
    if (!samples || !settings) return;
    const MultibandSection& s = *settings;
    const int C = std::clamp(channelCount, 1, 2);
    const int N = std::min(fft_size, static_cast<int>(kRow));
    const int K = std::clamp(s.Bands, 0, static_cast<int>(kBands));
    const bool compressors = compressorType.load(std::memory_order_relaxed) == 1;
    const uint8_t monitorOn = monitorEnabled.load(std::memory_order_relaxed);
    const float* window = context_window(context);
    const float* envelope = window ? window : unit_row();
    const uint8_t mono = C == 1 ? 1 : 0;

    for (int c = 0; c < C; ++c) {
        float* out = samples + c * kRow;
        // The extra whole-range band: its meters and statistics only.
        if (!compressors && bandCount > K && K < kBands) {
            Compressor2* whole = compressor2Bands[K];
            if (whole && whole->bandOutput) whole->AnalyzeBins(whole->bandOutput, c, mono, 1);
        }
        bool first = true;
        for (int i = 0; i < K; ++i) {
            const bool enabled = forceAllBands != 0 || bandEnabled[i] != 0;
            float* x = nullptr;
            Compressor2* band = compressors ? nullptr : compressor2Bands[i];
            if (compressors) {
                if (compressorBands[i]) x = bandSignal[i][c];
            } else if (band && band->bandOutput) {
                x = band->bandOutput + c * kRow;
            }
            if (!x) continue;
            float* rowOut = bandOut ? bandOut + (i * 2 + c) * kRow : nullptr;
            const bool counts = !monitorActive || (s.monitor[i] && monitorOn);
            const float g = s.Amplification * (autoEqMode && !enabled ? 0.25f : 1.0f);
            const bool sideScaled = midSideActive && c == 1 && sideOutputScale[i] != 1.0f;
            const BandRecord* params = band && band->settings ? band->settings->band : nullptr;
            const float clipLevel = params ? params->clip : kClipOff;
            const float L = clipLevel < kClipOff ? clipLevel * params->amplification_out : 0.0f;
            const bool clips = band && enabled && clipLevel < kClipOff && L > 0.0f;

            // An enabled band's output step applies its final gains; when nothing changes the band
            // signal after it (no side scale, no clipper) and its rows are as long as the block's,
            // it adds the band into the sum in the same pass.
            bool summed = false;
            if (band && enabled) {
                const Compressor2::OutputSum sum{out, rowOut, g, first};
                const bool fuse = counts && !sideScaled && !clips && std::clamp(band->fft_size, 0, kRow) == N;
                summed = band->AnalyzeBins(band->bandOutput, c, mono, 0, fuse ? &sum : nullptr);
            }
            if (sideScaled)
                for (int k = 0; k < N; ++k) x[k] *= sideOutputScale[i];

            if (band && enabled) {
                if (clips) ClipBand(x, c, i, L, s.clip_soft[i], envelope);
                else if (!(clipLevel < kClipOff)) bandClipRatio[c][i].store(1.0f, std::memory_order_relaxed);
            }

            if (counts) {
                if (!summed) AddScaled(out, rowOut, x, g, N, first);
                first = false;
            } else if (differenceMode) {
                if (first) std::memcpy(out, x, sizeof(float) * static_cast<size_t>(N));
                else
                    for (int k = 0; k < N; ++k) out[k] += x[k];
                if (rowOut) std::memcpy(rowOut, x, sizeof(float) * static_cast<size_t>(N));
                first = false;
            } else if (rowOut) {
                std::memset(rowOut, 0, sizeof(float) * static_cast<size_t>(N));
            }
        }
    }
}

void Multiband3::FlatTopsOutput(float* samples, int channelCount) {
    if (!flatBandTops || !samples) return;
    const FftSpec* plan = fft_plan_of_order(fft_order);
    if (!plan) return;
    const int C = std::clamp(channelCount, 1, 2);
    for (int c = 0; c < C; ++c) {
        float* row = samples + c * kRow;
        fft_forward_inplace(plan, row, nullptr);
        spectrum_apply_gains(half_size, weightNormalizer, row);
        fft_inverse_inplace(plan, row, nullptr);
    }
}
