#pragma once
// The loudness block's frame step on a stereo spectrum: the distortion-protection curve of each
// channel against a reference spectrum.
class OutputFilter;
struct ScratchRecord;
struct ScratchPool;

// Transforms F = 2^filter.fft_order interleaved frames of input into a claimed scratch buffer,
// runs the filter's curve (OutputFilter::UpdateCurve) per channel on bin_records (4 floats per
// bin, bins 0 .. F/2) against the reference stereo spectrum (same layout), then: mode 6 writes
// the first F/2 stereo bins of the processed spectrum to output (4 floats each); any other mode
// clears the Nyquist bin and writes F interleaved frames. A frame whose spectrum does not fit a
// scratch buffer, or a pool without a free buffer, leaves the frame as it is (samples copied
// through; in mode 6 the output is left untouched).
void loudness_spectral_step(OutputFilter* filter, const ScratchRecord* work, ScratchPool* pool, float* bin_records,
                            const float* input, float* output, const float* reference, int mode);
