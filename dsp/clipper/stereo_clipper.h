#pragma once
// The two-channel spectral clipper engine object: the complete state of the stereo clipper (a
// parameter block, spectrum buffers, two long rings, a table of limit pairs, a unity-initialised
// table, the task hand-off area of a job thread, an RF analyser and two FFT work buffers). Its
// per-frame processing is not built yet; this is the object, its construction, reset and
// destruction. Everything is allocated at construction; nothing is allocated per frame.
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
class Clip1Ch;

// The engine's parameter block, in order (R: set again by Reset). Inside a Clip the owner writes
// most entries before every frame; the stand-alone engine keeps these values.
struct Clip2ChParameters {
    uint8_t p0;   // R 1
    float p1;     // R 1.0
    ChainContext* p2;  // the frame's chain context (construction: null)
    uint8_t p3;   // R 0
    float p4;     // R 0.1
    uint8_t p5, p6;  // R 1, 0
    float p7, p8;    // R 0.0, 59.0 Hz
    float p9;        // R 0.1
    int32_t p10;     // R 1
    uint8_t stage1_shape;  // not set by construction or reset
    uint8_t p11;     // R 0
    float p12, p13;  // R 100.0, 300.0 Hz
    float p14;       // R 0.89
    int32_t p15;     // R 1
    float p16, p17;  // R 150.0, 250.0 Hz
    float mids_width;  // not set by construction or reset
    int32_t p18;     // R 2
    uint8_t p19;     // R 0
    float p20;       // R 2.0
    uint8_t p21;     // R 0
    uint8_t p22, p23, p24;  // R 0, 1, 1
    int32_t p25;     // R 4
    int32_t p26, p27;  // R 3, 3
    uint8_t p28[2];  // construction 0, 0
    uint8_t p29;     // R 0
    int32_t p30;     // R 3
    int32_t p31, p32;  // R 2, 2
    float p33, p34;  // R 80.0, 4.0
    uint8_t p35;     // R 0
    float p36, p37;  // R 1.0, 0.0
    int32_t p38;     // R 0
    uint64_t p39, p40;  // construction 0, 0
    uint8_t p41;     // R 1
    int32_t p42;     // R 4
    int32_t p43;     // R 0
    uint8_t p44;     // R 0
};

// A work context of the RF analyser: no arena, an FFT work buffer.
struct Clip2ChRfContext {
    void* arena = nullptr;
    void* fft_work = nullptr;
};

// The task hand-off record of the job thread; the engine overwrites the 0xdead words.
struct Clip2ChTaskRecord {
    uint32_t head[4];
    int32_t code;
    uint32_t tail[4];
    int32_t arguments[2];
};

class Clip2Ch : public AlignedNew<Clip2Ch>, public Audio {
public:
    static constexpr int kWorkFloats = 16928;
    static constexpr int kSpectrumFloats = 16416;
    static constexpr int kLongFloats = 65568;
    static constexpr int kShortFloats = 8704;
    static constexpr int kLimitPairs = 1536;
    static constexpr int kRingFloats = 66048;
    static constexpr int kUnityRecords = 16392;
    static constexpr float kRingSentinel = 13398.0f;
    static constexpr int32_t kUnset = 57005;  // 0xdead

    // settings: the clipper settings record; jobCode: the code under which the chain's job
    // thread runs this engine's tasks (41 inside a Clip of job code 40, 43 stand-alone).
    explicit Clip2Ch(void* settings = nullptr, int jobCode = -1);
    ~Clip2Ch() override;
    void Reset() override;
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}

    Clip2ChParameters params;
    float* work_a = nullptr;  // kWorkFloats each, owned; null when the allocation failed
    float* work_b = nullptr;
    float marker_quad[4];
    struct {
        uint32_t words[4];
        uint64_t wide;
        uint8_t byte;
    } engine_state;
    uint32_t engine_counters[12];
    uint16_t engine_counter_short;
    float second_marker_quad[4];
    int64_t position_marker;
    int32_t int_pair[2];
    uint64_t spare_word;
    Audio* rf = nullptr;  // the RF analyser, owned; null without a maker or when memory is short
    float spectrum0[kSpectrumFloats];
    float spectrum1[kSpectrumFloats];
    float long_buffer[kLongFloats];
    float short_buffer[kShortFloats];
    float* spectra[2];
    void* fft_work_frame = nullptr;  // the chain's FFT work buffer, given by the owner per frame
    int32_t frame_index;             // R -1
    Clip1Ch* channel_blocks[2] = {nullptr, nullptr};
    float limit_pairs[2 * kLimitPairs];  // (minimum, maximum) per pair
    float third_marker_quad[4];
    float* input = nullptr;  // given by the Clip owner before each frame
    int32_t job_code;
    int32_t markers[6];
    float rings[2][kRingFloats];
    float frame_factor;  // R 1.0
    int32_t count;
    float value;
    float unity_table[4 * kUnityRecords];  // filled with 1.0 by the first analysis (fill_flag)
    uint8_t spare_byte;
    int32_t ring_position;
    uint8_t fill_flag;
    Clip2ChRfContext rf_contexts[2];
    void* rf_work[2] = {nullptr, nullptr};  // the FFT work buffers of rf_contexts, owned
    uint64_t spare_word2;
    Clip2ChTaskRecord task;
    float spare_area[8192];
    uint16_t engine_word;
    uint8_t engine_byte;
    int32_t selector;
    uint8_t selector_flag;
    void* settings;

private:
    void ResetParameters();
};

// Makes the RF analyser of a Clip2Ch from its two work contexts (the analyser lives above the
// blocks, which therefore reach it through this maker; null leaves the engine without one).
using Clip2ChRfMaker = Audio* (*)(Clip2ChRfContext* first, Clip2ChRfContext* second);
void set_clip2ch_rf_maker(Clip2ChRfMaker maker);
