#pragma once
// Base of every processing block: the block's FFT size set, its sample rate, the pointers into
// the worker's scratch record, and a per-sample streaming front end (frame buffer, output ring,
// the virtual one-frame step) that turns a frame-based block into a one-sample-in, one-sample-out
// filter.
//
// Spectrum layouts (every block): one channel of N = 2^n samples transforms in place to bins
// 0 .. N/2 as (re, im) pairs, N + 2 floats, DC and Nyquist real; a stereo spectrum holds per bin
// (left re, left im, right re, right im), 2N + 4 floats; interleaved stereo holds pair i at
// floats 2i, 2i + 1. Forward transforms are unscaled, inverse ones scaled by 1/N.
#include <cstdint>

#include "platform/aligned.h"

struct ScratchRecord;

// The block's operations in their fixed order: destructor, deleting destructor (a virtual
// destructor with AlignedNew's release: `delete block`), Reset, NoOp, ProcessFrame. Each block
// class takes AlignedNew over itself as its first base; Audio has none of its own, which would
// make the allocation of every derived class ambiguous.
class Audio {
public:
    Audio();
    virtual ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
    // Clears the block's running state; overrides call the base first.
    virtual void Reset();
    // An empty hook; nothing overrides or calls it.
    virtual void NoOp();
    // One complete frame of the streaming front end. The base copies frame_length samples of
    // frame_in into out_ring from ring_write on, so a block streams its input through unchanged,
    // one frame late.
    virtual void ProcessFrame();

    // fft_order = order; fft_size, fft_mask, half_size and half_mask follow. Nothing else changes.
    // Orders outside 1 .. 16 are brought into that range.
    void SetFftOrder(int order);
    // Order setters of the blocks that frame their own streams. Each brings the order into
    // 1 .. 16 and sets fft_order, fft_size, fft_mask, half_size and half_mask as SetFftOrder does.
    // Streaming form: overlap (the hop) = half_size >> overlap_shift; with d = 2 (N - overlap)
    // frame_length = d, ring_length = d + 2, ring_read = d + 1, pass_offset = d - 2 overlap, and
    // frame_fill, ring_write and ring_step = 0.
    void SetFftOrderStreaming(int order);
    // overlap (the hop) = half_size; nothing else beyond SetFftOrder.
    void SetFftOrderWithHop(int order);
    // SetFftOrderWithHop only when order differs from fft_order.
    void SetFftOrderIfChanged(int order);
    // Arena pointers (null when the record has no arena) and fft_work from the record's word 1.
    void AttachScratch(const ScratchRecord* record);
    // The same from the two words directly: arena (or null) and FFT work buffer.
    void AttachScratch(void* arena, void* fftWork);
    // fft_work_a = word 1, fft_work_b = word 3: for blocks that transform two channels at once.
    void AttachContext(const ScratchRecord* record);

    // Pushes *sample into the frame and replaces it with one output sample, which it returns.
    // When the frame is complete it runs ProcessFrame (the first frame after construction is
    // processed as silence). Output lags the input by frame_length samples from the second frame
    // on. A block without streaming buffers, or whose geometry does not fit them, leaves the
    // sample unchanged.
    float StreamSample(float* sample);

    // Interleaved stereo (N = 2^order pairs) to a stereo spectrum and back, through scratch_left
    // and scratch_right with fft_work; input and output may be the same buffer, never the
    // block's own scratch_left or scratch_right. False, with the output zeroed, when no arena is
    // attached or the order is outside 1 .. 16; false with nothing written when a buffer lies in
    // the block's channel scratch (a debug build stops there).
    bool ForwardFftStereo(float* spectrum, int order, const float* pairs);
    bool InverseFftStereo(const float* spectrum, int order, float* pairs);

    // Fills crossfade_window (overlap values): 0 over the first tenth, a raised cosine over the
    // next eight tenths, 1 over the last tenth. Nothing without a window or for overlap < 1.
    void BuildCrossfadeWindow();

    // Frame output step of the spectral streaming blocks: inverse stereo FFT of the processed
    // spectrum at order fft_order - shift into scratch_pairs, joined to the previous frame and
    // appended to out_ring. Overlap-add mode (crossfade_count < 1): edge fades, the frame means
    // restored, fft_size - overlap pairs written, the first overlap pairs added to tail, the last
    // overlap pairs kept in tail. Crossfade mode: crossfade_length pairs crossfaded linearly from
    // crossfade_tail into the frame.
    void CrossfadeToRing(const float* spectrum, float* tail, int shift);

    // Allocates frame_in and out_ring (2N + 8 floats) and crossfade_window (N/2 + 8 floats),
    // 64-byte aligned and zeroed, for N = 2^order (1 .. 16); the block frees them when it is
    // destroyed. Set-up only. False (a message printed, no buffers) when memory is short.
    bool AllocateStreamBuffers(int order);

    int32_t latency = 14272;       // samples by which the streamed output lags the input
    float sample_rate = 0.0f;      // Hz, copied from the chain context before every call
    int32_t overlap_shift = 0;     // overlap = half_size >> overlap_shift (frame configuration)
    int32_t pass_offset = 12288;   // frame_length - 2 x overlap
    int32_t frame_length = 14336;  // samples per frame of the streaming front end
    int32_t frame_fill = 0;        // samples collected in the current frame
    float mean_left = 0.0f;        // means of the current transform frame, removed and restored
    float mean_right = 0.0f;
    uint8_t buffers_cleared = 0;  // the first complete frame cleared the streaming buffers
    uint8_t chain_flag = 0;       // copied into some blocks by the chain runs
    int32_t fft_order = 13;
    void* fft_work = nullptr;       // word 1 of the scratch record
    void* fft_work_a = nullptr;     // word 1 (AttachContext)
    void* fft_work_b = nullptr;     // word 3 (AttachContext)
    float* scratch_left = nullptr;  // arena + 132,096 floats, 65,552 floats
    float* scratch_right = nullptr; // arena + 197,648 floats, 65,552 floats
    float* scratch_pairs = nullptr; // the arena's start, 132,096 floats
    int32_t fft_size = 8192;
    int32_t overlap = 1024;  // pairs shared by consecutive frames; crossfade window length
    int32_t fft_mask = 8191;
    int32_t half_size = 4096;
    int32_t half_mask = 4095;
    int32_t ring_length = 14338;
    uint8_t frame_ready = 0;  // a frame has been processed since the last reset
    float* frame_in = nullptr;          // frame buffer of the streaming front end
    float* out_ring = nullptr;          // output ring
    float* crossfade_window = nullptr;  // overlap values
    int32_t ring_write = 0;
    int32_t ring_read = 14337;  // ring_length - 1
    int32_t ring_step = 0;      // 0 until the first frame has been processed, then 1

    // Floats held by frame_in and by out_ring (0 without streaming buffers).
    int32_t stream_capacity = 0;
    // Crossfade mode of CrossfadeToRing: on while crossfade_count >= 1 (Reset clears it); every
    // frame gives crossfade_length pairs starting crossfade_delay pairs before the frame's end.
    int32_t crossfade_count = 0;
    int32_t crossfade_delay = 0;
    int32_t crossfade_length = 0;
    uint8_t short_fade = 0;              // overlap-add edge fades of overlap / 4, not 0.085 overlap
    float* crossfade_tail = nullptr;     // pairs kept by the crossfade mode (2N + 8 floats)

private:
    float* stream_store_ = nullptr;  // owns the buffers of AllocateStreamBuffers
};
