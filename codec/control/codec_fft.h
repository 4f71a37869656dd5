#pragma once
// The codec's names for the process-wide FFT table (platform/fft_table.h): the codec holds one
// reference per handle, so the table is built by whoever comes first and freed with the last
// release, whether that is the program's own set-up or a codec instance.
#include <cstdint>

struct FftSpec;

// Adds one reference; the first builds the 16 transforms of orders 1 to 16 (a failure goes to the
// last-error text and leaves that order empty).
void codec_fft_setup();
// Removes one reference; the last frees the transforms.
void codec_fft_release();
// The transform of order 1 to 16 (2 to 65536 points); null outside or when not built.
const FftSpec* codec_fft_spec(int order);
// A work buffer that fits every order (null when none is built or memory is short).
uint8_t* ipp_malloc();
void ipp_free(void* buffer);

// One reference for the lifetime of the object.
class CodecFftReference {
public:
    CodecFftReference() { codec_fft_setup(); }
    ~CodecFftReference() { codec_fft_release(); }
    CodecFftReference(const CodecFftReference&) = delete;
    CodecFftReference& operator=(const CodecFftReference&) = delete;
};
