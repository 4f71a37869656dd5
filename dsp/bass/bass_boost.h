#pragma once
// The "Veze Vode" bass boost: the bass of the interleaved stereo frame is isolated by an FFT
// low-pass, driven into a sine-shaped soft saturation against the clip level, its harmonics are
// limited by a second low-pass, and the saturated bass replaces the input's bass in the
// proportion P = strength x quick amount. Peak meters of the bass before and after the effect
// are kept for the engine's meter step.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dsp/bass/bass_settings.h"
#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;
class OutputFilter;

class BassBoost : public AlignedNew<BassBoost>, public Audio {
public:
    // A null record gives the block a record of its own with the defaults. Both filters are
    // allocated here (a failed one leaves the block passing its frames through).
    explicit BassBoost(BassBoostSettings* settings);
    // Untyped form kept for the chain constructors that do not bind a record yet.
    explicit BassBoost(void* settings) : BassBoost(static_cast<BassBoostSettings*>(settings)) {}
    explicit BassBoost(std::nullptr_t) : BassBoost(static_cast<BassBoostSettings*>(nullptr)) {}
    ~BassBoost() override;

    // Meters cleared, the clip level back to full scale, a new hold period started.
    void Reset() override;
    // The chain's Hear flag, handed over once per chain run.
    void SetMode(uint8_t m) { mode.store(m, std::memory_order_relaxed); }
    // fft_order = n; both filters run at order n + 1 below order 10 (the frame is extended to
    // twice its length there), else at n.
    void SetOrder(int n);

    // One frame of F = context->frameSize interleaved stereo pairs in x, in place; F must be
    // 2^context->fftOrder. Below order 10 the frame is extended in x to 2F pairs, so x must hold
    // 4F floats there. A frame the scratch buffer cannot hold, a missing filter, transform or
    // pool, or a pool without a free buffer, leaves x as it is.
    void Process(const ScratchRecord* scratch, const ChainContext* context, float* x);

    // Level l of the saturation, in sample units; the chain runs set it before every call
    // (reference x clip_factor).
    float clip_level = 32768.0f;

    // Meters, read by the engine's meter step on another thread. meters[c][0] and meters[c][1]
    // are the input and output bass peak estimates since the last hold start (relative to the
    // clip level); bass_in_peak and bass_out_peak the highest since the reset.
    std::atomic<float> meters[2][2] = {};
    std::atomic<float> bass_in_peak[2] = {};
    std::atomic<float> bass_out_peak[2] = {};
    std::atomic<uint8_t> meters_fresh[2] = {};  // set after every call
    // The meter step sets it after reading; the next call then starts a new hold period.
    std::atomic<uint8_t> hold_start{1};
    // The chain's Hear flag (chain mode): with the record's difference flag, the harmonics alone.
    std::atomic<uint8_t> mode{0};

    std::unique_ptr<OutputFilter> input_filter;      // isolates the bass
    std::unique_ptr<OutputFilter> harmonics_filter;  // limits the harmonics
    BassBoostSettings* settings;

private:
    void UpdateMeters(double X, double Y, double W, double V, int F, float P);
    BassBoostSettings own_settings_;
};
