#pragma once
// The invertible smoother that the encoders run over channels 0 and 1 of every block before
// prediction. A one-pole smoother pulls each sample toward the previous output with a coefficient
// c that follows the ratio of two envelopes: that of a first-order high-pass (-3.01 dB at 35 kHz
// at 192 kHz) and that of a fourth-order band-pass (-2.93 dB at 2 and 15 kHz). Weak high-pass
// content against the band gives c = 1 (the signal passes unchanged); strong content pulls c
// toward 40/121. Both envelopes follow the unsmoothed signal up to the previous sample only, so
// Decode, running on the received samples, recomputes every coefficient and restores the input.
//
// One smoother belongs to one thread (channel 0 the encoder's, channel 1 its worker's); nothing is
// locked and nothing allocates.
#include <cstdint>

struct AdaptiveSmoother {
    float bandOutput;    // last band-pass output (read by nothing)
    float lastOutput;    // the previous smoothed sample
    float highEnvelope;  // 0..1
    float bandEnvelope;  // 0..1
    double bandInShift[5];  // band-pass in shift-register form, oldest first
    double bandOutShift[5];
    double highIn[5];  // scaled high-pass inputs: [0] the previous, [1] the latest
    double highOut[5];
    double bandInRing[4];  // band-pass in ring form: the last four scaled inputs and outputs
    double bandOutRing[4];
    int32_t ringPos;  // the slot of the sample four back, which takes the next one

    // Every field 0.
    void Reset();
    // Smooths count samples in place.
    void Encode(float* samples, uint64_t count);
    // The exact inverse of Encode from the same state, in place.
    void Decode(float* samples, uint64_t count);
    // The overflow guard over the double fields: not-a-number and values at or beyond +-4e27
    // become 0, values between -4e27 and -3.9e27 become -3.9e27.
    void SanitizeState();

    // One step of each filter, as the block routines take it; the new output.
    float HighPassStep(double x);
    float BandPassStep(double x);
    // The same band-pass on the shift-register fields.
    float BandPassStepShifted(double x);
};

// The smoothing coefficient for the envelope ratio a * b: 1 below 0.55, then falling toward 40/121.
float adaptive_smoother_gain(float a, float b);
