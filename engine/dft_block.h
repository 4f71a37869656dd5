#pragma once
// FFT band limiting of one block, with an optional reduction of the sample rate.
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
