#pragma once
// One channel of host audio from 176400 Hz to the codec's 38400 Hz (32/147), block-wise in the
// frequency domain: each input block of 2352 samples (hop 1764, 10 ms) is tapered, transformed
// by a 2352-point real DFT, cut to its lowest 257 bins (19200 Hz, the output Nyquist frequency),
// transformed back by the 512-point inverse FFT, tapered again, scaled and overlap-added into the
// output at a hop of 384 samples (10 ms). Output sample m stands for input time m / 38400 s.
//
// Everything is made at construction (the DFT plan through the planner's lock, the work
// buffers); writing and reading allocate nothing, plan nothing and log only through the codec's
// lock-free logger. One thread writes and reads (or one writes and one other reads); Reset runs
// while neither does.
#include <cstddef>
#include <cstdint>

#include "codec/encoder/overlap_window_set.h"
#include "codec/encoder/sample_ring_buffer.h"

struct FftSpec;
class QuillexCore;

// Makes the 2352-point DFT at construction (dft_spec_create; tests put a failing maker here).
extern FftSpec* (*resampler_dft_maker)(int32_t length);

class Resampler {
public:
    static constexpr int32_t kInputBlock = 2352;
    static constexpr int32_t kInputHop = 1764;
    static constexpr size_t kInputRing = 4704;
    static constexpr int32_t kOutputOrder = 9;
    static constexpr int32_t kOutputBlock = 512;
    static constexpr int32_t kOutputHop = 384;
    static constexpr size_t kOutputRing = 1024;
    static constexpr float kBlockGain = 0.21768707f;  // 512 / 2352

    // The codec's FFT table must be set up (the core holds a reference to it). A DFT that cannot
    // be made is reported once ("ippsDFTInitAlloc_R_32f failed, unable to proceed.") and leaves
    // the resampler unready for good. The core is used only for its logger (null: no messages).
    explicit Resampler(QuillexCore* core);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Stores n input samples and converts one block when 2352 are held (at most one per call).
    // An unready resampler takes nothing.
    void Write(const float* samples, size_t n);
    // Up to maximum output samples; returns how many were copied.
    size_t Read(float* destination, size_t maximum);
    // The number of input samples that n output samples span: n x 147 / 32, truncated.
    static constexpr uint64_t InputSamplesFor(uint64_t n) { return n * 147 / 32; }
    // Back to the state after construction: both rings empty and the output's pending overlap
    // cleared.
    void Reset();
    // One block of the conversion from whatever the input ring holds.
    void ProcessBlock();
    // ProcessBlock when ready, whatever the input holds.
    void ProcessIfReady();
    bool Ready() const { return dftWork_ != nullptr; }

    const SampleRingBuffer<float, kOutputRing>& Output() const { return output_; }

private:
    QuillexCore* core_;
    FftSpec* dft_ = nullptr;                // 2352 points
    const FftSpec* inverse_ = nullptr;      // the FFT table's order 9
    uint8_t* fftWork_ = nullptr;            // the FFT table's work buffer
    uint8_t* dftWork_ = nullptr;            // exists exactly when the resampler is ready
    alignas(64) float work_[kInputBlock + 4];  // a block, then its packed spectrum (2354 floats)
    SampleRingBuffer<float, kInputRing> input_;
    SampleRingBuffer<float, kOutputRing> output_;
    OverlapWindowSet<2352, 588> analysisKernel_;
    OverlapWindowSet<512, 128> synthesisKernel_;
};
