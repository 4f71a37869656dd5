#pragma once
// Shared fixture of the AGC block tests (multiband AGC, bass AGC, de-esser): a chain context of
// one block size and rate with its window set and scratch pool, a worker's scratch record
// (arena and FFT work buffer), a spectrum buffer, and signals in sample units.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "agc_rig.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft_table.h"

namespace agc_test {

struct BlockRig {
    int frames;
    float rate;
    Rig rig;
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> work = std::vector<float>(1 << 18, 0.0f);
    std::vector<float> spectrum = std::vector<float>(kScratchBufferFloats, 0.0f);
    ScratchRecord record;
    BlockRig(int n, float r, int overlap = 0) : frames(n), rate(r), rig(n, overlap, r) {
        init_fft_specs();
        record.arena = arena.data();
        record.fft_work = work.data();
    }
    ~BlockRig() { release_fft_specs(); }
    ChainContext* Context() { return &rig.context; }
    ScratchPool* Pool() { return rig.pool.get(); }
    // A buffer of the pool's size, as the chain's block buffers are.
    static std::vector<float> Buffer() { return std::vector<float>(kScratchBufferFloats, 0.0f); }
};

// Interleaved white noise of the given RMS, independent channels.
inline void noise(std::vector<float>& out, int frames, double rms, std::mt19937& rng) {
    std::normal_distribution<float> d(0.0f, float(rms));
    if (out.size() < 2 * size_t(frames)) out.resize(2 * size_t(frames));
    for (int i = 0; i < 2 * frames; ++i) out[i] = d(rng);
}

// Adds a sine of the given peak amplitude to both channels.
inline void add_sine(std::vector<float>& out, int frames, double amplitude, double freq, double rate, long start) {
    if (out.size() < 2 * size_t(frames)) out.resize(2 * size_t(frames), 0.0f);
    for (int i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(kTwoPi * freq * double(start + i) / rate));
        out[2 * i] += v;
        out[2 * i + 1] += v;
    }
}

// Largest |a - b| over the first 2 x frames floats, relative to the RMS of b.
inline double relative_error(const float* a, const float* b, int frames) {
    double worst = 0.0, energy = 0.0;
    for (int i = 0; i < 2 * frames; ++i) {
        worst = std::max(worst, double(std::fabs(a[i] - b[i])));
        energy += double(b[i]) * b[i];
    }
    const double rms = std::sqrt(energy / (2.0 * frames));
    return rms > 0.0 ? worst / rms : worst;
}

// RMS amplitude of a frequency in interleaved channel c, by correlation with sine and cosine.
inline double tone_amplitude(const float* x, int frames, int c, double freq, double rate, long start) {
    double s = 0.0, k = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double ph = kTwoPi * freq * double(start + i) / rate;
        s += x[2 * i + c] * std::sin(ph);
        k += x[2 * i + c] * std::cos(ph);
    }
    return 2.0 * std::sqrt(s * s + k * k) / frames;
}

}  // namespace agc_test
