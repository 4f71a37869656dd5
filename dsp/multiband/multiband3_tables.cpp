// Band tables of the Multiband3 block: per band and FFT bin the share of the input bins that the
// band receives (bandWeights), the gain that makes the processed bands add up flat
// (bandFlatGains), and with flat band tops the normaliser of the sum (weightNormalizer).
//
// The band shapes are drawn on a fine grid of 16384 points (indices 0 .. 8192, index j standing
// for j x rate / 16384) and averaged down to the block's FFT bins.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "dsp/common/chain_context.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"

namespace {

constexpr int kGrid = 8192;  // last index of the fine grid

// Bit pattern of a float: compares NaN with itself as equal, so a NaN setting rebuilds once.
uint32_t bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}
bool differs(float a, float b) { return bits(a) != bits(b); }

// log2 in single precision as the shapes use it (ln(x) / 0.6931472), -1 below index 1; and the
// natural logarithm of the grid indices. Made once.
struct GridLogs {
    float log2[kGrid + 1];
    float ln[kGrid + 2];
    GridLogs() {
        log2[0] = -1.0f;
        ln[0] = -INFINITY;
        for (int j = 1; j <= kGrid; ++j) log2[j] = std::log(static_cast<float>(j)) / 0.6931472f;
        for (int j = 1; j <= kGrid + 1; ++j) ln[j] = std::log(static_cast<float>(j));
    }
};
const GridLogs& grid_logs() {
    static const GridLogs logs;
    return logs;
}

// The record's band count as the tables use it: 0 .. 9.
int section_band_count(const MultibandSection& s) { return std::clamp(s.Bands, 0, Multiband3::kBands); }

}  // namespace

bool Multiband3::NeedsTableRebuild(const ChainContext* context) const {
    const MultibandSection* s = settings;
    if (!s || !BandTablesFit()) return false;
    if (context && tablesInvalid) return true;
    if (fft_size != cachedFftSize) return true;
    if (section_band_count(*s) != cachedBandCount) return true;
    if (differs(s->Drive, cachedDrive)) return true;
    if (differs(cachedSampleRate, sampleRate)) return true;
    if (differs(s->flat_frequency_response, flatResponse)) return true;
    if (s->skip_flat_frequency != flatCompatMode) return true;
    if (s->wavessquared != flatBandTops) return true;
    for (int b = 0; b < kBands; ++b)
        if (differs(s->wavessquaredvalue[b], flatTopsValue[b])) return true;
    if (s->protect_weird_shapes != flatTopsProtect) return true;
    if (s->compensate_for_band_distance != cachedBandDistance) return true;
    for (int b = 0; b < kBands; ++b)
        if (differs(s->perBand[b], cachedSlopeLeft[b])) return true;
    for (int b = 0; b < kBands; ++b)
        if (differs(s->perBand[kBands + b], cachedSlopeRight[b])) return true;
    for (int b = 0; b < kBands; ++b)
        if (differs(s->Freq_band[b], cachedBandFreq[b])) return true;
    for (int b = 0; b < kBands; ++b)
        if (bandEnabled[b] != cachedBandEnabled[b]) return true;
    return s->forceAllBands != forceAllBands;
}

namespace {
bool copy_band_row(const PublishedSequence& sequence, const float (*rows)[Multiband3::kFftRow], int band, float* out,
                   int count) {
    if (band < 0 || band >= Multiband3::kBands || !out) return false;
    count = std::clamp(count, 0, static_cast<int>(Multiband3::kFftRow));
    // A rebuild copies for microseconds and comes with a settings change: a few tries suffice.
    for (int attempt = 0; attempt < 64; ++attempt)
        if (read_published_record(rows[band], out, sizeof(float) * static_cast<size_t>(count), sequence.value))
            return true;
    return false;
}

// Copies bytes into a live table that readers copy word by word.
void publish_row(float* to, const float* from, size_t count) {
    for (size_t i = 0; i < count; ++i) PublishedAccess::Store(to[i], from[i]);
}
}  // namespace

bool Multiband3::CopyBandWeights(int band, float* out, int count) {
    return copy_band_row(tableSequence, bandWeights, band, out, count);
}

bool Multiband3::CopyBandFlatGains(int band, float* out, int count) {
    return copy_band_row(tableSequence, bandFlatGains, band, out, count);
}

void Multiband3::PrepareTables(const ScratchRecord* work, ChainContext* context) {
    if (bandMissing || !settings || !context) return;
    const MultibandSection& s = *settings;
    // The per-block values the tables read, as Process takes them from the context.
    sampleRate = context->sampleRate;
    if (context->fftOrder >= 1 && context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    shownSampleRate.store(sampleRate, std::memory_order_relaxed);
    shownFftSize.store(fft_size, std::memory_order_relaxed);
    if (context->fftOrder < 1 || !BandTablesFit()) return;
    const int type = s.Type12;
    if (type == 1 ? !(bandKinds & MultibandSection::kFlagDynamics) : !(bandKinds & MultibandSection::kFlagCompressor2))
        return;
    // The band plan is made afresh by every Process call; the tables need its band count and
    // enabled bands.
    compressorType.store(type, std::memory_order_relaxed);
    abruptChangeProtection = s.sudden_jump_protection_on;
    PlanBands();
    UpdateBandTables(context);
    // The band compressors' settings analysis (their detector weights, gain curves and loop
    // tables) from the values the block hands them, with the scratch rows claimed and given back.
    AttachContext(work);
    AttachScratch(work);
    pool = static_cast<ScratchPool*>(context->scratchPool);
    if (pool) PrepareBands(work, context);
    ReleaseBlock();
    pool = nullptr;
}

void Multiband3::UpdateBandTables(const ChainContext* context) {
    if (!NeedsTableRebuild(context)) return;
    const MultibandSection& s = *settings;
    const GridLogs& L = grid_logs();
    ++rebuildDepth;
    tablesInvalid = context ? 0 : 1;

    // Caches.
    const int count = section_band_count(s);
    if (count != cachedBandCount && autoEqMode && compressorType.load(std::memory_order_relaxed) != 1 && count > 0)
        for (int b = 0; b < count; ++b)
            if (compressor2Bands[b]) compressor2Bands[b]->Reset();
    cachedFftSize = fft_size;
    cachedBandCount = count;
    cachedDrive = s.Drive;
    cachedSampleRate = sampleRate;
    flatResponse = s.flat_frequency_response;
    shownFlatResponse.store(flatResponse, std::memory_order_relaxed);
    flatCompatMode = s.skip_flat_frequency;
    flatBandTops = s.wavessquared;
    flatTopsProtect = s.protect_weird_shapes;
    cachedBandDistance = s.compensate_for_band_distance;
    const float gridScale = 16384.0f / std::max(sampleRate, 1.0f);
    for (int b = 0; b < kBands; ++b) {
        cachedBandFreq[b] = s.Freq_band[b];
        cachedSlopeLeft[b] = s.perBand[b];
        cachedSlopeRight[b] = s.perBand[kBands + b];
        flatTopsValue[b] = s.wavessquaredvalue[b];
        cachedBandEnabled[b] = bandEnabled[b];
        // A centre that is not a number or lies below 0 Hz sits on index 0.
        const float at = s.Freq_band[b] * gridScale + 0.5f;
        bandCenterBin[b] = at >= 1.0f ? static_cast<int32_t>(std::min(at, static_cast<float>(kGrid))) : 0;
    }
    forceAllBands = s.forceAllBands;

    const int H = half_size;
    const int step = 16384 / fft_size;
    const bool distance = cachedBandDistance != 0;
    float* shape = bandShape;
    for (int k = 0; k < count; ++k) {
        // The Compressor2 band's step-scale rows: steeper and lower bands follow the window's
        // fall more closely.
        if (context && (bandKinds & MultibandSection::kFlagCompressor2) && compressor2Bands[k]) {
            const float x = std::max(cachedSlopeLeft[k], cachedSlopeRight[k]) / std::max(cachedBandFreq[k], 1.0f) / 1.5f;
            compressor2Bands[k]->GainTables(context, std::clamp(x, 0.0f, 1.0f));
        }
        const int n = bandCenterBin[k];

        // Below the centre.
        if (k == 0) {
            for (int j = 0; j < n; ++j) shape[j] = 1.0f;
        } else {
            const float slope = cachedSlopeLeft[k];
            const float e = L.log2[n], f = L.log2[bandCenterBin[k - 1]];
            const float mid = (e + f) * 0.5f;
            const float g = distance ? std::max(e - f, 0.01f) : 1.0f;
            const float sl = slope / g;
            const float bend = (e - mid) * sl - 6.0f;
            const float power = 96.0f / (slope + 24.0f);
            for (int j = 0; j < n; ++j) {
                const float u = L.log2[j];
                float a = sl * (u - mid) - 6.0f;
                if (a > -6.0f) a -= std::pow((u - mid) / (e - mid), power) * bend;
                shape[j] = a < -600.0f ? 0.0f : std::pow(10.0f, a / 20.0f);
            }
        }
        shape[n] = 1.0f;

        // Above the centre.
        if (k == count - 1) {
            for (int j = n + 1; j <= kGrid; ++j) shape[j] = 1.0f;
        } else {
            const float slope = cachedSlopeRight[k];
            const float o = L.log2[n], t = L.log2[bandCenterBin[k + 1]];
            const float mid = (o + t) * 0.5f;
            const float sr = distance ? slope / std::max(t - o, 0.01f) : slope;
            const float R = (mid - o) * sr - 6.0f;
            const float power = 96.0f / (slope + 24.0f);
            for (int j = n + 1; j <= kGrid; ++j) {
                const float u = L.log2[j];
                float a = (mid - u) * sr - 6.0f;
                if (a > -6.0f) a -= std::pow((u - mid) / (o - mid), power) * R;
                shape[j] = a < -600.0f ? 0.0f : std::pow(10.0f, a / 20.0f);
            }
        }

        // Clean-up: monotone sides, or flat tops.
        if (!distance && !flatBandTops) {
            if (n > 0) {
                float m = 0.0f;
                for (int j = 0; j < n; ++j) shape[j] = m = std::max(m, shape[j]);
                const float scale = 1.0f / std::max(m, 0.001f);
                for (int j = 0; j < n; ++j) shape[j] *= scale;
            }
            if (n <= kGrid - 1) {
                float m = 0.0f;
                for (int j = kGrid; j >= n; --j) shape[j] = m = std::max(m, shape[j]);
                const float scale = 1.0f / std::max(m, 0.001f);
                for (int j = kGrid; j >= n; --j) shape[j] *= scale;
            }
        } else if (flatBandTops) {
            int c = -1, d = -1;
            for (int j = 0; j < kGrid - 1; ++j)
                if (shape[j] >= 0.5f) {
                    c = j;
                    break;
                }
            if (c >= 0) {
                for (int j = c; j < kGrid - 1; ++j)
                    if (shape[j] >= 0.5f) d = j;
                const int i = std::max(c, 1);
                const float Q = shape[i] - shape[i - 1];
                const float w = c == 0 ? 1.0f : L.ln[c + 1] - L.ln[c];
                const float value = flatTopsValue[k];
                for (int j = c + 1; j <= d - 1; ++j) shape[j] = 0.5f + (shape[j] - 0.5f) * value;
                if (flatTopsProtect) {
                    if (!distance) {
                        if (c > 1) {
                            const float left = (shape[c] - shape[c - 1]) / (L.ln[c] - L.ln[c - 1]);
                            for (int j = c + 1; j <= d - 2; ++j)
                                shape[j + 1] = std::min(shape[j + 1], shape[j] + (L.ln[j] - L.ln[j - 1]) * left);
                        }
                        if (d > 1) {
                            const float right = (shape[d] - shape[d + 1]) / (L.ln[d + 1] - L.ln[d]);
                            for (int j = d - 1; j >= c + 2; --j)
                                shape[j - 1] = std::min(shape[j - 1], shape[j] + (L.ln[j + 1] - L.ln[j]) * right);
                        }
                    } else {
                        const float rise = Q / w;
                        float F = 1.0f;
                        for (int j = d - 1; j >= 0; --j) {
                            const float v = shape[j];
                            if (j > 0 && v > 0.5f) {
                                const float allowed = (L.ln[j + 1] - L.ln[j]) * rise;
                                if (std::max(shape[j + 1] / v - 1.0f, 0.0f) > allowed)
                                    F = std::max((shape[j + 1] - allowed) / v, 1.0f);
                            }
                            shape[j] = v * F;
                        }
                    }
                }
            }
        }

        // Down to the FFT bins.
        float* w = bandWeightsNew[k];
        float* fg = bandFlatGainsNew[k];
        const float inv = 1.0f / static_cast<float>(step);
        for (int i = 0; i < H; ++i) {
            float sum = 0.0f;
            for (int j = i * step; j < i * step + step; ++j) sum += shape[j];
            w[i] = step == 1 ? sum : sum * inv;
        }
        w[H] = shape[kGrid];
        for (int i = 0; i <= H; ++i) fg[i] = 1.0f;
    }

    // The bands' sum per bin.
    const float drive = cachedDrive;
    for (int i = 0; i <= H; ++i) {
        if (flatBandTops) {
            float S = 0.0f;
            for (int k = 0; k < count; ++k) {
                float& w = bandWeightsNew[k][i];
                w = std::min(std::max(flatTopsValue[k], 0.1f), w);
                S += w;
            }
            for (int k = 0; k < count; ++k) bandWeightsNew[k][i] *= drive;
            // A bin that no band covers is left at 0 rather than made infinite.
            weightNormalizerNew[i] = S > 1e-10f ? 1.0f / S : 0.0f;
        } else {
            float S = 0.0f;
            for (int k = 0; k < count; ++k) S += bandWeightsNew[k][i] * bandFlatGainsNew[k][i];
            const float M = 1.0f / std::max(S, 1e-10f);
            for (int k = 0; k < count; ++k) {
                if (flatResponse > 0.0f) {
                    bandWeightsNew[k][i] *= drive;
                    bandFlatGainsNew[k][i] *= M;
                } else {
                    bandWeightsNew[k][i] *= M * drive;
                }
            }
            weightNormalizerNew[i] = 1.0f;
        }
    }

    // Flat response: widen each band's weight into its skirts, the flat gain narrowing it back.
    if (!flatBandTops && flatResponse > 0.0f) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int k = 0; k < count; ++k) {
                float* w = bandWeightsNew[k];
                float* fg = bandFlatGainsNew[k];
                float p = 0.0f;
                for (int i = 0; i <= H; ++i) p = std::max(p, w[i]);
                if (!(p > 0.0f)) continue;  // a band without weight stays as it is
                const float inv = 1.0f / p;
                for (int i = 0; i <= H; ++i) {
                    const float e = (1.0f - w[i] * inv) * flatResponse + 1.0f;
                    fg[i] /= e;
                    w[i] *= e;
                }
            }
        }
    }

    {
        const size_t n = static_cast<size_t>(H + 1);
        tableSequence.Begin();
        for (int k = 0; k < count; ++k) {
            publish_row(bandWeights[k], bandWeightsNew[k], n);
            publish_row(bandFlatGains[k], bandFlatGainsNew[k], n);
        }
        std::memcpy(weightNormalizer, weightNormalizerNew, sizeof(float) * n);
        tableSequence.End();
    }
    bandsChanged.store(1, std::memory_order_release);
    ++tableRebuilds;
    if (rebuildDepth > 1) cachedFftSize = -1;
    --rebuildDepth;
}
