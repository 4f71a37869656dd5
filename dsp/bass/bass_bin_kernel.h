#pragma once
// Spectral kernels that take distortion products out of the bass band of a processed signal:
// the odd-harmonic kernel of the bass clipper and the even-harmonic one of the shared bass
// filters. Each compares the signal's spectrum with a reference spectrum, either pulling every
// bin toward the weighted reference (ducking mode, mode 0) or removing, bin by bin, what exceeds
// the level that the harmonics of lower bins may bring (harmonic mode, any other mode). Harmonic
// mode returns only the bass band (0 to about 3,200 Hz, faded out above about 2,600 Hz).
//
// Arguments, for a frame of n = 2^order samples (the chain context's frame length and order):
//   block      supplies the FFT order and sample rate fields, which the kernel sets;
//   arena, fftWork  the work context's two words, attached to the block first;
//   second     n samples added to the signal into sum (may be null: nothing added);
//   reference  the reference's packed spectrum (n + 2 floats); harmonic mode overwrites it
//              with its log-magnitude and smoothing work arrays;
//   strength   p; 0 or less (or NaN): no processing;
//   offsetDb   o, added to every harmonic level;
//   bypass     0: the gain curve is smoothed across bins; otherwise not;
//   signal     n time samples, transformed in place, so it holds n + 2 floats;
//   sum        null, or n values of signal + second taken before the processing;
//   levels     the settings record of the nine harmonic levels in dB: every second float, from
//              the record's fourth float (odd kernel) or third (even kernel); null: none kept;
//   weights    n/2 reference weights or null (all 1); the even kernel reads them in ducking mode
//   gains      null, or n/2 floats: the raw gain of every analysed bin (harmonic mode).
#include <cstdint>

class Audio;
struct ChainContext;

void bass_spectral_kernel(Audio* block, void* arena, void* fftWork, const ChainContext* context, const float* second,
                          float* reference, float strength, float offsetDb, float bypass, float* signal, float* sum,
                          int mode, const float* levels, const float* weights, float* gains);

void vudadororeza_spectral_kernel(Audio* block, void* arena, void* fftWork, const ChainContext* context,
                                  const float* second, float* reference, float strength, float offsetDb, float bypass,
                                  float* signal, float* sum, int mode, const float* levels, const float* weights,
                                  float* gains);
