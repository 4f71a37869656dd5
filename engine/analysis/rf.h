#pragma once
// RF spectrum analysis: what an FM transmitter fed with a composite (MPX) signal would radiate.
// Samples arrive one at a time; every three quarters of a frame the last frame is interpolated
// fourfold, frequency-modulates a carrier (75 kHz deviation at full scale 32768) and the spectrum
// of that carrier is measured with short Gaussian-windowed transforms. For 245 display points from
// 152.5 kHz below to 152.5 kHz above the carrier (1.25 kHz apart) the largest amplitude seen is
// kept: curve A since the display last cleared it, curve B since the last reset. Also derives the
// emission mask (allowed level against distance from the carrier) as a per-bin table.
//
// One writer thread calls AddSample; readers copy the curves without a lock (each value is read
// whole) and compare the spectra count to notice new data. No allocation after construction.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/display_watch.h"
#include "dsp/clipper/rf_analysis.h"
#include "dsp/clipper/rf_mask.h"
#include "dsp/common/audio.h"

struct WorkContext;

class Rf : public AlignedNew<Rf>, public Audio, public Clip2ChMask {
public:
    static constexpr int kCurve = 256;
    static constexpr int kPoints = 245;
    static constexpr int kFirstPoint = 6;
    static constexpr int kCentrePoint = 122;
    static constexpr int kMaxFrame = 16384;  // order 14
    static constexpr int kBins = 128;

    // Attaches the work context's arena and FFT work buffer (may be null), order 12.
    explicit Rf(WorkContext* context);
    ~Rf() override = default;
    Rf(const Rf&) = delete;
    Rf& operator=(const Rf&) = delete;

    // Base reset, then the streaming word set to 1.
    void Reset() override;
    void AddSample(float x);

    // Reader side (display): the peak curves, the clear of curve A after drawing, the peak reset.
    float CurveA(int i) const { return curveA[i].load(std::memory_order_relaxed); }
    float CurveB(int i) const { return curveB[i].load(std::memory_order_relaxed); }
    void ClearCurveA();
    // Curve A's value i, left 0: the display's read, so that a peak the analysis raises after
    // the read stays for the next drawing.
    float TakeCurveA(int i) { return curveA[i].exchange(0.0f, std::memory_order_relaxed); }
    void ResetPeakHold();
    int32_t Spectra() const { return spectra.load(std::memory_order_acquire); }
    // The mark the RF display leaves when it reads the curves.
    DisplayWatch watch;

    // The mask tables as the stereo clipper's RF-mask limiter uses them (rebuilt in the fixed
    // arrays below, only when the key of rate, size and levels changes).
    void PrepareMask(float rate, int order, float outer, float reference) override;
    const float* SineTable() const override { return sineTable; }
    const float* MaskWindow() const override { return window; }
    const float* MaskWeights() const override { return maskTable; }
    const int32_t* MaskRanges() const override { return maskRanges; }
    // The stereo clipper's RF analysis store (its FM buffers, windows and mask tables) and the
    // analyser's rate and order as that transform sets them.
    Clip2ChRfStore* AnalysisStore() override { return &analysisStore; }
    void SetAnalysisFrame(float rate, int frameOrder) override;
    Clip2ChRfStore analysisStore;
    // Times the tables were built (the key changed).
    int32_t tableBuilds = 0;

    // Required attenuation in dB at a distance from the carrier (Hz); -100 = no limit.
    static float MaskAttenuation(float distanceHz, float upperMaskLevel);

    std::atomic<float> curveA[kCurve];
    std::atomic<float> curveB[kCurve];
    std::atomic<int32_t> spectra{0};
    float upperMaskLevel = 40.0f;  // dB between 152.5 and 170 kHz from the carrier
    float referenceLevel = 0.0f;   // dB
    float sampleRate = 192000.0f;  // Hz of the MPX input; set by the owner

    // Frame plan (set_fft_frame_order).
    int32_t order = 12;
    int32_t n = 4096;
    int32_t mask = 4095;
    int32_t half = 2048;
    int32_t halfMask = 2047;
    int32_t hopLength = 3072;
    int32_t interpolatedLength = 16384;

    float inputRing[kMaxFrame];
    alignas(16) float transform[65568];
    alignas(16) float modulated[4 * kMaxFrame];
    int32_t writeIndex = 0;
    int32_t hopCount = 0;
    float peakPower[256];
    alignas(16) float frame[258];
    float window[256];
    float maskTable[kBins];
    int32_t binIndex[kPoints];
    float binFraction[kPoints];
    float windowSum = 0.0f;
    int32_t tablesValid = -1;
    float clipperValue = -1.0f;
    float cachedRate = -1.0f, cachedRateRatio = -1.0f;
    int32_t cachedSize = -1;
    float cachedMaskLevel = -1.0f, cachedReference = 0.0f;
    float sineTable[4096];
    int32_t maskRanges[4] = {0, 0, 0, 0};
    float* workBuffer = nullptr;

private:
    void Spectrum();
    void BuildTables();
    void EnsureTables();
};

// The maker of a two-channel clipper engine's RF analyser (set_clip2ch_rf_maker): an analyser
// whose analysis store uses the engine's two FFT work buffers (half 1 and whole frames, half 2).
struct Clip2ChRfContext;
Audio* make_clip2ch_rf(Clip2ChRfContext* first, Clip2ChRfContext* second);

// Sets the analyser's order (clamped to 8..14, the sizes its buffers hold) and the lengths that
// follow from it: n = 2^order, hop 3n/4, interpolated length 4n.
void set_fft_frame_order(Rf* block, int order);
