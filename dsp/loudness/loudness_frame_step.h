#pragma once
// Stereo spectral steps of the loudness and bass blocks: the spectral limiter over a frame against
// a reference spectrum, and an output filter's low-pass over an interleaved frame in place.
class Loudness2;
class OutputFilter;
struct ScratchRecord;
struct ScratchPool;

// Transforms F = 2^limiter.fft_order interleaved frames of input into a claimed scratch buffer,
// runs the limiter (Loudness2::ProcessSpectrum) per channel on bin_records (4 floats per bin,
// bins 0 .. F/2: processed re, im, reference re, im) against the reference stereo spectrum (the
// same layout; its Nyquist bin is not read, so F/2 bins, 2F floats, suffice), then: mode 6 writes
// the first F/2 stereo bins of the limited spectrum to output (4 floats each); any other mode
// clears the Nyquist bin and writes F interleaved frames. A frame whose spectrum does not fit a
// scratch buffer, or a pool without a free buffer, leaves the frame as it is (samples copied
// through; in mode 6 the output is left untouched). Null records or reference: no limiting.
void loudness_spectral_step(Loudness2* limiter, const ScratchRecord* work, ScratchPool* pool, float* bin_records,
                            const float* input, float* output, const float* reference, int mode);

// Stores low_band in the filter, attaches the work record and runs the filter's low-pass over the
// 2^fft_order interleaved frames of data in place (OutputFilter::ApplyInterleavedInPlace; data must
// hold 2F + 2 floats).
void feed_complex_block(OutputFilter* filter, const ScratchRecord* work, float* low_band, float* data);
