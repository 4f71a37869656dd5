#pragma once
// Clippers and limiters. Construction and records are in place; of the processing only the simple
// clip path is built (the other frames pass unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/final_clipper.h"

struct ChainContext;

class Clean1Ch;

class Clip : public AlignedNew<Clip>, public Audio {
public:
    // cleanChannel: the block owns a light channel engine (Clean1Ch) and is processed by
    // ProcessSimple; the full channel engines of the other clippers are not built yet.
    Clip(void* settings, int jobBase, int stereoEngine, int cleanChannel);
    ~Clip() override;
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // Order, size, masks and half size of the block and of its channel engine.
    void SetFftOrder(int order);
    // Limits each channel of buffers (in place, channel c at 4,224 x c) against the reference
    // channels (same layout, left unchanged) in the frequency domain. Frames above 512 samples
    // are cut into 256-sample slices with hop 128 (square-root Hann windows at the joins) and
    // every slice bin is limited to a times the reference slice's magnitude; without singlePass
    // the whole frame is then limited to b times the reference frame and the slices again to c
    // times. Frames of 512 samples or less are limited as a whole to a times the reference when
    // shortFrame is set (left unchanged otherwise). Samples that end outside (-4e8, 4e8) or not
    // finite become 0. slice: scratch of at least 258 floats. Blocks without a Clean1Ch, orders
    // outside 1 .. 12 or a missing transform leave the buffers unchanged.
    void ProcessSimple(void* arena, void* fftWork, void* data, ChainContext* context, float* slice, float* buffers,
                       float a, float b, float c, const float* reference, int singlePass, int channels,
                       int shortFrame);
    void* settings;
    int jobBase;
    int optionA;
    int optionB;
    Clean1Ch* clean_channel = nullptr;
    void* data = nullptr;  // the caller's data pointer, stored on every call
    // The slice length and hop the cleaner's window was built for (-1: not built).
    int32_t window_slice = -1;
    int32_t window_hop = -1;

private:
    void SlicePass(float* slice, const float* source, float* destination, float amount);
};

class Clip2Ch : public AlignedNew<Clip2Ch>, public Audio {
public:
    Clip2Ch(void* settings, int number) : settings(settings), number(number) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int number;
};

class HardLimit : public AlignedNew<HardLimit>, public Audio {
public:
    HardLimit(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};
