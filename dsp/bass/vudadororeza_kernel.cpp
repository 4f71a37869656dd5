/*
 * Gives the kernel a definition that touches none of its arguments.
 */
#include "dsp/bass/vudadororeza_kernel.h"

void vudadororeza_harmonic_kernel(SharedFilters*, void*, void*, const ChainContext*, const float*, const float*, float,
                                  float, float, float, float*, const float*, float*) {}
