#pragma once
// Shared fixtures of the Agc tests: a chain context with its window set, signals on the Agc's
// level scale, and a stream of blocks through agc_process.
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/agc/agc.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "support/frame_context.h"

namespace agc_test {

constexpr float kLevelScale = 3.2998314f;
constexpr double kTwoPi = 6.283185307179586;

inline double db(double ratio) { return 20.0 * std::log10(ratio); }
inline float from_db(double d) { return float(std::pow(10.0, d / 20.0)); }

// Owns an Agc (64-byte aligned, as the owners allocate it).
struct AgcPtr {
    std::unique_ptr<Agc> p{new Agc()};
    Agc* operator->() { return p.get(); }
    Agc& operator*() { return *p; }
    Agc* get() { return p.get(); }
};

// A chain context of `frames` frames and `overlap` shared frames with its window set.
struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(8192);
    ChainContext context;
    explicit Rig(int frames = 4096, int overlap = 0, float rate = 48000.0f) { Geometry(frames, overlap, rate); }
    ~Rig() { free_chain_windows(windows); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    void Geometry(int frames, int overlap, float rate) {
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        testsupport::set_frame_geometry(context, frames, overlap, rate);
    }
    int Hop() const { return context.hop; }
};

// Interleaved stereo sine of the given peak amplitude (both channels), `frames` frames from
// sample `start` of an endless stream.
inline void sine(std::vector<float>& out, int frames, double amplitude, double freq, double rate, long start = 0) {
    out.resize(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(kTwoPi * freq * double(start + i) / rate));
        out[2 * i] = out[2 * i + 1] = v;
    }
}

// Peak amplitude of a sine whose level on the Agc's scale (3.2998314 x RMS) is `level`.
inline double sine_amplitude_for_level(double level) { return level / kLevelScale * std::sqrt(2.0); }

// Level of interleaved channel c on the Agc's scale.
inline double level_of(const std::vector<float>& x, int c, size_t from = 0) {
    double s = 0.0;
    size_t n = 0;
    for (size_t i = 2 * from + c; i < x.size(); i += 2, ++n) s += double(x[i]) * x[i];
    return n ? std::sqrt(s / double(n)) * kLevelScale : 0.0;
}

}  // namespace agc_test
