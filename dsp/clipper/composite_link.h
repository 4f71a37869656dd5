#pragma once
// The stereo multiplex block as the clipper and the hard limiter see it. The engine's multiplex
// block implements it; the blocks here only combine frames through it and scale its extra signal.
#include <cstdint>

// The model's own signal as the clipper's last step overlap-adds it: frames of `length` (T)
// samples overlapping by `overlap` (M), hop U = T - M; `window_a` weighs the completed part,
// `window_b` the provisional end of the frame (both T entries). `tail` keeps the previous frame
// between calls. A length of 0 (or a missing array) means the model has no such signal.
struct CompositeModelSignal {
    int32_t length = 0;
    int32_t overlap = 0;
    const float* window_a = nullptr;
    const float* window_b = nullptr;
    float* frame = nullptr;
    float* tail = nullptr;
    float* output = nullptr;
};

// One frame of the model's signal overlap-added into its output, the tail carried:
// output[i] = wa[i] frame[i] + wa[U + i] tail[U + i] and tail[U + i] = frame[U + i] for i < M,
// output[i] = frame[i] for M <= i < U, output[i] = wb[i] frame[i] for U <= i < T (this last rule
// holds where the ranges meet, M > U). Nothing without a signal or with an overlap outside 0 .. T.
void composite_model_overlap_add(const CompositeModelSignal& s);

class CompositeLink {
public:
    // The stereo multiplex of channels a and b over the kind's range (1: samples 0 .. 2n - 1,
    // 2: 2n .. 4n - 1, 3: 0 .. 4n - 1) at four times the chain rate, written into a; b is read.
    // extra: add the extra signal (the link then reports it used).
    virtual void CombineFrame(int kind, float* a, const float* b, int n, bool extra) = 0;
    // The frame post-step: the processed composite of the kind back into the two channel
    // buffers (and, with side set, the band-limited side signal); see the multiplex block.
    virtual void FramePost(int kind, float* buffer0, float* buffer1, int n, bool side, float level, bool direct) = 0;
    // The extra signal is enabled / was added by the last combination; clearing the mark.
    virtual bool ExtraEnabled() const = 0;
    virtual bool ExtraUsed() const = 0;
    virtual void ClearExtraUsed() = 0;
    // The extra signal at the four-times rate (4n samples of the current frame).
    virtual float* ExtraSignal() = 0;

    // What the clipper's half-frame join reads of the model (the defaults: none of it). The
    // whole-frame carrier and additive (pilot) values per four-times sample (4n each), the
    // model's record (4n, written by FramePost with its side flag), the wide-window flag and the
    // model's mode.
    virtual const float* FrameCarrier() const { return nullptr; }
    virtual const float* FramePilot() const { return nullptr; }
    virtual float* FrameRecord() { return nullptr; }
    virtual bool WideWindow() const { return false; }
    virtual int ModelMode() const { return 0; }

    // What the clipper's composite path hands to the model and reads of it (the defaults: a
    // model with none of it). The upper band edge of the model's own signal (Hz); the two RF
    // option bytes of the final transform; the quadrature switch; the model's own signal, and the
    // band limit of its frame at the cut-off (with a short taper below it).
    virtual void SetCutoffHz(float) {}
    virtual float CutoffHz() const { return 0.0f; }
    virtual bool OptionA() const { return false; }
    virtual bool OptionB() const { return false; }
    virtual bool QuadratureSwitch() const { return false; }
    virtual CompositeModelSignal ModelSignal() { return {}; }
    // The frame loop's iteration count of the current frame, which the model keeps.
    virtual void SetIterationCount(int) {}
    virtual void BandLimitFrame() {}

protected:
    ~CompositeLink() = default;
};
