// Compressor2 band walk: the band loop of every band slot over one channel's level row, the
// middle-band merge and the top-band blend, and the tail (link rows, limit curve). In the forced
// symmetric mode (capInhibit) the symmetric pre-pass makes band slot 0's gains instead.
//
// Names. Stage record: dynamicImmediateAttack dynamicattackrelease_immediate_attack, agcDefaults
// variant2; the top band's absolute switch is not a field of the record (the blend always scales
// by holdHigh[0]).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/compressor2.h"

namespace {

constexpr int kStride = Compressor2::kRow;

// A stored value outside (-4e27, 4e27) or NaN becomes its default; others are raised to -3.9e27.
inline float Guard(float v, float fallback) {
    if (!(v > -4e27f) || v >= 4e27f) return fallback;
    return std::max(v, -3.9e27f);
}

}  // namespace

void Compressor2::RunBands(const float* levelRows, float* auxRows, int channel, const float* weightRow,
                           int startElement, float releaseFactor, int endElement) {
    band_loop::RunArgs runs[kSlots];
    int count = 0;
    if (!PrepareBands(levelRows, auxRows, channel, weightRow, startElement, releaseFactor, endElement, runs, count))
        return;
    band_loop::RunForSettings(*this, runs, count);
    CompleteBands(levelRows, channel, startElement, endElement);
}

bool Compressor2::PrepareBands(const float* levelRows, float* auxRows, int channel, const float* weightRow,
                               int startElement, float releaseFactor, int endElement, band_loop::RunArgs* runs,
                               int& gathered) {
    LogStep({Step::kRunBands, static_cast<int8_t>(channel), endElement, startElement, levelRows});
    gathered = 0;
    if (!levelRows || channel < 0 || channel > 1 || !gainRows[0]) return false;
    const int ch = channel;
    externalWeights.store(weightRow ? 1 : 0, std::memory_order_relaxed);
    const float* W = weightRow ? weightRow : unitWeightRow;
    const int s = std::clamp(startElement >> decimationShift, 0, kStride);
    const int e = std::clamp(endElement >> decimationShift, s, kStride);
    const Compressor2Settings& cs = settingsCopy;

    if (capInhibit) {
        SymmetricPrePass(levelRows, ch, W, s, e);
    } else {
        const int m = std::clamp(mainBandCount, 0, kSlots);
        const int slots = std::min(m + extraBandCount + (topBandEnabled ? 1 : 0), kSlots);
        // The band loops are gathered and run together (neighbouring slots side by side): a slot's
        // set-up reads nothing an earlier slot's loop writes. The top band's level row is made
        // from the rows after the loops gathered before it have run; the loops gathered last are
        // the caller's to run.
        auto runGathered = [&] {
            band_loop::RunForSettings(*this, runs, gathered);
            gathered = 0;
        };
        for (int k = 0; k < slots; ++k) {
            if (!gainRows[k]) continue;
            // 1. Weight row: with the middle-band gate only the middle band gets the caller's.
            const float* w = W;
            if (gateMiddleBandOnly && k < m) {
                w = k == (m - 1) / 2 ? W : unitWeightRow;
                if (k < m - 1 && cs.dynamicattackrelease_immediate_attack)
                    committedEnvelope[k + 1][ch] = std::max(committedEnvelope[k + 1][ch], committedEnvelope[k][ch]);
            }
            // 2. The top band reads its own level row from auxRows.
            const bool top = topBandEnabled && k == m + 2;
            const float* rows = levelRows;
            if (top) {
                if (!auxRows) continue;
                const float* xr = levelRows + ch * kStride;
                const float* wr = rmsWeightRow ? rmsWeightRow : unitWeightRow;
                float* a = auxRows + ch * kStride;
                runGathered();
                int h = e;
                double low = 0.0, high = 0.0;
                const bool split = startElement == 0 && endElement > 2048;
                if (split) h = e / 2;
                for (int i = s; i < h; ++i) low += static_cast<double>(wr[i] * xr[i]) * (wr[i] * xr[i]);
                for (int i = h; i < e; ++i) high += static_cast<double>(wr[i] * xr[i]) * (wr[i] * xr[i]);
                float rmsHigh = split ? static_cast<float>(std::sqrt(high / (e - h + 1))) : 0.0f;
                float rms = static_cast<float>(std::sqrt((low + high) / (e - s + 1)));
                if (startElement == 0) {
                    rms /= topRmsNorm;
                    rmsHigh /= topRmsNormHigh;
                }
                for (int limit : {2048, 1024, 512, 256, 128}) {
                    if (endElement > limit) break;
                    rms *= 0.88f;
                }
                rmsHigh = std::max(rmsHigh, rms);
                const int lowEnd = split ? std::min(h, e - 1) : e - 1;
                for (int i = s; i <= lowEnd && i < e; ++i) a[i] = rms;
                for (int i = lowEnd + 1; i < e; ++i) a[i] = rmsHigh;
                rows = auxRows;
            }
            // 3. State guard of the record the loop starts from; 4-5. the instance.
            band_loop::CleanState(*this, k, ch, s > 0);
            const int settingsBand = top ? k - 2 : k;
            runs[gathered++] = {rows, ch, w, s, e, releaseFactor, k, settingsBand, weightRow != nullptr};
        }
    }
    return true;
}

void Compressor2::CompleteBands(const float* levelRows, int channel, int startElement, int endElement) {
    const int ch = channel;
    const int s = std::clamp(startElement >> decimationShift, 0, kStride);
    const int e = std::clamp(endElement >> decimationShift, s, kStride);
    const Compressor2Settings& cs = settingsCopy;
    float* G0 = gainRows[0] + ch * kStride;

    if (!capInhibit) {
        const int m = std::clamp(mainBandCount, 0, kSlots);

        // Middle-band merge.
        if (gateMiddleBandOnly && m > 1 && s < e) {
            for (int k = 1; k < m; ++k) {
                if (!gainRows[k]) continue;
                const float* Gk = gainRows[k] + ch * kStride;
                const float f = holdHigh[0] / holdHigh[k];
                for (int i = s; i < e; ++i) G0[i] = std::min(G0[i], Gk[i] * f);
            }
        }

        // Top-band blend.
        if (!topBandEnabled) {
            topBandMixA[ch] = topBandMixB[ch] = topBandMidRatio[ch] = 1.0f;
        } else if (m + 2 < kSlots && gainRows[m] && gainRows[m + 1] && gainRows[m + 2] && s < e) {
            float* A = gainRows[m] + ch * kStride;
            float* B = gainRows[m + 1] + ch * kStride;
            const float* T = gainRows[m + 2] + ch * kStride;
            const int mid = (s + e) / 2;
            topBandMidRatio[ch] = G0[mid];
            const float f = topBandGainScale * holdHigh[0], l = topBandLevelScale * holdHigh[0];
            const float t = T[e - 1];
            for (int i = s; i < e; ++i) {
                B[i] = std::max(B[i] * 0.5f, A[i]);
                A[i] = std::max(A[i], t);
                B[i] = std::max(B[i], t);
            }
            float ma = Guard(topBandMixA[ch], 1.0f), mb = Guard(topBandMixB[ch], 1.0f);
            const float u = topBandMixWeight, knee = topBandRatioKnee;
            for (int i = s; i < e; ++i) {
                const float g = G0[i], a = A[i] * l, b = B[i] * l;
                float r = std::min(B[i] * f / g, 1.0f);
                if (g <= a) ma = std::min(ma + topBandRiseStep, 1.0f);
                if (g <= b) mb = std::min(mb + topBandRiseStep, 1.0f);
                r *= knee;
                r = (r < 1.0f ? 0.0f : r - 1.0f) / (knee - 1.0f);
                ma = std::min(ma, r);
                mb = std::min(mb, r);
                const float mix = u * ma + (1.0f - u) * mb;
                const float out = std::min((u * a + (1.0f - u) * b) * (1.0f - mix) + mix * g, g);
                if (cs.variant2)
                    G0[i] = out;
                else
                    A[i] = out / g;
                if (i == splitIndex) {
                    topBandMixA[ch] = ma;
                    topBandMixB[ch] = mb;
                }
            }
            topBandMidRatio[ch] = G0[mid] / topBandMidRatio[ch];
        }
    }

    // Tail: the limit ratio, and for "Follow RMS/Ratio of Compressor" the link rows and the limit
    // curve.
    limitRatio[ch] = 1.0f;
    if (!(legacyLimiter == 2 && (loopMode == 5 || loopMode == 6 || loopMode == 9) && rmsSize > 0)) return;
    const float f = linkFactorActive[ch];
    if (f > 0.0f && linkSourceRows) {
        linkedInUse[ch] = 1;
        float* Lr = linkSourceRows + ch * kStride;
        for (int i = s; i < e; ++i) Lr[i] = f > 0.99f ? G0[i] : 1.0f / (f / G0[i] + (1.0f - f));
    }
    if (s == 0) limitMinLimited[ch] = limitMinOriginal[ch] = 1.0f;
    const int N = fft_size;
    const int p1 = std::clamp((overlap / 2) >> decimationShift, s, e);
    const int p2 = std::clamp((blockFrameSize - overlap / 2) >> decimationShift, s, e);
    const int q = std::min(e, std::max(s, N >> decimationShift));
    const float* x = levelRows + ch * kStride;
    const float scale = limitCurveScale > 0.0f ? limitCurveScale : 1.0f;
    for (int i = std::max(s, 0); i < q; ++i) {
        // 16 entries per octave of y: the index keeps four bits of the mantissa.
        const float y = std::max(x[i] / scale + 1.0f, 1.0f);
        // A level past the table's 32 octaves (or NaN) reads its last entry.
        const uint32_t bits = y < 0x1p32f ? std::bit_cast<uint32_t>(y) - std::bit_cast<uint32_t>(1.0f) : 511u << 19;
        const int index = static_cast<int>((bits >> 19) & 511u);
        const float frac = static_cast<float>(bits & 0x7FFFFu) * 0x1p-19f;
        const float c = (1.0f - frac) * limitCurve[index] + frac * limitCurve[index + 1];
        const float old = G0[i];
        G0[i] = std::min(old, c);
        if (i >= p1 && i < p2) {
            limitMinLimited[ch] = std::min(limitMinLimited[ch], G0[i]);
            limitMinOriginal[ch] = std::min(limitMinOriginal[ch], old);
        }
    }
    if (endElement == N) {
        limitRatio[ch] = std::min(1.0f, limitMinLimited[ch] / limitMinOriginal[ch]);
        limitMinLimited[ch] = limitMinOriginal[ch] = -1.0f;
    }
}
