/*
 * Builds and clears the state of the spectral multiband blocks, and scales the complex bins of two
 * channels by one gain curve. Construction fills the rows with start values and then runs the
 * class's own reset, which limits the gain memories, copies them to their shadows and refills the
 * working rows. The band engine's split calls the two bin routines, one for exact bin ranges and
 * one for aligned groups of four.
 */
#include "dsp/multiband/multiband2.h"

#include <immintrin.h>

#include <cstring>

#include "dsp/common/fill_all.h"

// Each gain serves a re and an im, so g0 g1 g2 g3 is unpacked with itself into g0 g0 g1 g1 and g2
// g2 g3 g3. Unaligned access allows any start.
void multiband2_split_bands(int start, int end, const float* gains, const float* inA, const float* inB, float* outA,
                            float* outB) {
    int k = start;
    for (; k + 4 <= end; k += 4) {
        const __m128 g = _mm_loadu_ps(gains + k);
        const __m128 lo = _mm_unpacklo_ps(g, g);
        const __m128 hi = _mm_unpackhi_ps(g, g);
        _mm_storeu_ps(outA + 2 * k, _mm_mul_ps(_mm_loadu_ps(inA + 2 * k), lo));
        _mm_storeu_ps(outA + 2 * k + 4, _mm_mul_ps(_mm_loadu_ps(inA + 2 * k + 4), hi));
        _mm_storeu_ps(outB + 2 * k, _mm_mul_ps(_mm_loadu_ps(inB + 2 * k), lo));
        _mm_storeu_ps(outB + 2 * k + 4, _mm_mul_ps(_mm_loadu_ps(inB + 2 * k + 4), hi));
    }
    // Leftover bins go singly, so nothing from end on is written: for 3 .. 9, bins 3 to 6 go
    // together, then 7 and 8.
    for (; k < end; ++k) {
        const float g = gains[k];
        outA[2 * k] = inA[2 * k] * g;
        outA[2 * k + 1] = inA[2 * k + 1] * g;
        outB[2 * k] = inB[2 * k] * g;
        outB[2 * k + 1] = inB[2 * k + 1] * g;
    }
}

void multiband2_apply_gains(int start, int end, const float* gains, const float* inA, const float* inB, float* outA,
                            float* outB) {
    // The aligned loads and stores fault on a misaligned row. The range 8 .. 13 writes bins 8 to
    // 15.
    for (int k = start; k < end; k += 4) {
        const __m128 g = _mm_load_ps(gains + k);
        const __m128 lo = _mm_unpacklo_ps(g, g);
        const __m128 hi = _mm_unpackhi_ps(g, g);
        _mm_store_ps(outA + 2 * k, _mm_mul_ps(_mm_load_ps(inA + 2 * k), lo));
        _mm_store_ps(outA + 2 * k + 4, _mm_mul_ps(_mm_load_ps(inA + 2 * k + 4), hi));
        _mm_store_ps(outB + 2 * k, _mm_mul_ps(_mm_load_ps(inB + 2 * k), lo));
        _mm_store_ps(outB + 2 * k + 4, _mm_mul_ps(_mm_load_ps(inB + 2 * k + 4), hi));
    }
}

template <int Bands, bool A, bool B, bool C, bool D, bool E>
Multiband2<Bands, A, B, C, D, E>::Multiband2(void* s) : settings(s) {
    // The Audio base is set up by its constructor; these blocks work on 2048-sample frames.
    SetFftOrder(11);
    sampleRate = 0.0f;
    // Must come before the reset below, which cuts the 10000 to 1.0, the gain a new block starts
    // with.
    fill_all(gainMemoryA, 10000.0f);
    fill_all(gainMemoryB, 10000.0f);
    fill_all(ctorUnitRow, 1.0f);
    markerValue = -1.0f;
    fill_all(markerRow, -1.0f);
    stateByte1 = 0;
    fill_all(spectrumRowsA, -1.0f);
    fill_all(spectrumRowsB, -1.0f);
    fill_all(bandSignalA, -1.0f);
    fill_all(bandSignalB, -1.0f);
    Multiband2::Reset();
    stateByte2 = 0;
    threaded = 0;
}

template <int Bands, bool A, bool B, bool C, bool D, bool E>
Multiband2<Bands, A, B, C, D, E>::~Multiband2() = default;

template <int Bands, bool A, bool B, bool C, bool D, bool E>
void Multiband2<Bands, A, B, C, D, E>::Reset() {
    Audio::Reset();
    fill_all(eightValues, 0.0f);
    std::memset(bandSignalA, 0, sizeof(bandSignalA));
    std::memset(bandSignalB, 0, sizeof(bandSignalB));
    blockCounter = 0;
    blockCounter64 = 0;
    for (int b = 0; b < Bands; ++b)
        for (int c = 0; c < 2; ++c) {
            // A gain below 1.0 survives the reset: 10000 becomes 1.0, 0.4 stays 0.4.
            if (gainMemoryA[b][c] > 1.0f) gainMemoryA[b][c] = 1.0f;
            if (gainMemoryB[b][c] > 1.0f) gainMemoryB[b][c] = 1.0f;
            gainShadowA[b][c] = gainMemoryA[b][c];
            gainShadowB[b][c] = gainMemoryB[b][c];
        }
    fill_all(unitRowShort, 1.0f);
    fill_all(unitRowA, 1.0f);
    fill_all(unitRowB, 1.0f);
    if constexpr (!D) fill_all(wideUnitRow.row, 1.0f);
    fill_all(crossoverMarkers, -1.0f);
    fill_all(markerInts, -1);
    fill_all(flagBytes, uint8_t{1});
    fill_all(zeroRows, 0.0f);
    fill_all(zeroSmall, 0.0f);
    if constexpr (D) {
        fill_all(eleven.unitGroups, 1.0f);
        fill_all(eleven.unitGroupCopies, 1.0f);
        fill_all(eleven.zeroGroups, 0.0f);
        fill_all(eleven.zeroRow, 0.0f);
        for (int b = 0; b < Bands; ++b) {
            // Copies the rows filled above, so this must follow their fills.
            std::memcpy(eleven.unitRowCopiesA[b], unitRowA, sizeof(unitRowA));
            std::memcpy(eleven.unitRowCopiesB[b], unitRowB, sizeof(unitRowB));
        }
    }
    fill_all(history, 0.0f);
    gate.Reset();
    wide.Reset();
}

// The member definitions are visible only here, so a further set of template arguments needs its
// own line to link.
template class Multiband2<11, true, true, true, true, true>;
template class Multiband2<8, false, true, true, false, true>;
template class Multiband2<6, true, false, true, false, false>;
