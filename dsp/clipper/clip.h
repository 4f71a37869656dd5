#pragma once
// Clippers and limiters. Construction and records are in place; of the processing only the simple
// clip path is built (the other frames pass unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/final_clipper.h"
#include "dsp/clipper/hard_limit.h"
#include "dsp/clipper/stereo_clipper.h"

struct ChainContext;

class Clean1Ch;
class Clip1Ch;
template <bool A, bool B>
class Emphasis;

class Clip : public AlignedNew<Clip>, public Audio {
public:
    // jobBase: the chain job code of the engine jobs (-1: none). stereoEngine: the block owns a
    // two-channel engine (Clip2Ch, job code jobBase + 1). cleanChannel: the block owns a light
    // channel engine (Clean1Ch) and is processed by ProcessSimple; otherwise it owns two full
    // channel engines (Clip1Ch). It also owns two pre-emphasis blocks. A part whose allocation
    // failed stays null (the message is printed) and is never run.
    Clip(void* settings, int jobBase, int stereoEngine, int cleanChannel);
    ~Clip() override;
    // Base reset, chain_flag = 1 and the flags and gains marked R below; the engines are reset
    // through their own Reset.
    void Reset() override;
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
    // The call's inputs and the block's state between calls (R: set again by Reset). The chain
    // writes chain_flag, q0, q1, q13 to q20 (some call sites q12) and q24 before every call.
    uint8_t q0;           // R 0
    float q1;             // R 0.0
    int32_t q2;           // R 0
    float q3, q4;         // R 1.0, 1.0
    uint32_t q5, q6, q7;  // R 0, 0, 0
    float q8, q9;         // R 2.0, 2.0
    float q10, q11;       // R 1.0, 1.0
    uint8_t q12, q13;     // R 1, 0
    float q14;            // R 1.0
    uint8_t q15, q16, q17;  // R 0, 0, 0
    float q18, q19;       // R 1.0, 1.0
    uint8_t q20;          // R 0
    int32_t q21;          // R 0
    void* attached = nullptr;  // the attached processor
    uint16_t q22 = 0;
    int32_t q23 = 0;
    int32_t q24 = 0;  // R 0: an integer mode of the chain
    Clip1Ch* channel_engines[2] = {nullptr, nullptr};
    Clip2Ch* stereo_engine = nullptr;
    float q27, q28;    // R 1.0, 1.0
    int32_t q25 = -1, q26 = -1;
    uint8_t q29, q30;  // R 1, 1
    float q31 = -1.0f;
    int32_t q32 = -1, q33 = -1, q34 = -1;
    // The two pre-emphasis blocks. Their settings records are the chain's emphasis record type,
    // which lives with the chain; until it moves down, the blocks run without a curve record.
    void* emphasis_settings[2] = {nullptr, nullptr};
    Emphasis<false, false>* emphasis[2] = {nullptr, nullptr};
    void* settings;
    int jobBase;  // the job code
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
