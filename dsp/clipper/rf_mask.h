#pragma once
// The FM RF analyser's emission-mask tables as the stereo clipper's RF-mask limiter reads them.
// The engine's RF analyser implements it; its tables live in its own fixed arrays.
#include <cstdint>

struct Clip2ChRfStore;  // dsp/clipper/rf_analysis.h

class Clip2ChMask {
public:
    // Sets the composite rate (Hz), the frame order and the two mask levels (dB: the outer
    // segment's attenuation and the reference level), and rebuilds the analysis window, the
    // offset-to-bin tables, the mask weights and the ranges when one of them changed.
    virtual void PrepareMask(float rate, int order, float outer, float reference) = 0;
    // One period of sin(2 pi k / 4096), 4,096 entries.
    virtual const float* SineTable() const = 0;
    // The 256-point Gaussian analysis window.
    virtual const float* MaskWindow() const = 0;
    // Per bin of the 256-point transform (128): 1 / (allowed amplitude)^2, so a power times the
    // weight above 1 exceeds the mask.
    virtual const float* MaskWeights() const = 0;
    // The two checked bin ranges [a1, b1) and [a2, b2), within 0 .. 128.
    virtual const int32_t* MaskRanges() const = 0;
    // The analysis store of the clipper's RF mask transform (FM signal buffers, windows, mask
    // weights and ranges per window length, FFT work buffers); null: the analyser has none.
    virtual Clip2ChRfStore* AnalysisStore() { return nullptr; }
    // Sets the analyser's sample rate (Hz, the four-times composite rate) and frame order.
    virtual void SetAnalysisFrame(float, int) {}

protected:
    ~Clip2ChMask() = default;
};
