/*
 * Lifts low frequencies with up to two cascaded first-order recursive stages, to make up for the
 * droop of RC high-passes. Update turns the atomic settings into coefficients and also decides
 * between a single-stage float path and the full double-precision cascade. ProcessSample then runs
 * the chosen path with one state set per channel. Update and ProcessSample share the plain
 * coefficient and state fields, so both belong on the processing thread.
 */
#include "engine/instance/tilt.h"

#include <cmath>

#include "platform/thread_failure.h"

namespace {
constexpr double kStateLimit = 4e27;
constexpr double kStateFloor = -3.9e27;
constexpr float kInputLimit = 4e9f;

// NaN and magnitudes from 4e27 up restart the state at zero; values between -4e27 and -3.9e27 are
// raised to -3.9e27.
double clean_state(double v) {
    if (std::isnan(v) || !(v > -kStateLimit && v < kStateLimit)) return 0.0;
    return v < kStateFloor ? kStateFloor : v;
}

float clean_state(float v) {
    if (std::isnan(v) || !(v > -4e27f && v < 4e27f)) return 0.0f;
    return v < -3.9e27f ? -3.9e27f : v;
}

bool bad_input(float x) { return std::isnan(x) || x < -kInputLimit || x > kInputLimit; }
}  // namespace

void Tilt::Reset() {
    Audio::Reset();
    rc = kOff;
    combinedRc = kOff;
    rc2 = kOff;
    fadeSpeed = 0.5f;
    fade = 0.5f;
    link = true;
    for (int c = 0; c < 2; ++c) {
        s1[c] = s1b[c] = s2[c] = s2b[c] = 0.0;
        fastState[c] = 0.0f;
    }
    a1 = 1.0;
    b1 = 0.0;
    // Everything else as well, so that a reset block is an identity even before Update.
    a2 = b2 = 0.0;
    fastPole = fastWeight = 0.0f;
    fastPath = true;
}

void Tilt::StageCoefficients(float t, double fs, float fade, double& a, double& b) {
    float k32 = std::fabs(t);
    // The constant is doubled because ProcessSample runs each stage twice at this fade speed.
    if (fade > 0.99f) k32 = 2.0f * std::fabs(t);
    const double k = k32;
    const double q = k / (1.0 / fs + k);
    b = 1.0 - q;
    // Uses b while it is still positive, which keeps the pole at or below 1; a negative t flips
    // the sign of b only afterwards. For t = 1 s, 48000 Hz and fade 0, b is 1/48001 and a is 1, so
    // a constant input of 1.0 climbs to about 2.0 within a second.
    a = 1.0 - static_cast<double>(fade) * b;
    if (t < 0.0f) b = q - 1.0;
}

namespace {
// The first stage's time constant from the two: at most 5 s; -100000 when equal or both off.
float combine(float first, float second) {
    const float g1 = std::fabs(first) < Tilt::kActiveLimit ? 1.0f / first : 0.0f;
    const float g2 = std::fabs(second) < Tilt::kActiveLimit ? 1.0f / second : 0.0f;
    float c;
    // Works on reciprocals: 1 s and 2 s give 1 / (1 - 0.5) = 2 s, and swapped they give -2 s. The
    // floor of 0.00001 avoids a division by zero when both are equal.
    if (g1 > g2) c = 1.0f / std::fmax(g1 - g2, 0.00001f);
    else c = -1.0f / std::fmax(g2 - g1, 0.00001f);
    return std::fmin(c, 5.0f);
}
}  // namespace

// Publishes the combined constant alone; the filter keeps its coefficients until Update runs.
void Tilt::UpdateCoefficients() {
    const float first = rc.load(std::memory_order_relaxed);
    const float second = link.load(std::memory_order_relaxed) ? first : rc2.load(std::memory_order_relaxed);
    combinedRc.store(combine(first, second), std::memory_order_relaxed);
}

void Tilt::Update() {
    // The stages feed their state back, so a NaN left in it would persist; it is removed before
    // the new coefficients apply.
    for (int c = 0; c < 2; ++c) {
        s1[c] = clean_state(s1[c]);
        s1b[c] = clean_state(s1b[c]);
        s2[c] = clean_state(s2[c]);
        s2b[c] = clean_state(s2b[c]);
        fastState[c] = clean_state(fastState[c]);
    }
    // One reading of the settings for the whole update.
    const float first = rc.load(std::memory_order_relaxed);
    const float second = link.load(std::memory_order_relaxed) ? first : rc2.load(std::memory_order_relaxed);
    // ProcessSample tests this copy and not the atomic, so its number of passes matches the
    // coefficients until the next Update.
    fade = fadeSpeed.load(std::memory_order_relaxed);
    const float combined = combine(first, second);
    combinedRc.store(combined, std::memory_order_relaxed);
    const double fs = sampleRate > 0.0f ? sampleRate : 48000.0;
    bool candidate;
    // With link on both constants are equal and combine gives -100000, so the first stage is off
    // here and the second does all the work.
    if (std::fabs(combined) > kActiveLimit) {
        a1 = b1 = 0.0;
        candidate = true;
    } else {
        StageCoefficients(combined, fs, fade, a1, b1);
        candidate = false;
    }
    if (std::fabs(second) > kActiveLimit) {
        a2 = b2 = 0.0;
        fastPole = fastWeight = 0.0f;
    } else {
        StageCoefficients(second, fs, fade, a2, b2);
        fastPole = static_cast<float>(a2);
        fastWeight = static_cast<float>(b2);
        // The fast path has one pass only, while this fade speed needs two.
        if (fade > 0.99f) candidate = false;
    }
    fastPath = candidate;
}

float Tilt::ProcessSample(int channel, float x) {
    // The block keeps state for two channels; further channels pass uncorrected.
    if (channel < 0 || channel > 1) return x;
    const int i = channel;
    // Non-finite or out-of-range input never reaches the state, on either path.
    if (bad_input(x)) {
        record_last_error(kNanMessage);
        return 0.0f;
    }
    if (fastPath) {
        // The output uses the state from before this sample; the next line then advances it.
        const float y = x + fastPole * fastState[i];
        fastState[i] = fastWeight * x + fastPole * fastState[i];
        return y;
    }
    double p = a1 * s1[i];
    s1[i] = b1 * x + p;
    float u = x + static_cast<float>(p);
    if (fade > 0.99f) {
        p = a1 * s1b[i];
        s1b[i] = b1 * u + p;
        const float v = u + static_cast<float>(p);
        p = a2 * s2[i];
        s2[i] = b2 * v + p;
        const float w = v + static_cast<float>(p);
        p = a2 * s2b[i];
        s2b[i] = b2 * w + p;
        return w + static_cast<float>(p);
    }
    p = a2 * s2[i];
    s2[i] = b2 * u + p;
    return u + static_cast<float>(p);
}
