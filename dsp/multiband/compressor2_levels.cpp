// Compressor2 level step: the detector row of one channel, the per-channel band adaptation and
// the quiet-passage release speed-up.
//
// Names. Stage record bytes: preAgc variant3, agcDefaults variant2, quietSpeedup allow_SPEEDUP;
// quiet levels high/low sdp_threshold / sdp_threshold_end and the quiet release speed-up
// sdp_speedup[0]. The detector weighting per bin is frequencyWeights (the analysis's row), the
// element weights of the quiet level rmsWeightRow. Window rows: windowRows[0] (W1), [1] (W2),
// [4] (W5), [5] (W6).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_lanes.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {
constexpr int kStride = Compressor2::kRow;

}  // namespace

void Compressor2::LowCutTaper(float* spectrum) const {
    const int N = fft_size;
    const float rate = std::max(sample_rate, 1.0f);
    float p = static_cast<float>(N) / rate * chainValue;
    const float blockLength = frame_length > 0 ? static_cast<float>(frame_length) : 1024.0f;
    const float step = std::min(102.4f / blockLength, 0.5f);
    float f = 1.0f;
    int k0 = 0;
    if (p >= 0.5f) {
        p -= 0.5f;
        k0 = static_cast<int>(p);
        f = (p - static_cast<float>(k0)) * (step - 1.0f);
        f = f > -0.100000024f ? 1.0f : f + 1.1f;
    }
    k0 = std::min(k0, N / 2);
    for (int k = k0; k >= 0; --k) {
        spectrum[2 * k] *= f;
        spectrum[2 * k + 1] *= f;
        f *= step;
    }
}

void Compressor2::Synthesize(float* channels, float* levelRows, int channel) {
    SynthesizeChannels(channels, levelRows, &channel, 1);
}

void Compressor2::SynthesizeBoth(float* channels, float* levelRows) {
    const int both[2] = {0, 1};
    SynthesizeChannels(channels, levelRows, both, 2);
}

// A channel's level step reads and writes only that channel's rows, state words and meters (row
// ch of the channels, level and detector rows, its overlap tail, hop and band adaptation values,
// its quiet release values and meter) besides the block's tables, which it only reads; the one
// transform buffer (fft_work) it uses is free again when its row is made. So the two channels'
// level rows are made one after the other, then the quiet level's sums of both side by side, then
// each channel's release speed-up: every row and value sees the operations it sees alone.
void Compressor2::SynthesizeChannels(float* channels, float* levelRows, const int* chs, int count) {
    count = std::clamp(count, 0, 2);
    if (count == 2 && chs[0] == chs[1]) count = 1;
    for (int j = 0; j < count; ++j) LogStep({Step::kSynthesize, static_cast<int8_t>(chs[j]), 0, 0, levelRows});
    if (!channels || !levelRows) return;
    if (rmsActive && !detectRowsB) return;
    int active[2];
    int k = 0;
    for (int j = 0; j < count; ++j)
        if (chs[j] >= 0 && chs[j] <= 1) active[k++] = chs[j];
    int points = 0;
    for (int j = 0; j < k; ++j) points = LevelRow(channels, levelRows, active[j]);
    const bool quiet = !capInhibit && settingsCopy.allow_SPEEDUP;
    double num[2] = {0.0, 0.0}, den = 0.0;
    if (quiet && k > 0) {
        const float* rows[2];
        for (int j = 0; j < k; ++j) rows[j] = (rmsActive ? detectRowsB : levelRows) + active[j] * kStride;
        compressor2_lanes::weighted_power_sums(rows, rmsWeightRow ? rmsWeightRow : unitWeightRow, k, points, num, den);
    }
    for (int j = 0; j < k; ++j) QuietRelease(active[j], quiet, num[j], den);
}

int Compressor2::LevelRow(float* channels, float* levelRows, int channel) {
    const Compressor2Settings& cs = settingsCopy;
    const int ch = channel;
    const int frame = std::clamp(blockFrameSize, 0, kStride);
    const int ov = std::clamp(overlap, 0, frame);
    const int hop = frame - ov;
    const int total = std::clamp(mainBandCount + extraBandCount + (topBandEnabled ? 1 : 0), 0, kSlots);
    float* x = channels + ch * kStride;
    float* D = (rmsActive ? detectRowsB : levelRows) + ch * kStride;

    // 1. Band adaptation: a newly active slot starts from the slot below; a changed curve scale
    // rescales the committed level so the gain does not jump, and a large change also slows this
    // channel's attack for the block (this channel's factor only).
    if (!capInhibit) {
        for (int i = 0; i < kSlots; ++i) {
            const int b = (topBandEnabled && i == mainBandCount + 2) ? i - 2 : i;
            if (i >= 1 && i < total && !slotActive[i][ch]) committedEnvelope[i][ch] = committedEnvelope[i - 1][ch];
            if (i < total && b >= 0 && gainIndexScale[b] != lastGainIndexScale[i][ch]) {
                const float old = lastGainIndexScale[i][ch];
                lastGainIndexScale[i][ch] = gainIndexScale[b];
                if (old != 0.0f) {
                    const float r = gainIndexScale[b] / std::max(old, 0.0001f);
                    committedEnvelope[i][ch] *= r;
                    if (r < 0.9f || r > 1.1f) channelAttackFactor[i][ch] = 0.01f;
                }
            }
            slotActive[i][ch] = i < total ? 1 : 0;
        }
    }

    // 2. A new hop makes the stored tail meaningless.
    if (hop != lastHop[ch]) {
        lastHop[ch] = hop;
        std::memset(overlapTail[ch], 0, sizeof(float) * static_cast<size_t>(frame));
    }

    // 3-5. Drive and detector signal s.
    const float g = cs.variant3 ? 1.0f : inputDrive;
    const int N = fft_size;
    const FftSpec* plan = fft_plan_of_order(fft_order);
    const bool filter = (detectorFilter || chainValue > 0.0f) && plan && N + 2 <= kStride && N >= frame;
    const float* s = x;
    if (filter && fft_forward(plan, x, D, fft_work) == kFftOk) {
        const int bins = N / 2;
        for (int k = 0; k <= bins; ++k) {
            const float w = (detectorFilter && k < weightBins) ? frequencyWeights[k] * g : g;
            D[2 * k] *= w;
            D[2 * k + 1] *= w;
        }
        if (chainValue > 0.0f) LowCutTaper(D);
        fft_inverse_inplace(plan, D, fft_work);
        compressor2_lanes::scale_row(x, g, frame);
        s = D;
    } else {
        compressor2_lanes::scale_row(x, g, frame);
    }

    // 6. Overlap-add and rectification.
    const float* W1 = windowRows[0] ? windowRows[0] : unitWeightRow;
    const float* W2 = windowRows[1] ? windowRows[1] : unitWeightRow;
    const float* W5 = windowRows[4] ? windowRows[4] : unitWeightRow;
    const float* W6 = windowRows[5] ? windowRows[5] : unitWeightRow;
    float* tail = overlapTail[ch];
    compressor2_lanes::overlap_rectify(s, W1, W5, W6, tail, D, frame, ov, kStride);

    // 7. Ceiling with a carry of the excess.
    const float C = levelCeiling;
    if (C < 130072.0f) {
        float c = 0.0f;
        for (int i = 0; i < frame; ++i) {
            const float v = D[i];
            const float Ci = i < ov ? C : W2[i] * C;
            D[i] = std::min(v + c, Ci);
            c = std::max(c - std::max(C - v, 0.0f), std::max(v - Ci, 0.0f));
        }
    }

    // 8. Fold to one value per group of decimationFactor elements.
    const int F = decimationFactor;
    if (decimated && F > 1) {
        if (legacyLimiter == 3 && linkSourceRows) {
            std::memcpy(linkSourceRows + ch * kStride, D, sizeof(float) * static_cast<size_t>(frame));
            levelCopyWritten[ch] = 1;
        }
        const int mode = loopMode;
        for (int j = 0; j + F <= frame; j += F) {
            float v;
            if (mode == 5 || mode == 6 || mode == 9) {
                float sum = 0.0f;
                for (int t = 0; t < F; ++t) sum += D[j + t] * D[j + t];
                v = std::sqrt(sum * decimationScale);
            } else if (mode == 1 || mode == 4 || mode == 8) {
                float sum = 0.0f;
                for (int t = 0; t < F; ++t) sum += D[j + t];
                v = sum * decimationScale;
            } else {
                // Peak modes take the group's maximum (left as it was, the row would hold
                // undecimated elements where the band loop reads decimated ones).
                v = D[j];
                for (int t = 1; t < F; ++t) v = std::max(v, D[j + t]);
            }
            D[j >> decimationShift] = v;
        }
    }
    const int points = frame >> decimationShift;

    // 9. Windowed RMS into the level row.
    if (rmsActive) {
        preRmsWritten[ch] = 1;
        float* out = levelRows + ch * kStride;
        const int v = std::clamp(rmsHalfWindow, 0, 2112);
        const int G = v < 1536 ? v / 64 + 1 : 24;
        float prev = 0.0f;
        int prevJ = -1;
        for (int j = 0; j < points; j += G) {
            double sum = 0.0;
            const int lo = std::max(-v, -j), hi = std::min(v, points - 1 - j);
            for (int k = lo; k <= hi; ++k)
                sum += static_cast<double>(rmsWindowWeights[v + k]) * rmsElementWeights[j + k] * D[j + k] * D[j + k];
            const float R = std::sqrt(static_cast<float>(std::max(sum * rmsNorm[j], 0.0)));
            if (prevJ >= 0)
                for (int t = 1; t < G; ++t) {
                    const float a = static_cast<float>(t) / static_cast<float>(G);
                    out[prevJ + t] = (1.0f - a) * prev + a * R;
                }
            out[j] = R;
            if (j + G < kStride) out[std::min(j + G, kStride - 1)] = R;
            prev = R;
            prevJ = j;
        }
        for (int t = prevJ + 1; t < points && prevJ >= 0; ++t) out[t] = prev;
    }

    return points;
}

void Compressor2::QuietRelease(int ch, bool quiet, double num, double den) {
    const Compressor2Settings& cs = settingsCopy;
    // 10-11. Quiet speed-up of the release (this channel's values only) and its meter; num and den
    // are the sums of D[i]^2 w[i] and of w[i] over the channel's level points.
    float q0 = 0.0f;
    if (quiet) {
        const float P = den > 0.0 ? static_cast<float>(num / den) : 0.0f;
        const float hi = cs.sdp_threshold, lo = std::min(hi, cs.sdp_threshold_end);
        const float sp = cs.sdp_speedup[0] - 1.0f;
        const bool agc = cs.variant2 || cs.variant3;
        const int count = std::clamp(mainBandCount + extraBandCount, 0, kSlots);
        const int speedSlots = std::min(mainBandCount / 2, count);
        for (int i = 0; i < count; ++i) {
            const float held = committedState[i][ch][7];
            const float r = std::sqrt(std::max(held * P, 0.0f)) / committedEnvelope[i][ch];
            if (!(r < hi)) continue;
            const float q = hi <= lo ? 1.0f : 1.0f - std::max((r - lo) / (hi - lo), 0.0f);
            if (i == 0) q0 = q;
            if (!agc) {
                channelReleaseSpeed[i][ch] = i < speedSlots ? (i == 1 ? q * sp * 0.5f : q * sp) + 1.0f : 1.0f;
            } else {
                channelReleaseSpeed[i][ch] = q * sp + 1.0f;
                const float table = committedState[i][ch][9];
                committedEnvelope[i][ch] /= std::max(table != 0.0f ? held / table : 1.0f, 1.0f);
                channelQuietOverride[i][ch] = 1;
            }
        }
    }
    if (!capInhibit) {
        // A reader restarts the running maximum by setting the flag; the restart clears it.
        if (maxLevelRead[ch].exchange(0, std::memory_order_relaxed))
            maxQuietSinceRead[ch].store(q0, std::memory_order_relaxed);
        else
            maxQuietSinceRead[ch].store(std::max(maxQuietSinceRead[ch].load(std::memory_order_relaxed), q0),
                                        std::memory_order_relaxed);
    }
}
