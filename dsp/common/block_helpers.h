#pragma once
// Buffer and spectrum helpers shared by the spectral blocks. Layouts as in dsp/common/audio.h:
// a channel spectrum holds bin k at floats 2k, 2k + 1; a stereo spectrum holds bin k at floats
// 4k .. 4k + 3 (left re, left im, right re, right im); interleaved stereo holds pair i at 2i, 2i + 1.
//
// Every routine has a scalar form (namespace block_scalar) and a four-wide SSE2 form
// (namespace block_vector); the unqualified routine picks the vector form while sse2_enabled is
// set. The three copy routines use a block move in their vector form. Both forms give the same
// results (spectrum_taper and spectrum_pair_taper up to the last bits of the gains) and touch
// nothing past the last element they are given: the vector loops end with a scalar tail. Spectrum
// and channel buffers still carry at least 8 floats of slack past their nominal length, as the
// in-place transforms of the blocks write N + 2 floats per channel.
//
// No routine allocates, locks or keeps state.
class Audio;

#define ORLAVEX_BLOCK_HELPERS(X)                                                                                  \
    /* out[2i] = left[i], out[2i + 1] = right[i], i < n */                                                       \
    void interleave2(const float* left, const float* right, float* out, int n);                                  \
    /* left[i] = pairs[2i], right[i] = pairs[2i + 1], i < n */                                                  \
    void deinterleave2(float* left, float* right, const float* pairs, int n);                                    \
    /* bins 0 .. n/2 of the stereo spectrum into the two channel spectra */                                       \
    void split_stereo_spectrum(float* left, float* right, const float* stereo, int n);                           \
    /* bins 0 .. n/2 of the two channel spectra into the stereo spectrum */                                       \
    void merge_stereo_spectrum(const float* left, const float* right, float* stereo, int n);                     \
    /* head [0, a): destination += source x window when head, else copy; middle [a, n - a): copy;            */ \
    /* tail [n - a, n): source x window when tail, else copy (in this order). a is held within 0 .. n.       */ \
    void overlap_add_copy(const float* source, float* destination, int n, int a, bool head, bool tail,           \
                          const float* window);                                                                  \
    /* as overlap_add_copy, with the head multiplied instead of added */                                          \
    void windowed_copy(float* destination, const float* source, int n, int a, bool head, bool tail,              \
                       const float* window);                                                                     \
    /* bins start .. end: bin x= g, then g x= c; start > end does nothing */                                      \
    void spectrum_taper(int end, float* spectrum, int start, float g, float c);                                  \
    /* spectrum_taper on two spectra with the same gain sequence */                                               \
    void spectrum_pair_taper(int end, float* a, float* b, int start, float g, float c);                          \
    /* bins 0 .. n: both parts of bin k x= gains[k] */                                                            \
    void spectrum_apply_gains(int n, const float* gains, float* spectrum);                                       \
    /* stereo bins 0 .. n - 1 */                                                                                  \
    void copy_stereo_bins(int n, float* destination, const float* source);                                       \
    /* stereo bins 0 .. n - 1, then bin n cleared */                                                              \
    void copy_stereo_bins_clear_next(int n, float* destination, const float* source);                            \
    /* stereo bins 0 .. a (a + 1 bins); nothing for a < 0 */                                                      \
    void copy_vec4_blocks(int a, float* destination, const float* source);

namespace block_scalar {
ORLAVEX_BLOCK_HELPERS(scalar)
}
namespace block_vector {
ORLAVEX_BLOCK_HELPERS(vector)
}
ORLAVEX_BLOCK_HELPERS(dispatch)
#undef ORLAVEX_BLOCK_HELPERS

// The two routines that multiply bins by per-bin gains in the band split, one copy each: the
// switch-chosen spectrum_apply_gains above (four bins per step while sse2_enabled is set) and
// spectrum_apply_gains_exact, the four-wide form whatever the switch says. Both multiply
// exactly bins 0 .. n (nothing for n < 0) and accept any alignment; the group-of-four form never
// writes past bin n, so rows need no room for extra bins.
void spectrum_apply_gains_exact(int n, const float* gains, float* bins);

// Forward FFT of channel buffers a and b (2^fft_order samples each, in place, N + 2 floats each)
// with the block's fft_work; spectrum_pair_taper on both from start to the block's half_size;
// inverse FFT of both. A transform that cannot run leaves both buffers as they were.
void spectral_pair_filter(Audio* block, float* a, float* b, int start, float g, float c);
