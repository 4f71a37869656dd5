#pragma once
// The stereo delay block, driven by the stereo delay record of the audio settings object. This
// file gives its object, construction and reset; its processing step is not built yet (frames
// pass unchanged).
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

class StereoDelay : public AlignedNew<StereoDelay>, public Audio {
public:
    static constexpr int kFrameFloats = 4224;
    static constexpr int kDelayFloats = 16384;  // delays are at most 16383 samples
    static constexpr int kSideFloats = 4096;

    // settings: the stereo delay record (may be null). Buffers cleared, cached values -1, reset.
    explicit StereoDelay(void* settings);
    ~StereoDelay() override = default;
    // Base reset; the follower and gain values to their start values.
    void Reset() override;
    // One two-channel frame in place (channel c at 4224 x c). Not built yet: nothing.
    void Process(const ScratchRecord*, const ChainContext*, float*) {}

    void* settings;
    int32_t positions[2] = {};
    alignas(64) float frame[kFrameFloats];
    alignas(64) float delayLine[kDelayFloats];
    alignas(64) float sideA[kSideFloats];
    alignas(64) float sideB[kSideFloats];
    int32_t flag = 0;
    float cached[3];      // settings values of the last call; -1 = none
    float followers[17];  // 1.0 after reset, except [6] = 2.0 and [7] = 0.0
    float gains[3];       // 1.0 after reset
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> figures[3] = {};
};
