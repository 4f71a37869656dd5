#pragma once
// FM stereo hiss removal: the hiss of FM stereo reception lies in the difference signal, so in
// every bin the block estimates the uncorrelated side energy of the stereo bins, tracks a hiss
// level across bins (a percentile) and across time (a history of levels with a steadiness test),
// and subtracts from each channel a scaled copy of its own bin from which the common (mono) part
// has been removed. Set-up, the streaming frame step and the analysis.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/fmhiss/fm_hiss_settings.h"

struct ChainContext;

// The analysis's first step over h stereo bins (left re, im, right re, im each): per bin the mean
// magnitude A of the channels, the side estimate q min(|L|, |R|) with q the share of the mean not
// in the mid magnitude, and the floor estimate (2 min q^3 where q^3 <= 1/2, else min).
void fm_hiss_bin_estimates(const float* bins, int h, float* average, float* side, float* floorRow);

// The analysis's last step over h stereo bins: per bin the floor limited to g, the estimate
// e = min(max(min(side, c), floor) r, A) (kept in side), each channel's hiss (its bin scaled by
// e / A, the larger channel's limited to max(r, 1) times the smaller's, their common part taken
// out) subtracted in place. sums: the removed magnitudes, the input magnitudes and
// |L| + |R| - |L + R|, each summed in bin order.
void fm_hiss_remove_bins(float* bins, int h, const float* average, float* side, float* floorRow, float g, float c,
                         float r, float sums[3]);

class FmHiss : public AlignedNew<FmHiss>, public Audio {
public:
    // The streaming arrays are made here for the streaming order, 10.
    static constexpr int kStreamOrder = 10;
    static constexpr int kMaxBins = 2048;     // N / 2 of the largest order served (12)
    static constexpr int kHistory = 1024;     // frame levels kept
    explicit FmHiss(FmHissSettings* settings = nullptr);
    ~FmHiss() override;

    // Re-plans the block for order (frame size N = 2^order, overlap N / 2, latency 2N samples,
    // crossfade window) when it differs from the block's order; resets the streaming and
    // restarts the level history and the detection.
    void SetFftOrder(int order);
    // Analyses the stereo bins of the block's current order and removes the hiss in place
    // (bins 0 .. N/2 - 1; Nyquist untouched); returns the scale for the inverse transform that
    // follows (1). Without a settings record, or above order 12, the bins stay as they are.
    float Analyse(float* spectrum);
    // Copies count floats and returns the value that sorting the copy ascending would put at
    // position k (0 <= k < count), ordering only that position (the analysis takes its
    // percentiles this way).
    float SelectedCopy(const float* source, float* destination, int count, int k);
    // One streaming frame: frame DC of both channels, windowed spectrum, analysis, and the frame
    // output step with the block's tail.
    void ProcessFrame() override;

    // Runs the block on one chain block of interleaved stereo samples (see
    // engine/chain_blocks/fm_hiss_process.cpp).
    void Process(void* word0, void* word1, float* differenceOutput, ChainContext* context, float* spectrumBuffer,
                 float*& samples, bool difference);

    FmHissSettings* settings = nullptr;
    // Per frame: the removed magnitudes and the input magnitudes of both channels summed over the
    // bins, read by the reduction meter (1 - removed / input) on the collector's thread.
    std::atomic<float> levels[2] = {0.0f, 0.0f};
    std::atomic<float> sideTotal{0.0f};  // sum of |L| + |R| - |L + R|
    // Display values (the FM hiss display reads them on the interface's thread).
    std::atomic<float> historyLevel{0.0f};  // 1.5 x the history percentile
    std::atomic<float> frameLevel{0.0f};    // hiss level of the frame
    std::atomic<float> limitedLevel{0.0f};  // frame level limited by the history
    std::atomic<float> hissLevel{0.0f};     // the level used for the frame
    std::atomic<float> steadiness{0.0f};    // spread of the history over 1 % of the history median
    std::atomic<uint8_t> analysed{0};
    // Level history and detection state.
    float levelHistory[kHistory] = {};  // newest first
    float smoothedLevel = 0.0f;
    uint8_t counting = 1;
    int32_t count = 0;
    int32_t armHold = 0;
    int32_t blankHold = 0;
    // Per-bin work rows and the copies the percentiles are selected in.
    float sortedSide[2 * kMaxBins] = {};
    float sortedFloor[2 * kMaxBins] = {};
    float sortedHistory[kHistory] = {};
    float average[kMaxBins + 32] = {};
    float side[kMaxBins + 32] = {};
    float floorRow[kMaxBins + 32] = {};
    float* differenceOutput = nullptr;
    float* spectrumBuffer = nullptr;  // stereo spectrum of the streaming frames (2N + 4 floats)
    float chainValue = 0.0f;          // the chain's float, copied per block
    float* overlapStore = nullptr;    // the last overlap pairs of the previous frame
    float* frameWork = nullptr;       // the windowed transform frame
    float* overlapTail = nullptr;     // the overlap-add tail of the frame output step

private:
    float* own_ = nullptr;  // owns the three buffers above
};
