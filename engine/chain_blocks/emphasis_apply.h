#pragma once
// The emphasis apply of the chain runs: an emphasis block's designed response applied to every
// channel of a block buffer in the frequency domain.
#include <cstdint>

class EmphasisResponse;
struct ChainContext;

// Sets the block's rate and FFT order from the main context (storing mode, when given, as its
// emphasis mode), attaches the work context, lets the block design its response, then for each
// channel of block (channel c at 4,224 x c floats, transformed in place) multiplies bins
// 0 .. bin_count - 1 by the real gains and, with the complex response on, bins 0 .. bin_count
// (at most the Nyquist bin) by the complex factors. Channels go last to first while toggle is
// set, first to last otherwise; toggle is inverted. Orders outside 1 .. 12 leave the block as it
// is (the toggle is still inverted). When main carries its window set for frames of 2^order
// samples, each channel is filtered as the outputs weigh it: multiplied by the set's `analysis`
// before the transform and divided by it (never by less than 0.01) after, so that the
// overlap-added outputs are the programme through the response (the frame's own transform would
// modulate a steady tone at the hop rate).
void emphasis_apply(EmphasisResponse* emphasis, const int32_t* mode, const ChainContext* main, void* arena,
                    void* fftWork, float* block, int channels, uint8_t& toggle);

// The copy form of the apply, for one channel at any order the response tables serve (1 .. 14):
// the forward transform of the 2^order input samples goes into output (N + 2 floats; the input
// is kept), bins 0 .. bin_count - 1 are multiplied by the real gains and, with the complex
// response on, bins 0 .. bin_count (at most the Nyquist bin) by the complex factors, and the
// inverse transform runs in place. The caller has designed the response for this order. Returns
// false, writing nothing, for an order outside 1 .. 14 or without a transform.
bool emphasis_copy_apply(const EmphasisResponse* emphasis, int order, const float* input, float* output,
                         void* fftWork);

// The emphasis application of the low-latency chain: attaches the work pair, sets the block's
// rate and FFT order from the context, updates its response, then walks the channels (channel c
// at 4,224 x c floats) in the direction's order, flipping it once: forward FFT in place, real
// gains on bins 0 .. N/2 - 1 (the Nyquist bin keeps its value), complex factors on bins
// 0 .. N/2 while the block's phase flag (complex_response) is set, inverse FFT in place. Orders
// outside 1 .. 12 leave the buffers as they are (the direction is still flipped).
void emphasis_apply_frame(EmphasisResponse* emphasis, const ChainContext* context, void* work, void* fftWork,
                          float* buffers, int channels, uint8_t& direction);
