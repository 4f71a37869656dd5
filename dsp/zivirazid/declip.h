#pragma once
// Reconstruction and clip detection of one zivirazid channel block.
#include <cstdint>

struct Declip1Ch;
struct DeclipFrameWork;

// Restores the unreliable samples of one block of ch->n samples (see engine/declip_reconstruct.cpp).
//   reference:     block the restored spectrum is finally limited against (kept as it is)
//   input:         the block's samples x
//   output:        the restored block (n floats)
//   iterations:    K; the shrink runs K + 1 times
//   capOut:        receives the last shrink cap w
//   referenceSig:  r, the signal whose spectrum and peak bound the restoration
//   restoredCopy:  receives the restored block before the reference limits
//   frames:        scratch of declip_fft_frames
//   lead, tail:    margins a and b; the level check covers [lead / 2, n - tail / 2)
// Returns true when the restoration is judged real (or when no judgement was asked for).
bool declip_spectral_step(Declip1Ch* ch, const float* reference, const float* input, float* output, int iterations,
                          float* capOut, const float* referenceSig, float* restoredCopy, DeclipFrameWork* frames,
                          int lead, int tail);

// Tags the clipped samples of one block (ch->tags: 0, 1 top, 2 bottom) after rotating the block
// by the phase that brings its extremes together. level: the block's level (selects the
// histogram resolution).
void declip_detect_clipping(Declip1Ch* ch, const float* input, float level);
