#pragma once
// Frame converter of a chain worker: brings the frames of a block from one frame geometry
// (size, FFT order, rate) to another. dft_block_run (engine/chain_blocks/dft_block.h) converts the input
// planes to the chain's frames; Setup converts the chain's frames to a secondary context.
#include <cstdint>
#include <memory>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class OutputFilter;
struct ChainContext;
struct FftSpec;

// Channel strides: the worker's planes and the chain's block buffers.
constexpr int kDownsamplePlaneStride = 25088;
constexpr int kDownsampleBlockStride = 4224;
// One channel of a non-power-of-two input frame, zero-padded to 2^(m + 1) samples (m <= 14).
constexpr int kDownsamplePadFloats = 33792;
// Largest forward order of the decimation step (the padded form of order-14 frames) and largest
// destination order of the power-of-two upsampling.
constexpr int kDownsampleCutOrder = 15;
constexpr int kDownsampleRowOrder = 14;

// Makes the real-DFT setups of the converters (dft_spec_create; tests put a failing maker here).
extern FftSpec* (*downsample_dft_maker)(int32_t length);

class DownsampleBlock : public AlignedNew<DownsampleBlock>, public Audio {
public:
    DownsampleBlock();
    ~DownsampleBlock() override;
    DownsampleBlock(const DownsampleBlock&) = delete;
    DownsampleBlock& operator=(const DownsampleBlock&) = delete;
    // The base reset only; the DFT setup and the filter survive.
    void Reset() override;
    // Attaches the worker's arena and, the first time, creates the filter used for decimation
    // and power-of-two upsampling together with its spectrum buffers. Not for audio threads on
    // the first call (it allocates).
    void AttachWorkerContext(void* arena);

    // Brings the frame of every channel (input: 4,224 floats apart, source geometry) to the
    // target context's frame (output: 25,088 floats apart) weighted by the target's `analysis`:
    // a copy when source, reference and target sizes agree; zero-padding of the spectrum when
    // only the target size differs; otherwise a forward FFT at the source order and an inverse
    // real DFT of the target length. Unity gain for a band-limited signal.
    void Setup(const ChainContext* source, const ChainContext* reference, const ChainContext* target,
               const float* input, float* output, int channels);

    // Makes the real DFT of the given length current. A new length frees the old setup and
    // makes another (a failure writes "ippsDFTInitAlloc_R_32f failed, unable to proceed." to the
    // last-error text); the work buffer then grows to the size the length needs and never
    // shrinks (a failed size query writes "ippsDFTGetBufSize_R_32f failed, will use NULL." and
    // drops it). The same length again does nothing. Returns the setup, null when none.
    FftSpec* PrepareDft(int32_t length);

    alignas(64) float pad[kDownsamplePadFloats];
    FftSpec* dft_spec = nullptr;
    int32_t dft_length = 0;
    int32_t dft_work_size = 0;
    void* dft_work = nullptr;
    std::unique_ptr<OutputFilter> upsampler;
    void* upsampler_scratch = nullptr;
    // The filter's cut buffer and row spectrum (owned here, handed to the filter).
    float* filter_buffers = nullptr;
};
