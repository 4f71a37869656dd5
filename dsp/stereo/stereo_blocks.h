#pragma once
// Stereo blocks. The stereo image block has its construction and records; its processing is not
// built yet (frames pass unchanged). The stereo boost, the stereo delay and the channel delays
// have files of their own.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/stereo/stereo_boost2.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "dsp/stereo/stereo_delay.h"

struct ChainContext;

class Stereo : public AlignedNew<Stereo>, public Audio {
public:
    // Builds its StereoBoost2 (a failed allocation prints the allocation message and ends the
    // process).
    explicit Stereo(void* settings);
    // Deletes its StereoBoost2.
    ~Stereo() override;
    // Base reset and the meters; the StereoBoost2 keeps its state.
    void Reset() override;
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    StereoBoost2* bandProcessor = nullptr;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> phaseBefore = 0.0f, phaseAfter = 0.0f;
    std::atomic<float> widthBefore = 0.0f, widthAfter = 0.0f;
};
