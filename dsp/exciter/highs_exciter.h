#pragma once
// The highs exciter: per frame and channel the signal is high-passed, optionally oversampled by
// 2 or 4, passed through a shaper that keeps only the part of its movement that a slowly adapting
// follower cannot track, high-passed again with a ramp between the start and the end frequency,
// and added to the channel with the effect strength (subtracted with invert). Nothing carries
// over from frame to frame.
#include <cstddef>
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

struct HighsExciterSettings {
    uint8_t on = 0;
    uint8_t difference = 0;      // difference listening (read by the chain runs)
    int32_t place = 0;           // 0 before, 1 between, 2 after the multiband compressors
    float start_freq = 3500.0f;  // Hz: no effect below
    float end_freq = 8000.0f;    // Hz: full effect above
    uint8_t invert = 0;          // subtract the excitation (reduces existing highs)
    uint8_t swap_channels = 0;   // each channel gets the other's excitation
    float effect_strength = 1.0f;            // linear, 0.25 .. 8
    float percentage_of_peak = 0.25f;        // roughness w
    float percentage_of_adjustment = 0.01f;  // tightness: the peak falls by 1 - this per sample
    uint8_t use_climbing_offset = 0;
    int32_t oversample = 2;      // 0 none, 1 2x, 2 4x
};

class HighsExciter : public AlignedNew<HighsExciter>, public Audio {
public:
    static constexpr int kChannelFloats = 4224;
    static constexpr int kMaxOrder = 12;                       // 4,096 samples per channel
    static constexpr int kWorkFloats = 16896;                  // 4 x 4,096 points + 2, rounded up
    // A null record gives the block a record of its own with the defaults.
    explicit HighsExciter(HighsExciterSettings* settings);
    explicit HighsExciter(void* settings) : HighsExciter(static_cast<HighsExciterSettings*>(settings)) {}
    explicit HighsExciter(std::nullptr_t) : HighsExciter(static_cast<HighsExciterSettings*>(nullptr)) {}
    ~HighsExciter() override = default;
    void Reset() override;

    // Adds the excitation to the first N = 2^order samples of `count` planar channels (channel c
    // at kChannelFloats x c) in place; the order follows the context. Channels run ascending
    // when *toggle is 0, descending otherwise; *toggle is flipped (twice with swap). At most two
    // channels (the excitation slots of one scratch buffer): more are refused and left as they
    // are, as are frames above order 12 and calls whose scratch claim fails. Swap with one
    // channel is ignored (the channel gets its own excitation).
    void Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                 uint8_t* toggle);

    HighsExciterSettings* settings;
    alignas(64) float transform_work[kWorkFloats];

private:
    HighsExciterSettings own_settings_;
};
