#pragma once
// A clipper block with two channel engines behind the chain's framing (tests/support/
// framing_harness.h), and the program signals its tests feed it; shared by the clipper block's
// tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_settings.h"
#include "support/framing_harness.h"

namespace cliptest {

using framing::kStride;
using framing::Signal;

constexpr double kPi = 3.14159265358979323846;

inline int free_count(const ScratchPool& pool) {
    int n = 0;
    for (int i = 0; i < kScratchBufferCount; ++i) n += pool.in_use[i] == 0;
    return n;
}

// The call places: A neutral, B plain, C composite may be set (here: not), D limiter allowed.
// A and D run in place (input, side input and output the same buffer); A is the completion pass
// after the final clipper, which the chain calls with clip mode 0 (no oversampled final clip).
enum Place { kA, kB, kC, kD };

struct Rig {
    framing::Harness h;
    ClipSettings settings;
    std::unique_ptr<Clip> clip;
    std::vector<float> bins = std::vector<float>(2 * kStride + 64, 0.0f);
    uint8_t column_flag = 1;  // the chain's oversampled final clip at B to D: holds the true peak too
    Rig(int order, float rate, int job = 42) : h(order, (1 << order) / 2, rate) {
        clip.reset(new Clip(&settings, job, 0, 0));
    }
    void Call(float* frame, float* out, int channels, Place place, const ClipJobSlot* slot = nullptr,
              bool composite = false) {
        if (place == kA || place == kD) {
            const bool a = place == kA;
            clip->Process(nullptr, slot, &h.context, bins.data(), frame, frame, frame, a ? 0 : column_flag, channels,
                          false, nullptr, a, !a, 0);
            std::copy(frame, frame + 2 * kStride, out);
            return;
        }
        clip->Process(nullptr, slot, &h.context, bins.data(), frame, frame, out, column_flag, channels, composite,
                      nullptr, false, false, 0);
    }
    // The signal through the framing; the pool holds as many free buffers after each call as
    // before it.
    std::vector<Signal> Run(const std::vector<Signal>& in, Place place, const ClipJobSlot* slot = nullptr) {
        const int channels = int(in.size());
        return h.Run(in, [&](float* frame, float* out) {
            const int before = free_count(*h.pool);
            Call(frame, out, channels, place, slot);
            EXPECT_EQ(free_count(*h.pool), before);
        });
    }
};

// Program signals (16-bit scale).

inline Signal sine(double f, double db, double rate, size_t len) {
    Signal s(len);
    const double a = 32768.0 * std::pow(10.0, db / 20.0);
    for (size_t i = 0; i < len; ++i) s[i] = float(a * std::sin(2.0 * kPi * f * double(i) / rate));
    return s;
}

// Pink noise (Voss-McCartney, 12 rows) at the given peak-ish level.
inline Signal pink(double db, size_t len) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    float rows[12] = {};
    Signal s(len);
    const float a = float(32768.0 * std::pow(10.0, db / 20.0)) / 4.0f;
    for (size_t i = 0; i < len; ++i) {
        for (int r = 0; r < 12; ++r)
            if ((i & ((size_t(1) << r) - 1)) == 0) rows[r] = d(gen);
        float v = 0.0f;
        for (float x : rows) v += x;
        s[i] = a * v;
    }
    return s;
}

// 5 ms bursts of a 2 kHz tone every 50 ms.
inline Signal bursts(double db, double rate, size_t len) {
    Signal s = sine(2000.0, db, rate, len);
    const size_t period = size_t(0.05 * rate), on = size_t(0.005 * rate);
    for (size_t i = 0; i < len; ++i)
        if (i % period >= on) s[i] = 0.0f;
    return s;
}

// A stereo program: a hot 1 kHz tone left, pink noise right.
inline std::vector<Signal> stereo_program(size_t len) { return {sine(1000, 12, 48000.0, len), pink(10, len)}; }

}  // namespace cliptest
