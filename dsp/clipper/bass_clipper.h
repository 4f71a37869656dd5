#pragma once
// The bass clipper: splits each channel of a chain block spectrally into its bass (the input
// low-pass times the drive) and the rest, clips the bass sample by sample against a level that
// follows the chain's frame window, optionally lets small overshoots through and post-clips,
// turns valleys between clipped peaks into flat tops, low-passes the clipped bass again and adds
// it back to the rest. Optionally the harmonics the clipping made are reduced
// (bass_spectral_kernel) and the chain's clipper then limits the result against a reference.
#include <atomic>
#include <cstdint>

#include "dsp/bass/shared_filters.h"
#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;
class Clip;

// The block's settings record (section "Bass Clipper" of the engine's settings). Read live.
struct BassClipperSettings {
    uint8_t enabled = 0;
    uint8_t difference = 0;
    float threshold = 0.71f;  // factor of full scale, 0.125 .. 2
    float lowpassFreq = 70.0f;
    float lowpassSlope = 12.0f;  // dB per octave
    float outputLowpassFreq = 125.0f;
    float outputLowpassSlope = 12.0f;
    float unused = 1.0f;  // no parameter; not read
    int32_t mode = 1;     // 0 hard, 1 soft (cubic), 2 ultrasoft (sine), 3 asymptotic
    float drive = 1.0f;
    uint8_t reduceValleys = 1;
    float softness = 2.0f;  // s, 0 .. 2
    uint8_t postClip = 0;
    float postLevel = 1.42f;  // P
    int32_t location = 0;     // 0 before the clipper, 1 before the single-band compressor
    float deformFactor = 1.13f;
    float removeHarmonics = 0.0f;
    int32_t removeHarmonicsType = 1;
    // dB, indexed by harmonic number; only the odd entries 3 .. 19 are read.
    float harmonicLevels[20] = {0, 0, 0, -19, 0, -40, 0, -42, 0, -54, 0, -50, 0, -62, 0, -66, 0, -73, 0, -80};
    uint8_t bypassCleanup = 0;
    float harmonicsOffset = 0.0f;  // dB
    uint8_t postClipAfterHarmonics = 0;
};

class BassClipper : public AlignedNew<BassClipper>, public Audio {
public:
    static constexpr int kStride = 4224;  // floats per channel of the block and scratch buffers
    static constexpr int kMaxFrame = 4096;

    explicit BassClipper(void* settings);
    void Reset() override;
    // One chain block in place in buffers (channel c at 4,224 x c, the first N samples the
    // block's). Channels are walked in the order the direction byte gives, and it is flipped.
    // jobSlot and spectrum are handed to the clipper's simple path (clip, harmonics path only).
    // More than 2 channels, frames outside 16 .. 4,096, a missing settings record or scratch pool,
    // or a pool that cannot give every buffer: the block passes its audio through.
    void Process(ScratchRecord* scratch, void* jobSlot, ChainContext* context, float* spectrum, float* buffers,
                 int channels, uint8_t* direction, Clip* clip);
    // Valley reduction over one channel: b the bass, y the clipped bass (changed), z the
    // filtered clipped bass (replaced by the output low-pass of the new y), window A (null: 1).
    void BridgeAndFilter(const float* b, float* y, float* z, int n, const float* A, float x);

    // The clipping of bass b into y by mode (0 hard, 1 soft, 2 ultrasoft, 3 asymptotic with the
    // deform factor) against thr x A[j] (A null: 1); energyIn = 1 + sum b^2, energyOut = 1 + sum y^2.
    void ClipChannel(int mode, float thr, float deform, const float* A, const float* b, float* y, int n,
                     double& energyIn, double& energyOut) const;
    // Extra softness s > 0 over a clipped channel (rebuilds the shape table when s changes).
    void Soften(float s, const float* b, float* y, int n);

    // Meters, shared with the history reader without a lock. `meter` is the clipped bass's
    // level (level_out); the reader sets meters_restart after reading.
    std::atomic<float> level_in[2];
    std::atomic<float> meter[2];
    std::atomic<float> gain_ratio[2];
    std::atomic<uint8_t> meters_restart[2];

    float lowpass_weights[kStride];  // L x drive, bins 0 .. N/2
    float output_weights[kStride];   // O
    float rest_weights[kStride];     // 1 - L x O
    float shape_table[34];
    float cached_lowpass_freq, cached_output_lowpass_freq, cached_lowpass_slope, cached_output_lowpass_slope;
    int32_t cached_frame_size;
    float cached_sample_rate, cached_drive, cached_softness;
    SharedFilters shared_filters;
    BassClipperSettings* settings;

private:
    void BuildWeights(const BassClipperSettings& s, int n);
    // z = inverse of (forward of y into z, bins 0 .. last times O), in place in z.
    void OutputLowpass(const float* y, float* z, int last) const;
};
