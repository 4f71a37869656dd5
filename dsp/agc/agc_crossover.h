#pragma once
// Recombination of the AGC blocks' bands. Each band's gain acts on its own part of the spectrum:
// band 1 below crossover 1, band 2 above it (and below crossover 2 with three bands), band 3
// above crossover 2. The upper part of a crossover is taken as the complement of its low-pass,
// x - LP(x), so the parts add up to the whole signal bin for bin, the Nyquist bin included.
// The sums are formed with one low-pass per crossover:
//     two bands:   LP1(o) + (b2 - LP1(b2))                    = b2 + LP1(o - b2)
//     three bands: LP1(o) + LP2(b2 - LP1(b2)) + (b3 - LP2(b3)) = b3 + LP2(b2 - b3) + LP1(o - b2)
// where the second form holds because crossover 2's low-pass passes unchanged every bin that
// crossover 1's low-pass lets through (its ramp starts above crossover 1's end).
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"

class OutputFilter;

namespace agc_crossover {

// Largest block that a pass-through copy handles (what a scratch buffer holds).
constexpr int kMaxPassFrames = kScratchBufferFloats / 2;

// The blocks transform through the worker's arena and FFT work buffer; without them a block
// passes its audio through.
inline bool Usable(const ScratchRecord* scratch) { return scratch && scratch->arena && scratch->fft_work; }

// out = LP1(out) + HP1(b2) over `frames` interleaved stereo frames (the filters' fft_size, with
// their rate, order and work buffer set). temp holds 2 x frames + 2 floats.
void Join2(OutputFilter* crossover1, float* out, const float* b2, float* temp, int frames);
// out = LP1(out) + LP2(HP1(b2)) + HP2(b3); temp1 and temp2 hold 2 x frames + 2 floats each.
void Join3(OutputFilter* crossover1, OutputFilter* crossover2, float* out, const float* b2, const float* b3,
           float* temp1, float* temp2, int frames);

}  // namespace agc_crossover
