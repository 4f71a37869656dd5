/*
 * Renders a looping list of timed test signals sample by sample, for rings that share the list but
 * advance separately. SetSteps stores the list and resets the rings. Generate then computes each
 * sample from the ring's phase and elapsed time, and calls NextStep once the time is up. Phase and
 * time live in the ring, so a step runs on unbroken across block boundaries.
 */
#include "dsp/selftest/self_test_generator.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

double wrap(double w) { return w - std::floor(w); }

}  // namespace

void SelfTestGenerator::SetSteps(const Step* steps, int count) {
    if (count < 0) count = 0;
    if (count > kMaxSteps) count = kMaxSteps;
    for (int i = 0; i < count; ++i) steps_[i] = steps[i];
    // Must precede the resets: ResetRing reads count_ to choose index 0 or -1.
    count_ = count;
    for (int k = 0; k < kRings; ++k) ResetRing(k);
}

void SelfTestGenerator::ResetRing(int k) {
    if (k < 0 || k >= kRings) return;
    Ring& g = rings_[k];
    g.index = count_ > 0 ? 0 : -1;
    g.number = 1;
    g.elapsed = 0.0;
    for (double& p : g.phase) p = 0.0;
}

void SelfTestGenerator::NextStep(int k) {
    Ring& g = rings_[k];
    g.elapsed = 0.0;
    for (double& p : g.phase) p = 0.0;
    ++g.number;
    if (++g.index >= count_) {
        if (k == 3) passes.fetch_add(1, std::memory_order_relaxed);
        g.index = count_ > 0 ? 0 : -1;
        g.number = 1;
    }
}

float SelfTestGenerator::SquareWithSineEdges(double w, float a) {
    // The edge is a quarter of a sine ten times faster: at w = 0.025 its argument reaches a
    // quarter turn, so it meets the flat top at a.
    if (w < 0.025) return a * float(std::sin(10.0 * kTwoPi * w));
    if (w > 0.475 && w < 0.525) return a * float(std::sin(10.0 * kTwoPi * (0.5 - w)));
    if (w > 0.975) return a * float(std::sin(10.0 * kTwoPi * (w - 1.0)));
    return w < 0.5 ? a : -a;
}

void SelfTestGenerator::Generate(int k, float* left, float* right, int n, int fftSize, float rate, bool calibrate) {
    if (k < 0 || k >= kRings || n <= 0) return;
    Ring& g = rings_[k];
    const double r = rate >= 1.0f ? rate : 1.0;
    for (int i = 0; i < n; ++i) {
        if (g.index < 0 || g.index >= count_) {
            left[i] = right[i] = 0.0f;
            continue;
        }
        const Step& st = steps_[g.index];
        int type = st.type;
        double T = st.seconds;
        if (calibrate) {
            // Every step a 1,875 Hz sine, timed as the list's type-10 step.
            for (int s = 0; s < count_; ++s)
                if (steps_[s].type == 10) {
                    T = steps_[s].seconds;
                    break;
                }
            type = -1;
        }
        const double t = g.elapsed;
        // Keeps the sweep formulas from dividing by zero; a step with T = 0 still ends after one
        // sample.
        const double Ts = T > 0.0 ? T : 1.0;
        double l = 0.0, rr = 0.0;
        if (type == -1) {
            l = rr = 4096.0 * std::sin(kTwoPi * g.phase[0]);
            g.phase[0] = wrap(g.phase[0] + 1875.0 / r);
        } else if (type >= 1 && type <= 12) {
            l = rr = 4096.0 * std::sin(kTwoPi * g.phase[0]);
            g.phase[0] = wrap(g.phase[0] + type * 1500.0 / r);
        } else if (type == 13) {
            static constexpr double kTones[5] = {1234.0, 2098.0, 3333.0, 4208.0, 5319.0};
            double s = 0.0;
            for (int o = 0; o < 5; ++o) {
                s += std::sin(kTwoPi * g.phase[o]);
                g.phase[o] = wrap(g.phase[o] + kTones[o] / r);
            }
            l = rr = 4096.0 * s;
        } else if (type >= 17 && type <= 22) {
            // Sweeps from about 2.7 Hz at t = 0 to about 60,000 Hz at t = Ts.
            const double f = std::exp(std::pow(0.9975 / Ts * t + 0.0025, 0.4) * 11.002099841204238);
            // Doubles with each type, from 4,096 for 17 to 32,768 for 20; 21 and 22 are capped
            // there.
            double a = 4096.0 * std::ldexp(1.0, type - 17);
            if (a > 32768.0) a = 32768.0;
            l = rr = a * std::sin(kTwoPi * g.phase[0]);
            if (type == 21) rr = 0.0;
            if (type == 22) l = 0.0;
            g.phase[0] = wrap(g.phase[0] + f / r);
        } else if (type == 23 || type == 24) {
            const double f = std::exp(std::sqrt(0.995 / Ts * t + 0.005) * 8.987196820661973);
            l = rr = SquareWithSineEdges(g.phase[0], type == 23 ? 4096.0f : 32768.0f);
            g.phase[0] = wrap(g.phase[0] + f / r);
        } else if (type == 25 || type == 26) {
            const double size = fftSize > 0 ? fftSize : 1;
            // Rounds to an even bin: size 4,096 at 48,000 Hz gives bin 426, about 4,992 Hz.
            const double bin = 2.0 * std::nearbyint(5000.0 * size / r * 0.5);
            l = rr = 32768.0 * std::sin(kTwoPi * g.phase[0]);
            g.phase[0] = wrap(g.phase[0] + bin / size);
        }
        left[i] = float(l);
        right[i] = float(rr);
        g.elapsed += 1.0 / r;
        if (g.elapsed > T) NextStep(k);
    }
}
