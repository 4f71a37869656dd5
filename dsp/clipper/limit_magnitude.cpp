/*
 * Hands the spectrum limit straight to the shared clipper primitive.
 */
#include "dsp/clipper/limit_magnitude.h"

#include "dsp/clipper/clip_primitives.h"

// count stays in floats: three bins pass 6.
void limit_magnitude(int count, float* x, const float* y, float g) { band_limit_reference(count, x, y, g); }
