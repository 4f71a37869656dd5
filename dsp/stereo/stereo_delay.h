#pragma once
// The stereo delay block: widens the image with a delayed, dynamically controlled difference
// signal. Each frame is split into sum and difference, both are filtered in the frequency
// domain, envelope followers over the unwindowed samples give a gain curve for the difference,
// and the processed difference, delayed by up to 16,384 - N samples, is added to the left channel
// and taken from the right.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "dsp/stereo/stereo_delay_settings.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

class StereoDelay : public AlignedNew<StereoDelay>, public Audio {
public:
    static constexpr int kFrameFloats = 4224;
    static constexpr int kDelayFloats = 16384;  // the ring; the delay is at most 16,384 - N
    static constexpr int kSideFloats = 4096;
    static constexpr int kSteps = 201;

    // settings: the stereo delay record (may be null: frames pass). Buffers cleared, cached
    // values -1, reset.
    explicit StereoDelay(void* settings);
    ~StereoDelay() override = default;
    // Base reset; the saved tails, the ring and its position cleared, the step tables due for a
    // rebuild, the follower and gain values to their start values.
    void Reset() override;
    // One two-channel frame in place (channel c at 4224 x c). Frames above order 12, a missing
    // window set or scratch pool leave the frame as it is.
    void Process(const ScratchRecord* work, const ChainContext* context, float* channels);

    void* settings;
    int32_t positions[2] = {};  // [0]: the ring's write position
    alignas(64) float frame[kFrameFloats];     // the delay path's saved difference tail
    alignas(64) float delayLine[kDelayFloats];  // the ring
    alignas(64) float sideA[kSideFloats];      // saved windowed sum tail
    alignas(64) float sideB[kSideFloats];      // saved windowed difference tail
    int32_t flag = 0;
    float cached[3];      // step-table bases of the last build; -1 = none
    // Follower states em, es, Em, Es, Lm, Ls, q, u, Pm, Ps, v, o, b, t, modulation, spare, spare:
    // 1.0 after reset, except q = 2.0 and u = 0.0.
    float followers[17];
    float gains[3];       // width gain, side ratio, output gain of the last frame; 1.0 after reset
    float steps[3][kSteps] = {};
    int32_t lastDelay = 0;      // d of the last frame (samples)
    int32_t lastLookAhead = 0;  // P of the last frame (samples)
    // The published width gain, side ratio and output gain: relaxed atomics, as the analysis
    // collector reads them on the feeding thread while the chain runs.
    std::atomic<float> figures[3] = {};
};
