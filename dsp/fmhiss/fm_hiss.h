#pragma once
// FM-hiss block: set-up, spectrum analysis and the streaming frame step. The analysis leaves the
// spectrum as it is for now (unity scale), so the block passes its signal through unchanged.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class FmHiss : public AlignedNew<FmHiss>, public Audio {
public:
    // The streaming arrays are made here for the streaming order, 10.
    static constexpr int kStreamOrder = 10;
    FmHiss();
    ~FmHiss() override;

    // Re-plans the block for order (frame size N = 2^order, overlap N / 2, latency 2N samples,
    // crossfade window) when it differs from the block's order; resets the streaming.
    void SetFftOrder(int order);
    // Analyses and processes the stereo spectrum of the block's current order in place; returns
    // the scale for the inverse transform that follows.
    float Analyse(float* spectrum);
    // One streaming frame: frame DC of both channels, windowed spectrum, analysis, and the frame
    // output step with the block's tail.
    void ProcessFrame() override;

    // Runs the block on one chain block of interleaved stereo samples (see
    // engine/fm_hiss_process.cpp).
    void Process(void* word0, void* word1, float* differenceOutput, ChainContext* context, float* spectrumBuffer,
                 float*& samples, bool difference);

    float levels[2] = {0.0f, 0.0f};  // two level figures read by the analysis collector
    float* differenceOutput = nullptr;
    float* spectrumBuffer = nullptr;  // stereo spectrum of the streaming frames (2N + 4 floats)
    float chainValue = 0.0f;          // the chain's float, copied per block
    float* overlapStore = nullptr;    // the last overlap pairs of the previous frame
    float* frameWork = nullptr;       // the windowed transform frame
    float* overlapTail = nullptr;     // the overlap-add tail of the frame output step

private:
    float* own_ = nullptr;  // owns the three buffers above
};
