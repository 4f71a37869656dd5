/*
 * Holds the resources for converting frames from one size to another: an output filter with two
 * spectrum areas in one allocation, and a real-DFT setup with its work buffer. AttachWorkerContext
 * creates the filter once, while PrepareDft keeps the setup for the last length asked for and
 * replaces it when the length changes. The destructor releases both sets.
 */
#include "dsp/resampler/downsample_block.h"

#include <cstdlib>
#include <cstring>

#include "dsp/filters/output_filter.h"
#include "platform/thread_failure.h"
#include "platform/fft.h"

FftSpec* (*downsample_dft_maker)(int32_t length) = dft_spec_create;

namespace {
// A real spectrum of 2^n samples needs two floats more than the samples: 32,770 here, which
// kCutSpan rounds up to 32,784.
constexpr int32_t kCutFloats = (1 << kDownsampleCutOrder) + 2;
constexpr int32_t kRowFloats = (1 << kDownsampleRowOrder) + 2;
// The row spectrum starts on a 64-byte boundary after the cut buffer: the transform library runs
// its vector plans only on aligned buffers.
constexpr int32_t kCutSpan = (kCutFloats + 15) / 16 * 16;
}  // namespace

DownsampleBlock::DownsampleBlock() {
    std::memset(pad, 0, sizeof pad);
    Reset();
}

DownsampleBlock::~DownsampleBlock() {
    fft_spec_free(dft_spec);
    if (dft_work_size > 0) aligned_free(dft_work);
    // The filter holds pointers into filter_buffers, so it goes before them.
    upsampler.reset();
    aligned_free(filter_buffers);
}

void DownsampleBlock::Reset() { Audio::Reset(); }

void DownsampleBlock::AttachWorkerContext(void* arena) {
    AttachScratch(arena, fft_work);
    upsampler_scratch = arena;
    // Later calls only replace the scratch arena.
    if (upsampler) return;
    upsampler = std::make_unique<OutputFilter>(-14, false);
    if (!upsampler) return;
    filter_buffers =
        static_cast<float*>(aligned_alloc_or_report(int32_t(sizeof(float)) * (kCutSpan + kRowFloats), 64));
    if (!filter_buffers) return;
    std::memset(filter_buffers, 0, sizeof(float) * size_t(kCutSpan + kRowFloats));
    upsampler->cutBufferCount = 1;
    upsampler->cutBuffer = filter_buffers;
    upsampler->rowCount = 1;
    upsampler->rowFloats = kRowFloats;
    upsampler->rowSpectrum = filter_buffers + kCutSpan;
}

FftSpec* DownsampleBlock::PrepareDft(int32_t length) {
    if (length == dft_length) return dft_spec;
    fft_spec_free(dft_spec);
    dft_spec = nullptr;
    // Recorded before the setup is made, so a length that failed returns null at once when asked
    // again.
    dft_length = length;
    int32_t specBytes = 0, setupBytes = 0, workBytes = 0;
    if (dft_get_size(length, &specBytes, &setupBytes, &workBytes) == kFftOk) dft_spec = downsample_dft_maker(length);
    if (!dft_spec) record_last_error("ippsDFTInitAlloc_R_32f failed, unable to proceed.");
    if (dft_get_size(length, &specBytes, &setupBytes, &workBytes) != kFftOk) {
        record_last_error("ippsDFTGetBufSize_R_32f failed, will use NULL.");
        if (dft_work_size > 0) aligned_free(dft_work);
        dft_work = nullptr;
        dft_work_size = 0;
    } else if (dft_work_size < workBytes) {
        if (dft_work_size > 0) aligned_free(dft_work);
        dft_work = aligned_alloc_or_report(workBytes, 64);
        // Size 0 after a failed allocation makes the next new length try again.
        dft_work_size = dft_work ? workBytes : 0;
    }
    return dft_spec;
}
