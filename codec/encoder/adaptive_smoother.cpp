/*
 * Runs a recursive smoother, and its inverse, over a block in place. Both directions take the
 * coefficient from the two envelopes first and only then feed the unsmoothed sample through the
 * filters; Encode has that sample at hand, Decode must first solve for it. Filter memories,
 * envelopes and the last output carry over between blocks, so the two ends match only while they
 * start from equal state and handle the same samples in order.
 */
#include "codec/encoder/adaptive_smoother.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kBandGain = 0.034835352545500305;
constexpr double kBandA1 = 3.3547207868;
constexpr double kBandA2 = -4.2731170649;
constexpr double kBandA3 = 2.465807258;
constexpr double kBandA4 = -0.548193795;
constexpr double kHighGain = 0.6079896496231161;
constexpr double kHighFeedback = 0.2159792992;
constexpr float kDecay = 0.99f;
constexpr float kAttack = 0.00999999f;

float guard(float v) {
    if (std::isnan(v) || v <= -4e27f || v >= 4e27f) return 0.0f;
    return v < -3.9e27f ? -3.9e27f : v;
}

double guard(double v) {
    if (std::isnan(v) || v <= -4e27 || v >= 4e27) return 0.0;
    return v < -3.9e27 ? -3.9e27 : v;
}

void follow(float& envelope, float v) {
    const float e = std::fabs(v) * kAttack + envelope * kDecay;
    envelope = e < 1.0f ? e : 1.0f;
}

float coefficient(float highEnvelope, float bandEnvelope) {
    // The floor holds the reciprocal to about 1000 and keeps silence from dividing by zero: with
    // both envelopes 0 the ratio is 0 and the coefficient 1.
    return adaptive_smoother_gain(highEnvelope, 1.0f / (bandEnvelope > 0.001f ? bandEnvelope : 0.001f));
}

}  // namespace

float adaptive_smoother_gain(float a, float b) {
    const float r = a * b;
    // Negated so that a not-a-number ratio also gives 1. At r = 0.55, u and t are both 1, so the
    // curve joins without a step; r = 1.1 gives u = 2, t = 22/31 and about 0.916.
    if (!(r >= 0.55f)) return 1.0f;
    const float u = r * 1.8181818f;
    const float t = (2.0f * u + 18.0f) / (11.0f * u + 9.0f);
    return t * (2.0f - t);
}

void AdaptiveSmoother::Reset() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void AdaptiveSmoother::SanitizeState() {
    for (int i = 0; i < 5; ++i) {
        highIn[i] = guard(highIn[i]);
        highOut[i] = guard(highOut[i]);
        bandInShift[i] = guard(bandInShift[i]);
        bandOutShift[i] = guard(bandOutShift[i]);
    }
    // The ring form is the one the block routines run: a value that overflowed there would stay
    // in the band-pass for good, so it is held to the same rule.
    for (int i = 0; i < 4; ++i) {
        bandInRing[i] = guard(bandInRing[i]);
        bandOutRing[i] = guard(bandOutRing[i]);
    }
    ringPos &= 3;
}

float AdaptiveSmoother::HighPassStep(double x) {
    const double w = kHighGain * x;
    const double v = kHighFeedback * highOut[1] - highIn[1] + w;
    highIn[0] = highIn[1];
    highIn[1] = w;
    highOut[0] = highOut[1];
    highOut[1] = v;
    return float(v);
}

float AdaptiveSmoother::BandPassStep(double x) {
    // With ringPos 2, the samples four, three, two and one back sit in slots 2, 3, 0 and 1. The
    // new sample then overwrites slot 2 and ringPos moves to 3.
    const int32_t p4 = ringPos, p3 = (ringPos + 1) & 3, p2 = (ringPos + 2) & 3, p1 = (ringPos + 3) & 3;
    const double gx = kBandGain * x;
    const double y = gx - 2.0 * bandInRing[p2] + bandInRing[p4] + kBandA1 * bandOutRing[p1] + kBandA2 * bandOutRing[p2] +
                     kBandA3 * bandOutRing[p3] + kBandA4 * bandOutRing[p4];
    bandInRing[p4] = gx;
    bandOutRing[p4] = y;
    ringPos = p3;
    return float(y);
}

float AdaptiveSmoother::BandPassStepShifted(double x) {
    // Entry 4 is the latest sample, entry 1 four samples back; the shift drops entry 0.
    const double gx = kBandGain * x;
    const double y = gx - 2.0 * bandInShift[3] + bandInShift[1] + kBandA1 * bandOutShift[4] + kBandA2 * bandOutShift[3] +
                     kBandA3 * bandOutShift[2] + kBandA4 * bandOutShift[1];
    for (int i = 0; i < 4; ++i) {
        bandInShift[i] = bandInShift[i + 1];
        bandOutShift[i] = bandOutShift[i + 1];
    }
    bandInShift[4] = gx;
    bandOutShift[4] = y;
    return float(y);
}

namespace {

// The guards at the start of a block.
void begin_block(AdaptiveSmoother& s) {
    s.highEnvelope = guard(s.highEnvelope);
    s.bandEnvelope = guard(s.bandEnvelope);
    s.lastOutput = guard(s.lastOutput);
    s.SanitizeState();
}

// Both filters and both envelopes over one unsmoothed sample.
void follow_sample(AdaptiveSmoother& s, float x) {
    follow(s.highEnvelope, s.HighPassStep(x));
    s.bandOutput = s.BandPassStep(x);
    follow(s.bandEnvelope, s.bandOutput);
}

}  // namespace

void AdaptiveSmoother::Encode(float* samples, uint64_t count) {
    begin_block(*this);
    for (uint64_t i = 0; i < count; ++i) {
        const float x = samples[i];
        const float c = coefficient(highEnvelope, bandEnvelope);
        follow_sample(*this, x);
        const float out = c * (x - lastOutput) + lastOutput;
        lastOutput = out;
        samples[i] = out;
    }
}

void AdaptiveSmoother::Decode(float* samples, uint64_t count) {
    begin_block(*this);
    for (uint64_t i = 0; i < count; ++i) {
        const float y = samples[i];
        const float c = coefficient(highEnvelope, bandEnvelope);
        // Solves Encode's formula for x: with lastOutput 0.2 and c 0.5, 1.0 was smoothed to 0.6,
        // and 0.4 / 0.5 + 0.2 gives 1.0 back.
        const float x = (y - lastOutput) / c + lastOutput;
        lastOutput = y;
        samples[i] = x;
        follow_sample(*this, x);
    }
}
