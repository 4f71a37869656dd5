// Gain post-processing of the Multiband3 block: the bands' level steps or gain smoothing, the
// band-coupling matrix, coupling of the band gains through it (a matrix-weighted harmonic mean),
// the links between adjacent bands and the gain application of linked Compressor bands.
// Chain thread only: the job threads are idle in these phases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/gain_rise.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/vecmath.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr int kBands = Multiband3::kBands;

// Expands a decimated Compressor2 row to one gain per element (nothing for a full-rate band).
void fold(Compressor2* band, float* row, int n) {
    if (band && row && band->decimated) band->FoldBins(row, n);
}

// 1 / a: the estimate refined by one Newton step (four-wide part of the coupling).
inline __m128 reciprocal(__m128 a) {
    const __m128 r = rcp_estimate_ps(a);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(a, _mm_mul_ps(r, r)));
}

}  // namespace

void Multiband3::BandGain(float* dst, const float* src, float* /*work*/, int n, float x) {
    if (!dst || !src) return;
    if (agcMode) {
        for (int i = 0; i < n; ++i) dst[i] = std::min(dst[i], src[i] * x);
    } else if (x > 0.995f) {
        for (int i = 0; i < n; ++i) dst[i] = std::min(dst[i], src[i]);
    } else if (settings && settings->link_method) {
        for (int i = 0; i < n; ++i) dst[i] = std::min(dst[i], (src[i] - 1.0f) * x + 1.0f);
    } else {
        // The mix of two values at most dst[i] may round one step above it: held at dst[i], so
        // that the coupling never raises a gain.
        for (int i = 0; i < n; ++i) dst[i] = std::min(std::min(dst[i], src[i]) * x + dst[i] * (1.0f - x), dst[i]);
    }
}

void Multiband3::UpdateCouplingMatrix() {
    MultibandSection& s = *settings;
    if (!couplingActive) {
        if (couplingWasActive) {
            for (int i = 0; i < kBands; ++i)
                for (int j = 0; j < kBands; ++j) s.SetMatrixCell(i, j, i == j ? 1.0f : 0.0f);
            s.MarkMatrixTouched();
        }
        couplingWasActive = 0;
        return;
    }
    couplingWasActive = 1;
    const int n = std::clamp(bandCount, 0, kBands);
    bool changed = bandCoupling != cachedCoupling || n != cachedCouplingBands ||
                   s.loosen_highest != cachedLoosen[1] || s.loosen_lowest != cachedLoosen[0];
    for (int i = 0; i < n; ++i) {
        const uint8_t automatic = s.MatrixAuto(i), normalised = s.MatrixNorm(i);
        if (automatic != cachedAutoRows[i] || normalised != cachedNormRows[i]) changed = true;
        cachedAutoRows[i] = automatic;
        cachedNormRows[i] = normalised;
        if (!automatic)
            for (int j = 0; j < n; ++j) {
                const float v = s.MatrixCell(i, j);
                if (v != cachedMatrix[i][j]) changed = true;
                cachedMatrix[i][j] = v;
            }
    }
    if (!changed) return;
    ++matrixRebuilds;
    cachedCoupling = bandCoupling;
    cachedCouplingBands = n;
    cachedLoosen[0] = s.loosen_lowest;
    cachedLoosen[1] = s.loosen_highest;
    // The rebuild clears the link flags of the middle bands: entry 0 for one band, none for two
    // to six, entries 3 .. n - 4 above (never an index below 0).
    if (n == 1) bandLinked[0] = bandLinkedShown[0] = 0;
    for (int k = 3; n >= 7 && k <= n - 4; ++k) bandLinked[k] = bandLinkedShown[k] = 0;

    const float hi = s.loosen_highest, lo = s.loosen_lowest;
    uint8_t touched = 0;
    for (int i = 0; i < n; ++i) {
        float* m = couplingMatrix[i];
        if (!cachedAutoRows[i]) {
            for (int j = 0; j < n; ++j) m[j] = cachedMatrix[i][j];
        } else {
            const float fi = std::max(s.Freq_band[i], 1.0f);
            for (int j = 0; j < n; ++j) {
                float r = fi / std::max(s.Freq_band[j], 1.0f);
                if (r < 1.0f) r = 1.0f / r;
                m[j] = r < 1.01f ? 1.0f : std::pow(std::max(bandCoupling, 0.0001f), std::log(r) * 1.442695f);
            }
            if (hi > 0.0f) {
                m[n - 1] = ((1.0f - m[n - 1]) * hi + 1.0f) * m[n - 1];
                if (i == n - 1)
                    for (int j = 0; j < i; ++j) m[j] *= 1.0f - hi;
            }
            if (lo > 0.0f) {
                m[0] = ((1.0f - m[0]) * lo + 1.0f) * m[0];
                if (i == 0)
                    for (int j = 1; j < n; ++j) m[j] *= 1.0f - lo;
            }
            for (int j = 0; j < kBands; ++j) s.SetMatrixCell(i, j, j < n ? m[j] : (i == j ? 1.0f : 0.0f));
            touched = 1;
        }
        float sum = 0.0f;
        for (int j = 0; j < n; ++j) sum += m[j];
        if (sum == 0.0f) {
            for (int j = 0; j < n; ++j) m[j] += 0.0001f;
        } else if (sum > 0.0f && cachedNormRows[i]) {
            for (int j = 0; j < n; ++j) m[j] /= sum;
        }
        float total = 0.0f;
        for (int j = 0; j < n; ++j) total += m[j];
        const float thr = 0.005f * total;
        int first = -1, last = -1;
        for (int j = 0; j < n; ++j)
            if (m[j] >= thr) {
                if (first < 0) first = j;
                last = j;
            }
        couplingLast[i] = last < 0 ? couplingLast[i] : last;
        couplingFirst[i] = first < 0 ? couplingLast[i] : first;
        // The columns outside the significant range are skipped by the coupling; the range
        // carries their weight, so that bands at one gain couple to that gain (a normalised row
        // of unity gains stays at unity instead of rising by the skipped share).
        if (first >= 0) {
            float kept = 0.0f;
            for (int j = first; j <= last; ++j) kept += m[j];
            if (kept > 0.0f && total > kept)
                for (int j = first; j <= last; ++j) m[j] *= total / kept;
        }
    }
    if (touched) s.MarkMatrixTouched();
}

void Multiband3::CoupleBandRows(int C) {
    const bool type1 = compressorType.load(std::memory_order_relaxed) == 1;
    const bool pullDown = settings->band_coupling_only_pull_down != 0;
    const int n = std::clamp(bandCount, 0, kBands);
    int len = std::min(fft_size, kRow);
    if (!type1) {
        bool all = true;
        for (int b = 0; b < n; ++b)
            if ((forceAllBands || bandEnabled[b]) && compressor2Bands[b]) all = all && compressor2Bands[b]->decimated;
        if (all && compressor2Bands[0]) len = std::min(len >> compressor2Bands[0]->decimationShift, kRow);
    }
    auto row = [&](int j, int c) -> float* {
        if (type1) return compressorBands[j] ? compressorBands[j]->gainRow[c] : nullptr;
        return compressor2Bands[j] ? compressor2Bands[j]->bandGainRow[c] : nullptr;
    };
    // The four-wide part runs in chunks: the reciprocals of every band's gain row for one chunk
    // are made once into the accumulator (a chunk per band, 16-byte aligned) and shared by all
    // the rows that use them. Each element still sums its terms in column order, so the result
    // does not depend on the chunking or on how many elements run side by side.
    constexpr int kChunk = ((kRow - 3) / kBands) & ~31;
    float* const acc =
        reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(couplingAccumulator) + 15) & ~uintptr_t(15));
    const int v4 = len & ~3;
    for (int c = 0; c < C; ++c) {
        const float* G[kBands] = {};
        for (int j = 0; j < n; ++j) G[j] = row(j, c);
        // A coupled row: its output, its own gain row, and per column it sums (bands with a
        // row) the column's chunk in the accumulator and its weight in every lane.
        struct Target {
            __m128 w[kBands];
            const float* r[kBands];
            float* out;
            const float* own;
            int columns;
            int column[kBands];
        } targets[kBands];
        int count = 0;
        bool used[kBands] = {};
        for (int i = 0; i < n; ++i) {
            if (!type1 && !(forceAllBands || bandEnabled[i])) continue;
            float* out = type1 ? coupledRows1[i][c]
                               : (compressor2Bands[i] && compressor2Bands[i]->coupledGainRows
                                      ? compressor2Bands[i]->coupledGainRows + c * kRow
                                      : nullptr);
            const float* own = G[i];
            if (!out || !own) continue;
            const int f = std::clamp(couplingFirst[i], 0, n - 1), l = std::clamp(couplingLast[i], f, n - 1);
            Target& t = targets[count];
            t.out = out;
            t.own = own;
            t.columns = 0;
            for (int j = f; j <= l; ++j) {
                if (!G[j]) continue;
                t.column[t.columns] = j;
                t.r[t.columns] = acc + j * kChunk;
                t.w[t.columns++] = _mm_set1_ps(couplingMatrix[i][j]);
                used[j] = true;
            }
            if (t.columns == 0) continue;
            ++count;
            if (!type1) compressor2Bands[i]->coupledInUse[c] = 1;
        }
        if (count == 0) continue;

        for (int k0 = 0; k0 < v4; k0 += kChunk) {
            const int m = std::min(kChunk, v4 - k0);
            for (int j = 0; j < n; ++j) {
                if (!used[j]) continue;
                float* r = acc + j * kChunk;
                for (int k = 0; k < m; k += 4) _mm_store_ps(r + k, reciprocal(_mm_loadu_ps(G[j] + k0 + k)));
            }
            for (int t = 0; t < count; ++t) {
                const Target& T = targets[t];
                // The coupled gain: the reciprocal of the sum, at most the own gain when pulling down.
                auto put = [&](int k, __m128 sum) {
                    __m128 g = reciprocal(sum);
                    if (pullDown) g = _mm_min_ps(g, _mm_loadu_ps(T.own + k0 + k));
                    _mm_storeu_ps(T.out + k0 + k, g);
                };
                int k = 0;
                // Thirty-two elements at a time in eight sums, every column in turn: enough
                // independent sums to keep both multipliers and both adders busy.
                for (; k + 32 <= m; k += 32) {
                    const __m128 w0 = T.w[0];
                    const float* r0 = T.r[0] + k;
                    __m128 s0 = _mm_mul_ps(w0, _mm_load_ps(r0));
                    __m128 s1 = _mm_mul_ps(w0, _mm_load_ps(r0 + 4));
                    __m128 s2 = _mm_mul_ps(w0, _mm_load_ps(r0 + 8));
                    __m128 s3 = _mm_mul_ps(w0, _mm_load_ps(r0 + 12));
                    __m128 s4 = _mm_mul_ps(w0, _mm_load_ps(r0 + 16));
                    __m128 s5 = _mm_mul_ps(w0, _mm_load_ps(r0 + 20));
                    __m128 s6 = _mm_mul_ps(w0, _mm_load_ps(r0 + 24));
                    __m128 s7 = _mm_mul_ps(w0, _mm_load_ps(r0 + 28));
                    for (int q = 1; q < T.columns; ++q) {
                        const __m128 w = T.w[q];
                        const float* r = T.r[q] + k;
                        s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_load_ps(r)));
                        s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_load_ps(r + 4)));
                        s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_load_ps(r + 8)));
                        s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_load_ps(r + 12)));
                        s4 = _mm_add_ps(s4, _mm_mul_ps(w, _mm_load_ps(r + 16)));
                        s5 = _mm_add_ps(s5, _mm_mul_ps(w, _mm_load_ps(r + 20)));
                        s6 = _mm_add_ps(s6, _mm_mul_ps(w, _mm_load_ps(r + 24)));
                        s7 = _mm_add_ps(s7, _mm_mul_ps(w, _mm_load_ps(r + 28)));
                    }
                    put(k, s0);
                    put(k + 4, s1);
                    put(k + 8, s2);
                    put(k + 12, s3);
                    put(k + 16, s4);
                    put(k + 20, s5);
                    put(k + 24, s6);
                    put(k + 28, s7);
                }
                for (; k < m; k += 4) {
                    __m128 s0 = _mm_mul_ps(T.w[0], _mm_load_ps(T.r[0] + k));
                    for (int q = 1; q < T.columns; ++q) s0 = _mm_add_ps(s0, _mm_mul_ps(T.w[q], _mm_load_ps(T.r[q] + k)));
                    put(k, s0);
                }
            }
        }
        for (int t = 0; t < count; ++t) {
            const Target& T = targets[t];
            for (int k = v4; k < len; ++k) {
                float a = 0.0f + _mm_cvtss_f32(T.w[0]) / G[T.column[0]][k];
                for (int q = 1; q < T.columns; ++q) a += _mm_cvtss_f32(T.w[q]) / G[T.column[q]][k];
                const float g = 1.0f / a;
                T.out[k] = pullDown ? std::min(T.own[k], g) : g;
            }
        }
    }
}

void Multiband3::LinkBands(int C) {
    const MultibandSection& s = *settings;
    const int type = compressorType.load(std::memory_order_relaxed);
    const bool type1 = type == 1;
    const bool t = type == 3;
    const int n = std::clamp(bandCount, 0, kBands);
    const bool on21 = t ? linkB < 32.0f : linkA > 0.0f;
    const bool on32 = t ? s.linkThresholds[0] < 32.0f : s.link_2_1 > 0.0f;
    const bool onN3 = t && s.linkThresholds[1] < 32.0f;
    const bool onN2 = t ? s.linkThresholds[2] < 32.0f : s.link_Nm2_Nm1 > 0.0f;
    const bool onN1 = t ? s.linkThresholds[3] < 32.0f : s.link_Nm1_N > 0.0f;
    struct Pair {
        int a, b;
        float value;
    } pairs[5];
    int count = 0;
    if (n >= 4 && bandLinked[1] && on32) pairs[count++] = {1, 2, t ? s.linkThresholds[0] : s.link_2_1};
    if (n > 1 && bandLinked[0] && on21) {
        float v = t ? linkB : linkA;
        if (agcMode && compressor2Bands[0] && compressor2Bands[1] && compressor2Bands[1]->holdHigh[0] != 0.0f)
            v = linkA * compressor2Bands[0]->holdHigh[0] / compressor2Bands[1]->holdHigh[0];
        pairs[count++] = {0, 1, v};
    }
    if (t && n >= 6 && bandLinked[n - 3] && onN3) pairs[count++] = {n - 3, n - 4, 1.0f};
    if (n >= 4 && bandLinked[n - 2] && onN2) pairs[count++] = {n - 2, n - 3, s.link_Nm2_Nm1};
    if (n > 1 && bandLinked[n - 1] && onN1) pairs[count++] = {n - 1, n - 2, s.link_Nm1_N};
    if (count == 0) return;

    const int N = std::min(fft_size, kRow);
    if (type1) {
        for (int c = 0; c < C; ++c)
            for (int p = 0; p < count; ++p) {
                const Pair& q = pairs[p];
                if (!compressorBands[q.a] || !compressorBands[q.b]) continue;
                float* a = couplingActive ? coupledRows1[q.a][c] : compressorBands[q.a]->gainRow[c];
                const float* b = couplingActive ? coupledRows1[q.b][c] : compressorBands[q.b]->gainRow[c];
                BandGain(a, b, nullptr, N, q.value);
            }
        return;
    }
    bool all = true;
    for (int b = 0; b < n; ++b)
        if ((forceAllBands || bandEnabled[b]) && compressor2Bands[b]) all = all && compressor2Bands[b]->decimated;
    const int len = all && compressor2Bands[0] ? std::min(N >> compressor2Bands[0]->decimationShift, kRow) : N;
    const float factor = couplingActive == 1 && !s.band_coupling_only_pull_down ? 0.0f : 1.0f;
    for (int c = 0; c < C; ++c) {
        uint8_t workValid = 0;
        for (int p = 0; p < count; ++p) {
            const Pair& q = pairs[p];
            Compressor2* A = compressor2Bands[q.a];
            Compressor2* B = compressor2Bands[q.b];
            if (!A || !B) continue;
            const float lf = factor == 0.0f ? couplingMatrix[q.b][q.b] : 1.0f;
            A->linkFactor[c] = lf;
            B->linkFactor[c] = lf;
            auto input = [&](Compressor2* x) -> float* {
                if (x->linkedInUse[c] && x->linkedGainRows) return x->linkedGainRows + c * kRow;
                if (x->coupledInUse[c] && x->coupledGainRows) return x->coupledGainRows + c * kRow;
                return x->bandGainRow[c];
            };
            float* aIn = input(A);
            float* bRow = input(B);
            float* aOut = A->coupledInUse[c] && A->coupledGainRows ? A->coupledGainRows + c * kRow : A->bandGainRow[c];
            // Every enabled band's row was expanded before the coupling; expanding it again
            // here would spread its first points over the whole row.
            CoupleGains(t ? 1 : 0, aOut, aIn, bRow, t ? linkWork : nullptr, q.value, &workValid, len);
        }
    }
}

void Multiband3::PostProcessGains(int C) {
    const MultibandSection& s = *settings;
    const int type = compressorType.load(std::memory_order_relaxed);
    const bool type1 = type == 1;
    const int n = std::clamp(bandCount, 0, kBands);
    const int N = std::min(fft_size, kRow);
    auto enabled = [&](int b) { return forceAllBands != 0 || bandEnabled[b] != 0; };
    for (int b = 0; b < n && !type1; ++b)
        if (compressor2Bands[b]) compressor2Bands[b]->coupledInUse[0] = compressor2Bands[b]->coupledInUse[1] = 0;

    // 4a: level steps (type 2) or the natural-dynamics gain smoothing.
    if (type == 2) {
        for (int b = 0; b < n; ++b) {
            Compressor2* band = compressor2Bands[b];
            if (!enabled(b) || !band) continue;
            band->LevelStep(band->bandGainRow[0], C, 1, 0);
            if (autoEqLevelMode && abruptChangeProtection && band->abruptRows) band->LevelStep(band->abruptRows, C, 0, 0);
        }
    } else if (type1 && isNaturalDynamics) {
        const uint8_t monitorOn = monitorEnabled.load(std::memory_order_relaxed);
        for (int b = 0; b < n; ++b) {
            Compressor* band = compressorBands[b];
            if (!band) continue;
            band->SmoothGains();
            const bool silenced = monitorActive && !(s.monitor[b] && monitorOn);
            if (couplingActive || (silenced && differenceMode)) continue;
            for (int c = 0; c < C; ++c)
                for (int k = 0; k < N; ++k) bandSignal[b][c][k] *= band->gainRow[c][k];
        }
    }

    // 4b: the coupling matrix.
    UpdateCouplingMatrix();

    // Auto EQ level path in place of coupling and links.
    if (!type1 && autoEqLevelMode) {
        AutoEqLevels(C);
        return;
    }
    bool all = true;
    for (int b = 0; b < n; ++b)
        if (enabled(b) && compressor2Bands[b] && !type1) all = all && compressor2Bands[b]->decimated;
    if (couplingActive || anyBandLinked) {
        if (!type1 && !all)
            for (int b = 0; b < n; ++b)
                if (enabled(b) && compressor2Bands[b])
                    for (int c = 0; c < C; ++c) fold(compressor2Bands[b], compressor2Bands[b]->bandGainRow[c], N);
        if (couplingActive) CoupleBandRows(C);
        LinkBands(C);
        if (type1) {
            // 4e: gains of coupled or linked Compressor bands, rising by at most 0.75 % per element
            // towards lower elements, applied with the band's output gain.
            // Every band's rows are independent: rows of one length go four at a time, one a lane.
            RiseLimitedRow rows[kBands * 2];
            int lengths[kBands * 2];
            int count = 0;
            for (int b = 0; b < n; ++b) {
                Compressor* band = compressorBands[b];
                if (!band || !(couplingActive || bandLinked[b])) continue;
                const int m = std::min(band->fft_size, N);
                for (int c = 0; c < C && m > 0; ++c) {
                    rows[count] = {couplingActive ? coupledRows1[b][c] : band->gainRow[c], bandSignal[b][c],
                                   band->outputGain};
                    lengths[count++] = m;
                }
            }
            int i = 0;
            for (; i + 4 <= count; i += 4) {
                if (lengths[i + 1] == lengths[i] && lengths[i + 2] == lengths[i] && lengths[i + 3] == lengths[i]) {
                    limit_rise_and_apply4(rows + i, lengths[i]);
                } else {
                    for (int k = i; k < i + 4; ++k) limit_rise_and_apply(rows[k], lengths[k]);
                }
            }
            for (; i < count; ++i) limit_rise_and_apply(rows[i], lengths[i]);
        } else if (all) {
            // Every band worked at the decimated resolution: expand the rows the output reads.
            for (int b = 0; b < n; ++b) {
                Compressor2* band = compressor2Bands[b];
                if (!enabled(b) || !band) continue;
                for (int c = 0; c < C; ++c)
                    fold(band, band->coupledInUse[c] && band->coupledGainRows ? band->coupledGainRows + c * kRow
                                                                           : band->bandGainRow[c],
                         N);
            }
        }
    } else if (!type1) {
        for (int b = 0; b < n; ++b) {
            Compressor2* band = compressor2Bands[b];
            if (!enabled(b) || !band) continue;
            for (int c = 0; c < C; ++c)
                fold(band, band->coupledInUse[c] && band->coupledGainRows ? band->coupledGainRows + c * kRow
                                                                       : band->bandGainRow[c],
                     N);
        }
    }
}
