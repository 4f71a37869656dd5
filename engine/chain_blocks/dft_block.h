#pragma once
// FFT band limiting of one block, with an optional reduction of the sample rate, and the
// conversion of a worker's input planes to the frames of the processing chain.
class DownsampleBlock;
class OutputFilter;
struct ChainContext;

// Forward real FFT of the 2^in_order input samples into the block's cut buffer, zeroes the
// complex bins c .. 2^out_order / 2 with c = trunc(2^in_order * cutoff / rate) + 12 (at most
// 2^out_order / 2 - 1), and inverse real FFT of order out_order into the output
// (out_order <= in_order). Attaches the block to the chain's scratch words first; does nothing
// more while the block's cutBufferCount is below 1.
//
// The inverse is scaled by 1 / 2^out_order only, so the output carries a gain of
// 2^(in_order - out_order); the caller that reduces the rate scales by 2^(out_order - in_order).
void dft_block_process(OutputFilter* block, ChainContext* context, const float* input, int in_order,
                       float* output, int out_order, float cutoff, float rate);

// Converts one block of input planes (channel c at 25,088 x c floats, input geometry: frame
// size c, FFT order m, rate r_in) to the chain's frames (output channel c at 4,224 x c floats,
// chain geometry: frame size t, FFT order h, rate r_out), through the resampling geometry
// (frame size d):
//   1. the first c samples of every plane are weighted in place by the input's frame window;
//   2. when m != h, each plane is decimated in place (band limited below 0.4875 x r_out);
//      a frame that is not 2^m long goes through the block's pad buffer at orders m + 1, h + 1;
//   3. when d != t, each plane is resampled from d to 2^h samples by a real DFT of length d
//      (the DFT setup is kept in the block and made again only when d changes);
//   4. the first t samples of every plane, times t / c, go to the output.
// Unity gain for a band-limited signal. Geometry that does not fit the buffers leaves the output
// as it was; a channel count below 1 does nothing.
void dft_block_run(DownsampleBlock* block, ChainContext* input, ChainContext* resampling, ChainContext* chain,
                   float* planes, int channels, float* output);
