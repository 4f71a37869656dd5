#pragma once
// A plain run-time-switched gain kernel of the wideband compressor, written step by step from the
// description of the kernels, for comparing the template's 113 instances with. Built without
// fused multiply-adds like the kernels.
#include <cstdint>

#include "dsp/multiband/compressor.h"

void reference_gain_kernel(Compressor& cp, const GainKernelSwitches& sw, int channel, uint8_t rowOnly,
                           const GainKernelArgs& args);
