#pragma once
// De-reverberation by subtraction in the bins of a decaying tail estimate: in every bin an envelope
// follows each new peak at the reverb level and otherwise decays by 6 dB per fade time; what of
// the bin lies above the envelope passes, the rest is taken away. Chain framings of order 10 and
// above are worked in 512-point sub-frames with a hop of 128 inside the chain block; shorter
// framings on the chain block's own bins.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/reverb/dereverb_settings.h"

struct ChainContext;
class Clip;

class DeReverb : public AlignedNew<DeReverb>, public Audio {
public:
    static constexpr int kMaxOrder = 12;
    static constexpr int kSubFrame = 512;
    static constexpr int kSubHop = 128;
    static constexpr int kSubState = 544;
    static constexpr int kBlockState = 2144;
    static constexpr int kRow = 4224;

    explicit DeReverb(DeReverbSettings* settings);
    // Base reset; both envelopes of both channels to zero; the sub-frame window is built again.
    void Reset() override;

    // One chain block in place on the planar channel buffers (channel c at 4,224 x c). bins:
    // work bin buffer handed to the clipper. direction: the chain's toggle byte (flipped).
    // clipper: the chain's clipper block, limiting the sub-frame result against the block-path
    // result (null: no limiting). Orders above 12, a missing settings record or a failed scratch
    // claim leave the channels unchanged.
    void Process(void* fftWork, ChainContext* framing, float* bins, float* channels, int channelCount,
                 uint8_t& direction, Clip* clipper);

    // The block path on one channel: forward FFT of order n, per bin 0 .. N/2 with magnitude m
    // envelope = max(envelope x c, m x level) and the bin multiplied by
    // (max(m - envelope, 0) + 1e-5) / (m + 1e-5), inverse FFT.
    // Bins of N >= 6 go four at a time (magnitude from a Newton-refined reciprocal square root,
    // the division from a Newton-refined reciprocal), the last one to three singly; shorter
    // transforms bin by bin with an exact root and division.
    void SpectralStep(int order, int N, float* samples, float* envelope, float level, float decay);
    // The bin rule of SpectralStep on count packed bins (re, im pairs) with their envelopes; wide:
    // four bins at a time, then singly.
    static void TailBins(float* bins, float* envelope, int count, float level, float decay, bool wide);

    float window[kSubFrame] = {};
    float subState[2][kSubState] = {};
    float blockState[2][kBlockState] = {};
    int32_t windowLength = -1;
    DeReverbSettings* settings = nullptr;
    int32_t subFrames = 0;  // sub-frames per channel in the last call (0: block path)
};
