#pragma once
// Stereo blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <cstdint>

#include "engine/aligned.h"
#include "engine/audio.h"

struct ChainContext;

class Stereo : public AlignedNew<Stereo>, public Audio {
public:
    Stereo(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class StereoBoostWrapper : public AlignedNew<StereoBoostWrapper>, public Audio {
public:
    StereoBoostWrapper(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class StereoDelay : public AlignedNew<StereoDelay>, public Audio {
public:
    StereoDelay(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

template <bool Output>
class ChannelDelay : public AlignedNew<ChannelDelay<Output>>, public Audio {
public:
    ChannelDelay(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
