#pragma once
// Stereo blocks: the stereo image block (Stereo) is declared here; the stereo boost, the stereo
// delay and the channel delays have files of their own.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/stereo/stereo_boost2.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "dsp/stereo/stereo_delay.h"
#include "dsp/stereo/stereo_settings.h"

struct ChainContext;
struct ScratchRecord;

// The frequency-domain stereo image processor: tape-head azimuth correction, phase limiting and
// amplification, width, rotation of the right channel, automatic polarity fix, stereo-only and
// centre-bass processing, and a mono fold; one instance per StereoSettings record. It measures
// phase and width before and after its work for the meters.
//
// Units: a correction c of the azimuth is a phase slope in radians per bin; the left channel is
// turned by e^(-i k c) in bin k, so c = 2 pi d / N delays the left channel by d samples.
class Stereo : public AlignedNew<Stereo>, public Audio {
public:
    static constexpr int kMaxOrder = 12;     // N <= 4096: the per-bin tables hold 2048 bins
    static constexpr int kMaxBins = 2048;
    static constexpr int kCandidates = 500;  // azimuth search slopes per frame at most
    static constexpr int kHistory = 512;
    static constexpr int kChannelStride = 4224;
    static constexpr float kEmptyCorrection = -11000.0f;  // history entry without a value

    // FFT order 11, azimuth and table state cleared, the table cache invalid, reset; builds its
    // StereoBoost2 (a failed allocation prints the allocation message and ends the process).
    // settings may be null: the block then passes its frames unchanged.
    explicit Stereo(StereoSettings* settings);
    // Deletes its StereoBoost2.
    ~Stereo() override;
    // Base reset, meters 0, search scale 3, histories emptied, phase fix state and times 0. The
    // current correction, the candidates and the cached tables stay; the StereoBoost2 keeps its
    // state.
    void Reset() override;

    // One two-channel frame in place: signal = left channel, right channel kChannelStride floats
    // later, N = 2^(context's order) samples each. work: the worker's scratch record (FFT work
    // buffer); side: kept as the block's side buffer; io: the guarded buffer for the band
    // post-process. bandFlag runs the StereoBoost2 band post-process on the result against a copy
    // of the input (skipped when no scratch buffer is free); boostFlag is handed to the
    // StereoBoost2 for that post-process. toggle picks the channel transformed first and is
    // flipped by every pair of transforms. A frame of order above kMaxOrder is refused: it passes
    // unchanged and the assertion log gets one entry for a run of such frames. Without settings,
    // context, FFT plan or a positive rate the frame passes unchanged. Allocates nothing.
    void Process(const ScratchRecord* work, float* side, const ChainContext* context, float* io, float* signal,
                 int bandFlag, uint8_t& toggle, int boostFlag);

    // The frame's settings for the per-bin step, fixed for the whole frame.
    struct BinFrame {
        float A = 1.0f;        // the largest phase angle (the phase stage's f is 0 at or below 0.001)
        float r = 0.0f;        // 1 - strength^2
        float a = 1.0f;        // 1 / r below strength 1, otherwise 1
        float slope = 0.0f;    // 1 / (hi - lo + 0.5)
        float rotSin = 0.0f, rotCos = 1.0f;
        float stereoOnly = 0.0f;
        int32_t lo = 6, hi = 12;  // the centre-bass range in bins
        bool phaseStage = false, centreBass = false, centreBassAtFrequency = false, widthStage = false;
        bool equalLevels = false, rotate = false, stereoOnlyOn = false;
    };
    // The measures the per-bin step sums: phase in (read by the polarity fix, so summed bin after
    // bin), phase out and width (for the meters).
    struct BinSums {
        double phaseInSum = 0.0, phaseInWeight = 0.0, phaseOutSum = 0.0, phaseOutWeight = 0.0;
        double widthInSum = 0.0, widthOutSum = 0.0, widthWeight = 0.0;
    };
    // The per-bin step over bins 0 .. nb - 1 of the interleaved spectra L and R (nb <= kMaxBins),
    // in place, with the per-bin tables; four bins side by side, each bin's arithmetic as the
    // bin alone would have it.
    void Bins(float* L, float* R, int nb, const BinFrame& frame, BinSums& sums) const;

    // L-R processing over the first n samples (n = the context's frame length): S = L - R, turned
    // by e^(-i pi phase) below bin n/2 when |phase| > 0.05 (through workBuffer, N + 2 floats),
    // then L = (L + R)/2 + (boost/2) S and R = (L + R)/2 - (boost/2) S. Orders above kMaxOrder
    // are refused as in Process.
    void RotateSpectrum(const ScratchRecord* work, float* workBuffer, const ChainContext* context, float* signal,
                        float phase, float boost);

    StereoSettings* settings = nullptr;
    std::unique_ptr<StereoBoost2> bandProcessor;
    float* sideBuffer = nullptr;

    // Meters (phase in, phase out, width in, width out), read by the interface while the chain
    // runs.
    std::atomic<float> phaseBefore{0.0f}, phaseAfter{0.0f};
    std::atomic<float> widthBefore{0.0f}, widthAfter{0.0f};

    // Azimuth state.
    float azimuthLimit = 0.0f;     // the correction limit of the last frame (radians per bin)
    float lastEstimate = 0.0f;
    uint8_t estimateFound = 0;
    float appliedCorrection = 0.0f;
    uint8_t azimuthValid = 0;
    float correction = 0.0f;       // current correction, radians per bin
    int32_t lastSize = 4096;       // transform size at which correction was last set
    float searchScale = 3.0f;
    int32_t candidateCount = 0;    // slopes searched in the last azimuth frame
    // History for the azimuth display, newest first; read by the interface.
    std::atomic<float> estimateHistory[kHistory];
    std::atomic<uint8_t> foundHistory[kHistory];
    std::atomic<float> appliedHistory[kHistory];
    std::atomic<uint8_t> historyUpdated{0};
    // azimuthLimit as the display reads it (the unit of the history entries).
    std::atomic<float> shownAzimuthLimit{0.0f};
    struct Candidate {
        float cost, ratio, slope;
    } candidates[kCandidates] = {};

    // Per-bin work of the azimuth search.
    alignas(64) float binMagnitude[kMaxBins] = {};
    alignas(64) float binPhase[kMaxBins] = {};  // phase difference, in search-grid units
    // Per-bin tables, rebuilt when one of their inputs changes.
    alignas(64) float angleTable[kMaxBins] = {};
    alignas(64) float widthTable[kMaxBins][2] = {};  // width and its inverse
    alignas(64) float amplifierTable[kMaxBins] = {};
    struct TableInputs {
        float maxAngle, strength, amplifier, width;
        int32_t bins;
        float filterStart, filterEnd, rate;
    } cached = {-1.0f, -1.0f, -1.0f, -1.0f, -1, -1.0f, -1.0f, -1.0f};
    int32_t tableBuilds = 0;  // rebuilds of the per-bin tables so far

    // Automatic polarity fix: state 0 .. 1 (added to the next frame's shift), good and bad time.
    float phaseFixState = 0.0f;
    float goodTime = 0.0f;
    float badTime = 0.0f;

private:
    bool Refuse(const ChainContext* context);
    void BuildTables(float A, float w, float width, float amplifier, int nb, float rate, float start, float end);
    // The azimuth stage over both spectra: estimate, track and apply the correction.
    void Azimuth(float* L, float* R, int N, float rate);
    float frameEstimate_ = 0.0f;  // this frame's estimate (0 without one), for the history
    uint8_t refusedLogged_ = 0;
};
