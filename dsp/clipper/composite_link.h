#pragma once
// The stereo multiplex block as the clipper and the hard limiter see it. The engine's multiplex
// block implements it; the blocks here only combine frames through it and scale its extra signal.
#include <cstdint>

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

protected:
    ~CompositeLink() = default;
};
