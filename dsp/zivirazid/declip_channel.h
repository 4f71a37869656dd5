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
    bool tiltRequired = false;      // no sample is tagged unless the phase search was accepted
    bool symmetricLevels = false;   // both sides take the larger of their two clip levels

    // MP3 margin marking (MarkMp3Margin).
    bool mp3Input = false;
    float mp3Margin = 1.0f;
    int32_t mp3MarginSamples = 0;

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
    int32_t residue[kDeclipHistogramBins];  // clip_histogram_level's residue
    DeclipFrameWork frames;                 // declip_fft_frames' buffers of the restoration

    // Clears the level history (long-term histogram and ring), sets the ring length for blocks of
    // fftSize samples (128 blocks up to 512, 65,536 / size above) and marks the next block as the
    // first after a restart.
    void RestartHistory(int fftSize);

    // y = inverse transform of the packed spectrum S (n = this channel's block length) with bins
    // 1 .. n/2 - 1 turned by x half turns (multiplied by cos(pi x) - i sin(pi x)), bins 0 and n/2
    // as they are; then the extremes of y over samples 32 .. n - 33 (frame_extremes, from 0). y
    // holds n + 2 floats. The phase search minimises maximum - minimum.
    void RotatedExtremes(const float* S, float* y, float* maximum, float* minimum, float x);
    // Rebuilds the keep flags (reliable) from the clip states (tags) of the de-windowed frame x:
    // a clipped sample is not kept, and with MP3 input neither are the samples up to
    // mp3MarginSamples before and after each clipped run that reach mp3Margin times the run's
    // end value (same sign). Samples 0 .. 3 and n - 3 .. n - 1 are never cleared by the margin.
    void MarkMp3Margin(const float* x);
};

