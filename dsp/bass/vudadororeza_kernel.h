#pragma once
// Harmonic-removal kernel of the Vidodevez Eded path: cleans the rectified bass signal of the
// harmonic components that exceed their limits in the block's table.
class SharedFilters;
struct ChainContext;

// filters: the block's embedded filter stage (its framing); arena and fftWork: the two words of
// the chain's work context; frame: the frame being processed; lowpassed: the packed bins of the
// low-passed bass; amount: the removal amount (0 .. 1); offset: the global limit offset in
// dB minus 9; count: the number of harmonics looked at; signal: the rectified bass, N samples,
// cleaned in place (it stays a time signal); limits: the level limits in dB by harmonic number;
// work: a buffer of 8,768 floats.
//
// For now the signal is left exactly as it is: no harmonic is removed.
void vudadororeza_harmonic_kernel(SharedFilters* filters, void* arena, void* fftWork, const ChainContext* context,
                                  const float* frame, const float* lowpassed, float amount, float offset, float count,
                                  float reserved, float* signal, const float* limits, float* work);
