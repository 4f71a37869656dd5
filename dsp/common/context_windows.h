#pragma once
// The curves of a context's window set that the frame converters and the voice detector use.
// Null when the context has none; callers then leave the samples unweighted.
struct ChainContext;

// The frame window (`window`): what a frame is weighted with when it is cut from the stream.
const float* context_window(const ChainContext* context);
// The overlap-add weight (`analysis`): window x analysis summed over overlapping frames is 1.
const float* context_analysis(const ChainContext* context);
