#pragma once
// Clippers and limiters: the clipper block with its per-frame processing (Process, with the
// stereo side limiter; clip_process.cpp, side_limiter.cpp) and the simple clip path.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/clip_columns.h"
#include "dsp/clipper/clip_process.h"
#include "dsp/clipper/final_clipper.h"
#include "dsp/clipper/hard_limit.h"
#include "dsp/clipper/stereo_clipper.h"

class CompositeLink;
struct ChainContext;
struct ClipSettings;
struct ScratchRecord;

class Clean1Ch;
class Clip1Ch;
struct ImdCarry;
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
    // One frame of a block with two Clip1Ch (clip_process.cpp): the call's inputs in `inputs`,
    // settings a ClipSettings (null: its defaults). scratch: words 0, 1 the scratch context of
    // channel 0 (arena, FFT work buffer), words 2, 3 of channel 1. job_slot: column 0's job slot,
    // column 1's follows it (null: no job thread). columnBins: the caller's work area of the
    // columns' transforms, 4,224 floats per column (null: one from the pool). mainIn, sideIn,
    // out: channels 4,224 floats apart (out may be mainIn); N samples per channel are written.
    // channels 1 or 2; composite: run the composite path when the column steps allow it (blocks
    // with a two-channel engine and a model only); model: the multiplex the pair is clipped
    // against; neutral: neutral channel parameters; limiterAllowed: "Limit
    // instead of clip" may take effect; emphasisIndex: which emphasis pair. Blocks with a Clean1Ch,
    // or frames the block cannot take, change nothing.
    void Process(const ScratchRecord* scratch, const ClipJobSlot* jobSlot, ChainContext* context,
                 float* columnBins, const float* mainIn, const float* sideIn, float* out, uint8_t columnFlag,
                 int channels, bool composite, CompositeLink* model, bool neutral, bool limiterAllowed,
                 int emphasisIndex);
    // Makes the two channel engines carry their intermodulation protection's frame-to-frame state
    // in shared[0] and shared[1] (null: their own again). Blocks without them change nothing.
    void ShareImdCarry(ImdCarry* shared);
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
    std::unique_ptr<Clip1Ch> channel_engines[2];
    std::unique_ptr<Clip2Ch> stereo_engine;
    float q27, q28;    // R 1.0, 1.0
    int32_t q25 = -1, q26 = -1;
    uint8_t q29, q30;  // R 1, 1
    float q31 = -1.0f;
    int32_t q32 = -1, q33 = -1, q34 = -1;
    // The two pre-emphasis blocks. Their settings records are the chain's emphasis record type,
    // which lives with the chain; until it moves down, the blocks run without a curve record.
    void* emphasis_settings[2] = {nullptr, nullptr};
    std::unique_ptr<Emphasis<false, false>> emphasis[2];
    void* settings;
    int jobBase;  // the job code
    int optionA;
    int optionB;
    std::unique_ptr<Clean1Ch> clean_channel;
    void* data = nullptr;  // the caller's data pointer, stored on every call
    // The slice length and hop the cleaner's window was built for (-1: not built).
    int32_t window_slice = -1;
    int32_t window_hop = -1;

    // ---- Frame processing (clip_process.cpp, side_limiter.cpp) ----
    ClipCallInputs inputs;
    ClipMeters meters;
    bool composite_done = false;
    float output_level_ratio[2] = {1.0f, 1.0f};
    // What the job thread's column step reads (registered by the chain under the job code).
    ClipColumns columns;
    const ClipJobSlot* job_slot = nullptr;
    float* column_bins = nullptr;
    uint8_t column_flag = 0;
    float* scratch_main = nullptr;
    float* scratch_side = nullptr;
    float* scratch_out = nullptr;
    float* scratch_stereo = nullptr;
    // The distortion curve's cache: rate, change counter and key word of the record, FFT size.
    float peq_rate = -1.0f;
    int32_t peq_key[2] = {-1, -1};
    int32_t peq_fft_size = -1;
    float peq_curve[2080];
    // The side limiter: the pair at four times the rate, and the short-block size of its filter.
    float stereo_left[16896];
    float stereo_right[16896];
    int32_t stereo_window_size = -1, stereo_window_half = -1;
    // Once-only reports: a pool too short for the frame, a failed column-1 job thread.
    bool short_pool_reported = false;
    bool job_failure_counted = false;

    // The stereo side limiter on scratch_out (side_limiter.cpp); shortLength 128 or 256.
    void StereoSideLimit(ChainContext* context, int shortOrder, int shortLength);

    // What the composite path takes from the frame's set-up.
    struct CompositeCall {
        CompositeLink* model = nullptr;  // the multiplex the pair is clipped against
        float* column_spectra = nullptr;  // the columns' bins area (4,224 floats per channel)
        uint8_t column_flag = 0;
        const float* blend = nullptr;  // per-bin weights of the mids blend
        bool t_low = false;            // the column steps were skipped: the analysis runs here
        int32_t gap_stages = 0;        // S (kept in limiter mode)
        int32_t lowband_passes = 0;    // the old gap mode G
    };
    // The final clipping of the pair in the two-channel engine (composite_path.cpp): from the
    // channel engines' work buffers 0 (the analysed frames) into scratch_out, then the model's own
    // signal one frame on; sets composite_done.
    void CompositePath(ChainContext* context, const ClipSettings& S, const CompositeCall& call);
    // The pair's three-band pre-limiter on the work buffers 0; true when its monitor or
    // difference output went to scratch_out (the path ends there).
    bool PreLimitPair(ChainContext* context, const float o5[2]);

private:
    void SlicePass(float* slice, const float* source, float* destination, float amount);
};
