#pragma once
// One channel of the zivirazid: the record that clip detection and reconstruction share, with
// the per-channel settings, state and work arrays. Blocks of up to kDeclipMaxLength samples.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/zivirazid/declip_kernels.h"

constexpr int kDeclipMaxOrder = 12;
constexpr int kDeclipMaxLength = 1 << kDeclipMaxOrder;
constexpr int kDeclipSpectrumFloats = kDeclipMaxLength + 4;  // an in-place packed spectrum and spare
constexpr int kDeclipHistogramBins = 640;
constexpr int kDeclipLongBins = 1280;
constexpr int kDeclipMaxHistoryBlocks = 128;
constexpr int kDeclipMaxPhases = 2 * 28 + 8;

// Tags of the clip detection.
enum DeclipTag : int32_t { kDeclipNotClipped = 0, kDeclipClippedTop = 1, kDeclipClippedBottom = 2 };

struct DeclipPhaseTry {
    float phase;
    float plus;   // s+
    float minus;  // s-
};

struct Declip1Ch : AlignedNew<Declip1Ch> {
    Declip1Ch();
    // Block length 2^order (8 .. kDeclipMaxOrder) at sample rate fs; sets n, the bin limit T
    // (Nyquist bin), the rotated bins B (n / 2) and N0 (n / 2). False when out of range.
    bool SetBlock(int order, float fs);

    // Geometry.
    int32_t n = 0;
    int32_t order = 0;
    float sampleRate = 48000.0f;
    int32_t binLimit = 0;      // T
    int32_t rotatedBins = 0;   // B
    int32_t smoothLength = 0;  // N0

    // Reconstruction settings.
    bool widen = false;
    float baseStrength = 1.0f;      // S0
    float shrinkStart = 0.9f;       // z0
    float shrinkDecay = 0.87f;      // q
    float levelLimit = 2.0f;        // lambda
    bool consistent = true;
    float slopeThreshold = 1.0f;    // sigma
    float finalLimit = 1.0f;        // m0
    float finalGain = 1.0f;         // kappa
    int32_t finalMode = 4;          // mu

    // Detection settings.
    bool phaseSearch = false;
    float phaseLow = -0.25f;        // half turns
    float phaseHigh = 0.25f;
    float phaseDefault = 0.0f;      // phi0
    float phaseStepLimit = 0.0277778f;  // tau
    float percentLong = 0.31f;      // p_long
    float percentFrame = 0.62f;     // p_frame
    float alpha1 = 0.97f, alpha2 = 0.8f, alpha3 = 0.67f;
    float minThreshold = 2000.0f;   // theta
    float runShapeMargin = 0.45f;   // rho
    float neighbourEpsilon = 0.27f; // epsilon
    int32_t levelSourceMode = 1;
    float levelSourceFactor = 1.0f; // beta
    float decayFast = 0.44f;        // D1, dB per ms
    float decaySlow = 1.16f;        // D2, dB per ms
    float recoveryMs = 1.62f;       // Tr
    float envelopeFactor = 0.5f;    // gamma
    bool neighbourTest = false;
    bool combineMaximum = false;
    bool combineMinimum = false;
    int32_t historyBlocks = 16;     // H, 1 .. kDeclipMaxHistoryBlocks

    // Detection state.
    float phase = 0.0f;             // phase in use, half turns
    bool firstBlock = true;
    bool searchAccepted = false;
    int32_t phaseCount = 0;
    DeclipPhaseTry phases[kDeclipMaxPhases];
    int32_t histPositive[kDeclipHistogramBins];
    int32_t histNegative[kDeclipHistogramBins];
    int32_t longSum[kDeclipLongBins];
    int32_t longRing[kDeclipMaxHistoryBlocks][kDeclipLongBins];
    int32_t ringIndex = 0;
    bool ringFull = false;
    float clipLevelPositive = 0.0f, clipLevelNegative = 0.0f;  // levels found in step 8
    float thresholds[2][3] = {};    // [side: 0 positive, 1 negative][T1, T2, T3]

    // Detection outputs.
    int32_t tags[kDeclipMaxLength];
    float rotated[kDeclipMaxLength];
    float envelopeUpper[kDeclipMaxLength];
    float envelopeLower[kDeclipMaxLength];

    // Reconstruction inputs: reliability mask (1 = reliable) and, at the first sample of every
    // unreliable run, the run's length.
    uint8_t reliable[kDeclipMaxLength];
    int32_t runLength[kDeclipMaxLength];
    float weightWindow[kDeclipMaxLength];
    float levelEnvelope[kDeclipMaxLength];  // E
    float changeWeights[kDeclipMaxLength];  // C

    // Reconstruction results and work.
    float shortWindow[kDeclipFrame];  // 256-point window of declip_fft_frames (sine)
    float peakReference = 0.0f;       // g
    float peakRestored = 0.0f;        // h
    int32_t maxUnreliable256 = 0;
    alignas(16) float spectrum[kDeclipSpectrumFloats];
    alignas(16) float estimate[kDeclipSpectrumFloats];
    alignas(16) float restoredWork[kDeclipSpectrumFloats];
    alignas(16) float referenceSpectrum[kDeclipSpectrumFloats];
    alignas(16) float limited[kDeclipSpectrumFloats];
    alignas(16) float work[kDeclipSpectrumFloats];
    float level640[kDeclipHistogramBins];  // a long-term side read as 640 counts
};

// The phase score: the block rotated by phase (half turns) has its largest sample as plus and
// its smallest as minus (samples 32 .. n - 33); plus - minus, its peak-to-peak level, is what
// the phase search minimises. Uses work (n + 2 floats).
void phase_score(Declip1Ch* ch, const float* spectrum, float* work, float* plus, float* minus, float phase);

// Clip level in a 640-count level histogram of bins resolution units wide: the highest bin
// (at least 4 counts) whose count is more than twice every count within 16 bins on each side;
// level = bin x resolution and its count, or 0 and 0 when there is none.
void declip_neighbour_count(Declip1Ch* ch, const int32_t* histogram, int resolution, float* level, int32_t* count);
