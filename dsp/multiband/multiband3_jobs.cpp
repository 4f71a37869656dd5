// Band jobs of the Multiband3 block: the band split of one channel, the band side chains, the
// links of band detection levels, the final gain stage of every band, the spectral balance, the
// flat-response correction of one band and the gain-row link routine.
//
// Channel 0 runs on the chain thread and channel 1 on a job thread at the same time: every
// routine here touches only its own channel's rows (row c at c x 4224 floats) and takes no lock.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr int kFeedbackGainWord = 6;  // feedbackGain in a band loop state record

// Elements of a Compressor2 band's level rows.
int band_elements(const Compressor2& b) {
    const int n = b.decimated ? (b.fft_size >> b.decimationShift) : b.fft_size;
    return std::clamp(n, 0, kRow);
}

// The ratio of a band's CompressorParams record (1.0 without one).
float band_ratio(const Compressor2& b) {
    return b.settings && b.settings->band ? b.settings->band->ratio : 1.0f;
}

// A ratio at or below this compresses nothing: its detector-level exponent 1 / (1 / r - 1) is
// unbounded, so such a band is not linked.
constexpr float kLinkRatioFloor = 1.0001f;

bool in_state_range(float v) { return v > -4e27f && v < 4e27f; }

}  // namespace

void Multiband3::BandJobB(int c, uint8_t finalStage) {
    int finals[kBands];
    const int count = BandJobStage(c, finalStage, finals);
    if (count >= 0) BandFinalStages(c, finals, count);
}

int Multiband3::BandJobStage(int c, uint8_t finalStage, int* finals) {
    int count = 0;
    int* f[1] = {finals};
    return BandJobStages(&c, 1, finalStage, f, &count) ? count : -1;
}

// The stage of channels cs[0 .. k-1] (k 1 or 2, distinct). Of channel c and band b, the split
// writes only the channel's scratch row and band b's channel-c row, reading the channel's
// spectrum; the side scale and the level step (Compressor2::Synthesize) touch only band b's
// channel-c rows and state; the links read and write only channel-c rows. So the two channels'
// steps of one band may follow each other, and their level steps be made in one
// SynthesizeBoth call: every row sees the operations it sees with one channel after the other.
bool Multiband3::BandJobStages(const int* cs, int k, uint8_t finalStage, int* const* finals, int* finalCounts) {
    k = std::clamp(k, 0, 2);
    for (int j = 0; j < k; ++j)
        if (cs[j] < 0 || cs[j] > 1) return false;
    if (k == 2 && cs[0] == cs[1]) k = 1;
    if (k == 0 || !settings) return false;
    const FftSpec* plan = fft_plan_of_order(fft_order);
    const int N = std::min(fft_size, static_cast<int>(kRow));
    const int H = half_size;
    const bool compressors = compressorType.load(std::memory_order_relaxed) == 1;
    const int count = std::clamp(bandCount, 0, static_cast<int>(kBands));

    for (int j = 0; j < k; ++j) {
        finalCounts[j] = 0;
        if (!externalBandSignals && inputSignal && inputSpectrum)
            fft_forward(plan, inputSignal + cs[j] * kRow, inputSpectrum + cs[j] * kRow, nullptr);
    }

    auto enabled = [&](int b) { return forceAllBands != 0 || bandEnabled[b] != 0; };
    auto time_row = [&](int b, int c) -> float* {
        if (compressors) return compressorBands[b] ? bandSignal[b][c] : nullptr;
        Compressor2* band = compressor2Bands[b];
        return band && band->bandOutput ? band->bandOutput + c * kRow : nullptr;
    };
    const bool twoPass = twoPassBands != 0;

    // Pass 0: band signals and side chains.
    for (int b = 0; b < count; ++b) {
        int levels[2];
        int levelCount = 0;
        for (int j = 0; j < k; ++j) {
            const int c = cs[j];
            float* row = time_row(b, c);
            if (!row) continue;
            if (externalBandSignals) {
                std::memcpy(row, externalBandSignals + (b * 2 + c) * kRow, sizeof(float) * static_cast<size_t>(N));
            } else if (inputSpectrum && bandSpectrumScratch) {
                const float* in = inputSpectrum + c * kRow;
                float* bins = bandSpectrumScratch + c * kRow;
                if (b == count - 1 && singlebandLink) {
                    std::memcpy(bins, in, sizeof(float) * static_cast<size_t>(2 * H + 2));
                } else {
                    const float* w = bandWeights[b];
                    for (int q = 0; q <= H; ++q) {
                        bins[2 * q] = in[2 * q] * w[q];
                        bins[2 * q + 1] = in[2 * q + 1] * w[q];
                    }
                }
                fft_inverse(plan, bins, row, nullptr);
            }
            if (!enabled(b)) continue;
            if (compressors) {
                compressorBands[b]->ChannelStep(c);
            } else {
                if (midSideActive && c == 1 && sideOutputScale[b] != 1.0f) {
                    const float inv = 1.0f / sideOutputScale[b];
                    for (int q = 0; q < N; ++q) row[q] *= inv;
                }
                levels[levelCount++] = c;
            }
        }
        if (levelCount > 0) {
            Compressor2* band = compressor2Bands[b];
            band->SynthesizeChannels(band->bandOutput, band->detectRowsA, levels, levelCount);
        }
        // With one pass the band's final stage follows its pass; a Compressor2 band's reads and
        // writes only its own rows, so those are made together after the loop.
        if (!twoPass && finalStage)
            for (int j = 0; j < k; ++j) {
                if (!time_row(b, cs[j]) || !enabled(b)) continue;
                if (compressors || spectralBalance) BandFinalStage(cs[j], b);
                else finals[j][finalCounts[j]++] = b;
            }
    }
    if (!twoPass) return true;

    // Two passes: links of the detection levels, then the final stages.
    for (int j = 0; j < k && !compressors; ++j) {
        const int c = cs[j];
        if (singlebandLink && count >= 2) {
            const int L = count - 1;
            Compressor2* whole = compressor2Bands[L];
            for (int b = 0; b < L && whole && whole->detectRowsA; ++b) {
                Compressor2* band = compressor2Bands[b];
                if (!band || !band->detectRowsA) continue;
                const float up = settings->activityA[b].load(std::memory_order_relaxed);
                const float low = settings->activityC[b].load(std::memory_order_relaxed);
                if (up <= 0.25f && low >= 4.0f) continue;
                const float r = band_ratio(*band);
                if (!(r > kLinkRatioFloor)) continue;
                const bool ceiling = up > 0.25f;
                const double lowerExponent = low < 4.0f ? low : 512.0;
                const double p = 1.0 / (1.0 / r - 1.0);
                const double ratio = double(band->bandLevelScale) / double(whole->bandLevelScale);
                const float lower = static_cast<float>(ratio * std::pow(lowerExponent, p));
                const float upper = static_cast<float>(ratio * std::pow(double(up), p));
                const float* x = whole->detectRowsA + c * kRow;
                float* y = band->detectRowsA + c * kRow;
                const int n = band_elements(*band);
                if (ceiling) {
                    for (int i = 0; i < n; ++i) y[i] = std::min(std::max(x[i] * lower, y[i]), x[i] * upper);
                } else {
                    for (int i = 0; i < n; ++i) y[i] = std::max(x[i] * lower, y[i]);
                }
            }
        }
        Compressor2* b0 = compressor2Bands[0];
        Compressor2* b1 = count >= 2 ? compressor2Bands[1] : nullptr;
        if (twoPassBands && b0 && b1 && b0->detectRowsA && b1->detectRowsA) {
            const float r = band_ratio(*b0);
            if (r > kLinkRatioFloor) {
                const float s = std::pow(settings->link_1_0, 1.0f - speechAmount * settings->voice_link);
                const double f = std::pow(double(s), 1.0 / (1.0 / r - 1.0));
                const float scale = static_cast<float>(double(b0->bandLevelScale) / double(b1->bandLevelScale) * f);
                const float* x = b1->detectRowsA + c * kRow;
                float* y = b0->detectRowsA + c * kRow;
                const int n = band_elements(*b0);
                for (int i = 0; i < n; ++i) y[i] = std::max(x[i] * scale, y[i]);
            }
        }
    }
    if (finalStage)
        for (int j = 0; j < k; ++j)
            for (int b = 0; b < count; ++b)
                if (enabled(b) && time_row(b, cs[j])) finals[j][finalCounts[j]++] = b;
    return true;
}

void Multiband3::BothChannelsBandJobs(uint8_t finalStage) {
    int finals[2][kBands];
    int counts[2] = {0, 0};
    int* f[2] = {finals[0], finals[1]};
    const int both[2] = {0, 1};
    if (!BandJobStages(both, 2, finalStage, f, counts)) counts[0] = counts[1] = 0;
    // The Compressor2 bands' final stages: both channels' loops given together, then each
    // channel's channel steps as BandFinalStages. A band's channel step and finish read and write
    // only that band's channel rows (the channel step: its gain rows in, its smoothed gain rows
    // out; the finish: its abrupt-change row and its output row): when both channels finish the
    // same bands, the channel steps of all of them are made in one call, side by side, then each
    // band's channels are finished.
    const int N = std::min(fft_size, static_cast<int>(kRow));
    const int* bands[2] = {finals[0], finals[1]};
    const float* factors[2] = {nullptr, nullptr};
    RunBandWalksOf(0, 2, bands, factors, counts, 0, N);
    if (counts[0] == counts[1] && std::equal(finals[0], finals[0] + counts[0], finals[1])) {
        Compressor2* steps[kBands];
        for (int i = 0; i < counts[0]; ++i) steps[i] = compressor2Bands[finals[0][i]];
        Compressor2::ChannelStepsBoth(steps, counts[0]);
        for (int i = 0; i < counts[0]; ++i)
            for (int c = 0; c < 2; ++c) FinishBand(c, finals[c][i]);
        return;
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < counts[c]; ++i) {
            compressor2Bands[finals[c][i]]->ChannelStep(c);
            FinishBand(c, finals[c][i]);
        }
}

// Both channels of a block of Compressor bands on this thread: BandJobB(c, finalStage) of both
// channels, the channel combination when combining, then BandJobA of both, each band's two
// channels' gains made in one ApplyGainsBoth call (the same rows and state bit for bit as
// ApplyGains(0, r) then ApplyGains(1, r)).
//
// What each step of channel c and band b reads and writes:
// - the split: the channel's spectrum (inputSpectrum row c, or the caller's band rows), through
//   the channel's scratch row into bandSignal[b][c];
// - ChannelStep(c): bandSignal[b][c] in, band b's channel-c side chain out (its levelRows,
//   auxRows and envelopeRows row c, detector frame and overlap, group rows);
// - ApplyGains(c, r): those rows, the tables and coefficients PrepareGains made before the
//   channel work and the request byte r (couplingActive and bandLinked[b], set by PlanBands):
//   all read only; it writes band b's channel-c rows and state (bandSignal[b][c] or gainRow[c],
//   binGainRow[c], the gain trackers, meters, histogram and dither seed of channel c);
// - ApplyFlatResponse(c, b): bandSignal[b][c] in place (the flat gains and the transform's
//   tables read only).
// No step of channel c reads a row or state word of the other channel or of another band (which
// is what lets channel 1 run on a job thread beside channel 0), so channel 1's splits and side
// chains may run before channel 0's final stages, and band b's two channels' gains may be made
// side by side. A channel's later bands are split before its earlier bands' final stages, as the
// two-pass form runs them: a split writes only the channel's scratch row and its own band's row.
// The one step that reads both channels is CombineChannels (a separation below 1 links band b's
// level and envelope rows of the two channels in place): it needs both channels' side chains
// and comes before either channel's gains of the second stage, where the combined form has it.
// Every row thus sees the same operations in the same order as with one channel after the other.
void Multiband3::BothChannelsCompressorJobs(uint8_t finalStage, bool combine) {
    if (!settings) return;
    int finals[kBands];
    for (int c = 0; c < 2; ++c) BandJobStage(c, 0, finals);
    const int count = std::clamp(bandCount, 0, static_cast<int>(kBands));
    auto band = [&](int b) -> Compressor* {
        return forceAllBands != 0 || bandEnabled[b] != 0 ? compressorBands[b] : nullptr;
    };
    auto gains = [&](int b, bool flat) {
        band(b)->ApplyGainsBoth(couplingActive ? 1 : bandLinked[b]);
        if (!flat) return;
        for (int c = 0; c < 2; ++c) ApplyFlatResponse(c, b);
    };
    if (finalStage)
        for (int b = 0; b < count; ++b)
            if (band(b)) gains(b, true);
    if (combine)
        for (int b = 0; b < count; ++b)
            if (band(b)) band(b)->CombineChannels();
    // BandJobA: the combined form's first stage had no final stage, so its bands get their
    // flat-response correction here.
    for (int b = 0; b < count; ++b)
        if (band(b)) gains(b, !isNaturalDynamics);
}

void Multiband3::RunBandWalksOf(int first, int channels, const int* const* bands, const float* const* factors,
                                const int* counts, int start, int end) {
    // Cleared so that no entry past `total` is ever read uninitialised (8 kB, a small part of a walk).
    band_loop::RunArgs runs[2 * kBands * Compressor2::kSlots] = {};
    Compressor2* owners[2 * kBands * Compressor2::kSlots] = {};
    bool walked[2][kBands] = {};
    int n[2] = {};
    channels = std::clamp(channels, 0, 2);
    for (int k = 0; k < channels; ++k) n[k] = std::clamp(counts[k], 0, static_cast<int>(kBands));
    int total = 0;
    // Band by band, the channels' runs of one band next to each other: they take the same step,
    // so they share the lanes of one walk.
    for (int i = 0; i < std::max(n[0], n[1]); ++i)
        for (int k = 0; k < channels; ++k) {
            if (i >= n[k]) continue;
            Compressor2* band = compressor2Bands[bands[k][i]];
            const int c = first + k;
            int m = 0;
            walked[k][i] = band->PrepareBands(band->detectRowsA, band->detectRowsB, c, GateRow(c), start,
                                              factors[k] ? factors[k][i] : 1.0f, end, runs + total, m);
            for (int j = 0; j < m; ++j) owners[total + j] = band;
            total += m;
        }
    band_loop::RunAcross(owners, runs, total);
    for (int k = 0; k < channels; ++k)
        for (int i = 0; i < n[k]; ++i) {
            Compressor2* band = compressor2Bands[bands[k][i]];
            if (walked[k][i]) band->CompleteBands(band->detectRowsA, first + k, start, end);
        }
}

void Multiband3::BandFinalStages(int c, const int* bands, int count) {
    if (compressorType.load(std::memory_order_relaxed) == 1 || spectralBalance) {
        for (int i = 0; i < count; ++i) BandFinalStage(c, bands[i]);
        return;
    }
    // Whole block in one run each: the release-gate row when the block made one, first element 0,
    // release factor 1, end element N.
    RunBandWalks(c, bands, nullptr, count, 0, std::min(fft_size, static_cast<int>(kRow)));
    for (int i = 0; i < count; ++i) {
        compressor2Bands[bands[i]]->ChannelStep(c);
        FinishBand(c, bands[i]);
    }
}

void Multiband3::RunBandWalks(int c, const int* bands, const float* releaseFactors, int count, int start, int end) {
    const int* b[1] = {bands};
    const float* f[1] = {releaseFactors};
    RunBandWalksOf(c, 1, b, f, &count, start, end);
}

void Multiband3::BandFinalStage(int c, int b) {
    const bool compressors = compressorType.load(std::memory_order_relaxed) == 1;
    if (compressors) {
        compressorBands[b]->ApplyGains(c, couplingActive ? 1 : bandLinked[b]);
        ApplyFlatResponse(c, b);
        return;
    }
    if (spectralBalance) return;  // BandJobA runs the final stage
    BandFinalStages(c, &b, 1);
}

void Multiband3::FinishBand(int c, int b) {
    Compressor2* band = compressorType.load(std::memory_order_relaxed) == 1 ? nullptr : compressor2Bands[b];
    if (band && autoEqLevelMode && abruptChangeProtection) band->ApplyChannel(c, 1);
    ApplyFlatResponse(c, b);
}

void Multiband3::BandJobA(int c) {
    if (c < 0 || c > 1 || !settings) return;
    const int count = std::clamp(bandCount, 0, static_cast<int>(kBands));
    auto enabled = [&](int b) { return forceAllBands != 0 || bandEnabled[b] != 0; };
    if (compressorType.load(std::memory_order_relaxed) == 1) {
        for (int b = 0; b < count; ++b) {
            if (!enabled(b) || !compressorBands[b]) continue;
            compressorBands[b]->ApplyGains(c, couplingActive ? 1 : bandLinked[b]);
            // The combined form's first stage had no final stage: its bands get their
            // flat-response correction here, or they would not add up to the input.
            if (!isNaturalDynamics) ApplyFlatResponse(c, b);
        }
        return;
    }
    if (!spectralBalance) return;

    const MultibandSection& s = *settings;
    const int N = std::min(fft_size, static_cast<int>(kRow));
    for (int i = 0; i < N; i += 64) {
        float gains[kBands] = {};
        float sum = 0.0f;
        for (int b = 0; b < count; ++b) {
            const Compressor2* band = compressor2Bands[b];
            if (!enabled(b) || !band) continue;
            const float* state = i == 0 ? band->committedState[0][c] : band->runningState[0][c];
            gains[b] = state[kFeedbackGainWord];
            sum += gains[b];
        }
        float avg = sum / static_cast<float>(std::max(count, 1));
        if (!in_state_range(avg)) avg = 1.0f;
        else avg = std::max(avg, -3.9e27f);
        // Each band's factor comes from the states before this piece: the walks of the piece are
        // made together.
        int walks[kBands];
        float factors[kBands];
        int walkCount = 0;
        for (int b = 0; b < count; ++b) {
            Compressor2* band = compressor2Bands[b];
            if (!enabled(b) || !band) continue;
            const float g = gains[b];
            float r = in_state_range(g) ? avg / std::max(g, 1e-7f) : avg;
            r = std::max(r, 1.0f);
            const float t = s.spectral_balance_threshold[b];
            float x;
            if (r <= 1.0f) x = 0.0f;
            else if (r > t + 1.0f) x = std::max(r - t, 0.0f);
            else if (s.smooth_start) x = std::pow(r, t + 1.0f) * std::pow(t + 1.0f, -(t + 1.0f));
            else x = std::max(r - t, 0.0f);
            const float gain = std::pow(x * s.spectral_balance_slope[b] + 1.0f, s.spectral_balance_power[b]);
            walks[walkCount] = b;
            factors[walkCount++] = gain;
        }
        RunBandWalks(c, walks, factors, walkCount, i, std::min(i + 64, N));
    }
    for (int b = 0; b < count; ++b) {
        Compressor2* band = compressor2Bands[b];
        if (!enabled(b) || !band) continue;
        band->ChannelStep(c);
        if (autoEqLevelMode) band->ApplyChannel(c, 1);
        ApplyFlatResponse(c, b);
    }
}

void Multiband3::ApplyFlatResponse(int c, int b) {
    if (!(flatResponse > 0.0f) || flatBandTops || c < 0 || c > 1 || b < 0 || b >= kBands) return;
    const bool compressors = compressorType.load(std::memory_order_relaxed) == 1;
    if (flatCompatMode && !compressors) return;
    float* row = nullptr;
    if (compressors) {
        row = bandSignal[b][c];
    } else if (compressor2Bands[b] && compressor2Bands[b]->bandOutput) {
        row = compressor2Bands[b]->bandOutput + c * kRow;
    }
    const FftSpec* plan = fft_plan_of_order(fft_order);
    if (!row || !plan) return;
    fft_forward_inplace(plan, row, nullptr);
    spectrum_apply_gains(half_size, bandFlatGains[b], row);
    fft_inverse_inplace(plan, row, nullptr);
}

void Multiband3::CoupleGains(uint8_t form, float* out, const float* in, const float* other, float* work, float amount,
                             uint8_t* workValid, int n) {
    if (!out || !other || n <= 0) return;
    if (agcMode || form) {
        if (!work) {
            for (int i = 0; i < n; ++i) out[i] = std::min(other[i] * amount, out[i]);
        } else if (!workValid || !*workValid) {
            for (int i = 0; i < n; ++i) {
                work[i] = std::min(other[i] * amount, in[i]);
                out[i] = std::min(work[i], out[i]);
            }
            if (workValid) *workValid = form;
        } else {
            for (int i = 0; i < n; ++i) {
                work[i] = std::min(std::min(work[i], other[i]) * amount, in[i]);
                out[i] = std::min(work[i], out[i]);
            }
        }
        return;
    }
    if (amount > 0.995f) {
        for (int i = 0; i < n; ++i) out[i] = std::min(out[i], other[i]);
    } else if (!settings || settings->link_method == 0) {
        for (int i = 0; i < n; ++i) out[i] = std::min(other[i], out[i]) * amount + out[i] * (1.0f - amount);
    } else {
        for (int i = 0; i < n; ++i) out[i] = std::min((other[i] - 1.0f) * amount + 1.0f, out[i]);
    }
}

void Multiband3::RunJob(void* block, int32_t code, int32_t channel) {
    auto* m = static_cast<Multiband3*>(block);
    if (!m) return;
    switch (code - m->jobCodeBase) {
    case 1:
        m->BandJobB(channel, 0);
        break;
    case 2:
        m->BandJobA(channel);
        break;
    case 3:
        m->BandJobB(channel, 1);
        m->BandJobA(channel);
        break;
    default:
        break;
    }
}
